#pragma once

#include <QHash>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DuplicateItem;
class FileSystemItem;
class ScanTree;
namespace Dispatch {
class SerialQueue;
}

// What the disk shows of the copies (and folders) a list has on screen: whether each is still
// at its path and its modification time. The disk is read on a thread of the reader's own,
// never on the main thread: a stalled disk (a network share that stopped answering, a stick
// whose driver hangs) then holds that thread, never the window. One look-up runs at a time; a
// request made meanwhile waits for it, and only the latest such request is kept, unless the
// look-up has waited on its disk for longer than kPatience: the request then goes to a thread
// of its own (at most kMaxThreads at once), so that copies on other disks are still read.
// Until an item has been looked up its state is unknown.
//
// Main thread only; the answers come back through the main queue and `changed` is called
// after each. Destroying the object drops the answers of look-ups still under way.
class CopyDiskStates final {
public:
    struct State {
        bool gone = false;
        std::int64_t modificationTimeNs = 0; // when not gone
    };
    static constexpr std::chrono::milliseconds kPatience{300};
    static constexpr int kMaxThreads = 4;

    explicit CopyDiskStates(std::function<void()> changed);
    ~CopyDiskStates();
    CopyDiskStates(const CopyDiskStates&) = delete;
    CopyDiskStates& operator=(const CopyDiskStates&) = delete;

    // The state last read for `copy`, or for the folder `node` (a node without a copy of its
    // own: a similar folder); nothing before its first look-up.
    std::optional<State> stateOf(const DuplicateItem* copy) const;
    std::optional<State> stateOfNode(const FileSystemItem* node) const;
    // Has `copies` and `nodes` looked up (again). The nodes' tree is held while they are.
    void request(const std::vector<std::shared_ptr<DuplicateItem>>& copies,
                 const std::vector<const FileSystemItem*>& nodes = {});
    // A look-up is under way (its disk may not be answering).
    bool isLookingUp() const;

    struct Shared;
    struct Job;

private:
    struct Entry {
        std::weak_ptr<DuplicateItem> copy;
        // For a node: its tree, which keeps it (and its address) alive.
        std::shared_ptr<ScanTree> tree;
        State state;
        // The look-up that read it: a slow look-up's late answer never overwrites a newer one.
        std::uint64_t lookUp = 0;
    };
    struct Request {
        std::vector<std::shared_ptr<DuplicateItem>> copies;
        std::vector<const FileSystemItem*> nodes;
    };
    void start(Request request);
    void answered(std::uint64_t lookUp, std::vector<Job> jobs);

    std::function<void()> m_changed;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Dispatch::SerialQueue> m_queue;
    QHash<const DuplicateItem*, Entry> m_states;
    QHash<const FileSystemItem*, Entry> m_nodeStates;
    std::uint64_t m_lastLookUp = 0;
    // Look-ups under way (on the current thread and on threads left to a stuck one), whether
    // the latest of them is one, and when it began.
    int m_running = 0;
    bool m_latestRunning = false;
    std::chrono::steady_clock::time_point m_startedAt;
    std::optional<Request> m_waiting;
};
