#include "Scanner/DuplicatesFilter.h"

#include "FileTree/DuplicatesCategoryType.h"
#include "FileTree/FileType.h"
#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeaps.h"
#include "Scanner/DuplicatesFilterProgressListener.h"
#include "Scanner/PromoPanelGate.h"
#include "Scanner/SameFileFilter.h"
#include "Scanner/SimpleFolderInfo.h"
#include "Walker/ExcludeChecker.h"
#include "Walker/FolderDescriptors.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t kAllBits = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kPromoCountLimit = 1000;
// The filing slot of the types that are never compared ("folder" and "unknown").
constexpr int kUnknownSlot = DuplicatesCategoryTypes::kCount;

int slotOfType(int type) {
    return DuplicatesCategoryTypes::isCategory(type) ? type : kUnknownSlot;
}

} // namespace

// Carries the number of its set back to the filter, on the filter's working queue.
class DuplicatesFilter::SeparationListener final : public FileSeparatorListener {
public:
    SeparationListener(std::shared_ptr<DuplicatesFilter> filter, size_t index)
        : m_filter(std::move(filter)), m_index(index) {}
    void onFinishSeparateItemsByHash(ItemsByContentHash result) override {
        std::shared_ptr<DuplicatesFilter> filter = std::move(m_filter);
        const size_t index = m_index;
        filter->m_pWorkingQueue->async([filter, index, result = std::move(result)]() mutable {
            filter->onSeparationFinished(index, std::move(result));
        });
    }

private:
    std::shared_ptr<DuplicatesFilter> m_filter;
    size_t m_index;
};

DuplicatesFilter::DuplicatesFilter(uint64_t minimalFileSize, bool withHeaps)
    : m_pDuplicatesContainer(
          DuplicatesContainer::create(withHeaps, std::make_shared<ExcludeChecker>())),
      m_bAutoDefineMinimalFileSize(minimalFileSize == kAllBits),
      m_nMinimalDuplicatesFileSize(m_bAutoDefineMinimalFileSize ? 0 : minimalFileSize),
      m_nCurrentMinimalDuplicatesFileSize(kAllBits) {}

DuplicatesFilter::~DuplicatesFilter() = default;

void DuplicatesFilter::setListener(std::shared_ptr<DuplicatesFilterProgressListener> listener) {
    m_pListener = std::move(listener);
}

int DuplicatesFilter::generateFileTypeKeyForFileItem(const FileSystemItem* item) {
    // Asked for every scanned file: the name is read in place, not copied.
    const QByteArrayView name = item->nameView();
    return FileType::typeOfFileAtPath(QByteArray::fromRawData(name.data(), name.size()));
}

uint64_t DuplicatesFilter::generateFileSizeKeyForFileItem(const FileSystemItem* item) {
    return uint64_t(item->logicalSize());
}

bool DuplicatesFilter::isNeedScanFileItem(FileSystemItem* item, bool includeHidden) const {
    if (!item || item->isDir() || item->isCheckedForDuplicates() || item->isInPackage())
        return false;
    if (!includeHidden && item->parent() && item->parent()->isTopHiddenFlag())
        return false;
    if (item->logicalSize() < 0 || uint64_t(item->logicalSize()) < m_nMinimalDuplicatesFileSize)
        return false;
    const auto& excludeChecker = m_pDuplicatesContainer->getExcludeChecker();
    if (!excludeChecker)
        return true;
    // Files come in runs of one folder: whether a path rule reaches inside it is asked once a
    // run, and where none does, the file's own path is never made.
    FilingLook& look = m_filingLook;
    const FolderSystemItem* folder = item->parent();
    if (folder && folder != look.rulesCheckedFolder) {
        QByteArray path = folder->path();
        if (!path.endsWith('/'))
            path.append('/');
        look.rulesCheckedFolder = folder;
        look.folderHasPathRules = excludeChecker->hasPathRulesInside(path);
    }
    if (folder && !look.folderHasPathRules)
        return !isExcludedByName(*excludeChecker, item->nameView());
    return !excludeChecker->isFileItemExcluded(item);
}

bool DuplicatesFilter::isExcludedByName(const ExcludeChecker& checker, QByteArrayView name) const {
    FilingLook& look = m_filingLook;
    if (look.recentExtensionsChecker != &checker) {
        look.recentExtensions.clear();
        look.recentExtensionsChecker = &checker;
    }
    // The extension rule reads the name's extension alone.
    return look.recentExtensions.find(FileType::pathExtensionView(name), [&](QByteArrayView) {
        return checker.exclusionForName(name) != ExcludeChecker::Exclusion::None;
    });
}

uint64_t DuplicatesFilter::addFileItem(FileSystemItem* item, bool markBeforeFilter,
                                       bool includeHidden) {
    uint64_t count = 0;
    if (isNeedScanFileItem(item, includeHidden))
        count = file(item, generateFileTypeKeyForFileItem(item));
    if (markBeforeFilter && item)
        item->setIsCheckedForDuplicates(true);
    return count;
}

uint64_t DuplicatesFilter::addFileItems(
    const std::vector<FileSystemItem*>& items, bool includeHidden,
    const std::function<void(FileSystemItem*, int type, uint64_t inSet)>& filed) {
    uint64_t toCompare = 0;
    for (FileSystemItem* item : items) {
        if (!isNeedScanFileItem(item, includeHidden))
            continue;
        const int type = generateFileTypeKeyForFileItem(item);
        const uint64_t inSet = file(item, type);
        // Files filed as folders or of no category are never compared.
        if (DuplicatesCategoryTypes::isFileCategory(type))
            ++toCompare;
        if (filed)
            filed(item, type, inSet);
    }
    return toCompare;
}

uint64_t DuplicatesFilter::file(FileSystemItem* item, int type) {
    const int slot = slotOfType(type);
    m_arrFiledItems.push_back(item);
    m_arrFiledSlots.push_back(uint8_t(slot));
    return m_setCounts.add(uint32_t(slot), generateFileSizeKeyForFileItem(item));
}

uint64_t DuplicatesFilter::getCurrentMinimalFileSize() const {
    if (!m_bAutoDefineMinimalFileSize)
        return m_nMinimalDuplicatesFileSize;
    if (!m_bIsFilterCanceled.load())
        return 0;
    return m_nCurrentMinimalDuplicatesFileSize.load();
}

void DuplicatesFilter::initDataForPossibleDuplicates() {
    m_arrPossibleDuplicates.clear();
    // The sets in the order of comparison: type by type, ascending sizes (a fixed order, so a
    // scan is repeatable). A set is known by its place in that order alone: a key text per
    // set (there is one per size met) would only cost memory.
    const std::vector<SizeSetCounts::Entry>& places = m_setCounts.places();
    std::vector<size_t> ordered;
    ordered.reserve(m_setCounts.setCount());
    for (size_t place = 0; place < places.size(); ++place) {
        const SizeSetCounts::Entry& entry = places[place];
        if (entry.count != 0 && entry.slot < uint32_t(DuplicatesCategoryTypes::kFileCount) &&
            !(m_bAutoDefineMinimalFileSize && entry.count < 2))
            ordered.push_back(place);
    }
    std::sort(ordered.begin(), ordered.end(), [&](size_t a, size_t b) {
        return places[a].slot != places[b].slot ? places[a].slot < places[b].slot
                                                : places[a].size < places[b].size;
    });
    // Each set's place in the order, by its place in the table.
    constexpr size_t kNoSet = std::numeric_limits<size_t>::max();
    std::vector<size_t> setAt(places.size(), kNoSet);
    m_arrPossibleDuplicates.resize(ordered.size());
    for (size_t index = 0; index < ordered.size(); ++index) {
        // A size met once can hold no copies: its set keeps its place in the order (the
        // progress counts it) but not its list.
        if (places[ordered[index]].count < 2)
            continue;
        setAt[ordered[index]] = index;
        m_arrPossibleDuplicates[index].items.reserve(places[ordered[index]].count);
    }
    // Each set's files in the order they were filed.
    for (size_t i = 0; i < m_arrFiledItems.size(); ++i) {
        FileSystemItem* const item = m_arrFiledItems[i];
        const size_t place =
            m_setCounts.find(m_arrFiledSlots[i], generateFileSizeKeyForFileItem(item));
        if (place != SizeSetCounts::npos && setAt[place] != kNoSet)
            m_arrPossibleDuplicates[setAt[place]].items.push_back(item);
    }
    // Let go, not cleared: the room serves the results.
    std::vector<FileSystemItem*>().swap(m_arrFiledItems);
    std::vector<uint8_t>().swap(m_arrFiledSlots);
    m_setCounts = {};
    if (m_bAutoDefineMinimalFileSize) {
        std::stable_sort(m_arrPossibleDuplicates.begin(), m_arrPossibleDuplicates.end(),
                         [](const SizeSet& a, const SizeSet& b) {
                             return a.items.front()->calctotalsize() >
                                    b.items.front()->calctotalsize();
                         });
    }
    m_nCurrentFilterIndexInKeys = -1;
    m_arrEarlySets.clear();
    m_nEarlySetsStarted = 0;
    m_arrStartedEarly.clear();
    for (size_t index = 0; index < m_arrPossibleDuplicates.size(); ++index) {
        const auto& items = m_arrPossibleDuplicates[index].items;
        if (items.size() >= 2 &&
            uint64_t(std::max<int64_t>(0, items.front()->logicalSize())) >= kEarlyStartFileSize)
            m_arrEarlySets.push_back(index);
    }
    std::stable_sort(m_arrEarlySets.begin(), m_arrEarlySets.end(), [this](size_t a, size_t b) {
        return m_arrPossibleDuplicates[a].items.front()->logicalSize() >
               m_arrPossibleDuplicates[b].items.front()->logicalSize();
    });
}

void DuplicatesFilter::filterDuplicates() {
    // A stop from before this call is forgotten, but not one that reaches the working queue
    // before the block below: the scan shows Stop as soon as it asks for the comparison, and
    // clearing the flag when the block runs would let the whole comparison go on after it.
    m_bIsFilterCanceled.store(false);
    auto self = shared_from_this();
    m_pWorkingQueue->async([self] {
        self->initDataForPossibleDuplicates();
        uint64_t candidates = 0;
        for (const SizeSet& set : self->m_arrPossibleDuplicates) {
            if (candidates > kPromoCountLimit)
                break;
            if (set.items.size() >= 2)
                candidates += set.items.size();
        }
        self->filterNextPossibleDuplicates();
        Dispatch::mainQueue().async([candidates] {
            PromoPanelGate::pleaseShowWindowIfNeedAutomaticallyForDuplicatesCount(candidates);
        });
    });
}

void DuplicatesFilter::stopFilterDuplicates() {
    if (m_bIsFinished)
        return;
    m_bIsFilterCanceled.store(true);
    for (const auto& [index, separator] : m_arrRunningSeparators)
        separator->stop();
    // Results that came back early wait behind a set still being compared: saving them would
    // keep smaller sets while a larger one is missing. The result stays what comparing one
    // set after another gives: every group saved before the stop, and nothing after it.
    for (auto& [batch, result] : m_arrFinishedResults)
        discardBatch(batch);
    // (Such results only wait behind a running separation, whose report finishes the filter.)
    m_arrFinishedResults.clear();
}

void DuplicatesFilter::filterNextPossibleDuplicates() {
    // Large sets first, so that their long digests overlap the many short ones.
    while (!m_bIsFilterCanceled.load() && m_arrRunningSeparators.size() < kSeparationsInFlight &&
           m_nEarlySetsStarted < m_arrEarlySets.size()) {
        const size_t index = m_arrEarlySets[m_nEarlySetsStarted++];
        // Only sets the order has not reached yet: the others have been started in it.
        if (int64_t(index) <= m_nCurrentFilterIndexInKeys)
            continue;
        m_arrStartedEarly.insert(index);
        filterFiles({index});
    }
    while (!m_bIsFilterCanceled.load() && m_arrRunningSeparators.size() < kSeparationsInFlight) {
        std::vector<size_t> batch;
        size_t files = 0;
        bool reachedEarly = false;
        while (files < kFilesPerSeparation) {
            size_t next = size_t(m_nCurrentFilterIndexInKeys + 1);
            while (next < m_arrPossibleDuplicates.size() &&
                   m_arrPossibleDuplicates[next].items.size() < 2)
                ++next;
            if (next < m_arrPossibleDuplicates.size() && m_arrStartedEarly.count(next)) {
                // A set started early: the separations before it go first in the order.
                if (!batch.empty())
                    break;
                m_nCurrentFilterIndexInKeys = int64_t(next);
                m_arrStartedEarly.erase(next);
                m_arrStartedIndexes.push_back(next);
                reachedEarly = true;
                break;
            }
            m_nCurrentFilterIndexInKeys = int64_t(next);
            if (next >= m_arrPossibleDuplicates.size())
                break;
            batch.push_back(next);
            files += m_arrPossibleDuplicates[next].items.size();
        }
        if (batch.empty()) {
            if (reachedEarly)
                continue;
            break;
        }
        filterFiles(std::move(batch));
    }
    saveFinishedInOrder();
    // (While the order has not reached its end, a separation is running: the loops above
    // start one unless stopped.)
    if (m_arrRunningSeparators.empty() && m_arrFinishedResults.empty())
        finishFilterDuplicates();
}

void DuplicatesFilter::filterFiles(std::vector<size_t> indexes) {
    const size_t batch = indexes.front();
    auto separator = FileSeparator::create();
    if (!m_pFolderDescriptors)
        m_pFolderDescriptors = FolderDescriptors::forCompare();
    separator->useFolderDescriptors(m_pFolderDescriptors);
    m_arrRunningSeparators.emplace(batch, separator);
    if (!m_arrStartedEarly.count(batch))
        m_arrStartedIndexes.push_back(batch);
    QList<FileSystemItem*> items;
    for (size_t index : indexes) {
        const auto& set = m_arrPossibleDuplicates[index].items;
        items.append(QList<FileSystemItem*>(set.begin(), set.end()));
    }
    m_arrBatchIndexes.emplace(batch, std::move(indexes));
    separator->separateItemsWithListener(
        std::move(items), std::make_shared<SeparationListener>(shared_from_this(), batch));
}

void DuplicatesFilter::onSeparationFinished(size_t batch, ItemsByContentHash result) {
    m_arrRunningSeparators.erase(batch);
    if (m_bIsFilterCanceled.load()) {
        // Stopped or not, a separation that reports after the stop is past the stop.
        discardBatch(batch);
        if (m_arrRunningSeparators.empty())
            finishFilterDuplicates();
        return;
    }
    m_arrFinishedResults.emplace(batch, std::move(result));
    filterNextPossibleDuplicates();
}

void DuplicatesFilter::saveFinishedInOrder() {
    while (!m_arrStartedIndexes.empty()) {
        const auto ready = m_arrFinishedResults.find(m_arrStartedIndexes.front());
        if (ready == m_arrFinishedResults.end())
            break;
        m_arrStartedIndexes.pop_front();
        ItemsByContentHash finished = std::move(ready->second);
        const size_t finishedBatch = ready->first;
        m_arrFinishedResults.erase(ready);
        saveBatch(finishedBatch, finished);
    }
    flushGroupReports();
}

void DuplicatesFilter::saveBatch(size_t batch, ItemsByContentHash& result) {
    const auto found = m_arrBatchIndexes.find(batch);
    const std::vector<size_t> indexes = std::move(found->second);
    m_arrBatchIndexes.erase(found);
    if (indexes.size() == 1) {
        saveHashHeaps(result, indexes.front());
    } else if (!result.isEmpty()) {
        // Split the shared result back by set: equal digests of different sets (an equal
        // content under two types, two empty files named alike in two types) are no group.
        // A sorted flat table: the serial queue makes no allocation per file for it.
        std::vector<std::pair<const FileSystemItem*, size_t>> setOf;
        for (size_t position = 0; position < indexes.size(); ++position) {
            for (const FileSystemItem* item : m_arrPossibleDuplicates[indexes[position]].items)
                setOf.emplace_back(item, position);
        }
        std::sort(setOf.begin(), setOf.end());
        std::vector<ItemsByContentHash> bySet(indexes.size());
        for (auto it = result.cbegin(); it != result.cend(); ++it) {
            if (it.value().size() < 2)
                continue;
            for (FileSystemItem* item : it.value()) {
                const auto found = std::lower_bound(
                    setOf.begin(), setOf.end(), item,
                    [](const auto& entry, const FileSystemItem* key) { return entry.first < key; });
                if (found != setOf.end() && found->first == item)
                    bySet[found->second][it.key()].insert(item);
            }
        }
        for (size_t position = 0; position < indexes.size(); ++position)
            saveHashHeaps(bySet[position], indexes[position]);
    }
    // The sets are compared; their lists are not needed any more.
    for (size_t index : indexes)
        std::vector<FileSystemItem*>().swap(m_arrPossibleDuplicates[index].items);
}

void DuplicatesFilter::discardBatch(size_t batch) {
    const auto found = m_arrBatchIndexes.find(batch);
    if (found == m_arrBatchIndexes.end())
        return;
    // The digests marked these files as compared; unmarked, the folder stage does not take a
    // file that was never saved for one found unique.
    for (size_t index : found->second) {
        for (FileSystemItem* item : m_arrPossibleDuplicates[index].items)
            item->setIsCheckedForDuplicates(false);
    }
    m_arrBatchIndexes.erase(found);
    std::erase(m_arrStartedIndexes, batch);
    m_arrStartedEarly.erase(batch);
}

void DuplicatesFilter::saveHashHeaps(ItemsByContentHash& result, size_t index) {
    for (auto it = result.begin(); it != result.end(); ++it) {
        QSet<FileSystemItem*>& set = it.value();
        // Hard links and a file reached twice read alike but are one file: never copies.
        // What each path holds is read here once, through the folders' descriptors, for this
        // test and for the copies' identities alike.
        SameFileFilter::PathStats stats;
        SameFileFilter::removeSameFiles(set, m_pFolderDescriptors.get(), stats);
        if (set.size() < 2)
            continue;
        const DuplicateItem::PathStatHints hints(stats);
        FileSystemItem* any = *set.cbegin();
        const uint64_t size = uint64_t(std::max<int64_t>(0, any->logicalSize()));
        if (size < m_nCurrentMinimalDuplicatesFileSize.load())
            m_nCurrentMinimalDuplicatesFileSize.store(size);
        const int type = FileType::typeOfFileAtPath(any->name());
        if (const auto category = m_pDuplicatesContainer->getCategoryWithType(type))
            category->addGroupWithItems(QList<FileSystemItem*>(set.begin(), set.end()));
        for (FileSystemItem* item : set)
            updatePossibleDuplicateFolderInformationByFolder(item->parent());
        notifyListenerAboutFilteredFilesCount(int32_t(set.size()), size, type, index);
    }
}

void DuplicatesFilter::notifyListenerAboutFilteredFilesCount(int32_t count, uint64_t size, int type,
                                                             size_t index) {
    if (!m_pListener)
        return;
    const float progress = m_arrPossibleDuplicates.empty()
                               ? 0.0f
                               : float(index) / float(m_arrPossibleDuplicates.size());
    const auto& heaps = m_pDuplicatesContainer->getHeaps();
    const uint64_t heapsSize = heaps ? heaps->getPossibleHeapsSize() : 0;
    m_arrPendingReports.push_back(
        {progress, heapsSize, m_nPossibleDuplicateFoldersSize, count, size, type});
}

void DuplicatesFilter::flushGroupReports() {
    if (m_arrPendingReports.empty())
        return;
    std::vector<GroupReport> reports = std::move(m_arrPendingReports);
    m_arrPendingReports.clear();
    if (!m_pListener)
        return;
    const bool fixedMode = !m_bAutoDefineMinimalFileSize;
    Dispatch::mainQueue().async([listener = m_pListener, reports = std::move(reports), fixedMode] {
        for (const GroupReport& report : reports) {
            // Sets are compared type by type in fixed mode, so a group of one type closes the
            // type before it.
            if (fixedMode && report.type > 0 &&
                DuplicatesCategoryTypes::isFileCategory(report.type))
                listener->onFinishSearchDuplicatesFilesWithType(report.type - 1);
            listener->onDuplicatesFilesFilterProgressChanged(report.progress);
            listener->onChangedSizeOfPossibleHeapsAndSizeOfPossibleDuplicateFolders(
                report.heapsSize, report.foldersSize);
            listener->onFilteredFilesCountEachHasSizeWithType(report.count, report.size,
                                                              report.type);
        }
    });
}

void DuplicatesFilter::finishFilterDuplicates() {
    if (m_bIsFinished)
        return;
    m_bIsFinished = true;
    m_pFolderDescriptors.reset();
    // Every set is compared or discarded: the table of them (one entry per size met) goes
    // before the folder stages need the room.
    m_arrBatchIndexes.clear();
    m_arrStartedIndexes.clear();
    m_arrStartedEarly.clear();
    std::vector<size_t>().swap(m_arrEarlySets);
    m_arrFinishedResults.clear();
    // A set compared let go of its list when its result was saved: the lists left are those
    // of sets a stop kept from being compared, or whose digests it discarded.
    uint64_t neverCompared = 0;
    for (const SizeSet& set : m_arrPossibleDuplicates)
        neverCompared += set.items.size();
    m_nCountOfFilesNeverCompared.store(neverCompared);
    std::vector<SizeSet>().swap(m_arrPossibleDuplicates);
    // So is the duplicate-folder estimate: no group is saved any more.
    decltype(m_arrPossibleDuplicateFolders)().swap(m_arrPossibleDuplicateFolders);
    decltype(m_arrPossibleDuplicateFoldersContainer)().swap(m_arrPossibleDuplicateFoldersContainer);
    notifyListenerAboutResult();
}

void DuplicatesFilter::notifyListenerAboutResult() {
    if (!m_pListener)
        return;
    std::shared_ptr<DuplicatesFilterProgressListener> listener = std::move(m_pListener);
    m_pListener.reset();
    Dispatch::mainQueue().async([listener, container = m_pDuplicatesContainer] {
        listener->onFinishFilterWithResultContainer(container);
    });
}

void DuplicatesFilter::updatePossibleDuplicateFolderInformationByFolder(FolderSystemItem* folder) {
    if (!folder || !m_arrPossibleDuplicateFoldersContainer.insert(folder).second)
        return;
    const QString identifier = SimpleFolderInfo(folder).buildSimplyHash();
    const auto found = m_arrPossibleDuplicateFolders.find(identifier);
    if (found == m_arrPossibleDuplicateFolders.end()) {
        m_arrPossibleDuplicateFolders.emplace(identifier, 0);
        return;
    }
    if (found->second != 0) {
        m_nPossibleDuplicateFoldersSize += found->second;
        return;
    }
    uint64_t sum = 0;
    for (const FileSystemItem* child : folder->childrenArray()) {
        if (!child->isDir())
            sum += uint64_t(std::max<int64_t>(0, child->logicalSize()));
    }
    found->second = sum;
    m_nPossibleDuplicateFoldersSize += 2 * sum;
}
