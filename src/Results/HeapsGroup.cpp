/*
 * Collects the heaps one main folder shares with partner folders. Heaps in which either folder is
 * itself a copy go to a separate list; the others go into a vector kept sorted by the partner's
 * folder number, one heap per number, and each accepted partner folder is recorded for membership
 * tests. Adding may also gather the main folder's copies that take part in the heaps. finishAdding
 * must follow the adds: it sorts the partner folders and closes holes, so that later lookups,
 * last-copy checks and row counts on several threads only read.
 */
#include "Results/HeapsGroup.h"

#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"
#include "Results/HeapsFolderData.h"

#include <algorithm>
#include <unordered_map>

HeapsGroup::HeapsGroup(std::shared_ptr<HeapsFolderData> mainFolder)
    : m_pMainFolder(std::move(mainFolder)) {}

std::vector<uint64_t> HeapsGroup::getAllSubHeapsKeys() const {
    std::vector<uint64_t> keys;
    keys.reserve(m_arrHeaps.size());
    for (const auto& [key, heap] : m_arrHeaps)
        keys.push_back(key);
    return keys;
}

std::vector<std::shared_ptr<DuplicatesHeap>> HeapsGroup::buildAllSubHeapsArray() const {
    std::vector<std::shared_ptr<DuplicatesHeap>> heaps;
    heaps.reserve(m_arrHeaps.size());
    for (const auto& [key, heap] : m_arrHeaps)
        heaps.push_back(heap);
    return heaps;
}

// A heap counts as having a duplicate folder when either of its folder nodes carries a copy.
bool HeapsGroup::isHeapWithDuplicateFolder(const DuplicatesHeap& heap) {
    const FolderSystemItem* a = heap.getMainFolderItem();
    const FolderSystemItem* b = heap.getSecondFolderItem();
    return (a && a->getDuplicateItem()) || (b && b->getDuplicateItem());
}

void HeapsGroup::addHeap(std::shared_ptr<DuplicatesHeap> heap, bool withCopies) {
    if (!heap || !m_pMainFolder)
        return;
    if (heap->getMainFolderItem() != m_pMainFolder->getFolderSystemItem())
        return;
    // Such heaps are kept without a key, without a partner folder and without gathering copies.
    if (isHeapWithDuplicateFolder(*heap)) {
        m_arrHeapsWithDuplicatesFolder.push_back(std::move(heap));
        return;
    }
    const HeapsFolderData* partner = heap->secondFolderData();
    if (!partner)
        return;
    // A partner number that is already present adds nothing: neither the heap nor any copies.
    if (!insertHeap(std::move(heap), partner->getID(), partner->getFolderSystemItem()) ||
        !withCopies)
        return;
    m_pMainFolder->forEachItemInGroups(partner->getGroups(),
                                       [this](const std::shared_ptr<DuplicateItem>& copy) {
                                           m_arrMainFolderItemsInHeaps.add(copy);
                                       });
}

void HeapsGroup::addHeapWithFacts(std::shared_ptr<DuplicatesHeap> heap, uint64_t partnerNumber,
                                  FolderSystemItem* partnerFolder, bool withDuplicateFolder) {
    // The caller's facts are taken as they are: the main-folder check and the duplicate-folder
    // test are skipped, and no copies are gathered.
    if (!heap || !m_pMainFolder || !heap->secondFolderData())
        return;
    if (withDuplicateFolder)
        m_arrHeapsWithDuplicatesFolder.push_back(std::move(heap));
    else
        insertHeap(std::move(heap), partnerNumber, partnerFolder);
}

bool HeapsGroup::insertHeap(std::shared_ptr<DuplicatesHeap> heap, uint64_t key,
                            FolderSystemItem* partnerFolder) {
    auto at = m_arrHeaps.end();
    // Rising keys just append; otherwise the place is searched. With keys 3 and 7, key 9 appends,
    // key 5 goes before 7, and key 7 is refused.
    if (!m_arrHeaps.empty() && m_arrHeaps.back().first >= key) {
        at = std::lower_bound(m_arrHeaps.begin(), m_arrHeaps.end(), key,
                              [](const auto& entry, uint64_t k) { return entry.first < k; });
        if (at != m_arrHeaps.end() && at->first == key)
            return false;
    }
    m_arrHeaps.emplace(at, key, std::move(heap));
    if (partnerFolder)
        addSecondFolder(partnerFolder);
    return true;
}

void HeapsGroup::addSecondFolder(FolderSystemItem* folder) {
    // Compares pointers, so the order is by address; one out-of-order folder clears the flag until
    // finishAdding sorts.
    if (!m_arrSecondFoldersForHeaps.empty() && m_arrSecondFoldersForHeaps.back() > folder)
        m_bSecondFoldersSorted = false;
    m_arrSecondFoldersForHeaps.push_back(folder);
}

void HeapsGroup::reserveHeaps(std::size_t count) {
    // Adds `count` to the current sizes rather than replacing them.
    m_arrHeaps.reserve(m_arrHeaps.size() + count);
    m_arrSecondFoldersForHeaps.reserve(m_arrSecondFoldersForHeaps.size() + count);
}

void HeapsGroup::addItemsInMainFolderThatParticipateInHeaps(
    const OrderedSet<DuplicateItem>& copies) {
    for (const auto& copy : copies.items())
        m_arrMainFolderItemsInHeaps.add(copy);
}

void HeapsGroup::finishAdding() {
    if (!m_bSecondFoldersSorted) {
        std::sort(m_arrSecondFoldersForHeaps.begin(), m_arrSecondFoldersForHeaps.end());
        m_bSecondFoldersSorted = true;
    }
    m_arrSecondFoldersForHeaps.shrink_to_fit();
    m_arrHeaps.shrink_to_fit();
    // Closes the holes a first read would close, so that readers on several threads only
    // read.
    m_arrMainFolderItemsInHeaps.items();
}

bool HeapsGroup::isSecondFolderForHeaps(const FolderSystemItem* folder) const {
    // The cast only matches the element type for the search; nothing is written through it.
    auto* key = const_cast<FolderSystemItem*>(folder);
    // The binary search holds only while the folders are known sorted; before finishAdding a
    // linear search is used.
    if (m_bSecondFoldersSorted)
        return std::binary_search(m_arrSecondFoldersForHeaps.begin(),
                                  m_arrSecondFoldersForHeaps.end(), key);
    return std::find(m_arrSecondFoldersForHeaps.begin(), m_arrSecondFoldersForHeaps.end(), key) !=
           m_arrSecondFoldersForHeaps.end();
}

std::shared_ptr<DuplicatesHeap> HeapsGroup::getHeapForKey(uint64_t partnerFolderNumber) const {
    const auto found =
        std::lower_bound(m_arrHeaps.begin(), m_arrHeaps.end(), partnerFolderNumber,
                         [](const auto& entry, uint64_t k) { return entry.first < k; });
    return found == m_arrHeaps.end() || found->first != partnerFolderNumber ? nullptr
                                                                            : found->second;
}

bool HeapsGroup::isCanBeUsedForFastRecalculation() const {
    return !m_arrHeaps.empty() || !m_arrHeapsWithDuplicatesFolder.empty();
}

void HeapsGroup::fastRecalculateHeap(const DuplicatesHeap& heap) {
    // The rebuilt heap pairs this main folder with the old heap's partner data and passes through
    // addHeap's checks, so one that no longer fits is dropped.
    addHeap(DuplicatesHeap::buildHeapWithFolder(m_pMainFolder, heap.getSecondHeapsFolderData()));
}

void HeapsGroup::fastRecalculateGroup(const HeapsGroup& earlier) {
    // Keyed heaps come first, in partner-number order, then those with a duplicate folder.
    for (const auto& [key, heap] : earlier.m_arrHeaps)
        fastRecalculateHeap(*heap);
    for (const auto& heap : earlier.m_arrHeapsWithDuplicatesFolder)
        fastRecalculateHeap(*heap);
}

// True when, for some group, every unselected copy lies in `items`. Example: a group of 3 copies
// with 1 selected and its 2 unselected copies in `items`: at the second one, 2 + 1 = 3. An empty
// set gives false.
bool HeapsGroup::isHasLastItemsInItems(const OrderedSet<DuplicateItem>& items) {
    if (items.empty())
        return false;
    std::unordered_map<const DuplicatesGroup*, uint64_t> unselectedPerGroup;
    for (const auto& copy : items.items()) {
        if (copy->isSelected())
            continue;
        const std::shared_ptr<DuplicatesGroup> group = copy->getGroup();
        if (!group)
            continue;
        const uint64_t unselected = ++unselectedPerGroup[group.get()];
        if (unselected + group->getSelectedCountWithDuplicatesFolderContent() ==
            group->getTotalCount())
            return true;
    }
    return false;
}

bool HeapsGroup::isHasLastItems() const {
    return isHasLastItemsInItems(m_arrMainFolderItemsInHeaps);
}

void HeapsGroup::calculateCountOfItems(uint64_t* countOfItems, uint64_t* countOfSelectedItems,
                                       uint64_t* countOfSimilarSelectedItems,
                                       uint64_t* totalSize) const {
    FolderSystemItem* mainFolder = m_pMainFolder ? m_pMainFolder->getFolderSystemItem() : nullptr;
    // When the main folder is itself a copy, its number of children stands for the selected count
    // if that copy is selected.
    HeapsFolderData::countCopies(
        m_arrMainFolderItemsInHeaps, mainFolder,
        mainFolder ? mainFolder->childrenArray().size() : 0,
        [this, mainFolder](const FolderSystemItem* p) {
            // Similar selected copies are those whose parent is a partner folder other than the
            // main folder.
            return p != mainFolder && isSecondFolderForHeaps(p);
        },
        countOfItems, countOfSelectedItems, countOfSimilarSelectedItems, totalSize);
}
