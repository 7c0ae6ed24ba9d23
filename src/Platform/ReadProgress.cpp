/*
 * Keeps a counter per thread and combines it with that thread's processor time into one rising
 * value that another thread can sample.
 */
#include "Platform/ReadProgress.h"

#include <pthread.h>

namespace ReadProgress {

std::atomic<std::uint64_t>& ofThisThread() {
    thread_local std::atomic<std::uint64_t> progress{0};
    return progress;
}

Watched Watched::ofThisThread() {
    Watched watched;
    watched.m_counter = &ReadProgress::ofThisThread();
    watched.m_hasClock = ::pthread_getcpuclockid(::pthread_self(), &watched.m_clock) == 0;
    return watched;
}

std::uint64_t Watched::now() const {
    std::uint64_t value = m_counter ? m_counter->load(std::memory_order_relaxed) : 0;
    timespec ran{};
    if (m_hasClock && ::clock_gettime(m_clock, &ran) == 0)
        value += std::uint64_t(ran.tv_sec) * 1000000000u + std::uint64_t(ran.tv_nsec);
    return value;
}

} // namespace ReadProgress
