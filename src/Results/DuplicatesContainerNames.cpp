// The copies of files with several names (hard links) when a copy leaves the result: only
// one name of a file stands for it in the groups, and when that name goes (removed,
// excluded, deleted by hand) while another name of the file stays, the file keeps its place
// in its group under the other name.

#include "DuplicatesContainer.h"

#include "DuplicateItem.h"
#include "DuplicatesCategory.h"
#include "DuplicatesGroup.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool isAtOrBelow(const FileSystemItem* name, const FileSystemItem* top) {
    for (const FileSystemItem* at = name; at; at = at->parent()) {
        if (at == top)
            return true;
    }
    return false;
}

} // namespace

// Nothing here reads the disk: this runs on the main thread, whose disk may have stopped
// answering. The successor is what the scan saw it as, a name of the same file in the folder
// the walk read; should that have changed since, the remover's own check finds it so.
std::vector<DuplicatesContainer::NameSuccession>
DuplicatesContainer::takeLeavingNames(FileSystemItem* node, std::vector<FileSystemItem*>* staying) {
    std::vector<NameSuccession> successions;
    ScanTree& tree = node->scanTree();
    if (!tree.hasOtherNames())
        return successions;
    for (const auto& [name, standing] : tree.linkedNamesAt(node)) {
        DuplicateItem* copy = name->getDuplicateItem();
        FileSystemItem* successor = nullptr;
        for (FileSystemItem* other : tree.namesOfFile(standing)) {
            if (!isAtOrBelow(other, node))
                staying->push_back(other);
        }
        if (copy && copy->getGroup()) {
            // The first other name in byte order that stays, as a new scan would choose.
            for (FileSystemItem* other : tree.otherNamesOf(name)) {
                if (!isAtOrBelow(other, node) && !other->getDuplicateItem() && !other->isDir()) {
                    successor = other;
                    break;
                }
            }
        }
        tree.forgetName(name, successor);
        if (!successor)
            continue;
        NameSuccession succession{name, successor, copy->getScannedIdentity()};
        const FolderSystemItem* folder = successor->parent();
        succession.file.parentDevice = folder ? folder->walkedDevice() : 0;
        succession.file.parentInode = folder ? folder->walkedInode() : 0;
        successions.push_back(std::move(succession));
    }
    return successions;
}

void DuplicatesContainer::recountGroupsHolding(const std::vector<FileSystemItem*>& names) {
    std::unordered_set<const DuplicatesGroup*> recounted;
    for (const FileSystemItem* name : names) {
        for (const FileSystemItem* at = name; at; at = at->parent()) {
            const DuplicateItem* copy = at->getDuplicateItem();
            const auto group = copy ? copy->getGroup() : nullptr;
            if (!group || !recounted.insert(group.get()).second)
                continue;
            // An empty change: its end counts the group's sizes anew, and its category's.
            group->notifyListenerThatGroupWillChange();
            group->notifyListenerThatGroupDidChanged();
        }
    }
}

void DuplicatesContainer::giveGroupsToSuccessors(const std::vector<NameSuccession>& successions) {
    for (const NameSuccession& succession : successions) {
        const DuplicateItem* leaving = succession.name->getDuplicateItem();
        if (const auto group = leaving ? leaving->getGroup() : nullptr)
            group->addCopyOfOtherName(succession.successor, succession.file);
    }
}

void DuplicatesContainer::renewChangeTimes(const DuplicateItem& removed,
                                           const std::vector<RenewedChangeTime>& renewed) {
    RenewedChangeTimes::merge(m_renewedFiles, renewed);
    FileSystemItem* node = removed.getFileSystemItem();
    if (!node || renewed.empty() || !node->scanTree().hasOtherNames())
        return;
    // By file, in the order given: a folder's removal may renew thousands of files, and each
    // copy looks only at what was renewed of its own.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<const RenewedChangeTime*>> byFile;
    for (const RenewedChangeTime& file : renewed)
        byFile[{file.device, file.inode}].push_back(&file);
    ScanTree& tree = node->scanTree();
    for (const auto& [name, standing] : tree.linkedNamesAt(node)) {
        std::vector<FileSystemItem*> names = tree.otherNamesOf(name);
        names.push_back(name);
        for (FileSystemItem* other : names) {
            DuplicateItem* copy = other->getDuplicateItem();
            if (!copy)
                continue;
            const DuplicateItem::ScannedIdentity identity = copy->getScannedIdentity();
            const auto found = byFile.find({identity.device, identity.inode});
            if (found == byFile.end())
                continue;
            for (const RenewedChangeTime* file : found->second) {
                if (copy->renewChangeTime(*file))
                    break;
            }
        }
    }
}

// Each group's selected size counts a file once for each of its names there: the categories'
// sums count it once per group whose selection holds a name of it, while a removal of the
// selection frees it once, and only when every name the scan knows of it goes. Worked out
// over the files with several names alone (hard links are few), once per change.
std::uint64_t DuplicatesContainer::selectedNamesOvercount() const {
    if (!ScanTree::anyTreeHasOtherNames())
        return 0;
    const std::uint64_t at = DuplicatesGroup::changeClock() + 1;
    if (m_selectedNamesOvercountAt == at)
        return m_selectedNamesOvercount;
    std::uint64_t overcount = 0;
    std::vector<const DuplicatesGroup*> counting;
    for (std::size_t t = 0; t < m_rootTrees.size(); ++t) {
        const std::shared_ptr<ScanTree>& tree = m_rootTrees[t];
        if (!tree || !tree->hasOtherNames() ||
            std::find(m_rootTrees.begin(), m_rootTrees.begin() + std::ptrdiff_t(t), tree) !=
                m_rootTrees.begin() + std::ptrdiff_t(t))
            continue;
        for (const std::vector<FileSystemItem*>& names : tree->filesWithOtherNames()) {
            counting.clear();
            bool allGo = true;
            for (const FileSystemItem* name : names) {
                // A name goes with a selected copy at or above it; the selected size of a
                // group of the typed categories counts it through the outermost one.
                bool goes = false;
                for (const FileSystemItem* up = name; up; up = up->parent()) {
                    const DuplicateItem* copy = up->getDuplicateItem();
                    if (!copy || !copy->isSelected())
                        continue;
                    goes = true;
                    const auto group = copy->getGroup();
                    const auto category = group ? group->getCategory() : nullptr;
                    if (!copy->hasAssociatedDuplicateFolder() && category &&
                        category->getType() >= 0 &&
                        std::find(counting.begin(), counting.end(), group.get()) == counting.end())
                        counting.push_back(group.get());
                }
                allGo = allGo && goes;
            }
            const std::uint64_t times = counting.size();
            if (times == 0)
                continue;
            const auto size =
                std::uint64_t(std::max<std::int64_t>(0, names.front()->logicalSize()));
            overcount += (times - (allGo ? 1 : 0)) * size;
        }
    }
    m_selectedNamesOvercount = overcount;
    m_selectedNamesOvercountAt = at;
    return overcount;
}

std::vector<std::shared_ptr<DuplicatesGroup>>
DuplicatesContainer::fileGroupsLeftWithOneCopy() const {
    std::vector<std::shared_ptr<DuplicatesGroup>> groups;
    if (!ScanTree::anyTreeHasOtherNames())
        return groups;
    for (const auto& category : m_arrCategories) {
        if (category->getType() == DuplicatesCategoryTypeFolder)
            continue;
        for (const auto& group : category->groupsView()) {
            if (group->getTotalCount() == 1)
                groups.push_back(group);
        }
    }
    return groups;
}

void DuplicatesContainer::dropFolderCopiesHoldingUniqueFile(const DuplicatesGroup& group) {
    const auto copy = group.getFirstItem();
    FileSystemItem* node = copy && group.getTotalCount() == 1 ? copy->getFileSystemItem() : nullptr;
    if (!node || node->isDir() || !node->scanTree().hasOtherNames())
        return;
    std::vector<FileSystemItem*> names = node->scanTree().otherNamesOf(node);
    if (names.empty())
        return;
    names.push_back(node);
    for (const FileSystemItem* name : names) {
        for (FolderSystemItem* folder = name->parent(); folder; folder = folder->parent()) {
            DuplicateItem* folderCopy = folder->getDuplicateItem();
            const auto folderGroup = folderCopy ? folderCopy->getGroup() : nullptr;
            if (folderGroup)
                folderGroup->removeDuplicateItemFromLogicalStructureWithSubItems(folderCopy, false);
        }
    }
}
