#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// What the process holds, for the figures of the benches that run the real application.
namespace UiBench {

// A field of /proc/self/status ("VmHWM:", "VmRSS:", "RssAnon:", ...) in MiB; -1 when it
// cannot be read.
double statusMiB(const char* field);

// Resets the process's high-water mark of resident memory (VmHWM) to what it holds now;
// false when the kernel does not allow it.
bool resetPeak();

// What malloc hands out (heap) and what it holds from the system (held), in MiB: the
// difference is free room inside its pools.
double heapInUseMiB();
double heapHeldMiB();

// "resident R MiB (anon A, file F), heap H MiB, held M MiB".
void printResident(const char* name);

// Reads the resident size every few milliseconds on a thread of its own, from construction
// until stop(), and keeps the highest and when it was seen: where in a run its peak lay.
class ResidentSampler {
public:
    ResidentSampler();
    ~ResidentSampler();
    ResidentSampler(const ResidentSampler&) = delete;
    ResidentSampler& operator=(const ResidentSampler&) = delete;
    void stop();
    // After stop().
    double highestMiB() const { return m_highestKiB / 1024.0; }
    qint64 highestAtMs() const { return m_highestAtMs; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    long m_highestKiB = 0;
    qint64 m_highestAtMs = 0;
};

} // namespace UiBench
