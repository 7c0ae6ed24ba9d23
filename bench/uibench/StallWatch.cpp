/*
 * Measures how long the main thread goes without answering its event loop. start() arms a precise
 * 2 ms timer whose note() keeps the longest gap between ticks, the main thread's CPU time inside
 * that gap, and the most CPU time between any two ticks. It also starts a MachineWatch: a thread
 * that sleeps 1 ms at a time and keeps its longest gap between wakes, so a stall of the whole
 * machine can be told from one of the main thread. stop() halts both watchers, and print() reports
 * all the figures.
 */
#include "StallWatch.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace UiBench {

constexpr int kHeartbeatMs = 2;

// CPU time the calling thread has run, in microseconds: a gap in which the main thread ran little
// was spent waiting or preempted rather than working.
qint64 threadRanUs() {
    timespec ran{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ran);
    return qint64(ran.tv_sec) * 1000000 + ran.tv_nsec / 1000;
}

MachineWatch::MachineWatch() {
    m_thread = std::thread([this] {
        sched_param priority{};
        priority.sched_priority = 1;
        // Real-time priority needs privilege; when it is refused, the watcher runs at normal
        // priority and m_realTime records that for print.
        m_realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
        auto last = std::chrono::steady_clock::now();
        while (!m_stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto now = std::chrono::steady_clock::now();
            // A wake later than its 1 ms sleep means this thread could not run: waking 25 ms after
            // the last wake records 25000 us.
            m_longestUs = std::max<qint64>(
                m_longestUs,
                std::chrono::duration_cast<std::chrono::microseconds>(now - last).count());
            last = now;
        }
    });
}

MachineWatch::~MachineWatch() {
    stop();
}

void MachineWatch::stop() {
    m_stop.store(true);
    // The check lets stop() run twice, once explicitly and once from the destructor, with a single
    // join.
    if (m_thread.joinable())
        m_thread.join();
}

StallWatch::StallWatch() {
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_heartbeat, &QTimer::timeout, [this] { note(); });
}

StallWatch::~StallWatch() {
    stop();
}

void StallWatch::start() {
    m_machine = std::make_unique<MachineWatch>();
    m_clock.start();
    m_last = 0;
    m_longest = 0;
    m_lastRanUs = threadRanUs();
    m_longestRanUs = 0;
    m_mostRanUs = 0;
    m_heartbeat.start(kHeartbeatMs);
}

void StallWatch::note() {
    const qint64 now = m_clock.elapsed();
    const qint64 ranUs = threadRanUs();
    // Gaps include the 2 ms timer interval itself, so even a main thread with nothing to do
    // records about 2 ms here.
    if (now - m_last > m_longest) {
        m_longest = now - m_last;
        m_longestEnded = m_clock.msecsSinceReference();
        // A 50 ms stall that ran 48 ms was the main thread's own work; one that ran 2 ms was spent
        // blocked.
        m_longestRanUs = ranUs - m_lastRanUs;
    }
    m_mostRanUs = std::max(m_mostRanUs, ranUs - m_lastRanUs);
    m_last = now;
    m_lastRanUs = ranUs;
}

void StallWatch::stop() {
    m_heartbeat.stop();
    if (m_machine)
        m_machine->stop();
}

void StallWatch::print(const char* name, qint64 doneMs) const {
    std::printf("%s: longest stall %lld ms, main thread ran %lld ms of it, longest work between "
                "answers %lld ms",
                name, static_cast<long long>(m_longest),
                static_cast<long long>(m_longestRanUs / 1000),
                static_cast<long long>(m_mostRanUs / 1000));
    if (doneMs >= 0)
        std::printf(", done in %lld ms", static_cast<long long>(doneMs));
    std::printf(", machine held %lld ms%s", static_cast<long long>(machineHeldMs()),
                machineRealTime() ? "" : " (not real-time)");
    if (qEnvironmentVariableIsSet("UIBENCH_STAMPS"))
        std::printf(" (the stall ended at %lld.%03lld)", m_longestEnded / 1000,
                    m_longestEnded % 1000);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace UiBench
