#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// What a removal under way holds aside under another name (a claim's private name, or the
// name in the Trash of an item being moved there), and how far it came. Shared with the
// thread that watches the removal and may give it up while it waits on a disk (the
// application's watch over a copy's file work, the privileged tool's watcher of its client):
// that thread then gives the item its name back at once, without waiting for the removal,
// which moves and removes nothing more once told to stop. Plain C++ over the C library: the
// privileged tool links it.
class HeldAside final {
public:
    HeldAside() = default;
    ~HeldAside();
    HeldAside(const HeldAside&) = delete;
    HeldAside& operator=(const HeldAside&) = delete;

    // The removal's side, on its own thread. Right before the rename that sets it aside: the
    // entry `name` of the open folder `fromFd` is about to become `asideName` in the open
    // folder `toFd` (duplicates of both descriptors are kept here), and then lies at
    // `asidePath`.
    void holding(int fromFd, const std::string& name, int toFd, const std::string& asideName,
                 const std::string& asidePath);
    // Nothing is held aside any more: the item went, is back under its name, or the rename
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
    // replacing anything: 0 when it is back or nothing is held aside, else the errno value
    // (EEXIST or ENOTEMPTY: something else took the name meanwhile). Waits on the item's disk,
    // and for nothing else.
    int giveBack();
    // Where the item lies while it is held aside; empty when nothing is.
    std::string heldAt() const;
    std::uint64_t seenEntries() const { return m_seen; }
    std::uint64_t removedEntries() const { return m_removed; }
    std::uint64_t freedBytes() const { return m_freed; }

private:
    void closeFolders();

    mutable std::mutex m_mutex;
    int m_fromFd = -1;
    int m_toFd = -1;
    std::string m_name;
    std::string m_asideName;
    std::string m_asidePath;
    std::atomic<std::uint64_t> m_seen{0};
    std::atomic<std::uint64_t> m_removed{0};
    std::atomic<std::uint64_t> m_freed{0};
};
