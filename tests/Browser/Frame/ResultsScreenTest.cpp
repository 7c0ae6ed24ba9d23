/*
 * Drives the results screen (SelectDuplicatesVC), its toolbar, bottom bar and mini progress bar
 * under a manual animation clock, so a transition moves only when a test advances time. The
 * fixture builds three copies of x.txt in folders A, B and C and two 70-byte copies of z.txt in A
 * and B, and groups them itself. It publishes the container through DuplicatesManager and records
 * every background type the screen posts. makeScreen always opens a fresh screen on the overview,
 * so tests start from state 0. Static layout, title and table helpers are also called directly
 * with fixed numbers, then checked again on a live screen where that matters.
 */
#include "ResultFixture.h"

#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/ProgressBarMini.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Frame/ToolbarView.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Overview/OverviewVC.h"
#include "Browser/Similars/FolderPickerVC.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "Browser/Similars/HeapView.h"
#include "Browser/Similars/HeapsPickerVC.h"
#include "Categories/FileSize.h"
#include "Categories/Settings.h"
#include "Promo/PromoManager.h"
#include "Sharing/SharingService.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/Backgrounds.h"
#include "Toolkit/BlueTitleButton.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ScreenAnimation.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Two text groups in folders A, B and C, and an empty pictures category.
struct ResultsScreenTest : ResultFixture {
    // Members of the two groups; addGroupWithItems forms the groups from these lists rather than
    // from file contents.
    FileSystemItem *ax = nullptr, *bx = nullptr, *cx = nullptr, *az = nullptr, *bz = nullptr;
    // Made by makeScreen and released first in TearDown, before the observer is removed and the
    // clock goes back to real time.
    std::unique_ptr<SelectDuplicatesVC> screen;
    // Each background type the screen posts, in order, read from the "Type" entry of
    // BackgroundTypeChangedNotification.
    QList<int> backgrounds;

    void SetUp() override {
        ResultFixture::SetUp();
        // In manual mode animations move only when a test calls advance, so the middle of a
        // transition can be checked.
        AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
        auto* a = folder(root, "A");
        auto* b = folder(root, "B");
        auto* c = folder(root, "C");
        ax = file(a, "x.txt", 100);
        bx = file(b, "x.txt", 100);
        cx = file(c, "x.txt", 100);
        az = file(a, "z.txt", 70, 'z');
        bz = file(b, "z.txt", 70, 'z');
        // Folder totals are computed once every file exists, before any group or container reads
        // them.
        root->calctotalsize();
        ASSERT_TRUE(container->addGroupWithItems({ax, bx, cx}));
        ASSERT_TRUE(container->addGroupWithItems({az, bz}));
        // The root is saved with the container before it is handed to the shared manager.
        container->saveRoots({root});
        DuplicatesManager::sharedManager().setDuplicateContainer(container);
        // The observer is keyed on the address of backgrounds, the same key TearDown removes it
        // by.
        NotificationCenter::defaultCenter().addObserver(
            static_cast<const void*>(&backgrounds),
            AppNotification::BackgroundTypeChangedNotificationName(),
            [this](const Notification& note) {
                backgrounds << note.userInfo.value(QStringLiteral("Type")).toInt();
            });
    }
    void TearDown() override {
        // The screen goes before the notification observer and the clock mode, which it may still
        // use while being destroyed.
        screen.reset();
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&backgrounds));
        // Real time is restored so tests outside this fixture see the normal clock.
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
        ResultFixture::TearDown();
    }
    SelectDuplicatesVC& makeScreen() {
        screen = std::make_unique<SelectDuplicatesVC>();
        // 1100 x 700, wide enough for every pane of the category and Similars views.
        screen->resize(1100, 700);
        screen->show();
        // Every test starts on the overview; this press posts background 2, the first entry of
        // backgrounds.
        screen->pressOverviewButton();
        return *screen;
    }
    // The category type of the text groups, read through a copy of ax rather than fixed as a
    // number.
    int textType() const { return copyOf(ax)->getGroup()->getCategory()->getType(); }
};

TEST_F(ResultsScreenTest, QuickSwapsLeaveTheChildrenOfTheLastState) {
    SelectDuplicatesVC& s = makeScreen();
    // 1500 lets the overview's opening animation end before anything is checked.
    AnimationClock::instance().advance(1500);
    ASSERT_TRUE(s.overviewVC());
    EXPECT_EQ(s.state(), 0);
    EXPECT_TRUE(s.duplicateBottombarViewContainer()->isHidden());

    // Overview -> category -> Similars -> category, each before the last animation ended.
    s.duplicatesToolbar()->pressButtonForCategoryType(textType());
    // Only 300 between switches, so each switch starts while the previous transition is still
    // running.
    AnimationClock::instance().advance(300);
    s.showHeapView();
    AnimationClock::instance().advance(300);
    ASSERT_TRUE(s.folderPickerVC());
    // Type -1 is the All Files category; CountingDelegate below maps any negative type to "all".
    s.duplicatesToolbar()->pressButtonForCategoryType(-1);
    // 2000 lets every pending transition finish before the end state is read.
    AnimationClock::instance().advance(2000);

    // State 1 is the category view the last switch asked for, not any of the states passed
    // through.
    EXPECT_EQ(s.state(), 1);
    EXPECT_FALSE(s.overviewVC());
    EXPECT_TRUE(s.fileListVC() && s.quickLookVC() && s.duplicateSelectionVC());
    // The list shows the last category asked for, -1, not the text category chosen first.
    EXPECT_EQ(s.fileListVC()->duplicatesGroupArrayType(), -1);
    // No Similars child survives the quick return to a category.
    EXPECT_FALSE(s.folderPickerVC() || s.heapsPickerVC() || s.heapView() ||
                 s.heapFilesSelectorVC());
    EXPECT_TRUE(s.categorySplitView()->isVisible());
    EXPECT_FALSE(s.heapsSplitView()->isVisible());
    EXPECT_FALSE(s.snapshotView());
    EXPECT_FALSE(s.duplicateBottombarViewContainer()->isHidden());
    // One post per switch, none lost mid-transition: overview 2, text category 3, Similars 4, All
    // Files 3.
    EXPECT_EQ(backgrounds, (QList<int>{2, 3, 4, 3}));

    // Back to the overview: a new one, and the category children go at the animation's end.
    s.duplicatesToolbar()->overviewButtonPressed(s.duplicatesToolbar()->overviewButton());
    // Still present right after the press: the old children are removed only once the animation
    // ends.
    EXPECT_TRUE(s.fileListVC());
    AnimationClock::instance().advance(1500);
    EXPECT_FALSE(s.fileListVC());
    EXPECT_TRUE(s.overviewVC());
    // The overview posts background 2 again on return.
    EXPECT_EQ(backgrounds.last(), 2);
}

TEST_F(ResultsScreenTest, PanesEndTheirFadesWithoutAnEffect) {
    SelectDuplicatesVC& s = makeScreen();
    s.duplicatesToolbar()->pressButtonForCategoryType(textType());
    AnimationClock::instance().advance(1000);
    s.duplicatesToolbar()->heapsButtonPressed(s.duplicatesToolbar()->heapsButton());
    AnimationClock::instance().advance(1000);
    // Once a fade has run to its end the pane carries no graphics effect.
    EXPECT_EQ(s.heapsSplitView()->graphicsEffect(), nullptr);
    s.duplicatesToolbar()->pressButtonForCategoryType(-1);
    AnimationClock::instance().advance(1000);
    // Both split views are checked after the switch back, the one shown and the one hidden.
    EXPECT_EQ(s.categorySplitView()->graphicsEffect(), nullptr);
    EXPECT_EQ(s.heapsSplitView()->graphicsEffect(), nullptr);
    s.duplicatesToolbar()->overviewButtonPressed(s.duplicatesToolbar()->overviewButton());
    AnimationClock::instance().advance(1500);
    ASSERT_TRUE(s.overviewVC());
    // The new overview made on the way back also ends its fade with no effect.
    EXPECT_EQ(s.overviewVC()->graphicsEffect(), nullptr);
}

TEST_F(ResultsScreenTest, CategorySwitchCrossFadesFromASnapshot) {
    SelectDuplicatesVC& s = makeScreen();
    s.duplicatesToolbar()->pressButtonForCategoryType(-1);
    // Leaving the overview puts up no snapshot.
    EXPECT_FALSE(s.snapshotView()); // from the overview: nothing to picture
    AnimationClock::instance().advance(1000);
    s.duplicatesToolbar()->pressButtonForCategoryType(textType());
    // Switching between two categories puts up a snapshot of the old view to cross-fade from.
    EXPECT_TRUE(s.snapshotView());
    AnimationClock::instance().advance(1000);
    // The snapshot is removed once the cross-fade has run out.
    EXPECT_FALSE(s.snapshotView());
}

TEST_F(ResultsScreenTest, SplitViewLimits) {
    using S = SelectDuplicatesVC;
    using K = S::SplitKind;
    // Each pair is the lowest and highest position the divider may take for the given split and
    // length.
    EXPECT_EQ(S::dividerLimits(K::Category, 0, 0, 900), std::make_pair(365.0, 580.0));
    EXPECT_EQ(S::dividerLimits(K::QuickLookAndSelection, 0, 0, 600), std::make_pair(240.0, 400.0));
    EXPECT_EQ(S::dividerLimits(K::Heaps, 0, 0, 600), std::make_pair(270.0, 330.0));
    // Two lists of 200 in a small window: the divider between them stays between them.
    EXPECT_EQ(S::dividerLimits(K::Heaps, 0, 0, 407), std::make_pair(203.5, 203.5));
    // The second divider (index 1) of the Similars split, here in a 1000 length.
    EXPECT_EQ(S::dividerLimits(K::Heaps, 1, 277, 1000), std::make_pair(547.0, 600.0));
    EXPECT_EQ(S::dividerLimits(K::HeapsSelection, 0, 0, 500), std::make_pair(140.0, 469.0));

    // The right pane of the Similars view stays 400 wide; the wider left list gives way.
    EXPECT_EQ(S::heapsSplitSizes(1184, {400, 420, 500}, 7), (std::vector<int>{400, 370, 400}));
    // The right pane still gets 400; the second list takes what is left, 1170 - 420 - 400 = 350.
    EXPECT_EQ(S::heapsSplitSizes(1184, {420, 420, 500}, 7), (std::vector<int>{420, 350, 400}));
    // With room to spare the lists keep 300 each and the right pane takes the rest: 1386 - 600 =
    // 786.
    EXPECT_EQ(S::heapsSplitSizes(1400, {300, 300, 500}, 7), (std::vector<int>{300, 300, 786}));
    // A right pane of 0 opens again to the rest: 1170 - 560 = 610.
    EXPECT_EQ(S::heapsSplitSizes(1184, {280, 280, 0}, 7), (std::vector<int>{280, 280, 610}));
    // Narrower than in a window of the screen's minimum width: the right pane keeps 530 (the
    // picture's "Show" buttons need over 525) while the lists give way, in the ratio they had
    // and down to 200 each; only below that does the right pane give way too.
    EXPECT_EQ(S::heapsSplitSizes(1183, {280, 280, 0}, 7), (std::vector<int>{280, 280, 609}));
    // 1100 - 14 = 1086; the right pane keeps 530 and the lists share 556 as 300:200, so 333.6 and
    // 222.4 round to 334 and 222.
    EXPECT_EQ(S::heapsSplitSizes(1100, {300, 200, 500}, 7), (std::vector<int>{334, 222, 530}));
    // 1008 - 14 - 530 = 464, split evenly as 232 and 232.
    EXPECT_EQ(S::heapsSplitSizes(1008, {280, 280, 0}, 7), (std::vector<int>{232, 232, 530}));
    // 944 - 14 - 530 = 400: both lists at their floor of 200.
    EXPECT_EQ(S::heapsSplitSizes(944, {280, 280, 0}, 7), (std::vector<int>{200, 200, 530}));
    // 784 - 14 = 770; with the lists at 200 each the right pane gives way to 370.
    EXPECT_EQ(S::heapsSplitSizes(784, {280, 280, 0}, 7), (std::vector<int>{200, 200, 370}));
    // Whatever the length and old sizes (even, lopsided or all zero), the three sizes and two
    // handles always fill the length exactly and none goes negative.
    for (int length : {300, 944, 1000, 1183})
        for (const std::vector<int>& old :
             {std::vector<int>{280, 280, 0}, {600, 100, 0}, {0, 0, 0}}) {
            const std::vector<int> sizes = S::heapsSplitSizes(length, old, 7);
            EXPECT_EQ(sizes[0] + sizes[1] + sizes[2] + 14, length) << length;
            EXPECT_GE(std::min({sizes[0], sizes[1], sizes[2]}), 0) << length;
        }
    // A collapsed heap view opens again to 140.
    EXPECT_EQ(S::heapsSelectionSplitSizes(500, {0, 493}, 7), (std::vector<int>{140, 353}));
    // The second pane keeps its 200 and the first takes 500 - 7 - 200 = 293.
    EXPECT_EQ(S::heapsSelectionSplitSizes(500, {200, 200}, 7), (std::vector<int>{293, 200}));
    // 240 + 7 + 153 = 400: the first pane is held to 240 instead of 300.
    EXPECT_EQ(S::quickLookSplitSizes(400, {300, 200}, 7), (std::vector<int>{240, 153}));
    // The first pane keeps its 400 and the second takes 1000 - 7 - 400 = 593.
    EXPECT_EQ(S::categorySplitSizes(1000, {400, 500}, 7), (std::vector<int>{400, 593}));

    SelectDuplicatesVC& s = makeScreen();
    s.duplicatesToolbar()->pressButtonForCategoryType(-1);
    AnimationClock::instance().advance(1000);
    // On a live screen the category divider opens at 365, and drags to 100 or 700 are held to the
    // same 365 and 580 that dividerLimits gave above.
    EXPECT_EQ(s.categorySplitView()->sizes().value(0), 365);
    EXPECT_EQ(s.categorySplitView()->constrainedPosition(100, 0), 365);
    EXPECT_EQ(s.categorySplitView()->constrainedPosition(700, 0), 580);
}

// A window of 960 x 540 (a 1920 x 1080 screen at scale 2): the Similars view's right pane
// keeps room for the picture's "Show" buttons (drawn only in a picture over 525 wide), in
// the opening sizes and after the window is resized there from a wider one.
TEST_F(ResultsScreenTest, TheSimilarsPictureKeepsItsShowButtonsInASmallWindow) {
    // Two runs: opened straight at 960 x 540, and opened at 1200 x 713 then shrunk to 960 x 540.
    for (bool grown : {false, true}) {
        SelectDuplicatesVC& s = makeScreen();
        s.resize(grown ? 1200 : 960, grown ? 713 : 540);
        // Opens the Similars view, whose split holds the two lists and the picture pane.
        s.heapsPressed();
        AnimationClock::instance().advance(1000);
        if (grown)
            s.resize(960, 540);
        // Lets the pending resize and layout events run before sizes are read.
        QApplication::processEvents();
        ASSERT_TRUE(s.heapView());
        EXPECT_GT(s.heapView()->width(), 525) << grown;
        const QList<int> sizes = s.heapsSplitView()->sizes();
        // Both runs end at the floors traced for heapsSplitSizes: 200, 200 and 530.
        EXPECT_EQ(sizes, (QList<int>{200, 200, 530})) << grown;
        // A drag of the divider between the lists presses neither under its share.
        for (int proposed : {100, 300}) {
            // Drags below and above the lists' shares are held within 200 to 207 of the split.
            const int at = s.heapsSplitView()->constrainedPosition(proposed, 0);
            EXPECT_GE(at, 200);
            EXPECT_LE(at, 207);
        }
    }
}

TEST_F(ResultsScreenTest, OverlayScreensOfEachState) {
    using S = SelectDuplicatesVC;
    // In state 0 the first flag adds screen 2 and the second puts screen 1 in place of 0; screens
    // 3 to 5 always follow.
    EXPECT_EQ(S::overlayScreensForState(0, true, true), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(S::overlayScreensForState(0, true, false), (QList<int>{0, 2, 3, 4, 5}));
    EXPECT_EQ(S::overlayScreensForState(0, false, true), (QList<int>{1, 3, 4, 5}));
    EXPECT_EQ(S::overlayScreensForState(0, false, false), (QList<int>{0, 3, 4, 5}));
    // State 1 has only screen 10, state 2 screens 6 to 9, state 3 none.
    EXPECT_EQ(S::overlayScreensForState(1, false, false), (QList<int>{10}));
    EXPECT_EQ(S::overlayScreensForState(2, false, false), (QList<int>{6, 7, 8, 9}));
    EXPECT_TRUE(S::overlayScreensForState(3, false, false).isEmpty());

    // Escape clears the overlay flag even with no overlay shown.
    SelectDuplicatesVC& s = makeScreen();
    // The flag is set by hand while no overlay is on screen.
    DuplicatesManager::sharedManager().setOverlayOnScreen(true);
    KeyEvent escape;
    escape.keyCode = 53;
    // The key goes out through KeyPressedNotification with the event under "Event", the way the
    // screen receives it.
    NotificationCenter::defaultCenter().post(
        AppNotification::KeyPressedNotificationName(),
        {{QStringLiteral("Event"), QVariant::fromValue(escape)}});
    EXPECT_FALSE(DuplicatesManager::sharedManager().overlayOnScreen());
    // s is held only so that a screen exists while the key is posted.
    Q_UNUSED(s);
}

// ---- Toolbar.

struct CountingDelegate : ToolbarProtocolDelegate {
    // One entry per delegate call, in order, so tests see both which calls came and how many.
    QStringList calls;
    void overviewPressed() override { calls << "overview"; }
    void categoryPressed(int type) override {
        // Names indexed by category type 0 to 6; a negative type is recorded as "all".
        static const char* const kNames[] = {"pictures", "movies", "music",  "documents",
                                             "archives", "others", "folders"};
        calls << (type < 0 ? "all" : kNames[type]);
    }
    void heapsPressed() override { calls << "heaps"; }
};

TEST_F(ResultsScreenTest, ANarrowToolbarKeepsEveryPillsTitleWhole) {
    // 960 points: a 1920 x 1080 screen at scale 2; 640 points: too narrow for the pills'
    // titles at their own size, which step down until the row fits.
    for (const int width : {960, 640}) {
        // Tags every failure with the width under test.
        SCOPED_TRACE(width);
        DuplicateToolbarVC toolbar;
        toolbar.resize(width, 100);
        toolbar.show();
        QApplication::processEvents();
        const QWidget* strip = toolbar.viewWithButtons();
        int x = 0;
        for (WhiteTitleButton* pill : toolbar.buttons()) {
            // Titles stay at 13 points at 960 and above, and step down to between 9 and 13 at 640.
            if (width >= 960)
                EXPECT_EQ(pill->pointSize(), 13);
            else
                EXPECT_TRUE(pill->pointSize() < 13 && pill->pointSize() >= 9);
            const QFontMetricsF metrics(Fonts::fontWithName(pill->fontName(), pill->pointSize()));
            // Each pill is at least as wide as its title at its own font, rounded up, plus 8.
            EXPECT_GE(pill->width(), std::ceil(metrics.horizontalAdvance(pill->title())) + 8)
                << pill->title().toStdString();
            // Pills are laid side by side from x 0 of the strip, each starting where the last
            // ended.
            EXPECT_EQ(pill->x(), x) << pill->title().toStdString(); // side by side, no overlap
            x += pill->width();
        }
        // The end of the strip, mapped into the toolbar, reaches no further than the left edge of
        // the sort button.
        EXPECT_LE(strip->mapTo(&toolbar, QPoint(x, 0)).x(), toolbar.sortByButton()->x());
        // Back at a wide window, the titles take their own size again.
        toolbar.resize(1200, 100);
        QApplication::processEvents();
        // Once the window is wide again the titles go back to 13 points.
        EXPECT_EQ(toolbar.heapsButton()->pointSize(), 13);
    }
}

// Switching views changes the sort button's title ("Sort by Size" in Pictures, "Sort by
// Total Size" in Similars); the pills and the sizes under them stay where they are, at the
// window's widths and on small screens, and the row stays whole and clear of the sort button.
TEST_F(ResultsScreenTest, TheToolbarRowStaysInPlaceWhenTheViewChanges) {
    // Sorting by size gives the titles "Sort by Size" in Pictures and "Sort by Total Size" in
    // Similars, as the table in SortTypeAndMenu shows.
    Settings::setSortType(Settings::SortTypeSize);
    for (int width : {1200, 1024, 960, 800}) {
        DuplicateToolbarVC toolbar;
        toolbar.resize(width, 100);
        toolbar.show();
        QApplication::processEvents();
        // Pill rectangles in toolbar coordinates, so a move of the whole strip counts as a change.
        const auto pills = [&toolbar] {
            QList<QRect> rects;
            for (WhiteTitleButton* pill : toolbar.buttons()) {
                rects << QRect(pill->mapTo(&toolbar, QPoint(0, 0)), pill->size());
            }
            return rects;
        };
        const auto checkRow = [&](const QList<QRect>& rects) {
            for (int i = 1; i < rects.size(); ++i)
                EXPECT_EQ(rects[i].left(), rects[i - 1].right() + 1) << width << " pill " << i;
            const QRect strip = toolbar.viewWithButtons()->geometry();
            EXPECT_LT(strip.right(), toolbar.sortByButton()->x()) << width;
            // The mini bars under the pills stay apart.
            for (int type = 0; type <= 7; ++type)
                EXPECT_LT(toolbar.progressBar(type - 1)->geometry().right(),
                          toolbar.progressBar(type)->geometry().left())
                    << width << " bar " << type;
        };
        // Category 0 is Pictures, whose sort title is recorded before switching.
        toolbar.makeSelectedButton(toolbar.categoryButton(0));
        const QString picturesTitle = toolbar.sortByButton()->title();
        const QList<QRect> inPictures = pills();
        const QRect stripInPictures = toolbar.viewWithButtons()->geometry();
        checkRow(inPictures);
        // The Similars button changes the sort button's title while the pills stay put.
        toolbar.makeSelectedButton(toolbar.heapsButton());
        EXPECT_NE(toolbar.sortByButton()->title(), picturesTitle);
        EXPECT_EQ(pills(), inPictures) << width;
        EXPECT_EQ(toolbar.viewWithButtons()->geometry(), stripInPictures) << width;
        checkRow(pills());
        // On the overview the sort button is hidden, yet the pills keep the same rectangles.
        toolbar.makeSelectedButton(toolbar.overviewButton());
        EXPECT_EQ(pills(), inPictures) << width;
    }
}

TEST_F(ResultsScreenTest, ToolbarIgnoresTheSelectedAndEmptyButtons) {
    DuplicateToolbarVC toolbar;
    CountingDelegate delegate;
    toolbar.setDelegate(&delegate);
    // The second press on the already selected All Files button reaches the delegate no more.
    toolbar.allFilesButtonPressed(toolbar.allFilesButton());
    toolbar.allFilesButtonPressed(toolbar.allFilesButton());
    // The empty Pictures button is disabled and its press is dropped.
    toolbar.picturesButtonPressed(toolbar.categoryButton(0)); // no pictures
    // The Similars press is dropped too, so only one "all" is recorded.
    toolbar.heapsButtonPressed(toolbar.heapsButton());        // no validated heaps
    EXPECT_EQ(delegate.calls, QStringList{"all"});
    EXPECT_EQ(toolbar.selectedButton(), toolbar.allFilesButton());
    EXPECT_TRUE(toolbar.categoryButton(0)->disabled());
    EXPECT_FALSE(toolbar.categoryButton(textType())->disabled());
    EXPECT_TRUE(toolbar.sortByButton()->isVisibleTo(&toolbar));
    toolbar.overviewButtonPressed(toolbar.overviewButton());
    // The overview hides the sort button shown in the category views.
    EXPECT_FALSE(toolbar.sortByButton()->isVisibleTo(&toolbar));

    // The selected category keeps its look when it runs empty.
    toolbar.pressButtonForCategoryType(textType());
    WhiteTitleButton* text = toolbar.categoryButton(textType());
    WhiteTitleButton* other = toolbar.allFilesButton();
    const int type = textType();
    // The container is swapped for an empty one and the change is posted.
    DuplicatesManager::sharedManager().setDuplicateContainer(DuplicatesContainer::create(false));
    AppNotification::CreateDuplicatesContainerDataChangedNotification();
    // The toolbar refreshes on a later turn, so the test waits for the first refresh.
    ASSERT_TRUE(TestSupport::waitFor([&] { return toolbar.refreshCount() > 0; }));
    // The selected button stays enabled and keeps its selected text colour, while the other
    // buttons of the emptied result go disabled.
    EXPECT_FALSE(text->disabled());
    EXPECT_EQ(text->color(), Palette::toolbarSelectedButtonTextColor());
    EXPECT_TRUE(other->disabled());
    EXPECT_FALSE(DuplicateToolbarVC::hasCategoryAnyDuplicates(type));
}

TEST_F(ResultsScreenTest, SortTypeAndMenu) {
    Settings::setSortType(Settings::SortTypeSize);
    Settings::setSortDirection(Settings::SortDirectionDescending);
    // A new sort type starts with direction 1; each further call with the same type flips the
    // direction, 1 to 0 to 1.
    DuplicateToolbarVC::tryToSetSortType(3);
    EXPECT_EQ(Settings::sortType(), 3);
    EXPECT_EQ(Settings::sortDirection(), 1);
    DuplicateToolbarVC::tryToSetSortType(3);
    EXPECT_EQ(Settings::sortDirection(), 0);
    DuplicateToolbarVC::tryToSetSortType(3);
    EXPECT_EQ(Settings::sortDirection(), 1);

    const struct {
        int type;
        bool similars;
        const char* title;
    } titles[] = {{0, false, "Sort by Size"},     {0, true, "Sort by Total Size"},
                  {2, false, "Sort by Type"},     {2, true, "Sort by Total Size"},
                  {3, true, "Sort by Name"},      {4, false, "Sort by Count"},
                  {5, false, "Sort by Selected"}, {6, true, "Sort by Path"}};
    for (const auto& row : titles)
        EXPECT_EQ(DuplicateToolbarVC::sortButtonTitle(row.type, row.similars),
                  QLatin1String(row.title))
            << row.type;
    // A type past the table gives an empty title.
    EXPECT_TRUE(DuplicateToolbarVC::sortButtonTitle(9, false).isEmpty());

    DuplicateToolbarVC toolbar;
    Settings::setSortType(Settings::SortTypeType);
    // validateMenu checks the menu items that match the settings: type and direction.
    toolbar.validateMenu();
    EXPECT_TRUE(toolbar.sortMenuItem("Type")->isChecked());
    EXPECT_TRUE(toolbar.sortMenuItem("Descending")->isChecked());
    EXPECT_FALSE(toolbar.sortMenuItem("Ascending")->isChecked());
    // Choosing Name from the menu stores type 3 and retitles the sort button.
    toolbar.sortMenuItem("Name")->trigger();
    EXPECT_EQ(Settings::sortType(), 3);
    EXPECT_EQ(toolbar.sortByButton()->title(), QStringLiteral("Sort by Name"));
}

TEST(ProgressBarMiniTest, PartWidths) {
    auto p = ProgressBarMini::partsForShares(0.7f, 0.4f, 0, 100);
    EXPECT_NEAR(p.green, 0.6f, 1e-6);
    // The blue part is its share of the length: 0.4 x 100 = 40.
    EXPECT_EQ(p.blue, 40);
    // A share of 0.001 of 100 is 0.1, yet the red part is drawn 2 wide; a share of 0 draws
    // nothing.
    EXPECT_EQ(ProgressBarMini::partsForShares(0, 0, 0.001f, 100).red, 2);
    EXPECT_EQ(ProgressBarMini::partsForShares(0, 0, 0, 100).red, 0);
    // 0.004 of 100 is 0.4, raised to 2; at 0.5 the green width is the plain 50.
    EXPECT_EQ(ProgressBarMini::partsForShares(0.004f, 0, 0, 100).greenWidth, 2);
    EXPECT_EQ(ProgressBarMini::partsForShares(0.5f, 0, 0, 100).greenWidth, 50);
    // A NaN share turns drawing off instead of producing a width.
    EXPECT_FALSE(ProgressBarMini::partsForShares(NAN, 0, 0, 100).draw);

    ProgressBarMini bar;
    // All zeros: nothing selected, which the tool tip says in words.
    bar.setSelectedProgressUndeletableProgressSelectedUndeletableProgressWithTotalSelectedSize(
        0, 0, 0, 0);
    EXPECT_EQ(bar.toolTip(), QStringLiteral("No duplicates selected"));
}

// ---- Bottom bar.

TEST(BottombarTest, NounTable) {
    // The second count is taken as the folders among the first: none gives "file(s)", all gives
    // "folder(s)", and a mix, 1 of 3, gives "files and folders".
    EXPECT_EQ(DuplicateBottombarVC::nounForCount(1, 0), "file");
    EXPECT_EQ(DuplicateBottombarVC::nounForCount(2, 0), "files");
    EXPECT_EQ(DuplicateBottombarVC::nounForCount(1, 1), "folder");
    EXPECT_EQ(DuplicateBottombarVC::nounForCount(2, 2), "folders");
    EXPECT_EQ(DuplicateBottombarVC::nounForCount(3, 1), "files and folders");
}

TEST_F(ResultsScreenTest, TheBarsLieOnTheirDrawnBackgrounds) {
    SelectDuplicatesVC& s = makeScreen();
    // The bottom bar shows in the category views.
    s.duplicatesToolbar()->pressButtonForCategoryType(-1);
    // 1500 lets the switch into All Files finish so the bottom bar is laid out.
    AnimationClock::instance().advance(1500);
    QApplication::processEvents();
    const struct {
        QWidget* container;
        QWidget* bar;
    } bars[] = {{s.duplicateToolbarViewContainer(), s.duplicatesToolbar()},
                {s.duplicateBottombarViewContainer(), s.duplicatesBottombar()}};
    for (const auto& b : bars) {
        // In Qt a widget's children list follows stacking order, lowest first.
        const QObjectList children = b.container->children();
        // The toolbar's container is searched for its ToolbarBackgroundView, the bottom bar's for
        // its BottombarBackgroundView.
        QWidget* background =
            b.container == s.duplicateToolbarViewContainer()
                ? static_cast<QWidget*>(b.container->findChild<ToolbarBackgroundView*>())
                : b.container->findChild<BottombarBackgroundView*>();
        ASSERT_NE(background, nullptr);
        // Each background covers its whole container.
        EXPECT_EQ(background->geometry(), b.container->rect());
        // Under the bar, never over it.
        EXPECT_LT(children.indexOf(background), children.indexOf(b.bar));
    }
}

TEST_F(ResultsScreenTest, BottombarSummaryAndRemoveButton) {
    DuplicateBottombarVC bar;
    // With nothing selected the remove button is disabled and the summary hidden.
    EXPECT_TRUE(bar.removeButton()->disabled());
    EXPECT_TRUE(bar.selectedFilesLabel()->isHidden());
    // Selects the copy ax directly, without a posted selection change yet.
    ASSERT_TRUE(copyOf(ax)->selectItemForced(false));
    // Selection and content changes of one turn refresh once.
    const int before = bar.refreshCount();
    // Selection and data-change notifications are posted on the same turn.
    AppNotification::CreateDuplicateItemSelectionChangedNotification();
    AppNotification::CreateDuplicatesContainerDataChangedNotification();
    ASSERT_TRUE(TestSupport::waitFor([&] { return bar.refreshCount() > before; }));
    // A short spin gives a second refresh time to show up, if one were queued.
    TestSupport::spinFor(20);
    EXPECT_EQ(bar.refreshCount(), before + 1);
    EXPECT_FALSE(bar.removeButton()->disabled());
    // The summary counts the one selected copy.
    EXPECT_TRUE(bar.selectedFilesLabel()->text().startsWith(QStringLiteral("1 file ")));
}

TEST_F(ResultsScreenTest, BottombarSaysOnceHowManyFoldersCouldNotBeRead) {
    SelectDuplicatesVC& s = makeScreen();
    DuplicateBottombarVC* bar = s.duplicatesBottombar();
    // Nothing unreadable yet, so the label starts hidden.
    EXPECT_TRUE(bar->unreadableFoldersLabel()->isHidden());
    // The scan's walk counts them in the result's tree.
    root->scanTree().addUnreadableFolder(folder(root, "D"));
    root->scanTree().addUnreadableFolder(folder(root, "E"));
    AppNotification::CreateDuplicatesContainerDataChangedNotification();
    // The label is refreshed on a later turn after the data change.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !bar->unreadableFoldersLabel()->isHidden(); }));
    EXPECT_EQ(bar->unreadableFoldersLabel()->text(),
              QStringLiteral("2 folders could not be read."));
    // Files whose reads failed are counted with them (once each), and the tool tip names
    // them all.
    FileSystemItem* unread = file(folder(root, "F"), "y.txt", 5);
    // The same file is added twice and counted once in the label.
    root->scanTree().addUnreadableFile(unread);
    root->scanTree().addUnreadableFile(unread);
    AppNotification::CreateDuplicatesContainerDataChangedNotification();
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return bar->unreadableFoldersLabel()->text() ==
               QStringLiteral("2 folders and 1 file could not be read.");
    }));
    const QString tip = bar->unreadableFoldersLabel()->toolTip();
    // The tool tip holds the path of each of the three unreadable items.
    for (const FileSystemItem* named :
         {static_cast<const FileSystemItem*>(root->childWithName("D")),
          static_cast<const FileSystemItem*>(root->childWithName("E")),
          static_cast<const FileSystemItem*>(unread)})
        EXPECT_TRUE(tip.contains(QString::fromUtf8(named->path()))) << tip.toStdString();
    // What was cleaned comes after it, never over it.
    bar->addDeletedSize(1000);
    // 100 steps of 50 run the sharing view's count-up, fade and slide to their end.
    for (int step = 0; step < 100; ++step)
        AnimationClock::instance().advance(50);
    EXPECT_EQ(ScreenAnimation::alphaValue(bar->sharingView()), 1.0);
    // The sharing view settles to the right of the unreadable-items label.
    EXPECT_GE(bar->sharingView()->x(), bar->unreadableFoldersLabel()->geometry().right());
}

TEST_F(ResultsScreenTest, CountUpTakesSixtyStepsAndSharesTheShownSize) {
    DuplicateBottombarVC bar;
    bar.resize(1000, 45);
    bar.show();
    // Adding 0 starts no count-up.
    bar.addDeletedSize(0);
    EXPECT_FALSE(bar.countingUp());
    bar.addDeletedSize(6000);
    // The sharing view comes in from the right, fading in from nothing over 3 s, and never
    // covers "Review and Remove" on its way.
    EXPECT_TRUE(bar.sharingView()->isVisibleTo(&bar));
    // The sharing view starts fully transparent and offset to the right.
    EXPECT_EQ(ScreenAnimation::alphaValue(bar.sharingView()), 0.0);
    EXPECT_GT(bar.sharingView()->x(), 0);
    int ticks = 0;
    // The tick count is capped at 100 so a count-up that never ends still stops the loop.
    while (bar.countingUp() && ticks < 100) {
        // On every tick the sharing view's right edge stays left of the remove button.
        EXPECT_LT(bar.sharingView()->geometry().right(), bar.removeButton()->x()) << ticks;
        AnimationClock::instance().advance(DuplicateBottombarVC::kTickMs);
        ++ticks;
        if (ticks == 30) {
            // The count climbs evenly: halfway through 60 ticks it shows 6000 / 2 = 3000.
            EXPECT_EQ(bar.deletedSizeCurrent(), 3000u);
            const qreal alpha = ScreenAnimation::alphaValue(bar.sharingView());
            EXPECT_GT(alpha, 0.2);
            EXPECT_LT(alpha, 0.5);
            // Every sharing service is reported available, and opened URLs are captured instead of
            // opened.
            SharingService::setServicesForTesting([](SharingService::Name) { return true; });
            QList<QUrl> opened;
            SharingService::setOpenerForTesting([&](const QUrl& url) { opened << url; });
            // The sharing buttons are rebuilt against the stubbed services.
            bar.updateSharingButtons();
            EXPECT_TRUE(bar.twitterButton()->isVisibleTo(&bar));
            EXPECT_TRUE(bar.facebookButton()->isVisibleTo(&bar));
            bar.emailButtonPressed();
            bar.twitterButtonPressed();
            bar.facebookButtonPressed();
            // Both stubs are removed before the checks, so nothing outside this block sees them.
            SharingService::setOpenerForTesting({});
            SharingService::setServicesForTesting(std::nullopt);
            // Every share carries the size shown now, the web shares through https pages.
            ASSERT_EQ(opened.size(), 3);
            for (const QUrl& url : opened)
                EXPECT_TRUE(url.toString(QUrl::FullyDecoded)
                                .contains(FileSize::formatMemoryStringDot1(3000)))
                    << url.toString().toStdString();
            EXPECT_EQ(opened[1].host(), QStringLiteral("twitter.com"));
            // The Facebook share passes the promo site as its "u" query item.
            EXPECT_EQ(QUrlQuery(opened[2]).queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded),
                      PromoManager::getPromoSiteURL());
        }
    }
    // The count-up takes exactly 60 ticks.
    EXPECT_EQ(ticks, 60);
    EXPECT_EQ(bar.deletedSizeCurrent(), 6000u);
    // The label shows the final size in the same format used for the shares.
    EXPECT_TRUE(bar.youHaveCleanedLabel()->text().contains(FileSize::formatMemoryStringDot1(6000)));
    // 22 more steps of 50 finish the fade and slide: full opacity at x 0.
    for (int done = 0; done < 1100; done += 50)
        AnimationClock::instance().advance(50);
    EXPECT_EQ(ScreenAnimation::alphaValue(bar.sharingView()), 1.0);
    EXPECT_EQ(bar.sharingView()->x(), 0);
}

// ---- Remembered rows.

TEST_F(ResultsScreenTest, RememberedRowsAreWeakAndPerType) {
    auto& state = CategoryStateManager::sharedManager();
    // Clears every remembered group and copy before the test.
    state.removeGategoryItems();
    auto groupA = copyOf(ax)->getGroup();
    auto groupB = copyOf(az)->getGroup();
    state.setDuplicateGroupForType(groupA, 3);
    state.setFileItemForType(groupA->getItems().at(1), 3);
    // Setting the same group again for type 3 keeps its remembered copy.
    state.setDuplicateGroupForType(groupA, 3);
    EXPECT_TRUE(state.getItemsForType(3).fileItem); // same group keeps the copy
    // A different group for type 3 drops the remembered copy.
    state.setDuplicateGroupForType(groupB, 3);
    EXPECT_FALSE(state.getItemsForType(3).fileItem); // another group forgets it
    EXPECT_EQ(state.getItemsForType(3).group, groupB);
    // Type -1 has nothing, since only type 3 was set.
    EXPECT_FALSE(state.getItemsForType(-1).group);
    state.setFileItemForType(groupB->getItems().at(0), 3);

    // A copy that left its group is never handed back.
    auto gone = groupB->getItems().at(0);
    // The remembered copy leaves its group, so it is handed back no more.
    groupB->removeDuplicateItem(gone.get());
    EXPECT_FALSE(state.getItemsForType(3).fileItem);

    // Creating a results screen clears the remembered rows of every type.
    makeScreen(); // a new results screen forgets everything
    EXPECT_FALSE(state.hasItemsForType(3));
}

} // namespace
