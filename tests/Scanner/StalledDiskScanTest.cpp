#include "ScanFixture.h"
#include "ScanResultListener.h"
#include "StallingDisk.h"
#include "TestSupport.h"

#include "Results/DuplicatesContainer.h"
#include "Scanner/FoldersScanner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>

using namespace ScanFixture;

// Scans of disks that slow down, stall, or leave the scan few descriptors: a stop is
// answered at once, a stopped scan never holds a later one, and a low limit of open files
// loses no copy.

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Scan {
    std::shared_ptr<ScanResultListener> listener = std::make_shared<ScanResultListener>();
    std::shared_ptr<FoldersScanner> scanner;
};

std::unique_ptr<Scan> startScan(const QByteArray& folder) {
    auto scan = std::make_unique<Scan>();
    scan->scanner = FoldersScanner::create({folder}, scan->listener);
    scan->scanner->startScanAndUseMinimalFileSize(0);
    return scan;
}

// A small folder on the local disk holding one pair of copies: its scan takes moments.
QByteArray smallFolder(const QTemporaryDir& dir) {
    const QByteArray path = QFile::encodeName(dir.path()) + "/small";
    EXPECT_TRUE(TestSupport::writeFile(path + "/a.txt", content(1, 3000)));
    EXPECT_TRUE(TestSupport::writeFile(path + "/b.txt", content(1, 3000)));
    return path;
}

// Runs `child` in a private mount namespace, where it mounts its own stalling disk.
void runInChild(const char* child) {
    const TestSupport::ChildTest run = TestSupport::runTestWithMounts(child, {}, {});
    if (!run.ran)
        GTEST_SKIP() << run.whyNot.toStdString();
    if (run.exitCode == 0 && run.output.contains("[  SKIPPED ]"))
        GTEST_SKIP() << "no FUSE file system can be mounted here";
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
}

} // namespace

TEST(StalledDiskScanTest, AStoppedWalkEndsAndTheNextScanNeverWaitsForIt) {
    runInChild("StalledDiskScanTest.DISABLED_StoppedWalkChild");
}

TEST(StalledDiskScanTest, AStopWhileReadsStallIsAnsweredAndLaterScansGetTheirThreads) {
    runInChild("StalledDiskScanTest.DISABLED_StalledReadsChild");
}

// A disk of 1,000 folders whose listings take 40 ms each, slow, then hung.
TEST(StalledDiskScanTest, DISABLED_StoppedWalkChild) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray backing = QFile::encodeName(dir.path()) + "/backing";
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(TestSupport::writeFile(backing + "/d" + QByteArray::number(i) + "/f.txt",
                                           content(i, 100 + i)));
    const QByteArray mounted = QFile::encodeName(dir.path()) + "/disk";
    ASSERT_EQ(::mkdir(mounted.constData(), 0755), 0);
    const QByteArray small = smallFolder(dir);
    StallingDisk disk(backing, mounted);
    if (!disk.isMounted())
        GTEST_SKIP() << "no FUSE file system can be mounted here";
    disk.setListingDelay(40);

    for (const bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "hung disk" : "slow disk");
        const auto slow = startScan(mounted);
        TestSupport::spinFor(1000);
        ASSERT_EQ(slow->scanner->getCurrentState(), FoldersScannerStateWalking);
        if (hung) {
            // Every walker waits in a listing that does not come back.
            disk.stall();
            ASSERT_TRUE(TestSupport::waitFor([&] { return disk.held() > 0; }));
        }
        const int listedAtStop = disk.listings();
        slow->scanner->stop();

        // The next scan runs at once, beside the walk that may still be in the disk.
        const Clock::time_point next = Clock::now();
        const auto quick = startScan(small);
        ASSERT_TRUE(TestSupport::waitFor([&] { return quick->listener->told == 1; }, 10000));
        EXPECT_LT(secondsSince(next), 3.0);
        EXPECT_EQ(quick->listener->container->getAllFilesGroups().size(), 1u);

        // The stopped walk lists at most the folder each walker was in.
        disk.release();
        TestSupport::spinFor(1500);
        const int listedAfter = disk.listings();
        TestSupport::spinFor(1000);
        EXPECT_EQ(disk.listings(), listedAfter) << "the stopped walk still lists";
        EXPECT_LE(listedAfter - listedAtStop, 8);
        EXPECT_EQ(slow->listener->told, 0);
        EXPECT_FALSE(disk.timedOut());
    }
}

// Sixteen files whose reads stall, in four sets of 1 MiB files (each set compared on its own,
// so together they could take every digest thread).
TEST(StalledDiskScanTest, DISABLED_StalledReadsChild) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray backing = QFile::encodeName(dir.path()) + "/backing";
    for (int set = 0; set < 4; ++set) {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(TestSupport::writeFile(backing + "/s" + QByteArray::number(set) + "/f" +
                                                   QByteArray::number(i) + ".bin",
                                               content(set, 1024 * 1024 + set)));
    }
    const QByteArray mounted = QFile::encodeName(dir.path()) + "/disk";
    ASSERT_EQ(::mkdir(mounted.constData(), 0755), 0);
    const QByteArray small = smallFolder(dir);
    StallingDisk disk(backing, mounted);
    if (!disk.isMounted())
        GTEST_SKIP() << "no FUSE file system can be mounted here";

    // The folders still list; opening and reading a file waits.
    disk.stall(StallingDisk::Requests::FileContents);
    const auto stalled = startScan(mounted);
    ASSERT_TRUE(TestSupport::waitFor([&] { return disk.held() >= 8; }, 10000)) << disk.held();
    const Clock::time_point stop = Clock::now();
    stalled->scanner->stop();
    ASSERT_TRUE(TestSupport::waitFor([&] { return stalled->listener->told == 1; }, 10000));
    EXPECT_LT(secondsSince(stop), 3.0);
    // What was finished: nothing of the stalled disk; its stalled files are counted and
    // named.
    EXPECT_TRUE(stalled->listener->container->getAllFilesGroups().empty());
    const UnreadableItems unread = stalled->listener->container->getUnreadableItems();
    EXPECT_GE(unread.files, 8u);
    EXPECT_EQ(unread.paths.size(), unread.files);
    for (const QByteArray& path : unread.paths)
        EXPECT_TRUE(path.startsWith(mounted + "/s")) << path.constData();

    // The reads of the stopped scan still wait in the disk; the next scan is not held.
    ASSERT_GT(disk.held(), 0);
    const Clock::time_point next = Clock::now();
    const auto quick = startScan(small);
    ASSERT_TRUE(TestSupport::waitFor([&] { return quick->listener->told == 1; }, 10000));
    EXPECT_LT(secondsSince(next), 3.0);
    EXPECT_EQ(quick->listener->container->getAllFilesGroups().size(), 1u);
    EXPECT_GT(disk.held(), 0);

    disk.release();
    EXPECT_FALSE(disk.timedOut());
    // The stopped reads end once the disk answers, and add nothing to the result.
    ASSERT_TRUE(TestSupport::waitFor([&] { return disk.held() == 0; }));
    TestSupport::spinFor(500);
    EXPECT_TRUE(stalled->listener->container->getAllFilesGroups().empty());
}

namespace {

const char* const kLimitTreeVariable = "SORVANTA_LIMIT_TREE";
const char* const kLimitGroupsVariable = "SORVANTA_LIMIT_GROUPS";

// 300 folders of ten files of sizes from a narrow range (so most sets span many folders),
// one in four a copy of a file of another folder.
void writeManyFolders(const QByteArray& root) {
    for (int folder = 0; folder < 300; ++folder) {
        for (int i = 0; i < 10; ++i) {
            const int n = folder * 10 + i;
            const int seed = n % 4 == 0 ? n / 4 % 200 : 1000 + n;
            ASSERT_TRUE(TestSupport::writeFile(root + "/d" + QByteArray::number(folder) + "/f" +
                                                   QByteArray::number(i) + ".dat",
                                               content(seed, 2000 + seed % 40)));
        }
    }
}

// One group a line, its paths separated by spaces.
QByteArray linesOf(const std::vector<std::vector<QByteArray>>& groups) {
    QByteArray lines;
    for (const auto& group : groups)
        lines += QList<QByteArray>(group.begin(), group.end()).join(' ') + '\n';
    return lines;
}

std::vector<std::vector<QByteArray>> scanGroups(const QByteArray& root, UnreadableItems& unread) {
    auto scan = startScan(root);
    if (!TestSupport::waitFor([&] { return scan->listener->told == 1; }, 60000))
        return {};
    unread = scan->listener->container->getUnreadableItems();
    return groupPaths(*scan->listener->container);
}

} // namespace

TEST(LowDescriptorLimitScanTest, SixtyFourOpenFilesFindTheSameGroups) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path()) + "/tree";
    writeManyFolders(root);
    UnreadableItems unread;
    const auto groups = scanGroups(root, unread);
    ASSERT_GT(groups.size(), 100u);
    EXPECT_EQ(unread.count(), 0u);

    const QByteArray written = QFile::encodeName(dir.path()) + "/groups.txt";
    const TestSupport::ChildTest child = TestSupport::runTestWithMounts(
        "LowDescriptorLimitScanTest.DISABLED_Child",
        {{kLimitTreeVariable, root}, {kLimitGroupsVariable, written}}, {});
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    ASSERT_EQ(child.exitCode, 0) << child.output.constData();
    QFile file(QFile::decodeName(written));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray limited = file.readAll();
    EXPECT_EQ(limited.count('\n'), qsizetype(groups.size()));
    EXPECT_TRUE(limited == linesOf(groups)) << limited.constData();
}

// The child of the test above: the scan under a limit of 64 open files.
TEST(LowDescriptorLimitScanTest, DISABLED_Child) {
    const QByteArray root = qgetenv(kLimitTreeVariable);
    const QByteArray written = qgetenv(kLimitGroupsVariable);
    ASSERT_FALSE(root.isEmpty());
    const rlimit limit{64, 64};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    UnreadableItems unread;
    const auto groups = scanGroups(root, unread);
    // Every file was read: none had to be left out for want of a descriptor.
    EXPECT_EQ(unread.count(), 0u);
    QFile out(QFile::decodeName(written));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(linesOf(groups));
}
