#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// What a removal under way holds aside under a private name (ClaimedRemoval's claim), and how
// far it came. Shared with the thread that watches the removal and may give it up while it
// waits on a disk (the application's watch over a copy's file work, the privileged tool's
// watcher of its client): that thread then gives the item its name back at once, without
// waiting for the removal, which removes nothing more once told to stop. Plain C++ over the
// C library: the privileged tool links it.
class ClaimHold final {
public:
    ClaimHold() = default;
    ~ClaimHold();
    ClaimHold(const ClaimHold&) = delete;
    ClaimHold& operator=(const ClaimHold&) = delete;

    // The removal's side, on its own thread. Right before the claim's rename: the entry
    // `name` of the open folder `parentFd` (a duplicate of the descriptor is kept here) is about
    // to be renamed `claimedName`, and then lies at `claimedPath`.
    void claiming(int parentFd, const std::string& name, const std::string& claimedName,
                  const std::string& claimedPath);
    // Nothing is held aside any more: the item went, is back under its name, or the claim
    // never happened.
    void release();
    // The entries below the item that the check after the claim saw, and then each one that
    // went with the bytes it freed.
    void setSeenEntries(std::uint64_t entries) { m_seen = entries; }
    void noteRemoved(std::uint64_t freedBytes) {
        m_removed.fetch_add(1, std::memory_order_relaxed);
        m_freed.fetch_add(freedBytes, std::memory_order_relaxed);
    }

    // The watcher's side, on any other thread. Gives the held item its name back, never
    // replacing anything: 0 when it is back or nothing is held, else the errno value (EEXIST
    // or ENOTEMPTY: something else took the name meanwhile). Waits on the item's disk, and
    // for nothing else.
    int giveBack();
    // Where the item lies while it is held aside; empty when nothing is.
    std::string heldAt() const;
    std::uint64_t seenEntries() const { return m_seen; }
    std::uint64_t removedEntries() const { return m_removed; }
    std::uint64_t freedBytes() const { return m_freed; }

private:
    mutable std::mutex m_mutex;
    int m_parentFd = -1;
    std::string m_name;
    std::string m_claimedName;
    std::string m_claimedPath;
    std::atomic<std::uint64_t> m_seen{0};
    std::atomic<std::uint64_t> m_removed{0};
    std::atomic<std::uint64_t> m_freed{0};
};
