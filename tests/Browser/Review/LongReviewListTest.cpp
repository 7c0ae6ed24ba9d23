// A review list long enough to be put in order over turns of its own: the panel slides in at
// once and lists the copies in the very order a sort in one go gives, and an order chosen
// while the list is ordered, or chosen twice at once, ends in the last one chosen.
#include "../GroupList/GroupListFixture.h"

#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Review/SelectedFilesSort.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Toolkit/AnimationClock.h"

#include <QApplication>

namespace {

struct LongReviewListTest : GroupListFixture {
    // One copy of each group selected: the panel lists one copy a group.
    static constexpr int kGroups = int(SelectedFilesVC::kOrderInStepsFrom) + 500;
    std::unique_ptr<SelectDuplicatesVC> screen;

    void SetUp() override {
        GroupListFixture::SetUp();
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        Settings::setShowOverlayOverviewScreen(false);
        Settings::setShowOverlayCategoryScreen(false);
        const char* const names[] = {"Photo %1.jpg", "photo %1.JPG", "a b %1.png", "%1.txt"};
        DuplicatesGroup::BeginSelectionGroup();
        for (int g = 0; g < kGroups; ++g) {
            const QByteArray name = QString::fromLatin1(names[g % 4]).arg(g % 997).toUtf8();
            const QByteArray folder = "f" + QByteArray::number(g % 300);
            auto made = group(QString(), {folder + "/x/" + name, folder + "/" + name}, 100 + g % 7);
            ASSERT_TRUE(made);
            ASSERT_TRUE(made->getItems()[g % 2]->selectItemForced(false));
        }
        DuplicatesGroup::EndSelectionGroup();
        publish();
        Settings::setSortType(Settings::SortTypePath);
        Settings::setSortDirection(Settings::SortDirectionDescending);
        screen = std::make_unique<SelectDuplicatesVC>();
        screen->resize(1200, 713);
        screen->show();
    }
    void TearDown() override {
        screen.reset();
        QApplication::processEvents();
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
        GroupListFixture::TearDown();
    }

    // |from| (the remove list as built when empty) in |type| and |direction| as a sort in one
    // go gives it: equal keys in the order they had.
    static std::vector<std::shared_ptr<DuplicateItem>>
    inOneGo(int type, int direction, std::vector<std::shared_ptr<DuplicateItem>> from = {}) {
        if (from.empty())
            from = DuplicatesManager::sharedManager().duplicateContainer()->buildRemoveList();
        SelectedFilesSort::sortItems(from, type, direction);
        return from;
    }
};

TEST_F(LongReviewListTest, TheListIsPutInOrderOverTurnsAsInOneGo) {
    screen->openSelectedFilesView();
    SelectedFilesVC* panel = screen->selectedFilesVC();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible()) << "the panel slides in at once";
    ASSERT_TRUE(TestSupport::waitFor([&] { return panel->hasRemoveList(); }));
    ASSERT_EQ(panel->removeList().size(), std::size_t(kGroups));
    EXPECT_TRUE(panel->removeList() == inOneGo(Settings::SortTypePath, 1));

    // An order chosen in the panel, then two at once: the last one chosen holds, each sorted
    // from the order the list had.
    const auto settles = [&](const std::vector<std::shared_ptr<DuplicateItem>>& expected) {
        return TestSupport::waitFor([&] { return panel->removeList() == expected; });
    };
    auto before = panel->removeList();
    panel->sortByNamePressed();
    EXPECT_TRUE(settles(inOneGo(Settings::SortTypeName, 1, before)));
    before = panel->removeList();
    panel->sortByTypePressed();
    panel->sortBySizePressed();
    const auto bySize = inOneGo(Settings::SortTypeSize, 1, before);
    EXPECT_TRUE(settles(bySize));
    TestSupport::spinFor(20);
    EXPECT_TRUE(panel->removeList() == bySize) << "and stays";
    before = panel->removeList();
    panel->sortAscendingPressed();
    EXPECT_TRUE(settles(inOneGo(Settings::SortTypeSize, 0, before)));

    // Closed while its list is still being ordered, the panel lists nothing after.
    panel->hideAnimation();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !screen->selectedFilesVC(); }));
    screen->openSelectedFilesView();
    panel = screen->selectedFilesVC();
    ASSERT_TRUE(panel);
    panel->hideAnimation();
    TestSupport::spinFor(20);
    EXPECT_FALSE(screen->selectedFilesVC());
}

} // namespace
