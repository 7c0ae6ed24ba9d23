// Permanent removal over a real scan, by the application itself and through the privileged
// tool: what changes after a copy's check, or while it is being removed, stays; every copy
// that lost anything says so; what an ended tool left is never hidden.
#include "ClaimedRemovalFixture.h"

#include "Removal/NotRemovedReason.h"

#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace ClaimedRemovalSupport;
using ClaimedRemovalTest = ClaimedRemovalFixture;

TEST_P(ClaimedRemovalTest, WhatChangesAfterTheCheckStaysAndTheCopyIsReportedChanged) {
    writeFolder("a/keep", 3, "album ");
    writeFolder("a/rm", 3, "album ");
    write("b/keep.txt", QByteArray(1500, 'd'));
    write("b/rm.txt", QByteArray(1500, 'd'));
    write("c/keep.bin", "untouched");
    write("c/rm.bin", "untouched");
    realScan();
    const Items items = choose({"a/rm", "b/rm.txt", "c/rm.bin"});
    ASSERT_EQ(items.size(), 3u);

    // Right after each copy's check, before anything of it is touched.
    m_files.afterAttempt = [&](const QByteArray& attempted) {
        if (attempted == path("a/rm"))
            write("a/rm/late.txt", "written after the check");
        if (attempted == path("b/rm.txt")) {
            // An editor's save: a new file renamed over the old name.
            write("b/.rm.txt.swp", "the saved document");
            ASSERT_EQ(::rename(path("b/.rm.txt.swp").constData(), path("b/rm.txt").constData()), 0);
        }
    };
    const auto remover = removePermanently(items);

    EXPECT_EQ(readAll(path("a/rm/late.txt")), "written after the check");
    EXPECT_EQ(readAll(path("a/rm/f2")), "album 2") << "the copy stays whole";
    EXPECT_EQ(readAll(path("b/rm.txt")), "the saved document");
    EXPECT_FALSE(exists("c/rm.bin")) << "the untouched copy goes";
    for (const QByteArray changed : {"a/rm", "b/rm.txt"}) {
        const NotRemovedInfo* info = infoOf(*remover, path(changed));
        ASSERT_TRUE(info) << changed.constData();
        EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::ChangedAfterScan);
        EXPECT_FALSE(info->partlyRemoved);
    }
    EXPECT_EQ(m_listener->removedCount(), 1u);
    EXPECT_EQ(remover->getTotalRemovedSize(), 9u);
    EXPECT_TRUE(claimNamesIn(path("a")).isEmpty() && claimNamesIn(path("b")).isEmpty());
}

TEST_P(ClaimedRemovalTest, AWriterAddingFilesDuringTheDeletionLosesNone) {
    // The writer is a thread of its own. When it runs only after the removal has taken the
    // whole folder (a loaded machine), it writes nothing, the round proves nothing, and
    // another is played, on copies of its own.
    constexpr int kRounds = 10;
    bool decided = false;
    for (int round = 0; round < kRounds && !decided; ++round) {
        SCOPED_TRACE(round);
        const QByteArray n = QByteArray::number(round);
        const QByteArray stem = "synced " + n + " ";
        writeFolder("w" + n + "/keep/sub", 3000, stem);
        writeFolder("w" + n + "/rm/sub", 3000, stem);
        const QByteArray control = "control " + n;
        write("x" + n + "/keep.bin", control);
        write("x" + n + "/rm.bin", control);
        const QByteArray copy = path("w" + n + "/rm");
        realScan();
        const Items items = choose({"w" + n + "/rm", "x" + n + "/rm.bin"});
        ASSERT_EQ(items.size(), 2u);

        // A sync client inside the folder: it holds the folder open and adds files to it as
        // soon as the removal has begun, whatever the folder's name is by then.
        std::atomic<bool> stop{false};
        std::vector<QByteArray> written;
        std::thread writer;
        m_files.afterAttempt = [&](const QByteArray& attempted) {
            if (attempted != copy)
                return;
            const int sub = ::open((copy + "/sub").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(sub, 0);
            const std::int64_t before = modificationNs(sub);
            writer = std::thread([&, sub, before] {
                if (waitForChangeIn(sub, before)) {
                    for (int i = 0; !stop && i < 2000; ++i) {
                        const QByteArray name = "new" + QByteArray::number(i);
                        const int out = ::openat(sub, name.constData(),
                                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                        if (out < 0)
                            break;
                        const bool whole =
                            ::write(out, name.constData(), size_t(name.size())) == name.size();
                        ::close(out);
                        if (whole)
                            written.push_back(name);
                    }
                }
                ::close(sub);
            });
        };
        const auto remover = removePermanently(items);
        stop = true;
        writer.join();
        m_files.afterAttempt = nullptr;

        EXPECT_FALSE(exists("x" + n + "/rm.bin"));
        if (written.empty())
            continue;
        decided = true;
        for (const QByteArray& name : written)
            EXPECT_EQ(readAll(copy + "/sub/" + name), name);
        const NotRemovedInfo* info = infoOf(*remover, copy);
        ASSERT_TRUE(info);
        EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::ChangedAfterScan);
        // What went of it is said and counted; nothing left is counted.
        std::uint64_t left = 0, freed = 0;
        for (int i = 0; i < 3000; ++i) {
            const QByteArray name = "w" + n + "/rm/sub/f" + QByteArray::number(i);
            if (exists(name))
                ++left;
            else
                freed += std::uint64_t(QByteArray(stem + QByteArray::number(i)).size());
        }
        EXPECT_EQ(info->partlyRemoved, freed != 0);
        EXPECT_EQ(info->freedBytes, freed);
        EXPECT_EQ(info->leftEntries, left + 1) << "the folder sub is left too";
        EXPECT_TRUE(info->leftAt.isEmpty());
        EXPECT_EQ(remover->getTotalRemovedSize(), freed + std::uint64_t(control.size()));
        EXPECT_TRUE(claimNamesIn(path("w" + n)).isEmpty());
    }
    EXPECT_TRUE(decided) << "no round wrote before the removal had taken the whole folder";
}

TEST_P(ClaimedRemovalTest, AnAppendDuringTheRemovalIsNeverRemoved) {
    // The append comes from a thread of its own once the first entry has gone. When that
    // thread runs only after the removal has passed the last entry (a loaded machine), the
    // round proves nothing and another is played, on copies of its own.
    constexpr int kRounds = 10;
    bool decided = false;
    for (int round = 0; round < kRounds && !decided; ++round) {
        SCOPED_TRACE(round);
        const QByteArray n = QByteArray::number(round);
        writeFolder("p" + n + "/keep", 2000, "log " + n + " ");
        writeFolder("p" + n + "/rm", 2000, "log " + n + " ");
        const QByteArray control = "control " + n;
        write("q" + n + "/keep.bin", control);
        write("q" + n + "/rm.bin", control);
        const QByteArray copy = path("p" + n + "/rm");
        realScan();
        const Items items = choose({"p" + n + "/rm", "q" + n + "/rm.bin"});
        ASSERT_EQ(items.size(), 2u);
        // The entry the removal reaches last.
        const QByteArray last = listed(copy).last();

        std::thread appender;
        std::atomic<bool> appended{false};
        // Entries the removal had still to take before the last one when the append was made.
        std::atomic<int> aheadOfLast{0};
        m_files.afterAttempt = [&](const QByteArray& attempted) {
            if (attempted != copy)
                return;
            const int folder = ::open(copy.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int file =
                ::open((copy + "/" + last).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_TRUE(folder >= 0 && file >= 0);
            const std::int64_t before = modificationNs(folder);
            appender = std::thread([&, folder, file, before] {
                // Once the first entry has gone.
                if (waitForChangeIn(folder, before)) {
                    appended = ::write(file, " and more", 9) == 9;
                    // The folder keeps its open descriptor through the claim's rename.
                    const QList<QByteArray> left = listedAt(folder);
                    aheadOfLast = left.contains(last) ? int(left.size()) - 1 : 0;
                }
                ::close(file);
                ::close(folder);
            });
        };
        const auto remover = removePermanently(items);
        appender.join();
        m_files.afterAttempt = nullptr;

        ASSERT_TRUE(appended);
        EXPECT_FALSE(exists("q" + n + "/rm.bin"));
        if (aheadOfLast <= 0)
            continue;
        decided = true;
        EXPECT_TRUE(readAll(copy + "/" + last).endsWith(" and more"));
        const NotRemovedInfo* info = infoOf(*remover, copy);
        ASSERT_TRUE(info);
        EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::ChangedAfterScan);
        EXPECT_TRUE(info->partlyRemoved);
        EXPECT_EQ(remover->getTotalRemovedSize(), info->freedBytes + std::uint64_t(control.size()));
        EXPECT_EQ(info->leftEntries, 1u);
    }
    EXPECT_TRUE(decided) << "no round appended before the removal reached the last entry";
}

TEST_P(ClaimedRemovalTest, AFolderCopyHoldingALockedFileIsLeftWhole) {
    writeFolder("l/keep", 20, "photo ");
    writeFolder("l/rm", 20, "photo ");
    write("m/keep.bin", "control");
    write("m/rm.bin", "control");
    // chattr +i: the mode bits still allow the removal, the kernel refuses it to anyone.
    if (!setImmutable(path("l/rm/f7"), true))
        GTEST_SKIP() << "this file system has no immutable attribute";
    struct Unlock {
        QByteArray file;
        ~Unlock() { setImmutable(file, false); }
    } unlock{path("l/rm/f7")};
    realScan();
    const Items items = choose({"l/rm", "m/rm.bin"});
    ASSERT_EQ(items.size(), 2u);
    const auto remover = removePermanently(items);

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(readAll(path("l/rm/f" + QByteArray::number(i))),
                  "photo " + QByteArray::number(i));
    const NotRemovedInfo* info = infoOf(*remover, path("l/rm"));
    ASSERT_TRUE(info);
    EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::Locked);
    EXPECT_FALSE(info->partlyRemoved);
    EXPECT_EQ(remover->getTotalRemovedSize(), 7u) << "only the control";
    EXPECT_FALSE(exists("m/rm.bin"));
    EXPECT_TRUE(claimNamesIn(path("l")).isEmpty());
}

// A name of a file that has another name outside what is removed frees nothing: the file
// stays on disk under that name, the bytes are not counted, and the run says which copies
// left files behind so.
TEST_P(ClaimedRemovalTest, ANameOfAFileWithAnotherNameFreesNothing) {
    QTemporaryDir elsewhere(tempHome() + "/elsewhere-XXXXXX");
    ASSERT_TRUE(elsewhere.isValid());
    const QByteArray other = QFile::encodeName(elsewhere.path());
    write("h/keep.bin", QByteArray(4000, 'h'));
    write("h/rm.bin", QByteArray(4000, 'h'));
    writeFolder("f/keep", 3, "page ");
    writeFolder("f/rm", 3, "page ");
    write("c/keep.bin", "control");
    write("c/rm.bin", "control");
    ASSERT_EQ(::link(path("h/rm.bin").constData(), (other + "/rm-link").constData()), 0);
    ASSERT_EQ(::link(path("f/rm/f1").constData(), (other + "/f1-link").constData()), 0);
    realScan();
    const Items items = choose({"h/rm.bin", "f/rm", "c/rm.bin"});
    ASSERT_EQ(items.size(), 3u);
    const auto remover = removePermanently(items);

    EXPECT_FALSE(exists("h/rm.bin"));
    EXPECT_FALSE(exists("f/rm"));
    EXPECT_FALSE(exists("c/rm.bin")) << "the control goes";
    EXPECT_EQ(readAll(other + "/rm-link"), QByteArray(4000, 'h'));
    EXPECT_EQ(readAll(other + "/f1-link"), "page 1");
    EXPECT_EQ(m_listener->removedCount(), 3u) << "every name went";
    EXPECT_TRUE(remover->getNotRemovedInfo()->empty());
    // The control and the two files of f/rm that had no other name.
    EXPECT_EQ(remover->getTotalRemovedSize(), 7u + 6u + 6u);
    QMap<QByteArray, std::uint64_t> linked;
    const std::vector<LinkedRemovalInfo> infos = remover->getLinkedRemovalInfo().value();
    for (const LinkedRemovalInfo& info : infos)
        linked.insert(info.path, info.files);
    EXPECT_EQ(linked, (QMap<QByteArray, std::uint64_t>{{path("h/rm.bin"), 1}, {path("f/rm"), 1}}));
}

using InterruptedToolTest = ClaimedRemovalTest;

// The tool ends half-way (killed as a logout or the out-of-memory killer would), or the
// copy's name is taken while it works: never a success, nothing on disk counted as freed,
// and what is left is back under its name or said where it lies.
TEST_P(InterruptedToolTest, WhatTheToolLeftIsPutBackOrSaidAndNeverCounted) {
    struct Case {
        const char* name;
        bool kill;
        bool takeName; // a folder made under the copy's name right after the claim
    };
    const Case cases[] = {
        {"killed", true, false},
        {"killed, its name taken", true, true},
        {"changed, its name taken", false, true},
    };
    // The interrupter is a thread of its own. When it comes only after the tool has taken the
    // whole copy (a loaded machine), the round proves nothing, and another is played, on
    // copies of its own.
    constexpr int kRounds = 10;
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool decided = false;
        for (int round = 0; round < kRounds && !decided; ++round) {
            SCOPED_TRACE(round);
            const QByteArray base = "k" + QByteArray::number(row) + "-" + QByteArray::number(round);
            writeFolder(base + "/keep", 2500, "entry ");
            writeFolder(base + "/rm", 2500, "entry ");
            // Taken first (the longer path), by the same tool.
            write(base + "/control/keep.bin", "control");
            write(base + "/control/rm.bin", "control");
            realScan();
            const Items items = choose({base + "/rm", base + "/control/rm.bin"});
            ASSERT_EQ(items.size(), 2u);

            const QByteArray parent = path(base);
            std::thread interrupter;
            std::atomic<bool> acted{false};
            m_files.afterAttempt = [&](const QByteArray& attempted) {
                if (attempted != path(base + "/rm"))
                    return;
                interrupter = std::thread([&] {
                    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    QList<QByteArray> claims;
                    while ((claims = claimNamesIn(parent)).isEmpty() &&
                           std::chrono::steady_clock::now() < end)
                        std::this_thread::yield();
                    if (claims.isEmpty())
                        return;
                    if (c.takeName)
                        ::mkdir(path(base + "/rm").constData(), 0755);
                    const int claimed = ::open((parent + "/" + claims.front()).constData(),
                                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    if (claimed < 0)
                        return;
                    const std::int64_t before = modificationNs(claimed);
                    if (!c.kill) {
                        // Written into the claimed folder: the tool finds it and stops.
                        const int out =
                            ::openat(claimed, "late", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                        acted = out >= 0 && ::write(out, "late", 4) == 4;
                        if (out >= 0)
                            ::close(out);
                    } else if (waitForChangeIn(claimed, before)) {
                        // Killed half-way: entries of the copy were still to go (the one
                        // call in flight as the signal lands may take one more).
                        const pid_t tool = runningTool();
                        acted =
                            tool > 0 && ::kill(tool, SIGKILL) == 0 && listedAt(claimed).size() >= 2;
                    }
                    ::close(claimed);
                });
            };
            const auto remover = removePermanently(items);
            if (interrupter.joinable())
                interrupter.join();
            m_files.afterAttempt = nullptr;
            if (!acted) {
                TearDown();
                continue;
            }
            decided = true;

            const NotRemovedInfo* info = infoOf(*remover, path(base + "/rm"));
            ASSERT_TRUE(info) << "never counted as removed";
            EXPECT_EQ(m_listener->removedCount(), 1u) << "the control alone";
            EXPECT_FALSE(exists(base + "/control/rm.bin"));
            EXPECT_EQ(notRemovedReasonOf(info->error),
                      c.kill ? NotRemovedReason::Interrupted : NotRemovedReason::ChangedAfterScan);
            // Where the rest lies: under its name, or where the report says.
            const QList<QByteArray> claims = claimNamesIn(parent);
            QByteArray rest = path(base + "/rm");
            if (c.takeName) {
                ASSERT_EQ(claims.size(), 1);
                rest = parent + "/" + claims.front();
                EXPECT_EQ(info->leftAt, rest);
            } else {
                EXPECT_TRUE(claims.isEmpty()) << claims.value(0).constData();
                EXPECT_TRUE(info->leftAt.isEmpty());
            }
            // Freed: exactly the bytes of the files no longer there.
            std::uint64_t freed = 0, left = 0;
            for (int i = 0; i < 2500; ++i) {
                const QByteArray at = rest + "/f" + QByteArray::number(i);
                struct stat st {};
                if (::lstat(at.constData(), &st) == 0) {
                    ++left;
                    EXPECT_EQ(readAll(at), "entry " + QByteArray::number(i));
                } else {
                    freed += std::uint64_t(6 + QByteArray::number(i).size());
                }
            }
            if (c.kill)
                EXPECT_GT(left, 0u) << "killed half-way";
            else
                EXPECT_EQ(readAll(rest + "/late"), "late");
            EXPECT_EQ(info->freedBytes, freed);
            EXPECT_EQ(info->partlyRemoved, freed != 0);
            EXPECT_EQ(remover->getTotalRemovedSize(), freed + 7);
            TearDown();
        }
        EXPECT_TRUE(decided) << "no round interrupted the tool before it had taken the copy";
        ++row;
    }
}

// A folder copy 2,100 levels deep: an entry's path below it is longer than any path may
// be. The tool answers with that reason and goes on serving: no second password.
TEST_P(InterruptedToolTest, ADeepCopyIsAnsweredWithItsReasonAndTheToolKeepsServing) {
    int fd = ::open(m_root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ScannedCopy deep;
    std::string relative;
    for (int level = 0; level < 2100 && fd >= 0; ++level) {
        const char* name = level == 0 ? "deep" : "d";
        ASSERT_EQ(::mkdirat(fd, name, 0755), 0);
        const int next = ::openat(fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (level > 0) {
            relative += relative.empty() ? "d" : "/d";
            deep.entries.push_back({relative, true, 0});
        }
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_GT(relative.size(), 4096u);
    write("control.bin", "control");
    const ScannedCopy shallow = PrivilegedRemovalSupport::shallowIdentityOf(path("deep"));
    deep.path = shallow.path;
    deep.isFolder = true;
    deep.device = shallow.device;
    deep.inode = shallow.inode;
    deep.changeTimeNs = shallow.changeTimeNs;
    deep.parentDevice = shallow.parentDevice;
    deep.parentInode = shallow.parentInode;
    deep.recordedAtNs = PrivilegedRemovalSupport::fileClockAfterNow();

    EXPECT_FALSE(m_tool.removeFileAtPath(path("deep"), deep));
    const pid_t tool = m_tool.toolProcessId();
    EXPECT_GT(tool, 0);
    EXPECT_EQ(m_tool.lastToolError(), ENAMETOOLONG);
    EXPECT_TRUE(exists("deep/d/d"));
    EXPECT_TRUE(m_tool.removeFileAtPath(path("control.bin"),
                                        PrivilegedRemovalSupport::identityOf(path("control.bin"))));
    EXPECT_EQ(m_tool.toolProcessId(), tool) << "the same tool answered";
    EXPECT_FALSE(exists("control.bin"));
    EXPECT_TRUE(TestSupport::removeTree(path("deep")));
}

// What an ended tool claimed goes back under its name through a new tool, where this
// process may not rename it itself; never over what took the name, and only a private name.
TEST_P(InterruptedToolTest, ANewToolPutsBackOnlyWhatAToolClaimed) {
    const std::string first = ".tarvique-claim-0123456789abcdef";
    const std::string second = ".tarvique-claim-fedcba9876543210";
    write("pb/" + QByteArray::fromStdString(first) + "/photo", "left by the tool");
    write("pb/" + QByteArray::fromStdString(second) + "/photo", "left by another");
    write("pb/notes", "someone's notes");
    struct Case {
        const char* what;
        std::string claimed;
        QByteArray path;
        int error;
    };
    const Case cases[] = {
        {"its name is free", first, path("pb/album"), 0},
        {"its name was taken", second, path("pb/album"), EEXIST},
        {"not a private name", "notes", path("pb/renamed"), EINVAL},
        {"no such claim", ".tarvique-claim-00000000000000aa", path("pb/other"), ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_tool.putBackClaimedItem(c.path, c.claimed), c.error == 0);
        EXPECT_EQ(m_tool.lastToolError(), c.error);
    }
    EXPECT_EQ(readAll(path("pb/album/photo")), "left by the tool");
    EXPECT_EQ(readAll(path("pb/" + QByteArray::fromStdString(second) + "/photo")),
              "left by another");
    EXPECT_EQ(readAll(path("pb/notes")), "someone's notes");
    EXPECT_FALSE(exists("pb/renamed"));
}

INSTANTIATE_TEST_SUITE_P(Tool, InterruptedToolTest, ::testing::Values(Way::Tool), nameOf);

using JustWrittenTest = ClaimedRemovalTest;

// Written a moment before the scan, each entry looked at between two writes (as a copy
// program or a sync client does): its last change time comes from the fine clock, ahead of
// the coarse one. Such a copy did not change after it was read, and is removed.
TEST_P(JustWrittenTest, ACopyWrittenJustBeforeItsScanIsNeverRefusedAsChanged) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        const QByteArray base = "j" + QByteArray::number(attempt);
        for (const QByteArray side : {"/keep", "/rm"}) {
            for (const QByteArray name : {"/a", "/b", "/inner/c", ".txt"}) {
                const QByteArray at = path(base + side + name);
                ASSERT_TRUE(TestSupport::writeFile(at, "fresh " + name));
                struct stat st {};
                ASSERT_EQ(::lstat(at.constData(), &st), 0);
                QFile file(QFile::decodeName(at));
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write(" and its end");
            }
        }
        realScan(false);
        const Items items = choose({base + "/rm", base + "/rm.txt"});
        ASSERT_EQ(items.size(), 2u);
        const auto remover = removePermanently(items);
        const auto notRemoved = *remover->getNotRemovedInfo();
        EXPECT_TRUE(notRemoved.empty())
            << int(notRemovedReasonOf(notRemoved.empty() ? std::nullopt : notRemoved[0].error));
        EXPECT_FALSE(exists(base + "/rm"));
        EXPECT_FALSE(exists(base + "/rm.txt"));
        TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Application, JustWrittenTest, ::testing::Values(Way::Application), nameOf);

INSTANTIATE_TEST_SUITE_P(BothWays, ClaimedRemovalTest,
                         ::testing::Values(Way::Application, Way::Tool), nameOf);

} // namespace
