#include "Platform/OpenFileLimit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <thread>

std::uint64_t raiseOpenFileLimit(std::uint64_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    const rlim_t target =
        limit.rlim_max == RLIM_INFINITY ? rlim_t(wanted) : std::min(rlim_t(wanted), limit.rlim_max);
    if (target > limit.rlim_cur) {
        limit.rlim_cur = target;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 && ::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 0;
    }
    sizeDescriptorTable(std::uint64_t(limit.rlim_cur));
    return std::uint64_t(limit.rlim_cur);
}

void sizeDescriptorTable(std::uint64_t limit) {
    // The kernel grows a process's table of descriptors by doubling it as descriptors are
    // opened; once threads share the table, every growth waits for all processors to pass a
    // quiescent point, several milliseconds during which no thread of the process can open a
    // file. Grown once here, before any thread starts, it never grows in a scan: a
    // descriptor is opened at the highest place the scan may need and closed again (the
    // table keeps its size).
    const std::uint64_t top = std::min<std::uint64_t>(limit, kDescriptorTableSize);
    if (top < 2)
        return;
    const int any = ::open("/", O_PATH | O_CLOEXEC);
    if (any < 0)
        return;
    const int high = ::fcntl(any, F_DUPFD_CLOEXEC, int(top - 1));
    if (high >= 0)
        ::close(high);
    ::close(any);
}

int openAtWaitingForDescriptor(int folderFd, const char* name, int flags) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kDescriptorWaitMs);
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        const int fd = ::openat(folderFd, name, flags);
        if (fd >= 0)
            return fd;
        const int error = errno;
        if (error == EINTR)
            continue;
        if ((error != EMFILE && error != ENFILE) || Clock::now() >= giveUp) {
            errno = error;
            return -1;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
    }
}

std::size_t openDescriptorCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 0;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    // The listing's own descriptor is not the process's.
    return count > 0 ? count - 1 : 0;
}

CompareDescriptorShare compareDescriptorShare(int readingThreads) {
    constexpr std::size_t kMostCached = 4096;
    constexpr std::size_t kMostPerRun = 64;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return {kMostCached, kMostPerRun};
    const auto soft = std::size_t(limit.rlim_cur);
    const auto threads = std::size_t(std::max(1, readingThreads));
    // Each reading thread holds a file and, reading outside a run, its folder; the walk
    // holds a folder a walker, each thread's read ring one; the rest is the process's.
    const std::size_t reserve = 2 * threads + 2 * threads + 16;
    const std::size_t open = openDescriptorCount();
    const std::size_t budget = soft > open + reserve ? soft - open - reserve : 0;
    CompareDescriptorShare share;
    share.cachedFolders = std::min({kMostCached, soft / 4, budget / 2});
    share.foldersPerRun =
        std::clamp<std::size_t>((budget - share.cachedFolders) / threads, 1, kMostPerRun);
    return share;
}
