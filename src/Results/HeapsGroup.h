#pragma once

#include "Results/OrderedSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DuplicateItem;
class DuplicatesHeap;
class FolderSystemItem;
class HeapsFolderData;

// All heaps of one main folder: its partners (by folder number), the heaps in which either
// folder is itself a duplicate folder (held apart), and the main folder's copies that take
// part in its heaps. Made by the heaps' validation; read by the interface.
class HeapsGroup final {
public:
    explicit HeapsGroup(std::shared_ptr<HeapsFolderData> mainFolder);
    HeapsGroup(const HeapsGroup&) = delete;
    HeapsGroup& operator=(const HeapsGroup&) = delete;

    const std::shared_ptr<HeapsFolderData>& getMainFolder() const { return m_pMainFolder; }
    const OrderedSet<DuplicateItem>& getItemsInMainFolderThatParticipateInHeaps() const {
        return m_arrMainFolderItemsInHeaps;
    }
    // The partner folder numbers, in increasing order.
    std::vector<uint64_t> getAllSubHeapsKeys() const;
    const std::vector<std::shared_ptr<DuplicatesHeap>>& getAllSubHeapsWithDuplicatesFolder() const {
        return m_arrHeapsWithDuplicatesFolder;
    }
    std::vector<std::shared_ptr<DuplicatesHeap>> buildAllSubHeapsArray() const;
    // The same heaps with their partner numbers, in increasing number, without a copy.
    const std::vector<std::pair<uint64_t, std::shared_ptr<DuplicatesHeap>>>&
    getSubHeapsByPartner() const {
        return m_arrHeaps;
    }
    uint64_t getCountOfHeapsInGroup() const { return m_arrHeaps.size(); }
    // Whether `folder` is the second folder of one of the heaps (held apart ones not).
    bool isSecondFolderForHeaps(const FolderSystemItem* folder) const;

    // Takes a heap of this main folder: one with a duplicate folder goes apart; otherwise
    // the first heap with a partner is kept, and with `withCopies` the main folder's copies
    // in the partner's groups join the participating copies. Nothing for null or another
    // main folder. Heaps added in increasing partner number are appended.
    void addHeap(std::shared_ptr<DuplicatesHeap> heap, bool withCopies = true);
    // The same without its copies, for a heap of this main folder whose facts the caller has
    // read already: its partner's number and folder, and whether either folder is a copy in a
    // folder group. A validation makes millions of heaps on every thread at once, and reading
    // those facts back out of each heap's folders was a fifth of its time.
    void addHeapWithFacts(std::shared_ptr<DuplicatesHeap> heap, uint64_t partnerNumber,
                          FolderSystemItem* partnerFolder, bool withDuplicateFolder);
    // Records the partner folder of a heap added above without it (a null `partnerFolder`):
    // a caller that gives them in increasing address spares finishAdding() a sort of a
    // thousand partners for each of a thousand similar folders.
    void addSecondFolder(FolderSystemItem* folder);
    // Room for `count` heaps with a partner, for a caller that knows how many it adds.
    void reserveHeaps(std::size_t count);
    // Adds the main folder's copies that take part in heaps, for heaps added without them.
    void addItemsInMainFolderThatParticipateInHeaps(const OrderedSet<DuplicateItem>& copies);
    // Done adding: readies the lookups of the partners.
    void finishAdding();
    // The folders among which every partner of the heaps is, when the group was built from
    // one list of folders (a validation's), or null. A later validation need not read a
    // million heaps to find partners that have left it when none of these has.
    using Folders = std::vector<std::shared_ptr<HeapsFolderData>>;
    const std::shared_ptr<const Folders>& getPartnersAmong() const { return m_pPartnersAmong; }
    void setPartnersAmong(std::shared_ptr<const Folders> folders) {
        m_pPartnersAmong = std::move(folders);
    }
    // Either folder of the heap is itself a copy in a folder group.
    static bool isHeapWithDuplicateFolder(const DuplicatesHeap& heap);
    std::shared_ptr<DuplicatesHeap> getHeapForKey(uint64_t partnerFolderNumber) const;
    bool isCanBeUsedForFastRecalculation() const;
    // Rebuilds the heaps with the partners of an earlier group of the same folder.
    void fastRecalculateGroup(const HeapsGroup& earlier);
    void fastRecalculateHeap(const DuplicatesHeap& heap);

    bool isHasLastItems() const;
    // Whether selecting every copy of `items` would select every copy of one of their groups.
    static bool isHasLastItemsInItems(const OrderedSet<DuplicateItem>& items);

    void calculateCountOfItems(uint64_t* countOfItems, uint64_t* countOfSelectedItems,
                               uint64_t* countOfSimilarSelectedItems, uint64_t* totalSize) const;

private:
    // Keeps a heap with a partner in increasing partner number; false when one with that
    // partner is already kept.
    bool insertHeap(std::shared_ptr<DuplicatesHeap> heap, uint64_t key,
                    FolderSystemItem* partnerFolder);

    std::shared_ptr<HeapsFolderData> m_pMainFolder;
    OrderedSet<DuplicateItem> m_arrMainFolderItemsInHeaps;
    // Sorted by finishAdding(); searched in order until then. Plain vectors: a folder of a
    // few hundred similar copies has a heap with each, and a tree or hash node per heap
    // would outweigh the heap itself.
    std::vector<FolderSystemItem*> m_arrSecondFoldersForHeaps;
    bool m_bSecondFoldersSorted = true;
    // Partner folder number -> heap, in increasing number.
    std::vector<std::pair<uint64_t, std::shared_ptr<DuplicatesHeap>>> m_arrHeaps;
    std::vector<std::shared_ptr<DuplicatesHeap>> m_arrHeapsWithDuplicatesFolder;
    std::shared_ptr<const Folders> m_pPartnersAmong;
};
