#include "Removal/DuplicatesRemover.h"

#include "Platform/PathAtNoFollow.h"
#include "Removal/ClaimedRemoval.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Walker/FileManagerUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

// The hand-over of a copy to the privileged tool, and the recovery after a tool that ended
// before it answered. The rest of the remover is in DuplicatesRemover.cpp.

DuplicatesRootRemover& DuplicatesRemover::rootRemover() {
    return m_pRootRemover ? *m_pRootRemover : DuplicatesRootRemover::GetInstance();
}

void DuplicatesRemover::handOverToRootRemover(std::size_t index, const Planned& planned,
                                              const std::optional<FileError>& error,
                                              std::size_t standingKeeper) {
    // The tool checks the copies that stay too, once it has claimed the copy: the one found
    // standing first.
    std::vector<const ScannedCopy*> keepers;
    for (std::size_t i = 0; i < planned.keepers.size(); ++i)
        keepers.push_back(planned.keepers[(standingKeeper + i) % planned.keepers.size()].get());
    // The tool's claim is noted too, by the copy's identity (the tool picks the name): should
    // this process end while the tool holds the copy, the next start finds it.
    int noteError = 0;
    const std::uint64_t note =
        planned.scanned ? m_pJournal->noteClaim(*planned.scanned, {}, &noteError) : 0;
    if (planned.scanned && note == 0) {
        onDuplicateItemRemoveFailedWithURLWithError(index, {}, claimNotNoted(noteError));
        return;
    }
    // A file that keeps other names is held across the tool's claim and unlink, as the
    // application's own removal holds it (ClaimedRemoval): when the tool took the name and
    // nothing else changed the file, its names that stay learn its new change time. The tool
    // tells the same of the files of a folder copy it removed (or of the file, again).
    std::optional<PathAtNoFollow> at;
    std::optional<ClaimedRemoval::HeldFile> held;
    const ScannedCopy* copy = planned.scanned.get();
    // Only a file the scan met under other names is looked at here: nothing else of a copy's
    // disk is touched before the tool (a disk that stopped answering holds the tool's request
    // alone).
    if (copy && planned.hasOtherNames && !copy->isFolder && copy->changeTimeNs &&
        copy->modificationTimeNs) {
        at.emplace(planned.path);
        if (at->isValid())
            held.emplace(at->dirFd(), at->name());
        if (held && (held->before().st_nlink < 2 ||
                     !held->wasExactly(copy->device, copy->inode, copy->size,
                                       *copy->modificationTimeNs, *copy->changeTimeNs)))
            held.reset();
    }
    ToolResult result;
    usingRootRemovePathWithPrevRemoveError(planned.path, error, planned.scanned, &result,
                                           planned.allCopiesAllowed ? nullptr : &keepers);
    noteRenewedChangeTimes(index, std::move(result.renewed));
    // A tool given up while its disk did not answer may still hold the copy: the claim stays
    // noted until a later look finds it given back, unless the tool said it gave it back.
    NotRemovedInfo& remains = result.remains;
    if (!result.notAnswering || (result.givenBack && remains.leftAt.isEmpty()))
        m_pJournal->settle(note);
    if (remains.partlyRemoved && keepers.size() != 0)
        remains.keptCopyAt = QByteArray::fromStdString(keepers.front()->path);
    // A disk that stopped answering is not asked again.
    if (result.notAnswering) {
        onDuplicateItemRemoveFailedWithURLWithError(index, {}, remains.error, remains);
        return;
    }
    // Whatever the tool answered, the disk has the last word: a copy seen gone was
    // removed, one still there was not; one that cannot be seen went only if the tool said
    // so. Only what the tool freed counts: a name of a file with other names frees nothing.
    bool unreadable = false;
    const bool gone = isGoneFromDisk(planned, &unreadable);
    if (result.removed && (gone || unreadable)) {
        if (held) {
            if (const auto renewed = held->renewalAfter(*copy->changeTimeNs, 1))
                noteRenewedChangeTimes(index, {*renewed});
        }
        onDuplicateItemRemoveSucceed(index, result.freedBytes, result.filesLeftUnderOtherNames);
        return;
    }
    // Gone without the tool's doing (it refused, or never ran): it was not this run's.
    if (!result.removed && gone && !remains.partlyRemoved && remains.leftAt.isEmpty()) {
        onDuplicateItemAlreadyGone(index);
        return;
    }
    // The error of the removal itself, unless the tool's own outcome tells more: a copy it
    // found changed, a locked item, an end half-way.
    onDuplicateItemRemoveFailedWithURLWithError(index, {}, remains.error ? remains.error : error,
                                                remains);
}

namespace {

std::uint64_t recordedBytesOf(const ScannedCopy& copy) {
    std::uint64_t bytes = copy.isFolder ? 0 : std::uint64_t(copy.size);
    for (const ScannedCopy::Entry& entry : copy.entries)
        bytes += entry.isFolder ? 0 : std::uint64_t(entry.size);
    return bytes;
}

// What is left of a copy at `base` (the folder or file it is now), by the entries it was
// scanned with: the bytes of the scanned files missing there were freed. An entry that
// cannot be looked at counts as left, so nothing still on disk is counted as freed.
void measureRemains(const ScannedCopy& copy, const QByteArray& base, NotRemovedInfo* remains) {
    struct stat st {};
    for (const ScannedCopy::Entry& entry : copy.entries) {
        const QByteArray at = base + '/' + QByteArray::fromStdString(entry.relativePath);
        if (::lstat(at.constData(), &st) != 0 && errno == ENOENT) {
            remains->freedBytes += entry.isFolder ? 0 : std::uint64_t(entry.size);
            remains->partlyRemoved = true;
        } else {
            ++remains->leftEntries;
        }
    }
}

} // namespace

bool DuplicatesRemover::recoverAfterInterruptedTool(const QByteArray& path, const ScannedCopy& copy,
                                                    const std::string& claimedName,
                                                    ToolResult* result) {
    NotRemovedInfo& remains = result->remains;
    DuplicatesRootRemover& tool = rootRemover();
    const PathAtNoFollow at(path);
    // Its folder gone or another one: nothing there tells what became of it.
    if (!at.isValid() || !copy.isInScannedFolder(at.dirFd()))
        return false;
    // Under the private name it told, or, when it ended before telling, under whichever
    // private name holds the copy's own item.
    int listError = 0;
    const std::string claimed = ClaimedRemoval::findClaim(at.dirFd(), claimedName, copy.device,
                                                          copy.inode, copy.isFolder, &listError);
    QByteArray where;
    if (!claimed.empty()) {
        // This process may not rename what only the tool could remove: a new tool does.
        const int failure = ClaimedRemoval::putBack(at.dirFd(), claimed, at.name());
        const bool back = failure == 0 || (failure != EEXIST && failure != ENOTEMPTY &&
                                           tool.putBackClaimedItem(path, claimed));
        where = back ? path : parentOf(path) + '/' + QByteArray::fromStdString(claimed);
        if (!back)
            remains.leftAt = where;
    } else if (listError == EACCES || listError == EPERM) {
        // A folder this process may not list: the tool looks there.
        if (tool.findAndPutBackClaim(path, copy)) {
            where = path;
        } else if (const auto answer = tool.lastReport().answer; !answer.leftAt.empty()) {
            where = QByteArray::fromStdString(answer.leftAt);
            remains.leftAt = where;
        }
    }
    if (!where.isEmpty()) {
        measureRemains(copy, where, &remains);
        return false;
    }
    struct stat st {};
    if (::fstatat(at.dirFd(), at.name(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Still the copy under its own name (never claimed, or already given its name back):
        // whatever of it is missing went.
        if (std::uint64_t(st.st_ino) == copy.inode && std::uint64_t(st.st_dev) == copy.device) {
            measureRemains(copy, path, &remains);
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }
    // Its item is nowhere in its folder: the tool removed all of it before it ended.
    result->freedBytes = recordedBytesOf(copy);
    return true;
}

bool DuplicatesRemover::usingRootRemovePathWithPrevRemoveError(
    const QByteArray& path, const std::optional<FileError>& error,
    const std::shared_ptr<const ScannedCopy>& copy, ToolResult* result,
    const std::vector<const ScannedCopy*>* keepers) {
    // The tool removes only what the copy's whole recorded identity proves; a copy that
    // recorded none is never handed to it.
    if (!error || !copy || copy->inode == 0 ||
        (error->code != FileManager::NoWritePermissionError &&
         error->code != FileManager::NoReadPermissionError))
        return false;
    if (FileManagerUtils::isFileLocked(parentOf(path)))
        return false;
    // Work given up while its disk did not answer asks the tool nothing: its copy was told.
    if (givenUp() && givenUp()->load())
        return false;
    ToolResult unused;
    if (!result)
        result = &unused;
    DuplicatesRootRemover& tool = rootRemover();
    if (tool.removeFileAtPath(path, *copy, keepers, givenUp())) {
        const PrivilegedRemovalProtocol::Answer answer = tool.lastReport().answer;
        result->removed = true;
        result->freedBytes = answer.freedBytes;
        result->filesLeftUnderOtherNames = answer.filesLeftUnderOtherNames;
        result->renewed = answer.renewed;
        return true;
    }
    const DuplicatesRootRemover::Report report = tool.lastReport();
    NotRemovedInfo& remains = result->remains;
    if (report.notAnswering) {
        result->notAnswering = true;
        remains.error = makeError(DiskNotAnsweringError, "The disk does not answer");
        // How far it came and where it lies: as the tool said when it was told to give up,
        // else as its last notice said, and at the private name it told, if any.
        if (report.givenBackTold) {
            result->givenBack = true;
            remains.partlyRemoved = report.givenBack.partly;
            remains.freedBytes = report.givenBack.freedBytes;
            remains.leftEntries = report.givenBack.leftEntries;
            remains.leftAt = QByteArray::fromStdString(report.givenBack.leftAt);
        } else {
            const PrivilegedRemovalProtocol::Progress& came = report.progress;
            remains.partlyRemoved = came.removedEntries != 0;
            remains.freedBytes = came.freedBytes;
            remains.leftEntries =
                came.seenEntries > came.removedEntries ? came.seenEntries - came.removedEntries : 0;
            if (!report.claimedName.empty()) {
                remains.leftAt =
                    parentOf(path) + '/' + QByteArray::fromStdString(report.claimedName);
                remains.leftUntilDiskAnswers = true;
            }
        }
        return false;
    }
    if (report.interrupted) {
        // The tool ended before it answered: never taken for its word. What it left goes
        // back under the copy's name (or its place is said), and only what went counts;
        // a copy it took whole before it ended was removed.
        result->removed = recoverAfterInterruptedTool(path, *copy, report.claimedName, result);
        if (!result->removed)
            remains.error = makeError(RemovalInterruptedError,
                                      "The privileged removal ended before it finished");
        return result->removed;
    }
    if (report.asked) {
        result->renewed = report.answer.renewed;
        remains.freedBytes = report.answer.freedBytes;
        remains.leftEntries = report.answer.leftEntries;
        remains.partlyRemoved = report.answer.partly;
        remains.leftAt = QByteArray::fromStdString(report.answer.leftAt);
        if (report.answer.lastCopy)
            remains.error = makeError(NoOtherCopyLeftError, "No other copy is left");
        else if (report.answer.keptCopyNotChecked)
            remains.error =
                makeError(KeptCopyNotCheckedError,
                          "Not checked: the other copies could not be read from their disk");
        else if (report.answer.keptCopyChanged)
            remains.error =
                makeError(KeptCopyChangedError, "The other copy changed after the scan");
        else if (report.answer.locked)
            remains.error =
                makeError(LockedItemError, "It holds a locked item (immutable or append-only)");
        else if (report.answer.error == ESTALE)
            remains.error = makeError(FileChangedAfterScanError, "The file changed after the scan");
    }
    return false;
}
