#pragma once

#include <cstdint>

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
