/*
 * Gathers the small files and folders worth comparing again, then hands them out one keyed set at
 * a time. The gathering inspects the children of each heap folder on a pool, in waves, and files
 * what it found on the calling thread into maps keyed by size and extension or by size and
 * descendant count. It then empties the small-duplicates category and merges each fresh key with
 * the former copies of that key. Former copies that were not merged and are still marked checked
 * are grouped again by their old group ID. SmallItemsPass keeps the resulting maps under a mutex,
 * starts one separator per set (files first), and lets stop() and the finish calls reach the
 * running separator.
 */
#include "Scanner/SmallItemsPass.h"

#include "FileTree/FileType.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/HeapsFolderData.h"
#include "Scanner/FileSeparatorForContainer.h"
#include "Scanner/FolderSeparatorForContainer.h"
#include "Walker/ExcludeChecker.h"

#include <QList>

#include <algorithm>
#include <cstdint>

namespace {

// "SIZE_EXTENSION"; the extension is empty for a name without one.
QString fileKey(const FileSystemItem* node) {
    // For example, a 4096-byte file gets "4096_" followed by its extension, so files of one size
    // but different extensions never share a key.
    QString key = QString::number(node->logicalSize());
    key += u'_';
    key += FileType::pathExtension(QString::fromUtf8(node->nameView()));
    return key;
}

// "SIZE_DESCENDANTS".
QString folderKey(const FileSystemItem* node) {
    // For example, a 10000-byte folder with 12 descendants gets "10000_12".
    QString key = QString::number(node->logicalSize());
    key += u'_';
    key += QString::number(node->getCountOfDeepChildren());
    return key;
}

// The checked mark keeps a node out of later grouping passes. A node that carries a copy of
// a real group must keep it, or a later pass could put it into a second group.
void clearCheckedMarkUnlessCopy(FileSystemItem* node) {
    if (!node->getDuplicateItem())
        node->setIsCheckedForDuplicates(false);
}

} // namespace

// The gathering, from the heaps' folders.

void DuplicatesHeaps::getSmallFilesThatNeedToBeCheckedForBetterHeaps(
    ItemsByKey& files, ItemsByKey& folders, DuplicatesContainer& container, bool withHiddenFolders,
    bool* isContainerChanged) const {
    const DuplicatesHeaps& heaps = *this;
    const std::shared_ptr<DuplicatesCategory> smallCategory =
        container.getSmallDuplicatesCategory();
    const auto excludeChecker = container.getExcludeChecker();
    // The category is emptied below, so any item it held means the container changes.
    if (isContainerChanged && smallCategory && smallCategory->getTotalCount() > 0)
        *isContainerChanged = true;

    // Each folder's children are looked at on the pool, which only reads the tree; what
    // that finds is filed, and excluded children are marked, in the folders' order on this
    // thread, so the maps come out as a walk on one thread fills them.
    struct Found {
        // Files and folders get separate kinds because each goes into the map of its own key form.
        // SmallCopy is used for a copy that is a folder not allowed here: it is only grouped again
        // and is never compared.
        enum class Kind : std::uint8_t {
            Excluded,
            SmallCopy,       // a copy of the small-duplicates category, filed by group only
            SmallCopyFile,   // ... and by key among the small duplicate files
            SmallCopyFolder, // ... and by key among the small duplicate folders
            SmallFile,
            SmallFolder,
        };
        FileSystemItem* node;
        Kind kind;
        uint64_t groupID = 0;
    };
    // Folders are gathered into a vector so that each pool task can reach its folder by index; a
    // folder data without a folder item is skipped.
    std::vector<FolderSystemItem*> order;
    order.reserve(heaps.getAllFoldersData().size());
    for (const auto& [path, folderData] : heaps.getAllFoldersData()) {
        if (FolderSystemItem* folder = folderData->getFolderSystemItem())
            order.push_back(folder);
    }
    // Each call writes only into its own `found` vector and reads the tree. All marking is left to
    // the filing loop, so pool tasks share no writes.
    const auto look = [&](FolderSystemItem* folder, std::vector<Found>& found) {
        const auto& children = folder->childrenArray();
        if (children.empty())
            return;
        // A child's path is its folder's and its name: the folder's is made once, and the
        // children's only when a path rule reaches inside the folder.
        QByteArray childPath = folder->path();
        if (!childPath.endsWith('/'))
            childPath.append('/');
        const qsizetype folderLength = childPath.size();
        // Asked once per folder; when no path rule reaches inside, the cheaper name check is
        // enough and no child path is built.
        const bool pathRules = excludeChecker && excludeChecker->hasPathRulesInside(childPath);
        for (FileSystemItem* child : children) {
            if (excludeChecker) {
                ExcludeChecker::Exclusion exclusion;
                if (pathRules) {
                    // For example, with the prefix "/a/b/" (length 5), the child "c.txt" gives
                    // "/a/b/c.txt", and the next child first cuts the path back to "/a/b/".
                    childPath.truncate(folderLength);
                    childPath.append(child->nameView());
                    exclusion = excludeChecker->exclusionForPath(childPath, child->nameView());
                } else {
                    exclusion = excludeChecker->exclusionForName(child->nameView());
                }
                if (exclusion != ExcludeChecker::Exclusion::None) {
                    found.push_back({child, Found::Kind::Excluded, 0});
                    continue;
                }
            }
            // A folder hidden at the top of the tree is taken only when withHiddenFolders is set;
            // files are not affected.
            const bool folderAllowed =
                child->isDir() && (withHiddenFolders || !child->isTopHiddenFlag());
            if (DuplicateItem* copy = child->getDuplicateItem()) {
                const std::shared_ptr<DuplicatesGroup> group = copy->getGroup();
                // A copy in a group of any other category is left out entirely, neither regrouped
                // nor compared.
                if (!group || !smallCategory || group->getCategory() != smallCategory)
                    continue;
                if (!child->isDir())
                    found.push_back({child, Found::Kind::SmallCopyFile, group->getGroupID()});
                else if (folderAllowed)
                    found.push_back({child, Found::Kind::SmallCopyFolder, group->getGroupID()});
                else
                    found.push_back({child, Found::Kind::SmallCopy, group->getGroupID()});
                continue;
            }
            // A node already marked checked and carrying no copy was settled by an earlier pass.
            if (child->isCheckedForDuplicates())
                continue;
            if (!child->isDir())
                found.push_back({child, Found::Kind::SmallFile, 0});
            else if (folderAllowed)
                found.push_back({child, Found::Kind::SmallFolder, 0});
        }
    };

    // The ordered map makes the regrouping below follow group IDs in ascending order.
    std::map<uint64_t, std::vector<FileSystemItem*>> smallGroups;
    ItemsByKey smallDuplicateFiles, smallDuplicateFolders, smallFiles, smallFolders;
    // A wave ends after a number of folders or of children, whichever comes first, so that
    // what it found waits for filing in little memory, however large the folders are.
    const std::size_t waveFolders = DuplicatesHeaps::validationWaveFolders();
    constexpr std::size_t kWaveChildren = 4096;
    std::vector<std::vector<Found>> found;
    // A wave always takes at least one folder, so one huge folder forms a wave by itself. For
    // example, with folders of 100 children each, the count reaches 4100 after 41 folders and the
    // wave ends there, unless waveFolders is smaller.
    for (std::size_t begin = 0, end = 0; begin < order.size(); begin = end) {
        std::size_t children = 0;
        for (end = begin; end < order.size() && end - begin < waveFolders &&
                          (end == begin || children < kWaveChildren);
             ++end)
            children += order[end]->childrenArray().size();
        // One slot per folder of the wave; slot `at` belongs to order[begin + at].
        found.resize(end - begin);
        DuplicatesHeaps::forEachFolderInSlices(
            end - begin, [&](std::size_t at) { look(order[begin + at], found[at]); });
        // Filing follows folder order, so each key's items come out in the order a single-threaded
        // walk would give.
        for (std::vector<Found>& entries : found) {
            for (const Found& entry : entries) {
                switch (entry.kind) {
                case Found::Kind::Excluded:
                    entry.node->setIsCheckedForDuplicates(true);
                    break;
                case Found::Kind::SmallCopy:
                    smallGroups[entry.groupID].push_back(entry.node);
                    break;
                case Found::Kind::SmallCopyFile:
                    smallGroups[entry.groupID].push_back(entry.node);
                    smallDuplicateFiles[fileKey(entry.node)].push_back(entry.node);
                    break;
                case Found::Kind::SmallCopyFolder:
                    smallGroups[entry.groupID].push_back(entry.node);
                    smallDuplicateFolders[folderKey(entry.node)].push_back(entry.node);
                    break;
                case Found::Kind::SmallFile:
                    smallFiles[fileKey(entry.node)].push_back(entry.node);
                    break;
                case Found::Kind::SmallFolder:
                    smallFolders[folderKey(entry.node)].push_back(entry.node);
                    break;
                }
            }
            // Each folder's findings are released as soon as they are filed, which keeps memory
            // low during the wave.
            entries = {};
        }
        found.clear();
    }
    // Releases the outer vector's capacity, which clear() kept between waves.
    found = {};
    // This must come after the gathering, which read each copy's group category to tell small
    // copies from others.
    if (smallCategory)
        smallCategory->removeAllGroups();

    fillResultDict(files, smallFiles, smallDuplicateFiles);
    fillResultDict(folders, smallFolders, smallDuplicateFolders);

    // These are the nodes of each former group that were not handed back for comparison:
    // fillResultDict cleared the checked mark of those it merged.
    for (const auto& [id, nodes] : smallGroups) {
        QList<FileSystemItem*> stillChecked;
        for (FileSystemItem* node : nodes) {
            if (node->isCheckedForDuplicates() && !node->getDuplicateItem())
                stillChecked.append(node);
        }
        // A single remaining node cannot form a group.
        if (stillChecked.size() >= 2)
            container.addGroupWithItems(stillChecked);
    }
}

void DuplicatesHeaps::fillResultDict(ItemsByKey& result, const ItemsByKey& smallItems,
                                     const ItemsByKey& smallDuplicates) {
    // Only keys with fresh items are taken; a key holding only former copies has nothing new to
    // compare.
    for (const auto& [key, items] : smallItems) {
        if (items.empty())
            continue;
        const auto others = smallDuplicates.find(key);
        const size_t otherCount = others == smallDuplicates.end() ? 0 : others->second.size();
        // For example, one fresh file plus one former copy under a key gives a set of two, while
        // one fresh file alone is skipped.
        if (items.size() + otherCount < 2)
            continue;
        std::vector<FileSystemItem*> set = items;
        if (otherCount) {
            for (FileSystemItem* node : others->second) {
                // Clearing the mark on a merged copy and on everything below it lets the
                // comparison consider them again; nodes that still carry a copy keep their mark.
                clearCheckedMarkUnlessCopy(node);
                if (FolderSystemItem* folder = node->asFolder()) {
                    for (FileSystemItem* below : folder->childrenDeepArray())
                        clearCheckedMarkUnlessCopy(below);
                }
                set.push_back(node);
            }
        }
        // The set replaces any entry already stored under the key in `result`.
        result[key] = std::move(set);
    }
}

// The comparison, one set at a time.

void SmallItemsPass::dropIfNothingToCompare(std::optional<ItemsByKey>& map) {
    if (!map)
        return;
    for (const auto& [key, items] : *map) {
        if (items.size() >= 2)
            return;
    }
    map.reset();
}

void SmallItemsPass::setItemsToCompare(std::optional<ItemsByKey> files,
                                       std::optional<ItemsByKey> folders) {
    // The lock keeps these swaps from racing with a step or a stop on another thread.
    std::lock_guard lock(m_mutex);
    m_smallFiles = std::move(files);
    m_smallFolders = std::move(folders);
}

std::optional<QString> SmallItemsPass::getNextKeyForGroups(std::optional<ItemsByKey>& groups) {
    if (!groups)
        return std::nullopt;
    // Keys with fewer than two items are skipped but stay in the map. The key that is used is
    // erased by separateItemsGroupWithKey, so each call finds the next one.
    for (const auto& [key, items] : *groups) {
        if (items.size() >= 2)
            return key;
    }
    groups.reset();
    return std::nullopt;
}

void SmallItemsPass::separateItemsGroupWithKey(
    const QString& key, ItemsByKey& groups, bool isFolders,
    const std::shared_ptr<DuplicatesContainer>& container,
    const std::shared_ptr<FileSeparatorForContainerListener>& fileListener,
    const std::shared_ptr<FolderSeparatorForContainerListener>& folderListener) {
    // The key comes from getNextKeyForGroups under the same lock, so it is present in the map.
    const auto found = groups.find(key);
    std::vector<FileSystemItem*> items = std::move(found->second);
    groups.erase(found);
    if (isFolders) {
        std::vector<FolderSystemItem*> foldersToCompare;
        for (FileSystemItem* item : items)
            foldersToCompare.push_back(item->asFolder());
        auto separator = std::make_shared<FolderSeparatorForContainer>();
        // Stored before the separator starts, so that stop() can reach it while it runs.
        m_pCurrentFolderSeparator = separator;
        separator->separateItemsToContainerWithListener(std::move(foldersToCompare), container,
                                                        folderListener);
    } else {
        auto separator = std::make_shared<FileSeparatorForContainer>();
        m_pCurrentFileSeparator = separator;
        separator->separateItemsToContainerWithListener(
            QList<FileSystemItem*>(items.begin(), items.end()), container, fileListener);
    }
}

bool SmallItemsPass::separateNextAdditionalSmallItemsToContainer(
    const std::shared_ptr<DuplicatesContainer>& container,
    const std::shared_ptr<FileSeparatorForContainerListener>& fileListener,
    const std::shared_ptr<FolderSeparatorForContainerListener>& folderListener,
    const std::function<bool()>& isStopped) {
    std::lock_guard lock(m_mutex);
    // Asked under the lock, so a stop that lands after this check still finds the separator that
    // gets stored.
    if (!isStopped()) {
        if (const auto key = getNextKeyForGroups(m_smallFiles)) {
            separateItemsGroupWithKey(*key, *m_smallFiles, false, container, fileListener,
                                      folderListener);
            return true;
        }
        if (const auto key = getNextKeyForGroups(m_smallFolders)) {
            separateItemsGroupWithKey(*key, *m_smallFolders, true, container, fileListener,
                                      folderListener);
            return true;
        }
    }
    // Reached when stopped or when both maps are used up; either way the pass forgets what is
    // left.
    m_smallFiles.reset();
    m_smallFolders.reset();
    return false;
}

namespace {

// Lets go of `current` when it is `separator`; whether it was.
template <typename Separator>
bool letGoIfCurrent(std::shared_ptr<Separator>& current, const Separator* separator) {
    // A report from a separator that has been replaced must not clear the current one.
    if (separator != current.get())
        return false;
    current.reset();
    return true;
}

} // namespace

bool SmallItemsPass::finishFileSeparator(const FileSeparatorForContainer* separator) {
    std::lock_guard lock(m_mutex);
    return letGoIfCurrent(m_pCurrentFileSeparator, separator);
}

bool SmallItemsPass::finishFolderSeparator(const FolderSeparatorForContainer* separator) {
    std::lock_guard lock(m_mutex);
    return letGoIfCurrent(m_pCurrentFolderSeparator, separator);
}

void SmallItemsPass::stop() {
    std::lock_guard lock(m_mutex);
    if (m_pCurrentFileSeparator)
        m_pCurrentFileSeparator->stop();
    if (m_pCurrentFolderSeparator)
        m_pCurrentFolderSeparator->stop();
}
