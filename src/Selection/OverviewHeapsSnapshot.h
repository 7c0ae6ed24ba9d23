#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DuplicatesContainer;
class DuplicatesHeap;
class FolderSystemItem;

namespace OverviewCalculations {

// What the heap calculations read of a result, taken on the main thread: per folder of the
// heaps' folder table, its total duplicate size and the heaps of its heaps group with their
// half sizes and folders. The worker reads nothing else.
struct HeapEntry {
    std::shared_ptr<DuplicatesHeap> heap;
    std::uint64_t halfSize = 0;
    const FolderSystemItem* mainFolder = nullptr;
    const FolderSystemItem* secondFolder = nullptr;
    std::uint64_t mainFolderID = 0;
    std::uint64_t secondFolderID = 0;

    // The same two folders, in either order.
    bool sameAs(const HeapEntry& other) const {
        return (mainFolder == other.mainFolder && secondFolder == other.secondFolder) ||
               (mainFolder == other.secondFolder && secondFolder == other.mainFolder);
    }
};

struct HeapsFolderEntry {
    // The folder's path, as the heaps' folder table knows it.
    QByteArray path;
    std::uint64_t allDuplicatesSize = 0;
    // The biggest heaps of the folder's heaps group (none without one), in the group's order
    // among equal sizes, at most the snapshot's count per folder: no heap further down a
    // folder's list can be among that many biggest heaps of all.
    std::vector<HeapEntry> heaps;
    // The number of heaps in the folder's heaps group.
    std::size_t heapCount = 0;
};

struct HeapsSnapshot {
    std::shared_ptr<DuplicatesContainer> container;
    // In the folder table's order, a hash map's, which changes from run to run: the
    // calculations order them by path where the order shows.
    std::vector<HeapsFolderEntry> folders;
};

// Main thread. An empty snapshot for no container or a container without heaps. Keeps the
// `heapsPerFolder` biggest heaps of each folder (twice the count an answer asks for, so
// that ties with its last place are not lost): a result of a few hundred copies of one
// folder has a heap for every pair, far more than the answers need.
std::shared_ptr<HeapsSnapshot>
takeHeapsSnapshot(const std::shared_ptr<DuplicatesContainer>& container,
                  std::size_t heapsPerFolder = 20);

// Any thread; reads only the snapshot (and the paths of its heaps' folders, which never
// change). The biggest heaps, each pair once, with the heaps tied with the last place, up to
// twice `maxResultCount` in all. Heaps of equal size come in the order of their folders'
// paths, so a list shown twice never swaps them.
std::vector<std::shared_ptr<DuplicatesHeap>> computeBiggestHeaps(const HeapsSnapshot& snapshot,
                                                                 std::size_t maxResultCount);
std::vector<std::shared_ptr<DuplicatesHeap>>
computeEasyForRemoveHeaps(const HeapsSnapshot& snapshot, std::size_t maxResultCount);

} // namespace OverviewCalculations
