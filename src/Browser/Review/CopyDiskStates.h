#pragma once

#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DuplicateItem;

// What the disk shows of the copies a list has on screen: whether each is still at its path
// and its modification time. The disk is read on a worker of the global queue, never on the
// main thread: a stalled disk (a network share that stopped answering, a stick whose
// driver hangs) then holds that worker, never the window. One look-up runs at a time; a
// request made meanwhile waits for it, and only the latest such request is kept. Until a
// copy has been looked up its state is unknown.
//
// Main thread only; the answers come back through the main queue and `changed` is called
// after each. Destroying the object drops the answers of a look-up still under way.
class CopyDiskStates final {
public:
    struct State {
        bool gone = false;
        std::int64_t modificationTimeNs = 0; // when not gone
    };

    explicit CopyDiskStates(std::function<void()> changed);
    ~CopyDiskStates();
    CopyDiskStates(const CopyDiskStates&) = delete;
    CopyDiskStates& operator=(const CopyDiskStates&) = delete;

    // The state last read for `copy`; nothing before its first look-up.
    std::optional<State> stateOf(const DuplicateItem* copy) const;
    // Has `copies` looked up (again).
    void request(const std::vector<std::shared_ptr<DuplicateItem>>& copies);
    // A look-up is under way (its disk may not be answering).
    bool isLookingUp() const;

private:
    struct Shared;
    struct Entry {
        std::weak_ptr<DuplicateItem> copy;
        State state;
    };
    void start(std::vector<std::shared_ptr<DuplicateItem>> copies);
    void answered(std::vector<Entry> entries);

    std::function<void()> m_changed;
    std::shared_ptr<Shared> m_shared;
    QHash<const DuplicateItem*, Entry> m_states;
    bool m_running = false;
    std::optional<std::vector<std::shared_ptr<DuplicateItem>>> m_waiting;
};
