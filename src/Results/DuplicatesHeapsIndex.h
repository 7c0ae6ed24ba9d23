#pragma once

// The index behind DuplicatesHeaps' validation and its totals, shared by its source files
// (DuplicatesHeaps.cpp, DuplicatesHeapsValidation.cpp, DuplicatesHeapsTotals.cpp) and by
// nothing else.
#include "Results/DuplicatesHeaps.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

class FolderSystemItem;

// The participating copies outside duplicate folders, by group. A group all of whose copies
// take part keeps no list: its own colour totals serve.
struct DuplicatesHeaps::Participation {
    struct Group {
        std::shared_ptr<DuplicatesGroup> group;
        std::vector<const DuplicateItem*> copies;
        bool whole = false;
        // The group's share of the bar sizes (its own when it takes part whole, else that
        // of its participating copies) as of its change stamp `seen`: a selection batch
        // then reads again only the groups it changed. The group object must still be
        // visited for its stamp, but its content and selection are not.
        mutable bool cached = false;
        mutable uint64_t seen = 0;
        mutable uint64_t green = 0, blue = 0, red = 0;
    };
    // The entries of one category, a run of `groups`, with the bar sizes summed over them as
    // of the category's change count `seen`: a selection batch within one category leaves the
    // others' entries unread (a pass over every group's stamp misses the cache at each of
    // hundreds of thousands of groups). A run without a category is always read again.
    struct Run {
        std::weak_ptr<DuplicatesCategory> category;
        std::size_t begin = 0, end = 0;
        mutable bool cached = false;
        mutable uint64_t seen = 0;
        mutable uint64_t green = 0, blue = 0, red = 0;
    };
    // Ordered by category, each category's entries one run.
    std::vector<Group> groups;
    std::vector<Run> runs;
    uint64_t totalSize = 0;
    uint64_t contentGeneration = 0;
};

// One validating thread's counters over the slots of a partner index, lent by the index. The
// marks are good only while their stamp is the current one, so they are not cleared between
// folders.
struct DuplicatesHeapsPartnerCounts {
    // What one folder shares with the folder of a slot, side by side: the counting pass
    // touches all three for every folder of every group it reads. Zero for a slot the folder
    // shares nothing with.
    struct Shared {
        uint32_t count = 0;
        uint64_t mine = 0;
        uint64_t theirs = 0;
    };
    // By slot, what the folder of the runs `countedRuns` shares with the slot's folder (its
    // own slot among them), and the slots it touched. When every slot that shares two of
    // those runs shares them all (`countsServeAlike`), the counts and `theirs` are those of
    // any folder of the same runs, and `mine` is that folder's size in them: a thousand
    // copies of one folder count once per thread instead of once each.
    std::vector<Shared> shared;
    std::vector<uint32_t> touched;
    std::vector<uint32_t> countedRuns;
    bool countsServeAlike = false;
    // The runs of the folder being built, and those of its learned groups.
    std::vector<uint32_t> runs, learnedRuns;
    // Stamped: a candidate partner; a partner the folder makes a heap with; a partner that
    // passed every test, while the folder's partners are taken in number order.
    std::vector<uint32_t> candidate, inHeap, chosen;
    // The runs of the groups the folder shares with a partner of a heap, in increasing run.
    std::vector<uint32_t> sharedRuns;
    uint32_t current = 0;

    void begin(std::size_t slotCount);
};

// Every folder data of the path map by slot, with its groups and the size of its copies in
// each, and for every group the folders (slots) that hold its copies. Made once per
// validation, so that the partners of a folder and what it shares with each are counted
// along the lists of its groups' folders, in time linear in those lists and without a set
// per pair of folders.
struct DuplicatesHeaps::PartnerIndex {
    // A folder's copies in one group: the size of those copies, the folder's slot, and the
    // group's run (its place in `groups`, and the run of its folders in `members`).
    struct Member {
        uint64_t size;
        uint32_t slot;
        uint32_t run;
    };
    std::vector<std::shared_ptr<HeapsFolderData>> folders;
    // The same folders in one hold, through which the heaps hold their partners.
    using Hold = std::vector<std::shared_ptr<HeapsFolderData>>;
    std::shared_ptr<const Hold> held;
    // The slot of a folder data, or kNoSlot. An open-addressing table: the heaps of an
    // earlier validation look up a slot per heap.
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    uint32_t slotOf(const HeapsFolderData* folder) const;
    std::size_t slotHash(const HeapsFolderData* folder) const;
    std::vector<std::pair<const HeapsFolderData*, uint32_t>> slotTable;
    unsigned slotShift = 64;
    // What a pair's checks read of each folder's node, read once per folder rather than once
    // per pair: a folder of a thousand similar copies is in a million pairs.
    struct Node {
        uint64_t id = 0;
        FolderSystemItem* node = nullptr;
        bool inPackage = false;
        bool carriesCopy = false;
    };
    std::vector<Node> nodes;
    // Each slot's place among the slots in increasing folder number, and the slots in that
    // order.
    std::vector<uint32_t> rankOf;
    std::vector<uint32_t> slotsByNumber;
    // The folder numbers in that order.
    std::vector<uint64_t> numbersInOrder;
    // The slots with a folder node, in increasing node address: the order in which a heaps
    // group keeps its partners' folders, so that a folder that walks every slot anyway gets
    // them in order without a sort of a thousand partners each.
    std::vector<uint32_t> slotsByFolder;
    // The run of each copy of each folder, in the order of the folder's copies (kNoRun for a
    // copy without a group): those of slot s stand from copyStarts[s] to copyStarts[s + 1].
    // The copies' groups are read once here rather than once per folder's heaps on every
    // thread at once.
    static constexpr uint32_t kNoRun = UINT32_MAX;
    std::vector<uint32_t> copyRuns;
    std::vector<uint32_t> copyStarts;
    // The groups some folder holds copies of, in address order: run r is groups[r]'s.
    std::vector<const DuplicatesGroup*> groups;
    // By run: the group is one the heaps learn (read once here: the answer takes a count of
    // the group's category, the same for every thread).
    std::vector<bool> learned;
    // Every pair of a folder and a group it holds copies of, ordered by run and then by
    // slot, so that the folders of a group are one run. Flat lists of sixteen bytes a pair:
    // a list and a map node per group and per folder came to about 90 bytes a copy, at the
    // top of the scan's memory.
    std::vector<Member> members;
    // Where each run begins in `members`, and then the end of `members`.
    std::vector<uint32_t> runStarts;
    // A folder's pairs, as places in `members`: those of slot s stand from shareStarts[s] to
    // shareStarts[s + 1].
    std::vector<uint32_t> shareStarts;
    std::vector<uint32_t> shares;
    // Counters lent to the validating threads, one set per thread at a time, and gone with
    // the index.
    mutable std::mutex countsMutex;
    mutable std::vector<std::unique_ptr<DuplicatesHeapsPartnerCounts>> spareCounts;

    std::unique_ptr<DuplicatesHeapsPartnerCounts> borrowCounts() const;
    void giveBack(std::unique_ptr<DuplicatesHeapsPartnerCounts> counts) const;

    // The folders holding copies of the group of `member`, `member` among them.
    std::span<const Member> runOf(const Member& member) const {
        return {members.data() + runStarts[member.run], members.data() + runStarts[member.run + 1]};
    }
    // The folders holding copies of `group`; empty for a group no folder holds.
    std::span<const Member> membersOf(const DuplicatesGroup* group) const;
    std::span<const Member> membersOfRun(std::size_t run) const {
        return {members.data() + runStarts[run], members.data() + runStarts[run + 1]};
    }
    // The run of `group`, or groups.size() for a group no folder lists.
    std::size_t runOfGroup(const DuplicatesGroup* group) const;
    // DuplicatesHeap::canMakeHeap for two slots' folders, from `nodes`.
    bool canMakeHeap(uint32_t a, uint32_t b) const;
    // HeapsGroup::isHeapWithDuplicateFolder for a heap of two slots' folders.
    bool isHeapWithDuplicateFolder(uint32_t a, uint32_t b) const {
        return nodes[a].carriesCopy || nodes[b].carriesCopy;
    }
    std::span<const uint32_t> copyRunsOf(uint32_t slot) const {
        return {copyRuns.data() + copyStarts[slot], copyRuns.data() + copyStarts[slot + 1]};
    }
    std::span<const uint32_t> sharesOf(uint32_t slot) const {
        return {shares.data() + shareStarts[slot], shares.data() + shareStarts[slot + 1]};
    }

    explicit PartnerIndex(const DuplicatesHeaps::FoldersData& foldersData);
};
