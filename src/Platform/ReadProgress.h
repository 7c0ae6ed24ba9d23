#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

// How far the calling thread's file reads have come: every read that answers (a piece read,
// an open or a read of a batch completed) adds one. A stop compares it over a moment to tell
// a read that is just slow from one whose disk stopped answering.
namespace ReadProgress {

// The calling thread's counter; it lives as long as the thread.
std::atomic<std::uint64_t>& ofThisThread();

inline void note() {
    ofThisThread().fetch_add(1, std::memory_order_relaxed);
}

// Another thread's progress as a watcher sees it: its counter, and the time it has run on a
// processor. A thread waiting in the kernel for a disk that does not answer gains none of that
// time; one whose calls answer gains some with each, whatever the call (a look at an entry, a
// rename, a write), so every call that answers counts without being noted. Taken on the
// watched thread; read from any thread while that one lives.
class Watched {
public:
    Watched() = default;
    static Watched ofThisThread();
    // Changes whenever the thread has come further (never goes back).
    std::uint64_t now() const;

private:
    const std::atomic<std::uint64_t>* m_counter = nullptr;
    clockid_t m_clock{};
    bool m_hasClock = false;
};

} // namespace ReadProgress
