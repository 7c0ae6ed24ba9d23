#pragma once

#include "FileTree/DuplicatesCategoryType.h"

#include <array>
#include <atomic>
#include <cstdint>

// The counters of one scan that the scan screen shows: what the walk saw, what the comparison
// found per category, the folder stages' progress and the heaps' sizes. The stages write them
// on their own queues while the screen polls them on the main thread, so every one is atomic.
// Slots are by category type; a type that is no category (the hidden one) is never counted.
struct ScanCounters {
    using Sizes = std::array<std::atomic<uint64_t>, DuplicatesCategoryTypes::kCount>;

    // Every file the walk delivered.
    std::atomic<uint64_t> m_nCountOfScannedFiles{0};
    // The files the size filter took to compare (less, at its end, those it never compared).
    std::atomic<uint64_t> m_nCountOfCheckedFiles{0};
    std::atomic<uint64_t> m_nCountOfPossibleDuplicates{0};
    Sizes m_arrPossibleDuplicatesSizes{};
    std::atomic<uint64_t> m_nCountOfActualDuplicates{0};
    std::atomic<uint64_t> m_nCountOfSmallDuplicatesInHeaps{0};
    Sizes m_arrActualDuplicatesSizes{};
    // Per category: whether the comparison has finished its files.
    std::array<std::atomic<bool>, DuplicatesCategoryTypes::kCount> m_arrSearchDuplicatesStates{};
    std::atomic<uint64_t> m_nActualHeapsSize{0};
    std::atomic<uint64_t> m_nPossibleHeapsSize{0};
    std::atomic<float> m_nDuplicatesFilesFilterProgress{0};
    std::atomic<float> m_nDuplicatesFolderFilterProgress{0};
    std::atomic<uint64_t> m_nCountOfCheckedFolders{0};
    std::atomic<uint64_t> m_nCountOfCheckedFoldersInHeaps{0};
    std::atomic<float> m_nHeapsFilterProgress{0};

    // The folders checked by the identical-folder stage and by the heaps' validation.
    uint64_t getCountOfCheckedFolders() const;
    // The larger of the possible size and the size found so far: the found size can pass an
    // estimate that was made before the comparison ended.
    uint64_t getPossibleDuplicatesSizeOfType(int type) const;
    // The copies found by the comparison and by the small-items pass.
    uint64_t getCountOfActualDuplicates() const;
    uint64_t getActualDuplicatesSizeOfType(int type) const;
    uint64_t getPossibleHeapsSize() const;
    // Whether the comparison has finished the files of `type`.
    bool isSearchFinishedOfType(int type) const;
    // Full once the heaps' validation has begun.
    float getDuplicatesFoldersFilterProgress() const;

    void setPossibleDuplicateSizeOfType(uint64_t size, int type);
    void setDuplicateSizeOfType(uint64_t size, int type);
    void addPossibleDuplicatesSizeOfType(uint64_t size, int type);
    void addDuplicateSizeOfType(uint64_t size, int type);
    void setSearchFinishedOfType(int type);
};
