#include "Platform/OpenFileLimit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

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
