#include "Removal/DuplicatesRemover.h"

#include "Categories/Settings.h"
#include "Platform/AuthorizationManager.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Removal/RemovalPlan.h"
#include "Removal/RemovalPlanner.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"

#include <QFile>

#include <algorithm>
#include <cstring>

// The run and its windows: its plan, its copies taken one at a time, their outcomes and the
// result's updates. A copy's file work is in DuplicatesRemoverFileWork.cpp, the watch over it
// in DuplicatesRemoverWatch.cpp, the hand-over to the privileged tool in
// DuplicatesRemoverTool.cpp and the empty folders in DuplicatesRemoverEmptyFolders.cpp.

QByteArray DuplicatesRemover::parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

FileError DuplicatesRemover::makeError(int code, const char* text) {
    return FileError{code, QString::fromUtf8(text)};
}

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
    m_pWorkingQueue->async([self, steps = std::move(steps), toTrash, removeEmptyFolders,
                            renewals = m_pContainer->getRenewedFiles()]() mutable {
        self->m_renewals = std::move(renewals);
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
        [begin](NotRemovedInfo) { begin(); });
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
        takeRenewals(*planned);
        startFileWork([self, index, toTrash,
                       planned] { self->removeDuplicateItemToTrash(index, *planned, toTrash); },
                      [self, index](NotRemovedInfo remains) {
                          self->onDuplicateItemRemoveFailedWithURLWithError(
                              index, {},
                              makeError(DiskNotAnsweringError, "The disk does not answer"),
                              std::move(remains));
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
    if (!mayReport() || renewed.empty())
        return;
    auto self = shared_from_this();
    m_pWorkingQueue->async([self, index, renewed = std::move(renewed)]() mutable {
        RenewedChangeTimes::merge(self->m_renewals, renewed);
        self->m_arrRenewed.emplace_back(index, std::move(renewed));
    });
}

void DuplicatesRemover::takeRenewals(Planned& planned) const {
    if (m_renewals.empty())
        return;
    // A record is copied only when the renewals change it.
    const auto renew = [this](std::shared_ptr<const ScannedCopy>& record) {
        ScannedCopy::Renewal renewal =
            record ? record->renewalFrom(m_renewals) : ScannedCopy::Renewal();
        if (!renewal.changesAnything())
            return;
        ScannedCopy renewed = *record;
        renewed.take(std::move(renewal));
        record = std::make_shared<const ScannedCopy>(std::move(renewed));
    };
    renew(planned.scanned);
    for (auto& keeper : planned.keepers)
        renew(keeper);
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
            const Planned& planned = self->m_arrItemsForRemove[index];
            remains.item = planned.item;
            remains.error = error;
            remains.path = planned.path;
            remains.isFolder = planned.scanned && planned.scanned->isFolder;
            // What went of it went for good: it counts as cleaned. What is left is no longer a
            // copy of its group: it leaves the result until the next scan.
            self->m_nFreedSizeOfPartlyRemoved += remains.freedBytes;
            if (remains.partlyRemoved && planned.item)
                self->m_arrPartlyRemovedItems.push_back(index);
            self->m_arrNotRemovedInfo.push_back(std::move(remains));
            self->updateContainerForced(false);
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
    Items partly;
    for (std::size_t index : m_arrPartlyRemovedItems)
        partly.push_back(m_arrItemsForRemove[index].item);
    m_arrPartlyRemovedItems.clear();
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
                                 partly = std::move(partly), renewals = std::move(renewals),
                                 processed, removedSize]() mutable {
        self->applyRemovedBatch(std::move(batch), std::move(gone), std::move(partly),
                                std::move(renewals), processed, removedSize);
    });
}

// Main thread: the progress counts at once, then the listener and after it the result
// learn of the removed copies, a step at a time (an empty batch still tells the listener
// once).
void DuplicatesRemover::applyRemovedBatch(Items batch, Items gone, Items partly, Renewals renewals,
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
    if (!partly.empty()) {
        // A few per update at most, as the gone ones.
        if (const auto listener = m_pListener.lock())
            listener->onDidFindPartlyRemovedDuplicateItems(partly);
        m_pContainer->removeDuplicateItemsFromLogicalStructure(partly);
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
