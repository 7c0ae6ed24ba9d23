#include "Platform/FileClock.h"

#include <ctime>

namespace {

std::int64_t now(clockid_t clock) {
    timespec time{};
    ::clock_gettime(clock, &time);
    return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_nsec);
}

} // namespace

namespace FileClock {

std::int64_t changesCountFromNow() {
    // Anything changed so far carries at most the fine clock's now: a fine stamp, or a
    // coarse one, which never runs ahead of the fine clock.
    const std::int64_t changedBefore = now(CLOCK_REALTIME);
    // A change from here on is stamped with the coarse clock's time then, or the fine one's,
    // both at least the coarse clock's now: once that has passed everything earlier, it is
    // where changes count from.
    for (;;) {
        const std::int64_t coarse = now(CLOCK_REALTIME_COARSE);
        if (coarse > changedBefore)
            return coarse;
        const timespec step{0, 500000};
        ::nanosleep(&step, nullptr);
    }
}

} // namespace FileClock
