#include "Walker/FolderDescriptors.h"

#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Platform/ReadOnlyFile.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(FolderDescriptorsTest, KeepsTheFoldersUsedLastAndHeldOnesStayOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto tree = ScanTree::create();
    VolumeSystemItem* root =
        VolumeSystemItem::initWithPath(*tree, QFile::encodeName(dir.path()), 0, 0);
    auto folder = [&](const char* name) {
        FolderSystemItem* made =
            FolderSystemItem::initWithPathSize(*tree, name, root, 0, false, 0, false, 0);
        EXPECT_TRUE(TestSupport::writeFile(made->path() + "/f", name));
        return made;
    };
    FolderSystemItem* a = folder("a");
    FolderSystemItem* b = folder("b");
    FolderSystemItem* c = folder("c");
    FolderSystemItem* missing =
        FolderSystemItem::initWithPathSize(*tree, "missing", root, 0, false, 0, false, 0);

    FolderDescriptors folders(2);
    const auto heldA = folders.descriptorOf(a);
    const auto heldB = folders.descriptorOf(b);
    ASSERT_TRUE(heldA && heldB);
    EXPECT_EQ(folders.descriptorOf(a), heldA); // kept, and now used last
    EXPECT_NE(folders.descriptorOf(c), nullptr);
    EXPECT_EQ(folders.openCount(), 2u);
    EXPECT_EQ(folders.descriptorOf(a), heldA);
    // b left the set for c, yet the holder's descriptor still finds its files.
    const ReadOnlyFile inB(heldB->fd(), "f");
    ASSERT_TRUE(inB.isOpen());
    char text[8] = {};
    EXPECT_EQ(inB.readAt(text, sizeof text, 0), 1);
    EXPECT_EQ(text[0], 'b');
    // Asked again, b is opened anew.
    EXPECT_NE(folders.descriptorOf(b), heldB);
    EXPECT_EQ(folders.openCount(), 2u);

    EXPECT_EQ(folders.descriptorOf(missing), nullptr);
    EXPECT_EQ(folders.descriptorOf(nullptr), nullptr);
    EXPECT_EQ(FolderDescriptors(0).descriptorOf(a), nullptr);
}

TEST(FolderDescriptorsTest, AFolderReopenedByItsPathIsUsedOnlyWhileItIsTheFolderWalked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path());
    auto tree = ScanTree::create();
    VolumeSystemItem* root = VolumeSystemItem::initWithPath(*tree, base, 0, 0);
    auto walked = [&](const char* name) {
        FolderSystemItem* made =
            FolderSystemItem::initWithPathSize(*tree, name, root, 0, false, 0, false, 0);
        EXPECT_TRUE(TestSupport::writeFile(made->path() + "/f", "walked"));
        struct stat info {};
        EXPECT_EQ(::stat(made->path().constData(), &info), 0);
        made->setWalkedIdentity(info.st_dev, info.st_ino);
        return made;
    };
    FolderSystemItem* kept = walked("kept");
    FolderSystemItem* swapped = walked("swapped");
    ASSERT_TRUE(TestSupport::writeFile(base + "/other/f", "other"));

    // One place only: each folder asked for closes the one before.
    FolderDescriptors folders(1);
    bool replaced = true;
    ASSERT_NE(folders.descriptorOf(swapped, &replaced), nullptr);
    EXPECT_FALSE(replaced);
    ASSERT_NE(folders.descriptorOf(kept), nullptr);
    // Another folder takes the walked one's place while it is closed.
    ASSERT_EQ(::rename((base + "/swapped").constData(), (base + "/old").constData()), 0);
    ASSERT_EQ(::rename((base + "/other").constData(), (base + "/swapped").constData()), 0);
    EXPECT_EQ(folders.descriptorOf(swapped, &replaced), nullptr);
    EXPECT_TRUE(replaced);
    // The walked folder back in its place is used again; the untouched one always was.
    ASSERT_EQ(::rename((base + "/swapped").constData(), (base + "/other").constData()), 0);
    ASSERT_EQ(::rename((base + "/old").constData(), (base + "/swapped").constData()), 0);
    EXPECT_NE(folders.descriptorOf(swapped, &replaced), nullptr);
    EXPECT_FALSE(replaced);
    EXPECT_NE(folders.descriptorOf(kept, &replaced), nullptr);
    EXPECT_FALSE(replaced);
}

// Two chains of nested folders deeper than a path may be long, A and B, with the same names.
// A folder far below every open one is opened in steps, which are kept for the folders near
// it; what is opened is where the path leads, so once A and B have swapped places a fresh
// set finds B's folders on A's paths and opens none of them, nor keeps any step through them.
TEST(FolderDescriptorsTest, FoldersNestedBeyondALongPathAreOpenedInStepsWhereTheirPathsLead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path());
    constexpr int kDepth = 150;
    const QByteArray name(40, 'n');
    ASSERT_GT(base.size() + kDepth * (name.size() + 1), PATH_MAX);
    auto tree = ScanTree::create();
    VolumeSystemItem* root = VolumeSystemItem::initWithPath(*tree, base, 0, 0);
    struct stat info {};
    ASSERT_EQ(::stat(base.constData(), &info), 0);
    root->setWalkedIdentity(info.st_dev, info.st_ino);
    // The chain below `top`, top first, each folder with the identity it has on disk.
    const auto chain = [&](const char* top) {
        std::vector<FolderSystemItem*> folders;
        FolderSystemItem* above = root;
        int fd = ::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level <= kDepth && fd >= 0; ++level) {
            const QByteArray folderName = level == 0 ? QByteArray(top) : name;
            EXPECT_EQ(::mkdirat(fd, folderName.constData(), 0755), 0);
            const int next = ::openat(fd, folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            EXPECT_EQ(::fstat(fd, &info), 0);
            above =
                FolderSystemItem::initWithPathSize(*tree, folderName, above, 0, false, 0, false, 0);
            above->setWalkedIdentity(info.st_dev, info.st_ino);
            folders.push_back(above);
        }
        ::close(fd);
        return folders;
    };
    const std::vector<FolderSystemItem*> a = chain("A");
    const std::vector<FolderSystemItem*> b = chain("B");
    ASSERT_EQ(a.size(), std::size_t(kDepth + 1));
    ASSERT_EQ(b.size(), std::size_t(kDepth + 1));
    const auto isWalked = [&](const FolderDescriptors::Descriptor& opened,
                              const FolderSystemItem* folder) {
        struct stat found {};
        return ::fstat(opened.fd(), &found) == 0 &&
               std::uint64_t(found.st_dev) == folder->walkedDevice() &&
               std::uint64_t(found.st_ino) == folder->walkedInode();
    };

    FolderDescriptors folders(4096);
    bool replaced = true;
    const auto deepest = folders.descriptorOf(a.back(), &replaced);
    ASSERT_NE(deepest, nullptr);
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(isWalked(*deepest, a.back()));
    // The root, a step every kStepNames names, and the folder itself.
    const std::size_t steps = std::size_t(kDepth + 1) / FolderDescriptors::kStepNames;
    EXPECT_EQ(folders.openCount(), 2 + steps);
    // A folder between the steps is opened from the step above it.
    const auto middle = folders.descriptorOf(a[kDepth / 2]);
    ASSERT_NE(middle, nullptr);
    EXPECT_TRUE(isWalked(*middle, a[kDepth / 2]));
    EXPECT_EQ(folders.openCount(), 3 + steps);

    const QByteArray pathA = base + "/A";
    const QByteArray pathB = base + "/B";
    const QByteArray aside = base + "/aside";
    ASSERT_EQ(std::rename(pathA.constData(), aside.constData()), 0);
    ASSERT_EQ(std::rename(pathB.constData(), pathA.constData()), 0);
    ASSERT_EQ(std::rename(aside.constData(), pathB.constData()), 0);
    FolderDescriptors fresh(4096);
    for (const FolderSystemItem* folder : {a.back(), a[kDepth / 2], b.back()}) {
        replaced = false;
        EXPECT_EQ(fresh.descriptorOf(folder, &replaced), nullptr);
        EXPECT_TRUE(replaced);
    }
    EXPECT_EQ(fresh.openCount(), 1u); // the root alone
}

} // namespace
