#include "ScanFixture.h"
#include "ScanResultListener.h"
#include "TestSupport.h"

#include "Platform/FileManager.h"
#include "Results/DuplicatesContainer.h"
#include "Scanner/FoldersScanner.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace ScanFixture;

// Real scans of trees holding what the walk makes no node for or does not enter: symbolic
// links, FIFOs, folders it may not read, mount points, Trash folders. A folder holding any of
// these is never identical to another (nor is any folder above it), its files still form
// groups, mounted disks are scanned, aliases are walked once and no Trash is ever read.

namespace {

const char* const kTreeVariable = "SORVANTA_UNSEEN_TREE";

using Groups = std::vector<std::vector<QByteArray>>;

struct Scan {
    std::shared_ptr<ScanResultListener> listener = std::make_shared<ScanResultListener>();
    std::shared_ptr<FoldersScanner> scanner;
};

// Scans `folders` with hidden files, every size compared, and waits for the result.
std::unique_ptr<Scan> scan(const QList<QByteArray>& folders) {
    auto result = std::make_unique<Scan>();
    result->scanner = FoldersScanner::create(folders, result->listener);
    result->scanner->includeHiddenFiles(true);
    result->scanner->startScanAndUseMinimalFileSize(0);
    if (!TestSupport::waitFor([&] { return result->listener->told == 1; }, 30000))
        return nullptr;
    return result;
}

bool hasGroup(const Groups& groups, std::vector<QByteArray> paths) {
    std::sort(paths.begin(), paths.end());
    return std::find(groups.begin(), groups.end(), paths) != groups.end();
}

// Whether any group holds a path that starts with `prefix`.
bool anyGroupHolds(const Groups& groups, const QByteArray& prefix) {
    return std::any_of(groups.begin(), groups.end(), [&](const auto& group) {
        return std::any_of(group.begin(), group.end(),
                           [&](const QByteArray& path) { return path.startsWith(prefix); });
    });
}

void write(const QByteArray& path, int seed) {
    ASSERT_TRUE(TestSupport::writeFile(path, content(seed, 5000)));
}

// Two parents, each holding X with the same two files: `name`1/X and `name`2/X (and their
// parents) are identical unless something the walk does not see is added to the second.
void writePair(const QByteArray& base, const QByteArray& name, int seed) {
    for (const char* side : {"1", "2"}) {
        write(base + "/" + name + side + "/X/a.dat", seed);
        write(base + "/" + name + side + "/X/b.dat", seed + 1);
    }
}

// The pair `name` is identical (both X and both parents) or not at all, and its files form
// their groups either way.
void expectPair(const Groups& groups, const QByteArray& base, const QByteArray& name,
                bool identical) {
    const QByteArray one = base + "/" + name + "1";
    const QByteArray two = base + "/" + name + "2";
    EXPECT_EQ(hasGroup(groups, {one, two}), identical) << name.constData();
    EXPECT_EQ(hasGroup(groups, {one + "/X", two + "/X"}), identical) << name.constData();
    EXPECT_TRUE(hasGroup(groups, {one + "/X/a.dat", two + "/X/a.dat"})) << name.constData();
}

class UnseenContentScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = QFile::encodeName(dir.path());
        // Open to the ordinary user that scans in a child.
        ASSERT_EQ(::chmod(base.constData(), 0755), 0);
    }
    QTemporaryDir dir;
    QByteArray base;
};

TEST_F(UnseenContentScanTest, FoldersDifferingByALinkOrAFifoAreNotIdentical) {
    writePair(base, "plain", 10);
    writePair(base, "link", 20);
    writePair(base, "fifo", 30);
    ASSERT_EQ(::symlink("a.dat", (base + "/link2/X/alias").constData()), 0);
    ASSERT_EQ(::mkfifo((base + "/fifo2/X/pipe").constData(), 0644), 0);

    const auto result = scan({base});
    ASSERT_TRUE(result);
    const Groups groups = groupPaths(*result->listener->container, true);
    expectPair(groups, base, "plain", true);
    expectPair(groups, base, "link", false);
    expectPair(groups, base, "fifo", false);
    // Nothing of these could not be read.
    EXPECT_EQ(result->scanner->getCountOfUnreadableFolders(), 0u);
}

TEST_F(UnseenContentScanTest, AFolderHoldingAnUnreadableSubfolderIsNotIdentical) {
    writePair(base, "plain", 10);
    writePair(base, "locked", 40);
    ASSERT_EQ(::mkdir((base + "/locked1/X/sub").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((base + "/locked2/X/sub").constData(), 0755), 0);
    write(base + "/locked2/X/sub/hidden-from-the-user.dat", 50);
    ASSERT_EQ(::chmod((base + "/locked2/X/sub").constData(), 0), 0);
    if (::geteuid() != 0) {
        const auto result = scan({base});
        ::chmod((base + "/locked2/X/sub").constData(), 0755);
        ASSERT_TRUE(result);
        const Groups groups = groupPaths(*result->listener->container, true);
        expectPair(groups, base, "plain", true);
        expectPair(groups, base, "locked", false);
        EXPECT_EQ(result->scanner->getCountOfUnreadableFolders(), 1u);
        return;
    }
    // Root reads every folder: the scan runs as an ordinary user, in a child.
    const TestSupport::ChildTest child = TestSupport::runTestAsNobody(
        "UnseenContentScanTest.DISABLED_UnreadableSubfolderAsAnotherUser", {{kTreeVariable, base}});
    ::chmod((base + "/locked2/X/sub").constData(), 0755);
    ASSERT_TRUE(child.ran) << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// The child of the test above.
TEST_F(UnseenContentScanTest, DISABLED_UnreadableSubfolderAsAnotherUser) {
    const QByteArray tree = qgetenv(kTreeVariable);
    ASSERT_FALSE(tree.isEmpty());
    ASSERT_NE(::geteuid(), 0u);
    const auto result = scan({tree});
    ASSERT_TRUE(result);
    const Groups groups = groupPaths(*result->listener->container, true);
    expectPair(groups, tree, "plain", true);
    expectPair(groups, tree, "locked", false);
    EXPECT_EQ(result->scanner->getCountOfUnreadableFolders(), 1u);
}

TEST_F(UnseenContentScanTest, MountsAreEnteredOnceAndPseudoOnesMarkTheirFolders) {
    writePair(base, "plain", 10);
    writePair(base, "proc", 60);
    for (const char* folder :
         {"/proc1/X/m", "/proc2/X/m", "/vol", "/src", "/twice1", "/twice2", "/cyc/inner/back"})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(base + folder)));
    write(base + "/src/s1.dat", 70);
    write(base + "/cyc/c.dat", 71);
    write(base + "/cyc/inner/d.dat", 72);
    const TestSupport::ChildTest child = TestSupport::runTestWithMounts(
        "UnseenContentScanTest.DISABLED_MountsInAPrivateNamespace", {{kTreeVariable, base}},
        {
            // A pseudo file system is never entered: its folder is not wholly seen.
            {"proc", base + "/proc2/X/m", {}},
            // A disk (tmpfs stands in for one) is.
            {"tmpfs", base + "/vol", {}},
            // One folder under three names, and a folder mounted inside itself.
            {"bind", base + "/twice1", base + "/src"},
            {"bind", base + "/twice2", base + "/src"},
            {"bind", base + "/cyc/inner/back", base + "/cyc"},
        });
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// The child of the test above, in its private mount namespace.
TEST_F(UnseenContentScanTest, DISABLED_MountsInAPrivateNamespace) {
    const QByteArray tree = qgetenv(kTreeVariable);
    ASSERT_FALSE(tree.isEmpty());
    // Written here: the mounted file system exists only in this namespace. A volume's Trash
    // holds a copy that is never read, hidden files or not.
    write(tree + "/vol/one.dat", 80);
    write(tree + "/vol/sub/one-copy.dat", 80);
    write(tree + "/vol/.Trash-0/files/one.dat", 80);
    write(tree + "/vol/.Trash-1000/files/one.dat", 80);
    write(tree + "/vol/.Trash/0/files/one.dat", 80);

    const auto result = scan({tree});
    ASSERT_TRUE(result);
    const Groups groups = groupPaths(*result->listener->container, true);
    expectPair(groups, tree, "plain", true);
    expectPair(groups, tree, "proc", false);
    EXPECT_TRUE(hasGroup(groups, {tree + "/vol/one.dat", tree + "/vol/sub/one-copy.dat"}));
    EXPECT_FALSE(anyGroupHolds(groups, tree + "/vol/.Trash"));
    // Each aliased folder is walked once: its files have no copies.
    EXPECT_FALSE(anyGroupHolds(groups, tree + "/src"));
    EXPECT_FALSE(anyGroupHolds(groups, tree + "/twice"));
    EXPECT_FALSE(anyGroupHolds(groups, tree + "/cyc"));
    EXPECT_EQ(result->scanner->getCountOfScannedFiles(), 2u * 4 + 2 + 1 + 2);
}

// x, y and z alike (b.dat, sub/a.dat) in each of t, u and v, where in the child's namespace
// t/x/sub is a tmpfs, u/x/sub/a.dat a file bound from outside the scan and v/x/sub a folder
// bound from the same file system: all with the same content as the others.
TEST_F(UnseenContentScanTest, AFolderHoldingAMountPointIsNeverIdenticalAndItsFilesStillAre) {
    int seed = 110;
    for (const char* top : {"/t", "/u", "/v"}) {
        for (const char* side : {"/x", "/y", "/z"}) {
            write(base + top + side + "/b.dat", seed);
            if (top != QByteArray("/t") || side != QByteArray("/x"))
                write(base + top + side + "/sub/a.dat", seed + 1);
        }
        seed += 2;
    }
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(base + "/t/x/sub")));
    write(base + "/outside/a.dat", 113);     // as u's sub/a.dat
    write(base + "/outside/sub/a.dat", 115); // as v's
    const TestSupport::ChildTest child = TestSupport::runTestWithMounts(
        "UnseenContentScanTest.DISABLED_MountPointsInAPrivateNamespace", {{kTreeVariable, base}},
        {
            {"tmpfs", base + "/t/x/sub", {}},
            {"bind", base + "/u/x/sub/a.dat", base + "/outside/a.dat"},
            {"bind", base + "/v/x/sub", base + "/outside/sub"},
        });
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// The child of the test above.
TEST_F(UnseenContentScanTest, DISABLED_MountPointsInAPrivateNamespace) {
    const QByteArray tree = qgetenv(kTreeVariable);
    ASSERT_FALSE(tree.isEmpty());
    write(tree + "/t/x/sub/a.dat", 111); // on the tmpfs, which exists only here: as t's
    const auto result = scan({tree + "/t", tree + "/u", tree + "/v"});
    ASSERT_TRUE(result);
    Groups expected;
    for (const char* top : {"/t", "/u", "/v"}) {
        const QByteArray at = tree + top;
        // The mount point and the folder above it are in no folder group; the others are,
        // and every file is in its group.
        expected.push_back({at + "/x/b.dat", at + "/y/b.dat", at + "/z/b.dat"});
        expected.push_back({at + "/x/sub/a.dat", at + "/y/sub/a.dat", at + "/z/sub/a.dat"});
        expected.push_back({at + "/y", at + "/z"});
        expected.push_back({at + "/y/sub", at + "/z/sub"});
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(groupsText(groupPaths(*result->listener->container, true), tree),
              groupsText(expected, tree));
}

// Files whose size reads 0 but that hold bytes (here files of /proc bound into the tree):
// only a file that gives no byte is empty and grouped by its name.
TEST_F(UnseenContentScanTest, AFileOfSizeZeroIsEmptyOnlyWhenAReadGivesNoByte) {
    for (const char* file :
         {"/zero/x.txt", "/zero2/x.txt", "/empty/x.txt", "/e1/y.txt", "/e2/y.txt"})
        ASSERT_TRUE(TestSupport::writeFile(base + file, {}));
    const TestSupport::ChildTest child = TestSupport::runTestWithMounts(
        "UnseenContentScanTest.DISABLED_SizeZeroInAPrivateNamespace", {{kTreeVariable, base}},
        {
            {"bind", base + "/zero/x.txt", "/proc/sys/kernel/ostype"},
            {"bind", base + "/zero2/x.txt", "/proc/sys/kernel/osrelease"},
        });
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// The child of the test above.
TEST_F(UnseenContentScanTest, DISABLED_SizeZeroInAPrivateNamespace) {
    const QByteArray tree = qgetenv(kTreeVariable);
    ASSERT_FALSE(tree.isEmpty());
    struct stat info {};
    ASSERT_EQ(::stat((tree + "/zero/x.txt").constData(), &info), 0);
    ASSERT_EQ(info.st_size, 0); // as the file system says; a read gives its bytes
    const auto result = scan({tree});
    ASSERT_TRUE(result);
    // The real empty files still form their group (and so do their folders).
    const Groups expected{{tree + "/e1", tree + "/e2"}, {tree + "/e1/y.txt", tree + "/e2/y.txt"}};
    EXPECT_EQ(groupsText(groupPaths(*result->listener->container, true), tree),
              groupsText(expected, tree));
}

TEST_F(UnseenContentScanTest, TheHomeTrashIsNeverScanned) {
    const QByteArray trash = FileManager::homeTrashPath();
    const QByteArray data = trash.left(trash.lastIndexOf('/'));
    write(trash + "/files/kept-in-trash.dat", 90);
    write(data + "/unseen-test-original.dat", 90);
    const auto result = scan({data});
    ASSERT_TRUE(result);
    const Groups groups = groupPaths(*result->listener->container, true);
    EXPECT_FALSE(anyGroupHolds(groups, trash));
    EXPECT_FALSE(anyGroupHolds(groups, data + "/unseen-test-original.dat"));
    ASSERT_TRUE(TestSupport::removeTree(data + "/unseen-test-original.dat"));
    ASSERT_TRUE(TestSupport::emptyUserTrash());
}

} // namespace
