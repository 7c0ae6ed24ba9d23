/*
 * Keeps the result of one scan together: its roots and their trees, the typed categories with a
 * hidden one and a small-duplicates one, and the list of all typed groups, with the heaps
 * following them when asked for. Root queries read the scan tree of the first root, and sets of
 * identical items go to a category by the first item's type. The remove list and its totals are
 * gathered from the categories, and removed copies leave their groups and the tree. The clean-up
 * is one step machine, Cleanup, which is either run to its end in one call or handed out as a
 * function of short steps. The listener callbacks at the end keep the all-groups list and the
 * heaps in step with the typed categories.
 */
#include "DuplicatesContainer.h"

#include "DuplicateItem.h"
#include "DuplicatesCategory.h"
#include "DuplicatesGroup.h"
#include "DuplicatesHeaps.h"
#include "HeapsGroup.h"

#include "Categories/AppNotification.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FileType.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/Dispatch.h"

#include <algorithm>
#include <utility>

namespace {

// Also marks the last phase of OtherGroups in the clean-up, where this value stands for the hidden
// category and not for the folders.
constexpr int kFoldersType = DuplicatesCategoryTypeFolder;

// Makes prefix tests match whole components: "/a/b" becomes "/a/b/", which is not a prefix of
// "/a/bc/".
QByteArray withFinalSlash(QByteArray path) {
    if (!path.endsWith('/')) {
        path.append('/');
    }
    return path;
}

} // namespace

std::shared_ptr<DuplicatesContainer>
DuplicatesContainer::create(bool withHeaps, std::shared_ptr<ExcludeChecker> excludeChecker) {
    auto container = std::make_shared<DuplicatesContainer>(withHeaps, std::move(excludeChecker));
    // The typed categories listen to the container weakly, so they are made once the
    // container is owned.
    const std::weak_ptr<DuplicatesCategoryListener> listener = container;
    // Each typed slot gets its own category, all with the container as their weak listener.
    for (int type = 0; type < DuplicatesCategoryTypes::kCount; ++type) {
        container->m_arrCategories[std::size_t(type)] = DuplicatesCategory::create(type, listener);
    }
    // The extra last slot holds the hidden category, so loops over the whole array include it,
    // while loops up to kCount cover the typed categories only.
    container->m_arrCategories[DuplicatesCategoryTypes::kCount] =
        container->m_pHiddenCategoryOfDuplicates;
    // This category is not in the array, so it is neither counted in the totals nor walked by the
    // clean-up.
    container->m_pSmallDuplicatesCategory->setSmallDuplicatesCategory(true);
    return container;
}

// The two type -1 categories get no listener, unlike the typed categories made in create().
DuplicatesContainer::DuplicatesContainer(bool withHeaps,
                                         std::shared_ptr<ExcludeChecker> excludeChecker)
    : m_pHiddenCategoryOfDuplicates(DuplicatesCategory::create(-1)),
      m_pSmallDuplicatesCategory(DuplicatesCategory::create(-1)),
      m_pExcludeChecker(std::move(excludeChecker)), m_bWithHeaps(withHeaps) {
    if (withHeaps) {
        m_pHeaps = std::make_shared<DuplicatesHeaps>();
    }
}

DuplicatesContainer::~DuplicatesContainer() = default;

uint64_t DuplicatesContainer::getCountOfUnreadableFolders() const {
    // Every root of one scan lies in the scan's one tree, which counted them.
    return m_arrRoots.isEmpty() || !m_arrRoots.front()
               ? 0
               : m_arrRoots.front()->scanTree().countOfUnreadableFolders();
}

// As with the count above, an empty root list or a null first root gives an empty answer, here and
// in the two readers below.
UnreadableItems DuplicatesContainer::getUnreadableItems() const {
    return m_arrRoots.isEmpty() || !m_arrRoots.front()
               ? UnreadableItems{}
               : m_arrRoots.front()->scanTree().unreadableItems();
}

std::vector<QByteArray> DuplicatesContainer::getSkippedFolders() const {
    return m_arrRoots.isEmpty() || !m_arrRoots.front()
               ? std::vector<QByteArray>{}
               : m_arrRoots.front()->scanTree().skippedFolders();
}

std::vector<QByteArray> DuplicatesContainer::getPartlySkippedFolders() const {
    return m_arrRoots.isEmpty() || !m_arrRoots.front()
               ? std::vector<QByteArray>{}
               : m_arrRoots.front()->scanTree().partlySkippedFolders();
}

// Each distinct tree is kept once, in the order of first appearance: three roots in two trees keep
// two trees. Null roots are skipped in both lists.
void DuplicatesContainer::saveRoots(const QList<FileSystemItem*>& roots) {
    std::vector<std::shared_ptr<ScanTree>> trees;
    for (FileSystemItem* root : roots) {
        if (!root) {
            continue;
        }
        auto tree = root->tree();
        if (std::find(trees.begin(), trees.end(), tree) == trees.end()) {
            trees.push_back(std::move(tree));
        }
    }
    m_arrRoots = roots;
    m_arrRoots.removeAll(nullptr);
    m_rootTrees = std::move(trees);
}

// The first branch collects every root at or under the path and goes on. The second returns at the
// first root that holds the path, keeping any roots found before it.
QList<FileSystemItem*> DuplicatesContainer::findSystemItemWithPath(const QByteArray& path) const {
    QList<FileSystemItem*> found;
    const QByteArray wanted = withFinalSlash(path);
    for (FileSystemItem* root : m_arrRoots) {
        const QByteArray rootPath = withFinalSlash(root->path());
        if (rootPath.startsWith(wanted)) {
            // The root lies at or under the path.
            found.append(root);
            continue;
        }
        // The path must reach past the root by at least one character and its final slash.
        // Example: root "/a/" and path "/a/b/c" give "/a/b/c/", and mid(3, 3) gives "b/c".
        if (wanted.startsWith(rootPath) && wanted.size() >= rootPath.size() + 2) {
            // The path lies inside this root: walk down one component at a time.
            const QByteArray inside =
                wanted.mid(rootPath.size(), wanted.size() - rootPath.size() - 1);
            FileSystemItem* node = root;
            for (const QByteArray& component : inside.split('/')) {
                // Doubled slashes give empty components, which are passed over.
                if (component.isEmpty()) {
                    continue;
                }
                // A missing component ends the walk with null, so nothing is added, but the search
                // still ends here.
                node = node->childWithName(component);
                if (!node) {
                    break;
                }
            }
            if (node) {
                found.append(node);
            }
            return found;
        }
    }
    return found;
}

std::shared_ptr<DuplicatesGroup>
DuplicatesContainer::addGroupWithItems(const QList<FileSystemItem*>& items) {
    if (items.size() < 2 || !items.front()) {
        return nullptr;
    }
    FileSystemItem* first = items.front();
    // Only a folder that is not a package goes to the folders category; a package, like a file, is
    // typed from its name.
    const int type = first->isDir() && !first->isPackage()
                         ? kFoldersType
                         : int(FileType::typeOfFileAtPath(first->name()));
    const auto category = getCategoryWithType(type);
    return category ? category->addGroupWithItems(items) : nullptr;
}

std::shared_ptr<DuplicatesCategory> DuplicatesContainer::getCategoryWithType(int type) const {
    if (type < 0 || type >= DuplicatesCategoryTypes::kCount) {
        return nullptr;
    }
    return m_arrCategories[std::size_t(type)];
}

// Typed categories only: the hidden category's sizes are not included.
uint64_t DuplicatesContainer::getAllFilesSize() const {
    uint64_t total = 0;
    for (int type = 0; type < DuplicatesCategoryTypes::kCount; ++type) {
        total += m_arrCategories[std::size_t(type)]->getTotalSize();
    }
    return total;
}

std::vector<std::shared_ptr<DuplicateItem>> DuplicatesContainer::buildRemoveList() const {
    std::vector<std::shared_ptr<DuplicateItem>> list;
    // A capacity hint only: the count covers the typed categories, while the walk below also reads
    // the hidden one.
    list.reserve(getItemsCountInRemoveList());
    for (const auto& category : m_arrCategories) {
        for (const auto& group : category->groupsView()) {
            for (const auto& item : group->selectedItemsView()) {
                // A selected duplicate folder takes the copies inside it along.
                if (!item->hasAssociatedDuplicateFolder()) {
                    list.push_back(item);
                }
            }
        }
    }
    return list;
}

uint64_t DuplicatesContainer::getItemsCountInRemoveList() const {
    uint64_t count = 0;
    for (int type = 0; type < DuplicatesCategoryTypes::kCount; ++type) {
        count += m_arrCategories[std::size_t(type)]->getCountOfActualSelectedItems();
    }
    return count;
}

uint64_t DuplicatesContainer::getRemoveListTotalSize() const {
    uint64_t size = 0;
    for (int type = 0; type < DuplicatesCategoryTypes::kCount; ++type) {
        size += m_arrCategories[std::size_t(type)]->getTotalSelectedSize();
    }
    const uint64_t overcount = selectedNamesOvercount();
    // The per-category sizes count a file once per selected name; the overcount is taken off, and
    // the result is held at 0 rather than wrapping.
    return size > overcount ? size - overcount : 0;
}

void DuplicatesContainer::removeDuplicateItemsFromLogicalStructure(
    const std::vector<std::shared_ptr<DuplicateItem>>& items) {
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        // Noted first: leaving the group detaches both from the copy.
        FileSystemItem* node = item->getFileSystemItem();
        if (!node)
            continue;
        // Holds the node's tree for the rest of this iteration, while the node is taken out of it.
        const auto tree = node->tree();
        // Other names of its files take their places first (DuplicatesContainerNames.cpp).
        std::vector<FileSystemItem*> staying;
        // Runs while the node is still in the tree, since the successors are read from it; the
        // successors join before the leaving copy goes, so the group never drops below their
        // count.
        giveGroupsToSuccessors(takeLeavingNames(node, &staying));
        // A successor that joined may have moved the group to or from the hidden category,
        // remaking its copies: the copy the node carries now is the one that leaves.
        std::shared_ptr<DuplicateItem> leaving = item;
        // The item no longer has a group once its group was remade, so the copy the node now
        // carries is used instead; with none, only the node is removed.
        if (!item->getGroup()) {
            DuplicateItem* carried = node->getDuplicateItem();
            leaving = carried ? carried->shared_from_this() : nullptr;
        }
        if (const auto group = leaving ? leaving->getGroup() : nullptr) {
            group->removeDuplicateItemFromLogicalStructure(leaving.get());
        }
        // A root has no parent and stays in the tree.
        if (node->parent()) {
            node->parent()->removeChildAndRecalc(node);
        }
        // Only after the node has left can the staying names count what their groups would now
        // free.
        recountGroupsHolding(staying);
    }
}

// The clean-up walks snapshots of the groups a few hundred at a time. In steps, the model
// may change between two calls (an exclusion, a selection): a group that has left the
// category or list a snapshot was taken from is passed over.
class DuplicatesContainer::Cleanup {
public:
    // With `complete` false the job ends after the Hide phase: no heap validation and no
    // notification.
    Cleanup(std::shared_ptr<DuplicatesContainer> container, bool complete,
            HeapsValidateProgressListener* listener)
        : m_container(std::move(container)), m_complete(complete), m_listener(listener) {}

    // False once everything is done.
    bool step() {
        // Each phase advances only after its walk has ended, and the change itself costs one step
        // that answers true.
        switch (m_phase) {
        case Phase::UniqueFiles:
            if (walk([this] { return m_container->fileGroupsLeftWithOneCopy(); }, false,
                     [this](const std::shared_ptr<DuplicatesGroup>& group) {
                         m_container->dropFolderCopiesHoldingUniqueFile(*group);
                     }))
                return true;
            m_phase = Phase::FolderPasses;
            return true;
        case Phase::FolderPasses:
            // Removing a folder group can leave groups of the folders around it empty, so
            // the folders category is passed over until a pass removes nothing.
            if (removeEmptyGroups(m_container->getCategoryWithType(kFoldersType)))
                return true;
            if (m_removedInPass > 0) {
                m_removedInPass = 0;
                return true;
            }
            m_phase = Phase::OtherGroups;
            return true;
        case Phase::OtherGroups: {
            // m_type runs over the typed categories below the folders, which FolderPasses already
            // cleaned; at kFoldersType it takes the hidden category. The small-duplicates category
            // is never cleaned here.
            const auto category = m_type < kFoldersType
                                      ? m_container->getCategoryWithType(m_type)
                                      : m_container->m_pHiddenCategoryOfDuplicates;
            if (removeEmptyGroups(category))
                return true;
            if (++m_type > kFoldersType)
                m_phase = Phase::Restore;
            return true;
        }
        case Phase::Restore:
            if (walk([this] { return m_container->m_pHiddenCategoryOfDuplicates->getGroups(); },
                     false,
                     [this](const std::shared_ptr<DuplicatesGroup>& group) {
                         // A group restored earlier, or moved between steps, is no longer hidden
                         // and is passed over.
                         if (m_container->m_pHiddenCategoryOfDuplicates->containsGroup(group.get()))
                             m_container->restoreGroupIfNotFullyInDuplicatesFolders(group);
                     }))
                return true;
            m_phase = Phase::Hide;
            return true;
        case Phase::Hide:
            // Last joined first, as each move changes the list.
            if (walk([this] { return m_container->m_arrAllFilesGroups.items(); }, true,
                     [this](const std::shared_ptr<DuplicatesGroup>& group) {
                         if (m_container->m_arrAllFilesGroups.contains(group.get()))
                             m_container->hideGroupIfFullyInDuplicatesFolders(group);
                     }))
                return true;
            // Without `complete` the answer is false here, so the caller stops before the heaps.
            m_phase = m_complete ? Phase::Heaps : Phase::Done;
            return m_complete;
        case Phase::Heaps:
            // The whole heap validation is done in this one step. The heaps it replaces are put
            // into m_retired to be let go later.
            if (m_container->m_pHeaps)
                m_container->m_pHeaps->validateEmptyDataAfterRemoveWithListener(m_listener,
                                                                                &m_retired);
            Dispatch::mainQueue().async(
                [] { AppNotification::CreateDuplicatesContainerDataChangedNotification(); });
            m_phase = Phase::Retired;
            // The notification is queued whether or not anything changed; more steps follow only
            // when there are retired heaps to let go.
            return !m_retired.empty();
        case Phase::Retired:
            // The replaced heaps, a few at a time, last first.
            for (std::size_t n = 0; n < kRetiredPerStep && !m_retired.empty(); ++n)
                m_retired.pop_back();
            if (!m_retired.empty())
                return true;
            m_phase = Phase::Done;
            return false;
        case Phase::Done:
            return false;
        }
        return false;
    }

private:
    enum class Phase {
        UniqueFiles,
        FolderPasses,
        OtherGroups,
        Restore,
        Hide,
        Heaps,
        Retired,
        Done
    };
    static constexpr std::size_t kGroupsPerStep = 128;
    static constexpr std::size_t kRetiredPerStep = 4;

    // Walks a snapshot of what `groups` gives at the first call, kGroupsPerStep at a time;
    // answers true while some are left.
    template <typename Groups, typename Visit>
    bool walk(Groups groups, bool backwards, Visit visit) {
        if (!m_walking) {
            m_snapshot = groups();
            if (backwards)
                std::reverse(m_snapshot.begin(), m_snapshot.end());
            m_next = 0;
            m_walking = true;
        }
        const std::size_t end = std::min(m_snapshot.size(), m_next + kGroupsPerStep);
        for (; m_next < end; ++m_next) {
            visit(m_snapshot[m_next]);
            // The snapshot may hold the last hold on a group it took out: let it go within
            // this step, not a hundred thousand at the end of the walk.
            m_snapshot[m_next].reset();
        }
        if (m_next < m_snapshot.size())
            return true;
        m_walking = false;
        // Its room goes too: the heaps' validation comes next, at the top of the scan's
        // memory, and a category's list is a hundred thousand entries.
        std::vector<std::shared_ptr<DuplicatesGroup>>().swap(m_snapshot);
        return false;
    }

    bool removeEmptyGroups(const std::shared_ptr<DuplicatesCategory>& category) {
        if (!category)
            return false;
        // A group counts as removed only while it is still in the category, so groups already
        // taken out since the snapshot are not counted twice.
        return walk([&category] { return category->getGroups(); }, false,
                    [this, &category](const std::shared_ptr<DuplicatesGroup>& group) {
                        if (group->getTotalCount() < 2 && category->containsGroup(group.get())) {
                            category->removeGroup(group);
                            ++m_removedInPass;
                        }
                    });
    }

    std::shared_ptr<DuplicatesContainer> m_container;
    bool m_complete;
    HeapsValidateProgressListener* m_listener;
    Phase m_phase = Phase::UniqueFiles;
    // The category index of OtherGroups; kFoldersType stands for the hidden category.
    int m_type = 0;
    // Removals in the current folders pass; another pass runs only while this is above 0.
    int m_removedInPass = 0;
    std::vector<std::shared_ptr<DuplicatesGroup>> m_snapshot;
    std::vector<std::shared_ptr<HeapsGroup>> m_retired;
    // Index of the next snapshot entry to visit; kept between steps.
    std::size_t m_next = 0;
    bool m_walking = false;
};

void DuplicatesContainer::validateEmptyDataAfterRemoveWithListener(
    HeapsValidateProgressListener* listener) {
    // The Cleanup holds the container for as long as it runs, so shared_from_this() requires a
    // container owned by a shared_ptr.
    Cleanup cleanup(shared_from_this(), true, listener);
    while (cleanup.step()) {
    }
}

std::function<bool()>
DuplicatesContainer::validateEmptyDataAfterRemoveInSteps(HeapsValidateProgressListener* listener) {
    // The returned function owns the job, and the job owns the container, which therefore lives
    // until the function is dropped. The listener is a raw pointer and must stay alive while the
    // function is called.
    auto cleanup = std::make_shared<Cleanup>(shared_from_this(), true, listener);
    return [cleanup] { return cleanup->step(); };
}

int DuplicatesContainer::removeEmptyGroupsFromCategoryWithType(int type) {
    return removeEmptyGroupsFromCategory(getCategoryWithType(type));
}

int DuplicatesContainer::removeEmptyGroupsFromCategory(
    const std::shared_ptr<DuplicatesCategory>& category) {
    return category ? category->removeEmptyGroups() : 0;
}

void DuplicatesContainer::removeDuplicatesGroupsThatFullyInDuplicatesFoldersOrReturnItBack() {
    // Incomplete: no heaps and no notification.
    Cleanup cleanup(shared_from_this(), false, nullptr);
    while (cleanup.step()) {
    }
}

void DuplicatesContainer::restoreDuplicatesGroupsThatNotFullyInDuplicatesFolders(
    const std::vector<std::shared_ptr<DuplicatesGroup>>& groups) {
    for (const auto& group : groups) {
        restoreGroupIfNotFullyInDuplicatesFolders(group);
    }
}

void DuplicatesContainer::removeDuplicatesGroupsThatFullyInDuplicatesFolders(
    const std::vector<std::shared_ptr<DuplicatesGroup>>& groups) {
    // A snapshot: each move changes the list.
    const std::vector<std::shared_ptr<DuplicatesGroup>> snapshot = groups;
    for (auto group = snapshot.rbegin(); group != snapshot.rend(); ++group) {
        hideGroupIfFullyInDuplicatesFolders(*group);
    }
}

void DuplicatesContainer::restoreGroupIfNotFullyInDuplicatesFolders(
    const std::shared_ptr<DuplicatesGroup>& group) {
    // An empty group, or one still wholly inside duplicate folders, stays hidden.
    if (group->isFullyInDuplicatesFolders() || group->getTotalCount() == 0) {
        return;
    }
    const int type = group->getFirstItem()->getTypeUsingFileSystemItem();
    // A type without a typed category leaves the group hidden.
    if (const auto category = getCategoryWithType(type)) {
        group->moveToCategory(category);
    }
}

void DuplicatesContainer::hideGroupIfFullyInDuplicatesFolders(
    const std::shared_ptr<DuplicatesGroup>& group) {
    if (group->isFullyInDuplicatesFolders()) {
        group->moveToCategory(m_pHiddenCategoryOfDuplicates);
    }
}

std::shared_ptr<DuplicatesContainer> DuplicatesContainer::getContainer() const {
    // shared_from_this() in a const method yields a pointer to const; the cast gives the listener
    // interface the mutable pointer it answers with.
    return std::const_pointer_cast<DuplicatesContainer>(shared_from_this());
}

void DuplicatesContainer::onGroupAddedToCategory(const std::shared_ptr<DuplicatesGroup>& group,
                                                 const std::shared_ptr<DuplicatesCategory>&) {
    // Only typed categories report here, so the all-groups list and the heaps follow them and
    // never the hidden category.
    m_arrAllFilesGroups.add(group);
    if (m_pHeaps) {
        m_pHeaps->addGroup(group);
    }
}

void DuplicatesContainer::onGroupWillRemovedFromCategory(
    const std::shared_ptr<DuplicatesGroup>& group, const std::shared_ptr<DuplicatesCategory>&) {
    // The heaps drop the group before it leaves its category; the list drops it after.
    if (m_pHeaps) {
        m_pHeaps->removeGroup(group);
    }
}

void DuplicatesContainer::onGroupDidRemovedFromCategory(
    const std::shared_ptr<DuplicatesGroup>& group, const std::shared_ptr<DuplicatesCategory>&) {
    m_arrAllFilesGroups.remove(group.get());
}
