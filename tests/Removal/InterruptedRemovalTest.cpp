// A removal cut short by the end of the process doing it (SIGKILL, as a logout, a crash or
// the out-of-memory killer would end it): never taken for a success, nothing still on disk
// counted as freed, and nothing left hidden under a private name. The moment is picked with
// the tests' own FUSE disk, which makes the change asked of it and then holds its answer,
// so the process waits in the kernel with that change made until it is killed.
#include "ClaimedRemovalFixture.h"
#include "StallingDisk.h"

#include "Removal/ClaimJournal.h"
#include "Removal/NotRemovedReason.h"

#include <QTemporaryDir>

#include <csignal>
#include <thread>

namespace {

using namespace ClaimedRemovalSupport;
using EndedToolTest = ClaimedRemovalFixture;

TEST_P(EndedToolTest, AToolEndedBeforeItAnsweredIsNeverTakenForItsWord) {
    expectChildPasses("Tool/EndedToolTest.DISABLED_Child/ThroughTheTool");
}

TEST_P(EndedToolTest, DISABLED_Child) {
    struct Case {
        const char* name;
        StallingDisk::Change killedAt;
        bool folder;
        bool removed; // everything had gone when it ended
    };
    const Case cases[] = {
        // Between its claim and its notice of the private name.
        {"a folder, killed at its claim", StallingDisk::Change::Rename, true, false},
        {"a file, killed at its claim", StallingDisk::Change::Rename, false, false},
        // Its last step done, its answer not yet sent.
        {"a folder, killed at its last step", StallingDisk::Change::Rmdir, true, true},
        {"a file, killed at its last step", StallingDisk::Change::Unlink, false, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray n = QByteArray::number(row++);
        // The copy lies on the FUSE disk, over a folder the scan does not see.
        QTemporaryDir backing(tempHome() + "/backing-XXXXXX");
        ASSERT_TRUE(backing.isValid());
        const QByteArray real = QFile::encodeName(backing.path());
        std::uint64_t bytes = 0;
        if (c.folder) {
            for (int i = 0; i < 50; ++i) {
                const QByteArray name = "/f" + QByteArray::number(i);
                const QByteArray contents = "entry " + n + " " + QByteArray::number(i);
                ASSERT_TRUE(TestSupport::writeFile(real + "/rm" + name, contents));
                write("k" + n + "/keep" + name, contents);
                bytes += std::uint64_t(contents.size());
            }
        } else {
            const QByteArray contents(3000, char('a' + row));
            ASSERT_TRUE(TestSupport::writeFile(real + "/rm", contents));
            write("k" + n + "/keep", contents);
            bytes = 3000;
        }
        // Taken first (the longer path), by the same tool.
        write("c" + n + "/a-longer-name/keep.bin", "control " + n);
        write("c" + n + "/a-longer-name/rm.bin", "control " + n);
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path("d" + n))));
        StallingDisk disk(real, path("d" + n));
        ASSERT_TRUE(disk.isMounted()) << "the FUSE disk could not be mounted";
        realScan();
        const Items items = choose({"d" + n + "/rm", "c" + n + "/a-longer-name/rm.bin"});
        ASSERT_EQ(items.size(), 2u);

        std::thread killer;
        std::atomic<bool> killed{false};
        m_files.afterAttempt = [&](const QByteArray& attempted) {
            if (attempted != path("d" + n + "/rm"))
                return;
            disk.stallAfter(c.killedAt, ".tarvique-claim-");
            killer = std::thread([&] {
                // The tool waits in the kernel for its disk's answer, the change made.
                if (TestSupport::waitFor([&] { return disk.held() > 0; }, 10000)) {
                    const pid_t tool = runningTool();
                    killed = tool > 0 && ::kill(tool, SIGKILL) == 0;
                }
                // It ends as soon as its disk answers.
                disk.release();
            });
        };
        const auto remover = removePermanently(items);
        if (killer.joinable())
            killer.join();
        m_files.afterAttempt = nullptr;
        ASSERT_TRUE(killed);

        EXPECT_FALSE(exists("c" + n + "/a-longer-name/rm.bin")) << "the control goes";
        EXPECT_TRUE(claimNamesIn(real).isEmpty()) << "nothing is left hidden";
        const NotRemovedInfo* info = infoOf(*remover, path("d" + n + "/rm"));
        const std::uint64_t control = std::uint64_t(QByteArray("control " + n).size());
        if (c.removed) {
            // It took the whole copy before it ended: removed, and all of it freed.
            EXPECT_FALSE(info);
            EXPECT_FALSE(PrivilegedRemovalSupport::exists(real + "/rm"));
            EXPECT_EQ(m_listener->removedCount(), 2u);
            EXPECT_EQ(remover->getTotalRemovedSize(), bytes + control);
        } else {
            // It ended between its claim and its notice: the copy is back under its name,
            // the run says it was interrupted, and nothing is counted.
            ASSERT_TRUE(info);
            EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::Interrupted);
            EXPECT_FALSE(info->partlyRemoved);
            EXPECT_EQ(info->freedBytes, 0u);
            EXPECT_TRUE(info->leftAt.isEmpty());
            EXPECT_EQ(contentSignature(real + "/rm"), contentSignature(path("k" + n + "/keep")));
            EXPECT_EQ(m_listener->removedCount(), 1u) << "the control alone";
            EXPECT_EQ(remover->getTotalRemovedSize(), control);
        }
        TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Tool, EndedToolTest, ::testing::Values(Way::Tool), nameOf);

using EndedApplicationTest = ClaimedRemovalFixture;

// The process this one started to run a test (the test program's copy, named "test").
pid_t childTestProcess() {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (line.contains("(test)") && fields.size() > 1 && fields[0] != "Z" &&
            fields[1].toInt() == ::getpid())
            return pid_t(entry.toInt());
    }
    return 0;
}

// The application ended (SIGKILL) in the middle of its own permanent removal of a folder
// copy, after the first unlink: the copy lies under a private name in its folder. The next
// start puts it back, and so does the next removal run.
TEST_P(EndedApplicationTest, WhatItsRemovalLeftAsideIsPutBackAtTheNextStart) {
    expectChildPasses("Application/EndedApplicationTest.DISABLED_Child/ByTheApplication");
}

TEST_P(EndedApplicationTest, DISABLED_Child) {
    QTemporaryDir backing(tempHome() + "/backing-XXXXXX");
    ASSERT_TRUE(backing.isValid());
    const QByteArray real = QFile::encodeName(backing.path());
    for (const QByteArray copy : {"rm", "other"}) {
        for (int i = 0; i < 40; ++i) {
            const QByteArray name = "/f" + QByteArray::number(i);
            const QByteArray contents = copy + " entry " + QByteArray::number(i);
            ASSERT_TRUE(TestSupport::writeFile(real + "/" + copy + name, contents));
            write("keep/" + copy + name, contents);
        }
    }
    write("keep/own.txt", "own");
    write("c/keep.bin", "control");
    write("c/rm.bin", "control");
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path("disk"))));
    StallingDisk disk(real, path("disk"));
    ASSERT_TRUE(disk.isMounted()) << "the FUSE disk could not be mounted";

    struct Case {
        const char* name;
        QByteArray copy;
        bool byTheNextRun; // else by the next start
    };
    const Case cases[] = {{"the next start", "rm", false}, {"the next run", "other", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The application, in a process of its own, removes the copy; its first unlink is
        // carried out and its answer held, and the process is killed meanwhile.
        disk.stallAfter(StallingDisk::Change::Unlink, "f");
        std::atomic<bool> killed{false};
        std::thread killer([&] {
            if (TestSupport::waitFor([&] { return disk.held() > 0; }, 20000)) {
                const pid_t application = childTestProcess();
                killed = application > 0 && ::kill(application, SIGKILL) == 0;
            }
            disk.release();
        });
        const TestSupport::ChildTest application = TestSupport::runTestWithMounts(
            "Application/EndedApplicationTest.DISABLED_Application/ByTheApplication",
            {{"SORVANTA_TEST_ROOT", m_root},
             {"SORVANTA_TEST_COPY", "disk/" + c.copy},
             {"SORVANTA_TEST_STATE", qgetenv("XDG_STATE_HOME")}},
            {});
        killer.join();
        ASSERT_TRUE(killed) << application.output.constData();
        ASSERT_TRUE(application.ran);
        EXPECT_EQ(application.exitCode, 128 + SIGKILL) << application.output.constData();
        // It lies aside, one entry short, under a private name.
        ASSERT_EQ(claimNamesIn(real).size(), 1);
        EXPECT_FALSE(PrivilegedRemovalSupport::exists(real + "/" + c.copy));

        std::vector<ClaimJournal::Recovered> recovered;
        if (!c.byTheNextRun) {
            // What the start-up does.
            recovered = ClaimJournal::recoverUnfinished();
        } else {
            realScan();
            const Items items = choose({"c/rm.bin"});
            ASSERT_EQ(items.size(), 1u);
            const auto remover = removePermanently(items);
            recovered = remover->getRecoveredClaims().value();
            EXPECT_FALSE(exists("c/rm.bin")) << "the control goes";
        }
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_EQ(recovered[0].path, path("disk/" + c.copy));
        EXPECT_TRUE(recovered[0].leftAt.isEmpty());
        EXPECT_TRUE(claimNamesIn(real).isEmpty());
        int left = 0;
        for (int i = 0; i < 40; ++i) {
            const QByteArray at = real + "/" + c.copy + "/f" + QByteArray::number(i);
            if (PrivilegedRemovalSupport::exists(at)) {
                ++left;
                EXPECT_EQ(readAll(at), c.copy + " entry " + QByteArray::number(i));
            }
        }
        EXPECT_EQ(left, 39) << "all but the one entry it unlinked";
        // Nothing more is found at a later start.
        EXPECT_TRUE(ClaimJournal::recoverUnfinished().empty());
    }
}

// The application's side of the case above, in a process of its own.
TEST_P(EndedApplicationTest, DISABLED_Application) {
    // The folders of the process that waits for this one: its own are made anew at start.
    m_root = qgetenv("SORVANTA_TEST_ROOT");
    ASSERT_FALSE(m_root.isEmpty());
    qputenv("XDG_STATE_HOME", qgetenv("SORVANTA_TEST_STATE"));
    realScan();
    const Items items = choose({qgetenv("SORVANTA_TEST_COPY")});
    ASSERT_EQ(items.size(), 1u);
    removePermanently(items);
    ADD_FAILURE() << "the removal was to be ended half-way";
}

INSTANTIATE_TEST_SUITE_P(Application, EndedApplicationTest, ::testing::Values(Way::Application),
                         nameOf);

} // namespace
