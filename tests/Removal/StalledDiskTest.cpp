// Removals on a disk that answers slowly, or stops answering at a chosen moment (the tests'
// own FUSE disk): a disk that answers every request within the time allowed is never given
// up; once a copy is given up and reported not removed, nothing of it goes afterwards, what
// was set aside gets its name back (at once when its disk answers, else when it does, with
// the report saying where it lies); a kept copy's disk that stops answering after the claim
// leaves the chosen copy back under its name when the run goes on; a folder copy whose disk
// stops part-way is reported partly removed, with what is left, and leaves the result. By the
// application itself and, where it applies, through the privileged tool. Each test runs in a
// child with a private mount namespace, where the disk is mounted.
#include "ClaimedRemovalFixture.h"
#include "StallingDisk.h"

#include "Removal/NotRemovedReason.h"

#include <QTemporaryDir>

#include <chrono>
#include <unistd.h>

namespace {

using namespace ClaimedRemovalSupport;

class StalledDiskTest : public ClaimedRemovalFixture {
protected:
    // Runs this test's disabled `child` in a child process with mounts of its own.
    void runChild(const char* suite, const char* child) {
        const std::string name = std::string(suite) + "." + child + "/" +
                                 nameOf(::testing::TestParamInfo<Way>(GetParam(), 0));
        expectChildPasses(name);
    }

    void writeOnDisk(const QByteArray& relative, const QByteArray& contents) {
        ASSERT_TRUE(TestSupport::writeFile(m_backing + "/" + relative, contents));
    }
    void writeFolderOnDisk(const QByteArray& relative, int files, const QByteArray& stem) {
        for (int i = 0; i < files; ++i)
            writeOnDisk(relative + "/f" + QByteArray::number(i), stem + QByteArray::number(i));
    }
    // Mounts the disk at path("disk"), showing what was written on it.
    void mountDisk() {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path("disk"))));
        m_disk = std::make_unique<StallingDisk>(m_backing, path("disk"));
        ASSERT_TRUE(m_disk->isMounted()) << "the FUSE disk could not be mounted";
    }
    // Starts a run of `items` with the watch's time set to `bound`, the application's own
    // or (refused to it) through the real tool; the main thread never asks the disk anything
    // meanwhile (such a request would be failed, and counted).
    std::shared_ptr<DuplicatesRemover> startRun(const Items& items, bool toTrash,
                                                std::chrono::milliseconds bound) {
        if (GetParam() == Way::Tool)
            m_files.refuseRemovalPrefix = m_root + "/";
        m_tool.setNoAnswerTimeout(bound);
        auto remover = DuplicatesRemover::create(m_files, &m_tool);
        remover->setNoAnswerTimeout(bound);
        m_listener = std::make_shared<RecordingListener>();
        m_disk->watch(pid_t(::gettid()));
        start(remover, items, m_listener, toTrash, false);
        return remover;
    }
    // Waits for the run's end; the disk may still be stopped.
    void awaitEnd(int timeoutMs = 30000) {
        ASSERT_TRUE(TestSupport::waitFor([&] { return m_listener->finished; }, timeoutMs))
            << "the run waited for the disk";
        EXPECT_EQ(m_disk->watchedRequests(), 0) << "the main thread asked the disk";
        m_disk->watch(0);
    }
    // Lets the disk answer again and waits until whatever waited on it is done.
    void releaseDisk() {
        m_files.afterAttempt = nullptr;
        m_disk->release();
        ASSERT_TRUE(TestSupport::waitFor([] { return Dispatch::waitUntilIdle(0); }, 20000));
        EXPECT_FALSE(m_disk->timedOut());
    }
    // Once the tool given up has ended (it ends when its disk answers and it sees it was
    // given up): whatever it would still do is done.
    void awaitToolEnd(pid_t tool) {
        if (GetParam() != Way::Tool)
            return;
        ASSERT_GT(tool, 0);
        const auto ended = [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(tool));
            return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        };
        ASSERT_TRUE(TestSupport::waitFor(ended, 20000)) << "the tool ends once its disk answers";
    }

    QTemporaryDir m_backingDir{tempHome() + "/backing-XXXXXX"};
    QByteArray m_backing = QFile::encodeName(m_backingDir.path());
    std::unique_ptr<StallingDisk> m_disk;
};

// ---- A slow disk ----

using SlowDiskTest = StalledDiskTest;

TEST_P(SlowDiskTest, ADiskAnsweringEveryRequestWithinTheBoundIsNeverGivenUp) {
    runChild("BothWays/SlowDiskTest", "DISABLED_Child");
}

TEST_P(SlowDiskTest, DISABLED_Child) {
    // On the slow disk, a file and a folder copy with the copies that stay beside them, so
    // that every look of their removal asks it: the copy's own, the permission look, the kept
    // copies' before and after the claim. The control, on the home disk, goes last.
    writeOnDisk("photo.jpg", QByteArray(6000, 'p'));
    writeOnDisk("keep/photo.jpg", QByteArray(6000, 'p'));
    writeFolderOnDisk("album", 2, "song ");
    writeFolderOnDisk("keep/album", 2, "song ");
    writeOnDisk("keep/own.txt", "own");
    write("e/r", "control");
    write("e/s", "control");
    mountDisk();
    realScan();
    const Items items = choose({"disk/photo.jpg", "disk/album", "e/r"});
    ASSERT_EQ(items.size(), 3u);
    // Every request answers after a third of the time allowed (as 5 s would of 15 s): a few
    // looks in a row, which all went unnoticed by the watch before, take longer than that.
    constexpr std::chrono::milliseconds kBound(300);
    m_disk->setAnswerDelay(100);
    const int before = m_disk->requests();
    const auto started = std::chrono::steady_clock::now();
    const auto remover = startRun(items, false, kBound);
    awaitEnd(120000);
    const auto took = std::chrono::steady_clock::now() - started;
    m_disk->setAnswerDelay(0);

    const auto notRemoved = remover->getNotRemovedInfo().value_or(std::vector<NotRemovedInfo>());
    for (const NotRemovedInfo& info : notRemoved)
        ADD_FAILURE() << info.path.constData() << ": "
                      << (info.error ? info.error->description.toStdString() : "");
    EXPECT_EQ(notRemoved.size(), 0u);
    EXPECT_FALSE(exists("disk/photo.jpg"));
    EXPECT_FALSE(exists("disk/album"));
    EXPECT_FALSE(exists("e/r")) << "the control goes";
    EXPECT_EQ(readAll(path("disk/keep/photo.jpg")), QByteArray(6000, 'p'));
    expectEveryGroupKeepsARealCopy();
    std::printf("[          ] %d requests in %lld ms\n", m_disk->requests() - before,
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
}

INSTANTIATE_TEST_SUITE_P(BothWays, SlowDiskTest, ::testing::Values(Way::Application, Way::Tool),
                         nameOf);

// ---- A disk that stops right after a claim ----

using StalledClaimTest = StalledDiskTest;

TEST_P(StalledClaimTest, ACopyGivenUpAtItsClaimIsWholeUnderItsNameOnceItsDiskAnswers) {
    runChild("BothWays/StalledClaimTest", "DISABLED_Child");
}

TEST_P(StalledClaimTest, DISABLED_Child) {
    writeOnDisk("photo.jpg", QByteArray(6000, 'p'));
    write("keep/photo.jpg", QByteArray(6000, 'p'));
    write("e/r", "control");
    write("e/s", "control");
    mountDisk();
    realScan();
    const Items items = choose({"disk/photo.jpg", "e/r"});
    ASSERT_EQ(items.size(), 2u);
    // The claim is made, and the disk stops before it answers.
    m_disk->stallAfter(StallingDisk::Change::Rename, ".tarvique-claim-");
    const auto remover = startRun(items, false, std::chrono::milliseconds(1000));
    pid_t tool = 0;
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            if (GetParam() == Way::Tool && tool == 0)
                tool = runningTool();
            return m_listener->finished;
        },
        30000));
    awaitEnd();

    // Reported not removed, and where it lies while its disk does not answer.
    const NotRemovedInfo* info = infoOf(*remover, path("disk/photo.jpg"));
    ASSERT_TRUE(info);
    EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::NotAnswering);
    EXPECT_FALSE(info->partlyRemoved);
    EXPECT_TRUE(info->leftAt.startsWith(path("disk/.tarvique-claim-"))) << info->leftAt.constData();
    EXPECT_TRUE(info->leftUntilDiskAnswers);
    EXPECT_FALSE(exists("e/r")) << "the run went on with the control";
    EXPECT_EQ(remover->getTotalRemovedSize(), 7u);

    // The disk answers: nothing of the copy goes, and it has its name back.
    releaseDisk();
    awaitToolEnd(tool);
    EXPECT_EQ(readAll(m_backing + "/photo.jpg"), QByteArray(6000, 'p'));
    EXPECT_TRUE(claimNamesIn(m_backing).isEmpty());
    expectEveryGroupKeepsARealCopy();
}

INSTANTIATE_TEST_SUITE_P(BothWays, StalledClaimTest, ::testing::Values(Way::Application, Way::Tool),
                         nameOf);

// ---- A move to the Trash given up ----

using StalledTrashMoveTest = StalledDiskTest;

TEST_P(StalledTrashMoveTest, ACopyGivenUpOnItsWayToTheTrashStaysWholeUnderItsName) {
    runChild("Application/StalledTrashMoveTest", "DISABLED_Child");
}

TEST_P(StalledTrashMoveTest, DISABLED_Child) {
    struct Case {
        QByteArray folder;
        StallingDisk::Change change;
        QByteArray name;
        StallingDisk::Hold hold;
        bool movedWhenGivenUp;
    };
    // The disk stops once the Trash's record is made (before the move), and once the move is
    // made but not answered.
    const Case cases[] = {
        {"before", StallingDisk::Change::Create, "photo.jpg.trashinfo",
         StallingDisk::Hold::WhatFollows, false},
        {"at", StallingDisk::Change::Rename, "photo.jpg", StallingDisk::Hold::TheAnswer, true},
    };
    for (const Case& c : cases) {
        writeOnDisk(c.folder + "/photo.jpg", c.folder.repeated(1000));
        write("keep/" + c.folder + ".jpg", c.folder.repeated(1000));
        write("e/" + c.folder + "-r", "control " + c.folder);
        write("e/" + c.folder + "-s", "control " + c.folder);
    }
    mountDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.constData());
        realScan();
        const Items items = choose({"disk/" + c.folder + "/photo.jpg", "e/" + c.folder + "-r"});
        ASSERT_EQ(items.size(), 2u);
        m_disk->stallAfter(c.change, c.name, c.hold);
        const auto remover = startRun(items, true, std::chrono::milliseconds(1000));
        awaitEnd();

        const NotRemovedInfo* info = infoOf(*remover, path("disk/" + c.folder + "/photo.jpg"));
        ASSERT_TRUE(info);
        EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::NotAnswering);
        // Moved when it was given up: the report says it lies in the disk's Trash meanwhile.
        EXPECT_EQ(info->leftAt,
                  c.movedWhenGivenUp ? path("disk/.Trash-0/files/photo.jpg") : QByteArray());
        EXPECT_EQ(info->leftUntilDiskAnswers, c.movedWhenGivenUp);
        EXPECT_FALSE(exists("e/" + c.folder + "-r")) << "the run went on with the control";

        // The disk answers: the copy is back whole under its name, and neither it nor its
        // record lies in the Trash.
        releaseDisk();
        EXPECT_EQ(readAll(m_backing + "/" + c.folder + "/photo.jpg"), c.folder.repeated(1000));
        EXPECT_TRUE(listed(m_backing + "/.Trash-0/files").isEmpty());
        EXPECT_TRUE(listed(m_backing + "/.Trash-0/info").isEmpty());
        expectEveryGroupKeepsARealCopy();
    }
}

INSTANTIATE_TEST_SUITE_P(Application, StalledTrashMoveTest, ::testing::Values(Way::Application),
                         nameOf);

// ---- A kept copy's disk that stops after the claim ----

using StalledKeptCopyTest = StalledDiskTest;

TEST_P(StalledKeptCopyTest, TheChosenCopyIsBackUnderItsNameWhenTheRunGoesOn) {
    runChild("BothWays/StalledKeptCopyTest", "DISABLED_Child");
}

TEST_P(StalledKeptCopyTest, DISABLED_Child) {
    // The chosen copy on the home disk, the one that stays on the disk that stops.
    writeFolder("k/album", 3, "song ");
    write("k/own.txt", "home");
    writeFolderOnDisk("album", 3, "song ");
    writeOnDisk("own.txt", "disk");
    write("e/r", "control");
    write("e/s", "control");
    mountDisk();
    realScan();
    const Items items = choose({"k/album", "e/r"});
    ASSERT_EQ(items.size(), 2u);
    // After every check before the claim (the kept copy's among them).
    m_files.afterAttempt = [&](const QByteArray& attempted) {
        if (attempted == path("k/album"))
            m_disk->stall();
    };
    const auto remover = startRun(items, false, std::chrono::milliseconds(1000));
    pid_t tool = 0;
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            if (GetParam() == Way::Tool && tool == 0)
                tool = runningTool();
            return m_listener->finished;
        },
        30000));
    awaitEnd();

    // The run went on, the other disk still stopped: the chosen copy is whole under its name.
    ASSERT_GT(m_disk->held(), 0) << "the kept copy's disk was asked after the claim";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readAll(path("k/album/f" + QByteArray::number(i))),
                  "song " + QByteArray::number(i));
    EXPECT_TRUE(claimNamesIn(path("k")).isEmpty());
    const NotRemovedInfo* info = infoOf(*remover, path("k/album"));
    ASSERT_TRUE(info);
    EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::NotAnswering);
    EXPECT_FALSE(info->partlyRemoved);
    EXPECT_TRUE(info->leftAt.isEmpty()) << info->leftAt.constData();
    EXPECT_FALSE(exists("e/r")) << "the control goes";

    releaseDisk();
    awaitToolEnd(tool);
    EXPECT_TRUE(claimNamesIn(path("k")).isEmpty());
    expectEveryGroupKeepsARealCopy();
}

INSTANTIATE_TEST_SUITE_P(BothWays, StalledKeptCopyTest,
                         ::testing::Values(Way::Application, Way::Tool), nameOf);

// ---- A folder copy whose disk stops part-way ----

using StalledFolderTest = StalledDiskTest;

TEST_P(StalledFolderTest, AFolderCopyStoppedPartWayIsReportedPartlyRemovedAndLeavesTheResult) {
    runChild("BothWays/StalledFolderTest", "DISABLED_Child");
}

TEST_P(StalledFolderTest, DISABLED_Child) {
    writeFolderOnDisk("album", 5, "song ");
    writeOnDisk("own.txt", "disk");
    writeFolder("keep/album", 5, "song ");
    write("keep/own.txt", "home");
    write("e/r", "control");
    write("e/s", "control");
    mountDisk();
    realScan();
    const Items items = choose({"disk/album", "e/r"});
    ASSERT_EQ(items.size(), 2u);
    // Its entry f2 goes, and the disk stops before the next request answers.
    m_disk->stallAfter(StallingDisk::Change::Unlink, "f2", StallingDisk::Hold::WhatFollows);
    const auto remover = startRun(items, false, std::chrono::milliseconds(1000));
    pid_t tool = 0;
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            if (GetParam() == Way::Tool && tool == 0)
                tool = runningTool();
            return m_listener->finished;
        },
        30000));
    awaitEnd();

    const NotRemovedInfo* info = infoOf(*remover, path("disk/album"));
    ASSERT_TRUE(info);
    EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::NotAnswering);
    EXPECT_TRUE(info->partlyRemoved);
    EXPECT_GT(info->leftEntries, 0u);
    EXPECT_LT(info->leftEntries, 5u);
    EXPECT_EQ(info->freedBytes, (5 - info->leftEntries) * 6) << "each entry held 6 bytes";
    EXPECT_TRUE(info->leftAt.startsWith(path("disk/.tarvique-claim-"))) << info->leftAt.constData();
    EXPECT_TRUE(info->leftUntilDiskAnswers);
    EXPECT_EQ(info->keptCopyAt, path("keep/album"));
    // No longer a copy of its group: it left the result.
    EXPECT_EQ(m_listener->partly, std::vector<QByteArray>{path("disk/album")});
    EXPECT_FALSE(item("disk/album"));
    EXPECT_FALSE(exists("e/r")) << "the control goes";
    EXPECT_EQ(remover->getTotalRemovedSize(), 7u + info->freedBytes);

    // The disk answers: nothing more of it goes, and what is left has its name back, as said.
    releaseDisk();
    awaitToolEnd(tool);
    EXPECT_TRUE(claimNamesIn(m_backing).isEmpty());
    std::uint64_t left = 0;
    for (int i = 0; i < 5; ++i) {
        const QByteArray at = m_backing + "/album/f" + QByteArray::number(i);
        if (PrivilegedRemovalSupport::exists(at)) {
            ++left;
            EXPECT_EQ(readAll(at), "song " + QByteArray::number(i));
        }
    }
    EXPECT_EQ(left, info->leftEntries);
    expectEveryGroupKeepsARealCopy();
}

INSTANTIATE_TEST_SUITE_P(BothWays, StalledFolderTest,
                         ::testing::Values(Way::Application, Way::Tool), nameOf);

} // namespace
