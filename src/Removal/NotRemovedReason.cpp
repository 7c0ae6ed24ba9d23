/*
 * Turns a failed removal's error into the reason the report shows. The remover's and the file
 * manager's own codes map one to one. A few negated errno values name a read-only or full disk.
 * Any other negative code whose errno means a vanished disk becomes NotReachable, and everything
 * else, including a missing error, is Other.
 */
#include "Removal/NotRemovedReason.h"

#include "Removal/DuplicatesRemover.h"

#include <cerrno>

bool isDiskNotReachableErrno(int errnoValue) {
    switch (errnoValue) {
    case EIO:
    case ENOTCONN:
    case ENODEV:
    case ENXIO:
    case ESTALE:
    case ENOMEDIUM:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT:
    case ECONNABORTED:
        return true;
    default:
        return false;
    }
}

// The listed codes are matched first, so the errno fallback only ever sees codes that no case
// names.
NotRemovedReason notRemovedReasonOf(const std::optional<FileError>& error) {
    if (!error)
        return NotRemovedReason::Other;
    switch (error->code) {
    case DuplicatesRemover::FileChangedAfterScanError:
        return NotRemovedReason::ChangedAfterScan;
    case DuplicatesRemover::NoOtherCopyLeftError:
        return NotRemovedReason::LastCopy;
    case DuplicatesRemover::KeptCopyChangedError:
        return NotRemovedReason::KeptCopyChanged;
    case DuplicatesRemover::KeptCopyNotCheckedError:
        return NotRemovedReason::NotChecked;
    case DuplicatesRemover::DiskNotReachableError:
        return NotRemovedReason::NotReachable;
    case DuplicatesRemover::DiskNotAnsweringError:
        return NotRemovedReason::NotAnswering;
    case DuplicatesRemover::LockedItemError:
        return NotRemovedReason::Locked;
    case DuplicatesRemover::RemovalInterruptedError:
        return NotRemovedReason::Interrupted;
    case FileManager::NoWritePermissionError:
    case FileManager::NoReadPermissionError:
        return NotRemovedReason::NoPermission;
    case FileManager::TrashFolderError:
        return NotRemovedReason::TrashFolder;
    case -EROFS:
        return NotRemovedReason::ReadOnly;
    case -ENOSPC:
    case -EDQUOT:
        return NotRemovedReason::DiskFull;
    default:
        // Only a negative code is read as an errno: -EIO is negated back to EIO and gives
        // NotReachable, while the same value positive stays Other.
        return error->code < 0 && isDiskNotReachableErrno(-error->code)
                   ? NotRemovedReason::NotReachable
                   : NotRemovedReason::Other;
    }
}
