// The overview's charts and hints under the pointer, over real scans.
#include "OverviewFixture.h"
#include "ResultFixture.h"

#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Categories/FileSize.h"
#include "Platform/Dispatch.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"
#include "Results/HeapsFolderData.h"
#include "Selection/DuplicatesManagerDelegate.h"
#include "Selection/OperationsManager.h"

#include <cmath>

namespace {

using OverviewChartsTest = OverviewFixture;

// The point at |radius| from the pie's centre in direction |angle| (degrees, y up), in the
// widget's own y-down coordinates.
QPointF onPie(const PieChartView* pie, double radius, double angle) {
    // Converts degrees to radians, then adds the cosine term to x and subtracts the sine term from
    // y because the widget's y grows downward; for example, radius 65 at 90 degrees gives a point
    // 65 above the centre.
    const double a = angle * M_PI / 180.0;
    return {pie->width() / 2.0 + radius * std::cos(a), pie->height() / 2.0 - radius * std::sin(a)};
}

// Each test starts from a scanned result holding two duplicate groups: a 40000-byte picture copied
// into A and B, and a 20000-byte song copied into A and C. This gives two categories with bytes,
// so two pie slices.
struct TwoCategories : OverviewChartsTest {
    void SetUp() override {
        OverviewChartsTest::SetUp();
        copies("p.jpg", 40000, 'a', {"A", "B"});
        copies("s.mp3", 20000, 'b', {"A", "C"}); // no folder is a copy of another
        scan();
    }
    // Looks up the pictures slice by name rather than assuming a position, since slice order
    // follows the pie's own sorting; returns -1 when no slice matches, which the callers guard
    // with ASSERT_GE.
    int pictures(const PieChartView* pie) const {
        for (size_t i = 0; i < pie->categories().size(); ++i)
            if (pie->categories()[i].name == QLatin1String("Pictures"))
                return int(i);
        return -1;
    }
};

TEST_F(TwoCategories, PieHoverOutlinesASliceAndAClickOpensItsCategory) {
    OverviewVC& overview = makeScreen();
    overview.pieButtonPressed();
    PieChartView* pie = overview.pieChartView();
    ASSERT_EQ(pie->categories().size(), 2u);
    const int index = pictures(pie);
    ASSERT_GE(index, 0);
    // The slice's middle angle is fed to onPie, so the point lands inside the pictures slice
    // whatever share of the pie it takes.
    const float middle = pie->sectorCenterAngles()[size_t(index)];
    const QPointF inSlice = onPie(pie, 65, middle); // under the centre disc, still the ring

    // While the help overlay is on screen, hovering must not select a slice; the overlay is
    // switched off again before the second hover, which does select.
    DuplicatesManager::sharedManager().setOverlayOnScreen(true);
    hover(pie, inSlice);
    EXPECT_EQ(pie->selectedPiece(), -1);
    DuplicatesManager::sharedManager().setOverlayOnScreen(false);
    hover(pie, inSlice);
    EXPECT_EQ(pie->selectedPiece(), index);
    EXPECT_EQ(pie->cursor().shape(), Qt::PointingHandCursor);
    // Radius 30 lies inside the central hole while 65 lies on the ring, so the same angle gives a
    // miss and a hit; the cursor shape follows the hit.
    hover(pie, onPie(pie, 30, middle)); // the hole belongs to no slice
    EXPECT_EQ(pie->selectedPiece(), -1);
    EXPECT_EQ(pie->cursor().shape(), Qt::ArrowCursor);
    // A callout's text highlights its slice too.
    hover(pie, pie->tooltipRects()[size_t(index)].center());
    EXPECT_EQ(pie->selectedPiece(), index);

    // A click inside the slice switches the results screen to its category state with the first
    // category button of the toolbar selected.
    click(pie, inSlice);
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateCategory);
    EXPECT_EQ(screen->duplicatesToolbar()->selectedButton(),
              screen->duplicatesToolbar()->categoryButton(0));
}

TEST_F(TwoCategories, ACalloutClickOpensItsCategory) {
    OverviewVC& overview = makeScreen();
    overview.pieButtonPressed();
    PieChartView* pie = overview.pieChartView();
    const int index = pictures(pie);
    ASSERT_GE(index, 0);
    // The callout rectangle's centre is clicked, not the slice itself, and still selects the same
    // category button.
    click(pie, pie->tooltipRects()[size_t(index)].center());
    EXPECT_EQ(screen->duplicatesToolbar()->selectedButton(),
              screen->duplicatesToolbar()->categoryButton(0));
}

TEST_F(TwoCategories, PieDragTurnsSpinsAndSlowsToRest) {
    OverviewVC& overview = makeScreen();
    overview.pieButtonPressed();
    PieChartView* pie = overview.pieChartView();
    const float start = pie->startAngle();

    // Pressing at 0 degrees and dragging to 12 degrees on a radius of 150 must give a torque of 12
    // and turn the start angle by the same 12 degrees.
    press(pie, onPie(pie, 150, 0));
    drag(pie, onPie(pie, 150, 12));
    EXPECT_NEAR(pie->torque(), 12, 0.01);
    EXPECT_NEAR(pie->startAngle(), start + 12, 0.01);
    release(pie, onPie(pie, 150, 12));
    ASSERT_TRUE(pie->isSpinning());
    // The spin is stepped by calling torqueAction directly; the 1000-tick cap makes a spin that
    // never stops fail instead of hanging. Needing more than 100 ticks shows the spin slows
    // gradually rather than stopping at once.
    int ticks = 0;
    while (pie->isSpinning() && ticks < 1000) {
        pie->torqueAction();
        ++ticks;
    }
    EXPECT_FALSE(pie->isSpinning());
    EXPECT_EQ(pie->torque(), 0);
    EXPECT_GT(ticks, 100);
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateOverview); // a release after a drag

    // Across the seam of atan2 a small drag stays small.
    press(pie, onPie(pie, 150, 179));
    // The raw difference from 179 to -179 degrees is -358, yet the torque must be 2, so the drag
    // is measured across the wrap and not as nearly a full turn.
    drag(pie, onPie(pie, 150, -179));
    EXPECT_NEAR(pie->torque(), 2, 0.01);
    release(pie, onPie(pie, 150, -179));
    EXPECT_TRUE(pie->isSpinning());
    // A press stops the spin; the release without a drag is a click.
    const int index = pictures(pie);
    const QPointF inSlice = onPie(pie, 100, pie->sectorCenterAngles()[size_t(index)]);
    // Pressing during the spin must halt it, and because no drag follows, the release counts as a
    // click that opens the pictures category.
    press(pie, inSlice);
    EXPECT_FALSE(pie->isSpinning());
    release(pie, inSlice);
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateCategory);
}

TEST_F(TwoCategories, BarClicksOpenCategoriesExceptWhileAnimatingOrOffTheBars) {
    OverviewVC& overview = makeScreen();
    BarChartView* bars = overview.barChartView();
    // Bar rectangles are stored y-up; flipping the centre by the widget height gives widget
    // coordinates, so a y-up centre at 50 in a 473-high chart becomes 423.
    auto centreOf = [&](const QRectF& yUp) {
        return QPointF(yUp.center().x(), bars->height() - yUp.center().y());
    };
    const QPointF picturesBar = centreOf(bars->bars()[0].hitArea);
    EXPECT_EQ(bars->barAt(picturesBar), 0);

    // While the results screen animates, a click on a bar must be ignored and the state stays the
    // overview.
    screen->setAnimating(true);
    click(bars, picturesBar);
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateOverview);
    screen->setAnimating(false);
    // Clicks on the label blocks of the first two bars open nothing: the movies bar is empty and
    // barAt reports -1 under its label, and the state is still the overview afterwards.
    click(bars, centreOf(bars->bars()[0].labelBlock));
    click(bars, centreOf(bars->bars()[1].labelBlock)); // movies: empty, 0 high
    EXPECT_EQ(bars->barAt(centreOf(bars->bars()[1].labelBlock)), -1);
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateOverview);

    hover(bars, picturesBar);
    EXPECT_EQ(bars->cursor().shape(), Qt::PointingHandCursor);
    click(bars, picturesBar);
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateCategory);
    EXPECT_EQ(screen->duplicatesToolbar()->selectedButton(),
              screen->duplicatesToolbar()->categoryButton(0));
}

TEST_F(TwoCategories, BarsFollowARemovalFromTheResult) {
    OverviewVC& overview = makeScreen();
    BarChartView* bars = overview.barChartView();
    // Category type 0 holds the picture group, which is the first entry of 80000 bytes, two copies
    // of 40000.
    const auto pictures = container->getCategoryWithType(0);
    ASSERT_EQ(bars->entries()[0].size, 80000);
    const float musicHeight = float(bars->bars()[2].bar.height());

    // The removal reaches the charts through notifications, so the test polls with waitFor instead
    // of checking at once.
    DuplicatesManager::sharedManager().getOperationsManager().removeGroupFromDuplicatesList(
        pictures->getGroups().front());
    ASSERT_TRUE(TestSupport::waitFor([&] { return bars->entries()[0].size == 0; }));
    EXPECT_EQ(bars->bars()[0].bar.height(), 0);
    // An emptied bar keeps a label block 20 high even with zero bar height.
    EXPECT_EQ(bars->bars()[0].labelBlock.height(), 20);
    EXPECT_GT(bars->bars()[2].bar.height(), musicHeight); // music is now the tallest
    // The pie, though hidden behind the bars, follows as well.
    const PieChartView* pie = overview.pieChartView();
    // The hidden pie also drops to one slice, now music, showing both charts follow the same
    // removal.
    ASSERT_TRUE(TestSupport::waitFor([&] { return pie->categories().size() == 1; }));
    EXPECT_EQ(pie->categories()[0].name, QStringLiteral("Music"));
}

TEST_F(OverviewChartsTest, HeapsChartRowsForNoneOneAndTenPairs) {
    struct Case {
        int folders;
        size_t rows;
        int height;
    };
    // Each case pairs a count of similar folders with the expected rows and height: none gives an
    // empty 0-high chart, two folders one row 98 high, five folders five rows 256 high. The width
    // is 320 whenever there are rows.
    for (const Case& c : {Case{0, 0, 0}, Case{2, 1, 98}, Case{5, 5, 256}}) {
        // The scan directory is emptied each round so folders from an earlier case do not add
        // pairs to the next.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        copies("p.jpg", 40000, 'a', {"A", "B"});
        similarFolders(c.folders);
        scan();
        OverviewVC& overview = makeScreen();
        const HeapsChart* chart = overview.heapsChartView();
        EXPECT_EQ(chart->rows().size(), c.rows) << c.folders;
        EXPECT_EQ(chart->height(), c.height) << c.folders;
        EXPECT_EQ(chart->width(), c.rows ? 320 : 0) << c.folders;
        EXPECT_EQ(screen->overviewHeapsChartVisible(), c.rows > 0) << c.folders;
        // With five similar folders the manager reports ten pairs, but the chart shows only five
        // rows, and equal pair sizes give the first and fifth rows equal bars.
        if (c.folders == 5) {
            // Ten pairs of equal size: five rows, bars of equal width.
            EXPECT_EQ(DuplicatesManager::sharedManager()
                          .pleaseCalculateBiggestHeapsWithMaxResultCount(10)
                          .size(),
                      10u);
            EXPECT_EQ(chart->rows()[0].size, chart->rows()[4].size);
        }
        // The screen is dropped before the next case so makeScreen builds a fresh one over the new
        // scan.
        screen.reset();
    }
}

TEST_F(OverviewChartsTest, AHeapsRowOpensItsPairFromTheBarOrEitherName) {
    copies("p.jpg", 40000, 'a', {"A", "B"});
    similarFolders(2);
    scan();
    OverviewVC& overview = makeScreen();
    HeapsChart* chart = overview.heapsChartView();
    ASSERT_EQ(chart->rows().size(), 1u);
    const auto heap = chart->rows()[0].heap.lock();
    ASSERT_TRUE(heap);
    // Row 0 (y up): bar (123, H - 77, 158, 27); names (16, H - 63.5) and (16, H - 76), 100 wide.
    const QPointF bar(200, 77 - 13);
    const QPointF secondName(60, 77 - 8);
    EXPECT_EQ(chart->rowAt(bar), 0);
    hover(chart, secondName);
    EXPECT_EQ(chart->selectedHeap(), 0);
    // A point at (5, 5) is outside every row, so hovering there clears the selection back to -1.
    hover(chart, QPointF(5, 5));
    EXPECT_EQ(chart->selectedHeap(), -1);

    // Clicking a folder name opens the similar-folders state, and the category state manager then
    // holds the heap's main and second folders as its two folder items.
    click(chart, secondName);
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateSimilars);
    ASSERT_TRUE(CategoryStateManager::sharedManager().mainFolderItem());
    EXPECT_EQ(CategoryStateManager::sharedManager().mainFolderItem()->getFolderSystemItem(),
              heap->getMainFolderItem());
    EXPECT_EQ(CategoryStateManager::sharedManager().secondFolderItem()->getFolderSystemItem(),
              heap->getSecondFolderItem());
}

// A panel fed by hand: one group hint and one batch of automatic selection.
struct HintsPanel : OverviewChartsTest {
    // The group with the picture copies, the group with the song copies, and a hints panel built
    // apart from the overview and fed by hand.
    std::shared_ptr<DuplicatesGroup> big, small;
    std::unique_ptr<QuickHintsView> hints;

    void SetUp() override {
        OverviewChartsTest::SetUp();
        copies("p.jpg", 40000, 'a', {"A", "B"});
        copies("s.mp3", 20000, 'b', {"A", "C"});
        scan();
        // The screen is built directly and switched to its overview so the panel has a controller
        // whose state can be checked.
        screen = std::make_unique<SelectDuplicatesVC>();
        screen->resize(1200, 713);
        screen->pressOverviewButton();
        big = container->getCategoryWithType(0)->getGroups().front();
        small = container->getCategoryWithType(2)->getGroups().front();
        hints = std::make_unique<QuickHintsView>();
        hints->setController(screen.get());
        hints->resize(320, 240);
        hints->show();
        // Every copy of the small group: the guard keeps the last one.
        AutoSelectCandidate candidate{small, small->getItems(), 40000};
        // The answers arrive out of their usual order; the panel keeps calculating until the
        // biggest-groups answer comes last, after which it is done.
        hints->onCalculateBiggestEasyForRemoveHeaps({});
        hints->onCalculatedDuplicatesForAutoselect({candidate});
        EXPECT_TRUE(hints->isCalculating());
        hints->onCalculatedBiggestGroups({big});
        EXPECT_FALSE(hints->isCalculating());
    }
    void TearDown() override {
        hints.reset();
        OverviewChartsTest::TearDown();
    }
    // Centre of the k-th hint box in the panel's coordinates, used as the point for hovers and
    // clicks.
    QPointF box(int k) const { return hints->boxRect(k).center(); }
};

TEST_F(HintsPanel, AnAutoselectHintSelectsUnderTheGuardAndOpensAllFiles) {
    // One row of two hint boxes gives the panel a height of 170.
    EXPECT_EQ(hints->height(), 170);
    ASSERT_EQ(hints->currentRow().size(), 2u);
    EXPECT_EQ(hints->currentRow()[1]->plainText(),
              QStringLiteral("Click to autoselect 2 copies of files to clean up ") +
                  FileSize::formatMemoryStringDot1(40000));

    // Clicking the autoselect box selects only the first copy, keeps the last one unselected,
    // switches to the category state on the all-files button, and records box 1 as clicked.
    click(hints.get(), box(1));
    const auto items = small->getItems();
    EXPECT_TRUE(items[0]->isSelected());
    EXPECT_FALSE(items[1]->isSelected()); // the last unselected copy stays
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateCategory);
    EXPECT_EQ(screen->duplicatesToolbar()->selectedButton(),
              screen->duplicatesToolbar()->allFilesButton());
    EXPECT_EQ(hints->clickedIndex(), 1);
}

TEST_F(HintsPanel, OnlyAPressAndReleaseInOneBoxWithoutOverlayAct) {
    // A press in one box and a release in another must not act, and neither must a click while the
    // overlay is shown; the state stays the overview.
    press(hints.get(), box(0));
    release(hints.get(), box(1));
    DuplicatesManager::sharedManager().setOverlayOnScreen(true);
    click(hints.get(), box(0));
    DuplicatesManager::sharedManager().setOverlayOnScreen(false);
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateOverview);

    hover(hints.get(), box(0));
    EXPECT_EQ(hints->hoveredIndex(), 0);
    EXPECT_EQ(hints->cursor().shape(), Qt::PointingHandCursor);
    // A leave event alone clears the hovered box.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(hints.get(), &leave);
    EXPECT_EQ(hints->hoveredIndex(), -1);
}

TEST_F(HintsPanel, AHintWhoseGroupLeftTheResultDoesNothing) {
    DuplicatesManager::sharedManager().getOperationsManager().removeGroupFromDuplicatesList(big);
    // The brief spin lets the removal reach the panel before its stale group hint is clicked.
    TestSupport::spinFor(5);
    click(hints.get(), box(0));
    EXPECT_EQ(screen->state(), SelectDuplicatesVC::StateOverview);
}

TEST_F(HintsPanel, RefreshWrapsAfterTheLastRow) {
    EXPECT_EQ(hints->currentHintTrinity(), 0);
    // With only one row of hints, refresh wraps straight back to row 0.
    hints->refreshButton()->click();
    EXPECT_EQ(hints->currentHintTrinity(), 0); // one row only
}

} // namespace

namespace {

TEST_F(OverviewChartsTest, PieWithNoneOneAndSeveralEntries) {
    struct Case {
        int groups; // of the files below, in this order: a picture, a song, a document
        size_t entries;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 3}}) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        // A file with no copy exists in every case, so the scan finds files even when no duplicate
        // group exists.
        copies("unique.txt", 5000, 'u', {"A"});
        if (c.groups >= 1)
            copies("p.jpg", 40000, 'a', {"A", "B"});
        if (c.groups >= 3) {
            copies("s.mp3", 20000, 'b', {"A", "C"});
            copies("d.pdf", 10000, 'c', {"B", "C"});
        }
        scan();
        QWidget window;
        window.resize(900, 700);
        auto* pie = new PieChartView(&window);
        pie->setGeometry(0, 0, 830, 643);
        window.show();
        pie->redrawOverview();
        ASSERT_EQ(pie->categories().size(), c.entries) << c.groups;
        EXPECT_EQ(pie->sectorPaths().size(), c.entries);
        EXPECT_EQ(pie->tooltipRects().size(), c.entries);
        // Every case gets a radius of 215, and the overlay frame is 430 by 430, the pie's
        // diameter.
        EXPECT_FLOAT_EQ(pie->radius(), 215);
        // The overlay learns the pie's circle in every case.
        const QList<QRectF>& frames = DuplicatesManager::getFramesArrayForScreenAndHint(1, 0);
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames[0].size(), QSizeF(430, 430));
        // The centre is half of the pie's 830 by 643 geometry.
        const QPointF centre(415, 321.5);
        if (c.entries == 0) {
            EXPECT_EQ(pie->totalSize(), 0u);
            hover(pie, centre + QPointF(100, 0));
            EXPECT_EQ(pie->selectedPiece(), -1);
        } else if (c.entries == 1) {
            // The whole disc, centre included; the callout runs to the right.
            EXPECT_TRUE(pie->sectorPaths()[0].contains(centre));
            EXPECT_EQ(pie->sectorCenterAngles()[0], 0);
            EXPECT_GT(pie->tooltipRects()[0].left(), centre.x() + 215);
        } else {
            // With several entries the slices form a ring that leaves the centre uncovered.
            EXPECT_FALSE(pie->sectorPaths()[0].contains(centre));
            // The callout of the entry after the largest (pictures) is placed first.
            EXPECT_EQ(pie->tipPlacements()[0].sectorNumber, 1);
        }
    }
}

} // namespace

namespace {

TEST_F(OverviewChartsTest, BarsTellTheOverlayOnlyWhenTheirPlacesChange) {
    copies("p.jpg", 40000, 'a', {"A", "B"});
    copies("s.mp3", 20000, 'b', {"A", "C"});
    scan();
    int posts = 0;
    // The observer is keyed by the address of the counter, and the same key removes it after the
    // window is gone; the lambda captures the counter by reference.
    NotificationCenter::defaultCenter().addObserver(static_cast<const void*>(&posts),
                                                    QStringLiteral("OverlayRedraw"),
                                                    [&posts](const Notification&) { ++posts; });
    {
        QWidget window;
        window.resize(900, 600);
        auto* bars = new BarChartView(&window);
        bars->setGeometry(0, 0, 830, 473);
        window.show();
        const int afterPlacing = posts;
        // Placing the bars posts at least once and registers eight overlay frames: seven
        // categories and the heaps.
        EXPECT_GE(afterPlacing, 1);
        EXPECT_EQ(DuplicatesManager::getFramesArrayForScreenAndHint(0, 0).size(), 8);
        bars->update();
        TestSupport::spinFor(5);   // painting tells nobody
        bars->updateChartValues(); // same totals, same places
        EXPECT_EQ(posts, afterPlacing);
        // Only a change of size moves the bars, and it posts exactly one more redraw.
        bars->resize(900, 473);
        EXPECT_EQ(posts, afterPlacing + 1);
    }
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&posts));
}

TEST_F(OverviewChartsTest, AnswersForAChartThatIsGoneAreDropped) {
    copies("p.jpg", 40000, 'a', {"A", "B"});
    scan();
    screen = std::make_unique<SelectDuplicatesVC>();
    screen->setOverviewHeapsChartVisible(true);
    {
        // The chart and panel are destroyed while their requests are still pending.
        HeapsChart chart;
        chart.setController(screen.get());
        QuickHintsView hints;
        hints.setController(screen.get());
    }
    // Waiting for the dispatch queue and spinning lets any answers arrive; the visibility flag set
    // true earlier must be unchanged, so answers for the destroyed chart are dropped.
    Dispatch::waitUntilIdle();
    TestSupport::spinFor(20);
    // A live chart would have said there are no pairs.
    EXPECT_TRUE(screen->overviewHeapsChartVisible());
}

TEST_F(OverviewChartsTest, GroupHintTexts) {
    // Three copies of a 40000-byte file allow two to be removed, freeing 80000, and the long name
    // is cut to "a-very-long-fi...-picture-1.jpg" in the hint.
    copies("a-very-long-file-name-for-a-picture-1.jpg", 40000, 'a', {"A", "B", "C"});
    // The two own.txt files differ in size, 2000 and 2100, so they form no group and only one
    // group remains.
    copies("own.txt", 2000, '1', {"A"}); // no folder is a copy of another
    copies("own.txt", 2100, '2', {"B"});
    scan();
    const auto groups = container->getAllFilesGroups();
    ASSERT_EQ(groups.size(), 1u);
    const auto hints = QuickHintRecords::biggestGroupHints(groups);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].plainText(), QStringLiteral("Select and remove 2 duplicates of "
                                                   "\"a-very-long-fi...-picture-1.jpg\" file "
                                                   "to clean up ") +
                                        FileSize::formatMemoryStringDot1(80000));
    // The third piece of the hint's name is drawn in bold.
    EXPECT_TRUE(hints[0].name[2].bold);
    EXPECT_EQ(hints[0].size, 80000u);
}

// Two similar folders of the same name are told apart by their parents, in the hint and in
// the chart of biggest pairs.
TEST_F(OverviewChartsTest, SimilarFoldersOfOneNameShowTheParentThatTellsThemApart) {
    for (const char* folder : {"x/a/sub4", "x/b/sub4"}) {
        // folder[2] is the letter after "x/", so folder a gets a 3000-byte own.txt and folder b a
        // 3001-byte one, leaving each folder a file of its own.
        const QByteArray at = QFile::encodeName(dir.path()) + "/" + folder + "/";
        ASSERT_TRUE(TestSupport::writeFile(at + "x.jpg", QByteArray(8000, 'x')));
        ASSERT_TRUE(TestSupport::writeFile(at + "y.jpg", QByteArray(6000, 'y')));
        ASSERT_TRUE(TestSupport::writeFile(at + "own.txt",
                                           QByteArray(folder[2] == 'a' ? 3000 : 3001, 'o')));
    }
    scan();
    OverviewVC& overview = makeScreen();
    const HeapsChart* chart = overview.heapsChartView();
    ASSERT_EQ(chart->rows().size(), 1u);
    // Each name in the row carries the single parent that separates the two sub4 folders.
    const QStringList names{chart->rows()[0].folder1, chart->rows()[0].folder2};
    EXPECT_TRUE(names.contains(QStringLiteral("a/sub4"))) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("b/sub4"))) << names.join(',').toStdString();

    const auto heaps =
        DuplicatesManager::sharedManager().pleaseCalculateBiggestHeapsWithMaxResultCount(10);
    const auto hints = QuickHintRecords::similarFolderHints(heaps);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_TRUE(hints[0].plainText().contains(QStringLiteral("a/sub4")))
        << hints[0].plainText().toStdString();
    EXPECT_TRUE(hints[0].plainText().contains(QStringLiteral("b/sub4")));
}

} // namespace

namespace {

struct HintNames : ResultFixture {};

TEST_F(HintNames, FoldersAreLedByAsFewParentsAsTellThemApart) {
    // The tree is built by hand on the result fixture, with no scan.
    FolderSystemItem* x = folder(root, "x");
    FolderSystemItem* a = folder(folder(x, "a"), "sub4");
    FolderSystemItem* b = folder(folder(x, "b"), "sub4");
    FolderSystemItem* deepA = folder(folder(folder(x, "p"), "same"), "sub4");
    FolderSystemItem* deepB = folder(folder(folder(x, "q"), "same"), "sub4");
    FolderSystemItem* other = folder(x, "other");
    using Names = std::pair<QString, QString>;
    // One parent separates a and b; the deep pair needs two because their parents are both named
    // "same"; folders of different names need no parent.
    EXPECT_EQ(QuickHintRecords::distinguishingNames(a, b), Names("a/sub4", "b/sub4"));
    EXPECT_EQ(QuickHintRecords::distinguishingNames(deepA, deepB),
              Names("p/same/sub4", "q/same/sub4"));
    EXPECT_EQ(QuickHintRecords::distinguishingNames(a, other), Names("sub4", "other"));
    // One folder runs out of parents first: its whole path tells it apart.
    FolderSystemItem* top = folder(root, "sub4");
    const Names mixed = QuickHintRecords::distinguishingNames(top, a);
    EXPECT_NE(mixed.first, mixed.second);
    EXPECT_TRUE(mixed.first.endsWith(QStringLiteral("/sub4")));
}

// Nothing is offered that would free nothing: a group of empty files, an automatic selection
// of empty copies.
TEST_F(HintNames, HintsThatFreeNothingAreLeftOut) {
    FolderSystemItem* a = folder(root, "A");
    FolderSystemItem* b = folder(root, "B");
    // Two groups are built by hand: two empty files and two 500-byte files, each copied into A and
    // B.
    const auto empty = container->addGroupWithItems({file(a, "empty", 0), file(b, "empty", 0)});
    const auto full = container->addGroupWithItems({file(a, "full", 500), file(b, "full", 500)});
    ASSERT_TRUE(empty && full);
    // Of the two groups only the full one earns a hint, with 500 bytes to free.
    const auto groupHints = QuickHintRecords::biggestGroupHints({full, empty});
    ASSERT_EQ(groupHints.size(), 1u);
    EXPECT_EQ(groupHints[0].size, 500u);

    std::vector<AutoSelectCandidate> candidates;
    // Six candidates of empty copies with nothing to free are listed before one full candidate.
    for (int i = 0; i < 6; ++i)
        candidates.push_back({empty, {empty->getItems().back()}, 0});
    candidates.push_back({full, {full->getItems().back()}, 500});
    const auto autoHints = QuickHintRecords::autoselectHints(candidates);
    ASSERT_EQ(autoHints.size(), 1u) << "the batch of five empty copies is left out";
    EXPECT_EQ(autoHints[0].size, 500u);
    // A single candidate with zero bytes yields no hint at all.
    EXPECT_TRUE(QuickHintRecords::autoselectHints({candidates.front()}).empty());
}

} // namespace
