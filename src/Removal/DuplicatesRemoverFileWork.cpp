#include "Removal/DuplicatesRemover.h"

#include "Platform/PathAtNoFollow.h"
#include "Removal/ClaimedRemoval.h"
#include "Removal/LinkedFiles.h"
#include "Results/DuplicateItem.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

// The file work of one copy: its checks, its move to the Trash or its claimed removal. The
// rest of the remover is in DuplicatesRemover.cpp.

// ---- One copy, on the file-operation queue ----

DuplicatesRemover::Check DuplicatesRemover::checkBeforeRemove(const Planned& planned,
                                                              int* readError,
                                                              std::size_t* standingKeeper) const {
    if (planned.path.isEmpty() || !planned.scanned)
        return Check::Changed;
    bool unreadable = false;
    switch (planned.scanned->stateOnDisk(readError)) {
    case ScannedCopy::DiskState::Gone:
        return Check::Vanished;
    case ScannedCopy::DiskState::Changed:
        return Check::Changed;
    case ScannedCopy::DiskState::DiskNotReachable:
        return Check::DiskNotReachable;
    case ScannedCopy::DiskState::Unreadable:
        unreadable = true;
        break;
    case ScannedCopy::DiskState::Unchanged:
        break;
    }
    // Even a copy that cannot be read goes to nobody unless another copy stays. A kept copy
    // that cannot be read, or whose disk cannot be reached, is not known to be gone: its
    // group was not checked. One that is there but changed is told apart from none left.
    if (!planned.allCopiesAllowed) {
        bool keeperUnknown = false;
        bool keeperChanged = false;
        const auto kept =
            std::find_if(planned.keepers.begin(), planned.keepers.end(), [&](const auto& keeper) {
                const auto state = keeper->stateOnDisk();
                keeperUnknown = keeperUnknown || state == ScannedCopy::DiskState::Unreadable ||
                                state == ScannedCopy::DiskState::DiskNotReachable;
                keeperChanged = keeperChanged || state == ScannedCopy::DiskState::Changed;
                return state == ScannedCopy::DiskState::Unchanged;
            });
        if (kept == planned.keepers.end()) {
            if (keeperUnknown)
                return Check::KeptCopyUnreadable;
            return keeperChanged ? Check::KeptCopyChanged : Check::NoOtherCopy;
        }
        *standingKeeper = std::size_t(kept - planned.keepers.begin());
        noteStandingCopy(QByteArray::fromStdString((*kept)->path));
    }
    return unreadable ? Check::Unreadable : Check::Ready;
}

ClaimedRemoval::KeptCopy DuplicatesRemover::keptCopyOf(const Planned& planned, std::size_t first,
                                                       const struct stat& claimed,
                                                       QByteArray* standing) {
    const std::size_t count = planned.keepers.size();
    const auto at = [&](std::size_t i) { return (first + i) % count; };
    std::size_t found = 0;
    const ClaimedRemoval::KeptCopy kept = ClaimedRemoval::keptCopyAmong(
        count,
        [&](std::size_t i, struct stat* item) -> std::optional<ScannedCopy::DiskState> {
            return planned.keepers[at(i)]->stateOnDisk(nullptr, true, item);
        },
        claimed, &found);
    if (kept == ClaimedRemoval::KeptCopy::Stands) {
        *standing = QByteArray::fromStdString(planned.keepers[at(found)]->path);
        noteStandingCopy(*standing);
    }
    return kept;
}

bool DuplicatesRemover::isGoneFromDisk(const Planned& planned, bool* unreadable) const {
    const FileAttributes attributes = m_pFileManager.attributesOfItemAtPath(planned.path);
    *unreadable = !attributes.exists() && !attributes.isGone() && !attributes.throughLink;
    // Missing from its path is gone only while the folder that held it is the scanned one:
    // a disk taken away in the meantime leaves the copy where it was.
    return attributes.isGone() && planned.scanned &&
           planned.scanned->stateOnDisk() == ScannedCopy::DiskState::Gone;
}

void DuplicatesRemover::removeDuplicateItemToTrash(std::size_t index, const Planned& planned,
                                                   bool toTrash) {
    int readError = 0;
    std::size_t standingKeeper = 0;
    switch (checkBeforeRemove(planned, &readError, &standingKeeper)) {
    case Check::Vanished:
        onDuplicateItemAlreadyGone(index);
        return;
    case Check::Changed:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, makeError(FileChangedAfterScanError, "The file changed after the scan"));
        return;
    case Check::NoOtherCopy:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, makeError(NoOtherCopyLeftError, "No other copy is left"));
        return;
    case Check::KeptCopyChanged:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, makeError(KeptCopyChangedError, "The other copy changed after the scan"));
        return;
    case Check::KeptCopyUnreadable:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {},
            makeError(KeptCopyNotCheckedError,
                      "Not checked: the other copies could not be read from their disk"));
        return;
    case Check::DiskNotReachable:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, makeError(DiskNotReachableError, "The disk is not reachable"));
        return;
    case Check::Unreadable:
        failUnreadableItem(index, planned, toTrash, readError);
        return;
    case Check::Ready:
        break;
    }
    if (toTrash)
        recycleDuplicateItem(index, planned);
    else
        deleteDuplicateItem(index, planned, standingKeeper);
}

// A copy whose status cannot be read is not known to be gone: it fails with its reason.
// A permission failure of a permanent removal is offered to the privileged tool first,
// which checks the item against the scan itself.
void DuplicatesRemover::failUnreadableItem(std::size_t index, const Planned& planned, bool toTrash,
                                           int readError) {
    const QByteArray& path = planned.path;
    const FileError error = FileManager::errorForErrno(readError ? readError : EIO, false, path);
    if (!toTrash) {
        handOverToRootRemover(index, planned, error);
        return;
    }
    bool unreadable = false;
    if (isGoneFromDisk(planned, &unreadable))
        onDuplicateItemRemoveSucceed(index, planned.size);
    else
        onDuplicateItemRemoveFailedWithURLWithError(index, {}, error);
}

void DuplicatesRemover::recycleDuplicateItem(std::size_t index, const Planned& planned) {
    const QByteArray& path = planned.path;
    const ScannedCopy& copy = *planned.scanned;
    std::vector<LinkedFiles::File> linked;
    std::optional<ClaimedRemoval::HeldFile> held;
    {
        // One walk to the copy's folder serves both looks below.
        const PathAtNoFollow at(path);
        // Read before the move: once in the Trash the copy lies under a name of the Trash's.
        if (at.isValid())
            linked = LinkedFiles::filesWithSeveralNames(at.dirFd(), at.name());
        // Given up while its checks waited on the disk: it moves nothing.
        if (givenUp() && givenUp()->load())
            return;
        // A file that keeps other names is held across the move, which moves its change time
        // (the move is a rename): the names that stay learn the new one.
        if (!copy.isFolder && !linked.empty() && copy.changeTimeNs && copy.modificationTimeNs) {
            held.emplace(at.dirFd(), at.name());
            if (!held->wasExactly(copy.device, copy.inode, copy.size, *copy.modificationTimeNs,
                                  *copy.changeTimeNs))
                held.reset();
        }
    }
    FileError error;
    bool unreadable = false;
    // Given up while the move waits on the disk, it moves nothing, or is undone.
    TrashMove move;
    move.stop = givenUp();
    move.hold = heldAside();
    QByteArray movedTo;
    move.movedTo = &movedTo;
    const bool inTrash = m_pFileManager.trashItemAtPath(path, &error, move);
    if (givenUp() && givenUp()->load())
        return;
    // A failed move counts only when the copy is seen gone: one that cannot be read any
    // more is not known to be anywhere but where it was.
    if (!inTrash && !isGoneFromDisk(planned, &unreadable)) {
        onDuplicateItemRemoveFailedWithURLWithError(index, path, error);
        return;
    }
    std::optional<RenewedChangeTime> renewed;
    if (held)
        renewed = held->renewalAfter(*copy.changeTimeNs, 0);
    // Cleaned is what emptying the Trash will give back: nothing of a file that keeps a
    // name outside it (the Trash is read for the names lying there, as file work).
    const LinkedFiles::Moved moved = m_linkedFiles.moveToTrash(planned.size, linked, movedTo);
    // Work given up since touches nothing of the run's.
    if (!mayReport())
        return;
    if (renewed)
        noteRenewedChangeTimes(index, {*renewed});
    onDuplicateItemRemoveSucceed(index, moved.freedBytes, moved.filesLeftUnderOtherNames);
}

void DuplicatesRemover::deleteDuplicateItem(std::size_t index, const Planned& planned,
                                            std::size_t standingKeeper) {
    const QByteArray& path = planned.path;
    const ScannedCopy& copy = *planned.scanned;
    FileError error;
    // A copy this process may not remove whole would be left half removed by its own
    // attempt, and then no longer be the copy the privileged tool may take.
    if (!m_pFileManager.mayRemoveItemAtPath(path, &error)) {
        handOverToRootRemover(index, planned,
                              error.isError() ? std::optional<FileError>(error) : std::nullopt);
        return;
    }
    const PathAtNoFollow at(path);
    struct stat parent {};
    const bool parentMissing =
        !at.isValid() && (at.error() == ENOENT || at.error() == ENOTDIR) && !at.isThroughLink();
    if (at.isThroughLink()) {
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, makeError(FileChangedAfterScanError, "The file changed after the scan"));
        return;
    }
    if (!at.isValid() && !parentMissing) {
        handOverToRootRemover(index, planned, FileManager::errorForErrno(at.error(), true, path));
        return;
    }
    // The folder checked a moment ago is the one the claim happens in; one gone or replaced
    // since (a disk taken away) leaves the copy where it was. (A folder the scan could not
    // read is not known; the claim's own check still finds the copy or not.)
    if (parentMissing || ::fstat(at.dirFd(), &parent) != 0 ||
        (copy.parentInode != 0 && (std::uint64_t(parent.st_dev) != copy.parentDevice ||
                                   std::uint64_t(parent.st_ino) != copy.parentInode))) {
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, makeError(DiskNotReachableError, "The disk is not reachable"));
        return;
    }
    ClaimedRemoval::Hooks hooks;
    // Given up (its disk stopped answering), it removes nothing more and puts back what is
    // left, should the disk answer later; what it holds aside is given back by the watch at
    // once.
    hooks.stop = givenUp();
    hooks.hold = heldAside();
    // Noted before it is made: should this process end before the claim is settled, the next
    // start finds the copy again.
    std::uint64_t note = 0;
    int noteError = 0;
    hooks.beforeClaim = [&](const std::string& claimedName) {
        note = m_pJournal->noteClaim(copy, claimedName, &noteError);
        return note != 0 ? 0 : (noteError ? noteError : EIO);
    };
    // Once the copy is claimed, a copy that stays must still hold the bytes: one rewritten
    // since the checks above, or a mirror of this very copy, does not.
    QByteArray standing;
    if (!planned.allCopiesAllowed && standingKeeper < planned.keepers.size())
        standing = QByteArray::fromStdString(planned.keepers[standingKeeper]->path);
    if (!planned.allCopiesAllowed)
        hooks.keptCopy = [&planned, &standing, first = standingKeeper](const struct stat& claimed) {
            return keptCopyOf(planned, first, claimed, &standing);
        };
    const ClaimedRemoval::Outcome outcome =
        ClaimedRemoval::removeCopy(at.dirFd(), at.name(), copy, hooks);
    if (!outcome.renewed.empty())
        noteRenewedChangeTimes(index, outcome.renewed);
    // Settled: nothing of it is hidden, or where it lies is told (work given up tells
    // nothing: its claim stays noted for the next start to find).
    if (outcome.leftAt.empty() || mayReport())
        m_pJournal->settle(note);
    if (note == 0 && noteError != 0) {
        onDuplicateItemRemoveFailedWithURLWithError(index, {}, claimNotNoted(noteError));
        return;
    }
    NotRemovedInfo remains;
    remains.partlyRemoved = outcome.anythingRemoved();
    remains.freedBytes = outcome.freedBytes;
    remains.leftEntries = outcome.leftEntries;
    remains.leftAt = QByteArray::fromStdString(outcome.leftAt);
    remains.keptCopyAt = standing;
    switch (outcome.result) {
    case ClaimedRemoval::Result::Removed:
        onDuplicateItemRemoveSucceed(index, outcome.freedBytes, outcome.filesLeftUnderOtherNames);
        return;
    case ClaimedRemoval::Result::Gone:
        onDuplicateItemAlreadyGone(index);
        return;
    case ClaimedRemoval::Result::Changed:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, makeError(FileChangedAfterScanError, "The file changed after the scan"),
            remains);
        return;
    case ClaimedRemoval::Result::Refused:
        if (outcome.locked) {
            onDuplicateItemRemoveFailedWithURLWithError(
                index, {},
                makeError(LockedItemError, "It holds a locked item (immutable or append-only)"),
                remains);
        } else if (outcome.error == EACCES || outcome.error == EPERM) {
            handOverToRootRemover(index, planned,
                                  FileManager::errorForErrno(outcome.error, true, path),
                                  standingKeeper);
        } else {
            onDuplicateItemRemoveFailedWithURLWithError(
                index, {}, FileManager::errorForErrno(outcome.error, true, path), remains);
        }
        return;
    case ClaimedRemoval::Result::PartlyRemoved:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, FileManager::errorForErrno(outcome.error, true, path), remains);
        return;
    case ClaimedRemoval::Result::LastCopy:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, makeError(NoOtherCopyLeftError, "No other copy is left"), remains);
        return;
    case ClaimedRemoval::Result::KeptCopyNotChecked:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {},
            makeError(KeptCopyNotCheckedError,
                      "Not checked: the other copies could not be read from their disk"),
            remains);
        return;
    case ClaimedRemoval::Result::KeptCopyChanged:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, makeError(KeptCopyChangedError, "The other copy changed after the scan"),
            remains);
        return;
    case ClaimedRemoval::Result::Stopped:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, FileManager::errorForErrno(ECANCELED, true, path), remains);
        return;
    }
}
