// The main window and the borderless secondary windows move when their background is
// dragged, and only then: a click or a tap on it leaves the window where it is, with the
// keyboard its own. Played in a real X session with a window manager
// (tests/support/x-session.sh): what goes wrong is the window manager's move begun while
// the button is already up, which then follows the pointer and takes the keys.
//
// The test plays the user's pointer and keys through XTest on a connection of its own, sees
// the window manager take and give back the pointer and keyboard (the window's focus and
// crossing events in grab mode), and waits for the window manager to have handled all that
// came before (it answers a frame-extents request in turn). Nothing waits on a clock.
#include "Shell/WindowController.h"
#include "TestSupport.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/DraggableWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A guard against a wait that never ends, and nothing more: each wait ends on what it waits
// for.
constexpr int kGuardMs = 20000;

// The test's own connection to the X server.
class XSide final {
public:
    XSide() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_frameExtents = atom("_NET_FRAME_EXTENTS");
        m_requestFrameExtents = atom("_NET_REQUEST_FRAME_EXTENTS");
        // A window that is never shown, for the window manager to answer.
        m_probe = xcb_generate_id(m_connection);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_probe, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        xcb_flush(m_connection);
    }
    ~XSide() {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    XSide(const XSide&) = delete;
    XSide& operator=(const XSide&) = delete;

    bool hasXTest() const {
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_query_extension_reply_t* xtest =
            xcb_get_extension_data(m_connection, &xcb_test_id);
        return xtest && xtest->present;
    }

    // Sees the window manager's grabs while the pointer or the focus is in `window`.
    void watch(xcb_window_t window) {
        const uint32_t mask =
            XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    void pointerTo(QPoint at) { fake(XCB_MOTION_NOTIFY, 0, at); }
    void button(bool down) {
        m_buttonDown = down;
        fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, {});
    }
    bool buttonDown() const { return m_buttonDown; }
    void key(xcb_keysym_t symbol) {
        const xcb_keycode_t code = keycodeOf(symbol);
        fake(XCB_KEY_PRESS, code, {});
        fake(XCB_KEY_RELEASE, code, {});
    }

    // Where `window`'s top left corner lies on the screen.
    QPoint positionOf(xcb_window_t window) {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
        std::free(reply);
        return at;
    }

    // The window manager's grabs of the pointer and keyboard begun and ended so far.
    int grabsBegun() {
        readEvents();
        return m_grabsBegun;
    }
    int grabsEnded() {
        readEvents();
        return m_grabsEnded;
    }

    // Waits until the window manager has handled everything sent to it before (by this
    // connection and, once they reached the server, by others).
    bool syncWithWindowManager() {
        const int before = m_answers;
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = m_probe;
        request.type = m_requestFrameExtents;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(m_connection);
        return TestSupport::waitFor(
            [&] {
                readEvents();
                return m_answers > before;
            },
            kGuardMs);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    xcb_keycode_t keycodeOf(xcb_keysym_t symbol) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            m_connection,
            xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr);
        xcb_keycode_t found = 0;
        if (reply) {
            const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
            for (int i = 0; i < count * reply->keysyms_per_keycode && !found; ++i)
                if (symbols[i] == symbol)
                    found = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
        }
        std::free(reply);
        return found;
    }

    void fake(uint8_t type, uint8_t detail, QPoint at) {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, m_root, int16_t(at.x()),
                            int16_t(at.y()), 0);
        xcb_flush(m_connection);
    }

    void readEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            switch (event->response_type & 0x7f) {
            case XCB_FOCUS_OUT:
                grabbed(reinterpret_cast<xcb_focus_out_event_t*>(event)->mode ==
                        XCB_NOTIFY_MODE_GRAB);
                break;
            case XCB_LEAVE_NOTIFY:
                grabbed(reinterpret_cast<xcb_leave_notify_event_t*>(event)->mode ==
                        XCB_NOTIFY_MODE_GRAB);
                break;
            case XCB_FOCUS_IN:
                ungrabbed(reinterpret_cast<xcb_focus_in_event_t*>(event)->mode ==
                          XCB_NOTIFY_MODE_UNGRAB);
                break;
            case XCB_ENTER_NOTIFY:
                ungrabbed(reinterpret_cast<xcb_enter_notify_event_t*>(event)->mode ==
                          XCB_NOTIFY_MODE_UNGRAB);
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (property->window == m_probe && property->atom == m_frameExtents)
                    ++m_answers;
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
    }
    void grabbed(bool byGrab) {
        if (byGrab && !m_grabbed) {
            m_grabbed = true;
            ++m_grabsBegun;
        }
    }
    void ungrabbed(bool byUngrab) {
        if (byUngrab && m_grabbed) {
            m_grabbed = false;
            ++m_grabsEnded;
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_probe = 0;
    xcb_atom_t m_frameExtents = XCB_ATOM_NONE;
    xcb_atom_t m_requestFrameExtents = XCB_ATOM_NONE;
    int m_answers = 0;
    bool m_buttonDown = false;
    bool m_grabbed = false;
    int m_grabsBegun = 0;
    int m_grabsEnded = 0;
};

// What reached a window of the application from the window system: each pointer or key
// event once, as its QWindow gets it; and the presses that reached its background widget
// (seen first, before the window's own filters take them).
class Arrivals final : public QObject {
public:
    Arrivals(QWindow* window, QWidget* background) : m_window(window), m_background(background) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Arrivals() override { QCoreApplication::instance()->removeEventFilter(this); }

    int presses = 0;
    int releases = 0;
    int moves = 0;
    int keys = 0;
    int backgroundPresses = 0;
    QPoint lastMove;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_background && event->type() == QEvent::MouseButtonPress)
            ++backgroundPresses;
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            ++presses;
            break;
        case QEvent::MouseButtonRelease:
            ++releases;
            break;
        case QEvent::MouseMove:
            ++moves;
            lastMove = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            break;
        case QEvent::KeyPress:
            ++keys;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWindow> m_window;
    QPointer<QWidget> m_background;
};

constexpr xcb_keysym_t kShiftKey = 0xffe1; // Shift_L
constexpr xcb_keysym_t kEscapeKey = 0xff1b;

enum class Which { MainWindow, BorderlessWindow };

std::string nameOf(const ::testing::TestParamInfo<Which>& info) {
    return info.param == Which::MainWindow ? "TheMainWindow" : "ABorderlessWindow";
}

class WindowDragTest : public ::testing::TestWithParam<Which> {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X session with a window manager; ctest runs it in one "
                            "(tests/support/x-session.sh)";
        ASSERT_TRUE(m_x.hasXTest()) << "the X server offers no XTest";
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        if (GetParam() == Which::MainWindow) {
            auto* main = new WindowController;
            main->setTerminateHandler([] {});
            m_window.reset(main);
            main->show();
            main->windowDidLoad();
            m_background = main->contentView();
        } else {
            m_window = std::make_unique<DraggableWindow>();
            m_window->resize(420, 300);
            m_window->show();
            m_background = m_window.get();
        }
        // Managed and in front: framed by the window manager, active, and laid out.
        ASSERT_TRUE(TestSupport::waitFor(
            [&] {
                return m_window->windowHandle() && m_window->windowHandle()->isExposed() &&
                       m_window->isActiveWindow();
            },
            kGuardMs));
        m_x.watch(xcb_window_t(m_window->winId()));
        ASSERT_TRUE(m_x.syncWithWindowManager()) << "the window manager answers";
        m_arrivals = std::make_unique<Arrivals>(m_window->windowHandle(), m_background);
        m_start = m_x.positionOf(xcb_window_t(m_window->winId()));
        // Well inside the window, on its background, away from the screen's edges (which
        // the window manager's move resists).
        m_point = m_start + backgroundPoint();
    }

    void TearDown() override {
        if (!m_window)
            return;
        // A move the window manager still runs is ended, for the tests after this one.
        if (m_x.buttonDown())
            m_x.button(false);
        if (m_x.grabsBegun() > m_x.grabsEnded()) {
            m_x.key(kEscapeKey);
            EXPECT_TRUE(TestSupport::waitFor([&] { return m_x.grabsBegun() == m_x.grabsEnded(); },
                                             kGuardMs));
        }
        m_arrivals.reset();
        m_window.reset();
        QApplication::processEvents();
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    // A point of the window's own background, in the window: on the welcome screen, the
    // band between the drop area and the buttons.
    QPoint backgroundPoint() const {
        return GetParam() == Which::MainWindow
                   ? QPoint(60, 414)
                   : QPoint(m_window->width() / 2, m_window->height() / 2);
    }

    xcb_window_t xWindow() const { return xcb_window_t(m_window->winId()); }

    // Everything the application sent reached the server, and the window manager has
    // handled it.
    bool settle() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return false;
        xcb_connection_t* application = x11->connection();
        std::free(
            xcb_get_input_focus_reply(application, xcb_get_input_focus(application), nullptr));
        return m_x.syncWithWindowManager();
    }

    // The user's next key reaches the window.
    bool nextKeyArrives() {
        const int before = m_arrivals->keys;
        m_x.key(kShiftKey);
        return TestSupport::waitFor([&] { return m_arrivals->keys > before; }, kGuardMs);
    }

    // A press and a release at one place, with `tremble` pixels of movement between them,
    // sent at once as a tap or `xdotool click` sends them: the window stays, no move of the
    // window manager begins, and the keyboard stays the window's.
    void expectAClickLeavesTheWindow(int tremble) {
        m_x.pointerTo(m_point);
        m_x.button(true);
        if (tremble)
            m_x.pointerTo(m_point + QPoint(tremble, 0));
        m_x.button(false);
        ASSERT_TRUE(TestSupport::waitFor([&] { return m_arrivals->releases > 0; }, kGuardMs));
        ASSERT_EQ(m_arrivals->backgroundPresses, 1) << "the press reached the background";
        ASSERT_TRUE(settle());
        EXPECT_EQ(m_x.grabsBegun(), 0) << "the window manager began a move";
        // The pointer goes on: a window that follows it moves too.
        m_x.pointerTo(m_point + QPoint(60, 45));
        ASSERT_TRUE(settle());
        EXPECT_EQ(m_x.positionOf(xWindow()), m_start);
        EXPECT_TRUE(nextKeyArrives()) << "the key went to the window manager";
        EXPECT_EQ(m_x.positionOf(xWindow()), m_start);
    }

    XSide m_x;
    std::unique_ptr<QWidget> m_window;
    QWidget* m_background = nullptr;
    std::unique_ptr<Arrivals> m_arrivals;
    QPoint m_start;
    QPoint m_point;
};

} // namespace

TEST_P(WindowDragTest, AClickOnTheBackgroundLeavesTheWindowWhereItIs) {
    expectAClickLeavesTheWindow(0);
}

TEST_P(WindowDragTest, ATapThatTremblesLessThanADragLeavesTheWindowWhereItIs) {
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    ASSERT_GT(distance, 2);
    expectAClickLeavesTheWindow(2);
}

TEST_P(WindowDragTest, ADragOfTwentyPixelsMovesTheWindow) {
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    ASSERT_LT(distance, 20);
    m_x.pointerTo(m_point);
    m_x.button(true);
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_arrivals->presses > 0; }, kGuardMs));
    ASSERT_EQ(m_arrivals->backgroundPresses, 1) << "the press reached the background";
    QPoint last = m_start;
    for (int step = 1; step <= 20; ++step) {
        SCOPED_TRACE(step);
        const QPoint to = m_point + QPoint(step, 0);
        const int moves = m_arrivals->moves;
        m_x.pointerTo(to);
        // The window sees the pointer until the window manager has it; from then on the
        // window follows the pointer.
        ASSERT_TRUE(TestSupport::waitFor(
            [&] {
                return (m_arrivals->moves > moves && m_arrivals->lastMove == to) ||
                       m_x.positionOf(xWindow()) != last;
            },
            kGuardMs));
        last = m_x.positionOf(xWindow());
        if (step == distance) {
            ASSERT_TRUE(TestSupport::waitFor([&] { return m_x.grabsBegun() > 0; }, kGuardMs))
                << "a drag's distance begins the window manager's move";
        }
    }
    m_x.button(false);
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_x.grabsEnded() > 0; }, kGuardMs))
        << "the release ends the move";
    EXPECT_TRUE(nextKeyArrives());
    // The whole travel, the drag distance before the move began too.
    const QPoint moved = m_x.positionOf(xWindow()) - m_start;
    EXPECT_EQ(moved, QPoint(20, 0));
    EXPECT_EQ(m_x.grabsBegun(), 1);
}

INSTANTIATE_TEST_SUITE_P(, WindowDragTest,
                         ::testing::Values(Which::MainWindow, Which::BorderlessWindow), nameOf);
