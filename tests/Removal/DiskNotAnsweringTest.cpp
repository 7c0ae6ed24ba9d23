// A disk that stops answering in the middle of a removal (the tests' own FUSE disk, stalled
// until the test lets it go): the copy there is reported not removed, as on a disk that does
// not answer, the run goes on with the next copy and ends, and nothing waits for the disk,
// neither the run nor the main thread. Once the disk answers again, nothing more of the
// copy goes, and nothing is left hidden. By the application itself and through the tool.
#include "ClaimedRemovalFixture.h"
#include "StallingDisk.h"

#include "Removal/NotRemovedReason.h"

#include <QTemporaryDir>

#include <unistd.h>

namespace {

using namespace ClaimedRemovalSupport;
using DiskNotAnsweringTest = ClaimedRemovalFixture;

TEST_P(DiskNotAnsweringTest, TheRunGoesOnWithoutTheCopyOfADiskThatStoppedAnswering) {
    const std::string name = "BothWays/DiskNotAnsweringTest.DISABLED_Child/" +
                             nameOf(::testing::TestParamInfo<Way>(GetParam(), 0));
    expectChildPasses(name);
}

TEST_P(DiskNotAnsweringTest, DISABLED_Child) {
    // The copies on the disk that stops: a file and a folder, each with a copy kept on the
    // home disk. The control goes after them (the shortest path).
    QTemporaryDir backing(tempHome() + "/backing-XXXXXX");
    ASSERT_TRUE(backing.isValid());
    const QByteArray real = QFile::encodeName(backing.path());
    ASSERT_TRUE(TestSupport::writeFile(real + "/photo.jpg", QByteArray(6000, 'p')));
    write("keep/photo.jpg", QByteArray(6000, 'p'));
    for (int i = 0; i < 20; ++i) {
        const QByteArray contents = "song " + QByteArray::number(i);
        ASSERT_TRUE(TestSupport::writeFile(real + "/album/f" + QByteArray::number(i), contents));
        write("keep/album/f" + QByteArray::number(i), contents);
    }
    // Something of its own, so the two folders are no copies of each other.
    write("keep/own.txt", "own");
    write("e/r", "control");
    write("e/s", "control");
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path("disk"))));
    StallingDisk disk(real, path("disk"));
    ASSERT_TRUE(disk.isMounted()) << "the FUSE disk could not be mounted";
    realScan();
    const Items items = choose({"disk/photo.jpg", "disk/album", "e/r"});
    ASSERT_EQ(items.size(), 3u);

    // The disk stops answering once the first of its copies has been checked, for good as
    // far as the run can tell.
    if (GetParam() == Way::Tool)
        m_files.refuseRemovalPrefix = m_root + "/";
    m_files.afterAttempt = [&](const QByteArray& attempted) {
        if (attempted.startsWith(path("disk/")))
            disk.stall();
    };
    constexpr std::chrono::milliseconds kGiveUpAfter(1500);
    m_tool.setNoAnswerTimeout(kGiveUpAfter);
    auto remover = DuplicatesRemover::create(m_files, &m_tool);
    remover->setNoAnswerTimeout(kGiveUpAfter);
    m_listener = std::make_shared<RecordingListener>();
    // The main thread never sends the disk a request (it would be failed, and counted).
    disk.watch(pid_t(::gettid()));
    start(remover, items, m_listener, false, false);
    // The tool that met the stopped disk first (another takes the copies after it).
    pid_t firstTool = 0;
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            if (GetParam() == Way::Tool && firstTool == 0)
                firstTool = runningTool();
            return m_listener->finished;
        },
        20000))
        << "the run waited for the disk";
    EXPECT_GT(disk.held(), 0) << "the disk was still stopped when the run ended";
    EXPECT_FALSE(disk.timedOut());
    EXPECT_EQ(disk.watchedRequests(), 0) << "the main thread asked the stopped disk";
    disk.watch(0);

    for (const QByteArray copy : {"disk/photo.jpg", "disk/album"}) {
        const NotRemovedInfo* info = infoOf(*remover, path(copy));
        ASSERT_TRUE(info) << copy.constData();
        EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::NotAnswering)
            << copy.constData();
        EXPECT_FALSE(info->partlyRemoved);
    }
    EXPECT_FALSE(exists("e/r")) << "the run went on with the next copy";
    EXPECT_EQ(m_listener->removedCount(), 1u);
    EXPECT_EQ(remover->getTotalRemovedSize(), 7u);

    // The disk answers again: what waited on it removes nothing, and gives back what it took.
    m_files.afterAttempt = nullptr;
    disk.release();
    ASSERT_TRUE(TestSupport::waitFor([] { return Dispatch::waitUntilIdle(0); }, 20000));
    if (GetParam() == Way::Tool) {
        ASSERT_GT(firstTool, 0);
        const auto ended = [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(firstTool));
            return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        };
        ASSERT_TRUE(TestSupport::waitFor(ended, 20000)) << "the tool ends once its disk answers";
    }
    EXPECT_EQ(readAll(real + "/photo.jpg"), QByteArray(6000, 'p'));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(readAll(real + "/album/f" + QByteArray::number(i)),
                  "song " + QByteArray::number(i));
    EXPECT_TRUE(claimNamesIn(real).isEmpty());
    expectEveryGroupKeepsARealCopy();
}

INSTANTIATE_TEST_SUITE_P(BothWays, DiskNotAnsweringTest,
                         ::testing::Values(Way::Application, Way::Tool), nameOf);

} // namespace
