/*
 * Builds the frameless main window and runs its self-drawn close, minimise and full-screen
 * buttons, its full-screen transitions and the event routing for the whole application. The
 * constructor makes the content view, the buttons and the MainMenu, registers this window as the
 * main window and as a notification observer, and installs an application-wide event filter.
 * eventFilter then places sheets, swaps button hover images, turns background drags into
 * window-system moves, revalidates menu items before shortcuts and tracks modifier keys.
 * changeEvent turns window-state changes into windowDidEnterFullScreen and
 * windowDidExitFullScreen, which run the screen changes deferred while in full screen and restyle
 * the buttons through customizeWindowControllButtons.
 */
#include "WindowController.h"

#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Review/RemovalSession.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Categories/AppNotification.h"
#include "Categories/MacOSVersion.h"
#include "Categories/Settings.h"
#include "Platform/KeyEvent.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/KeyEventFromQt.h"
#include "Platform/ui/OpenFailure.h"
#include "Platform/ui/WindowSystemMove.h"
#include "Promo/ZembrookDialogWC.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"
#include "Screens/InterimScreenVC.h"
#include "Screens/ScanScreenVC.h"
#include "Screens/WelcomeScreenVC.h"
#include "Shell/MainMenu.h"
#include "Shell/WindowBackgroundView.h"
#include "Toolkit/Alert.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/DraggableWindow.h"
#include "Toolkit/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSizeGrip>
#include <QWindow>

namespace {

// Button index i sits at x = 10 + i * 20, so quit is at 10, minimise at 30 and full screen at 50;
// the last ends at 62, and the menu bar starts to its right at 74.
constexpr int kButtonSize = 12;
constexpr int kButtonTop = 10;
constexpr int kFirstButtonLeft = 10;
constexpr int kButtonSpacing = 20;
constexpr int kMenuBarLeft = 74;
constexpr int kMenuBarTop = 4;
constexpr int kMenuBarHeight = 22;

// Only these keys make the event filter re-read the modifier state, so ordinary typing never
// restyles the buttons.
bool isModifierKey(int key) {
    return key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Control ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

} // namespace

// Frameless, so the title bar and its buttons are drawn by this window's own children.
WindowController::WindowController(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Sorvanta"));
    // Key presses that no control takes come here and go out as key-pressed notifications.
    setFocusPolicy(Qt::StrongFocus);
    // The filter on the content view is what lets a drag on the bare background move the window.
    m_contentView = new WindowBackgroundView(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_contentView->installEventFilter(this);
    // The default ending quits the event loop; setTerminateHandler can replace it, and terminate()
    // calls whatever is set.
    m_terminate = [] { QCoreApplication::quit(); };
    // What the desktop could not open is told in an alert on this window.
    OpenFailure::setHandler([](const QString& message, const QString& reason) {
        // The handler runs later than construction, when mainWindow() already returns the window
        // registered just below; the alert opens without blocking.
        auto* alert = new Alert(message, reason, QMessageBox::Ok, WindowPlacement::mainWindow());
        alert->setObjectName(QStringLiteral("openFailedAlert"));
        alert->open();
    });

    WindowPlacement::setMainWindow(this);
    // The QPointer makes the callback answer false once this window is gone, instead of touching a
    // dead object.
    ZembrookDialogWC::setHelpStillToCome([window = QPointer<WindowController>(this)] {
        return window && window->firstHelpStillToCome();
    });
    // Minimum and maximum equal to the size fix the welcome screen's size, cut down to what the
    // screen can show.
    setMinimumSize(fittedSize(kWelcomeSize));
    setMaximumSize(fittedSize(kWelcomeSize));
    resize(fittedSize(kWelcomeSize));

    buildWindowButtons();
    m_mainMenu = new MainMenu(*this, this, m_contentView);
    // The grip stays hidden until a resizable screen wants it; layoutChrome keeps it in the
    // bottom-right corner.
    m_sizeGrip = new QSizeGrip(m_contentView);
    m_sizeGrip->hide();
    // An application-wide filter sees events for every object, so eventFilter must test which
    // object it is watching before acting.
    qApp->installEventFilter(this);

    // These observers hold `this`; the destructor removes them before the window goes.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("BackToWelcomeScreen"),
                       [this](const Notification&) { backToWelcomeScreen(); });
    center.addObserver(this, QStringLiteral("BackToInterimScreen"),
                       [this](const Notification&) { backToInterimScreen(); });
    center.addObserver(this, QStringLiteral("RestartScan"),
                       [this](const Notification&) { restartScan(nullptr); });
    center.addObserver(this, QStringLiteral("NoDuplicatesMore"),
                       [this](const Notification&) { noDuplicatesMore(); });
    center.addObserver(this, AppNotification::ShowCleanUpToolsNotificationName(),
                       [this](const Notification&) { macCleanUpToolsPressed(); });
    // The rate request shows nothing in this application.
    center.addObserver(this, AppNotification::RateApplicationNotificationName(),
                       [](const Notification&) {});
}

// Stopping the scanner here keeps a running scan from reporting to a window that no longer exists.
WindowController::~WindowController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_pScanner)
        m_pScanner->stop();
}

// Off when the overlay setting is off; on while a results screen exists; otherwise on only while a
// scan screen exists that has not switched to its no-duplicates state. With no screen controllers
// at all it is false.
bool WindowController::firstHelpStillToCome() const {
    if (!Settings::showOverlayOverviewScreen())
        return false;
    if (m_selectDuplicatesController)
        return true;
    return m_scanScreenController && !m_scanScreenController->noDuplicatesController();
}

WelcomeScreenVC* WindowController::welcomeScreenController() const {
    return m_welcomeScreenController;
}

InterimScreenVC* WindowController::interimScreenController() const {
    return m_interimScreenController;
}

ScanScreenVC* WindowController::scanScreenController() const {
    return m_scanScreenController;
}

SelectDuplicatesVC* WindowController::selectDuplicatesController() const {
    return m_selectDuplicatesController;
}

QWidget* WindowController::contentView() const {
    return m_contentView;
}

// Resets the scan and the three full-screen deferrals before the first screen. The buttons are
// styled before the welcome screen shows, so the full-screen button starts disabled because there
// is no results screen yet.
void WindowController::windowDidLoad() {
    m_pScanner.reset();
    m_showWelcomeScreenAfterReturningFromFullscreen = false;
    m_showInterimScreenAfterReturningFromFullscreen = false;
    m_restartScanningAfterReturningFromFullscreen = false;
    m_windowSizeAfterScan = QSize(1200, 713);
    customizeWindowControllButtons();
    moveWindowToScreenCenter();
    updateMenuItemsByTarget();
    showWelcomeScreenFrom(ScreenTransitionFade, [](bool) {});
    // From now on, a move of the window onto another screen calls screenDidChange.
    WindowPlacement::refitOnScreenChange(this, [this] { screenDidChange(); });
    raise();
    activateWindow();
}

// Re-applies the current screen's wanted minimum and resizability to the new screen's available
// area.
void WindowController::screenDidChange() {
    // While the window animates or fills the screen, its sizes are set when that ends.
    if (isFullScreen())
        return;
    // findChildren searches recursively, so any running property animation anywhere under the
    // window postpones the refit.
    for (const QPropertyAnimation* animation : findChildren<QPropertyAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            return;
    const QSize minimum = fittedSize(m_wantedMinimum);
    setMinimumSize(minimum);
    // A fixed-size screen gets maximum equal to minimum; a resizable one may grow up to
    // kMaximumResultsSize.
    setMaximumSize(m_wantedResizable ? kMaximumResultsSize : minimum);
    const QRect available = WindowPlacement::availableGeometry(this);
    // expandedTo keeps the fitted size from going below the minimum just set, or the resize would
    // fight the constraint.
    resize(WindowPlacement::fitSize(size(), available).expandedTo(minimum));
    move(WindowPlacement::fitFrame(frameGeometry(), available).topLeft());
}

QRect WindowController::screenFrame() const {
    // Falls back to the primary screen; with no screen at all the frame is an empty QRect.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QSize WindowController::fittedSize(QSize size) const {
    return WindowPlacement::fitSize(size, WindowPlacement::availableGeometry(this));
}

void WindowController::moveWindowToScreenCenter() {
    const QRect visible = WindowPlacement::availableGeometry(this);
    move(WindowPlacement::centredFrame(size(), visible, visible).topLeft());
}

// ---- Window buttons.

void WindowController::buildWindowButtons() {
    // Each button is 12 by 12 at the same top; NoFocus keeps a click from taking keyboard focus
    // away from the window, which forwards unhandled keys as notifications.
    auto make = [this](int index, const char* name) {
        auto* button = new ButtonWithTrackingArea(m_contentView);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(kFirstButtonLeft + index * kButtonSpacing, kButtonTop, kButtonSize,
                            kButtonSize);
        button->setFocusPolicy(Qt::NoFocus);
        button->installEventFilter(this);
        return button;
    };
    m_quitButton = make(0, "quitButton");
    m_minimizeButton = make(1, "minimizeButton");
    m_fullScreenButton = make(2, "fullScreenButton");
    connect(m_quitButton, &QAbstractButton::clicked, this, [this] { tryToQuitApplication(); });
    connect(m_minimizeButton, &QAbstractButton::clicked, this, [this] { minimizeButtonPressed(); });
    connect(m_fullScreenButton, &QAbstractButton::clicked, this, [this] { zoomButtonHandler(); });
}

void WindowController::customizeWindowControllButtons() {
    // Restyles all three buttons from the OS version, the full-screen state and whether Option is
    // held; it runs again on every modifier change and full-screen transition.
    const bool is1010 = MacOSVersion::GetInstance().is_10_10_orHigher();
    const bool fullScreen = inFullScreenMode();
    const bool option = (m_modifierFlags & KeyEvent::OptionKeyMask) != 0;

    m_quitButton->setTrackingEnabled(true);
    m_quitButton->setImage(QStringLiteral("btn_red"));
    m_quitButton->setMainImage(QStringLiteral("btn_red"));
    m_quitButton->setHoveredImage(QStringLiteral("btn_red_select"));

    m_minimizeButton->setTrackingEnabled(true);
    m_minimizeButton->setImage(QStringLiteral("btn_yellow"));
    m_minimizeButton->setMainImage(QStringLiteral("btn_yellow"));
    m_minimizeButton->setHoveredImage(QStringLiteral("btn_yellow_select"));

    m_fullScreenButton->setTrackingEnabled(true);
    m_fullScreenButton->setImage(QStringLiteral("btn_green"));
    m_fullScreenButton->setMainImage(QStringLiteral("btn_green"));
    QString greenHover = QStringLiteral("btn_green_select");
    // This mirrors zoomButtonHandler's test. On 10.10 or later without (Option held and windowed),
    // the button toggles full screen, and its hover shows -2 in full screen or -1 windowed. With
    // Option held while windowed it zooms, and the plain select image shows.
    if (is1010 && !(option && !fullScreen))
        greenHover = fullScreen ? QStringLiteral("btn_green_select-2")
                                : QStringLiteral("btn_green_select-1");
    m_fullScreenButton->setHoveredImage(greenHover);
    // A button already under the pointer gets no new Enter event, so its current image is switched
    // here as well.
    if (m_fullScreenButton->underMouse())
        m_fullScreenButton->setImage(greenHover);

    // In full screen minimising is off; before 10.10 the full-screen button is switched off too.
    if (fullScreen) {
        m_minimizeButton->setTrackingEnabled(false);
        m_minimizeButton->setEnabled(false);
        if (!is1010) {
            m_fullScreenButton->setTrackingEnabled(false);
            m_fullScreenButton->setEnabled(false);
        }
    } else {
        m_minimizeButton->setTrackingEnabled(true);
        m_minimizeButton->setEnabled(true);
        m_fullScreenButton->setTrackingEnabled(true);
        m_fullScreenButton->setEnabled(true);
    }
    // Without a results screen the full-screen button is always disabled, overriding the enabling
    // just above.
    if (!m_selectDuplicatesController)
        disableFullScreenButton();
}

void WindowController::disableFullScreenButton() {
    m_fullScreenButton->setEnabled(false);
    m_fullScreenButton->setTrackingEnabled(false);
}

void WindowController::enableFullScreenButton() {
    m_fullScreenButton->setEnabled(true);
    m_fullScreenButton->setTrackingEnabled(true);
}

// Raises the chrome above a screen just added to the content view and enables full screen; called
// when the results screen is in.
void WindowController::makeControllButtonsForemost() {
    for (ButtonWithTrackingArea* button : {m_quitButton, m_minimizeButton, m_fullScreenButton})
        button->raise();
    m_mainMenu->menuBar()->raise();
    enableFullScreenButton();
}

// Hovering any one of the three buttons lights all three together, and leaving any one dims all
// three.
void WindowController::setButtonsHovered(bool hovered) {
    for (ButtonWithTrackingArea* button : {m_quitButton, m_minimizeButton, m_fullScreenButton})
        button->setImage(hovered ? button->hoveredImage() : button->mainImage());
}

void WindowController::tryToQuitApplication() {
    // Puts back the plain red image before the quit rule runs; isActiveWindow() tells requestQuit
    // whether a question may be asked.
    m_quitButton->setImage(QStringLiteral("btn_red"));
    requestQuit(isActiveWindow());
}

// open() is non-blocking, so this returns at once; only Ok reaches terminate(), and Cancel or
// closing the box does nothing.
void WindowController::askAndTerminate() {
    auto* box = new Alert(QStringLiteral("Are you sure you want to quit the application?"),
                          QStringLiteral("Current scan results will be lost."),
                          QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("quitConfirmation"));
    connect(box, &QMessageBox::finished, this, [this](int result) {
        if (result == QMessageBox::Ok)
            terminate();
    });
    box->open();
}

void WindowController::terminate() {
    // Set first, so that closes arriving during the teardown below already see the application as
    // ending.
    m_bTerminating = true;
    // A finished scan waiting to be shown is not shown on the way out.
    cancelPendingRequests();
    // A scan still running would go on writing into a tree the application tears down.
    if (m_pScanner) {
        m_pScanner->stop();
        clearScanner();
    }
    // A removal finishes the copy in hand, so no file is left half moved, and takes no more.
    if (const auto session = RemovalSession::current())
        session->stop();
    if (m_terminate)
        m_terminate();
}

void WindowController::minimizeButtonPressed() {
    showMinimized();
}

// Option held while windowed, or a system before 10.10, means zoom rather than full screen.
void WindowController::zoomButtonHandler() {
    const bool option = (m_modifierFlags & KeyEvent::OptionKeyMask) != 0;
    if (MacOSVersion::GetInstance().is_10_10_orHigher() && !(option && !inFullScreenMode())) {
        toggleFullScreen();
        return;
    }
    // Zoom: fill the screen's free area, or go back to the size the screen wants.
    const QScreen* screen = this->screen();
    // With no screen, zoom has nothing to fill, so the press does nothing.
    if (!screen)
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

// The menu command works only with a results screen, matching the button, which is disabled
// otherwise.
void WindowController::fullScreenAction() {
    if (m_selectDuplicatesController)
        toggleFullScreen();
}

bool WindowController::inFullScreenMode() const {
    return windowState().testFlag(Qt::WindowFullScreen);
}

void WindowController::toggleFullScreen() {
    if (inFullScreenMode())
        showNormal();
    else
        showFullScreen();
}

// Plain green again, because the pointer that hovered the button is usually no longer over it
// after the transition.
void WindowController::windowDidEnterFullScreen() {
    customizeWindowControllButtons();
    m_fullScreenButton->setImage(QStringLiteral("btn_green"));
}

// Navigation asked for while in full screen was postponed to here. Each flag is cleared before its
// step runs, so a step that sets a flag again is not lost or repeated; they run in the order
// welcome, interim, rescan.
void WindowController::windowDidExitFullScreen() {
    if (m_showWelcomeScreenAfterReturningFromFullscreen) {
        m_showWelcomeScreenAfterReturningFromFullscreen = false;
        backToWelcomeScreen();
    }
    if (m_showInterimScreenAfterReturningFromFullscreen) {
        m_showInterimScreenAfterReturningFromFullscreen = false;
        backToInterimScreen();
    }
    if (m_restartScanningAfterReturningFromFullscreen) {
        m_restartScanningAfterReturningFromFullscreen = false;
        // The user already confirmed this rescan, all-out or not; asking again (and
        // forgetting the all-out choice) would make the full-screen detour change the scan.
        performRestartScan();
    }
    customizeWindowControllButtons();
    m_fullScreenButton->setImage(QStringLiteral("btn_green"));
}

// Stores the new modifier bits first, because customizeWindowControllButtons reads m_modifierFlags
// rather than its argument.
void WindowController::flagsChanged(quint32 modifierFlags) {
    m_modifierFlags = modifierFlags;
    customizeWindowControllButtons();
    if (m_welcomeScreenController)
        m_welcomeScreenController->flagsChanged(modifierFlags);
}

// ---- Events.

void WindowController::keyPressEvent(QKeyEvent* event) {
    // Escape with any modifier, or with nothing to close, goes on like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && escapePressed())
        return;
    // Every key no control took goes out as a key-pressed notification for the screens.
    AppNotification::CreateKeyPressedNotificationWithEvent(keyEventFromQt(*event));
}

bool WindowController::escapePressed() {
    // Escape takes back the last thing laid over the results: the review panel first, then
    // full screen.
    if (m_selectDuplicatesController) {
        // The review panel takes priority over leaving full screen, so one Escape undoes only the
        // topmost layer.
        if (SelectedFilesVC* panel = m_selectDuplicatesController->selectedFilesVC()) {
            panel->hideAnimation();
            return true;
        }
    }
    if (inFullScreenMode()) {
        toggleFullScreen();
        return true;
    }
    return false;
}

// The base class runs first; only a real change of the full-screen flag between the old and new
// state fires a callback, so other state changes such as minimising are ignored.
void WindowController::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool was = change->oldState().testFlag(Qt::WindowFullScreen);
    const bool now = inFullScreenMode();
    if (!was && now)
        windowDidEnterFullScreen();
    else if (was && !now)
        windowDidExitFullScreen();
}

void WindowController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChrome();
}

// Lays out the chrome over the whole window; it runs on every resize.
void WindowController::layoutChrome() {
    m_contentView->setGeometry(rect());
    // The results screen fills the resizable window; a sliding or growing screen is placed by
    // its animation, which sizes it when it ends.
    if (m_selectDuplicatesController && !m_selectDuplicatesController->animating())
        m_selectDuplicatesController->resize(m_contentView->size());
    // The menu bar takes the width after its left offset less an 8-pixel margin: a 740-wide window
    // gives it 740 - 74 - 8 = 658.
    m_mainMenu->menuBar()->setGeometry(kMenuBarLeft, kMenuBarTop, width() - kMenuBarLeft - 8,
                                       kMenuBarHeight);
    const QSize grip = m_sizeGrip->sizeHint();
    m_sizeGrip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(),
                            grip.height());
}

// Sees events for every object in the application, since the filter is installed on qApp.
bool WindowController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Returning false lets the dialog handle its own show too. The queued second placement runs
    // after the box has sized itself, and the QPointer skips it if the sheet is gone or hidden by
    // then.
    if (type == QEvent::Show && isSheetOfThisWindow(watched)) {
        // Placed before the dialog's own show handler, which then leaves the place alone;
        // once more when its size has settled (a message box sizes itself as it shows).
        auto* sheet = static_cast<QWidget*>(watched);
        positionSheet(sheet);
        QMetaObject::invokeMethod(
            this,
            [this, sheet = QPointer<QWidget>(sheet)] {
                if (sheet && sheet->isVisible())
                    positionSheet(sheet);
            },
            Qt::QueuedConnection);
        return false;
    }
    // Hover is only observed; false lets the buttons' own enter and leave handling run too.
    if (watched == m_quitButton || watched == m_minimizeButton || watched == m_fullScreenButton) {
        if (type == QEvent::Enter)
            setButtonsHovered(true);
        else if (type == QEvent::Leave)
            setButtonsHovered(false);
        return false;
    }
    if (watched == m_contentView && type == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // The press is consumed only when it can become a move: left button, a native window and
        // not full screen; otherwise the background gets it as usual.
        if (press->button() == Qt::LeftButton && windowHandle() && !inFullScreenMode()) {
            m_backgroundPress = press->globalPosition().toPoint();
            return true;
        }
        return false;
    }
    // Release forgets the press, so a later move without a press starts nothing.
    if (watched == m_contentView && type == QEvent::MouseButtonRelease)
        m_backgroundPress.reset();
    if (watched == m_contentView && type == QEvent::MouseMove && m_backgroundPress) {
        // The window manager's move begun while the button is already up (a tap, a click
        // that trembled a pixel) leaves the window following the pointer and takes the next
        // key: the move starts only once the pointer has gone a drag's distance, held.
        const auto* move = static_cast<QMouseEvent*>(event);
        // The button came up without a release being seen here, so the pending press is dropped.
        if (!move->buttons().testFlag(Qt::LeftButton)) {
            m_backgroundPress.reset();
        } else if (DraggableWindow::isDrag(*m_backgroundPress, move->globalPosition().toPoint())) {
            // The window manager's move follows the pointer as from the press: the window
            // takes the travel the drag needed to begin too.
            const QPoint pressed = *m_backgroundPress;
            m_backgroundPress.reset();
            // Checked again, because the window may have gone full screen or lost its handle since
            // the press.
            if (windowHandle() && !inFullScreenMode())
                WindowSystemMove::start(windowHandle(), pressed);
        }
        // Every move while a press is pending is consumed, so the background never sees the
        // pointer moving during a would-be drag.
        return true;
    }
    // Only shortcuts aimed at this window, at a widget inside it or at its native window,
    // revalidate its menu; false lets the lookup go on.
    if (type == QEvent::ShortcutOverride && isActiveWindow()) {
        // Before the shortcut is looked up: the item it would trigger follows the menu's
        // rules now, not as they stood when its menu was last shown.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        const auto* window = qobject_cast<const QWindow*>(watched);
        if ((widget && widget->window() == this) || (window && window == windowHandle()))
            m_mainMenu->validateItemsForShortcut(static_cast<const QKeyEvent*>(event));
        return false;
    }
    // Modifier changes are caught here from any object, not only the focused one; auto-repeats are
    // skipped, and flagsChanged runs only when the bits really differ.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isActiveWindow()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isModifierKey(key->key()) && !key->isAutoRepeat()) {
            const quint32 flags = keyEventFromQt(*key).modifierFlags;
            if (flags != m_modifierFlags)
                flagsChanged(flags);
        }
    }
    // Everything not consumed above falls through to the base filter, which passes it on
    // unchanged.
    return QWidget::eventFilter(watched, event);
}
