#pragma once

#include "Results/OrderedSet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DuplicateItem;
class DuplicatesGroup;
class FolderSystemItem;
class HeapsFolderData;

// One heap: a pair of different folders that directly hold copies of at least two common
// duplicate groups, neither inside a package, and not copies of each other. Keeps both folder
// data objects it was made with alive: by counts of its own, or, for the heaps a validation
// makes, as one of a list of heaps that holds the folders (the list is what hands the heap
// out, and its folders' pointers in the heap take no count). A folder of a thousand similar
// copies is in a million heaps, made on several threads at once, and its count taken a
// million times from every thread at once was the larger part of making them.
//
// Memory: a result of a few hundred copies of one folder holds a heap for every pair of
// them, so a heap keeps only its two folders and two figures (about 100 bytes with its place
// in its heaps group). What the two folders share (the common groups, their copies) is worked
// out from the folders each time it is asked for, in time linear in the folders' copies.
class DuplicatesHeap final {
public:
    // The heap of `mainFolder` with `secondFolder`, or null when the two cannot make one
    // (same folder, a missing folder, package content, folders that are copies of each
    // other, fewer than two common groups).
    static std::shared_ptr<DuplicatesHeap>
    buildHeapWithFolder(const std::shared_ptr<HeapsFolderData>& mainFolder,
                        const std::shared_ptr<HeapsFolderData>& secondFolder);
    // Whether the two folders may make a heap at all, whatever they share: not the same
    // folder, both present, neither in a package, not copies of each other.
    static bool canMakeHeap(const HeapsFolderData* mainFolder, const HeapsFolderData* secondFolder);

    // Works out the common groups' count and size from the two folders.
    DuplicatesHeap(std::shared_ptr<HeapsFolderData> mainFolder,
                   std::shared_ptr<HeapsFolderData> secondFolder);
    // Takes them as already worked out (`halfSize`: the sum of both folders' copies in the
    // common groups, halved and rounded down). Either folder may be a pointer without a
    // count (the aliasing constructor of std::shared_ptr with an empty owner) when what
    // hands the heap out keeps the folder.
    DuplicatesHeap(std::shared_ptr<HeapsFolderData> mainFolder,
                   std::shared_ptr<HeapsFolderData> secondFolder, uint32_t countOfGroups,
                   uint64_t halfSize);
    DuplicatesHeap(const DuplicatesHeap&) = delete;
    // Only so that a list can hold heaps made in place (it never moves them once reserved).
    DuplicatesHeap(DuplicatesHeap&&) = default;
    DuplicatesHeap& operator=(const DuplicatesHeap&) = delete;

    // The groups of the main folder that the second folder also holds, in the main folder's
    // order.
    OrderedSet<DuplicatesGroup> buildGroupsIntersection() const;
    OrderedSet<DuplicatesGroup> getGroups() const { return buildGroupsIntersection(); }
    // The copies of both folders in the common groups: the main folder's first, each folder's
    // in its own order. Made on each call: keep the answer while reading it.
    OrderedSet<DuplicateItem> getDuplicateItems() const;
    // The same copies in the same order, as a plain list: a view that only reads them once
    // (tens of thousands in a heap of two large folders) need not index them. The two folders
    // hold different copies, so the list is only checked for doubles when they are one.
    std::vector<std::shared_ptr<DuplicateItem>> getDuplicateItemsList() const;
    uint64_t getHeapSize() const { return m_nHeapHalfSize * 2; }
    uint64_t getHeapHalfSize() const { return m_nHeapHalfSize; }
    // Asks for the half size's memory without waiting for it: a pass over a folder's thousand
    // heaps, each on its own line, asks a few heaps ahead.
    void prefetchHeapHalfSize() const { __builtin_prefetch(&m_nHeapHalfSize); }
    uint64_t getCountOfGroups() const { return m_nCountOfGroups; }
    // The same two folders, in either order.
    bool sameAs(const DuplicatesHeap& other) const;
    FolderSystemItem* getMainFolderItem() const;
    FolderSystemItem* getSecondFolderItem() const;
    // The main folder's own pointer (its count is taken: keep it out of loops over heaps).
    std::shared_ptr<HeapsFolderData> getMainHeapsFolderData() const;
    HeapsFolderData* mainFolderData() const { return m_pMainFolderData.get(); }
    // The second folder's own pointer (its count is taken: keep it out of loops over heaps).
    std::shared_ptr<HeapsFolderData> getSecondHeapsFolderData() const;
    HeapsFolderData* secondFolderData() const { return m_pSecondFolderData.get(); }

    // Whether selecting the folder's copies in the common groups would select every copy of
    // one of those groups.
    bool isHasLastItemsInMainFolder() const;
    bool isHasLastItemsInSecondFolder() const;
    bool isHasLastItemsInHeapsFolderData(const HeapsFolderData& folderData) const;

    // Row counts of the second folder; each out-parameter is filled only when given.
    void calculateForSecondFolderCountOfItems(uint64_t* countOfItems,
                                              uint64_t* countOfSelectedItems,
                                              uint64_t* countOfSimilarSelectedItems,
                                              uint64_t* totalSize) const;

private:
    // Each copy of both folders in a group they share, the main folder's first.
    void forEachCopyInCommonGroups(
        const std::function<void(const std::shared_ptr<DuplicateItem>&)>& visit) const;

    std::shared_ptr<HeapsFolderData> m_pMainFolderData;
    std::shared_ptr<HeapsFolderData> m_pSecondFolderData;
    uint64_t m_nHeapHalfSize = 0;
    uint32_t m_nCountOfGroups = 0;
};
