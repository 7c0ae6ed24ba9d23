#include "Results/DuplicatesHeaps.h"

#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesHeapsIndex.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"

#include <algorithm>
#include <unordered_set>

// The index of the heaps: which folders hold copies of which groups as groups join and
// leave, and the heaps group of one folder. The validation that rebuilds every heap is in
// DuplicatesHeapsValidation.cpp, the totals over the heaps in DuplicatesHeapsTotals.cpp.

DuplicatesHeaps::DuplicatesHeaps() = default;
DuplicatesHeaps::~DuplicatesHeaps() = default;

std::vector<QByteArray> DuplicatesHeaps::getAllFoldersOfGroup(const DuplicatesGroup& group) {
    std::vector<QByteArray> paths;
    std::unordered_set<QByteArray> seen;
    for (const auto& copy : group.getItems()) {
        const QByteArray path = copy->getParentFolderItemPath();
        if (seen.insert(path).second)
            paths.push_back(path);
    }
    return paths;
}

void DuplicatesHeaps::updateDataOfFolders(const std::vector<QByteArray>& paths) {
    for (const QByteArray& path : paths) {
        const auto found = m_arrFoldersData.find(path);
        if (found != m_arrFoldersData.end())
            found->second->updateData();
    }
}

void DuplicatesHeaps::addGroup(const std::shared_ptr<DuplicatesGroup>& group) {
    if (!group)
        return;
    for (const auto& copy : group->getItems())
        addCopy(copy);
    m_bNeedRecalculateTotalHeapsSize = true;
    forgetParticipation();
}

void DuplicatesHeaps::addCopy(const std::shared_ptr<DuplicateItem>& copy) {
    const QByteArray path = copy->getParentFolderItemPath();
    std::shared_ptr<HeapsFolderData>& folder = m_arrFoldersData[path];
    if (!folder) {
        FileSystemItem* node = copy->getFileSystemItem();
        folder = std::make_shared<HeapsFolderData>(node ? node->parent() : nullptr);
    }
    // Only this group's copies are new in the folder: take them in directly. Reading every
    // child again for every group that joins would be quadratic in a folder with many files
    // and many groups; every folder is read whole again when validated.
    folder->addDuplicateItem(copy);
    if (hasTwoLearnedGroups(*folder))
        m_nPossibleHeapsSize += copy->getFileItemSize();
}

void DuplicatesHeaps::copyDidJoinGroup(const std::shared_ptr<DuplicateItem>& copy) {
    const auto group = copy ? copy->getGroup() : nullptr;
    if (!group || !isLearnedGroup(*group))
        return;
    addCopy(copy);
    m_bNeedRecalculateTotalHeapsSize = true;
    forgetParticipation();
}

void DuplicatesHeaps::removeGroup(const std::shared_ptr<DuplicatesGroup>& group) {
    if (!group)
        return;
    // The group still holds its copies here: each of its folders lets go of them and of the
    // group now. Reading every child of those folders again instead would make a clean-up
    // that takes out many groups of one large folder quadratic.
    for (const QByteArray& path : getAllFoldersOfGroup(*group)) {
        if (HeapsFolderData* folder = folderDataWithPath(path))
            folder->removeGroup(*group);
    }
    m_bNeedRecalculateTotalHeapsSize = true;
    forgetParticipation();
}

void DuplicatesHeaps::copyWillLeaveGroup(const DuplicateItem& copy, const DuplicatesGroup& group) {
    const QByteArray path = copy.getParentFolderItemPath();
    HeapsFolderData* folder = folderDataWithPath(path);
    if (!folder)
        return;
    const auto& copies = group.itemsView();
    const bool last = std::none_of(copies.begin(), copies.end(), [&](const auto& other) {
        return other && other.get() != &copy && other->getParentFolderItemPath() == path;
    });
    folder->removeDuplicateItem(copy, group, last);
    m_bNeedRecalculateTotalHeapsSize = true;
    forgetParticipation();
}

HeapsFolderData* DuplicatesHeaps::folderDataWithPath(const QByteArray& path) const {
    auto found = m_arrFoldersData.find(path);
    if (found != m_arrFoldersData.end())
        return found->second.get();
    found = m_arrHiddenFoldersData.find(path);
    return found != m_arrHiddenFoldersData.end() ? found->second.get() : nullptr;
}

bool DuplicatesHeaps::isLearnedGroup(const DuplicatesGroup& group) {
    const auto category = group.getCategory();
    return category && category->getType() != -1;
}

bool DuplicatesHeaps::hasTwoLearnedGroups(const HeapsFolderData& folder) {
    int learned = 0;
    for (const auto& group : folder.getGroups().items()) {
        if (group && isLearnedGroup(*group) && ++learned == 2)
            return true;
    }
    return false;
}

std::vector<QByteArray>
DuplicatesHeaps::getPossibleHeapsIntersectionPathsForFolder(const HeapsFolderData& folder) const {
    std::vector<QByteArray> paths;
    std::unordered_set<QByteArray> seen;
    for (const auto& group : folder.getGroups().items()) {
        if (!group || !isLearnedGroup(*group))
            continue;
        for (const auto& copy : group->getItems()) {
            const QByteArray path = copy->getParentFolderItemPath();
            if (seen.insert(path).second)
                paths.push_back(path);
        }
    }
    return paths;
}

void DuplicatesHeaps::forEachCandidatePartner(
    const HeapsFolderData& folder,
    const std::function<void(const std::shared_ptr<HeapsFolderData>&)>& visit) const {
    // Each partner once, the first time one of its paths comes up: the same partners in the
    // same order as the candidate paths that have folder data, without copying a path. A
    // path names one folder data, so a folder data met again is a path met again.
    std::unordered_set<const HeapsFolderData*> seen;
    for (const auto& group : folder.getGroups().items()) {
        if (!group || !isLearnedGroup(*group))
            continue;
        for (const auto& copy : group->itemsView()) {
            if (!copy)
                continue;
            const auto partner = m_arrFoldersData.find(copy->getParentFolderItemPath());
            if (partner == m_arrFoldersData.end() || !seen.insert(partner->second.get()).second)
                continue;
            visit(partner->second);
        }
    }
}

std::shared_ptr<HeapsGroup>
DuplicatesHeaps::createHeapsGroupOfFolder(const std::shared_ptr<HeapsFolderData>& folder) {
    return buildHeapsGroupOfFolder(folder);
}

std::shared_ptr<HeapsGroup>
DuplicatesHeaps::buildHeapsGroupOfFolder(const std::shared_ptr<HeapsFolderData>& folder) const {
    const bool indexed =
        m_pPartnerIndex && m_pPartnerIndex->slotOf(folder.get()) != PartnerIndex::kNoSlot;
    auto heapsGroup = std::make_shared<HeapsGroup>(folder);
    if (m_arrHeapsGroups) {
        const auto earlier = m_arrHeapsGroups->find(folder->getID());
        if (earlier != m_arrHeapsGroups->end() &&
            earlier->second->isCanBeUsedForFastRecalculation()) {
            // Comparing each earlier pair anew reads both folders' copies per pair: a
            // folder with a thousand similar copies would take seconds where the index's
            // counts take milliseconds.
            if (indexed)
                return buildHeapsGroupFromIndex(folder, *m_pPartnerIndex, earlier->second.get());
            heapsGroup->fastRecalculateGroup(*earlier->second);
            heapsGroup->finishAdding();
            return heapsGroup;
        }
    }
    if (indexed)
        return buildHeapsGroupFromIndex(folder, *m_pPartnerIndex);
    forEachCandidatePartner(*folder, [&](const std::shared_ptr<HeapsFolderData>& partner) {
        // The folder itself is among its candidates; it makes no heap with itself.
        if (partner != folder)
            heapsGroup->addHeap(DuplicatesHeap::buildHeapWithFolder(folder, partner));
    });
    heapsGroup->finishAdding();
    return heapsGroup;
}

std::vector<QByteArray> DuplicatesHeaps::allPaths() const {
    std::vector<QByteArray> paths;
    paths.reserve(m_arrFoldersData.size());
    for (const auto& [path, folder] : m_arrFoldersData)
        paths.push_back(path);
    return paths;
}

void DuplicatesHeaps::removeFolderDataWithPath(const QByteArray& path) {
    const auto found = m_arrFoldersData.find(path);
    if (found == m_arrFoldersData.end())
        return;
    m_arrFoldersData.erase(found);
}

void DuplicatesHeaps::moveToHiddenFolderDataWithPath(const QByteArray& path) {
    const auto found = m_arrFoldersData.find(path);
    if (found == m_arrFoldersData.end())
        return;
    m_arrHiddenFoldersData[path] = found->second;
    m_arrFoldersData.erase(found);
}

void DuplicatesHeaps::restoreAllHiddenFolderDatas() {
    for (auto& [path, folder] : m_arrHiddenFoldersData)
        m_arrFoldersData[path] = folder;
    m_arrHiddenFoldersData.clear();
}

std::shared_ptr<HeapsGroup>
DuplicatesHeaps::buildHeapsGroupForFolderWithPath(const QByteArray& path) const {
    const auto found = m_arrFoldersData.find(path);
    if (found == m_arrFoldersData.end())
        return nullptr;
    return getHeapsGroupForFolderData(*found->second);
}

std::shared_ptr<HeapsGroup>
DuplicatesHeaps::getHeapsGroupForFolderData(const HeapsFolderData& folder) const {
    if (!m_arrHeapsGroups)
        return nullptr;
    const auto found = m_arrHeapsGroups->find(folder.getID());
    return found == m_arrHeapsGroups->end() ? nullptr : found->second;
}
