#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace UiBench {

// The processor time the calling thread has run, in microseconds.
qint64 threadRanUs();

// A thread that wakes every millisecond until stopped and keeps the longest time it went
// without waking. At real-time priority (when allowed) nothing in the process holds it up,
// only the machine: what it reports is how long the virtual machine's host held the whole
// machine.
class MachineWatch {
public:
    MachineWatch();
    ~MachineWatch();
    MachineWatch(const MachineWatch&) = delete;
    MachineWatch& operator=(const MachineWatch&) = delete;
    void stop();
    // After stop().
    qint64 longestMs() const { return m_longestUs / 1000; }
    bool realTime() const { return m_realTime; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    qint64 m_longestUs = 0;
    bool m_realTime = false;
};

// How long the main thread's event loop goes without turning, from start() on: a 2 ms
// heartbeat notes every turn; the longest gap, the main thread's own processor time inside
// it (time the host takes is not counted), the most processor time it spent between two
// answers anywhere, and the machine's own longest hold (MachineWatch). Main thread.
class StallWatch {
public:
    StallWatch();
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    void start();
    // Notes an answer now (the heartbeat does so on every turn; call it after work done
    // without the loop turning).
    void note();
    // Stops the heartbeat and the machine watch.
    void stop();
    qint64 elapsed() const { return m_clock.elapsed(); }

    qint64 longestMs() const { return m_longest; }
    qint64 longestRanMs() const { return m_longestRanUs / 1000; }
    qint64 mostRanMs() const { return m_mostRanUs / 1000; }
    // Where the longest stall ended, in the monotonic clock (ms).
    qint64 longestEndedMs() const { return m_longestEnded; }
    qint64 machineHeldMs() const { return m_machine ? m_machine->longestMs() : 0; }
    bool machineRealTime() const { return m_machine && m_machine->realTime(); }

    // "longest stall X ms, main thread ran W ms of it, longest work between answers V ms"
    // followed by ", done in Y ms, machine held Z ms" (|doneMs| < 0 leaves "done" out).
    void print(const char* name, qint64 doneMs) const;

private:
    QElapsedTimer m_clock;
    QTimer m_heartbeat;
    std::unique_ptr<MachineWatch> m_machine;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnded = 0;
    qint64 m_lastRanUs = 0;
    qint64 m_longestRanUs = 0;
    qint64 m_mostRanUs = 0;
};

} // namespace UiBench
