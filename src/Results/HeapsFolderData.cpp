#include "Results/HeapsFolderData.h"

#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

namespace {

std::atomic<uint64_t> s_nextFolderID{1};

// A scan keeps the copies of every folder that holds any, and they are searched only when a
// copy leaves: up to this many they go without an index (a few hundred bytes each). The
// folder's groups keep theirs, as the heaps search them for every pair of folders.
constexpr std::size_t kFolderSetLinearLimit = 48;

// The places in `copies` of the copies of `groups` (shared or plain pointers), in order and
// each once: a walk through the groups' copies, for when they are fewer than the folder's.
template <typename Groups>
std::vector<std::size_t> placesOfGroupsCopies(const OrderedSet<DuplicateItem>& copies,
                                              const Groups& groups, std::size_t groupCopies) {
    const std::size_t count = copies.items().size();
    std::vector<std::size_t> found;
    found.reserve(groupCopies);
    for (const auto& group : groups) {
        for (const auto& copy : group->itemsView()) {
            const std::size_t index = copies.indexOf(copy.get());
            if (index < count)
                found.push_back(index);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace

HeapsFolderData::HeapsFolderData(FolderSystemItem* folder)
    : m_nID(s_nextFolderID.fetch_add(1)), m_pFolder(folder) {
    updateData();
}

void HeapsFolderData::updateData() {
    m_nAllDuplicatesSize = 0;
    m_arrItems.clear();
    m_arrGroups.clear();
    if (!m_pFolder)
        return;
    for (FileSystemItem* child : m_pFolder->childrenArray()) {
        DuplicateItem* copy = child->getDuplicateItem();
        if (!copy)
            continue;
        std::shared_ptr<DuplicatesGroup> group = copy->getGroup();
        if (!group)
            continue;
        m_nAllDuplicatesSize += copy->getFileItemSize();
        m_arrItems.add(copy->shared_from_this(), kFolderSetLinearLimit);
        m_arrGroups.add(std::move(group));
    }
}

void HeapsFolderData::addDuplicateItem(const std::shared_ptr<DuplicateItem>& copy) {
    if (!copy)
        return;
    std::shared_ptr<DuplicatesGroup> group = copy->getGroup();
    if (!group || !m_arrItems.add(copy, kFolderSetLinearLimit))
        return;
    m_nAllDuplicatesSize += copy->getFileItemSize();
    m_arrGroups.add(std::move(group));
}

void HeapsFolderData::removeGroup(const DuplicatesGroup& group) {
    if (!m_arrGroups.remove(&group))
        return;
    for (const auto& copy : group.itemsView()) {
        if (copy && m_arrItems.remove(copy.get()))
            m_nAllDuplicatesSize -= std::min(m_nAllDuplicatesSize, copy->getFileItemSize());
    }
}

void HeapsFolderData::removeDuplicateItem(const DuplicateItem& copy, const DuplicatesGroup& group,
                                          bool lastOfItsGroup) {
    if (m_arrItems.remove(&copy))
        m_nAllDuplicatesSize -= std::min(m_nAllDuplicatesSize, copy.getFileItemSize());
    if (lastOfItsGroup)
        m_arrGroups.remove(&group);
}

OrderedSet<DuplicateItem>
HeapsFolderData::getItemsFromFolderInGroups(const OrderedSet<DuplicatesGroup>& groups) const {
    OrderedSet<DuplicateItem> answer;
    forEachItemInGroups(groups,
                        [&](const std::shared_ptr<DuplicateItem>& copy) { answer.add(copy); });
    return answer;
}

void HeapsFolderData::forEachItemInGroups(
    const OrderedSet<DuplicatesGroup>& groups,
    const std::function<void(const std::shared_ptr<DuplicateItem>&)>& visit) const {
    // A folder of thousands of copies is asked this for every partner it shares a few groups
    // with: going through the few groups' copies instead of all of its own keeps that linear.
    // Either way the copies come in this folder's order.
    const std::vector<std::shared_ptr<DuplicateItem>>& items = m_arrItems.items();
    std::size_t groupCopies = 0;
    for (const auto& group : groups.items())
        groupCopies += group->itemsView().size();
    if (groupCopies < items.size()) {
        for (const std::size_t index :
             placesOfGroupsCopies(m_arrItems, groups.items(), groupCopies))
            visit(items[index]);
        return;
    }
    for (const auto& copy : items) {
        const std::shared_ptr<DuplicatesGroup> group = copy->getGroup();
        if (group && groups.contains(group.get()))
            visit(copy);
    }
}

void HeapsFolderData::appendItemsInGroupsOfBoth(
    std::span<const DuplicatesGroup* const> common, const OrderedSet<DuplicatesGroup>& first,
    const OrderedSet<DuplicatesGroup>& second,
    std::vector<std::shared_ptr<DuplicateItem>>& out) const {
    // The same two ways as forEachItemInGroups, chosen the same way; the groups' copies are
    // counted only until they outnumber the folder's, which decides it (each count is a read
    // of a group scattered in memory, tens of thousands of them).
    const std::vector<std::shared_ptr<DuplicateItem>>& items = m_arrItems.items();
    std::size_t groupCopies = 0;
    for (std::size_t g = 0; g < common.size() && groupCopies < items.size(); ++g)
        groupCopies += common[g]->itemsView().size();
    if (groupCopies < items.size()) {
        for (const std::size_t index : placesOfGroupsCopies(m_arrItems, common, groupCopies))
            out.push_back(items[index]);
        return;
    }
    // Each copy's group is looked up in both sets, tens of thousands of them in a heap of two
    // large folders, each a few reads scattered in memory: in slices, kept in order.
    constexpr std::size_t kSlice = 4096;
    std::vector<std::vector<std::shared_ptr<DuplicateItem>>> bySlice((items.size() + kSlice - 1) /
                                                                     kSlice);
    Dispatch::applyInSlices(items.size(), kSlice, [&](std::size_t begin, std::size_t end) {
        std::vector<std::shared_ptr<DuplicateItem>>& kept = bySlice[begin / kSlice];
        for (std::size_t i = begin; i < end; ++i) {
            const std::shared_ptr<DuplicatesGroup> group = items[i]->getGroup();
            if (group && first.contains(group.get()) && second.contains(group.get()))
                kept.push_back(items[i]);
        }
    });
    for (auto& kept : bySlice)
        out.insert(out.end(), std::make_move_iterator(kept.begin()),
                   std::make_move_iterator(kept.end()));
}

void HeapsFolderData::prepareForSharedReads() {
    m_arrItems.items();
    m_arrGroups.items();
    if (m_pFolder)
        m_pFolder->isInPackage();
}

uint64_t HeapsFolderData::calculateCountOfGroupsThatFullySelected() const {
    uint64_t count = 0;
    for (const auto& group : m_arrGroups.items()) {
        if (group->getTotalCount() == group->getSelectedCountWithDuplicatesFolderContent())
            ++count;
    }
    return count;
}

uint64_t HeapsFolderData::countSimilarSelected(
    const OrderedSet<DuplicateItem>& items,
    const std::function<bool(const FolderSystemItem*)>& parentTest) {
    std::unordered_set<const FileSystemItem*> nodes;
    std::unordered_set<const DuplicatesGroup*> seenGroups;
    for (const auto& copy : items.items()) {
        const std::shared_ptr<DuplicatesGroup> group = copy->getGroup();
        // Most groups have nothing selected: they need no bookkeeping at all.
        if (!group || group->getSelectedCountWithDuplicatesFolderContent() == 0 ||
            !seenGroups.insert(group.get()).second)
            continue;
        for (const auto& selected : group->getSelectedItems()) {
            const FileSystemItem* node = selected->getFileSystemItem();
            if (node && parentTest(node->parent()))
                nodes.insert(node);
        }
    }
    return nodes.size();
}

void HeapsFolderData::countCopies(const OrderedSet<DuplicateItem>& items, FolderSystemItem* folder,
                                  uint64_t countWhenFolderCopy,
                                  const std::function<bool(const FolderSystemItem*)>& similarParent,
                                  uint64_t* countOfItems, uint64_t* countOfSelectedItems,
                                  uint64_t* countOfSimilarSelectedItems, uint64_t* totalSize) {
    if (countOfItems)
        *countOfItems = items.size();
    DuplicateItem* folderCopy = folder ? folder->getDuplicateItem() : nullptr;
    if (folderCopy) {
        if (countOfSelectedItems)
            *countOfSelectedItems = folderCopy->isSelected() ? countWhenFolderCopy : 0;
        if (totalSize)
            *totalSize = uint64_t(std::max<int64_t>(0, folder->logicalSize()));
        if (countOfSimilarSelectedItems)
            *countOfSimilarSelectedItems = 0;
        return;
    }
    uint64_t selected = 0;
    uint64_t size = 0;
    for (const auto& copy : items.items()) {
        size += copy->getFileItemSize();
        if (copy->isSelected())
            ++selected;
    }
    if (countOfSelectedItems)
        *countOfSelectedItems = selected;
    if (totalSize)
        *totalSize = size;
    if (countOfSimilarSelectedItems)
        *countOfSimilarSelectedItems = countSimilarSelected(items, similarParent);
}

void HeapsFolderData::calculateCountOfItems(uint64_t* countOfItems, uint64_t* countOfSelectedItems,
                                            uint64_t* countOfSimilarSelectedItems,
                                            uint64_t* totalSize) const {
    const FolderSystemItem* self = m_pFolder;
    countCopies(
        m_arrItems, m_pFolder, m_arrItems.size(),
        [self](const FolderSystemItem* p) { return p != self; }, countOfItems, countOfSelectedItems,
        countOfSimilarSelectedItems, totalSize);
}
