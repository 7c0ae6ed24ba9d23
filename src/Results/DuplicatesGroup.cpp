#include "DuplicatesGroup.h"

#include "DuplicateItem.h"
#include "DuplicatesCategory.h"
#include "DuplicatesContainer.h"
#include "DuplicatesHeaps.h"
#include "DuplicatesManager.h"
#include "GroupContent.h"
#include "GroupSelection.h"
#include "ResultBlocks.h"
#include "SharedFileBytes.h"

#include "Categories/AppNotification.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FileType.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/Dispatch.h"

#include <optional>
#include <utility>
#include <vector>

std::atomic<uint64_t> DuplicatesGroup::s_nNextGroupID{1};
std::atomic<int> DuplicatesGroup::s_nSelectionBatchDepth{0};
std::atomic<uint64_t> DuplicatesGroup::s_nContentGeneration{0};
std::atomic<uint64_t> DuplicatesGroup::s_nChangeClock{0};

std::shared_ptr<DuplicatesGroup>
DuplicatesGroup::create(const QList<FileSystemItem*>& items,
                        std::weak_ptr<DuplicatesGroupListener> listener) {
    return ResultBlocks::makeShared<DuplicatesGroup>(items, std::move(listener));
}

DuplicatesGroup::DuplicatesGroup(const QList<FileSystemItem*>& items,
                                 std::weak_ptr<DuplicatesGroupListener> listener)
    : m_pListener(std::move(listener)),
      m_nGroupID(s_nNextGroupID.fetch_add(1, std::memory_order_relaxed)),
      m_pAside(std::make_unique<Aside>(Aside{items, std::nullopt})) {}

DuplicatesGroup::~DuplicatesGroup() = default;

bool DuplicatesGroup::isHasItem(const DuplicateItem* item) const {
    if (const auto category = getCategory(); category && category->getType() == -1) {
        return true;
    }
    return m_pContent && m_pContent->containsItem(item);
}

bool DuplicatesGroup::selectItemForced(DuplicateItem* item, bool forced) {
    if (!item || item->isSelected() || !isHasItem(item)) {
        return false;
    }
    // Last-copy guard: without force at least one copy always stays unselected. Written so
    // that a group without copies cannot wrap "copies minus one" round.
    const uint64_t selected = getSelectedCountWithDuplicatesFolderContent();
    const uint64_t copies = getTotalCount();
    if (!forced && (copies == 0 || selected + 1 >= copies)) {
        return false;
    }
    const auto keepSelf = shared_from_this();
    if (const auto folder = item->getAssociatedDuplicateFolder()) {
        // A copy inside a duplicate folder goes only together with its folder.
        if (!folder->isSelected()) {
            return false;
        }
        addToSelection(item);
        sendNotificationThatSelectionChangedIfNeeded();
        return true;
    }
    addToSelection(item);
    followFolderSelection(item);
    return true;
}

std::size_t
DuplicatesGroup::selectItemsForced(const std::vector<std::shared_ptr<DuplicateItem>>& items,
                                   bool forced) {
    const auto keepSelf = shared_from_this();
    // `items` may be the group's own list (itemsView): selecting changes no group's content.
    // The listener (the category's totals) takes the group out before and back after, once,
    // and the copies join the selection inside that one change: a copy's own will-change and
    // did-change would only stamp the group again.
    notifyListenerThatGroupWillChange();
    // What selectItemForced asks for every copy and cannot change within the batch is asked
    // once: whether the category takes any copy.
    const auto category = getCategory();
    const bool takesAnyCopy = category && category->getType() == -1;
    // The unselected copies first, in one read without a write between: their loads (and
    // those of their nodes, whose sizes the selection adds up) overlap instead of waiting
    // for each other, and the selection grows once.
    std::size_t candidates = 0;
    for (const auto& item : items) {
        if (item && !item->isSelected()) {
            ++candidates;
            __builtin_prefetch(item->getFileSystemItem());
        }
    }
    selection().reserve(candidates);
    std::size_t selected = 0;
    for (const auto& item : items) {
        if (selectItemWithinChange(item, forced, takesAnyCopy)) {
            ++selected;
        }
    }
    notifyListenerThatGroupDidChanged();
    return selected;
}

bool DuplicatesGroup::selectItemWithinChange(const std::shared_ptr<DuplicateItem>& item,
                                             bool forced, bool takesAnyCopy) {
    // The rules of selectItemForced, in the same order.
    if (!item || item->isSelected() ||
        !(takesAnyCopy || (m_pContent && m_pContent->containsItem(item.get())))) {
        return false;
    }
    const uint64_t selected = getSelectedCountWithDuplicatesFolderContent();
    const uint64_t copies = getTotalCount();
    if (!forced && (copies == 0 || selected + 1 >= copies)) {
        return false;
    }
    if (const auto folder = item->getAssociatedDuplicateFolder()) {
        if (!folder->isSelected()) {
            return false;
        }
        selection().addItemWithinChange(item);
        sendNotificationThatSelectionChangedIfNeeded();
        return true;
    }
    selection().addItemWithinChange(item);
    followFolderSelection(item.get());
    return true;
}

void DuplicatesGroup::deselectItem(DuplicateItem* item) {
    if (!item || !item->isSelected() || !isHasItem(item)) {
        return;
    }
    const auto keepSelf = shared_from_this();
    if (const auto folder = item->getAssociatedDuplicateFolder()) {
        if (!folder->isSelected()) {
            if (m_pSelection) {
                m_pSelection->removeItem(item);
            }
            sendNotificationThatSelectionChangedIfNeeded();
        }
        return;
    }
    if (m_pSelection) {
        m_pSelection->removeItem(item);
    }
    followFolderSelection(item);
}

void DuplicatesGroup::addToSelection(DuplicateItem* item) {
    selection().addItem(item);
}

GroupSelection& DuplicatesGroup::selection() {
    if (!m_pSelection) {
        m_pSelection = std::make_unique<GroupSelection>(this);
    }
    return *m_pSelection;
}

// After a copy without a duplicate folder changed its selection: a folder copy makes every
// copy beneath it follow, all in one batch; any other copy posts its single notification.
void DuplicatesGroup::followFolderSelection(DuplicateItem* item) {
    FileSystemItem* node = item->getFileSystemItem();
    if (node && node->isDir()) {
        BeginSelectionGroup();
        node->updateDuplicateItemSelection();
        EndSelectionGroup();
    } else {
        sendNotificationThatSelectionChangedIfNeeded();
    }
}

void DuplicatesGroup::removeDuplicateItemFromLogicalStructure(DuplicateItem* item) {
    removeDuplicateItemFromLogicalStructureWithSubItems(item, true);
}

void DuplicatesGroup::removeDuplicateItemFromLogicalStructureWithSubItems(DuplicateItem* item,
                                                                          bool subItems) {
    if (!item || !isHasItem(item)) {
        return;
    }
    const auto keepSelf = shared_from_this();
    const auto keepItem = item->shared_from_this();
    FileSystemItem* node = item->getFileSystemItem();
    if (subItems && node && node->isDir()) {
        const auto tree = node->tree();
        for (FileSystemItem* below : node->asFolder()->duplicatesDeepArray()) {
            // Earlier removals may already have taken this copy away.
            DuplicateItem* belowItem = below->getDuplicateItem();
            const auto belowGroup = belowItem ? belowItem->getGroup() : nullptr;
            if (belowGroup) {
                belowGroup->removeDuplicateItemFromLogicalStructureWithSubItems(belowItem, false);
            }
        }
    }
    if (const auto category = getCategory()) {
        if (const auto container = category->getContainer(); container && container->getHeaps()) {
            container->getHeaps()->copyWillLeaveGroup(*item, *this);
        }
    }
    removeDuplicateItem(item);
}

std::shared_ptr<DuplicateItem>
DuplicatesGroup::addCopyOfOtherName(FileSystemItem* node,
                                    const DuplicateItem::ScannedIdentity& identity) {
    if (!node || node->getDuplicateItem() || !m_pContent || !getCategory()) {
        return nullptr;
    }
    const auto keepSelf = shared_from_this();
    notifyListenerThatGroupWillChange();
    s_nContentGeneration.fetch_add(1, std::memory_order_relaxed);
    if (m_pAside) {
        m_pAside->name.reset();
    }
    const auto content = m_pContent;
    content->addItem(*this, node, &identity);
    DuplicateItem* added = node->getDuplicateItem();
    const auto copy = added && content->containsItem(added) ? added->shared_from_this() : nullptr;
    notifyListenerThatGroupDidChanged();
    if (!copy) {
        return nullptr;
    }
    if (const auto container = getContainer(); container && container->getHeaps()) {
        container->getHeaps()->copyDidJoinGroup(copy);
    }
    if (const auto folder = copy->getAssociatedDuplicateFolder(); folder && folder->isSelected()) {
        selectItemForced(copy.get(), true);
    }
    recalculateIsFullyInDuplicatesFolders();
    DuplicateItem* carried = node->getDuplicateItem();
    return carried ? carried->shared_from_this() : nullptr;
}

bool DuplicatesGroup::calculateIsFullyInDuplicatesFolders() const {
    if (m_bIsPackageContent || !m_pContent) {
        return true;
    }
    for (const auto& item : m_pContent->getItems()) {
        if (!item->hasAssociatedDuplicateFolder()) {
            return false;
        }
    }
    return true;
}

bool DuplicatesGroup::isAllItemsInPackages() const {
    if (!m_pContent) {
        return true;
    }
    for (const auto& item : m_pContent->getItems()) {
        const FileSystemItem* node = item->getFileSystemItem();
        if (node && !node->isInPackage()) {
            return false;
        }
    }
    return true;
}

void DuplicatesGroup::recalculateIsFullyInDuplicatesFolders() {
    const bool wasFully = m_bIsFullyInDuplicatesFolders;
    m_bIsFullyInDuplicatesFolders = calculateIsFullyInDuplicatesFolders();
    if (wasFully == m_bIsFullyInDuplicatesFolders) {
        return;
    }
    const auto category = getCategory();
    const auto container = category ? category->getContainer() : nullptr;
    if (m_bIsFullyInDuplicatesFolders) {
        // Only the typed categories have a container.
        if (container) {
            moveToCategory(container->getHiddenCategoryOfDuplicates());
        }
        return;
    }
    if (container) {
        return;
    }
    // A hidden group comes back at once only in the result the interface shows; during a scan
    // the manager holds the previous result, and the container's clean-up brings it back.
    // The manager is asked only on the main thread: a scan stage changes its own new result
    // on a worker thread, and a strong hold taken there on the shown result could become the
    // last one if the main thread swaps results meanwhile, tearing the old result down on the
    // worker while the interface may still use it. Off the main thread the group is never in
    // the shown result anyway (only the main thread changes that), so nothing is lost.
    if (!Dispatch::isMainThread()) {
        return;
    }
    const auto current = DuplicatesManager::sharedManager().duplicateContainer();
    if (!current || !category || category != current->getHiddenCategoryOfDuplicates() ||
        getTotalCount() == 0) {
        return;
    }
    const int type = m_pContent->getFirstItem()->getTypeUsingFileSystemItem();
    moveToCategory(current->getCategoryWithType(type));
}

void DuplicatesGroup::moveToCategory(const std::shared_ptr<DuplicatesCategory>& target) {
    if (!target) {
        return;
    }
    const auto keepSelf = shared_from_this();
    const auto keepTarget = target;
    const QList<FileSystemItem*> nodes = getFileSystemItems();
    // The nodes may keep their tree alive only through the copies, which are about to go.
    const auto tree = nodes.isEmpty() ? nullptr : nodes.front()->tree();
    // The new copies stand for the same nodes: they keep the identities (times, device and
    // inode) recorded when the copies were first grouped, or an edit or a replacement made
    // between the scan and this move would pass the remover's check for items changed after
    // the scan.
    std::vector<std::pair<FileSystemItem*, DuplicateItem::ScannedIdentity>> scannedIdentities;
    for (const auto& item : getItems()) {
        if (FileSystemItem* node = item->getFileSystemItem()) {
            scannedIdentities.emplace_back(node, item->getScannedIdentity());
        }
    }
    if (const auto category = getCategory()) {
        category->removeGroup(keepSelf);
    }
    keepTarget->addGroupWithItems(nodes);
    // Whatever group now holds a node (the new one may have moved on at once), its copy is
    // the one the node links to.
    for (const auto& [node, identity] : scannedIdentities) {
        if (DuplicateItem* copy = node->getDuplicateItem()) {
            copy->keepScannedIdentity(identity);
        }
    }
}

void DuplicatesGroup::updateGroupInfoAfterItemMovedToOrFromFolderDuplicates(DuplicateItem* item) {
    const auto keepSelf = shared_from_this();
    notifyListenerThatGroupWillChange();
    s_nContentGeneration.fetch_add(1, std::memory_order_relaxed);
    if (const auto content = m_pContent) {
        content->updateGroupInfoAfterItemMovedToOrFromFolderDuplicates(*this, item);
    }
    if (m_pSelection) {
        m_pSelection->updateAfterItemMovedToOrFromFolderDuplicates(item);
    }
    notifyListenerThatGroupDidChanged();
}

void DuplicatesGroup::onGroupWillChange(DuplicatesGroup* group) {
    if (group == this) {
        notifyListenerThatGroupWillChange();
    }
}

void DuplicatesGroup::onGroupDidChanged(DuplicatesGroup* group) {
    if (group == this) {
        notifyListenerThatGroupDidChanged();
    }
}

void DuplicatesGroup::notifyListenerThatGroupWillChange() {
    // Stamped at both ends: whatever is read in between is never taken as final.
    m_nChangeStamp = s_nChangeClock.fetch_add(1, std::memory_order_relaxed) + 1;
    if (m_nNotificationDeep == 0) {
        if (const auto listener = m_pListener.lock()) {
            listener->onGroupWillChange(this);
        }
    }
    ++m_nNotificationDeep;
}

void DuplicatesGroup::notifyListenerThatGroupDidChanged() {
    m_nChangeStamp = s_nChangeClock.fetch_add(1, std::memory_order_relaxed) + 1;
    if (m_nNotificationDeep <= 0) {
        m_nNotificationDeep = 0;
        return;
    }
    if (--m_nNotificationDeep == 0) {
        // The copies' sizes were added whole; where a file has several names among them,
        // the sizes now count it once, before the category adds them.
        if (ScanTree::anyTreeHasOtherNames()) {
            if (m_pContent)
                m_pContent->countEachFileOnce();
            countWhatRemovalFrees();
            if (m_pSelection)
                m_pSelection->countEachFileOnce();
        }
        if (const auto listener = m_pListener.lock()) {
            listener->onGroupDidChanged(this);
        }
    }
}

QString DuplicatesGroup::getGroupName() {
    if (!m_pAside) {
        m_pAside = std::make_unique<Aside>();
    }
    if (!m_pAside->name) {
        m_pAside->name = calculateGroupName();
    }
    return *m_pAside->name;
}

QList<FileSystemItem*> DuplicatesGroup::getFileSystemItems() const {
    QList<FileSystemItem*> nodes;
    if (m_pContent) {
        for (FileSystemItem* node : m_pContent->createArrayWithFileSystemItems()) {
            nodes.append(node);
        }
    }
    return nodes;
}

void DuplicatesGroup::removeDuplicateItem(DuplicateItem* item) {
    if (!item) {
        return;
    }
    const auto keepSelf = shared_from_this();
    const auto keepItem = item->shared_from_this();
    notifyListenerThatGroupWillChange();
    s_nContentGeneration.fetch_add(1, std::memory_order_relaxed);
    if (m_pAside) {
        m_pAside->name.reset();
    }
    if (m_pSelection) {
        m_pSelection->removeItem(item);
    }
    if (const auto content = m_pContent) {
        content->removeItem(*this, item);
    }
    notifyListenerThatGroupDidChanged();
    // While the group dissolves nothing can move it; the flag is worked out once at the end.
    if (!m_bDissolving) {
        recalculateIsFullyInDuplicatesFolders();
    }
}

std::vector<std::shared_ptr<DuplicateItem>> DuplicatesGroup::getItems() const {
    return m_pContent ? m_pContent->getItems() : std::vector<std::shared_ptr<DuplicateItem>>();
}

const std::vector<std::shared_ptr<DuplicateItem>>& DuplicatesGroup::itemsView() const {
    static const std::vector<std::shared_ptr<DuplicateItem>> none;
    return m_pContent ? m_pContent->getItems() : none;
}

std::shared_ptr<DuplicateItem> DuplicatesGroup::getFirstItem() const {
    return m_pContent ? m_pContent->getFirstItem() : nullptr;
}

std::vector<std::shared_ptr<DuplicateItem>> DuplicatesGroup::getSelectedItems() const {
    return selectedItemsView();
}

const std::vector<std::shared_ptr<DuplicateItem>>& DuplicatesGroup::selectedItemsView() const {
    static const std::vector<std::shared_ptr<DuplicateItem>> none;
    return m_pSelection ? m_pSelection->getItems() : none;
}

bool DuplicatesGroup::isInSelection(const DuplicateItem* item) const {
    return m_pSelection && m_pSelection->containsItem(item);
}

uint64_t DuplicatesGroup::getTotalSize() const {
    return m_pContent ? m_pContent->getTotalSize() : 0;
}

uint64_t DuplicatesGroup::getSelectedSize() const {
    return m_pSelection ? m_pSelection->getTotalSize() : 0;
}

uint64_t DuplicatesGroup::getSizeThatCanBeRemoved() const {
    const uint64_t removable = m_pContent ? m_pContent->getSizeThatCanBeRemoved() : 0;
    const uint64_t kept = m_pAside ? m_pAside->keptUnderOtherNames : 0;
    return removable > kept ? removable - kept : 0;
}

uint64_t DuplicatesGroup::getTotalCount() const {
    return m_pContent ? m_pContent->getItemsCount() : 0;
}

uint64_t DuplicatesGroup::getSelectedCountWithDuplicatesFolderContent() const {
    return m_pSelection ? m_pSelection->getDirtyItemsCount() : 0;
}

uint64_t DuplicatesGroup::getActualSelectedCount() const {
    return m_pSelection ? m_pSelection->getActualItemsCount() : 0;
}

uint64_t DuplicatesGroup::getCountOfDuplicatesThatCanBeRemoved() const {
    return m_pContent ? m_pContent->getItemsCountThatCanBeRemoved() : 0;
}

uint64_t DuplicatesGroup::getNotRemovedSize() const {
    return m_pContent ? m_pContent->getNotRemovedSize() : 0;
}

void DuplicatesGroup::prefetchValues() const {
    // An object may straddle two lines of memory: both ends are asked for.
    if (const GroupContent* content = m_pContent.get()) {
        __builtin_prefetch(content);
        __builtin_prefetch(reinterpret_cast<const char*>(content) + sizeof(GroupContent) - 1);
    }
    if (const GroupSelection* selection = m_pSelection.get()) {
        __builtin_prefetch(selection);
        __builtin_prefetch(reinterpret_cast<const char*>(selection) + sizeof(GroupSelection) - 1);
    }
}

uint64_t DuplicatesGroup::getGreenSize() const {
    if (getSelectedCountWithDuplicatesFolderContent() == getTotalCount()) {
        return 0;
    }
    return getSelectedSize();
}

uint64_t DuplicatesGroup::getBlueSize() const {
    if (!m_pContent || getSelectedCountWithDuplicatesFolderContent() + 1 != getTotalCount()) {
        return 0;
    }
    return m_pContent->getNotRemovedSize();
}

uint64_t DuplicatesGroup::getRedSize() const {
    if (!m_pContent || getSelectedCountWithDuplicatesFolderContent() != getTotalCount()) {
        return 0;
    }
    return m_pContent->getTotalSize();
}

void DuplicatesGroup::BeginSelectionGroup() {
    s_nSelectionBatchDepth.fetch_add(1);
}

void DuplicatesGroup::EndSelectionGroup() {
    const int taken = s_nSelectionBatchDepth.fetch_sub(1);
    if (taken > 1) {
        return;
    }
    // The outermost end, or an end without a begin: back to 0 and tell the listeners once.
    s_nSelectionBatchDepth.store(0);
    sendNotificationThatSelectionChangedIfNeeded();
}

void DuplicatesGroup::sendNotificationThatSelectionChangedIfNeeded() {
    if (s_nSelectionBatchDepth.load() == 0) {
        AppNotification::CreateDuplicateItemSelectionChangedNotification();
    }
}

int DuplicatesGroup::selectionBatchDepth() {
    return s_nSelectionBatchDepth.load();
}

uint64_t DuplicatesGroup::changeClock() {
    return s_nChangeClock.load(std::memory_order_relaxed);
}

void DuplicatesGroup::countWhatRemovalFrees() {
    const auto content = m_pContent;
    const FileSystemItem* firstNode = nullptr;
    if (content && content->getItemsCount() > 0)
        firstNode = content->getItems().front()->getFileSystemItem();
    uint64_t kept = 0;
    if (firstNode && firstNode->scanTree().hasOtherNames()) {
        // The copies that go when all but the kept one do: those outside duplicate folders,
        // but the first of them while it is the kept copy (no copy lies inside a folder).
        bool keptPassed = content->getCountOfItemsInDuplicatesFolders() != 0;
        std::vector<const FileSystemItem*> removed;
        for (const auto& item : content->getItems()) {
            if (item->hasAssociatedDuplicateFolder())
                continue;
            if (!std::exchange(keptPassed, true))
                continue;
            if (const FileSystemItem* node = item->getFileSystemItem())
                removed.push_back(node);
        }
        const uint64_t freed = SharedFileBytes::freedBytes(removed);
        const uint64_t removable = content->getSizeThatCanBeRemoved();
        kept = removable > freed ? removable - freed : 0;
    }
    if (kept == 0 && !m_pAside)
        return;
    if (!m_pAside)
        m_pAside = std::make_unique<Aside>();
    m_pAside->keptUnderOtherNames = kept;
}

uint64_t DuplicatesGroup::contentGeneration() {
    return s_nContentGeneration.load(std::memory_order_relaxed);
}

std::shared_ptr<DuplicatesContainer> DuplicatesGroup::getContainer() const {
    const auto category = getCategory();
    return category ? category->getContainer() : nullptr;
}

void DuplicatesGroup::onGroupAddedToCategory(const std::shared_ptr<DuplicatesGroup>& group,
                                             const std::shared_ptr<DuplicatesCategory>& category) {
    if (group.get() != this || m_pContent || getCategory() || !m_bCanBeAddedToCategory) {
        return;
    }
    const auto keepSelf = shared_from_this();
    m_bCanBeAddedToCategory = false;
    m_pCategory = category;
    const auto content = ResultBlocks::makeShared<GroupContent>();
    m_pContent = content;
    notifyListenerThatGroupWillChange();
    s_nContentGeneration.fetch_add(1, std::memory_order_relaxed);
    // A name worked out before there were copies goes with the nodes.
    if (const auto aside = std::move(m_pAside)) {
        for (FileSystemItem* node : aside->nodes) {
            content->addItem(*this, node);
        }
    }
    m_bIsPackageContent = isAllItemsInPackages();
    recalculateIsFullyInDuplicatesFolders();
    notifyListenerThatGroupDidChanged();
}

void DuplicatesGroup::onGroupWillRemovedFromCategory(const std::shared_ptr<DuplicatesGroup>&,
                                                     const std::shared_ptr<DuplicatesCategory>&) {}

void DuplicatesGroup::onGroupDidRemovedFromCategory(
    const std::shared_ptr<DuplicatesGroup>& group,
    const std::shared_ptr<DuplicatesCategory>& category) {
    if (group.get() != this || !m_pContent || getCategory() != category) {
        return;
    }
    const auto keepSelf = shared_from_this();
    notifyListenerThatGroupWillChange();
    s_nContentGeneration.fetch_add(1, std::memory_order_relaxed);
    m_pCategory.reset();
    const std::vector<std::shared_ptr<DuplicateItem>> items = m_pContent->getItems();
    m_bDissolving = true;
    for (const auto& item : items) {
        removeDuplicateItem(item.get());
    }
    m_bDissolving = false;
    m_pContent.reset();
    recalculateIsFullyInDuplicatesFolders();
    notifyListenerThatGroupDidChanged();
}
