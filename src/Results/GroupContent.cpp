/*
 * Holds a group's member copies and the running totals derived from them: bytes outside duplicate
 * folders, the kept copy's size, the count of removable copies and the count of copies inside
 * duplicate folders. Adding a copy, removing one, or moving one into or out of a duplicate folder
 * adjusts these counters step by step through the paired add and remove updaters. removeItem and
 * the folder move are wrapped in the group's will-change and did-change notifications.
 * countEachFileOnce then corrects folder groups' totals for bytes that the outside copies share.
 */
#include "GroupContent.h"

#include "DuplicateItem.h"
#include "DuplicatesCategory.h"
#include "DuplicatesGroup.h"
#include "ResultBlocks.h"
#include "SharedFileBytes.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/ScanTree.h"

#include <algorithm>

// One per group of a scan (see the class): 56 bytes and the shared count fill an 80-byte block.
static_assert(sizeof(void*) != 8 || sizeof(GroupContent) <= 56);

// Clears only links that still point at this content's copies; clearDuplicateItemLink leaves a
// node alone if it now points at another copy.
GroupContent::~GroupContent() {
    for (const auto& item : m_arrItems.items()) {
        if (FileSystemItem* node = item->getFileSystemItem()) {
            node->clearDuplicateItemLink(item.get());
        }
    }
}

void GroupContent::addItem(DuplicatesGroup& group, FileSystemItem* node,
                           const DuplicateItem::ScannedIdentity* identity) {
    if (!node) {
        return;
    }
    // A node inside a package is rejected unless the group has no category or its category type is
    // -1.
    if (const auto category = group.getCategory();
        category && category->getType() != -1 && node->isInPackage()) {
        return;
    }
    // The copy joins the list before it is initialised, so that the group's membership test
    // inside the initialiser passes.
    auto item = ResultBlocks::makeShared<DuplicateItem>();
    m_arrItems.add(item);
    item->initWithFileItemWithGroup(node, group.shared_from_this(), identity);
    // Only a copy that the node accepted as its link is counted. Otherwise the copy leaves the
    // list again and no counter changes.
    if (node->getDuplicateItem() == item.get()) {
        updateDataAfterAddItem(item.get());
    } else {
        m_arrItems.remove(item.get());
    }
}

void GroupContent::removeItem(DuplicatesGroup& group, DuplicateItem* item) {
    if (!containsItem(item)) {
        return;
    }
    // The strong reference keeps the copy alive after it leaves the list, until the did-change
    // notification has run.
    const auto keep = item->shared_from_this();
    group.onGroupWillChange(&group);
    // The counters are updated before the copy's removal hook runs and before it leaves the list,
    // while its size and folder association are still those it was counted with.
    updateDataAfterRemoveItem(item);
    item->onItemWillRemovedFromGroup(item, &group);
    m_arrItems.remove(item);
    // For example, take copy A inside a folder and copies B and C outside. The counters hold
    // inFolders=1, removable=2 and kept=0. Removing A makes inFolders=0, so B's size becomes the
    // kept size and removable drops to 1.
    if (m_nCountOfItemsInDuplicatesFolders == 0 && m_nNotRemovedSize == 0 && !m_arrItems.empty()) {
        // The kept copy left: the first remaining copy is kept instead.
        m_nNotRemovedSize = m_arrItems.first()->getFileItemSize();
        if (m_nCountOfItemsThatCanBeRemoved > 0) {
            --m_nCountOfItemsThatCanBeRemoved;
        }
    }
    group.onGroupDidChanged(&group);
}

// Copies with a null node are skipped, so the result can be shorter than the group.
std::vector<FileSystemItem*> GroupContent::createArrayWithFileSystemItems() const {
    std::vector<FileSystemItem*> nodes;
    nodes.reserve(m_arrItems.size());
    for (const auto& item : m_arrItems.items()) {
        if (FileSystemItem* node = item->getFileSystemItem()) {
            nodes.push_back(node);
        }
    }
    return nodes;
}

void GroupContent::updateGroupInfoAfterItemMovedToOrFromFolderDuplicates(DuplicatesGroup& group,
                                                                         DuplicateItem* item) {
    if (!item) {
        return;
    }
    group.onGroupWillChange(&group);
    const bool inside = item->hasAssociatedDuplicateFolder();
    const uint64_t size = item->getFileItemSize();
    // Undoes the copy's contribution under its old placement (the opposite of inside) and re-adds
    // it under the new one. The association must already be changed when this is called. Moving a
    // copy in, for example, lowers removable and total, then raises inFolders and zeroes the kept
    // size.
    updateDataAfterRemoveItemWithSizeInDuplicatesFolder(size, !inside);
    updateDataAfterAddItemWithSizeInDuplicatesFolder(size, inside);
    group.onGroupDidChanged(&group);
}

void GroupContent::countEachFileOnce() {
    // Asked at the end of every change of every group once any tree has met another name:
    // a file group answers after one look at its first copy.
    const auto& items = m_arrItems.items();
    const FileSystemItem* firstNode = items.empty() ? nullptr : items.front()->getFileSystemItem();
    // Only folder groups in a tree that has met other names are recomputed; every other group
    // keeps its step-by-step totals.
    if (!firstNode || !firstNode->isDir() || !firstNode->scanTree().hasOtherNames())
        return;
    std::vector<const FileSystemItem*> outside;
    uint64_t total = 0;
    for (const auto& item : items) {
        if (item->hasAssociatedDuplicateFolder())
            continue;
        if (const FileSystemItem* node = item->getFileSystemItem()) {
            outside.push_back(node);
            total += item->getFileItemSize();
        }
    }
    // Subtracts the repeated bytes reported for the outside copies, clamping at 0: for example,
    // 300 counted bytes with 120 repeated gives 180.
    const SharedFileBytes::Repeated repeated = SharedFileBytes::repeatedBytes(outside);
    m_nTotalSize = total > repeated.total ? total - repeated.total : 0;
    // The kept size is 0 while a copy lies inside a duplicate folder, and so it stays.
    if (m_nNotRemovedSize != 0 && !outside.empty()) {
        // A negative logicalSize counts as 0 before the repeated part within the first outside
        // node is subtracted.
        const uint64_t kept = uint64_t(std::max<int64_t>(0, outside.front()->logicalSize()));
        m_nNotRemovedSize = kept > repeated.inFirst ? kept - repeated.inFirst : 0;
    }
}

void GroupContent::updateDataAfterAddItem(const DuplicateItem* item) {
    updateDataAfterAddItemWithSizeInDuplicatesFolder(item->getFileItemSize(),
                                                     item->hasAssociatedDuplicateFolder());
}

void GroupContent::updateDataAfterRemoveItem(const DuplicateItem* item) {
    updateDataAfterRemoveItemWithSizeInDuplicatesFolder(item->getFileItemSize(),
                                                        item->hasAssociatedDuplicateFolder());
}

// Trace for an empty group: adding a 100-byte outside copy gives total=100 and kept=100 with no
// removable copy. Adding a second one makes removable 1 and total 200.
void GroupContent::updateDataAfterAddItemWithSizeInDuplicatesFolder(uint64_t size,
                                                                    bool inDuplicatesFolder) {
    if (inDuplicatesFolder) {
        // The former kept copy becomes removable: this copy stays with its folder.
        if (m_nNotRemovedSize != 0) {
            ++m_nCountOfItemsThatCanBeRemoved;
        }
        ++m_nCountOfItemsInDuplicatesFolders;
        m_nNotRemovedSize = 0;
        return;
    }
    // An outside copy is removable only if a kept copy already exists or some copy lies inside a
    // folder.
    if (m_nNotRemovedSize != 0 || m_nCountOfItemsInDuplicatesFolders >= 1) {
        ++m_nCountOfItemsThatCanBeRemoved;
    }
    m_nTotalSize += size;
    if (m_nNotRemovedSize == 0 && m_nCountOfItemsInDuplicatesFolders == 0) {
        m_nNotRemovedSize = size;
    }
}

void GroupContent::updateDataAfterRemoveItemWithSizeInDuplicatesFolder(uint64_t size,
                                                                       bool inDuplicatesFolder) {
    if (inDuplicatesFolder) {
        // Copies inside folders never added to the total, so only their count drops.
        if (m_nCountOfItemsInDuplicatesFolders > 0) {
            --m_nCountOfItemsInDuplicatesFolders;
        }
        return;
    }
    if (m_nCountOfItemsThatCanBeRemoved > 0) {
        --m_nCountOfItemsThatCanBeRemoved;
    }
    // Clamps at 0 rather than letting the unsigned total wrap around. Once the total reaches 0, no
    // kept copy remains.
    m_nTotalSize = size >= m_nTotalSize ? 0 : m_nTotalSize - size;
    if (m_nTotalSize == 0) {
        m_nNotRemovedSize = 0;
    }
}
