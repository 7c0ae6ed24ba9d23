/*
 * Decides which pairs of folders make a heap, builds heaps, and answers what a heap's two folders
 * share. canMakeHeap rejects pairs that can never make a heap. buildHeapWithFolder then counts
 * common groups from the smaller group set and sums copy sizes only once at least two are found. A
 * heap keeps just its two folder data objects, a group count and a half size. Its common groups,
 * their copies, the last-copy checks and the second folder's row counts are worked out again from
 * the folders' group sets on each call.
 */
#include "Results/DuplicatesHeap.h"

#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// False for a null copy or a null group, so a folder with no enclosing duplicate folder, or a copy
// with no group, never matches.
bool isInGroup(const std::shared_ptr<DuplicateItem>& copy, const DuplicatesGroup* group) {
    return copy && group && copy->getGroup().get() == group;
}

// Folders of which both carry a copy and whose copies, or their enclosing duplicate folders,
// share a group are copies of each other; comparing them as similar would be meaningless.
bool areCopiesOfEachOther(const FolderSystemItem* a, const FolderSystemItem* b) {
    DuplicateItem* da = a->getDuplicateItem();
    DuplicateItem* db = b->getDuplicateItem();
    if (!da || !db)
        return false;
    const std::shared_ptr<DuplicatesGroup> ga = da->getGroup();
    const std::shared_ptr<DuplicatesGroup> gb = db->getGroup();
    // Both groups must exist: two copies that have both lost their groups do not count as copies
    // of each other.
    if (ga && ga == gb)
        return true;
    const std::shared_ptr<DuplicateItem> fa = da->getAssociatedDuplicateFolder();
    const std::shared_ptr<DuplicateItem> fb = db->getAssociatedDuplicateFolder();
    // Each folder's enclosing duplicate folder is compared with the other folder's own group, then
    // with the other's enclosing folder, so copies nested in duplicate folders are caught too.
    if (isInGroup(fa, gb.get()))
        return true;
    if (isInGroup(fb, ga.get()))
        return true;
    if (fa && isInGroup(fb, fa->getGroup().get()))
        return true;
    return false;
}

// The sizes of `folder`'s copies whose group `other` also holds.
uint64_t sizeInGroupsOf(const HeapsFolderData& folder, const HeapsFolderData& other) {
    // Only `folder`'s own copies are summed; the heap adds the other direction itself. For
    // example, if each folder holds copies of 10 and 20 bytes in two shared groups, each direction
    // gives 30.
    uint64_t sum = 0;
    const OrderedSet<DuplicatesGroup>& groups = other.getGroups();
    for (const auto& copy : folder.getItems().items()) {
        if (!copy)
            continue;
        const std::shared_ptr<DuplicatesGroup> group = copy->getGroup();
        if (group && groups.contains(group.get()))
            sum += copy->getFileItemSize();
    }
    return sum;
}

uint32_t countOfCommonGroups(const HeapsFolderData& a, const HeapsFolderData& b) {
    const OrderedSet<DuplicatesGroup>& ga = a.getGroups();
    const OrderedSet<DuplicatesGroup>& gb = b.getGroups();
    // The loop costs lookups in proportion to the smaller set; on a tie `a`'s set is walked.
    const OrderedSet<DuplicatesGroup>& smaller = ga.size() <= gb.size() ? ga : gb;
    const OrderedSet<DuplicatesGroup>& larger = ga.size() <= gb.size() ? gb : ga;
    uint32_t common = 0;
    for (const auto& group : smaller.items()) {
        if (group && larger.contains(group.get()))
            ++common;
    }
    return common;
}

} // namespace

bool DuplicatesHeap::canMakeHeap(const HeapsFolderData* mainFolder,
                                 const HeapsFolderData* secondFolder) {
    if (!mainFolder || !secondFolder || mainFolder == secondFolder)
        return false;
    FolderSystemItem* a = mainFolder->getFolderSystemItem();
    FolderSystemItem* b = secondFolder->getFolderSystemItem();
    // Two different data objects for one folder node are rejected here as well as the same object
    // above.
    if (!a || !b || a == b)
        return false;
    if (a->isInPackage() || b->isInPackage())
        return false;
    return !areCopiesOfEachOther(a, b);
}

std::shared_ptr<DuplicatesHeap>
DuplicatesHeap::buildHeapWithFolder(const std::shared_ptr<HeapsFolderData>& mainFolder,
                                    const std::shared_ptr<HeapsFolderData>& secondFolder) {
    if (!canMakeHeap(mainFolder.get(), secondFolder.get()))
        return nullptr;
    // Most candidate partners share a single group: that is told from the smaller of the
    // two folders' groups, without summing any copy.
    const uint32_t common = countOfCommonGroups(*mainFolder, *secondFolder);
    // Rejected before any copy is summed, so the common case of a single shared group costs only
    // the set lookups.
    if (common < 2)
        return nullptr;
    const uint64_t sum =
        sizeInGroupsOf(*mainFolder, *secondFolder) + sizeInGroupsOf(*secondFolder, *mainFolder);
    // The halving rounds down, so an odd sum loses a byte in getHeapSize. For example, 61 gives a
    // half size of 30, so getHeapSize reports 60.
    return std::make_shared<DuplicatesHeap>(mainFolder, secondFolder, common, sum >> 1);
}

// Unlike buildHeapWithFolder, this neither calls canMakeHeap nor requires two groups; a missing
// folder leaves both figures at 0.
DuplicatesHeap::DuplicatesHeap(std::shared_ptr<HeapsFolderData> mainFolder,
                               std::shared_ptr<HeapsFolderData> secondFolder)
    : m_pMainFolderData(std::move(mainFolder)), m_pSecondFolderData(std::move(secondFolder)) {
    if (!m_pMainFolderData || !m_pSecondFolderData)
        return;
    m_nCountOfGroups = countOfCommonGroups(*m_pMainFolderData, *m_pSecondFolderData);
    // With no common group the half size stays 0 and no copy is walked.
    if (m_nCountOfGroups == 0)
        return;
    const uint64_t sum = sizeInGroupsOf(*m_pMainFolderData, *m_pSecondFolderData) +
                         sizeInGroupsOf(*m_pSecondFolderData, *m_pMainFolderData);
    m_nHeapHalfSize = sum >> 1;
}

DuplicatesHeap::DuplicatesHeap(std::shared_ptr<HeapsFolderData> mainFolder,
                               std::shared_ptr<HeapsFolderData> secondFolder,
                               uint32_t countOfGroups, uint64_t halfSize)
    : m_pMainFolderData(std::move(mainFolder)), m_pSecondFolderData(std::move(secondFolder)),
      m_nHeapHalfSize(halfSize), m_nCountOfGroups(countOfGroups) {}

std::shared_ptr<HeapsFolderData> DuplicatesHeap::getMainHeapsFolderData() const {
    // shared_from_this hands out a pointer that shares the folder's own ownership, even when the
    // stored pointer carries no count.
    return m_pMainFolderData ? m_pMainFolderData->shared_from_this() : nullptr;
}

std::shared_ptr<HeapsFolderData> DuplicatesHeap::getSecondHeapsFolderData() const {
    return m_pSecondFolderData ? m_pSecondFolderData->shared_from_this() : nullptr;
}

void DuplicatesHeap::forEachCopyInCommonGroups(
    const std::function<void(const std::shared_ptr<DuplicateItem>&)>& visit) const {
    if (!m_pMainFolderData || !m_pSecondFolderData)
        return;
    // The intersection is built once per call; each folder then visits its copies in those groups,
    // the main folder's first.
    const OrderedSet<DuplicatesGroup> groups = buildGroupsIntersection();
    if (groups.empty())
        return;
    for (const auto* folder : {m_pMainFolderData.get(), m_pSecondFolderData.get()})
        folder->forEachItemInGroups(groups, visit);
}

OrderedSet<DuplicateItem> DuplicatesHeap::getDuplicateItems() const {
    OrderedSet<DuplicateItem> copies;
    forEachCopyInCommonGroups(
        [&](const std::shared_ptr<DuplicateItem>& copy) { copies.add(copy); });
    return copies;
}

std::vector<std::shared_ptr<DuplicateItem>> DuplicatesHeap::getDuplicateItemsList() const {
    // When both sides are one folder, the set path removes the copies that would otherwise appear
    // twice; the list path below checks for no doubles.
    if (m_pMainFolderData && m_pSecondFolderData &&
        (m_pMainFolderData == m_pSecondFolderData ||
         m_pMainFolderData->getFolderSystemItem() == m_pSecondFolderData->getFolderSystemItem()))
        return getDuplicateItems().items();
    std::vector<std::shared_ptr<DuplicateItem>> copies;
    if (!m_pMainFolderData || !m_pSecondFolderData)
        return copies;
    // The shared groups are listed, not gathered in a set: each copy is then looked up in
    // both folders' sets, which tells the same.
    const OrderedSet<DuplicatesGroup>& main = m_pMainFolderData->getGroups();
    const OrderedSet<DuplicatesGroup>& second = m_pSecondFolderData->getGroups();
    // On a tie the main folder's set is walked; `common` is in the walked set's order.
    const OrderedSet<DuplicatesGroup>& smaller = second.size() < main.size() ? second : main;
    const OrderedSet<DuplicatesGroup>& larger = second.size() < main.size() ? main : second;
    std::vector<const DuplicatesGroup*> common;
    for (const auto& group : smaller.items()) {
        if (group && larger.contains(group.get()))
            common.push_back(group.get());
    }
    if (common.empty())
        return copies;
    for (const auto* folder : {m_pMainFolderData.get(), m_pSecondFolderData.get()})
        folder->appendItemsInGroupsOfBoth(common, main, second, copies);
    return copies;
}

OrderedSet<DuplicatesGroup> DuplicatesHeap::buildGroupsIntersection() const {
    OrderedSet<DuplicatesGroup> common;
    if (!m_pMainFolderData || !m_pSecondFolderData)
        return common;
    const OrderedSet<DuplicatesGroup>& main = m_pMainFolderData->getGroups();
    const OrderedSet<DuplicatesGroup>& second = m_pSecondFolderData->getGroups();
    // When the second set is smaller, only it is walked, and the matches are sorted back into the
    // main folder's order. For example, main [G1,G2,G3,G4] and second [G4,G2] give found
    // (3,G4),(1,G2), which sorts to G2,G4.
    if (second.size() < main.size()) {
        // From the smaller side, put back in the main folder's order.
        std::vector<std::pair<std::size_t, std::shared_ptr<DuplicatesGroup>>> found;
        for (const auto& group : second.items()) {
            if (!group)
                continue;
            const std::size_t index = main.indexOf(group.get());
            // An index past the main set's end means the group is not in the main folder.
            if (index < main.size())
                found.emplace_back(index, group);
        }
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [index, group] : found)
            common.add(std::move(group));
        return common;
    }
    // Otherwise the main set is walked in its own order, so no sort is needed.
    for (const auto& group : main.items()) {
        if (group && second.contains(group.get()))
            common.add(group);
    }
    return common;
}

bool DuplicatesHeap::sameAs(const DuplicatesHeap& other) const {
    const FolderSystemItem* a = getMainFolderItem();
    const FolderSystemItem* b = getSecondFolderItem();
    const FolderSystemItem* c = other.getMainFolderItem();
    const FolderSystemItem* d = other.getSecondFolderItem();
    // Compares folder nodes, not data objects, in either order, so A–B and B–A are the same heap.
    return (a == c && b == d) || (a == d && b == c);
}

FolderSystemItem* DuplicatesHeap::getMainFolderItem() const {
    return m_pMainFolderData ? m_pMainFolderData->getFolderSystemItem() : nullptr;
}

FolderSystemItem* DuplicatesHeap::getSecondFolderItem() const {
    return m_pSecondFolderData ? m_pSecondFolderData->getFolderSystemItem() : nullptr;
}

bool DuplicatesHeap::isHasLastItemsInHeapsFolderData(const HeapsFolderData& folderData) const {
    // Only the folder's copies in the common groups are judged, not every copy the folder holds.
    return HeapsGroup::isHasLastItemsInItems(
        folderData.getItemsFromFolderInGroups(buildGroupsIntersection()));
}

bool DuplicatesHeap::isHasLastItemsInMainFolder() const {
    return m_pMainFolderData && isHasLastItemsInHeapsFolderData(*m_pMainFolderData);
}

bool DuplicatesHeap::isHasLastItemsInSecondFolder() const {
    return m_pSecondFolderData && isHasLastItemsInHeapsFolderData(*m_pSecondFolderData);
}

void DuplicatesHeap::calculateForSecondFolderCountOfItems(uint64_t* countOfItems,
                                                          uint64_t* countOfSelectedItems,
                                                          uint64_t* countOfSimilarSelectedItems,
                                                          uint64_t* totalSize) const {
    // Without second folder data the set is empty; without a second node the child count passed on
    // is 0.
    const OrderedSet<DuplicateItem> items =
        m_pSecondFolderData
            ? m_pSecondFolderData->getItemsFromFolderInGroups(buildGroupsIntersection())
            : OrderedSet<DuplicateItem>();
    FolderSystemItem* second = getSecondFolderItem();
    const FolderSystemItem* mainFolder = getMainFolderItem();
    // The predicate matches only the main folder's node, which is what countCopies uses to tell
    // similar selected copies.
    HeapsFolderData::countCopies(
        items, second, second ? second->childrenArray().size() : 0,
        [mainFolder](const FolderSystemItem* p) { return p == mainFolder; }, countOfItems,
        countOfSelectedItems, countOfSimilarSelectedItems, totalSize);
}
