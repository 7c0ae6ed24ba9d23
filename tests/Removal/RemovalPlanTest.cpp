// The remover's plan on its own: no disk, no queues, no result model. Copies are made up
// from their paths and recorded identities alone.
#include "Removal/RemovalPlan.h"

#include <gtest/gtest.h>

namespace {

using RemovalPlan::Copy;
using RemovalPlan::Item;
using RemovalPlan::Step;

std::shared_ptr<const ScannedCopy> recorded(const QByteArray& path, std::uint64_t inode) {
    auto copy = std::make_shared<ScannedCopy>();
    copy->path = path.toStdString();
    copy->device = 7;
    copy->inode = inode;
    return copy;
}

Item item(const QByteArray& path, std::size_t group, std::uint64_t inode, bool folder = false) {
    Item result;
    result.path = path;
    result.parentPath = path.left(path.lastIndexOf('/'));
    result.size = std::uint64_t(path.size());
    result.mayHoldCopies = folder;
    result.scanned = recorded(path, inode);
    result.group = group;
    return result;
}

std::vector<QByteArray> pathsOf(const std::vector<Step>& steps) {
    std::vector<QByteArray> paths;
    for (const Step& step : steps)
        paths.push_back(step.path);
    return paths;
}

std::vector<std::string> keepersOf(const Step& step) {
    std::vector<std::string> paths;
    for (const auto& keeper : step.keepers)
        paths.push_back(keeper->path);
    return paths;
}

TEST(RemovalPlanTest, LongestPathsGoFirstAndCopiesThatLeftTheirGroupAreLeftOut) {
    std::vector<Item> items = {item("/a/y", 0, 1), item("/a/b/c/x", 0, 2), item("/a/z", 0, 3),
                               item("/a/b/w", 0, 4)};
    Item left = item("/a/b/c/left-the-result", 0, 5);
    left.group.reset();
    items.push_back(left);
    const std::vector<std::vector<Copy>> groups = {{{"/k/1", recorded("/k/1", 9), false}}};

    const auto steps = RemovalPlan::make(items, groups, false);
    EXPECT_EQ(pathsOf(steps), (std::vector<QByteArray>{"/a/b/c/x", "/a/b/w", "/a/y", "/a/z"}));
    EXPECT_EQ(steps[0].parentPath, "/a/b/c");
    EXPECT_EQ(steps[0].size, 8u);
    EXPECT_EQ(steps[0].scanned->inode, 2u);
    EXPECT_TRUE(RemovalPlan::make({}, groups, true).empty());
}

TEST(RemovalPlanTest, OnlyCopiesThatStayAndAreNotTheRemovedFileKeepTheGroup) {
    // Group 0: copies of a file, one in a folder the run removes, one selected, one the very
    // file of the removed copy under another name, one that recorded no identity.
    // Group 1: the folder the run removes, and its kept twin.
    const std::vector<Item> items = {item("/rm/x", 0, 1), item("/dir", 1, 2, true)};
    const std::vector<std::vector<Copy>> groups = {
        {{"/rm/x", recorded("/rm/x", 1), false},
         {"/keep/x", recorded("/keep/x", 10), false},
         {"/dir/inside/x", recorded("/dir/inside/x", 11), false},
         {"/chosen/x", recorded("/chosen/x", 12), true},
         {"/hardlink/x", recorded("/hardlink/x", 1), false},
         {"/unrecorded/x", nullptr, false},
         {"/dirt/x", recorded("/dirt/x", 13), false}},
        {{"/dir", recorded("/dir", 2), false}, {"/twin", recorded("/twin", 20), false}},
    };
    const auto steps = RemovalPlan::make(items, groups, true);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(keepersOf(steps[0]), (std::vector<std::string>{"/keep/x", "/dirt/x"}))
        << "\"/dirt\" is not inside \"/dir\"";
    EXPECT_FALSE(steps[0].allCopiesAllowed);
    EXPECT_EQ(keepersOf(steps[1]), (std::vector<std::string>{"/twin"}));
}

TEST(RemovalPlanTest, AGroupWithNoCopyLeftGoesOnlyWithTheAllowance) {
    const std::vector<Item> items = {item("/a/x", 0, 1), item("/b/x", 0, 2)};
    const std::vector<std::vector<Copy>> groups = {{{"/a/x", recorded("/a/x", 1), false},
                                                    {"/b/x", recorded("/b/x", 2), false},
                                                    {"/c/x", recorded("/c/x", 3), true}}};
    for (const bool allowed : {false, true}) {
        const auto steps = RemovalPlan::make(items, groups, allowed);
        ASSERT_EQ(steps.size(), 2u);
        for (const Step& step : steps) {
            EXPECT_TRUE(step.keepers.empty());
            EXPECT_EQ(step.allCopiesAllowed, allowed);
        }
    }
    // A copy that stays without a recorded identity keeps nothing, but the group is not one
    // the user chose whole.
    auto withUnrecorded = groups;
    withUnrecorded[0].push_back({"/d/x", nullptr, false});
    const auto steps = RemovalPlan::make(items, withUnrecorded, true);
    EXPECT_FALSE(steps[0].allCopiesAllowed);
    EXPECT_TRUE(steps[0].keepers.empty());
}

} // namespace
