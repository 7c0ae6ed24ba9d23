// The windows on the desktop: every window inside the available area of its screen at
// every step of the flow, the secondary windows transient for the main window and centred
// on it, and the keys that close them. Run once on the default test screen and again on
// small screens (1920 x 1080 at scale 2, 1280 x 720), where the Part's sizes do not fit.
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Categories/Settings.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/FileManagerReveal.h"
#include "Preferences/PreferencesGeneralView.h"
#include "Preferences/PreferencesMainView.h"
#include "Preferences/PreferencesWC.h"
#include "Promo/ZembrookDialogWC.h"
#include "Results/DuplicatesManager.h"
#include "Screens/NoDuplicatesVC.h"
#include "Screens/ScanScreenVC.h"
#include "Sharing/SharingService.h"
#include "Shell/AboutWC.h"
#include "Shell/MainMenu.h"
#include "Shell/WindowController.h"
#include "TestSupport.h"
#include "Toolkit/Alert.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/CommonBlackButton.h"
#include "Toolkit/FocusRing.h"
#include "Toolkit/PreviewPanel.h"
#include "Toolkit/QuickLookController.h"
#include "Toolkit/RestorePreferencesButton.h"
#include "Toolkit/ScreenAnimation.h"
#include "Toolkit/WindowPlacement.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Fixture shared by every test here. Each test gets a fresh main window controller that is already
// shown, loaded and active, plus a temporary directory for the files it scans. TearDown closes
// whatever secondary windows a test leaves open before the main window is destroyed.
class ScreenFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are applied before the window is created, so the window starts from them.
        // Instant animations let each step finish in place, and the rescan question is turned on
        // so the question tests can find it.
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        Settings::setShowRestartScanMessage(true);
        Settings::setShowNewScanMessage(false);
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(false);
        // Automatic sizing is off and the minimum is fixed at 1. The minimum used by a scan then
        // comes from this setting rather than from the machine, and the nine-byte files written
        // below are above it.
        Settings::setMinDuplicatesFileSize(1);
        // Fails the test early if the temporary directory could not be made, because every scanned
        // path below is built inside it.
        ASSERT_TRUE(m_tree.isValid());
        m_window = std::make_unique<WindowController>();
        // Replaces the terminate handler with one that does nothing, so a quit reached during a
        // test does not run the real one.
        m_window->setTerminateHandler([] {});
        m_window->show();
        m_window->windowDidLoad();
        // Activates the main window so that key handling and active-window checks start where a
        // user would start.
        QApplication::setActiveWindow(m_window.get());
    }

    void TearDown() override {
        // Closes every visible top-level window other than the main one while its parent still
        // exists. This also catches dialogs left open by a failed assertion, so they cannot leak
        // into the next test.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != m_window.get() && top->isVisible())
                top->close();
        m_window.reset();
        // Lets events queued by the closes run before the next test starts.
        QApplication::processEvents();
        // Puts the clock back to real time, so the instant mode set up here does not outlive the
        // fixture.
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    // Every screen check goes through this one area, taken for the screen the main window is on.
    // Secondary windows are measured against the main window's screen, not their own.
    QRect available() const { return WindowPlacement::availableGeometry(m_window.get()); }

    // The window lies inside the screen's free area and asks no more than it can give.
    void expectInsideScreen(const QWidget* window, const char* step) const {
        const QRect area = available();
        // frameGeometry includes the title bar and borders. A window whose client area fits but
        // whose frame runs over an edge still fails here.
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << step << ": " << window->objectName().toStdString() << " at "
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->width() << "x" << window->height() << " on " << area.width() << "x"
            << area.height();
        // The minimum size is checked as well. A window placed inside now, but with a minimum
        // larger than the area, could not be kept inside after a resize.
        EXPECT_LE(window->minimumWidth(), area.width()) << step;
        EXPECT_LE(window->minimumHeight(), area.height()) << step;
    }

    // |window| is transient for the main window and centred on it, as far as the screen
    // lets it be.
    void expectSecondary(QWidget* window, const char* name) const {
        // An ASSERT in a helper only returns from the helper. Callers that must stop wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(window && window->isVisible()) << name;
        ASSERT_TRUE(window->windowHandle()) << name;
        // The transient parent is what ties the secondary window to the main one at the
        // window-system level.
        EXPECT_EQ(window->windowHandle()->transientParent(), m_window->windowHandle()) << name;
        expectInsideScreen(window, name);
        // The expected position comes from the same placement helper, using the window's own frame
        // size, the main frame and the available area. The test therefore checks the centring rule
        // rather than fixed coordinates, and only the top-left corner is compared.
        const QRect expected = WindowPlacement::centredFrame(
            window->frameGeometry().size(), m_window->frameGeometry(), available());
        EXPECT_EQ(window->frameGeometry().topLeft(), expected.topLeft()) << name;
    }

    void scanToResults() {
        // Two files with the same text in a fresh folder give exactly one duplicate pair, so the
        // flow ends on the results screen.
        const QString folder = m_tree.path() + QStringLiteral("/copies");
        ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/one.txt"), "same text"));
        ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/two.txt"), "same text"));
        m_window->startScanFolders({folder});
        // Both conditions are polled together, and the null check keeps the second call from
        // running on a missing controller.
        ASSERT_TRUE(TestSupport::waitFor([&] {
            return m_window->selectDuplicatesController() &&
                   m_window->selectDuplicatesController()->resultsViewShown();
        }));
        // Re-activates the main window after the scan, so later key presses and active-window
        // checks start from it again.
        QApplication::setActiveWindow(m_window.get());
    }

    // A key typed into |target|'s window, which is in front as it is for the user.
    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // keyClick delivers the event straight to the widget. Shortcuts and focus handling still
        // depend on which window is active, so the target's top-level window is activated first.
        QApplication::setActiveWindow(target->window());
        QTest::keyClick(target, key, modifiers);
        // Lets work queued by the key, such as a deferred close, run before the caller checks the
        // result.
        QApplication::processEvents();
    }

    QTemporaryDir m_tree;
    std::unique_ptr<WindowController> m_window;
};

TEST_F(ScreenFitTest, TheTestRunsOnTheScreenItWasGiven) {
    // The small-screen runs name a configuration file; a plugin that ignored it would let
    // every other test here pass on a screen where everything fits.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").contains(QLatin1String("configfile"))) {
        // If the configured screen were ignored, the area would be that of the plugin's default
        // screen, and the small-screen runs would pass without testing anything.
        EXPECT_NE(available().size(), QSize(800, 800)) << "the default offscreen screen";
    }
    // Every other test compares against this area, and QRect::contains is false for an empty
    // rectangle, so an empty area would make all of them fail.
    EXPECT_FALSE(available().isEmpty());
}

TEST_F(ScreenFitTest, TheMainWindowStaysInsideTheScreenThroughTheWholeFlow) {
    expectInsideScreen(m_window.get(), "welcome");
    // The welcome size passes through fittedSize. On every screen, the expected size is what the
    // controller itself derives for that screen.
    EXPECT_EQ(m_window->size(), m_window->fittedSize(WindowController::kWelcomeSize));
    // ASSERT_NO_FATAL_FAILURE stops this test if scanToResults failed an assertion, which
    // otherwise would only have ended the helper.
    ASSERT_NO_FATAL_FAILURE(scanToResults());
    expectInsideScreen(m_window.get(), "results");
    SelectDuplicatesVC* results = m_window->selectDuplicatesController();
    // The results controller fills the whole window, so checking the window also covers the
    // results.
    EXPECT_EQ(results->size(), m_window->size());
    // What the user works with is on screen: the toolbar, the bottom bar and its button.
    for (const QWidget* part : {static_cast<const QWidget*>(results->duplicatesToolbar()),
                                static_cast<const QWidget*>(results->duplicatesBottombar())}) {
        ASSERT_TRUE(part);
        // mapTo gives the part's origin in window coordinates, and together with its size, the
        // rectangle the part covers. A bar pushed past the window's edge by a window that is too
        // small would fail here.
        const QRect inWindow(part->mapTo(m_window.get(), QPoint(0, 0)), part->size());
        EXPECT_TRUE(m_window->rect().contains(inWindow))
            << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x"
            << inWindow.height();
    }
    // The window can be made as small as the screen needs.
    EXPECT_EQ(m_window->minimumSize(), m_window->fittedSize(QSize(1200, 713)));

    // Back to the welcome size, centred and inside again.
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToWelcomeScreen"));
    // The welcome controller is polled for, rather than checked right after the notification is
    // posted.
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->welcomeScreenController(); }));
    expectInsideScreen(m_window.get(), "welcome again");
}

TEST_F(ScreenFitTest, SecondaryWindowsAreTransientForTheMainWindowAndCentredOnIt) {
    // Moving the main window to the area's top-left corner is the hard case for centring. A
    // secondary window larger than the main one would, if only centred, overhang the top or left
    // edge.
    m_window->move(available().topLeft());
    m_window->showPreferences();
    expectSecondary(m_window->preferencesController(), "preferences");
    // Each window is closed before the next one opens, so every check sees a single secondary
    // window.
    m_window->preferencesController()->close();

    m_window->showAboutScreen();
    expectSecondary(m_window->aboutWindowController(), "about");
    m_window->aboutWindowController()->close();

    ZembrookDialogWC::pleaseShowWindow();
    // The promotion window is found through its class's static accessor rather than through the
    // main window.
    expectSecondary(ZembrookDialogWC::currentPanel(), "promotion");
    ZembrookDialogWC::closeZembrookWC();

    // The folder chooser is a sheet: transient for the window, hanging from its top edge
    // and inside the screen.
    ASSERT_NO_FATAL_FAILURE(scanToResults());
    m_window->selectDuplicatesInFoldersPressed();
    QFileDialog* chooser = m_window->folderChooser();
    // The chooser is reached only from the results screen, which is why the scan runs first.
    ASSERT_TRUE(chooser && chooser->isVisible());
    EXPECT_EQ(chooser->windowHandle()->transientParent(), m_window->windowHandle());
    expectInsideScreen(chooser, "folder chooser");
    const int windowCentre = m_window->frameGeometry().center().x();
    // A tolerance of 1 pixel is allowed because QRect::center uses integer division. For example,
    // an odd difference of 301 between the widths puts the two centres 150 or 151 pixels from
    // their left edges.
    EXPECT_LE(std::abs(chooser->frameGeometry().center().x() - windowCentre), 1);
    // reject closes the chooser without a choice, leaving the results as they were.
    chooser->reject();

    auto& quickLook = QuickLookController::sharedQuickLookController();
    // The directory path is encoded to the local file-name encoding before it is handed to the
    // preview.
    quickLook.setFileItemByPath(QFile::encodeName(m_tree.path()));
    QuickLookController::showPreviewPanel();
    expectSecondary(PreviewPanel::sharedPreviewPanel(), "preview");
    // The preview panel is shared rather than owned by this test, so it is hidden here and not
    // left visible.
    PreviewPanel::sharedPreviewPanel()->orderOut();
}

TEST_F(ScreenFitTest, QuestionsAreSheetsOfTheMainWindowInThePalette) {
    ASSERT_NO_FATAL_FAILURE(scanToResults());
    m_window->tryToQuitApplication();
    // The question is found by object name among the main window's children, which shows it was
    // created as a child of the main window.
    auto* quit = m_window->findChild<QMessageBox*>(QStringLiteral("quitConfirmation"));
    ASSERT_TRUE(quit && quit->isVisible());
    EXPECT_TRUE(qobject_cast<Alert*>(quit));
    // Window-modal, frameless and without an icon: the question is a sheet drawn by the
    // application rather than a separate platform dialog.
    EXPECT_EQ(quit->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(quit->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(quit->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(quit->text(), QStringLiteral("Are you sure you want to quit the application?"));
    EXPECT_EQ(quit->informativeText(), QStringLiteral("Current scan results will be lost."));
    ASSERT_TRUE(quit->button(QMessageBox::Ok) && quit->button(QMessageBox::Cancel));
    // Each button is checked for an icon, so a style that adds standard button icons would fail
    // this test.
    for (QAbstractButton* button : quit->buttons())
        EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    expectInsideScreen(quit, "quit question");
    EXPECT_EQ(quit->windowHandle()->transientParent(), m_window->windowHandle());
    // Cancel is the answer that keeps the application open and the results in place for the next
    // questions.
    quit->done(QMessageBox::Cancel);

    m_window->restartScan();
    auto* rescan = m_window->findChild<QMessageBox*>(QStringLiteral("rescanConfirmation"));
    ASSERT_TRUE(rescan && rescan->isVisible());
    EXPECT_TRUE(qobject_cast<Alert*>(rescan));
    EXPECT_EQ(rescan->text(), QStringLiteral("Are you sure you want to run a rescan?"));
    // Clearing the name keeps a later findChild with the same name from finding this box again, if
    // it is only hidden and not deleted.
    rescan->setObjectName(QString());
    rescan->done(QMessageBox::Cancel);

    // The updates notice is a window-modal alert too, and it is answered with Ok since it offers
    // no choice.
    m_window->checkForUpdates();
    auto* updates = m_window->findChild<QMessageBox*>(QStringLiteral("updatesNotice"));
    ASSERT_TRUE(updates && updates->isVisible());
    EXPECT_TRUE(qobject_cast<Alert*>(updates));
    EXPECT_EQ(updates->windowModality(), Qt::WindowModal);
    updates->done(QMessageBox::Ok);
}

TEST_F(ScreenFitTest, ARescanWhereNothingWasFoundAsksNothing) {
    const QString folder = m_tree.path() + QStringLiteral("/unique");
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/a.txt"), "one text"));
    // The two files differ in text, so the scan ends on the no-duplicates screen rather than on
    // results.
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/b.txt"), "another text"));
    m_window->startScanFolders({folder});
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->scanScreenController() &&
               m_window->scanScreenController()->noDuplicatesController();
    }));
    // The start date of the first scan is kept, so a later change in the date shows that a new
    // scan began.
    const QDateTime firstScan = DuplicatesManager::sharedManager().scanStartDate();
    // Lets time pass, so that a new scan's start date can differ from the first one.
    TestSupport::spinFor(5);
    // The rescan question is still on from SetUp. With no results to lose, no question is expected
    // anyway.
    NotificationCenter::defaultCenter().post(QStringLiteral("RestartScan"));
    // Checked right after posting, before any rescan could have replaced the screen.
    EXPECT_EQ(m_window->findChild<QMessageBox*>(QStringLiteral("rescanConfirmation")), nullptr);
    // The rescan runs at once: back through the welcome screen to a new scan.
    EXPECT_TRUE(TestSupport::waitFor(
        [&] { return DuplicatesManager::sharedManager().scanStartDate() != firstScan; }));
}

TEST_F(ScreenFitTest, EscapeAndCtrlWCloseWhatLiesOverTheWork) {
    m_window->showPreferences();
    QPointer<PreferencesWC> preferences = m_window->preferencesController();
    ASSERT_TRUE(preferences);
    press(preferences, Qt::Key_Escape);
    // QPointer becomes null only when the window is deleted, so this checks that the window is
    // destroyed, not merely hidden.
    EXPECT_TRUE(TestSupport::waitFor([&] { return preferences.isNull(); }));

    m_window->showPreferences();
    // Reopened for the second key, because the first window is gone. The pointer is taken afresh.
    preferences = m_window->preferencesController();
    press(preferences, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(TestSupport::waitFor([&] { return preferences.isNull(); }));

    m_window->showAboutScreen();
    QPointer<AboutWC> about = m_window->aboutWindowController();
    press(about, Qt::Key_Escape);
    EXPECT_TRUE(TestSupport::waitFor([&] { return about.isNull(); }));
    m_window->showAboutScreen();
    about = m_window->aboutWindowController();
    press(about, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(TestSupport::waitFor([&] { return about.isNull(); }));

    ZembrookDialogWC::pleaseShowWindow();
    QPointer<ZembrookDialogWC> promotion = ZembrookDialogWC::currentPanel();
    ASSERT_TRUE(promotion);
    press(promotion, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(TestSupport::waitFor([&] { return promotion.isNull(); }));

    PreviewPanel* preview = PreviewPanel::sharedPreviewPanel();
    // The preview panel is shared and is only hidden, so its visibility is checked instead of a
    // QPointer.
    preview->makeKeyAndOrderFront();
    press(preview, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(preview->isVisible());

    // On the main window Escape closes the review panel first, then leaves full screen.
    ASSERT_NO_FATAL_FAILURE(scanToResults());
    // Selecting copies and then showing them opens the review panel, which gives Escape something
    // to close first.
    m_window->performMenuCommand(MenuCommand::SelectAnyCopies, nullptr);
    m_window->performMenuCommand(MenuCommand::ShowSelectedDuplicates, nullptr);
    SelectDuplicatesVC* results = m_window->selectDuplicatesController();
    ASSERT_TRUE(results->selectedFilesVC());
    // Escape is pressed only once the panel has finished appearing.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !results->selectedFilesVC()->animating(); }));
    m_window->showFullScreen();
    ASSERT_TRUE(m_window->inFullScreenMode());
    press(m_window.get(), Qt::Key_Escape);
    EXPECT_TRUE(TestSupport::waitFor([&] { return results->selectedFilesVC() == nullptr; }));
    // The first Escape took the panel away but left full screen untouched.
    EXPECT_TRUE(m_window->inFullScreenMode());
    press(m_window.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_window->inFullScreenMode());
    // With nothing left to take back, Escape goes on to the screens as any key.
    EXPECT_FALSE(m_window->escapePressed());
}

TEST_F(ScreenFitTest, TabShowsTheFocusRingAndTheSizeSliderMovesWithTheArrows) {
    m_window->showPreferences();
    PreferencesWC* preferences = m_window->preferencesController();
    ASSERT_TRUE(preferences);
    QApplication::setActiveWindow(preferences);
    auto* general = preferences->findChild<PreferencesGeneralView*>();
    ASSERT_TRUE(general);
    // Switching to manual sizing is what enables the slider, as asserted next.
    general->manualDefineMinimalSize()->click();
    QSlider* slider = general->duplicatesMinimalSizeSlider();
    ASSERT_TRUE(slider->isEnabled());
    // Only the TabFocus bit is tested, since the policy may also include click focus.
    EXPECT_EQ(slider->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    // A click gives focus without a ring; Tab moves it and the ring follows.
    slider->setFocus(Qt::MouseFocusReason);
    // Either no ring has been made yet, or the ring that exists has no target.
    EXPECT_TRUE(!FocusRing::ring() || !FocusRing::ring()->target());
    press(preferences->focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    // Tab must move focus off the slider to another control.
    ASSERT_NE(focused, slider);
    ASSERT_TRUE(FocusRing::ring()) << focused->metaObject()->className();
    EXPECT_EQ(FocusRing::ring()->target(), focused);
    EXPECT_TRUE(FocusRing::ring()->isVisible());
    const QRect around(focused->mapTo(preferences, QPoint(0, 0)), focused->size());
    // The ring is the control's rectangle, in the preferences window's coordinates, grown by
    // kOutset on every side. For example, with an outset of 3, a 100x20 control at (10,40) gives a
    // 106x26 ring at (7,37).
    EXPECT_EQ(FocusRing::ring()->geometry(),
              around.adjusted(-FocusRing::kOutset, -FocusRing::kOutset, FocusRing::kOutset,
                              FocusRing::kOutset));
    // A click elsewhere takes the ring away.
    slider->setFocus(Qt::MouseFocusReason);
    // Mouse focus clears the target, but the ring object itself is kept, which is why it is not
    // null-checked again.
    EXPECT_EQ(FocusRing::ring()->target(), nullptr);

    // The arrows move the size a step and store it; the step leaves the tick mark.
    general->setSliderValue(0);
    // Both the view and the stored setting start at zero, so the effect of one step can be
    // measured.
    Settings::setMinDuplicatesFileSize(0);
    press(slider, Qt::Key_Right);
    EXPECT_GT(general->sliderValue(), 0.0f);
    // Each arrow press updates the stored setting as well as the view.
    EXPECT_GT(Settings::minDuplicatesFileSize(), 0u);
    const std::uint64_t stepped = Settings::minDuplicatesFileSize();
    press(slider, Qt::Key_Right);
    EXPECT_GT(Settings::minDuplicatesFileSize(), stepped);
    press(slider, Qt::Key_Left);
    press(slider, Qt::Key_Left);
    // Two steps back return the stored size to exactly zero, so left steps undo right steps.
    EXPECT_EQ(Settings::minDuplicatesFileSize(), 0u);
}

TEST_F(ScreenFitTest, AFixedSizeWindowScrollsWhatTheScreenCannotShow) {
    struct Case {
        const char* name;
        // Each opener captures the fixture by reference and returns the window it showed.
        std::function<QWidget*()> open;
        // The content keeps its full design size whatever the size of the window.
        QSize content;
    };
    const Case cases[] = {
        {"preferences",
         [&]() -> QWidget* {
             m_window->showPreferences();
             return m_window->preferencesController();
         },
         PreferencesWC::kWindowSize},
        {"about",
         [&]() -> QWidget* {
             m_window->showAboutScreen();
             return m_window->aboutWindowController();
         },
         AboutWC::kWindowSize},
    };
    for (const Case& c : cases) {
        // A QPointer, so that deletion after the close can be detected at the end of the loop.
        QPointer<QWidget> window = c.open();
        ASSERT_TRUE(window && window->isVisible()) << c.name;
        // Lets the layout and the scroll-bar visibility settle before anything is measured.
        QApplication::processEvents();
        expectInsideScreen(window, c.name);
        auto* area = window->findChild<QScrollArea*>(QStringLiteral("scrolledContent"));
        ASSERT_TRUE(area && area->widget()) << c.name;
        QWidget* content = area->widget();
        QWidget* viewport = area->viewport();
        EXPECT_EQ(content->size(), c.content) << c.name;
        // The available area minus the frame margins is the largest client size the screen allows.
        // For example, a 1280x680 area with margins of 8, 30, 8 and 8 leaves 1264x642.
        const QRect free = available().marginsRemoved(WindowPlacement::frameMargins(window));
        // When the content fits both ways, the window must be exactly the content's size.
        if (free.width() >= c.content.width() && free.height() >= c.content.height()) {
            // Where the screen has room the window shows it all, with no scroller.
            EXPECT_EQ(window->size(), c.content) << c.name;
            EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << c.name;
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << c.name;
        } else {
            // Cut down: a scroller for each way the content does not fit, inside the window.
            EXPECT_EQ(area->verticalScrollBar()->isVisible(),
                      content->height() > viewport->height())
                << c.name;
            EXPECT_EQ(area->horizontalScrollBar()->isVisible(),
                      content->width() > viewport->width())
                << c.name;
            // This branch means at least one direction did not fit, so at least one scroll bar
            // must show.
            EXPECT_TRUE(area->verticalScrollBar()->isVisible() ||
                        area->horizontalScrollBar()->isVisible())
                << c.name;
        }
        const QRect sight(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
        // The viewport itself must lie inside the window, or the scrolling would still leave parts
        // out of sight.
        EXPECT_TRUE(window->rect().contains(sight)) << c.name;
        // Scrolled to its end, the content's far corner comes into sight: nothing of it is
        // out of reach.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        const QPoint farCorner =
            content->mapTo(viewport, QPoint(content->width() - 1, content->height() - 1));
        EXPECT_TRUE(viewport->rect().contains(farCorner))
            << c.name << ": " << farCorner.x() << "," << farCorner.y();
        window->close();
        EXPECT_TRUE(TestSupport::waitFor([&] { return window.isNull(); })) << c.name;
    }
}

TEST_F(ScreenFitTest, TabBringsAControlOutOfSightIntoSightWithItsRing) {
    m_window->showPreferences();
    PreferencesWC* preferences = m_window->preferencesController();
    ASSERT_TRUE(preferences);
    QApplication::setActiveWindow(preferences);
    auto* area = preferences->findChild<QScrollArea*>(QStringLiteral("scrolledContent"));
    auto* general = preferences->findChild<PreferencesGeneralView*>();
    ASSERT_TRUE(area && general);
    QWidget* restore = general->restoreDefaultsButton();
    ASSERT_TRUE(restore);
    // Restore Defaults lies at the bottom of the pane, the part a low screen cuts off.
    QWidget* first = general->scanInHiddenFoldersButton();
    // Tab order starts from the first control of the pane.
    first->setFocus(Qt::TabFocusReason);
    // The 30-press bound keeps a broken tab chain from looping forever; the ASSERT below then
    // reports the failure.
    for (int i = 0; i < 30 && QApplication::focusWidget() != restore; ++i)
        press(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), restore);
    QWidget* viewport = area->viewport();
    // Once Restore Defaults has focus, the control must lie inside the viewport, so the pane has
    // scrolled to it.
    const QRect inSight(restore->mapTo(viewport, QPoint(0, 0)), restore->size());
    EXPECT_TRUE(viewport->rect().contains(inSight))
        << inSight.x() << "," << inSight.y() << " in " << viewport->width() << "x"
        << viewport->height();
    // The ring went along with the scrolled pane.
    ASSERT_TRUE(FocusRing::ring());
    EXPECT_EQ(FocusRing::ring()->target(), restore);
    const QRect around(restore->mapTo(preferences, QPoint(0, 0)), restore->size());
    EXPECT_EQ(FocusRing::ring()->geometry(),
              around.adjusted(-FocusRing::kOutset, -FocusRing::kOutset, FocusRing::kOutset,
                              FocusRing::kOutset));
    // Scrolled back up, the ring keeps to the control.
    area->verticalScrollBar()->setValue(0);
    area->horizontalScrollBar()->setValue(0);
    // Scrolling moves the control relative to the preferences window, so the expected ring is
    // measured again.
    const QRect moved(restore->mapTo(preferences, QPoint(0, 0)), restore->size());
    EXPECT_EQ(FocusRing::ring()->geometry(),
              moved.adjusted(-FocusRing::kOutset, -FocusRing::kOutset, FocusRing::kOutset,
                             FocusRing::kOutset));
    // The top band still moves the window: the scroll area lets the press through.
    QWidget* band = preferences->mainView();
    const QPoint inBand(band->width() - 40, 20);
    // A press in the top band is where a window drag starts.
    QTest::mousePress(band, Qt::LeftButton, Qt::NoModifier, inBand);
    // A non-null initial location shows that the window recorded the start of a move from that
    // press.
    EXPECT_FALSE(preferences->initialLocation().isNull());
    // Releasing the button ends the drag begun by the press.
    QTest::mouseRelease(band, Qt::LeftButton, Qt::NoModifier, inBand);
}

TEST_F(ScreenFitTest, WhatTheDesktopCannotOpenIsToldInAnAlert) {
    // No launcher can be found with an empty search path, and the test has no session bus
    // file manager: the reveal, the properties and the mail all fail.
    const QByteArray path = qgetenv("PATH");
    // An empty PATH is restored to the saved value after the cases run.
    qputenv("PATH", "");
    const auto failedAlert = [&] {
        auto* alert = m_window->findChild<QMessageBox*>(QStringLiteral("openFailedAlert"));
        // The name is cleared once found, so the next case's wait cannot find the previous alert
        // again.
        if (alert)
            alert->setObjectName(QString());
        return alert;
    };
    const QString file = m_tree.path() + QStringLiteral("/one.txt");
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(file), "x"));
    struct Case {
        const char* name;
        std::function<void()> run;
        QString text;
    };
    const Case cases[] = {
        {"reveal", [&] { FileManagerReveal::revealPath(QFile::encodeName(file)); },
         QStringLiteral("\u201Cone.txt\u201D could not be shown in the file manager.")},
        {"properties", [&] { FileManagerReveal::showItemProperties(QFile::encodeName(file)); },
         QStringLiteral("The properties of \u201Cone.txt\u201D could not be shown.")},
        {"mail", [] { SharingService::openURL(QUrl(QStringLiteral("mailto:a@b.test"))); },
         QStringLiteral("The e-mail could not be written.")},
    };
    for (const Case& c : cases) {
        c.run();
        QMessageBox* alert = nullptr;
        // The alert is assigned inside the lambda, so the one found is kept for the checks below.
        EXPECT_TRUE(TestSupport::waitFor([&] { return (alert = failedAlert()) != nullptr; }))
            << c.name;
        // Without an alert, the remaining checks for this case are skipped, and the loop goes on
        // to the next case.
        if (!alert)
            continue;
        EXPECT_EQ(alert->text(), c.text) << c.name;
        // Beyond the headline, the alert must carry further text in its informative part.
        EXPECT_FALSE(alert->informativeText().isEmpty()) << c.name;
        EXPECT_TRUE(qobject_cast<Alert*>(alert)) << c.name;
        alert->done(QMessageBox::Ok);
    }
    qputenv("PATH", path);
}

} // namespace

namespace {

TEST_F(ScreenFitTest, ContentChangesBeforeTheWindowResizes) {
    ASSERT_NO_FATAL_FAILURE(scanToResults());
    SelectDuplicatesVC* results = m_window->selectDuplicatesController();
    const QSize resultsSize = results->size();
    const QPointer<QWidget> screens = results->parentWidget();
    ASSERT_TRUE(screens);
    // With the question off, the restart begins at once instead of waiting for an answer.
    Settings::setShowRestartScanMessage(false);
    // In manual mode, animations move only when advance is called, so the test can stop midway.
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    m_window->restartScan();
    AnimationClock::instance().advance(250); // halfway through the window's shrink
    // The window is shrinking (on a screen where the two sizes differ), and the results on
    // their way out (a rescan's: a picture of them) keep their own size.
    if (m_window->fittedSize(WindowController::kWelcomeSize).width() < resultsSize.width()) {
        EXPECT_LT(m_window->width(), resultsSize.width());
    }
    const QLabel* leaving = nullptr;
    // The picture of the leaving results is a visible label with a pixmap directly under the
    // screens container; if there are several, the last one found is used.
    for (const QLabel* label : screens->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!label->pixmap().isNull() && label->isVisible())
            leaving = label;
    }
    ASSERT_TRUE(leaving);
    // The picture keeps the results' size while the window shrinks around it, and it is partly
    // faded.
    EXPECT_EQ(leaving->size(), resultsSize);
    EXPECT_LT(ScreenAnimation::alphaValue(leaving), 1.0);
    // Advances in steps of 100, up to 40 times, until the scan screen exists.
    for (int i = 0; i < 40 && !m_window->scanScreenController(); ++i)
        AnimationClock::instance().advance(100);
    // On the way to the scan screen the welcome screen left while the window grew.
    ASSERT_TRUE(m_window->scanScreenController());
    // Back to instant mode, so that TearDown runs without waiting on animations.
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
}

} // namespace

namespace {

TEST_F(ScreenFitTest, OneOfSeveralChoicesInTheMenusShowsARadioMark) {
    ASSERT_NO_FATAL_FAILURE(scanToResults());
    // Returns null for a missing item, so the checks below fail instead of crashing.
    const auto groupOf = [](const QAction* item) { return item ? item->actionGroup() : nullptr; };
    QActionGroup* categories = groupOf(m_window->menuItem(MenuCommand::ShowOverview));
    ASSERT_TRUE(categories);
    EXPECT_TRUE(categories->isExclusive());
    EXPECT_EQ(groupOf(m_window->menuItem(MenuCommand::ShowHeaps)), categories);
    // Full screen is a toggle, so it belongs to no group.
    EXPECT_EQ(groupOf(m_window->menuItem(MenuCommand::FullScreen)), nullptr);

    DuplicateToolbarVC* toolbar = m_window->selectDuplicatesController()->duplicatesToolbar();
    // Sort keys and sort directions are in two separate exclusive groups, so one of each can be
    // checked at the same time.
    QActionGroup* keys = groupOf(toolbar->sortMenuItem(QStringLiteral("Size")));
    QActionGroup* directions = groupOf(toolbar->sortMenuItem(QStringLiteral("Ascending")));
    ASSERT_TRUE(keys && directions);
    EXPECT_NE(keys, directions);
    EXPECT_TRUE(keys->isExclusive() && directions->isExclusive());
    EXPECT_EQ(groupOf(toolbar->sortMenuItem(QStringLiteral("Path"))), keys);
    EXPECT_EQ(groupOf(toolbar->sortMenuItem(QStringLiteral("Descending"))), directions);
    // The menus draw the group's items with radio marks.
    struct Probe final : QMenu {
        using QMenu::initStyleOption;
    };
    Probe menu;
    menu.addAction(toolbar->sortMenuItem(QStringLiteral("Size")));
    QStyleOptionMenuItem option;
    menu.initStyleOption(&option, menu.actions().first());
    // The exclusive check type is what the style draws as a radio mark.
    EXPECT_EQ(option.checkType, QStyleOptionMenuItem::Exclusive);
}

} // namespace

namespace {

// Run on a large and a small screen side by side (the ScreenMove test).
using ScreenMoveTest = ScreenFitTest;

TEST_F(ScreenMoveTest, AWindowMovedToAnotherScreenIsFittedToIt) {
    QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "needs two screens";
    // Screens are compared by their whole pixel size, not by their available area. The sort puts
    // the largest first and the smallest last.
    const auto area = [](const QScreen* s) { return s->size().width() * s->size().height(); };
    std::sort(screens.begin(), screens.end(),
              [&](QScreen* a, QScreen* b) { return area(a) > area(b); });
    QScreen* large = screens.front();
    QScreen* small = screens.back();
    // The same checks as expectInsideScreen, but against the given screen rather than the main
    // window's.
    const auto expectInside = [](const QWidget* window, const QScreen* screen, const char* step) {
        const QRect free = screen->availableGeometry();
        EXPECT_TRUE(free.contains(window->frameGeometry())) << step;
        EXPECT_LE(window->minimumWidth(), free.width()) << step;
        EXPECT_LE(window->minimumHeight(), free.height()) << step;
    };
    m_window->windowHandle()->setScreen(large);
    ASSERT_NO_FATAL_FAILURE(scanToResults());
    // On the large screen the results ask for their full minimum, unfitted.
    EXPECT_EQ(m_window->minimumSize(), QSize(1200, 713));

    m_window->windowHandle()->setScreen(small);
    QApplication::processEvents();
    ASSERT_EQ(m_window->screen(), small);
    expectInside(m_window.get(), small, "results on the small screen");
    // On the small screen the minimum is the same size, fitted to that screen's available area.
    EXPECT_EQ(m_window->minimumSize(),
              WindowPlacement::fitSize(QSize(1200, 713), small->availableGeometry()));
    // Back on the large screen the results ask for their whole minimum again.
    m_window->windowHandle()->setScreen(large);
    QApplication::processEvents();
    expectInside(m_window.get(), large, "results back on the large screen");
    EXPECT_EQ(m_window->minimumSize(), QSize(1200, 713));

    m_window->showPreferences();
    PreferencesWC* preferences = m_window->preferencesController();
    ASSERT_TRUE(preferences && preferences->windowHandle());
    // The preferences window is moved on its own, to check that secondary windows are fitted to a
    // new screen too.
    preferences->windowHandle()->setScreen(small);
    QApplication::processEvents();
    expectInside(preferences, small, "preferences on the small screen");
    preferences->close();
}

TEST(StandardKeysTest, EveryStandardItemHasAKeyEvenWithoutADesktop) {
    // A bare X session binds no Preferences or full-screen key; the items keep one.
    EXPECT_EQ(MainMenu::standardKeyOr(QKeySequence::UnknownKey, Qt::Key_F11),
              QKeySequence(Qt::Key_F11));
    // When the platform binds the standard key, it wins over the fallback.
    EXPECT_EQ(MainMenu::standardKeyOr(QKeySequence::Copy, Qt::Key_F11),
              QKeySequence(QKeySequence::Copy));
    // A window that is built but never shown is enough to build its menu.
    WindowController window;
    EXPECT_FALSE(window.mainMenu()->preferencesMenuItem->shortcut().isEmpty());
    EXPECT_FALSE(window.mainMenu()->fullScreenMenuItem->shortcut().isEmpty());
}

} // namespace
