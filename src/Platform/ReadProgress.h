#pragma once

#include <atomic>
#include <cstdint>

// How far the calling thread's file reads have come: every read that answers (a piece read,
// an open or a read of a batch completed) adds one. A stop compares it over a moment to tell
// a read that is just slow from one whose disk stopped answering.
namespace ReadProgress {

// The calling thread's counter; it lives as long as the thread.
std::atomic<std::uint64_t>& ofThisThread();

inline void note() {
    ofThisThread().fetch_add(1, std::memory_order_relaxed);
}

} // namespace ReadProgress
