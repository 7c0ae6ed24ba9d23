// Removal runs over real scans of trees that hold hard links: the names of one file are one
// file. After a run the result is what a new scan of the tree shows (a file whose listed name
// went while another name stays keeps its group under that name), and the sizes count each
// file once, whatever its names: the groups' totals, the selected size, and what the run
// counts as cleaned, to the Trash and permanently alike.
#include "HardLinkFixture.h"

#include "Platform/AuthorizationManager.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesManager.h"

#include <QCoreApplication>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using HardLinks::clip;
using HardLinks::kClip;
using HardLinks::kControl;

class HardLinkRemovalTest : public HardLinkFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        HardLinkFixture::SetUp();
        m_toTrash = GetParam();
    }
};

INSTANTIATE_TEST_SUITE_P(TrashOrPermanently, HardLinkRemovalTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ToTrash" : "Permanently"; });

// Videos/clip-6.mp4 and "Desktop/clip-6 hardlink.mp4" are one file; the Downloads copy is a
// file of its own. The group lists the Desktop name (first in byte order); removing it frees
// nothing, and the Videos name and the Downloads copy are still a pair.
TEST_P(HardLinkRemovalTest, TheListedNameOfAFileWithAnotherNameLeavesItsGroupToThatName) {
    writeClipTree();
    realScan();
    const auto listed = item("Desktop/clip-6 hardlink.mp4");
    ASSERT_TRUE(listed);
    const auto group = listed->getGroup();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->getTotalCount(), 2u);
    EXPECT_EQ(group->getTotalSize(), 2 * kClip);

    EXPECT_EQ(removeAndCompare({"Desktop/clip-6 hardlink.mp4"}), 0u)
        << "a name whose file keeps another name frees nothing";
    EXPECT_EQ(m_leftUnderOtherNames, std::vector<QByteArray>{"Desktop/clip-6 hardlink.mp4"});
    expectClipGroupUnderItsOtherName();
}

// The listed name deleted by hand before the run reaches it: already gone, counted as
// nothing, and the file keeps its group under its other name all the same.
TEST_F(HardLinkFixture, AListedNameDeletedByHandLeavesItsGroupToTheOtherName) {
    writeClipTree();
    realScan();
    ASSERT_EQ(::unlink(path("Desktop/clip-6 hardlink.mp4").constData()), 0);
    m_namesChangedByHand = true;
    EXPECT_EQ(removeAndCompare({"Desktop/clip-6 hardlink.mp4"}), 0u);
    expectClipGroupUnderItsOtherName();
}

// x/one/a (70,000 bytes) is also named x/else/x; x/two/b is a copy of it. The three folders
// are alike, yet only 140,000 bytes lie on disk, and a run frees only what loses its last
// name.
struct FolderCase {
    const char* name;
    QList<QByteArray> removed;
    std::uint64_t freed;
    // The removed copies that keep their file on disk under another name.
    std::vector<QByteArray> leftUnderOtherNames;
};
void PrintTo(const FolderCase& folderCase, std::ostream* out) {
    *out << folderCase.name;
}

class HardLinkFolderRemovalTest
    : public HardLinkFixture,
      public ::testing::WithParamInterface<std::tuple<bool, FolderCase>> {
protected:
    void SetUp() override {
        HardLinkFixture::SetUp();
        m_toTrash = std::get<0>(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(
    Cases, HardLinkFolderRemovalTest,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(
                           // Its file keeps its name x/else/x.
                           FolderCase{"TheFolderHoldingTheOtherName", {"x/one"}, 0, {"x/one"}},
                           // The name standing for the file goes; x/one/a keeps the file's group.
                           FolderCase{"TheFolderHoldingTheListedName", {"x/else"}, 0, {"x/else"}},
                           // The real copy goes, and with it its file: x/one and x/else, which hold
                           // one file between them, are no copies of each other.
                           FolderCase{"TheFolderHoldingTheCopy", {"x/two"}, kClip, {}})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) ? "ToTrash_" : "Permanently_") +
               std::get<1>(info.param).name;
    });

TEST_P(HardLinkFolderRemovalTest, FiguresCountTheFileOnceAndTheResultIsANewScans) {
    write("x/one/a", clip());
    link("x/one/a", "x/else/x");
    write("x/two/b", clip());
    writeControl();
    realScan();
    const auto folder = item("x/one");
    ASSERT_TRUE(folder);
    const auto group = folder->getGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getTotalCount(), 3u);
    EXPECT_EQ(group->getTotalSize(), 2 * kClip) << "one file under two names is counted once";
    EXPECT_EQ(group->getNotRemovedSize(), kClip);
    EXPECT_EQ(group->getSizeThatCanBeRemoved(), kClip);
    EXPECT_EQ(m_container->getCategoryWithType(6)->getTotalSize(), 2 * kClip);
    EXPECT_EQ(m_container->getAllFilesSize(), 2 * kClip + 2 * kControl);

    // Both names selected: the selection holds the file once.
    ASSERT_TRUE(item("x/one")->selectItemForced(false));
    ASSERT_TRUE(item("x/else")->selectItemForced(false));
    EXPECT_EQ(group->getSelectedSize(), kClip);
    EXPECT_EQ(m_container->getRemoveListTotalSize(), kClip);
    item("x/one")->deselectItem();
    item("x/else")->deselectItem();
    EXPECT_EQ(group->getSelectedSize(), 0u);

    const FolderCase& folderCase = std::get<1>(GetParam());
    EXPECT_EQ(removeAndCompare(folderCase.removed), folderCase.freed);
    EXPECT_EQ(m_leftUnderOtherNames, folderCase.leftUnderOtherNames);
}

// Moving a name to the Trash keeps its file on disk: the file counts as cleaned with the
// move of its last name, when the Trash holds all of them (moving a folder leaves the change
// times of what it holds alone, so both names go in one run).
TEST_F(HardLinkFixture, BothNamesOfAFileMovedToTheTrashCountItOnce) {
    write("x/one/a", clip());
    link("x/one/a", "x/else/x");
    write("x/two/b", clip());
    writeControl();
    realScan();
    EXPECT_EQ(removeAndCompare({"x/one", "x/else"}), kClip);
    // The first of the two went while the other still held the file.
    EXPECT_EQ(m_leftUnderOtherNames, std::vector<QByteArray>{"x/else"});
}

// The other name of a file went to the Trash before this start (by this application before
// it was last started, or by a file manager): the Trash itself says so, so the move of the
// last name counts the file as cleaned, and nothing is said to stay under another name.
TEST_F(HardLinkFixture, ANameTrashedBeforeThisStartCountsWithTheLastName) {
    writeClipTree();
    FileError error;
    ASSERT_TRUE(FileManager::defaultManager().trashItemAtPath(path("Videos/clip-6.mp4"), &error))
        << error.description.toStdString();
    realScan();
    EXPECT_EQ(removeAndCompare({"Desktop/clip-6 hardlink.mp4"}), kClip);
    EXPECT_TRUE(m_leftUnderOtherNames.empty());
}

// A folder holding three names of one file, and a copy of it: each folder holds one file.
TEST_F(HardLinkFixture, AFolderHoldingSeveralNamesOfOneFileCountsItOnce) {
    for (const QByteArray folder : {"1", "2"}) {
        write(folder + "/a", clip());
        link(folder + "/a", folder + "/link1");
        link(folder + "/a", folder + "/link2");
    }
    m_container = scanRoot();
    ASSERT_TRUE(m_container);
    const auto folder = item("1");
    ASSERT_TRUE(folder && folder->getGroup());
    EXPECT_EQ(folder->getGroup()->getTotalSize(), 2 * kClip);
    EXPECT_EQ(folder->getGroup()->getSizeThatCanBeRemoved(), kClip);
    ASSERT_TRUE(folder->selectItemForced(false));
    EXPECT_EQ(folder->getGroup()->getSelectedSize(), kClip);
    EXPECT_EQ(m_container->getRemoveListTotalSize(), kClip);
}

// x/one and x/two are names of one file, x/else a copy of its own. Removing a name changes
// the file's change time; the remover made that change itself, so the names that stay are
// still the file the scan compared, and a later run (without a new scan) takes or keeps them.
struct LaterRunCase {
    const char* name;
    QByteArray removed; // by the second run
    QByteArray kept;
};
void PrintTo(const LaterRunCase& laterRun, std::ostream* out) {
    *out << laterRun.name;
}

using HardLinks::Way;

class NameLeftByAnEarlierRunTest
    : public HardLinkFixture,
      public ::testing::WithParamInterface<std::tuple<Way, LaterRunCase>> {
protected:
    void SetUp() override {
        HardLinkFixture::SetUp();
        useWay(std::get<0>(GetParam()));
    }
    // The first run: x/one (the name standing for the file) goes, x/two takes its place.
    void removeFirstName() {
        write("x/one", clip());
        link("x/one", "x/two");
        write("x/else", clip());
        realScan();
        const auto listed = item("x/one");
        ASSERT_TRUE(listed && listed->getGroup());
        ASSERT_EQ(listed->getGroup()->getTotalCount(), 2u);
        const auto first = runOn({"x/one"});
        ASSERT_TRUE(first->getNotRemovedInfo());
        EXPECT_TRUE(first->getNotRemovedInfo()->empty());
        EXPECT_FALSE(exists("x/one"));
        EXPECT_EQ(first->getTotalRemovedSize(), 0u) << "the file keeps its name x/two";
        const auto successor = item("x/two");
        ASSERT_TRUE(successor && successor->getGroup()) << "x/two stands for the file now";
        EXPECT_EQ(successor->getGroup()->getTotalCount(), 2u);
    }
};

INSTANTIATE_TEST_SUITE_P(
    Cases, NameLeftByAnEarlierRunTest,
    ::testing::Combine(::testing::Values(Way::ToTrash, Way::Permanently, Way::ByTheTool),
                       ::testing::Values(
                           // The file's last name goes: now its bytes are freed.
                           LaterRunCase{"TheOtherName", "x/two", "x/else"},
                           // The name left by the first run is the copy that stays.
                           LaterRunCase{"TheCopyKeepingTheOtherName", "x/else", "x/two"})),
    [](const auto& info) {
        const Way way = std::get<0>(info.param);
        return std::string(way == Way::ToTrash       ? "ToTrash_"
                           : way == Way::Permanently ? "Permanently_"
                                                     : "ByTheTool_") +
               std::get<1>(info.param).name;
    });

TEST_P(NameLeftByAnEarlierRunTest, ALaterRunTakesOrKeepsIt) {
    removeFirstName();
    const LaterRunCase& laterRun = std::get<1>(GetParam());
    const auto second = runOn({laterRun.removed});
    const auto notRemoved = second->getNotRemovedInfo();
    ASSERT_TRUE(notRemoved);
    for (const NotRemovedInfo& info : *notRemoved)
        ADD_FAILURE() << "not removed: " << info.item->getFileItemPath().constData() << ": "
                      << (info.error ? info.error->description.toStdString() : "no error");
    EXPECT_FALSE(exists(laterRun.removed));
    EXPECT_EQ(contents(laterRun.kept), clip());
    // Its last name outside the Trash went: the whole file counts as cleaned.
    EXPECT_EQ(second->getTotalRemovedSize(), kClip);
    EXPECT_TRUE(second->getLinkedRemovalInfo() && second->getLinkedRemovalInfo()->empty());
}

// The control: the name left by the first run is written over (the same size, its times put
// back) before the second run. It is not what the scan compared any more: it is neither
// removed nor taken as the copy that stays, and it keeps what was written.
TEST_P(NameLeftByAnEarlierRunTest, RewrittenSinceItIsRefused) {
    removeFirstName();
    struct stat before {};
    ASSERT_EQ(::lstat(path("x/two").constData(), &before), 0);
    QByteArray other = clip();
    other[200] = 'y';
    write("x/two", other);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("x/two").constData(), times, AT_SYMLINK_NOFOLLOW), 0);

    const LaterRunCase& laterRun = std::get<1>(GetParam());
    const auto second = runOn({laterRun.removed});
    const auto notRemoved = second->getNotRemovedInfo();
    ASSERT_TRUE(notRemoved);
    ASSERT_EQ(notRemoved->size(), 1u);
    const NotRemovedInfo& info = notRemoved->front();
    ASSERT_TRUE(info.error);
    EXPECT_EQ(info.error->code, laterRun.removed == "x/two"
                                    ? DuplicatesRemover::FileChangedAfterScanError
                                    : DuplicatesRemover::KeptCopyChangedError);
    EXPECT_EQ(contents("x/two"), other);
    EXPECT_EQ(contents("x/else"), clip());
    EXPECT_EQ(second->getTotalRemovedSize(), 0u);
}

// a/keep is also named d/one/a, inside a folder that has a copy, d/two; b/copy and d/two/a
// are copies of the file. The first run deletes the folder d/one, and with it a name of the
// file: the file's change time moves. The second run removes b/copy and d/two/a: a/keep is
// the copy that stays, still the file the scan compared.
TEST_F(HardLinkFixture, AFileWhoseOtherNameWentWithAFolderStillCountsAsTheCopyThatStays) {
    m_toTrash = false;
    write("a/keep", clip());
    link("a/keep", "d/one/a");
    write("d/one/notes.txt", "notes");
    write("d/two/a", clip());
    write("d/two/notes.txt", "notes");
    write("b/copy", clip());
    // So that the folders a and b are no copies of each other.
    write("a/todo.txt", "a");
    write("b/todo.txt", "b");
    realScan();
    const auto folder = item("d/one");
    ASSERT_TRUE(folder && folder->getGroup());
    const auto folderGroup = folder->getGroup()->getGroupID();
    ASSERT_TRUE(folder->selectItemForced(false));
    auto first = DuplicatesRemover::create();
    run(first, m_container->buildRemoveList(), std::make_shared<RecordingListener>(), false, false);
    ASSERT_TRUE(first->getNotRemovedInfo());
    EXPECT_TRUE(first->getNotRemovedInfo()->empty());
    ASSERT_FALSE(exists("d/one"));
    // d/two is no folder copy any more: what must stay of its group is the file.
    m_groupContents.insert(QString::number(folderGroup), "file:" + clip());

    const auto kept = item("a/keep");
    ASSERT_TRUE(kept && kept->getGroup());
    for (const QByteArray r : {"b/copy", "d/two/a"}) {
        const auto copy = item(r);
        ASSERT_TRUE(copy && copy->getGroup() == kept->getGroup()) << r.constData();
        ASSERT_TRUE(copy->selectItemForced(false)) << r.constData();
    }
    auto second = DuplicatesRemover::create();
    run(second, m_container->buildRemoveList(), std::make_shared<RecordingListener>(), false,
        false);
    const auto notRemoved = second->getNotRemovedInfo();
    ASSERT_TRUE(notRemoved);
    for (const NotRemovedInfo& info : *notRemoved)
        ADD_FAILURE() << "not removed: " << info.item->getFileItemPath().constData() << ": "
                      << (info.error ? info.error->description.toStdString() : "no error");
    EXPECT_FALSE(exists("b/copy"));
    EXPECT_FALSE(exists("d/two/a"));
    EXPECT_TRUE(exists("a/keep"));
    EXPECT_EQ(second->getTotalRemovedSize(), 2 * kClip);
}

} // namespace
