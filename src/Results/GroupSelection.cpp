/*
 * Keeps a group's selected copies in step with the count and size of those that have no associated
 * duplicate folder, through each add, remove and folder move. Each public change brackets itself
 * between the group's onGroupWillChange and onGroupDidChanged calls; addItemWithinChange leaves
 * that bracket to its caller. countEachFileOnce then works the size out again from the selected
 * copies when folder copies may share files.
 */
#include "GroupSelection.h"

#include "DuplicateItem.h"
#include "DuplicatesGroup.h"
#include "SharedFileBytes.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/ScanTree.h"

#include <vector>

void GroupSelection::addItem(DuplicateItem* item) {
    if (!item) {
        return;
    }
    m_pGroup->onGroupWillChange(m_pGroup);
    addItemWithinChange(item->shared_from_this());
    m_pGroup->onGroupDidChanged(m_pGroup);
}

void GroupSelection::addItemWithinChange(const std::shared_ptr<DuplicateItem>& item) {
    if (!item) {
        return;
    }
    m_arrSelectedItems.add(item);
    if (!item->hasAssociatedDuplicateFolder()) {
        ++m_nCountWithoutAssociatedDuplicateFolder;
        m_nTotalSize += item->getFileItemSize();
    }
    // The copy is told only after the counts include it, so a listener reading them sees the new
    // selection.
    item->onItemSelectionChanged(item.get());
}

void GroupSelection::removeItem(DuplicateItem* item) {
    if (!item || !m_arrSelectedItems.contains(item)) {
        return;
    }
    // The set may hold the last strong reference to a copy that already left its group.
    const auto keep = item->shared_from_this();
    m_pGroup->onGroupWillChange(m_pGroup);
    m_arrSelectedItems.remove(item);
    if (!item->hasAssociatedDuplicateFolder()) {
        if (m_nCountWithoutAssociatedDuplicateFolder > 0) {
            --m_nCountWithoutAssociatedDuplicateFolder;
        }
        const uint64_t size = item->getFileItemSize();
        // Held at 0 instead of wrapping: a size of 10 taken from a total of 4 leaves 0.
        m_nTotalSize = size > m_nTotalSize ? 0 : m_nTotalSize - size;
    }
    item->onItemSelectionChanged(item);
    m_pGroup->onGroupDidChanged(m_pGroup);
}

void GroupSelection::updateAfterItemMovedToOrFromFolderDuplicates(DuplicateItem* item) {
    if (!item || !m_arrSelectedItems.contains(item)) {
        return;
    }
    m_pGroup->onGroupWillChange(m_pGroup);
    const uint64_t size = item->getFileItemSize();
    // The copy already has its new state, so a folder now means it just gained one and its share
    // comes out; no folder means it just lost one and its share goes in.
    if (item->hasAssociatedDuplicateFolder()) {
        if (m_nCountWithoutAssociatedDuplicateFolder > 0) {
            --m_nCountWithoutAssociatedDuplicateFolder;
        }
        m_nTotalSize = size > m_nTotalSize ? 0 : m_nTotalSize - size;
    } else {
        ++m_nCountWithoutAssociatedDuplicateFolder;
        m_nTotalSize += size;
    }
    m_pGroup->onGroupDidChanged(m_pGroup);
}

void GroupSelection::countEachFileOnce() {
    std::vector<const FileSystemItem*> counted;
    uint64_t total = 0;
    for (const auto& item : m_arrSelectedItems.items()) {
        const FileSystemItem* node = item->getFileSystemItem();
        // Any selected copy that is not a folder node, or a tree with no other names, leaves the
        // size as it was; an empty selection sets it to 0, since total stays 0.
        if (!node || !node->isDir() || !node->scanTree().hasOtherNames())
            return;
        if (!item->hasAssociatedDuplicateFolder()) {
            counted.push_back(node);
            total += item->getFileItemSize();
        }
    }
    const uint64_t repeated = SharedFileBytes::repeatedBytes(counted).total;
    // The bytes reported as repeated among the counted folder nodes come off the sum, held at 0
    // instead of wrapping.
    m_nTotalSize = total > repeated ? total - repeated : 0;
}
