/*
 * Tests the help overlay on the duplicates results screen: which help screens open on the first
 * visit to each state, how Escape, the close button and stepping past the end dismiss them, where
 * keyboard focus goes afterwards, and where the hint rectangles sit as the window changes. The
 * fixture builds two folders holding two duplicate groups, puts the animation clock in manual
 * mode, turns on all three first-visit settings and counts "OverlayRedraw" notifications. Each
 * test calls makeScreen, then advances the clock so the fade-in finishes before it looks at the
 * overlay.
 */
#include "ResultFixture.h"

#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Similars/FolderPickerVC.h"
#include "Categories/Settings.h"
#include "Hints/OverlayInfoController.h"
#include "Hints/OverlayInfoView.h"
#include "Platform/KeyEvent.h"
#include "Results/DuplicatesHeaps.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/TitleButton.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Folders A and B share two groups, so the result has a heap and every state can be shown.
struct ResultsOverlayTest : ResultFixture {
    // Owned by the fixture and reset first in TearDown, so the screen is gone before the observer
    // and the clock are restored.
    std::unique_ptr<SelectDuplicatesVC> screen;
    // Incremented by the observer on every "OverlayRedraw" notification; its address is also the
    // observer's key.
    int redraws = 0;

    void SetUp() override {
        ResultFixture::SetUp();
        container = DuplicatesContainer::create(true);
        // In manual mode animations only progress on advance(), so the fade-ins finish at a point
        // each test chooses.
        AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
        auto* a = folder(root, "A");
        auto* b = folder(root, "B");
        FileSystemItem* ax = file(a, "x.txt", 100);
        FileSystemItem* bx = file(b, "x.txt", 100);
        FileSystemItem* az = file(a, "z.txt", 70, 'z');
        FileSystemItem* bz = file(b, "z.txt", 70, 'z');
        root->calctotalsize();
        ASSERT_TRUE(container->addGroupWithItems({ax, bx}));
        ASSERT_TRUE(container->addGroupWithItems({az, bz}));
        container->saveRoots({root});
        container->getHeaps()->validateEmptyDataAfterRemoveWithListener(nullptr);
        DuplicatesManager::sharedManager().setDuplicateContainer(container);
        // All three first-visit flags start on; a test that must skip a state's overlay turns that
        // one flag off.
        for (auto set :
             {Settings::setShowOverlayOverviewScreen, Settings::setShowOverlayCategoryScreen,
              Settings::setShowOverlaySimilarsScreen})
            set(true);
        // The same &redraws key is passed to removeObserver in TearDown, which detaches exactly
        // this lambda.
        NotificationCenter::defaultCenter().addObserver(static_cast<const void*>(&redraws),
                                                        QStringLiteral("OverlayRedraw"),
                                                        [this](const Notification&) { ++redraws; });
    }
    void TearDown() override {
        screen.reset();
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&redraws));
        // Restores the real clock so later tests don't run with a clock that never moves on its
        // own.
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
        ResultFixture::TearDown();
    }
    // Enters the overview state; the overlay controller appears only after the clock is advanced
    // past the fade-in.
    SelectDuplicatesVC& makeScreen() {
        screen = std::make_unique<SelectDuplicatesVC>();
        screen->resize(1100, 700);
        screen->show();
        screen->pressOverviewButton();
        return *screen;
    }
    // Returns an empty list when there is no controller or no view, so a test can compare against
    // a list instead of dereferencing null.
    QList<int> shownScreens() const {
        OverlayInfoController* overlay = screen->overlayInfoViewController();
        return overlay && overlay->view() ? overlay->view()->screensArray() : QList<int>();
    }
    // Goes through the app-wide key notification with the key code the screen handles as Escape,
    // the same path a real key press takes, instead of sending an event to one widget.
    static void pressEscape() {
        KeyEvent escape;
        escape.keyCode = 53;
        NotificationCenter::defaultCenter().post(
            AppNotification::KeyPressedNotificationName(),
            {{QStringLiteral("Event"), QVariant::fromValue(escape)}});
    }
    // A rectangle of |view| in the window's y-up coordinates.
    static QRectF windowRect(const QWidget* view) {
        // Flips y so the origin is the window's bottom edge: in a 700-high window, a 40-high view
        // whose top is at 10 gets y = 700 - 10 - 40 = 650.
        const QPoint topLeft = view->mapTo(view->window(), QPoint(0, 0));
        return QRectF(topLeft.x(), view->window()->height() - topLeft.y() - view->height(),
                      view->width(), view->height());
    }
};

TEST_F(ResultsOverlayTest, FirstVisitOfEachStateShowsItsOverlayOnce) {
    SelectDuplicatesVC& s = makeScreen();
    EXPECT_FALSE(s.overlayInfoViewController()); // only once the overview has faded in
    AnimationClock::instance().advance(1500);
    // With no charts made visible the overview shows screen 0; the toggle test, with both charts
    // visible, gets 1 and 2 in its place.
    EXPECT_EQ(shownScreens(), (QList<int>{0, 3, 4, 5}));
    EXPECT_TRUE(DuplicatesManager::sharedManager().overlayOnScreen());
    // Opening the overlay clears its first-visit flag, which is why the second visits at the end
    // show nothing.
    EXPECT_FALSE(Settings::showOverlayOverviewScreen());
    OverlayInfoView* sheet = s.overlayInfoViewController()->view();
    EXPECT_TRUE(sheet->isVisible());
    // The sheet covers the whole window, not just the content area.
    EXPECT_EQ(sheet->geometry(), s.window()->rect());
    pressEscape();
    EXPECT_FALSE(s.overlayInfoViewController());
    EXPECT_FALSE(DuplicatesManager::sharedManager().overlayOnScreen());

    // Category type -1 switches to the category state, whose first visit brings up help screen 10.
    s.duplicatesToolbar()->pressButtonForCategoryType(-1);
    AnimationClock::instance().advance(1000);
    EXPECT_EQ(shownScreens(), (QList<int>{10}));
    // The close button runs the close block, which drops the controller from inside its own
    // click handler.
    s.overlayInfoViewController()->closeBtn()->click();
    EXPECT_FALSE(s.overlayInfoViewController());
    EXPECT_FALSE(DuplicatesManager::sharedManager().overlayOnScreen());

    s.duplicatesToolbar()->heapsButtonPressed(s.duplicatesToolbar()->heapsButton());
    ASSERT_EQ(s.state(), 2);
    AnimationClock::instance().advance(1000);
    // The heaps state has four help screens, 6 to 9.
    EXPECT_EQ(shownScreens(), (QList<int>{6, 7, 8, 9}));
    // Stepping past the last screen closes it as well.
    for (int step = 0; step < 4; ++step)
        if (OverlayInfoController* overlay = s.overlayInfoViewController())
            overlay->showNextScreen(1);
    EXPECT_FALSE(s.overlayInfoViewController());

    // Second visits show nothing.
    s.duplicatesToolbar()->overviewButtonPressed(s.duplicatesToolbar()->overviewButton());
    AnimationClock::instance().advance(1500);
    s.duplicatesToolbar()->pressButtonForCategoryType(-1);
    AnimationClock::instance().advance(1000);
    EXPECT_FALSE(s.overlayInfoViewController());
}

TEST_F(ResultsOverlayTest, ClosingTheHelpGivesTheKeysBackToTheListItCovered) {
    // With the overview help off, the first overlay to appear is the category one, so no dismissal
    // is needed before switching.
    Settings::setShowOverlayOverviewScreen(false);
    SelectDuplicatesVC& s = makeScreen();
    s.activateWindow();
    // Focus checks below only mean something once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    AnimationClock::instance().advance(1500);

    s.duplicatesToolbar()->pressButtonForCategoryType(-1);
    AnimationClock::instance().advance(1000);
    ASSERT_TRUE(s.overlayInfoViewController());
    // The sheet takes keyboard focus when it opens, so its keys don't reach the list beneath.
    EXPECT_TRUE(s.overlayInfoViewController()->view()->hasFocus());
    pressEscape();
    EXPECT_TRUE(s.fileListVC()->isAncestorOf(QApplication::focusWidget()));

    s.duplicatesToolbar()->heapsButtonPressed(s.duplicatesToolbar()->heapsButton());
    AnimationClock::instance().advance(1000);
    ASSERT_TRUE(s.overlayInfoViewController());
    EXPECT_TRUE(s.overlayInfoViewController()->view()->hasFocus());
    s.overlayInfoViewController()->closeBtn()->click();
    // After the heaps help closes, the folder picker's table gets its keyboard role back.
    EXPECT_TRUE(s.folderPickerVC()->isTableViewActive());
}

TEST_F(ResultsOverlayTest, ShowingTogglesAndTheReviewPanelRefuses) {
    SelectDuplicatesVC& s = makeScreen();
    // The flag is cleared before the clock moves, so no overview overlay opens at the end of the
    // fade-in.
    Settings::setShowOverlayOverviewScreen(false);
    AnimationClock::instance().advance(1500);
    ASSERT_FALSE(s.overlayInfoViewController());

    int closed = 0;
    s.setOverviewPiechartVisible(true);
    s.setOverviewHeapsChartVisible(true);
    // showOverlayInfo returns true when it opens the overlay; called again while one is open it
    // closes it and returns false without running the close block.
    EXPECT_TRUE(s.showOverlayInfo([&] {
        ++closed;
        s.hideAndDestroyOverlay();
    }));
    // With both charts visible the overview help is 1 to 5 rather than 0, 3, 4, 5.
    EXPECT_EQ(shownScreens(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(s.showOverlayInfo([] {}));
    EXPECT_FALSE(s.overlayInfoViewController());
    EXPECT_FALSE(DuplicatesManager::sharedManager().overlayOnScreen());
    EXPECT_EQ(closed, 0); // toggled off, not closed by the user

    ASSERT_TRUE(s.showOverlayInfo([&] {
        ++closed;
        s.hideAndDestroyOverlay();
    }));
    // Escape posted to the screen still dismisses an overlay whose sheet doesn't hold the
    // keyboard.
    pressEscape(); // the screen's own Escape, as when the sheet lost the keyboard
    EXPECT_FALSE(s.overlayInfoViewController());
    ASSERT_TRUE(s.showOverlayInfo([&] {
        ++closed;
        s.hideAndDestroyOverlay();
    }));
    s.overlayInfoViewController()->closeOverlayInfo();
    // Across the Escape and closeOverlayInfo dismissals the count reaches one, while the toggle
    // earlier left it at zero.
    EXPECT_EQ(closed, 1);

    // Once the selected-files review panel is open, the screen refuses to open help at all.
    s.openSelectedFilesView();
    EXPECT_FALSE(s.showOverlayInfo([] {}));
    EXPECT_FALSE(s.overlayInfoViewController());
}

TEST_F(ResultsOverlayTest, HelpRectanglesFollowTheWindowsFrame) {
    // The category flag is off so switching states opens nothing and only the computed frames are
    // checked.
    Settings::setShowOverlayCategoryScreen(false);
    // Sorting by name decides where the group-list hint sits, asserted below as the top 50-unit
    // strip of the list.
    Settings::setSortType(Settings::SortTypeName);
    SelectDuplicatesVC& s = makeScreen();
    s.duplicatesToolbar()->pressButtonForCategoryType(-1);
    AnimationClock::instance().advance(1500);
    const auto frames = [](int screen, int hint) {
        return DuplicatesManager::getFramesArrayForScreenAndHint(screen, hint);
    };
    const auto expectCurrent = [&] {
        const QRectF back = windowRect(s.duplicatesToolbar()->backButton());
        // The hole is the back button inset by 1 on the left and bottom and shrunk by 2 in width
        // and 4 in height: a button at (20, 650, 60, 30) gives (21, 651, 58, 26).
        EXPECT_EQ(frames(4, 1), (QList<QRectF>{QRectF(back.x() + 1, back.y() + 1, back.width() - 2,
                                                      back.height() - 4)}));
        // Sort by name: directly under the group list's top edge.
        const QRectF list = windowRect(s.categorySplitView()->widget(0));
        // In y-up coordinates the list's top strip starts at y + height - 50 and is 50 high.
        EXPECT_EQ(frames(10, 0), (QList<QRectF>{QRectF(list.x(), list.y() + list.height() - 50,
                                                       list.width(), 50)}));
    };
    expectCurrent();

    // Taller: every rectangle moves up with the window's top edge; an open overlay redraws.
    ASSERT_TRUE(s.showOverlayInfo([&] { s.hideAndDestroyOverlay(); }));
    const QList<QRectF> before = frames(4, 1);
    redraws = 0;
    s.resize(1100, 800);
    expectCurrent();
    // Because y is measured from the bottom, making the window 100 taller moves a top-anchored
    // rectangle up by 100.
    EXPECT_EQ(frames(4, 1).front().y(), before.front().y() + 100);
    EXPECT_GE(redraws, 1);
    // The sheet is resized along with the window and still covers it exactly.
    EXPECT_EQ(s.overlayInfoViewController()->view()->geometry(), s.rect());
}

// The heading of a hint picture: the bold line its bubble opens with.
QString hintHeading(const QString& imageName) {
    // Pictures are read from the resources directory as <name>.svg.
    QFile file(QStringLiteral(SORVANTA_RESOURCES_DIR "/images/") + imageName +
               QStringLiteral(".svg"));
    // A missing picture yields a readable marker string, so the comparison fails with a useful
    // message instead of an empty heading.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no picture %1)").arg(imageName);
    // Captures the text of the first bold <text> element; built once as a static. With no match,
    // captured(1) is an empty string.
    static const QRegularExpression heading(
        QStringLiteral(R"(font-weight="700"[^>]*>([^<]*)</text>)"));
    return heading.match(QString::fromUtf8(file.readAll())).captured(1);
}

TEST_F(ResultsOverlayTest, EachToolbarBubbleNamesTheControlItPointsAt) {
    SelectDuplicatesVC& s = makeScreen();
    AnimationClock::instance().advance(1500);
    DuplicateToolbarVC* toolbar = s.duplicatesToolbar();
    // The hints the toolbar anchors on one control each: Back, and the row's two ends.
    const struct {
        int screen;
        int hint;
    } hints[] = {{4, 1}, {5, 0}, {5, 1}};
    // Wide, and narrow enough that the row of buttons is fitted to the window.
    for (int width : {1400, 1100, 960}) {
        SCOPED_TRACE(width);
        s.resize(width, 700);
        // The list is rebuilt for each width because the toolbar's buttons and their positions can
        // change with the resize.
        QList<const TitleButton*> controls{toolbar->backButton()};
        for (const WhiteTitleButton* button : toolbar->buttons())
            controls << button;
        for (const auto& h : hints) {
            const OverlayScreensTable& records =
                DuplicatesManager::sharedManager().overlayScreensDictionary();
            const QList<QRectF>& frames =
                DuplicatesManager::getFramesArrayForScreenAndHint(h.screen, h.hint);
            ASSERT_EQ(frames.size(), 1) << h.screen << "/" << h.hint;
            const QRectF anchor = frames.front();
            const TitleButton* under = nullptr;
            // When several controls contain the anchor's centre, the last one in the list is the
            // one checked.
            for (const TitleButton* control : controls)
                if (windowRect(control).contains(anchor.center()))
                    under = control;
            ASSERT_TRUE(under) << h.screen << "/" << h.hint << " points at no control";
            // The hole is the control's, whole.
            EXPECT_TRUE(anchor.adjusted(-2, -4, 2, 4).contains(windowRect(under)))
                << h.screen << "/" << h.hint << " " << under->title().toStdString();
            // The picture name is taken from the record for this hint's screen, at the hint's
            // index.
            const QString picture = records.value(h.screen).at(h.hint).imageLink;
            EXPECT_EQ(hintHeading(picture).toStdString(), under->title().toStdString())
                << picture.toStdString();
        }
    }
}

TEST(ToolbarSortMenuTest, MenuOpensTwoPointsLeftAndFiveBelowTheButton) {
    // For a button at (100, 200) sized 80 by 20, x = 100 - 2 = 98 and y = 200 + 20 + 5 = 225, five
    // below the button's lower edge.
    EXPECT_EQ(DuplicateToolbarVC::sortMenuOrigin(QRect(100, 200, 80, 20)), QPoint(98, 225));
}

} // namespace
