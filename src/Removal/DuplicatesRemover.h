#pragma once

#include "Platform/Dispatch.h"
#include "Platform/FileManager.h"
#include "Removal/ClaimJournal.h"
#include "Removal/ClaimedRemoval.h"
#include "Removal/DuplicatesRemoverListener.h"
#include "Removal/LinkedFiles.h"
#include "Removal/RemovalPlan.h"
#include "Removal/RemovalPlanner.h"
#include "Removal/ScannedCopy.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class HeldAside;
class DuplicateItem;
class DuplicatesContainer;
class DuplicatesRootRemover;
struct RemoverFileWork;

// A copy that a run did not remove, and the error the removal reported (absent when it
// reported none).
struct NotRemovedInfo {
    std::shared_ptr<DuplicateItem> item;
    std::optional<FileError> error;
    // The copy's path as the run knew it, and its kind (a copy removed in part has left the
    // result, and its item no longer knows where it lay).
    QByteArray path;
    bool isFolder = false;
    // Part of the copy went before its removal stopped (a failure or a change met on the way,
    // its disk stopped answering, or the privileged tool ended half-way): the bytes that were
    // freed, and how many of the entries seen before the removal are still there. It is no
    // longer a whole copy: it has left the result (the listener heard of it through
    // onDidFindPartlyRemovedDuplicateItems) until the next scan.
    bool partlyRemoved = false;
    std::uint64_t freedBytes = 0;
    std::uint64_t leftEntries = 0;
    // Where what is left of it lies when that is not under its own name; empty otherwise.
    QByteArray leftAt;
    // It lies there only until its disk answers again, when it gets its name back (its disk
    // stopped answering while it was given back); otherwise its name was taken meanwhile.
    bool leftUntilDiskAnswers = false;
    // Removed in part: a copy of its group that stays, found whole by the removal's last look
    // at them (empty when none was looked at).
    QByteArray keptCopyAt;
};

// A copy removed (its path, as it was) whose names were not all its files' last: other
// names, outside what was removed (and, for a copy moved to the Trash, outside the Trash),
// keep `files` of its files on disk, and their bytes were not freed.
struct LinkedRemovalInfo {
    QByteArray path;
    bool isFolder = false;
    std::uint64_t files = 0;
};

// Volumes met without a Trash: the mount point followed by "/" -> the volume's name
// ("Unknown disk" when it cannot be read).
using RemoteDisksInfo = QMap<QByteArray, QString>;

// Carries out one removal run: moves the selected copies to the Trash or deletes them,
// hands copies the user may not delete to the privileged tool, collects the copies that the
// Trash refused because their volume has none, records every other failure, removes the
// folders the run left empty, and keeps the result container and the listener up to date.
//
// Before a copy is touched it is checked on disk against what was scanned: it must still
// be the same item (device, inode, change time) of the same kind, a file of the same size
// and modification time, a folder with the same entries, reached without a symbolic link on
// the way; and at least one copy of its group that stays (not selected, not inside anything
// this run removes, not the same file as a copy the run removes) must still be there
// unchanged. Otherwise nothing is deleted and the copy is recorded as not removed with one
// of the two errors below. Only a group whose copies the user all chose, with removing all
// copies allowed, needs no copy to stay.
//
// A copy counts as already gone only when the folder that held it is still the scanned one
// and its name is missing there; a folder gone or replaced (a disk taken away) leaves it
// not removed, as not reachable. Any other failure to read it is a failure with its reason
// (a permission failure of a permanent removal goes to the privileged tool, with the copy's
// whole recorded identity, which the tool checks again to the end). A copy already gone
// before its turn was not removed by the run: it leaves the result (the listener hears of it
// through onDidFindGoneDuplicateItems) but is in no removed count or size. The plan
// (RemovalPlan), the re-check (ScannedCopy) and the empty-folder clean-up
// (EmptyFolderCleanup) are pieces of their own; this class runs them. The disk has the last
// word on every outcome.
//
// Threads: started, read and told its results on the main thread. Its bookkeeping runs on
// the serial queue "com.velquor.remove.duplicates.work", the file work of the one copy in
// hand on "com.velquor.remove.duplicates.remover1". What it does on the main thread (the
// plan, taking removed copies out of the result, the clean-up at the end) goes a few
// milliseconds at a time, so a run of hundreds of thousands of copies never holds the
// interface up. Made with create(); queued work keeps the remover alive until the run has
// ended.
class DuplicatesRemover final : public std::enable_shared_from_this<DuplicatesRemover> {
public:
    using Clock = std::chrono::steady_clock;
    using Items = std::vector<std::shared_ptr<DuplicateItem>>;

    // The remover's own reasons, outside the range of errno values (which pass through as
    // negative numbers), so that a disk's own ESTALE or ENODATA is never read as one of them.
    // The copy was not what was scanned any more.
    static constexpr int FileChangedAfterScanError = -10001;
    // No copy of its group that stays was left unchanged on disk.
    static constexpr int NoOtherCopyLeftError = -10002;
    // No copy that stays was seen unchanged, and one of them could not be read or its disk
    // could not be reached: whether one is left is not known, so the group was not checked.
    static constexpr int KeptCopyNotCheckedError = -10003;
    // The copy is missing, and so is the folder that held it, or another folder stands at
    // its path (a disk taken away, a mount gone): it is not known to be gone.
    static constexpr int DiskNotReachableError = -10004;
    // The copy holds an item that is immutable or append-only: nobody may remove it.
    static constexpr int LockedItemError = -10005;
    // The privileged tool ended (killed, crashed) in the middle of the copy's removal.
    static constexpr int RemovalInterruptedError = -10006;
    // No copy of its group that stays was left unchanged, but one is there, changed since the
    // scan: it may no longer be the same, so this copy is kept.
    static constexpr int KeptCopyChangedError = -10007;
    // The copy's disk stopped answering: no step of its removal answered for the time
    // setNoAnswerTimeout() gives. Nothing more of it is removed should the disk answer later.
    static constexpr int DiskNotAnsweringError = -10008;
    // The claim could not be noted where the application keeps its state (ClaimJournal), so
    // the copy was not claimed: a claim nobody could find again must not be made.
    static constexpr int ClaimNotNotedError = -10009;
    static constexpr std::chrono::milliseconds kNoAnswerTimeout{15000};

    // `fileManager` must outlive the run; `rootRemover` null means the process-wide one.
    static std::shared_ptr<DuplicatesRemover>
    create(FileManager& fileManager = FileManager::defaultManager(),
           DuplicatesRootRemover* rootRemover = nullptr);
    ~DuplicatesRemover();
    DuplicatesRemover(const DuplicatesRemover&) = delete;
    DuplicatesRemover& operator=(const DuplicatesRemover&) = delete;

    // Replaces the clock that paces the progress calls. Before the start only.
    void setClock(std::function<Clock::time_point()> clock);
    // How long the file work of one copy (or emptied folder) may go without a single step
    // answering before its disk counts as not answering (kNoAnswerTimeout unless set): the
    // copy is then reported not removed, and the run goes on with the next one on a thread
    // of its own. Before the start only.
    void setNoAnswerTimeout(std::chrono::milliseconds timeout);
    // How many steps' checks are taken from the model at a time (kCheckWindow unless set).
    // Before the start only.
    static constexpr std::size_t kCheckWindow = 2048;
    void setCheckWindow(std::size_t steps);

    // Starts the run, longest paths first. Ignored without a container, or when this
    // remover has been started before. Main thread; the copies' paths are read over the next
    // turns of the event loop, and the files are touched once all have been; what each copy
    // is checked against (its scanned record, the copies of its group that stay) is read
    // from the model a window of copies ahead of the removal, and let go after it.
    void removeDuplicateItemsFromContainerWithListenerToTrashAndRemoveEmptyFolders(
        const Items& items, std::shared_ptr<DuplicatesContainer> container,
        std::weak_ptr<DuplicatesRemoverListener> listener, bool toTrash, bool removeEmptyFolders);

    // Leaves the items not yet taken alone; the copy in hand is finished, the empty-folder
    // pass and the end still come. Any thread.
    void stop();

    // Main thread.
    void updateCountOfProcessedItemsAndAddRemovedSize(std::uint64_t processed,
                                                      std::uint64_t removedSize);
    // Bytes the run cleaned: of the copies deleted for good the files whose last name went
    // (a copy removed in part included), and of the copies moved to the Trash the files that
    // have no name left outside it, which emptying the Trash frees.
    std::uint64_t getTotalRemovedSize() const { return m_nTotalRemovedSize; }
    std::uint64_t getCountOfProcessedItems() const { return m_nCountOfProcessedItems; }
    std::uint64_t getCountOfItems() const { return m_nCountOfItems; }
    // Copies found already gone before their turn, so far.
    std::uint64_t getCountOfAlreadyGoneItems() const { return m_nCountOfAlreadyGoneItems; }
    bool isRemoveFinished() const { return m_bRemoveFinished; }
    // Nothing until the run has finished.
    std::optional<std::vector<NotRemovedInfo>> getNotRemovedInfo() const;
    // The copies removed that left files on disk under other names. Nothing until the run
    // has finished.
    std::optional<std::vector<LinkedRemovalInfo>> getLinkedRemovalInfo() const;
    // What removals of processes that ended half-way had left under private names, found
    // before this run took its first copy: given its name back, or where it lies. Nothing
    // until the run has finished.
    std::optional<std::vector<ClaimJournal::Recovered>> getRecoveredClaims() const;
    // Nothing until the run has finished, and nothing after a stopped run.
    std::optional<Items> getItemsThatNeedToRetryRemovePermanently() const;
    // Nothing until the run has finished, after a stopped run, or when every volume had a
    // Trash.
    std::optional<RemoteDisksInfo> getRemoteDisksInfo() const;

private:
    using Planned = RemovalPlan::Step;
    // Unreadable: the copy's status could not be read (errno given); it is not removed
    // unless the privileged tool may take it. DiskNotReachable: the folder that held it is
    // gone or another one, so it is not known to be gone. KeptCopyUnreadable: no copy that
    // stays was seen unchanged, and one could not be read.
    enum class Check {
        Vanished,
        Changed,
        NoOtherCopy,
        KeptCopyChanged,
        KeptCopyUnreadable,
        DiskNotReachable,
        Unreadable,
        Ready
    };
    DuplicatesRemover(FileManager& fileManager, DuplicatesRootRemover* rootRemover);
    static QByteArray parentOf(const QByteArray& path);
    static FileError makeError(int code, const char* text);
    // Working queue: before the first copy, what removals of ended processes left hidden is
    // put back (as file work, so a disk that stopped answering holds up nothing).
    void recoverBeforeRun();
    // The error of a claim that could not be noted (`error`, an errno value).
    FileError claimNotNoted(int error) const;
    void beginRemoveWithSteps(std::vector<Planned> steps, bool toTrash, bool removeEmptyFolders);
    // Working queue: the records of `planned` (the work's own copy of its step) take the
    // renewals known so far.
    void takeRenewals(Planned& planned) const;
    void requestChecks();
    void receiveChecks(std::size_t begin, std::vector<RemovalPlanner::Checks> checks);

    Dispatch::SerialQueue& getCurrentRemoveQueue();
    // Told on the working queue that file work was given up: how far it came (`remains`, its
    // item and error not set).
    using NoAnswer = std::function<void(NotRemovedInfo remains)>;
    // Runs `work` on the file-operation queue (from the working queue) and watches it: work
    // none of whose calls answers for the time allowed (setNoAnswerTimeout) is given up (it
    // removes nothing more should its disk answer later, and reports nothing), what it held
    // aside under a private name is given its name back at once, `onNoAnswer` runs on the
    // working queue, and later work goes to a new queue.
    void startFileWork(std::function<void()> work, NoAnswer onNoAnswer);
    void watchFileWork(std::shared_ptr<RemoverFileWork> fileWork, NoAnswer onNoAnswer,
                       std::uint64_t progress, std::chrono::steady_clock::time_point moved);
    void giveBack(std::shared_ptr<RemoverFileWork> fileWork, NoAnswer onNoAnswer);
    void awaitGiveBack(std::shared_ptr<Dispatch::SerialQueue> helper,
                       std::shared_ptr<std::atomic<int>> answer,
                       std::function<void(int failure)> tell,
                       std::chrono::steady_clock::time_point since);
    // In file work: whether it may still report its outcome (false once given up; from then
    // on the outcome is the watcher's). Elsewhere always true.
    static bool mayReport();
    // In file work: set once it has been given up. Elsewhere null.
    static const std::atomic<bool>* givenUp();
    // In file work: what its removal holds aside, for the watch to give back. Elsewhere null.
    static HeldAside* heldAside();
    // In file work: a copy that stays, just found whole, for the report should the work be
    // given up part-way.
    static void noteStandingCopy(const QByteArray& path);
    void removeNextItem();
    void takeCurrentItem();
    bool isCanPerformRemoveItemToTrash(const Planned& planned, bool toTrash) const;
    void stopMoveDuplicateItemToTrashOnRemoteDisk(std::size_t index);
    // `standingKeeper` gets the place among the copy's keepers of the one found standing.
    Check checkBeforeRemove(const Planned& planned, int* readError,
                            std::size_t* standingKeeper) const;
    // Whether a copy of the group that stays still stands with its whole recorded identity,
    // each asked of its file system afresh, the one at `first` first, after the claim left the
    // copy as `claimed` (ClaimedRemoval::keptCopyAmong); `standing` gets the path of the one
    // found standing.
    static ClaimedRemoval::KeptCopy keptCopyOf(const Planned& planned, std::size_t first,
                                               const struct stat& claimed, QByteArray* standing);
    // What the disk shows of a copy after an attempt to remove it.
    bool isGoneFromDisk(const Planned& planned, bool* unreadable) const;
    // The file work of the copy `index` of the run, on the file-operation queue. `planned`
    // is the work's own copy of its step: the run lets go of its steps as it goes on, and
    // may go on while a disk that stopped answering holds this work.
    void removeDuplicateItemToTrash(std::size_t index, const Planned& planned, bool toTrash);
    void failUnreadableItem(std::size_t index, const Planned& planned, bool toTrash, int readError);
    void recycleDuplicateItem(std::size_t index, const Planned& planned);
    // `standingKeeper`: the place among its keepers of the copy that stays found standing
    // by the check before, asked first again after the claim.
    void deleteDuplicateItem(std::size_t index, const Planned& planned, std::size_t standingKeeper);
    // `freedBytes`: what the removal freed (a name of a file with other names frees
    // nothing); `filesLeftUnderOtherNames`: files of the copy that stay on disk under another
    // name.
    void onDuplicateItemRemoveSucceed(std::size_t index, std::uint64_t freedBytes,
                                      std::uint64_t filesLeftUnderOtherNames = 0);
    void onDuplicateItemAlreadyGone(std::size_t index);
    // File work: the copy `index`'s removal moved the change time of files that keep other
    // names, and nothing else of them. Told before its outcome; the result learns of it on the
    // main thread before the copy leaves it.
    void noteRenewedChangeTimes(std::size_t index, std::vector<RenewedChangeTime> renewed);
    // `remains`: what is known of a copy removed in part (its item and error are not used).
    void onDuplicateItemRemoveFailedWithURLWithError(std::size_t index, const QByteArray& url,
                                                     std::optional<FileError> error,
                                                     NotRemovedInfo remains = {});
    void addInfoAboutRetryRemovePermanentlyItemWithURLNeedAddInfoAboutDisk(std::size_t index,
                                                                           const QByteArray& url,
                                                                           bool needDiskInfo);
    bool isNeedUpdateContainer() const;
    void updateContainerForced(bool forced);
    using Renewals =
        std::vector<std::pair<std::shared_ptr<DuplicateItem>, std::vector<RenewedChangeTime>>>;
    void applyRemovedBatch(Items batch, Items gone, Items partly, Renewals renewals,
                           std::uint64_t processed, std::uint64_t removedSize);
    void onRemoveFinished();
    void beginRemoveEmptyFolders();
    void prepareForRemoveEmptyFolders();
    void finishRemoveEmptyFolders();
    void removeNextEmptyFolderInWorkQueue();
    void removeNextEmptyFolder();
    void addToRemoveListFolderWithPath(const QByteArray& path);
    bool isEmptyFolderCanHaveFiles(const QByteArray& path, QList<QByteArray>* leftovers) const;
    // The disk work of one emptied folder, on the file-operation queue; the pass goes on
    // from removeNextEmptyFolder() once it is done.
    void removeIfEmptyFolderWithPathToTrash(const QByteArray& path, bool toTrash);
    void recycleEmptyFolderWithPath(const QByteArray& path);
    void deleteEmptyFolderWithPath(const QByteArray& path, const QList<QByteArray>& leftovers);
    // What the privileged tool did with a copy.
    struct ToolResult {
        bool removed = false;
        // Its disk stopped answering during the request: nothing of it is looked at again.
        bool notAnswering = false;
        // Not answering: the tool said that what it claimed is back under its name, or where
        // it lies (in `remains`).
        bool givenBack = false;
        // Removed: what it freed, and the files of it left on disk under other names.
        std::uint64_t freedBytes = 0;
        std::uint64_t filesLeftUnderOtherNames = 0;
        // The files with other names whose change time the tool's removal moved, and nothing
        // else of them (also of a copy it removed in part).
        std::vector<RenewedChangeTime> renewed;
        // Not removed: what it left of a copy it removed in part, or after it ended half-way
        // (what was left is then put back under its name, or its place said).
        NotRemovedInfo remains;
    };
    // `copy`: what the tool must find at the path; without one the tool is not asked.
    // `result`, when given, gets what the tool did. `keepers`: the copies of its group that
    // stay, one of which must still stand when the tool has claimed the copy (none given: no
    // copy needs to stay).
    bool usingRootRemovePathWithPrevRemoveError(
        const QByteArray& path, const std::optional<FileError>& error,
        const std::shared_ptr<const ScannedCopy>& copy, ToolResult* result = nullptr,
        const std::vector<const ScannedCopy*>* keepers = nullptr);
    // After the tool ended before it answered: finds what it left of `copy` (under the
    // private name it told, or else by the copy's identity among the private names of its
    // folder), gives it its name back or says where it lies, and measures what went. True
    // when all of it went.
    bool recoverAfterInterruptedTool(const QByteArray& path, const ScannedCopy& copy,
                                     const std::string& claimedName, ToolResult* result);
    // The copy's permanent removal was refused for lack of permission (`error`): the
    // privileged tool may take it, and the disk has the last word.
    void handOverToRootRemover(std::size_t index, const Planned& planned,
                               const std::optional<FileError>& error,
                               std::size_t standingKeeper = 0);
    DuplicatesRootRemover& rootRemover();

    FileManager& m_pFileManager;
    DuplicatesRootRemover* m_pRootRemover;
    std::function<Clock::time_point()> m_clock;

    // Main thread.
    std::weak_ptr<DuplicatesRemoverListener> m_pListener;
    std::shared_ptr<DuplicatesContainer> m_pContainer;
    std::uint64_t m_nTotalRemovedSize = 0;
    std::uint64_t m_nCountOfProcessedItems = 0;
    std::uint64_t m_nCountOfItems = 0;
    std::uint64_t m_nCountOfAlreadyGoneItems = 0;
    bool m_bRemoveFinished = false;
    bool m_bStarted = false;
    // Copies a run that ended wants retried permanently (handed over by the working queue).
    Items m_arrRetryItems;
    Dispatch::SlicedMainWork m_mainWork;
    // Takes the run's order and the checks of its steps from the model; kept for the run.
    std::shared_ptr<RemovalPlanner> m_planner;
    // Ends the plan early; the working queue's own flag then stops the run.
    std::atomic<bool> m_bStopRequested{false};

    // Working queue (read on the main thread only once the run has finished).
    std::vector<Planned> m_arrItemsForRemove;
    // The steps before this one have their checks; more are asked for, or awaited by the
    // step in hand.
    std::size_t m_nCheckedEnd = 0;
    std::size_t m_nCheckWindow = kCheckWindow;
    bool m_bChecksRequested = false;
    bool m_bWaitingForChecks = false;
    // Per step: its copy left the result before its checks were taken.
    std::vector<bool> m_arrLeftResult;
    int m_nCurrentRemoveItemIndex = 0;
    bool m_bIsNeedRemoveToTrash = false;
    bool m_bIsNeedRemoveEmptyFolders = false;
    int m_nCurrentRemoveQueue = 0;
    int m_nCountOfRemoveQueues = 1;
    int m_nCountOfRemoveQueuesThatFinishWork = 0;
    std::vector<std::size_t> m_arrRemovedItems;
    // Bytes the removed copies since the last container update freed.
    std::uint64_t m_nFreedSizeOfRemovedItems = 0;
    std::vector<LinkedRemovalInfo> m_arrLinkedRemovalInfo;
    std::vector<ClaimJournal::Recovered> m_arrRecoveredClaims;
    // Where every claim is noted before it is made (file-operation queues, any thread).
    const std::shared_ptr<ClaimJournal> m_pJournal = std::make_shared<ClaimJournal>();

    // Per copy of the run (by its place), the change times its removal renewed since the
    // last container update.
    std::vector<std::pair<std::size_t, std::vector<RenewedChangeTime>>> m_arrRenewed;
    // Every renewal of the result's earlier runs and of this one so far (RenewedChangeTimes:
    // a chain per file), which each copy's records take before its file work: a name of a
    // file whose change time this application moved is still the name the scan compared.
    // Working queue.
    std::vector<RenewedChangeTime> m_renewals;
    // Copies found gone before their turn since the last container update.
    std::vector<std::size_t> m_arrAlreadyGoneItems;
    // Copies removed in part since the last container update: no longer whole copies.
    std::vector<std::size_t> m_arrPartlyRemovedItems;
    std::vector<NotRemovedInfo> m_arrNotRemovedInfo;
    // Bytes freed by copies removed in part, since the last container update.
    std::uint64_t m_nFreedSizeOfPartlyRemoved = 0;
    std::optional<RemoteDisksInfo> m_arrRemoteDisksThatDoesntHaveTrash;
    std::vector<std::size_t> m_arrItemsThatNeedToRetryRemovePermanently;
    QSet<QByteArray> m_arrFoldersThatNeedToBeRemoved;
    // File-operation queue (one copy at a time): the names of files with several names this
    // run moved to the Trash.
    LinkedFiles m_linkedFiles;
    std::vector<QByteArray> m_arrFoldersPreparedForRemove;
    bool m_bHasPreparedFolders = false;
    std::uint64_t m_nCurrentRemovingFolderIndex = 0;
    bool m_bRemoveCanceled = false;
    Clock::time_point m_pLastContainerUpdateDate;
    std::chrono::milliseconds m_noAnswerTimeout = kNoAnswerTimeout;
    // The file work in hand.
    std::shared_ptr<RemoverFileWork> m_pFileWork;

    // Declared last: destroyed first, so queued blocks never outlive the state above.
    std::unique_ptr<Dispatch::SerialQueue> m_pWorkingQueue;
    std::unique_ptr<Dispatch::SerialQueue> m_pRemoveQueue1;
};
