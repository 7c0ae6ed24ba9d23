#include "Removal/DuplicatesRemover.h"

#include "Platform/DirectoryEntries.h"

#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "Platform/AuthorizationManager.h"
#include "Platform/PathAtNoFollow.h"
#include "Platform/ReadProgress.h"
#include "Removal/ClaimedRemoval.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Removal/LinkedFiles.h"
#include "Removal/RemovalPlan.h"
#include "Removal/RemovalPlanner.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Walker/FileManagerUtils.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

FileError makeError(int code, const char* text) {
    return FileError{code, QString::fromUtf8(text)};
}

} // namespace

std::shared_ptr<DuplicatesRemover> DuplicatesRemover::create(FileManager& fileManager,
                                                             DuplicatesRootRemover* rootRemover) {
    return std::shared_ptr<DuplicatesRemover>(new DuplicatesRemover(fileManager, rootRemover));
}

DuplicatesRemover::DuplicatesRemover(FileManager& fileManager, DuplicatesRootRemover* rootRemover)
    : m_pFileManager(fileManager), m_pRootRemover(rootRemover), m_clock(&Clock::now),
      m_pWorkingQueue(
          std::make_unique<Dispatch::SerialQueue>("com.velquor.remove.duplicates.work")),
      m_pRemoveQueue1(
          std::make_unique<Dispatch::SerialQueue>("com.velquor.remove.duplicates.remover1")) {}

DuplicatesRemover::~DuplicatesRemover() = default;

void DuplicatesRemover::setClock(std::function<Clock::time_point()> clock) {
    m_clock = std::move(clock);
}

void DuplicatesRemover::setNoAnswerTimeout(std::chrono::milliseconds timeout) {
    m_noAnswerTimeout = timeout;
}

// One piece of file work under way, and how far it came.
struct RemoverFileWork {
    enum State { Running, Reported, GivenUp };
    std::atomic<int> state{Running};
    std::atomic<bool> givenUp{false};
    // The counter of the thread doing it (ReadProgress): every step that answers moves it.
    std::atomic<const std::atomic<std::uint64_t>*> progress{nullptr};
};

namespace {

// The file work the calling thread does.
thread_local RemoverFileWork* t_fileWork = nullptr;

} // namespace

bool DuplicatesRemover::mayReport() {
    RemoverFileWork* work = t_fileWork;
    if (!work)
        return true;
    int running = RemoverFileWork::Running;
    work->state.compare_exchange_strong(running, RemoverFileWork::Reported);
    return work->state.load() == RemoverFileWork::Reported;
}

const std::atomic<bool>* DuplicatesRemover::givenUp() {
    return t_fileWork ? &t_fileWork->givenUp : nullptr;
}

void DuplicatesRemover::startFileWork(std::function<void()> work,
                                      std::function<void()> onNoAnswer) {
    auto fileWork = std::make_shared<RemoverFileWork>();
    m_pFileWork = fileWork;
    getCurrentRemoveQueue().async([fileWork, work = std::move(work)] {
        fileWork->progress = &ReadProgress::ofThisThread();
        t_fileWork = fileWork.get();
        work();
        t_fileWork = nullptr;
        // Done, whether it reported or had nothing to report.
        int running = RemoverFileWork::Running;
        fileWork->state.compare_exchange_strong(running, RemoverFileWork::Reported);
    });
    watchFileWork(std::move(fileWork), std::move(onNoAnswer), 0, std::chrono::steady_clock::now());
}

void DuplicatesRemover::watchFileWork(std::shared_ptr<RemoverFileWork> fileWork,
                                      std::function<void()> onNoAnswer, std::uint64_t progress,
                                      std::chrono::steady_clock::time_point moved) {
    // Looked at a few times within the time allowed: a step that answers moves the counter.
    const int step = int(std::clamp<std::int64_t>(m_noAnswerTimeout.count() / 4, 10, 1000));
    auto self = shared_from_this();
    Dispatch::after(
        step, *m_pWorkingQueue,
        [self, fileWork = std::move(fileWork), onNoAnswer = std::move(onNoAnswer), progress,
         moved]() mutable {
            if (fileWork->state.load() != RemoverFileWork::Running || self->m_pFileWork != fileWork)
                return;
            const auto now = std::chrono::steady_clock::now();
            const auto* counter = fileWork->progress.load();
            const std::uint64_t seen = counter ? counter->load() + 1 : 0;
            if (seen != progress) {
                progress = seen;
                moved = now;
            } else if (now - moved >= self->m_noAnswerTimeout) {
                int running = RemoverFileWork::Running;
                if (!fileWork->state.compare_exchange_strong(running, RemoverFileWork::GivenUp))
                    return;
                // Its disk stopped answering: nothing more of it may go, and the
                // run goes on beside it, on a thread of its own.
                fileWork->givenUp = true;
                self->m_pFileWork.reset();
                self->m_pRemoveQueue1 = std::make_unique<Dispatch::SerialQueue>(
                    QStringLiteral("com.velquor.remove.duplicates.remover1"));
                onNoAnswer();
                return;
            }
            self->watchFileWork(std::move(fileWork), std::move(onNoAnswer), progress, moved);
        });
}

DuplicatesRootRemover& DuplicatesRemover::rootRemover() {
    return m_pRootRemover ? *m_pRootRemover : DuplicatesRootRemover::GetInstance();
}

// ---- Starting ----

namespace {

// Copies looked at in one step of the plan, and removed copies taken out of the result in
// one step: small enough that a step is a fraction of a millisecond.
constexpr std::size_t kPlanStep = 256;
constexpr std::size_t kApplyStep = 256;
// The listener's own work on a batch is mostly one pass over its whole list, so it is told
// of many copies at a time.
constexpr std::size_t kListenerStep = 4096;

} // namespace

// The model may be read on the main thread only, so everything the run needs is taken there
// (RemovalPlanner), a step at a time: first the order of the run, then the checks of each
// window of steps as the working queue comes near it, which then go to the working queue.
void DuplicatesRemover::removeDuplicateItemsFromContainerWithListenerToTrashAndRemoveEmptyFolders(
    const Items& items, std::shared_ptr<DuplicatesContainer> container,
    std::weak_ptr<DuplicatesRemoverListener> listener, bool toTrash, bool removeEmptyFolders) {
    if (!container || m_bStarted)
        return;
    m_bStarted = true;
    AuthorizationManager::GetInstance().setIsNeedAskAuthentication(true);
    m_pContainer = std::move(container);
    m_pListener = std::move(listener);
    m_nTotalRemovedSize = 0;
    m_nCountOfProcessedItems = 0;
    m_nCountOfItems = std::uint64_t(std::count_if(
        items.begin(), items.end(), [](const auto& item) { return item != nullptr; }));

    auto self = shared_from_this();
    // The allowance as it is when the user confirmed the run.
    m_planner = std::make_shared<RemovalPlanner>(items, removeEmptyFolders,
                                                 Settings::allowRemovingAllDuplicateCopies());
    // A stop while planning leaves the rest unplanned: the run then ends without removing.
    m_mainWork.add(
        [self] { return !self->m_bStopRequested && self->m_planner->orderStep(kPlanStep); });
    m_mainWork.addOnce([self, toTrash, removeEmptyFolders] {
        self->beginRemoveWithSteps(self->m_planner->takeSteps(), toTrash, removeEmptyFolders);
    });
}

void DuplicatesRemover::setCheckWindow(std::size_t steps) {
    m_nCheckWindow = std::max<std::size_t>(1, steps);
}

void DuplicatesRemover::beginRemoveWithSteps(std::vector<Planned> steps, bool toTrash,
                                             bool removeEmptyFolders) {
    m_nCountOfItems = std::uint64_t(steps.size());
    auto self = shared_from_this();
    m_pWorkingQueue->async([self, steps = std::move(steps), toTrash, removeEmptyFolders]() mutable {
        // Put in order here, off the main thread; the planner learns the order before the
        // first checks are asked of it (the main queue keeps its order).
        RemovalPlan::order(steps);
        RemovalPlanner::Items order;
        order.reserve(steps.size());
        for (const Planned& step : steps)
            order.push_back(step.item);
        Dispatch::mainQueue().async([self, order = std::move(order)]() mutable {
            if (self->m_planner)
                self->m_planner->setOrder(std::move(order));
        });
        self->m_arrItemsForRemove = std::move(steps);
        self->m_arrLeftResult.assign(self->m_arrItemsForRemove.size(), false);
        self->m_bIsNeedRemoveToTrash = toTrash;
        self->m_bIsNeedRemoveEmptyFolders = removeEmptyFolders;
        self->m_nCurrentRemoveItemIndex = -1;
        self->m_nCountOfRemoveQueuesThatFinishWork = 0;
        self->m_pLastContainerUpdateDate = self->m_clock();
        self->recoverBeforeRun();
    });
}

void DuplicatesRemover::recoverBeforeRun() {
    auto self = shared_from_this();
    const auto begin = [self] {
        for (int i = 0; i < self->m_nCountOfRemoveQueues; ++i)
            self->removeNextItem();
    };
    startFileWork(
        [self, begin] {
            auto found = ClaimJournal::recoverUnfinished();
            if (mayReport())
                self->m_pWorkingQueue->async([self, begin, found = std::move(found)]() mutable {
                    self->m_arrRecoveredClaims = std::move(found);
                    begin();
                });
        },
        begin);
}

FileError DuplicatesRemover::claimNotNoted(int error) const {
    return FileError{ClaimNotNotedError,
                     QStringLiteral("The removal could not be noted in \"%1\": %2")
                         .arg(QFile::decodeName(ClaimJournal::defaultFolder()),
                              QString::fromLocal8Bit(std::strerror(error)))};
}

// Working queue: asks the main thread for the checks of the next window of steps, unless they
// are asked for already or every step has them.
void DuplicatesRemover::requestChecks() {
    const std::size_t count = m_arrItemsForRemove.size();
    if (m_bChecksRequested || m_nCheckedEnd >= count)
        return;
    m_bChecksRequested = true;
    const std::size_t begin = m_nCheckedEnd;
    const std::size_t end = std::min(count, begin + m_nCheckWindow);
    auto self = shared_from_this();
    Dispatch::mainQueue().async([self, begin, end] {
        if (!self->m_planner)
            return;
        auto checks = std::make_shared<std::vector<RemovalPlanner::Checks>>();
        checks->reserve(end - begin);
        self->m_planner->beginWindow();
        self->m_planner->forgetBefore(begin);
        self->m_mainWork.add([self, checks, begin, end, next = begin]() mutable {
            // A stopped run asks for nothing more; the stop itself wakes a waiting queue.
            if (self->m_bStopRequested || !self->m_planner)
                return false;
            if (self->m_planner->checksStep(next, end, kPlanStep, *checks))
                return true;
            // The window's records go with the last step that read them.
            self->m_planner->beginWindow();
            self->m_pWorkingQueue->async(
                [self, checks, begin] { self->receiveChecks(begin, std::move(*checks)); });
            return false;
        });
    });
}

void DuplicatesRemover::receiveChecks(std::size_t begin,
                                      std::vector<RemovalPlanner::Checks> checks) {
    for (std::size_t i = 0; i < checks.size(); ++i) {
        Planned& planned = m_arrItemsForRemove[begin + i];
        planned.scanned = std::move(checks[i].scanned);
        planned.keepers = std::move(checks[i].keepers);
        planned.allCopiesAllowed = checks[i].allCopiesAllowed;
        planned.hasOtherNames = checks[i].hasOtherNames;
        m_arrLeftResult[begin + i] = checks[i].leftResult;
    }
    m_nCheckedEnd = begin + checks.size();
    m_bChecksRequested = false;
    if (m_bWaitingForChecks) {
        m_bWaitingForChecks = false;
        takeCurrentItem();
    }
}

void DuplicatesRemover::stop() {
    m_bStopRequested = true;
    auto self = shared_from_this();
    m_pWorkingQueue->async([self] {
        self->m_bRemoveCanceled = true;
        // A queue waiting for checks that will not come goes on to the end.
        if (self->m_bWaitingForChecks) {
            self->m_bWaitingForChecks = false;
            self->takeCurrentItem();
        }
    });
}

// ---- Items, on the working queue ----

Dispatch::SerialQueue& DuplicatesRemover::getCurrentRemoveQueue() {
    // Only the first queue exists; the turn counter keeps its rhythm for that one.
    ++m_nCurrentRemoveQueue;
    if (m_nCurrentRemoveQueue >= m_nCountOfRemoveQueues)
        m_nCurrentRemoveQueue = 0;
    return *m_pRemoveQueue1;
}

void DuplicatesRemover::removeNextItem() {
    // The copy in hand is done with: what was taken to check it goes (the run holds the
    // checks of the steps near it only).
    if (m_nCurrentRemoveItemIndex >= 0 &&
        std::size_t(m_nCurrentRemoveItemIndex) < m_arrItemsForRemove.size()) {
        Planned& done = m_arrItemsForRemove[std::size_t(m_nCurrentRemoveItemIndex)];
        done.scanned.reset();
        std::vector<std::shared_ptr<const ScannedCopy>>().swap(done.keepers);
    }
    ++m_nCurrentRemoveItemIndex;
    takeCurrentItem();
}

void DuplicatesRemover::takeCurrentItem() {
    const auto count = int(m_arrItemsForRemove.size());
    // Copies that left the result since the run started are passed over.
    while (!m_bRemoveCanceled && m_nCurrentRemoveItemIndex < count &&
           std::size_t(m_nCurrentRemoveItemIndex) < m_nCheckedEnd &&
           m_arrLeftResult[std::size_t(m_nCurrentRemoveItemIndex)])
        ++m_nCurrentRemoveItemIndex;
    if (!m_bRemoveCanceled && m_nCurrentRemoveItemIndex < count) {
        const auto index = std::size_t(m_nCurrentRemoveItemIndex);
        // The checks of the steps ahead are asked for half a window early, so that the queue
        // rarely waits for them.
        if (index + m_nCheckWindow / 2 >= m_nCheckedEnd)
            requestChecks();
        if (index >= m_nCheckedEnd) {
            m_bWaitingForChecks = true;
            return;
        }
        if (!isCanPerformRemoveItemToTrash(m_arrItemsForRemove[index], m_bIsNeedRemoveToTrash)) {
            stopMoveDuplicateItemToTrashOnRemoteDisk(index);
            return;
        }
        auto self = shared_from_this();
        const bool toTrash = m_bIsNeedRemoveToTrash;
        // The work's own copy of its step; the model's copy stays here.
        auto planned = std::make_shared<Planned>(m_arrItemsForRemove[index]);
        planned->item.reset();
        startFileWork([self, index, toTrash,
                       planned] { self->removeDuplicateItemToTrash(index, *planned, toTrash); },
                      [self, index] {
                          self->onDuplicateItemRemoveFailedWithURLWithError(
                              index, {},
                              makeError(DiskNotAnsweringError, "The disk does not answer"));
                      });
        return;
    }
    ++m_nCountOfRemoveQueuesThatFinishWork;
    if (m_nCountOfRemoveQueuesThatFinishWork == m_nCountOfRemoveQueues) {
        auto self = shared_from_this();
        m_pWorkingQueue->async([self] { self->beginRemoveEmptyFolders(); });
    }
}

bool DuplicatesRemover::isCanPerformRemoveItemToTrash(const Planned& planned, bool toTrash) const {
    if (!toTrash || !m_arrRemoteDisksThatDoesntHaveTrash || planned.path.isEmpty())
        return true;
    for (auto it = m_arrRemoteDisksThatDoesntHaveTrash->cbegin();
         it != m_arrRemoteDisksThatDoesntHaveTrash->cend(); ++it) {
        if (planned.path.startsWith(it.key()))
            return false;
    }
    return true;
}

void DuplicatesRemover::stopMoveDuplicateItemToTrashOnRemoteDisk(std::size_t index) {
    auto self = shared_from_this();
    m_pWorkingQueue->async([self, index] {
        self->addInfoAboutRetryRemovePermanentlyItemWithURLNeedAddInfoAboutDisk(index, {}, false);
        self->removeNextItem();
    });
}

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
    }
    return unreadable ? Check::Unreadable : Check::Ready;
}

ClaimedRemoval::KeptCopy DuplicatesRemover::keptCopyOf(const Planned& planned, std::size_t first) {
    bool keeperUnknown = false;
    for (std::size_t i = 0; i < planned.keepers.size(); ++i) {
        const std::size_t at = (first + i) % planned.keepers.size();
        const auto state = planned.keepers[at]->stateOnDisk(nullptr, true);
        if (state == ScannedCopy::DiskState::Unchanged)
            return ClaimedRemoval::KeptCopy::Stands;
        keeperUnknown = keeperUnknown || state == ScannedCopy::DiskState::Unreadable ||
                        state == ScannedCopy::DiskState::DiskNotReachable;
    }
    return keeperUnknown ? ClaimedRemoval::KeptCopy::NotChecked : ClaimedRemoval::KeptCopy::Missing;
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
    // A failed move counts only when the copy is seen gone: one that cannot be read any
    // more is not known to be anywhere but where it was.
    if (!m_pFileManager.trashItemAtPath(path, &error) && !isGoneFromDisk(planned, &unreadable)) {
        onDuplicateItemRemoveFailedWithURLWithError(index, path, error);
        return;
    }
    // Cleaned is what emptying the Trash will give back: nothing of a file that keeps a
    // name outside it. (Work given up since touches nothing of the run's.)
    if (!mayReport())
        return;
    std::optional<RenewedChangeTime> renewed;
    if (held)
        renewed = held->renewalAfter(*copy.changeTimeNs, 0);
    std::vector<LinkedFiles::File> moves = linked;
    if (!copy.isFolder) {
        for (LinkedFiles::File& file : moves) {
            if (renewed && file.device == renewed->device && file.inode == renewed->inode)
                file.changeTimeAfterNs = renewed->changeTimeAfterNs;
        }
    }
    if (renewed)
        noteRenewedChangeTimes(index, {*renewed});
    const LinkedFiles::Moved moved = m_linkedFiles.moveToTrash(planned.size, moves);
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
    // left, should the disk answer later.
    hooks.stop = givenUp();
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
    if (!planned.allCopiesAllowed)
        hooks.keptCopy = [&planned, first = standingKeeper] { return keptCopyOf(planned, first); };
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
    case ClaimedRemoval::Result::Stopped:
        onDuplicateItemRemoveFailedWithURLWithError(
            index, {}, FileManager::errorForErrno(ECANCELED, true, path), remains);
        return;
    }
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
    // nothing else changed the file, its names that stay learn its new change time. (A folder
    // copy's files are not: the tool reports no such change, and its names stay as recorded.)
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
    // A tool given up while its disk did not answer may still hold the copy: the claim stays
    // noted until a later look finds it given back.
    if (!result.notAnswering)
        m_pJournal->settle(note);
    NotRemovedInfo& remains = result.remains;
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
    struct stat st {};
    // Its folder gone or another one: nothing there tells what became of it.
    if (!at.isValid() || ::fstat(at.dirFd(), &st) != 0 ||
        std::uint64_t(st.st_dev) != copy.parentDevice ||
        std::uint64_t(st.st_ino) != copy.parentInode)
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
    if (tool.removeFileAtPath(path, *copy, keepers)) {
        const PrivilegedRemovalProtocol::Answer answer = tool.lastReport().answer;
        result->removed = true;
        result->freedBytes = answer.freedBytes;
        result->filesLeftUnderOtherNames = answer.filesLeftUnderOtherNames;
        return true;
    }
    const DuplicatesRootRemover::Report report = tool.lastReport();
    NotRemovedInfo& remains = result->remains;
    if (report.notAnswering) {
        result->notAnswering = true;
        remains.error = makeError(DiskNotAnsweringError, "The disk does not answer");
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
        else if (report.answer.locked)
            remains.error =
                makeError(LockedItemError, "It holds a locked item (immutable or append-only)");
        else if (report.answer.error == ESTALE)
            remains.error = makeError(FileChangedAfterScanError, "The file changed after the scan");
    }
    return false;
}

// ---- Outcomes, on the working queue ----

void DuplicatesRemover::onDuplicateItemRemoveSucceed(std::size_t index, std::uint64_t freedBytes,
                                                     std::uint64_t filesLeftUnderOtherNames) {
    // Work given up (its disk stopped answering) reports nothing: its copy was told.
    if (!mayReport())
        return;
    auto self = shared_from_this();
    m_pWorkingQueue->async([self, index, freedBytes, filesLeftUnderOtherNames] {
        const Planned& planned = self->m_arrItemsForRemove[index];
        if (planned.item) {
            self->m_nFreedSizeOfRemovedItems += freedBytes;
            if (filesLeftUnderOtherNames != 0)
                self->m_arrLinkedRemovalInfo.push_back(
                    {planned.path, planned.scanned && planned.scanned->isFolder,
                     filesLeftUnderOtherNames});
            if (self->m_bIsNeedRemoveEmptyFolders) {
                const QByteArray folder = planned.parentPath;
                self->m_pWorkingQueue->async(
                    [self, folder] { self->addToRemoveListFolderWithPath(folder); });
            }
            self->m_arrRemovedItems.push_back(index);
            self->updateContainerForced(false);
        }
        self->removeNextItem();
    });
}

void DuplicatesRemover::noteRenewedChangeTimes(std::size_t index,
                                               std::vector<RenewedChangeTime> renewed) {
    if (!mayReport())
        return;
    auto self = shared_from_this();
    m_pWorkingQueue->async([self, index, renewed = std::move(renewed)]() mutable {
        self->m_arrRenewed.emplace_back(index, std::move(renewed));
    });
}

// Gone before the run reached it: it leaves the result, but the run removed nothing.
void DuplicatesRemover::onDuplicateItemAlreadyGone(std::size_t index) {
    // Work given up (its disk stopped answering) reports nothing: its copy was told.
    if (!mayReport())
        return;
    auto self = shared_from_this();
    m_pWorkingQueue->async([self, index] {
        if (self->m_arrItemsForRemove[index].item) {
            self->m_arrAlreadyGoneItems.push_back(index);
            self->updateContainerForced(false);
        }
        self->removeNextItem();
    });
}

void DuplicatesRemover::onDuplicateItemRemoveFailedWithURLWithError(std::size_t index,
                                                                    const QByteArray& url,
                                                                    std::optional<FileError> error,
                                                                    NotRemovedInfo remains) {
    // Work given up (its disk stopped answering) reports nothing: its copy was told.
    if (!mayReport())
        return;
    auto self = shared_from_this();
    m_pWorkingQueue->async([self, index, url, error, remains = std::move(remains)]() mutable {
        if (self->m_bIsNeedRemoveToTrash && !url.isEmpty() && error &&
            error->code == FileManager::VolumeHasNoTrashError) {
            self->addInfoAboutRetryRemovePermanentlyItemWithURLNeedAddInfoAboutDisk(index, url,
                                                                                    true);
        } else {
            remains.item = self->m_arrItemsForRemove[index].item;
            remains.error = error;
            // What went of it went for good: it counts as cleaned, the copy stays listed.
            self->m_nFreedSizeOfPartlyRemoved += remains.freedBytes;
            self->m_arrNotRemovedInfo.push_back(std::move(remains));
        }
        self->removeNextItem();
    });
}

void DuplicatesRemover::addInfoAboutRetryRemovePermanentlyItemWithURLNeedAddInfoAboutDisk(
    std::size_t index, const QByteArray& url, bool needDiskInfo) {
    // Each copy of the run is taken once, so it is recorded at most once.
    m_arrItemsThatNeedToRetryRemovePermanently.push_back(index);
    if (url.isEmpty() || !needDiskInfo)
        return;
    const QString name = m_pFileManager.localizedNameOfVolumeForPath(url);
    const QByteArray prefix =
        m_pFileManager.volumePathPrefixOfPath(m_arrItemsForRemove[index].path);
    if (prefix.isEmpty())
        return;
    if (!m_arrRemoteDisksThatDoesntHaveTrash)
        m_arrRemoteDisksThatDoesntHaveTrash.emplace();
    m_arrRemoteDisksThatDoesntHaveTrash->insert(prefix, name);
}

// ---- Container updates and progress ----

bool DuplicatesRemover::isNeedUpdateContainer() const {
    return m_clock() - m_pLastContainerUpdateDate > std::chrono::seconds(1);
}

void DuplicatesRemover::updateContainerForced(bool forced) {
    if (!forced && !isNeedUpdateContainer())
        return;
    m_pLastContainerUpdateDate = m_clock();
    Items batch;
    for (std::size_t index : m_arrRemovedItems)
        batch.push_back(m_arrItemsForRemove[index].item);
    m_arrRemovedItems.clear();
    const std::uint64_t removedSize = std::exchange(m_nFreedSizeOfRemovedItems, 0) +
                                      std::exchange(m_nFreedSizeOfPartlyRemoved, 0);
    Items gone;
    for (std::size_t index : m_arrAlreadyGoneItems)
        gone.push_back(m_arrItemsForRemove[index].item);
    m_arrAlreadyGoneItems.clear();
    Renewals renewals;
    for (auto& [index, renewed] : m_arrRenewed) {
        if (m_arrItemsForRemove[index].item)
            renewals.emplace_back(m_arrItemsForRemove[index].item, std::move(renewed));
    }
    m_arrRenewed.clear();
    const std::uint64_t processed =
        m_nCurrentRemoveItemIndex < 0
            ? 0
            : std::min<std::uint64_t>(std::uint64_t(m_nCurrentRemoveItemIndex),
                                      m_arrItemsForRemove.size());
    auto self = shared_from_this();
    Dispatch::mainQueue().async([self, batch = std::move(batch), gone = std::move(gone),
                                 renewals = std::move(renewals), processed, removedSize]() mutable {
        self->applyRemovedBatch(std::move(batch), std::move(gone), std::move(renewals), processed,
                                removedSize);
    });
}

// Main thread: the progress counts at once, then the listener and after it the result
// learn of the removed copies, a step at a time (an empty batch still tells the listener
// once).
void DuplicatesRemover::applyRemovedBatch(Items batch, Items gone, Renewals renewals,
                                          std::uint64_t processed, std::uint64_t removedSize) {
    auto self = shared_from_this();
    // Before the removed copies leave: a name that takes the place of one of them in its
    // group takes over what that one recorded, renewed.
    for (const auto& [item, renewed] : renewals)
        m_pContainer->renewChangeTimes(*item, renewed);
    if (!gone.empty()) {
        m_nCountOfAlreadyGoneItems += gone.size();
        // Told and taken out of the result at once, before the removed copies: a few per
        // update at most (a copy deleted by hand since the scan).
        if (const auto listener = m_pListener.lock())
            listener->onDidFindGoneDuplicateItems(gone);
        m_pContainer->removeDuplicateItemsFromLogicalStructure(gone);
    }
    auto pending = std::make_shared<Items>(std::move(batch));
    // Each job walks the batch on its own: the next slice of the copies it has not handled.
    auto slicer = [pending](std::size_t& next, std::size_t size) {
        const std::size_t end = std::min(pending->size(), next + size);
        Items slice(pending->begin() + std::ptrdiff_t(next),
                    pending->begin() + std::ptrdiff_t(end));
        next = end;
        return std::pair(std::move(slice), next < pending->size());
    };
    m_mainWork.add([self, slicer, processed, removedSize, next = std::size_t(0)]() mutable {
        if (next == 0)
            self->updateCountOfProcessedItemsAndAddRemovedSize(processed, removedSize);
        auto [slice, more] = slicer(next, kListenerStep);
        if (const auto listener = self->m_pListener.lock())
            listener->onDidRemovedDuplicateItems(slice);
        return more;
    });
    m_mainWork.add([self, slicer, next = std::size_t(0)]() mutable {
        auto [slice, more] = slicer(next, kApplyStep);
        self->m_pContainer->removeDuplicateItemsFromLogicalStructure(slice);
        return more;
    });
}

void DuplicatesRemover::updateCountOfProcessedItemsAndAddRemovedSize(std::uint64_t processed,
                                                                     std::uint64_t removedSize) {
    m_nCountOfProcessedItems = processed;
    m_nTotalRemovedSize += removedSize;
}

// ---- The end of the run (after the empty folders, DuplicatesRemoverEmptyFolders.cpp) ----

void DuplicatesRemover::onRemoveFinished() {
    // The plan is let go here, off the main thread, all but its copies: those belong to the
    // model and go back to the main thread to be released there.
    for (std::size_t index : m_arrItemsThatNeedToRetryRemovePermanently)
        m_arrRetryItems.push_back(m_arrItemsForRemove[index].item);
    auto release = std::make_shared<Items>();
    release->reserve(m_arrItemsForRemove.size());
    for (Planned& planned : m_arrItemsForRemove)
        release->push_back(std::move(planned.item));
    std::vector<Planned>().swap(m_arrItemsForRemove);

    auto self = shared_from_this();
    Dispatch::mainQueue().async([self, release] {
        self->m_planner.reset();
        self->m_mainWork.add([release] {
            release->resize(release->size() - std::min(release->size(), kApplyStep));
            return !release->empty();
        });
        self->m_mainWork.add(self->m_pContainer->validateEmptyDataAfterRemoveInSteps(nullptr));
        self->m_mainWork.addOnce([self] {
            self->m_bRemoveFinished = true;
            if (const auto listener = self->m_pListener.lock())
                listener->onRemoveFinished();
        });
    });
}

// ---- Results, on the main thread once finished ----

std::optional<std::vector<NotRemovedInfo>> DuplicatesRemover::getNotRemovedInfo() const {
    if (!m_bRemoveFinished)
        return std::nullopt;
    return m_arrNotRemovedInfo;
}

std::optional<std::vector<ClaimJournal::Recovered>> DuplicatesRemover::getRecoveredClaims() const {
    if (!m_bRemoveFinished)
        return std::nullopt;
    return m_arrRecoveredClaims;
}

std::optional<std::vector<LinkedRemovalInfo>> DuplicatesRemover::getLinkedRemovalInfo() const {
    if (!m_bRemoveFinished)
        return std::nullopt;
    return m_arrLinkedRemovalInfo;
}

std::optional<DuplicatesRemover::Items>
DuplicatesRemover::getItemsThatNeedToRetryRemovePermanently() const {
    if (!m_bRemoveFinished || m_bRemoveCanceled)
        return std::nullopt;
    return m_arrRetryItems;
}

std::optional<RemoteDisksInfo> DuplicatesRemover::getRemoteDisksInfo() const {
    if (!m_bRemoveFinished || m_bRemoveCanceled)
        return std::nullopt;
    return m_arrRemoteDisksThatDoesntHaveTrash;
}
