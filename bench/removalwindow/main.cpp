// How long an entry stands between its last check and its unlink when a folder copy is
// removed (ClaimedRemoval, as the application and the privileged tool run it).
//
//     build/bench/removalwindow [files]            (default 20000)
//
// It makes a folder copy of that many small files, records it as a scan would, removes it
// and prints the whole time. The gap between each entry's last look (newfstatat) and its
// unlink (unlinkat) is taken from the system calls themselves, with perf:
//
//     perf record -o /tmp/rw.data -e 'syscalls:sys_*_newfstatat' -e 'syscalls:sys_*_unlinkat'
//         build/bench/removalwindow          (one command line)
//     perf script -i /tmp/rw.data | python3 bench/removalwindow/gaps.py
#include "Platform/FileClock.h"
#include "Removal/ClaimedRemoval.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::int64_t ns(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
    char base[] = "/tmp/removalwindow-XXXXXX";
    if (files <= 0 || !::mkdtemp(base))
        return 1;
    const std::string copyPath = std::string(base) + "/copy";
    ::mkdir(copyPath.c_str(), 0755);
    ScannedCopy copy;
    for (int i = 0; i < files; ++i) {
        const std::string name = "f" + std::to_string(i);
        const int fd = ::open((copyPath + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::write(fd, name.data(), name.size()) != ssize_t(name.size()))
            return 1;
        ::close(fd);
        copy.entries.push_back({name, false, std::int64_t(name.size())});
    }
    std::sort(copy.entries.begin(), copy.entries.end());
    struct stat st {
    }, parent{};
    ::lstat(copyPath.c_str(), &st);
    ::lstat(base, &parent);
    copy.path = copyPath;
    copy.isFolder = true;
    copy.device = st.st_dev;
    copy.inode = st.st_ino;
    copy.changeTimeNs = ns(st.st_ctim);
    copy.parentDevice = parent.st_dev;
    copy.parentInode = parent.st_ino;
    copy.recordedAtNs = FileClock::changesCountFromNow();

    const int parentFd = ::open(base, O_PATH | O_DIRECTORY);
    const auto started = std::chrono::steady_clock::now();
    const ClaimedRemoval::Outcome outcome = ClaimedRemoval::removeCopy(parentFd, "copy", copy);
    const double totalMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    ::close(parentFd);
    ::rmdir(base);
    if (outcome.result != ClaimedRemoval::Result::Removed) {
        std::fprintf(stderr, "not removed: error %d\n", outcome.error);
        return 1;
    }
    std::printf("%d files: claimed, checked and removed in %.1f ms (%.2f us per entry)\n", files,
                totalMs, totalMs * 1000.0 / files);
    return 0;
}
