#include "Selection/OverviewHeapsSnapshot.h"

#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace OverviewCalculations {
namespace {

struct PairHash {
    std::size_t operator()(const std::pair<const void*, const void*>& p) const {
        return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
};

// The paths of the folders met while sorting, each written out once: the trims of one
// answer sort the same few heaps again and again, and all pairs of a thousand copies of one
// folder tie, so that every trim would write out both paths of every heap it keeps.
class FolderPaths {
public:
    const QByteArray& of(const FolderSystemItem* folder) {
        const auto [found, added] = m_paths.try_emplace(folder);
        if (added && folder)
            found->second = folder->path();
        return found->second;
    }

private:
    std::unordered_map<const FolderSystemItem*, QByteArray> m_paths;
};

// A heap of the snapshot met by a calculation, read in place: the snapshot outlives the
// calculation, and a copy would take the heap's reference count, scattered in memory, only to
// let it go again on the main thread. Its folders' paths are looked up once, when it first
// ties with another heap.
struct Candidate {
    const HeapEntry* heap = nullptr;
    mutable const QByteArray* mainPath = nullptr;
    mutable const QByteArray* secondPath = nullptr;
};

// The biggest first; equal sizes by the paths of their two folders, worked out only for the
// heaps that tie. Used by stable sorts and merges: heaps with the same paths keep the order
// they were met in.
class BiggestFirst {
public:
    explicit BiggestFirst(FolderPaths& paths) : m_paths(&paths) {}
    bool operator()(const Candidate& a, const Candidate& b) const {
        if (a.heap->halfSize != b.heap->halfSize)
            return a.heap->halfSize > b.heap->halfSize;
        readPaths(a);
        readPaths(b);
        return std::tie(*a.mainPath, *a.secondPath) < std::tie(*b.mainPath, *b.secondPath);
    }

private:
    void readPaths(const Candidate& c) const {
        if (c.mainPath)
            return;
        c.mainPath = &m_paths->of(c.heap->mainFolder);
        c.secondPath = &m_paths->of(c.heap->secondFolder);
    }
    FolderPaths* m_paths;
};

std::vector<std::shared_ptr<DuplicatesHeap>> heapsOf(const std::vector<Candidate>& candidates,
                                                     std::size_t count) {
    std::vector<std::shared_ptr<DuplicatesHeap>> heaps;
    for (std::size_t i = 0; i < candidates.size() && i < count; ++i)
        heaps.push_back(candidates[i].heap->heap);
    return heaps;
}

} // namespace

std::shared_ptr<HeapsSnapshot>
takeHeapsSnapshot(const std::shared_ptr<DuplicatesContainer>& container,
                  std::size_t heapsPerFolder) {
    auto snapshot = std::make_shared<HeapsSnapshot>();
    snapshot->container = container;
    const auto heaps = container ? container->getHeaps() : nullptr;
    if (!heaps)
        return snapshot;
    // The folders in the table's order; each one's biggest heaps are read on helper threads
    // too (a folder of a thousand similar copies has a thousand heaps, and a result of a
    // thousand such folders a million). Nothing changes the heaps while the main thread waits.
    std::vector<std::shared_ptr<HeapsGroup>> groups;
    for (const auto& [path, folderData] : heaps->getAllFoldersData()) {
        if (!folderData)
            continue;
        HeapsFolderEntry entry;
        entry.path = path;
        entry.allDuplicatesSize = folderData->getAllDuplicatesSize();
        snapshot->folders.push_back(std::move(entry));
        groups.push_back(heaps->getHeapsGroupForFolderData(*folderData));
    }
    constexpr std::size_t kSlice = 16;
    Dispatch::applyInSlices(groups.size(), kSlice, [&](std::size_t begin, std::size_t end) {
        // A heap's size and its place in the group's list, read once each: a folder of a
        // thousand similar copies has a thousand heaps, and comparing them through the heaps
        // read each size again at every comparison, from a heap scattered in memory.
        struct Ranked {
            uint64_t halfSize;
            std::size_t index;
        };
        std::vector<Ranked> ranked;
        std::vector<std::size_t> order;
        for (std::size_t f = begin; f < end; ++f) {
            if (!groups[f])
                continue;
            HeapsFolderEntry& entry = snapshot->folders[f];
            const auto& byPartner = groups[f]->getSubHeapsByPartner();
            entry.heapCount = byPartner.size();
            ranked.resize(byPartner.size());
            constexpr std::size_t kAhead = 16;
            for (std::size_t i = 0; i < ranked.size(); ++i) {
                if (i + kAhead < ranked.size())
                    byPartner[i + kAhead].second->prefetchHeapHalfSize();
                ranked[i] = {byPartner[i].second->getHeapHalfSize(), i};
            }
            // The biggest, the group's order among equals: a total order, so that which
            // heaps are kept does not depend on how they are picked. They are taken in the
            // group's order, so those kept need no order among themselves.
            const std::size_t kept = std::min(heapsPerFolder, ranked.size());
            if (kept < ranked.size())
                std::nth_element(ranked.begin(), ranked.begin() + std::ptrdiff_t(kept),
                                 ranked.end(), [](const Ranked& a, const Ranked& b) {
                                     return a.halfSize != b.halfSize ? a.halfSize > b.halfSize
                                                                     : a.index < b.index;
                                 });
            order.resize(kept);
            for (std::size_t i = 0; i < kept; ++i)
                order[i] = ranked[i].index;
            std::sort(order.begin(), order.end());
            for (const std::size_t i : order) {
                const auto& heap = byPartner[i].second;
                if (!heap)
                    continue;
                HeapEntry h;
                h.heap = heap;
                h.halfSize = heap->getHeapHalfSize();
                h.mainFolder = heap->getMainFolderItem();
                h.secondFolder = heap->getSecondFolderItem();
                if (const HeapsFolderData* main = heap->mainFolderData())
                    h.mainFolderID = main->getID();
                if (const HeapsFolderData* second = heap->secondFolderData())
                    h.secondFolderID = second->getID();
                entry.heaps.push_back(std::move(h));
            }
        }
    });
    return snapshot;
}

std::vector<std::shared_ptr<DuplicatesHeap>> computeBiggestHeaps(const HeapsSnapshot& snapshot,
                                                                 std::size_t maxResultCount) {
    if (maxResultCount == 0)
        return {};
    std::vector<const HeapsFolderEntry*> folders;
    for (const HeapsFolderEntry& folder : snapshot.folders)
        folders.push_back(&folder);
    // Equal sizes by path: the folder met first decides which of a pair's folders is named
    // first.
    std::sort(folders.begin(), folders.end(), [](const auto* a, const auto* b) {
        return a->allDuplicatesSize != b->allDuplicatesSize
                   ? a->allDuplicatesSize > b->allDuplicatesSize
                   : a->path < b->path;
    });

    // Folders are met biggest first; once more than enough heaps are kept, nothing smaller
    // than the last place kept can enter any more, so smaller folders and heaps are skipped.
    // Heaps tied with the last place stay, up to as many again as were asked for: all pairs
    // of a few hundred copies of one folder may tie, and an answer of every pair would help
    // nobody. Each pair is kept once, whichever of its folders is met first.
    const std::size_t limit = 2 * maxResultCount;
    std::vector<Candidate> result;
    std::unordered_set<std::pair<const void*, const void*>, PairHash> kept;
    std::uint64_t threshold = 0;
    FolderPaths paths;
    const BiggestFirst order(paths);
    // The heaps before `sorted` are in order from the last trim: only those met since are
    // sorted, then merged in behind their equals, as one stable sort of all would place them.
    std::size_t sorted = 0;
    const auto sortAll = [&] {
        const auto middle = result.begin() + std::ptrdiff_t(sorted);
        std::stable_sort(middle, result.end(), order);
        std::inplace_merge(result.begin(), middle, result.end(), order);
        sorted = result.size();
    };
    const auto trim = [&] {
        sortAll();
        threshold = result[maxResultCount - 1].heap->halfSize;
        while (!result.empty() && result.back().heap->halfSize < threshold)
            result.pop_back();
        if (result.size() > limit)
            result.resize(limit);
        sorted = result.size();
    };
    for (const HeapsFolderEntry* folder : folders) {
        if (folder->allDuplicatesSize < threshold)
            continue;
        for (const HeapEntry& heap : folder->heaps) {
            if (heap.halfSize < threshold)
                continue;
            const void* a = heap.mainFolder;
            const void* b = heap.secondFolder;
            if (kept.insert(a < b ? std::pair(a, b) : std::pair(b, a)).second)
                result.push_back({&heap});
        }
        if (result.size() > limit)
            trim();
    }
    if (result.size() > maxResultCount)
        trim();
    sortAll();
    return heapsOf(result, result.size());
}

std::vector<std::shared_ptr<DuplicatesHeap>>
computeEasyForRemoveHeaps(const HeapsSnapshot& snapshot, std::size_t maxResultCount) {
    // A folder that forms exactly one heap; a pair of folders that each form only their heap
    // with each other is counted once.
    std::unordered_map<std::uint64_t, std::size_t> candidateOfFolder;
    std::vector<Candidate> candidates;
    // By path, so that the folder of a pair met first, whose heap is kept, is the same on
    // every run.
    std::vector<const HeapsFolderEntry*> folders;
    for (const HeapsFolderEntry& folder : snapshot.folders) {
        if (folder.heapCount == 1 && !folder.heaps.empty())
            folders.push_back(&folder);
    }
    std::sort(folders.begin(), folders.end(),
              [](const auto* a, const auto* b) { return a->path < b->path; });
    for (const HeapsFolderEntry* folder : folders) {
        const HeapEntry& heap = folder->heaps.front();
        const auto partner = candidateOfFolder.find(heap.secondFolderID);
        if (partner != candidateOfFolder.end() && candidates[partner->second].heap->sameAs(heap))
            continue;
        const auto own = candidateOfFolder.find(heap.mainFolderID);
        if (own != candidateOfFolder.end()) {
            candidates[own->second] = {&heap};
        } else {
            candidateOfFolder.emplace(heap.mainFolderID, candidates.size());
            candidates.push_back({&heap});
        }
    }
    if (candidates.empty())
        return computeBiggestHeaps(snapshot, maxResultCount);
    FolderPaths paths;
    std::stable_sort(candidates.begin(), candidates.end(), BiggestFirst(paths));
    return heapsOf(candidates, maxResultCount);
}

} // namespace OverviewCalculations
