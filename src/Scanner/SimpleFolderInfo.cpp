/*
 * Groups folders that may be identical and orders those groups for the identical-folder stage. A
 * folder's key joins its logical size and its count of deep children, so two folders share a group
 * only when both match. isCanBeDuplicate rules a folder out when the walk did not see it wholly,
 * or when it or anything below it was compared and found unique. SortedGroupsBySizeFromBigToSmall
 * then gathers groups whose folders nest inside one another and places the inner groups first.
 */
#include "Scanner/SimpleFolderInfo.h"

#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

QString SimpleFolderInfo::buildIdentifierForMethod(int method) const {
    if (method == 1)
        return buildSizeAndChildrenCountIdentifier();
    return {};
}

QString SimpleFolderInfo::buildSizeAndChildrenCountIdentifier() const {
    // A folder of 4096 bytes with 3 deep children gets the key "4096_3".
    return QStringLiteral("%1_%2")
        .arg(qlonglong(m_pFolderItem->logicalSize()))
        .arg(qulonglong(m_pFolderItem->getCountOfDeepChildren()));
}

namespace {

bool isComparedAndUnique(const FileSystemItem* node) {
    // A node never compared, or already paired with a copy, is no proof of uniqueness.
    if (!node->isCheckedForDuplicates() || node->getDuplicateItem())
        return false;
    // Another name of a file (a hard link) was left out of the groups for the name standing
    // for that file: it is unique only when that file is.
    const FileSystemItem* standing = node->scanTree().standingName(node);
    return standing == node || !standing->getDuplicateItem();
}

} // namespace

bool SimpleFolderInfo::isCanBeDuplicate() const {
    // A folder the walk did not wholly see (marked up from what it missed) may differ in
    // what the tree does not hold.
    if (isComparedAndUnique(m_pFolderItem) || !m_pFolderItem->isWhollySeen())
        return false;
    // Walks the subtree level by level and stops at the first compared, unique node; one such
    // descendant is enough for the folder to differ from every other.
    std::vector<const FolderSystemItem*> level{m_pFolderItem};
    while (!level.empty()) {
        std::vector<const FolderSystemItem*> next;
        for (const FolderSystemItem* folder : level) {
            for (const FileSystemItem* child : folder->childrenArray()) {
                if (isComparedAndUnique(child))
                    return false;
                if (const FolderSystemItem* sub = child->asFolder())
                    next.push_back(sub);
            }
        }
        level = std::move(next);
    }
    return true;
}

SimpleFolderInfo::Groups
SimpleFolderInfo::GroupFolders(const std::vector<FolderSystemItem*>& folders, int method) {
    Groups groups;
    // Maps each key to its group's index, so groups keep the order of their first folder and
    // folders keep their input order within a group.
    std::unordered_map<QString, size_t> indexOfKey;
    for (FolderSystemItem* folder : folders) {
        const QString key = SimpleFolderInfo(folder).buildIdentifierForMethod(method);
        const auto [entry, added] = indexOfKey.try_emplace(key, groups.size());
        if (added)
            groups.emplace_back();
        groups[entry->second].push_back(folder);
    }
    return groups;
}

SimpleFolderInfo::Groups SimpleFolderInfo::PreSortedGroupsBySizeFromBigToSmall(Groups groups) {
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        // Only the first folder is read, since method 1 keys give every folder of a group one
        // size; the stable sort keeps equal sizes in order.
        return a.front()->logicalSize() > b.front()->logicalSize();
    });
    return groups;
}

SimpleFolderInfo::Groups SimpleFolderInfo::SortedGroupsBySizeFromSmallToBig(Groups groups) {
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        const FolderSystemItem* x = a.front();
        const FolderSystemItem* y = b.front();
        if (x->logicalSize() != y->logicalSize())
            return x->logicalSize() < y->logicalSize();
        // Equal sizes are ordered by deep children, fewer first.
        return x->getCountOfDeepChildren() < y->getCountOfDeepChildren();
    });
    return groups;
}

SimpleFolderInfo::Groups SimpleFolderInfo::SortedGroupsBySizeFromBigToSmall(const Groups& groups) {
    const Groups presorted = PreSortedGroupsBySizeFromBigToSmall(groups);
    // Finds the group of a folder lying below another; a folder is erased once its group is
    // placed, so one cluster only can claim it.
    std::unordered_map<const FileSystemItem*, size_t> groupOfFolder;
    for (size_t i = 0; i < presorted.size(); ++i) {
        for (const FolderSystemItem* folder : presorted[i])
            groupOfFolder.emplace(folder, i);
    }
    std::vector<bool> placed(presorted.size(), false);
    Groups result;
    for (size_t start = 0; start < presorted.size(); ++start) {
        if (placed[start])
            continue;
        placed[start] = true;
        for (const FolderSystemItem* folder : presorted[start])
            groupOfFolder.erase(folder);
        // A cluster starts at the largest unplaced group and takes in, wave after wave, every
        // unplaced group with a folder below one of the cluster's folders.
        Groups cluster{presorted[start]};
        std::vector<size_t> wave{start};
        while (!wave.empty()) {
            std::vector<size_t> next;
            for (size_t index : wave) {
                for (const FolderSystemItem* folder : presorted[index]) {
                    for (const FileSystemItem* below : folder->subFoldersDeepArray()) {
                        const auto found = groupOfFolder.find(below);
                        if (found == groupOfFolder.end())
                            continue;
                        const size_t group = found->second;
                        groupOfFolder.erase(found);
                        if (placed[group])
                            continue;
                        placed[group] = true;
                        for (const FolderSystemItem* member : presorted[group])
                            groupOfFolder.erase(member);
                        next.push_back(group);
                    }
                }
            }
            for (size_t group : next)
                cluster.push_back(presorted[group]);
            wave = std::move(next);
        }
        // Sorting each cluster small to big puts nested groups before those holding them: a 10 MB
        // group holding a 1 MB group yields the 1 MB group first.
        for (Group& group : SortedGroupsBySizeFromSmallToBig(std::move(cluster)))
            result.push_back(std::move(group));
    }
    return result;
}
