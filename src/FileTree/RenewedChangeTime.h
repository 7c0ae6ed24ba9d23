#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// A file with several names (hard links) whose change time this application's own removal
// moved, and nothing else of it: taking one of its names away (an unlink, a move to the
// Trash) sets the file's change time to the kernel's clock. Its names that stay are still the
// file the scan compared, and what recorded the change time the removal's check saw may take
// the new one. Plain C++: the removal step that finds it is linked into the privileged tool.
struct RenewedChangeTime {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modificationTimeNs = 0;
    // The change time the check saw right before the removal's own change, and the one the
    // file had right after it.
    std::int64_t changeTimeBeforeNs = 0;
    std::int64_t changeTimeAfterNs = 0;

    bool operator==(const RenewedChangeTime&) const = default;
};

// The renewals of a run or a result, one entry per file (sorted by device and inode): the
// chain of this application's own renewals of the file, from the change time the first of
// them saw before it (changeTimeBeforeNs) to the one the last left (changeTimeAfterNs).
namespace RenewedChangeTimes {

inline bool byFile(const RenewedChangeTime& a, const RenewedChangeTime& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

// Adds `added` to `table`: a renewal that starts where the file's chain ends carries the
// chain on; any other starts it anew (what came between is unknown, and a record of the old
// chain is then no longer taken for the file).
inline void merge(std::vector<RenewedChangeTime>& table, std::vector<RenewedChangeTime> added) {
    if (added.empty())
        return;
    std::stable_sort(added.begin(), added.end(), byFile);
    std::vector<RenewedChangeTime> merged;
    merged.reserve(table.size() + added.size());
    auto old = table.begin();
    for (const RenewedChangeTime& renewal : added) {
        while (old != table.end() && byFile(*old, renewal))
            merged.push_back(*old++);
        if (old != table.end() && !byFile(renewal, *old))
            merged.push_back(*old++);
        if (merged.empty() || byFile(merged.back(), renewal)) {
            merged.push_back(renewal);
            continue;
        }
        RenewedChangeTime& chain = merged.back();
        if (chain.changeTimeAfterNs == renewal.changeTimeBeforeNs && chain.size == renewal.size &&
            chain.modificationTimeNs == renewal.modificationTimeNs)
            chain.changeTimeAfterNs = renewal.changeTimeAfterNs;
        else if (chain.changeTimeAfterNs != renewal.changeTimeAfterNs)
            chain = renewal;
    }
    merged.insert(merged.end(), old, table.end());
    table = std::move(merged);
}

} // namespace RenewedChangeTimes
