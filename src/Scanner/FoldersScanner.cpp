#include "Scanner/FoldersScanner.h"

#include "Platform/FileClock.h"

#include "Categories/Settings.h"
#include "FileTree/FileType.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Platform/Dispatch.h"
#include "Platform/FileClock.h"
#include "Platform/FreeMemory.h"
#include "Platform/OperationQueue.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeaps.h"
#include "Scanner/DuplicatesFilter.h"
#include "Scanner/DuplicatesFolderFilter.h"
#include "Scanner/FoldersScannerListener.h"
#include "Scanner/ScanClock.h"
#include "Walker/CSWalkOperation.h"
#include "Walker/FileSeparator.h"
#include "Walker/RunReader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

constexpr double kAutomaticBudgetSeconds = 30.0;

int64_t nowNanoseconds() {
    return ScanClock::nowNanoseconds();
}

QByteArray resolvedPath(const QByteArray& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved))
        return QByteArray(resolved);
    // A folder that cannot be resolved (gone, unreadable) keeps its name; its walk finds
    // nothing or what there is.
    return path;
}

void addTo(std::atomic<uint64_t>& counter, uint64_t amount) {
    counter.fetch_add(amount);
}

} // namespace

std::shared_ptr<FoldersScanner>
FoldersScanner::create(const QList<QByteArray>& folders,
                       std::weak_ptr<FoldersScannerListener> listener) {
    return std::make_shared<FoldersScanner>(Token{}, folders, std::move(listener));
}

FoldersScanner::FoldersScanner(Token, const QList<QByteArray>& folders,
                               std::weak_ptr<FoldersScannerListener> listener)
    : m_pListener(std::move(listener)), m_arrFoldersForScan(chooseTopFolders(folders)) {}

FoldersScanner::~FoldersScanner() = default;

QList<QByteArray> FoldersScanner::chooseTopFolders(const QList<QByteArray>& folders) {
    QList<QByteArray> slashed;
    for (const QByteArray& folder : folders) {
        QByteArray path = resolvedPath(folder);
        if (!path.endsWith('/'))
            path.append('/');
        slashed.append(path);
    }
    QList<QByteArray> kept;
    for (qsizetype i = 0; i < slashed.size(); ++i) {
        const QByteArray& path = slashed[i];
        bool keep = true;
        for (qsizetype j = 0; j < slashed.size() && keep; ++j) {
            if (j == i)
                continue;
            const QByteArray& other = slashed[j];
            if (other == path)
                keep = j > i;
            else if (path.startsWith(other))
                keep = false;
        }
        if (!keep)
            continue;
        QByteArray trimmed = path;
        while (trimmed.size() > 1 && trimmed.endsWith('/'))
            trimmed.chop(1);
        kept.append(trimmed);
    }
    return kept;
}

void FoldersScanner::enableSearchDuplicatesFoldersAndSimilars(bool enable) {
    m_bSearchDuplicatesFoldersAndSimilars = enable;
}

void FoldersScanner::includeHiddenFiles(bool include) {
    m_bIncludeHiddenFiles = include;
}

void FoldersScanner::forceFullHashCalculation(bool force) {
    m_bForceFullHashCalculation = force;
}

void FoldersScanner::startScanAndUseAutoDefineMinimalFileSize() {
    startScanAndUseMinimalFileSize(kAutomaticMinimalFileSize);
}

void FoldersScanner::startScanAndUseMinimalFileSize(uint64_t minimalFileSize) {
    if (m_eCurrentState.load() != FoldersScannerStateCreated)
        return;
    FileSeparator::setUseForcedFullHashCalculation(Settings::forceFullHashCalculation() ||
                                                   m_bForceFullHashCalculation);
    m_nDuplicatesMinimalFileSize = minimalFileSize;
    m_pDuplicatesFilterWorkingQueue = duplicatesFilterWorkingQueue();
    m_pDuplicatesFilter =
        std::make_shared<DuplicatesFilter>(minimalFileSize, m_bSearchDuplicatesFoldersAndSimilars);
    m_pDuplicatesFilter->setWorkingQueue(m_pDuplicatesFilterWorkingQueue);
    m_pDuplicatesFilter->setListener(shared_from_this());
    startScan();
}

std::shared_ptr<Dispatch::SerialQueue> FoldersScanner::duplicatesFilterWorkingQueue() {
    // One thread for every scan of the process, never destroyed. The groups, the items and the
    // folders' data of a result are made on it, so they come from its allocator arena, which
    // the C library picks once, when the thread first allocates. A thread of its own for each
    // scan was given whichever arena came next, often not the one the previous result was
    // freed into: that result's room stayed resident beside the new one (pinned by the few
    // blocks other threads still held there), and a rescan peaked above the first scan.
    static const auto* const queue = new std::shared_ptr<Dispatch::SerialQueue>(
        std::make_shared<Dispatch::SerialQueue>(QStringLiteral("com.velquor.search.duplicates")));
    return *queue;
}

OperationQueue& FoldersScanner::getScanOperationQueueForNewSearch(uint64_t& queueID) {
    static OperationQueue* queue = nullptr;
    if (!queue) {
        ++queueID;
        queue = new OperationQueue(QStringLiteral("com.velquor.dubs.scanQueue_%1").arg(queueID));
        queue->setMaxConcurrentOperationCount(1);
    }
    queue->cancelAllOperations();
    return *queue;
}

void FoldersScanner::startScan() {
    // On the scan's clock, like the comparison's start it is measured against.
    m_pStartScanDate = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(nowNanoseconds())));
    m_eCurrentState.store(FoldersScannerStateWalking);
    m_pScanOperationsQueue = &getScanOperationQueueForNewSearch(m_nOperationQueueID);
    m_pTree = ScanTree::create();
    const std::weak_ptr<FoldersScanner> self = weak_from_this();
    for (const QByteArray& folder : m_arrFoldersForScan) {
        m_pScanOperationsQueue->addOperation(
            std::make_shared<CSWalkOperation>(self, self, folder, m_pTree));
    }
}

void FoldersScanner::setStateChangeHandler(std::function<void(FoldersScannerState)> handler) {
    m_stateChangeHandler = std::move(handler);
}

void FoldersScanner::enterState(FoldersScannerState state) {
    m_eCurrentState.store(state);
    if (m_stateChangeHandler)
        m_stateChangeHandler(state);
}

void FoldersScanner::stopScan() {
    if (m_pScanOperationsQueue)
        m_pScanOperationsQueue->cancelAllOperations();
}

void FoldersScanner::stop() {
    const int32_t state = m_eCurrentState.load();
    switch (state) {
    case FoldersScannerStateCreated:
        break;
    case FoldersScannerStateWalking: {
        stopScan();
        // The filter holds the scanner until it reports, and it never reports for a scan
        // stopped during the walk: let go of it, or the scanner, the filter, the container
        // and the tree would keep each other alive for ever.
        // The filter is used on its working queue while files are filed; drop it there.
        // Batches of files already queued there still read their nodes, so the tree goes
        // there too, after them; batches queued later find no filter and touch nothing.
        m_arrRoots.clear();
        if (m_pDuplicatesFilterWorkingQueue) {
            m_pDuplicatesFilterWorkingQueue->async(
                [self = shared_from_this(), tree = std::move(m_pTree)]() mutable {
                    if (self->m_pDuplicatesFilter)
                        self->m_pDuplicatesFilter->setListener(nullptr);
                    self->m_pDuplicatesFilter.reset();
                    tree.reset();
                });
        }
        m_pTree.reset();
        break;
    }
    case FoldersScannerStateFilteringFiles:
        stopFilterDuplicatesFiles();
        break;
    case FoldersScannerStateFilteringFolders:
        stopFilterDuplicatesFolders();
        break;
    case FoldersScannerStateValidatingHeaps:
    case FoldersScannerStateCheckingSmallItems:
        stopHeapsAdditionalSmallFilesSearch();
        break;
    default:
        return;
    }
    m_bStopped.store(true);
    m_eCurrentState.store(FoldersScannerStateStopped);
}

double FoldersScanner::getSearchDuplicatesDuration() const {
    const int64_t start = m_pStartSearchDuplicatesDate.load();
    if (start == 0)
        return 0;
    return double(nowNanoseconds() - start) / 1e9;
}

double FoldersScanner::getWalkDuration() const {
    const int64_t start = m_pStartSearchDuplicatesDate.load();
    if (start == 0)
        return 0;
    const int64_t walkStart =
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_pStartScanDate.time_since_epoch())
            .count();
    return double(start - walkStart) / 1e9;
}

bool FoldersScanner::isFinishSearchDuplicatesOfType(int type) const {
    if (type >= DuplicatesCategoryTypes::kCount)
        return false;
    const int32_t state = m_eCurrentState.load();
    if (state == FoldersScannerStateWalking || state == FoldersScannerStateFilteringFiles)
        return m_counters.isSearchFinishedOfType(type);
    return true;
}

float FoldersScanner::getDuplicatesFilesFilterProgress() const {
    if (m_counters.m_nDuplicatesFolderFilterProgress.load() > 0)
        return 1.0f;
    if (m_nDuplicatesMinimalFileSize == kAutomaticMinimalFileSize)
        return float(std::min(1.0, getSearchDuplicatesDuration() / kAutomaticBudgetSeconds));
    return m_counters.m_nDuplicatesFilesFilterProgress.load();
}

// Stage 1: the walk.

void FoldersScanner::onOperationStartBuildTree(VolumeSystemItem* root) {
    if (m_eCurrentState.load() == FoldersScannerStateWalking && root)
        m_arrRoots.push_back(root);
}

void FoldersScanner::onFileItemsScanned(const std::vector<FileSystemItem*>& items) {
    addTo(m_counters.m_nCountOfScannedFiles, items.size());
    if (items.empty() || !m_pDuplicatesFilterWorkingQueue)
        return;
    m_pDuplicatesFilterWorkingQueue->async([self = shared_from_this(), items] {
        std::array<uint64_t, DuplicatesCategoryTypes::kCount> sizes{};
        uint64_t count = 0;
        if (self->m_pDuplicatesFilter) {
            const uint64_t toCompare = self->m_pDuplicatesFilter->addFileItems(
                items, self->m_bIncludeHiddenFiles,
                [&](FileSystemItem* item, int type, uint64_t inSet) {
                    countPossibleDuplicate(item, type, inSet, sizes, count);
                });
            // Once per batch: the count is read only when the scan has ended.
            if (toCompare)
                addTo(self->m_counters.m_nCountOfCheckedFiles, toCompare);
        }
        if (count == 0)
            return;
        // One report per batch: the scan screen reads the sums, never single files.
        const std::weak_ptr<FoldersScanner> weak = self;
        Dispatch::mainQueue().async([weak, sizes, count] {
            const auto scanner = weak.lock();
            if (!scanner)
                return;
            for (int type = 0; type < DuplicatesCategoryTypes::kCount; ++type) {
                if (sizes[size_t(type)])
                    scanner->addPossibleDuplicatesSizeOfType(sizes[size_t(type)], type);
            }
            addTo(scanner->m_counters.m_nCountOfPossibleDuplicates, count);
        });
    });
}

void FoldersScanner::countPossibleDuplicate(
    const FileSystemItem* item, int type, uint64_t inSet,
    std::array<uint64_t, DuplicatesCategoryTypes::kCount>& sizes, uint64_t& count) {
    if (inSet < 2)
        return;
    const uint64_t size = uint64_t(std::max<int64_t>(0, item->logicalSize()));
    // The first member of a set is counted together with the second.
    const uint64_t members = inSet == 2 ? 2 : 1;
    if (DuplicatesCategoryTypes::isCategory(type))
        sizes[size_t(type)] += members * size;
    count += members;
}

void FoldersScanner::onOperationDoneWithSuccess(bool success) {
    ++m_nCurrentScanOperationIndex;
    if (success && m_eCurrentState.load() == FoldersScannerStateWalking &&
        m_nCurrentScanOperationIndex == int32_t(m_arrFoldersForScan.size()))
        startFilterDuplicatesFiles();
}

// Stage 2: the size filter.

void FoldersScanner::startFilterDuplicatesFiles() {
    // The walk has ended: the room its children lists grew into serves the comparison.
    std::vector<ScanTree*> trimmed;
    for (FolderSystemItem* root : m_arrRoots) {
        ScanTree* tree = ScanTree::owning(root);
        if (std::find(trimmed.begin(), trimmed.end(), tree) == trimmed.end()) {
            tree->trimChildrenLists();
            tree->forgetEnteredFolders();
            trimmed.push_back(tree);
        }
    }
    for (FolderSystemItem* root : m_arrRoots)
        root->calctotalsizeex();
    // The walk's threads grew the lists in their own allocator pools; the room the trim left
    // there would otherwise stay resident through the comparison.
    returnFreeMemoryToSystem();
    // From here on contents are read: in the clock the kernel stamps change times with, once
    // it has passed every change made so far (a folder written just before the scan is
    // not a change after it).
    const std::int64_t readSince = FileClock::changesCountFromNow();
    for (ScanTree* tree : trimmed)
        tree->setContentsReadSince(readSince);
    m_pStartSearchDuplicatesDate.store(nowNanoseconds());
    m_pDuplicatesFilterWorkingQueue->async(
        [filter = m_pDuplicatesFilter] { filter->filterDuplicates(); });
    enterState(FoldersScannerStateFilteringFiles);
}

void FoldersScanner::stopFilterDuplicatesFiles() {
    if (!m_pDuplicatesFilter || !m_pDuplicatesFilterWorkingQueue)
        return;
    m_pDuplicatesFilterWorkingQueue->async(
        [filter = m_pDuplicatesFilter] { filter->stopFilterDuplicates(); });
}

void FoldersScanner::onDuplicatesFilesFilterProgressChanged(float progress) {
    m_counters.m_nDuplicatesFilesFilterProgress.store(progress);
}

void FoldersScanner::onChangedSizeOfPossibleHeapsAndSizeOfPossibleDuplicateFolders(
    uint64_t possibleHeapsSize, uint64_t possibleDuplicateFoldersSize) {
    if (!m_bSearchDuplicatesFoldersAndSimilars)
        return;
    m_counters.m_nPossibleHeapsSize.store(possibleHeapsSize);
    setPossibleDuplicateSizeOfType(possibleDuplicateFoldersSize, DuplicatesCategoryTypeFolder);
}

void FoldersScanner::onFilteredFilesCountEachHasSizeWithType(int32_t count, uint64_t size,
                                                             int type) {
    addDuplicateSizeOfType(uint64_t(std::max(0, count)) * size, type);
    addTo(m_counters.m_nCountOfActualDuplicates, uint64_t(std::max(0, count)));
    if (m_nDuplicatesMinimalFileSize == kAutomaticMinimalFileSize &&
        getSearchDuplicatesDuration() > kAutomaticBudgetSeconds)
        stopFilterDuplicatesFiles();
}

void FoldersScanner::onFinishSearchDuplicatesFilesWithType(int type) {
    m_counters.setSearchFinishedOfType(type);
}

void FoldersScanner::onFinishFilterWithResultContainer(
    const std::shared_ptr<DuplicatesContainer>& container) {
    // What a stop of the comparison (the user's, or the automatic minimal size's budget) left
    // uncompared was not checked. The filter counted them before it reported.
    if (m_pDuplicatesFilter)
        m_counters.m_nCountOfCheckedFiles.fetch_sub(
            std::min(m_pDuplicatesFilter->getCountOfFilesNeverCompared(),
                     m_counters.m_nCountOfCheckedFiles.load()));
    finishFilteringDuplicatesFilesWithResultContainer(container);
}

void FoldersScanner::finishFilteringDuplicatesFilesWithResultContainer(
    const std::shared_ptr<DuplicatesContainer>& container) {
    // The digest threads' reads and keys are freed, and the run buffers they read into go
    // (a later stage that reads takes new ones): their room goes back before the folder
    // stages build theirs.
    RunReader::releaseSpareBuffers();
    returnFreeMemoryToSystem();
    startFilterDuplicatesFoldersInContainer(container);
}

// Stage 3: identical folders.

void FoldersScanner::startFilterDuplicatesFoldersInContainer(
    const std::shared_ptr<DuplicatesContainer>& container) {
    if (m_eCurrentState.load() == FoldersScannerStateStopped ||
        !m_bSearchDuplicatesFoldersAndSimilars) {
        finishFilteringDuplicatesFoldersWithResultContainer(container);
        return;
    }
    const uint64_t minimal = m_pDuplicatesFilter->getCurrentMinimalFileSize();
    m_pDuplicatesFolderFilter = std::make_shared<DuplicatesFolderFilter>(container, minimal);
    m_pDuplicatesFolderFilter->setListener(weak_from_this());
    enterState(FoldersScannerStateFilteringFolders);
    // Grouping reads the whole tree. It stays on the main thread, which the walk's last batch
    // has provably reached; run on the separators' queue, ThreadSanitizer found it racing
    // with the walk's final flush.
    m_pDuplicatesFolderFilter->findFoldersDuplicatesInRoots(m_arrRoots, m_bIncludeHiddenFiles);
}

void FoldersScanner::stopFilterDuplicatesFolders() {
    if (m_pDuplicatesFolderFilter)
        m_pDuplicatesFolderFilter->stop();
}

void FoldersScanner::onFoundDuplicatesFoldersWithTotalSize(uint64_t totalSize, float progress,
                                                           uint64_t countOfCheckedFolders) {
    setDuplicateSizeOfType(totalSize, DuplicatesCategoryTypeFolder);
    m_counters.m_nDuplicatesFolderFilterProgress.store(progress);
    m_counters.m_nCountOfCheckedFolders.store(countOfCheckedFolders);
}

void FoldersScanner::onUpdateSizesUsingContainer(const FileCategorySizes& totalSizes) {
    for (int type = 0; type < DuplicatesCategoryTypes::kFileCount; ++type) {
        setPossibleDuplicateSizeOfType(totalSizes[size_t(type)], type);
        setDuplicateSizeOfType(totalSizes[size_t(type)], type);
    }
}

void FoldersScanner::onDuplicatedFolderFilteringCompleteWithContainer(
    const std::shared_ptr<DuplicatesContainer>& container) {
    // The heaps are validated on the size filter's serial queue, idle by now: the thread
    // that made the groups and the folders' data. What validation makes and lets go of then
    // comes from that thread's own allocator arena, not from a fresh one that would keep its
    // high-water mark for the rest of the run.
    if (m_pDuplicatesFilterWorkingQueue) {
        m_pDuplicatesFilterWorkingQueue->async([self = shared_from_this(), container] {
            self->finishFilteringDuplicatesFoldersWithResultContainer(container);
        });
        return;
    }
    finishFilteringDuplicatesFoldersWithResultContainer(container);
}

// Stages 4 to 6.

void FoldersScanner::setStateOnMainQueueUnlessStopped(FoldersScannerState state) {
    Dispatch::mainQueue().async([self = shared_from_this(), state] {
        int32_t current = self->m_eCurrentState.load();
        while (current != FoldersScannerStateStopped && current != FoldersScannerStateComplete) {
            if (self->m_eCurrentState.compare_exchange_weak(current, state)) {
                if (self->m_stateChangeHandler)
                    self->m_stateChangeHandler(state);
                return;
            }
        }
    });
}

bool FoldersScanner::isHeapsValidationCanceled() {
    return m_eCurrentState.load() == FoldersScannerStateStopped;
}

void FoldersScanner::onHeapsCheckedFolders(uint64_t count) {
    addTo(m_counters.m_nCountOfCheckedFoldersInHeaps, count);
}

void FoldersScanner::onHeapsSizeChanged(uint64_t size, float progress) {
    Dispatch::mainQueue().async([weak = weak_from_this(), size, progress] {
        if (const auto self = weak.lock()) {
            self->m_counters.m_nHeapsFilterProgress.store(progress);
            self->m_counters.m_nActualHeapsSize.store(size);
        }
    });
}

void FoldersScanner::finishFilteringDuplicatesFoldersWithResultContainer(
    const std::shared_ptr<DuplicatesContainer>& container) {
    for (;;) {
        if (m_eCurrentState.load() != FoldersScannerStateStopped)
            setStateOnMainQueueUnlessStopped(FoldersScannerStateValidatingHeaps);
        container->saveRoots(QList<FileSystemItem*>(m_arrRoots.begin(), m_arrRoots.end()));
        const auto& heaps = container->getHeaps();
        const auto smallItemsPassRuns = [&] {
            return m_eCurrentState.load() != FoldersScannerStateStopped &&
                   m_bSearchDuplicatesFoldersAndSimilars && heaps;
        };
        // The small same-content sets only serve the heaps' small-items pass, which empties
        // them itself. Without that pass (a stopped scan, a container without heaps) this
        // clean-up is the last one: empty them before it, so that it brings back the file
        // groups that only their folders kept hidden; afterwards nothing would.
        const bool smallItemsPass = smallItemsPassRuns();
        if (!smallItemsPass)
            container->getSmallDuplicatesCategory()->removeAllGroups();
        container->validateEmptyDataAfterRemoveWithListener(this);
        // Stopped during the clean-up: once more, now as the last clean-up.
        if (smallItemsPass && !smallItemsPassRuns())
            continue;

        std::optional<SmallItemsPass::ItemsByKey> files;
        std::optional<SmallItemsPass::ItemsByKey> folders;
        bool changed = false;
        if (smallItemsPass) {
            files.emplace();
            folders.emplace();
            heaps->getSmallFilesThatNeedToBeCheckedForBetterHeaps(*files, *folders, *container,
                                                                  m_bIncludeHiddenFiles, &changed);
            SmallItemsPass::dropIfNothingToCompare(files);
            SmallItemsPass::dropIfNothingToCompare(folders);
        }
        if (files || folders) {
            setStateOnMainQueueUnlessStopped(FoldersScannerStateCheckingSmallItems);
            separateAdditionalSmallFiles(std::move(files), std::move(folders), container);
            return;
        }
        if (changed)
            continue;
        break;
    }
    // The small-duplicates category is empty here: either the heaps' small-items pass
    // emptied it (and a change sent the loop round once more) or it was emptied before the
    // last clean-up above.
    // The validation let go of the folders without heaps and of its index: the result is
    // looked at for a long while, and that room would otherwise stay resident all along.
    returnFreeMemoryToSystem();
    Dispatch::mainQueue().async([self = shared_from_this(), container] {
        self->enterState(FoldersScannerStateComplete);
        if (self->m_bListenerTold.exchange(true))
            return;
        if (const auto listener = self->m_pListener.lock())
            listener->onScanCompleteWithResult(container);
    });
}

// Stage 5: the small-items pass (SmallItemsPass), one set at a time, each started as the
// previous one reports.

void FoldersScanner::separateAdditionalSmallFiles(
    std::optional<SmallItemsPass::ItemsByKey> files,
    std::optional<SmallItemsPass::ItemsByKey> folders,
    const std::shared_ptr<DuplicatesContainer>& container) {
    m_smallItemsPass.setItemsToCompare(std::move(files), std::move(folders));
    separateNextAdditionalSmallItemsToContainer(container);
}

void FoldersScanner::separateNextAdditionalSmallItemsToContainer(
    const std::shared_ptr<DuplicatesContainer>& container) {
    const auto self = shared_from_this();
    if (!m_smallItemsPass.separateNextAdditionalSmallItemsToContainer(
            container, self, self,
            [this] { return m_eCurrentState.load() == FoldersScannerStateStopped; }))
        finishFilteringDuplicatesFoldersWithResultContainer(container);
}

void FoldersScanner::addCountOfDuplicatesToSmallDuplicatsInHeaps(uint64_t count) {
    addTo(m_counters.m_nCountOfSmallDuplicatesInHeaps, count);
}

void FoldersScanner::onFinishFileSeparator(FileSeparatorForContainer* separator,
                                           const ItemsByContentHash& result,
                                           const std::shared_ptr<DuplicatesContainer>& container) {
    if (!m_smallItemsPass.finishFileSeparator(separator))
        return;
    for (auto it = result.cbegin(); it != result.cend(); ++it) {
        if (!it.value().isEmpty() && (*it.value().cbegin())->getDuplicateItem())
            addCountOfDuplicatesToSmallDuplicatsInHeaps(uint64_t(it.value().size()));
    }
    separateNextAdditionalSmallItemsToContainer(container);
}

void FoldersScanner::onFinishFolderSeparator(
    FolderSeparatorForContainer* separator, const FolderSets& result,
    const std::shared_ptr<DuplicatesContainer>& container) {
    if (!m_smallItemsPass.finishFolderSeparator(separator))
        return;
    for (const auto& set : result) {
        if (!set.empty() && set.front()->getDuplicateItem())
            addCountOfDuplicatesToSmallDuplicatsInHeaps(set.size());
    }
    separateNextAdditionalSmallItemsToContainer(container);
}

void FoldersScanner::stopHeapsAdditionalSmallFilesSearch() {
    m_smallItemsPass.stop();
}

uint64_t FoldersScanner::getCountOfUnreadableFolders() const {
    return m_pTree ? m_pTree->countOfUnreadableFolders() : 0;
}

UnreadableItems FoldersScanner::getUnreadableItems() const {
    return m_pTree ? m_pTree->unreadableItems() : UnreadableItems{};
}

std::vector<QByteArray> FoldersScanner::getSkippedFolders() const {
    return m_pTree ? m_pTree->skippedFolders() : std::vector<QByteArray>{};
}

std::vector<QByteArray> FoldersScanner::getPartlySkippedFolders() const {
    return m_pTree ? m_pTree->partlySkippedFolders() : std::vector<QByteArray>{};
}
