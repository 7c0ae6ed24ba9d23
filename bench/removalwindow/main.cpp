// How long an entry stands between its last check and its unlink when a folder copy is
// removed (ClaimedRemoval, as the application and the privileged tool run it), and what
// each check around the claim costs.
//
//     build/bench/removalwindow [files]                    (default 20000)
//     build/bench/removalwindow [files] --checks [rounds]  (default 7 rounds)
//     build/bench/removalwindow [files] --tool [rounds]    (as root)
//
// The first form makes a folder copy of that many small files, records it as a scan would,
// removes it and prints the whole time. The gap between each entry's last look (newfstatat)
// and its unlink (unlinkat) is taken from the system calls themselves, with perf:
//
//     perf record -o /tmp/rw.data -e 'syscalls:sys_*_newfstatat' -e 'syscalls:sys_*_unlinkat'
//         build/bench/removalwindow          (one command line)
//     perf script -i /tmp/rw.data | python3 bench/removalwindow/gaps.py
//
// --checks also makes a kept copy of the same files beside it and, round after round on
// fresh copies, removes the copy with the step alone, with the check that a kept copy still
// stands (the kept folder walked whole, asked of its file system afresh), with the claim
// noted in a journal (ClaimJournal) and with both, as the application removes; and times
// each check on its own: the item's own look right before the claim, the kept copy's walk,
// a note and its settlement. Medians of the rounds.
//
// --tool removes the copy through the real privileged tool (started directly, as root), round
// after round, without and with the kept copy's record in the request (which the tool then
// checks after its claim).
#include "Platform/AuthorizationManager.h"
#include "Platform/FileClock.h"
#include "Removal/ClaimJournal.h"
#include "Removal/ClaimedRemoval.h"
#include "Removal/DuplicatesRootRemover.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::int64_t ns(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point started) {
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Writes a folder of `files` small files at `path` and records it as a scan would.
bool makeCopy(const std::string& base, const std::string& name, int files, ScannedCopy* copy) {
    const std::string path = base + "/" + name;
    if (::mkdir(path.c_str(), 0755) != 0)
        return false;
    *copy = ScannedCopy();
    for (int i = 0; i < files; ++i) {
        const std::string file = "f" + std::to_string(i);
        const int fd = ::open((path + "/" + file).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::write(fd, file.data(), file.size()) != ssize_t(file.size()))
            return false;
        ::close(fd);
        copy->entries.push_back({file, false, std::int64_t(file.size())});
    }
    std::sort(copy->entries.begin(), copy->entries.end());
    struct stat st {
    }, parent{};
    ::lstat(path.c_str(), &st);
    ::lstat(base.c_str(), &parent);
    copy->path = path;
    copy->isFolder = true;
    copy->device = st.st_dev;
    copy->inode = st.st_ino;
    copy->changeTimeNs = ns(st.st_ctim);
    copy->parentDevice = parent.st_dev;
    copy->parentInode = parent.st_ino;
    return true;
}

// Removes `copy` (named `name` in `base`) with `hooks`; the time in milliseconds, or a
// negative number when it was not removed.
double timeRemoval(const std::string& base, const std::string& name, const ScannedCopy& copy,
                   const ClaimedRemoval::Hooks& hooks) {
    const int parentFd = ::open(base.c_str(), O_PATH | O_DIRECTORY);
    const auto started = Clock::now();
    const ClaimedRemoval::Outcome outcome = ClaimedRemoval::removeCopy(parentFd, name, copy, hooks);
    const double ms = msSince(started);
    ::close(parentFd);
    if (outcome.result != ClaimedRemoval::Result::Removed) {
        std::fprintf(stderr, "not removed: result %d, error %d\n", int(outcome.result),
                     outcome.error);
        return -1;
    }
    return ms;
}

int checks(int files, int rounds) {
    char base[] = "/tmp/removalwindow-XXXXXX";
    if (!::mkdtemp(base))
        return 1;
    ScannedCopy kept;
    if (!makeCopy(base, "keep", files, &kept))
        return 1;
    ClaimJournal journal(QByteArray(base) + "/state");
    const std::atomic<bool> stop{false};
    enum Way { Alone, KeptCheck, Noted, Both, kWays };
    const char* names[kWays] = {"the step alone", "with the kept copy's check",
                                "with the claim noted", "with both (the application's step)"};
    std::vector<double> removal[kWays];
    std::vector<double> itemLook, keptWalk, note;
    for (int round = 0; round < rounds; ++round) {
        for (int way = 0; way < kWays; ++way) {
            ScannedCopy copy;
            if (!makeCopy(base, "copy", files, &copy))
                return 1;
            copy.recordedAtNs = kept.recordedAtNs = FileClock::changesCountFromNow();
            ClaimedRemoval::Hooks hooks;
            hooks.stop = way == Both ? &stop : nullptr;
            // As the application removes: what the claim holds aside is told to its watch.
            HeldAside hold;
            hooks.hold = way == Both ? &hold : nullptr;
            if (way == KeptCheck || way == Both) {
                hooks.keptCopy = [&](const struct stat&) {
                    const auto started = Clock::now();
                    const bool stands =
                        kept.stateOnDisk(nullptr, true) == ScannedCopy::DiskState::Unchanged;
                    keptWalk.push_back(msSince(started));
                    return stands ? ClaimedRemoval::KeptCopy::Stands
                                  : ClaimedRemoval::KeptCopy::Missing;
                };
            }
            std::uint64_t noted = 0;
            if (way == Noted || way == Both) {
                hooks.beforeClaim = [&](const std::string& claimedName) {
                    int error = 0;
                    noted = journal.noteClaim(copy, claimedName, &error);
                    return noted != 0 ? 0 : error;
                };
            }
            if (way == Alone) {
                // The item's own look right before the claim, on its own.
                const int parentFd = ::open(base, O_PATH | O_DIRECTORY);
                const auto started = Clock::now();
                int error = 0;
                const auto state = copy.itemStateAt(parentFd, "copy", &error);
                itemLook.push_back(msSince(started) * 1000.0);
                ::close(parentFd);
                if (state != ScannedCopy::DiskState::Unchanged)
                    return 1;
            }
            const double ms = timeRemoval(base, "copy", copy, hooks);
            if (ms < 0)
                return 1;
            if (noted != 0) {
                const auto started = Clock::now();
                journal.settle(noted);
                note.push_back(msSince(started) * 1000.0);
            }
            removal[way].push_back(ms);
        }
    }
    // The note alone: one line written before the claim (its settlement measured above).
    std::vector<double> noteAlone;
    for (int i = 0; i < 1000; ++i) {
        int error = 0;
        const auto started = Clock::now();
        const std::uint64_t noted = journal.noteClaim(kept, ".tarvique-claim-0", &error);
        noteAlone.push_back(msSince(started) * 1000.0);
        journal.settle(noted);
    }
    std::printf("%d files, %d rounds (medians):\n", files, rounds);
    for (int way = 0; way < kWays; ++way)
        std::printf("  removal %-36s %8.1f ms\n", names[way], median(removal[way]));
    std::printf("  the item's own look before the claim  %8.1f us\n", median(itemLook));
    std::printf("  the kept copy's walk after the claim  %8.1f ms\n", median(keptWalk));
    std::printf("  a claim noted                         %8.1f us\n", median(noteAlone));
    std::printf("  a claim settled                       %8.1f us\n", median(note));
    const std::string rm = std::string("rm -rf ") + base;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}

int throughTheTool(int files, int rounds) {
    char base[] = "/tmp/removalwindow-XXXXXX";
    if (!::mkdtemp(base))
        return 1;
    ScannedCopy kept;
    if (!makeCopy(base, "keep", files, &kept))
        return 1;
    AuthorizationManager::GetInstance().setLauncher({});
    DuplicatesRootRemover tool(QCoreApplication::applicationDirPath() + "/../app/Tarvique");
    std::vector<double> without, with;
    for (int round = 0; round < rounds; ++round) {
        for (const bool keepers : {false, true}) {
            ScannedCopy copy;
            if (!makeCopy(base, "copy", files, &copy))
                return 1;
            copy.recordedAtNs = kept.recordedAtNs = FileClock::changesCountFromNow();
            const std::vector<const ScannedCopy*> keptCopies{&kept};
            const auto started = Clock::now();
            if (!tool.removeFileAtPath(QByteArray::fromStdString(copy.path), copy,
                                       keepers ? &keptCopies : nullptr)) {
                std::fprintf(stderr, "not removed: error %d\n", tool.lastToolError());
                return 1;
            }
            (keepers ? with : without).push_back(msSince(started));
        }
    }
    std::printf("%d files through the tool, %d rounds (medians):\n", files, rounds);
    std::printf("  without the kept copy's record  %8.1f ms\n", median(without));
    std::printf("  with it, checked after the claim %8.1f ms\n", median(with));
    const std::string rm = std::string("rm -rf ") + base;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int files = argc > 1 && argv[1][0] != '-' ? std::atoi(argv[1]) : 20000;
    for (int i = 1; i < argc; ++i) {
        const int rounds = i + 1 < argc ? std::max(1, std::atoi(argv[i + 1])) : 7;
        if (std::strcmp(argv[i], "--checks") == 0)
            return checks(files, rounds);
        if (std::strcmp(argv[i], "--tool") == 0)
            return throughTheTool(files, rounds);
    }
    char base[] = "/tmp/removalwindow-XXXXXX";
    if (files <= 0 || !::mkdtemp(base))
        return 1;
    ScannedCopy copy;
    if (!makeCopy(base, "copy", files, &copy))
        return 1;
    copy.recordedAtNs = FileClock::changesCountFromNow();
    const double totalMs = timeRemoval(base, "copy", copy, {});
    ::rmdir(base);
    if (totalMs < 0)
        return 1;
    std::printf("%d files: claimed, checked and removed in %.1f ms (%.2f us per entry)\n", files,
                totalMs, totalMs * 1000.0 / files);
    return 0;
}
