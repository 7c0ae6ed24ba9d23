/*
 * Carries out the results browser's selection commands on the current result. Each command first
 * collects its copies (from the folder node the container holds for a path, or from the given
 * groups or items), then selects them with `selectItemForced(false)` or deselects them inside a
 * SelectionBatch, so that nested batches end in one notification. Force selection loads the
 * AutoSelectManager rules once and then runs a cascade over one group's copies: a never-select or
 * duplicate-folder shortcut, the rules' proposal, keep the oldest, keep the shallowest, keep the
 * first. Each later step runs only while the group still has more than one unselected copy. The
 * exclusion commands take copies out of the container's logical structure and then run the
 * container's clean-up once.
 */
#include "Selection/OperationsManager.h"

#include "Categories/Settings.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Selection/AutoSelectManager.h"

#include <QDateTime>
#include <QFile>

#include <limits>
#include <unordered_map>

namespace {

// Brackets a run of selection changes: one notification when the outermost batch ends.
class SelectionBatch final {
public:
    // Begin in the constructor and End in the destructor stay paired even on an early return or
    // exception. Batches nest: a force selection inside performForceSelectForGroups opens its own
    // batch, and only the outermost end notifies.
    SelectionBatch() { DuplicatesGroup::BeginSelectionGroup(); }
    ~SelectionBatch() { DuplicatesGroup::EndSelectionGroup(); }
    // Not copyable: a copy would call EndSelectionGroup a second time.
    SelectionBatch(const SelectionBatch&) = delete;
    SelectionBatch& operator=(const SelectionBatch&) = delete;
};

bool isNeverCopy(const DuplicateItem& item, const AutoSelectManager& manager) {
    // Without a never-select folder no path can be one; the copy's path is not written out.
    if (manager.neverSelectPaths().isEmpty())
        return false;
    // Only a copy whose path the user rules map to "never" counts; "always" and unmatched paths
    // both answer false.
    return manager.getChoiceUsingUserAutoSelectPathsForPath(item.getFileItemPath()) ==
           kAutoSelectChoiceNever;
}

std::uint64_t selectedCount(const std::shared_ptr<DuplicatesGroup>& group) {
    // A null group reads as nothing selected.
    return group ? group->getSelectedCountWithDuplicatesFolderContent() : 0;
}

// The copies lying directly in `folder`, by group, groups in the order first met.
struct FolderBuckets {
    std::vector<std::shared_ptr<DuplicatesGroup>> groups;
    std::vector<OperationsManager::Items> items;
};

// Only direct children of the folder are looked at, never deeper levels. Children without a
// duplicate item, or whose item has no group, are skipped.
FolderBuckets gatherDirectCopies(FolderSystemItem* folder) {
    FolderBuckets buckets;
    if (!folder)
        return buckets;
    // Maps a group ID to its bucket index, so that bucket order is the order in which groups are
    // first met. Example: children A (group 7), B (group 3), C (group 7) give groups [7, 3] and
    // items [[A, C], [B]].
    std::unordered_map<std::uint64_t, std::size_t> indexOfGroup;
    for (FileSystemItem* child : folder->childrenArray()) {
        DuplicateItem* item = child ? child->getDuplicateItem() : nullptr;
        std::shared_ptr<DuplicatesGroup> group = item ? item->getGroup() : nullptr;
        if (!group)
            continue;
        auto [it, inserted] = indexOfGroup.try_emplace(group->getGroupID(), buckets.groups.size());
        if (inserted) {
            buckets.groups.push_back(group);
            buckets.items.emplace_back();
        }
        // shared_from_this needs the item to be owned by a shared_ptr already.
        buckets.items[it->second].push_back(item->shared_from_this());
    }
    return buckets;
}

// The folder node that the result holds for `path`, when the path names one exactly.
FolderSystemItem* folderAtPath(const QByteArray& path) {
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    if (!container)
        return nullptr;
    const auto nodes = container->findSystemItemWithPath(path);
    if (nodes.empty())
        return nullptr;
    // The lookup may answer several nodes; only the first is used, and it must be a folder.
    FileSystemItem* node = *nodes.begin();
    if (!node || !node->isDir())
        return nullptr;
    const QByteArray nodePath = node->path();
    // The given path and the folder's own may differ by a final "/", nothing more.
    if (nodePath != path && nodePath != path + '/' && nodePath + '/' != path)
        return nullptr;
    return node->asFolder();
}

AutoSelectManager& sharedAutoSelectManager() {
    return DuplicatesManager::sharedManager().getAutoSelectManager();
}

} // namespace

void OperationsManager::removeGroupFromDuplicatesList(
    const std::shared_ptr<DuplicatesGroup>& group) {
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    if (!group || !container)
        return;
    const Items items = group->getItems();
    container->removeDuplicateItemsFromLogicalStructure(items);
    // No listener is passed.
    container->validateEmptyDataAfterRemoveWithListener(nullptr);
}

std::size_t OperationsManager::performAutoSelectForGroups(const Groups& groups) {
    // The proposal is worked out before the batch opens, so only the selection steps run inside
    // it.
    const Items proposal =
        sharedAutoSelectManager().getDuplicateItemsForAutoSelectFromGroups(groups);
    SelectionBatch batch;
    // Not forced, so the last-copy guard may refuse some items; the returned count is still the
    // proposal's size.
    for (const auto& item : proposal)
        item->selectItemForced(false);
    return proposal.size();
}

void OperationsManager::selectForRemoveAllDuplicatesInFolderWithPath(const QByteArray& path) {
    if (FolderSystemItem* folder = folderAtPath(path))
        selectForRemoveAllDuplicatesInFolder(folder);
}

void OperationsManager::keepAllDuplicatesInFolderWithPath(const QByteArray& path) {
    if (FolderSystemItem* folder = folderAtPath(path))
        keepAllDuplicatesInFolder(folder);
}

void OperationsManager::addToSkipListAndExclude(const QByteArray& path, bool isFile) {
    // Turns the file-system bytes into a QString with Qt's local file-name decoding, as the
    // settings lists store them.
    const QString text = QFile::decodeName(path);
    QStringList list = isFile ? Settings::excludeFiles() : Settings::excludeFolders();
    // A path already listed is not added again and the settings are not rewritten; the exclusion
    // below runs either way.
    if (!list.contains(text)) {
        list.append(text);
        isFile ? Settings::setExcludeFiles(list) : Settings::setExcludeFolders(list);
    }
    excludeItemsInFolderWithPath(path);
}

void OperationsManager::excludeItemsInFolderWithPath(const QByteArray& path) {
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    if (!container)
        return;
    for (FileSystemItem* node : container->findSystemItemWithPath(path)) {
        if (!node)
            continue;
        // A node that is itself a copy loses only that copy; its folder content is not walked. A
        // plain folder loses every copy found deep below it.
        if (DuplicateItem* own = node->getDuplicateItem()) {
            if (auto group = own->getGroup())
                group->removeDuplicateItemFromLogicalStructure(own);
        } else if (node->isDir()) {
            for (FileSystemItem* below : node->asFolder()->duplicatesDeepArray()) {
                // An earlier removal in this loop may already have taken this copy out.
                DuplicateItem* item = below->getDuplicateItem();
                if (!item)
                    continue;
                if (auto group = item->getGroup())
                    group->removeDuplicateItemFromLogicalStructureWithSubItems(item, false);
            }
        }
    }
    // One clean-up after every removal, rather than one per copy.
    container->validateEmptyDataAfterRemoveWithListener(nullptr);
}

void OperationsManager::selectForRemoveAllDuplicatesInFolder(FolderSystemItem* folder) {
    const FolderBuckets buckets = gatherDirectCopies(folder);
    SelectionBatch batch;
    for (std::size_t i = 0; i < buckets.groups.size(); ++i) {
        const auto& group = buckets.groups[i];
        const Items& items = buckets.items[i];
        const std::uint64_t total = group->getTotalCount();
        const std::uint64_t selected = selectedCount(group);
        // Clamped at zero in case more copies are counted selected than the group holds.
        const std::uint64_t unselected = total > selected ? total - selected : 0;
        // Example: total 3 with 1 selected leaves 2 unselected. If the folder holds both, 2 <= 2
        // and the force rules decide; if it holds one, 2 > 1 and it is selected directly.
        if (unselected <= items.size()) {
            // Selecting them all would leave no copy: let the force rules choose the one
            // that stays.
            performForceSelectForItems(items);
        } else {
            for (const auto& item : items)
                item->selectItemForced(false);
        }
    }
}

void OperationsManager::keepAllDuplicatesInFolder(FolderSystemItem* folder) {
    const FolderBuckets buckets = gatherDirectCopies(folder);
    SelectionBatch batch;
    for (std::size_t i = 0; i < buckets.groups.size(); ++i) {
        // The folder's copies are deselected first. With them unselected, the last-copy guard
        // never refuses the other copies; in the opposite order it could, whenever every folder
        // copy had been selected.
        for (const auto& item : buckets.items[i])
            item->deselectItem();
        for (const auto& item : buckets.groups[i]->getItems()) {
            FileSystemItem* node = item->getFileSystemItem();
            // Copies without a node are left as they are.
            if (node && node->parent() != folder)
                item->selectItemForced(false);
        }
    }
}

void OperationsManager::performForceSelectForGroups(const Groups& groups) {
    // The rules are read once for the whole command: the settings do not change meanwhile,
    // and a million groups would otherwise read and prepare them a million times.
    AutoSelectManager& manager = sharedAutoSelectManager();
    manager.prepareForStartByLoadingLatestUserSettings();
    SelectionBatch batch;
    for (const auto& group : groups) {
        // Null groups are skipped. Each group's own batch nests inside this one.
        if (group)
            forceSelectItemsUsingPreparedAutoSelectManager(group->getItems(), manager);
    }
}

void OperationsManager::performForceSelectForItems(const Items& items) {
    AutoSelectManager& manager = sharedAutoSelectManager();
    // Unlike the group command, this reloads the settings on every call.
    manager.prepareForStartByLoadingLatestUserSettings();
    forceSelectItemsUsingPreparedAutoSelectManager(items, manager);
}

void OperationsManager::forceSelectItemsUsingPreparedAutoSelectManager(
    const Items& items, const AutoSelectManager& manager) {
    // The group is read from the first item only; every item is taken to belong to it.
    if (items.empty() || !items.front())
        return;
    if (trySelectAllPossibleDuplicatesFromItemsUsingPreparedAutoSelectManager(items, manager))
        return;

    const auto group = items.front()->getGroup();
    const Items proposal = manager.proposeForItems(items);
    SelectionBatch batch;
    for (const auto& item : proposal)
        item->selectItemForced(false);

    if (!group)
        return;
    const std::uint64_t total = group->getTotalCount();
    // Example: total 4 gives wanted 3. If the proposal leaves 2 selected, the oldest-date step
    // runs; each later step runs only if the count is still short. A total of 0 gives wanted 0, so
    // no step runs.
    const std::uint64_t wanted = total > 0 ? total - 1 : 0;
    if (selectedCount(group) < wanted)
        selectOldestDuplicatesFromItemsUsingPreparedAutoSelectManager(items, manager);
    if (selectedCount(group) < wanted)
        selectAllWithNotMinimalLevelInArrayUsingPreparedAutoSelectManager(items, manager);
    if (selectedCount(group) < wanted)
        selectAllButNotFirstInArrayUsingPreparedAutoSelectManager(items, manager);
}

bool OperationsManager::trySelectAllPossibleDuplicatesFromItemsUsingPreparedAutoSelectManager(
    const Items& items, const AutoSelectManager& manager) {
    if (items.empty() || !items.front())
        return false;
    const auto group = items.front()->getGroup();
    if (!group)
        return false;
    bool someCopyStays = false;
    // The check looks at the whole group, not only `items`: an unselected copy there with a
    // duplicate folder, or under a never-select path, enables the shortcut.
    for (const auto& item : group->getItems()) {
        if (!item->isSelected() &&
            (item->hasAssociatedDuplicateFolder() || isNeverCopy(*item, manager))) {
            someCopyStays = true;
            break;
        }
    }
    if (!someCopyStays)
        return false;
    SelectionBatch batch;
    // Every unselected item that is not a never-select copy is offered. The answer is true even
    // when the guard refuses them all.
    for (const auto& item : items) {
        if (item && !item->isSelected() && !isNeverCopy(*item, manager))
            item->selectItemForced(false);
    }
    return true;
}

void OperationsManager::selectOldestDuplicatesFromItemsUsingPreparedAutoSelectManager(
    const Items& items, const AutoSelectManager& manager) {
    // Starts invalid, and the first unselected copy sets it. If no copy is unselected it stays
    // invalid and the function returns.
    QDateTime earliest;
    for (const auto& item : items) {
        if (!item || item->isSelected())
            continue;
        const QDateTime date = item->getLastModificationDate();
        if (!earliest.isValid() || date < earliest)
            earliest = date;
    }
    if (!earliest.isValid())
        return;
    for (const auto& item : items) {
        // Every copy sharing the earliest date stays: dates 1, 1, 5 keep both 1s and offer the 5.
        // No batch is opened here; from the force selection it runs inside that one.
        if (item && !item->isSelected() && item->getLastModificationDate() != earliest &&
            !isNeverCopy(*item, manager))
            item->selectItemForced(false);
    }
}

void OperationsManager::selectAllWithNotMinimalLevelInArrayUsingPreparedAutoSelectManager(
    const Items& items, const AutoSelectManager& manager) {
    SelectionBatch batch;
    // Stays at the int maximum when no copy is unselected; the second loop then selects nothing.
    int lowest = std::numeric_limits<int>::max();
    for (const auto& item : items) {
        if (item && !item->isSelected())
            lowest = std::min(lowest, item->getLevel());
    }
    for (const auto& item : items) {
        // Ties at the lowest level all stay: levels 2, 2, 3 offer only the copy at 3.
        if (item && !item->isSelected() && item->getLevel() != lowest &&
            !isNeverCopy(*item, manager))
            item->selectItemForced(false);
    }
}

void OperationsManager::selectAllButNotFirstInArrayUsingPreparedAutoSelectManager(
    const Items& items, const AutoSelectManager& manager) {
    SelectionBatch batch;
    // The first unselected item in list order stays; the rest are offered, except never-select
    // copies.
    bool firstSeen = false;
    for (const auto& item : items) {
        if (!item || item->isSelected())
            continue;
        if (!firstSeen) {
            firstSeen = true;
            continue;
        }
        if (!isNeverCopy(*item, manager))
            item->selectItemForced(false);
    }
}
