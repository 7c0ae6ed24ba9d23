#pragma once

#include "Platform/FileManager.h"

#include <optional>

// Why a copy was not removed, as the report names it. The remover's own codes and the
// errno values the disk reports fall into these; a failure reported without an error is
// Other.
enum class NotRemovedReason {
    ChangedAfterScan, // the copy is not what was scanned any more
    LastCopy,         // no copy of its group that stays is left on disk
    KeptCopyChanged,  // the copies of its group that stay are there, but changed since the scan
    NotChecked,       // a copy that stays could not be read, so the group could not be checked
    ReadOnly,         // the disk is read-only
    DiskFull,         // no space left, or the user's quota is used up
    NotReachable,     // the disk is not there
    NotAnswering,     // the disk stopped answering during its removal
    NoPermission,     // the user may not remove it (and the privileged tool did not)
    Locked,           // it holds an immutable or append-only item: nobody may remove it
    Interrupted,      // the privileged tool ended in the middle of its removal
    TrashFolder,      // the user's Trash cannot take it (its error names the folder at fault)
    Other,
};

// Every reason, in the order the report names them.
inline constexpr NotRemovedReason kNotRemovedReasons[] = {
    NotRemovedReason::ChangedAfterScan,
    NotRemovedReason::LastCopy,
    NotRemovedReason::KeptCopyChanged,
    NotRemovedReason::NotChecked,
    NotRemovedReason::ReadOnly,
    NotRemovedReason::DiskFull,
    NotRemovedReason::NotReachable,
    NotRemovedReason::NotAnswering,
    NotRemovedReason::NoPermission,
    NotRemovedReason::Locked,
    NotRemovedReason::Interrupted,
    NotRemovedReason::TrashFolder,
    NotRemovedReason::Other,
};

NotRemovedReason notRemovedReasonOf(const std::optional<FileError>& error);

// The errno values of a disk that is not there or does not answer (unmounted, its driver
// gone, its connection lost).
bool isDiskNotReachableErrno(int errnoValue);
