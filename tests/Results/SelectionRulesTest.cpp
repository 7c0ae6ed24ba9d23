/*
 * Tests the selection rules of duplicate groups over a small tree: the last-copy guard, copies
 * inside duplicate folders, batched selection notifications, and the green, blue, red and
 * removable totals of groups and their category. Each test groups nodes through a container,
 * either a fresh one from DuplicatesContainer::create(false) or the fixture's own. It then selects
 * or deselects the DuplicateItem that copyOf returns for a node and reads counts and sizes back.
 * copyOf gives null once the node's container is gone. Short names such as "A" or "C/x" reach the
 * tree through the nodes map, and pick turns a list of them into the QList that addGroupWithItems
 * takes. selectionPosts is reset just before the step being measured, so notifications from setup
 * selections are not counted.
 */
#include "ResultFixture.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Folders A and B (a duplicate folder pair when the row asks for it) and C, D, E, each
// holding one x.txt of 100 bytes.
struct SelectionRulesTest : ResultFixture {
    // Keys are "A" to "E" for the folders and "A/x" to "E/x" for their files. Every file is 100
    // bytes, so every expected size below is a multiple of 100.
    std::map<std::string, FileSystemItem*> nodes;

    void SetUp() override {
        ResultFixture::SetUp();
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            FolderSystemItem* holder = folder(root, name);
            nodes[name] = holder;
            nodes[std::string(name) + "/x"] = file(holder, "x.txt", 100);
        }
        // Totals are computed once, after every file is in place and before any test builds a
        // group.
        root->calctotalsize();
    }

    // nodes.at throws std::out_of_range on an unknown name, so a misspelt name in a row fails the
    // test instead of adding a null item. The result keeps the order of the names given.
    QList<FileSystemItem*> pick(std::initializer_list<const char*> names) {
        QList<FileSystemItem*> picked;
        for (const char* name : names) {
            picked.append(nodes.at(name));
        }
        return picked;
    }
};

TEST_F(SelectionRulesTest, LastCopyGuard) {
    // One call of selectItemForced on copy with the given force flag, and the value that call must
    // return.
    struct Step {
        const char* copy;
        bool forced;
        bool selected;
    };
    struct Row {
        const char* name;
        std::initializer_list<const char*> copies;
        bool folderPair;    // A and B become a folder group before anything is selected
        bool selectFolderA; // and A is selected
        std::vector<Step> steps;
    };
    // Traces: in the first row C is accepted and D, now the only unselected copy, is refused until
    // forced. In the second, A/x is already selected through folder A, so D again becomes the last
    // copy once C is selected. In the third, A/x is refused even forced while its folder A is
    // unselected, yet C is still accepted. In the fourth, a second call on C returns false, D is
    // accepted and E is the last copy.
    const Row rows[] = {
        {"two copies",
         {"C/x", "D/x"},
         false,
         false,
         {{"C/x", false, true}, {"D/x", false, false}, {"D/x", true, true}}},
        {"three copies, one inside a selected duplicate folder",
         {"A/x", "C/x", "D/x"},
         true,
         true,
         {{"C/x", false, true}, {"D/x", false, false}, {"D/x", true, true}}},
        {"a copy whose duplicate folder is not selected",
         {"A/x", "C/x", "D/x"},
         true,
         false,
         {{"A/x", false, false}, {"A/x", true, false}, {"C/x", false, true}}},
        {"a selected copy is not selected again",
         {"C/x", "D/x", "E/x"},
         false,
         false,
         {{"C/x", false, true}, {"C/x", true, false}, {"D/x", false, true}, {"E/x", false, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row builds its own container, so no selection of one row reaches the next.
        auto result = DuplicatesContainer::create(false);
        ASSERT_TRUE(result->addGroupWithItems(pick(row.copies)));
        if (row.folderPair) {
            ASSERT_TRUE(result->addGroupWithItems(pick({"A", "B"})));
            // A/x gains an associated duplicate folder as soon as its parent A is in a folder
            // group.
            EXPECT_TRUE(copyOf(nodes["A/x"])->hasAssociatedDuplicateFolder());
        }
        if (row.selectFolderA) {
            // Selecting folder A also selects A/x, as the next line checks.
            ASSERT_TRUE(copyOf(nodes["A"])->selectItemForced(false));
            EXPECT_TRUE(copyOf(nodes["A/x"])->isSelected());
        }
        for (const Step& step : row.steps) {
            SCOPED_TRACE(std::string(step.copy) + (step.forced ? " forced" : " not forced"));
            // Read before the call: a refused call must leave the copy as it was and an accepted
            // one must leave it selected, hence wasSelected || step.selected.
            const bool wasSelected = copyOf(nodes[step.copy])->isSelected();
            EXPECT_EQ(copyOf(nodes[step.copy])->selectItemForced(step.forced), step.selected);
            EXPECT_EQ(copyOf(nodes[step.copy])->isSelected(), wasSelected || step.selected);
        }
        result.reset();
        // Dropping the result unlinks every node.
        EXPECT_EQ(copyOf(nodes["C/x"]), nullptr);
        // A is grouped only in the folder-pair rows. In the others it was never linked, so null
        // holds either way.
        EXPECT_EQ(copyOf(nodes["A"]), nullptr);
    }
}

// A group's copies selected together give what selecting them one by one gives: the same
// copies (the last-copy and folder rules applied copy by copy), the same category totals, one
// selection notification for the batch.
TEST_F(SelectionRulesTest, CopiesSelectedTogetherMatchOneByOne) {
    // forced applies to every copy of the row, in both runs.
    struct Row {
        const char* name;
        std::initializer_list<const char*> copies;
        bool folderPair;
        bool selectFolderA;
        bool forced;
    };
    const Row rows[] = {
        {"three copies", {"C/x", "D/x", "E/x"}, false, false, false},
        {"three copies forced", {"C/x", "D/x", "E/x"}, false, false, true},
        {"one inside an unselected duplicate folder", {"A/x", "C/x", "D/x"}, true, false, false},
        {"one inside a selected duplicate folder", {"A/x", "C/x", "D/x"}, true, true, false},
        {"one inside a selected duplicate folder, forced", {"A/x", "C/x", "D/x"}, true, true, true},
    };
    // selected follows the order of row.copies, not the group's order, so the two runs are
    // compared copy by copy by name.
    struct Outcome {
        std::vector<bool> selected;
        std::size_t count = 0;
        uint64_t green = 0, blue = 0, red = 0, size = 0, actual = 0;
        int posts = 0;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each run builds its container, groups and setup selection from scratch, so both runs
        // start from the same state.
        const auto run = [&](bool together) {
            Outcome outcome;
            auto result = DuplicatesContainer::create(false);
            const auto group = result->addGroupWithItems(pick(row.copies));
            EXPECT_TRUE(group);
            // The failure is already recorded above; an empty outcome lets the other run and the
            // comparisons still happen.
            if (!group)
                return outcome;
            if (row.folderPair) {
                EXPECT_TRUE(result->addGroupWithItems(pick({"A", "B"})));
            }
            if (row.selectFolderA) {
                EXPECT_TRUE(copyOf(nodes["A"])->selectItemForced(false));
            }
            // Reset after folder A's setup selection, so only notifications of the batch below are
            // counted.
            selectionPosts = 0;
            DuplicatesGroup::BeginSelectionGroup();
            if (together) {
                // All of the group's copies are passed at once; the rules must still be applied
                // copy by copy, as in the loop below.
                outcome.count = group->selectItemsForced(group->itemsView(), row.forced);
            } else {
                for (const auto& copy : group->getItems())
                    outcome.count += copy->selectItemForced(row.forced) ? 1 : 0;
            }
            DuplicatesGroup::EndSelectionGroup();
            outcome.posts = selectionPosts;
            for (const char* name : row.copies)
                outcome.selected.push_back(copyOf(nodes[name])->isSelected());
            const auto category = group->getCategory();
            EXPECT_TRUE(category);
            if (category) {
                outcome.green = category->getTotalGreenSize();
                outcome.blue = category->getTotalBlueSize();
                outcome.red = category->getTotalRedSize();
                outcome.size = category->getTotalSelectedSize();
                outcome.actual = category->getCountOfActualSelectedItems();
            }
            return outcome;
        };
        const Outcome single = run(false);
        const Outcome together = run(true);
        // Requires every row to select at least one copy, so the comparison does not pass on two
        // empty results.
        EXPECT_GT(single.count, 0u);
        EXPECT_EQ(together.count, single.count);
        EXPECT_EQ(together.selected, single.selected);
        EXPECT_EQ(together.green, single.green);
        EXPECT_EQ(together.blue, single.blue);
        EXPECT_EQ(together.red, single.red);
        EXPECT_EQ(together.size, single.size);
        EXPECT_EQ(together.actual, single.actual);
        // Both runs post once however many copies changed, because each runs inside a single
        // Begin/End pair.
        EXPECT_EQ(single.posts, 1);
        EXPECT_EQ(together.posts, 1);
    }
}

// Selecting together takes only the group's own unselected copies: a copy of another group
// in the list, one already selected and the one the last-copy guard keeps are passed over
// and not counted, and the group's totals cover exactly the copies it selected.
TEST_F(SelectionRulesTest, CopiesSelectedTogetherAreOnlyTheGroupsOwn) {
    auto result = DuplicatesContainer::create(false);
    const auto group = result->addGroupWithItems(pick({"C/x", "D/x", "E/x"}));
    const auto other = result->addGroupWithItems(pick({"A", "B"}));
    ASSERT_TRUE(group && other);
    // C is selected beforehand, so the list below holds a copy that is already selected.
    ASSERT_TRUE(copyOf(nodes["C/x"])->selectItemForced(false));
    // The list mixes A, a copy of the other group, with C (selected), D and E of this group.
    const std::vector<std::shared_ptr<DuplicateItem>> list = {
        copyOf(nodes["A"])->shared_from_this(), copyOf(nodes["C/x"])->shared_from_this(),
        copyOf(nodes["D/x"])->shared_from_this(), copyOf(nodes["E/x"])->shared_from_this()};
    DuplicatesGroup::BeginSelectionGroup();
    // A is passed over as another group's, C as already selected, D is selected and E is kept by
    // the guard, so the count is 1.
    EXPECT_EQ(group->selectItemsForced(list, false), 1u);
    DuplicatesGroup::EndSelectionGroup();
    EXPECT_FALSE(copyOf(nodes["A"])->isSelected());
    EXPECT_TRUE(copyOf(nodes["D/x"])->isSelected());
    EXPECT_FALSE(copyOf(nodes["E/x"])->isSelected());
    // C and D are now selected: 2 copies of 100 bytes each.
    EXPECT_EQ(group->getSelectedCountWithDuplicatesFolderContent(), 2u);
    EXPECT_EQ(group->getSelectedSize(), 200u);
    EXPECT_EQ(other->getSelectedCountWithDuplicatesFolderContent(), 0u);
    const auto category = group->getCategory();
    ASSERT_TRUE(category);
    EXPECT_EQ(category->getTotalSelectedSize(), 200u);
    // Blue is E's 100 bytes, the only copy left unselected.
    EXPECT_EQ(category->getTotalBlueSize(), 100u);
    // Forced, the last copy goes too and the bar turns red.
    EXPECT_EQ(group->selectItemsForced(list, true), 1u);
    EXPECT_TRUE(copyOf(nodes["E/x"])->isSelected());
    // 300 = the three 100-byte copies, all selected once force was used.
    EXPECT_EQ(category->getTotalRedSize(), 300u);
    EXPECT_EQ(category->getTotalGreenSize(), 0u);
}

TEST_F(SelectionRulesTest, EveryCopySelectedByForceMakesTheBarRed) {
    // Uses the fixture's container rather than a fresh one.
    const auto group = container->addGroupWithItems(pick({"C/x", "D/x"}));
    ASSERT_TRUE(group);
    // With nothing selected, both the green and the blue size are 0.
    EXPECT_EQ(group->getGreenSize(), 0u);
    EXPECT_EQ(group->getBlueSize(), 0u);
    ASSERT_TRUE(copyOf(nodes["C/x"])->selectItemForced(false));
    EXPECT_EQ(group->getGreenSize(), 100u); // one of two selected
    EXPECT_EQ(group->getBlueSize(), 100u);  // exactly one unselected: the kept copy shows
    EXPECT_EQ(group->getRedSize(), 0u);
    // Force is needed because D is the last unselected copy.
    ASSERT_TRUE(copyOf(nodes["D/x"])->selectItemForced(true));
    EXPECT_EQ(group->getGreenSize(), 0u);
    EXPECT_EQ(group->getBlueSize(), 0u);
    // Red holds both copies' 200 bytes; with no copy left unselected, green and blue drop to 0.
    EXPECT_EQ(group->getRedSize(), 200u);
    const auto category = group->getCategory();
    ASSERT_TRUE(category);
    EXPECT_EQ(category->getTotalRedSize(), 200u);
    EXPECT_EQ(category->getTotalSelectedSize(), 200u);
    // Both copies count as actually selected because neither lies in a duplicate folder.
    EXPECT_EQ(category->getCountOfActualSelectedItems(), 2u);
}

TEST_F(SelectionRulesTest, CountingOfCopiesInsideAndOutsideDuplicateFolders) {
    const auto group = container->addGroupWithItems(pick({"A/x", "C/x", "D/x"}));
    ASSERT_TRUE(group);
    const auto category = group->getCategory();
    ASSERT_TRUE(category);
    struct Expected {
        uint64_t total, kept, removableSize, removableCount;
    };
    const auto check = [&](const Expected& expected) {
        EXPECT_EQ(group->getTotalSize(), expected.total);
        EXPECT_EQ(group->getNotRemovedSize(), expected.kept);
        EXPECT_EQ(group->getSizeThatCanBeRemoved(), expected.removableSize);
        EXPECT_EQ(group->getCountOfDuplicatesThatCanBeRemoved(), expected.removableCount);
        // The category follows every change of its only group.
        EXPECT_EQ(category->getTotalSize(), expected.total);
        EXPECT_EQ(category->getSizeThatCanBeRemoved(), expected.removableSize);
    };
    {
        SCOPED_TRACE("three copies outside duplicate folders");
        // Three 100-byte copies: one is kept, and the other two (200 bytes, 2 copies) can be
        // removed.
        check({300, 100, 200, 2});
    }
    // A (holding A/x) becomes a duplicate folder.
    ASSERT_TRUE(container->addGroupWithItems(pick({"A", "B"})));
    ASSERT_TRUE(copyOf(nodes["A/x"])->hasAssociatedDuplicateFolder());
    {
        SCOPED_TRACE("one copy gained a duplicate folder");
        // A/x now lies in a duplicate folder, so it leaves the total (300 − 100 = 200). No outside
        // copy has to be kept, so C/x and D/x are both removable.
        check({200, 0, 200, 2});
    }
    // Only the file copy leaves; the A/B folder group stays.
    group->removeDuplicateItem(copyOf(nodes["A/x"]));
    {
        SCOPED_TRACE("that copy left the group");
        // With two copies left outside folders, one 100-byte copy is kept again and one can go.
        check({200, 100, 100, 1});
        EXPECT_EQ(group->getTotalCount(), 2u);
        EXPECT_EQ(category->getTotalCount(), 2u);
    }
}

TEST_F(SelectionRulesTest, NestedBatchesPostOneSelectionNotification) {
    std::vector<std::shared_ptr<DuplicatesGroup>> groups;
    // Ten groups of two files directly under root, the pair in group i being 10 + i bytes each.
    for (int i = 0; i < 10; ++i) {
        FileSystemItem* first =
            file(root, QByteArray("g") + QByteArray::number(i) + "a.txt", 10 + i);
        FileSystemItem* second =
            file(root, QByteArray("g") + QByteArray::number(i) + "b.txt", 10 + i);
        groups.push_back(container->addGroupWithItems({first, second}));
        ASSERT_TRUE(groups.back());
    }
    selectionPosts = 0;
    DuplicatesGroup::BeginSelectionGroup();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(groups[i]->getItems().front()->selectItemForced(false));
    }
    // A nested begin only deepens the batch; its end must not post.
    DuplicatesGroup::BeginSelectionGroup();
    for (int i = 5; i < 10; ++i) {
        ASSERT_TRUE(groups[i]->getItems().front()->selectItemForced(false));
    }
    DuplicatesGroup::EndSelectionGroup();
    // The inner end leaves the outer batch open, so nothing has posted yet.
    EXPECT_EQ(selectionPosts, 0);
    DuplicatesGroup::EndSelectionGroup();
    // A single post covers all ten selections.
    EXPECT_EQ(selectionPosts, 1);
    EXPECT_EQ(DuplicatesGroup::selectionBatchDepth(), 0);

    // Outside a batch every change posts once; a refused one posts nothing.
    groups[0]->getItems().front()->deselectItem();
    // Outside a batch, the deselection posts at once.
    EXPECT_EQ(selectionPosts, 2);
    // Group 1's front copy is already selected, so its back copy is the last one and is refused
    // unforced.
    EXPECT_FALSE(groups[1]->getItems().back()->selectItemForced(false));
    EXPECT_EQ(selectionPosts, 2);

    // An end without a begin still resets the depth and posts.
    DuplicatesGroup::EndSelectionGroup();
    // The depth stays at 0 rather than going below it.
    EXPECT_EQ(DuplicatesGroup::selectionBatchDepth(), 0);
    EXPECT_EQ(selectionPosts, 3);
}

TEST_F(SelectionRulesTest, CopiesInsideAFolderFollowItsSelection) {
    // A second group of y.jpg copies, in A and in C, shows that a folder's selection reaches
    // copies of more than one group.
    FileSystemItem* inner = file(static_cast<FolderSystemItem*>(nodes["A"]), "y.jpg", 50);
    FileSystemItem* innerOther = file(static_cast<FolderSystemItem*>(nodes["C"]), "y.jpg", 50);
    const auto files = container->addGroupWithItems(pick({"A/x", "C/x"}));
    const auto pictures = container->addGroupWithItems({inner, innerOther});
    ASSERT_TRUE(files && pictures);
    ASSERT_TRUE(container->addGroupWithItems(pick({"A", "B"})));

    selectionPosts = 0;
    // One post covers the folder together with both copies inside it.
    ASSERT_TRUE(copyOf(nodes["A"])->selectItemForced(false));
    EXPECT_TRUE(copyOf(nodes["A/x"])->isSelected());
    EXPECT_TRUE(copyOf(inner)->isSelected());
    EXPECT_FALSE(copyOf(nodes["C/x"])->isSelected());
    EXPECT_EQ(selectionPosts, 1);
    // Copies inside the selected folder are in its group's selection but not in its sizes.
    EXPECT_EQ(files->getSelectedCountWithDuplicatesFolderContent(), 1u);
    // A/x lies inside the selected duplicate folder, so it adds nothing to the actual count or
    // size.
    EXPECT_EQ(files->getActualSelectedCount(), 0u);
    EXPECT_EQ(files->getSelectedSize(), 0u);

    // While the folder is selected its copies cannot be deselected on their own.
    copyOf(nodes["A/x"])->deselectItem();
    // The refused deselection leaves A/x selected.
    EXPECT_TRUE(copyOf(nodes["A/x"])->isSelected());

    selectionPosts = 0;
    // Deselecting the folder releases every copy inside it, with a single post.
    copyOf(nodes["A"])->deselectItem();
    EXPECT_FALSE(copyOf(nodes["A/x"])->isSelected());
    EXPECT_FALSE(copyOf(inner)->isSelected());
    EXPECT_EQ(selectionPosts, 1);
    EXPECT_EQ(files->getSelectedCountWithDuplicatesFolderContent(), 0u);
}

// The selected count and size always cover exactly the selected copies that have no
// duplicate folder now, also when a selected copy gains or loses its folder; the remove
// list and its count agree.
TEST_F(SelectionRulesTest, SelectedCopyChangingItsDuplicateFolderKeepsTheCountsTrue) {
    // Recomputes the expected actual count and size from the selected items that have no duplicate
    // folder at the moment of the check. It also requires the remove list's stored count and size
    // to match a freshly built list.
    const auto check = [&](const std::shared_ptr<DuplicatesGroup>& group) {
        uint64_t count = 0;
        uint64_t size = 0;
        for (const auto& item : group->getSelectedItems()) {
            if (!item->hasAssociatedDuplicateFolder()) {
                ++count;
                size += item->getFileItemSize();
            }
        }
        EXPECT_EQ(group->getActualSelectedCount(), count);
        EXPECT_EQ(group->getSelectedSize(), size);
        uint64_t listed = 0;
        for (const auto& item : container->buildRemoveList()) {
            listed += item->getFileItemSize();
        }
        EXPECT_EQ(container->getItemsCountInRemoveList(), container->buildRemoveList().size());
        EXPECT_EQ(container->getRemoveListTotalSize(), listed);
    };
    const auto files = container->addGroupWithItems(pick({"A/x", "C/x", "D/x"}));
    ASSERT_TRUE(files);
    DuplicateItem* inside = copyOf(nodes["A/x"]);
    {
        SCOPED_TRACE("a selected copy gains a duplicate folder");
        // A/x is selected while it still has no folder; this is accepted, unlike the third
        // LastCopyGuard row, where the folder already existed.
        ASSERT_TRUE(inside->selectItemForced(false));
        ASSERT_TRUE(container->addGroupWithItems(pick({"A", "B"})));
        ASSERT_TRUE(inside->hasAssociatedDuplicateFolder());
        // Still selected, but now inside a folder, so A/x drops out of the actual count and size.
        check(files);
        // Its folder is not selected, so it may leave the selection; nothing stays counted.
        inside->deselectItem();
        EXPECT_FALSE(inside->isSelected());
        check(files);
        EXPECT_EQ(files->getActualSelectedCount(), 0u);
    }
    {
        SCOPED_TRACE("a copy selected with its folder loses the folder");
        // Selecting folder A selects A/x again.
        ASSERT_TRUE(copyOf(nodes["A"])->selectItemForced(false));
        ASSERT_TRUE(inside->isSelected());
        // C/x can be selected because D/x is still unselected.
        ASSERT_TRUE(copyOf(nodes["C/x"])->selectItemForced(false));
        check(files);
        // The folder group goes (as the clean-up does with a folder group left with one copy).
        const auto folders = container->getCategoryWithType(DuplicatesCategoryTypeFolder);
        // Removes the folder group that A belongs to, so A/x no longer has a duplicate folder.
        folders->removeGroup(copyOf(nodes["A"])->getGroup());
        ASSERT_FALSE(inside->hasAssociatedDuplicateFolder());
        ASSERT_TRUE(inside->isSelected());
        check(files);
        // 2 = A/x, now outside any folder, plus C/x.
        EXPECT_EQ(files->getActualSelectedCount(), 2u);
        copyOf(nodes["C/x"])->deselectItem();
        check(files);
        EXPECT_EQ(files->getActualSelectedCount(), 1u);
        // 100 bytes = A/x alone, in the group and in its category.
        EXPECT_EQ(files->getSelectedSize(), 100u);
        EXPECT_EQ(files->getCategory()->getTotalSelectedSize(), 100u);
    }
}

} // namespace
