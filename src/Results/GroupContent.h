#pragma once

#include "DuplicateItem.h"
#include "OrderedSet.h"

#include <cstdint>
#include <memory>
#include <vector>

class DuplicatesGroup;
class FileSystemItem;

// The copies of one group with its running counts: the total size of the copies outside
// duplicate folders, the kept size (the copy that stays when all others go; 0 while any copy
// lies inside a duplicate folder, since that copy stays with its folder), the number of
// copies inside duplicate folders and the number of removable copies. Counts never go below
// 0 and sizes are held at 0 instead of wrapping.
//
// Owned by its group, which passes itself to the calls that need it rather than the content
// keeping a link back (a scan keeps one content per group: without the link and with 32-bit
// counts, which no group's copies can outgrow, it takes an 80-byte block of the allocator
// rather than a 96-byte one).
class GroupContent final {
public:
    GroupContent() = default;
    // Unlinks the nodes of copies that never left (the result itself goes away).
    ~GroupContent();
    GroupContent(const GroupContent&) = delete;
    GroupContent& operator=(const GroupContent&) = delete;

    // Makes the copy of `node`. Package content is refused by typed categories. The copy
    // stays only when the node ends up linked to it. Sends no change reports: the caller
    // brackets it.
    // `identity`: what the copy records of the disk, given rather than read (the scan's
    // record of a file that another of its names stood for); null: read as the copy is made.
    void addItem(DuplicatesGroup& group, FileSystemItem* node,
                 const DuplicateItem::ScannedIdentity* identity = nullptr);
    // `item` leaves: counts, the copy is told, and a new kept copy is chosen when needed.
    void removeItem(DuplicatesGroup& group, DuplicateItem* item);

    // In the order they were added; valid until the copies change.
    const std::vector<std::shared_ptr<DuplicateItem>>& getItems() const {
        return m_arrItems.items();
    }
    std::shared_ptr<DuplicateItem> getFirstItem() const { return m_arrItems.first(); }
    bool containsItem(const DuplicateItem* item) const { return m_arrItems.contains(item); }
    uint64_t getTotalSize() const { return m_nTotalSize; }
    uint64_t getNotRemovedSize() const { return m_nNotRemovedSize; }
    uint64_t getSizeThatCanBeRemoved() const {
        return m_nTotalSize > m_nNotRemovedSize ? m_nTotalSize - m_nNotRemovedSize : 0;
    }
    std::vector<FileSystemItem*> createArrayWithFileSystemItems() const;
    uint64_t getItemsCount() const { return m_arrItems.size(); }
    uint64_t getItemsCountThatCanBeRemoved() const {
        return m_nCountOfItemsThatCanBeRemoved > 0
                   ? static_cast<uint64_t>(m_nCountOfItemsThatCanBeRemoved)
                   : 0;
    }
    int64_t getCountOfItemsInDuplicatesFolders() const {
        return m_nCountOfItemsInDuplicatesFolders;
    }

    // `item` gained or lost its associated duplicate folder: its former share is taken out
    // and its current one put in.
    void updateGroupInfoAfterItemMovedToOrFromFolderDuplicates(DuplicatesGroup& group,
                                                               DuplicateItem* item);

    // Folder copies may hold several names of one file (hard links): the total and the
    // kept size then count each file once, the kept copy being the first copy outside
    // duplicate folders. Worked out anew from the copies whenever the group's change ends
    // (the counting rules above add whole copies); nothing for copies that are files, which
    // are one name of a file each.
    void countEachFileOnce();

    void updateDataAfterAddItem(const DuplicateItem* item);
    void updateDataAfterRemoveItem(const DuplicateItem* item);
    void updateDataAfterAddItemWithSizeInDuplicatesFolder(uint64_t size, bool inDuplicatesFolder);
    void updateDataAfterRemoveItemWithSizeInDuplicatesFolder(uint64_t size,
                                                             bool inDuplicatesFolder);

private:
    OrderedSet<DuplicateItem> m_arrItems;
    uint64_t m_nTotalSize = 0;
    uint64_t m_nNotRemovedSize = 0;
    int32_t m_nCountOfItemsInDuplicatesFolders = 0;
    int32_t m_nCountOfItemsThatCanBeRemoved = 0;
};
