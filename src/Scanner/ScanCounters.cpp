/*
 * Reads and writes the scan counters, each accessor guarding the category slot: a type that is no
 * category reads as 0 and is never written. Several getters merge two counters, by sum or by the
 * larger value, so the screen sees one figure per stage.
 */
#include "Scanner/ScanCounters.h"

#include <algorithm>
#include <cstddef>

uint64_t ScanCounters::getCountOfCheckedFolders() const {
    return m_nCountOfCheckedFolders.load() + m_nCountOfCheckedFoldersInHeaps.load();
}

uint64_t ScanCounters::getPossibleDuplicatesSizeOfType(int type) const {
    if (!DuplicatesCategoryTypes::isCategory(type))
        return 0;
    // The possible size is an estimate, and a found size above it wins: possible 100 with found
    // 150 reads 150.
    return std::max(m_arrPossibleDuplicatesSizes[size_t(type)].load(),
                    m_arrActualDuplicatesSizes[size_t(type)].load());
}

uint64_t ScanCounters::getCountOfActualDuplicates() const {
    return m_nCountOfActualDuplicates.load() + m_nCountOfSmallDuplicatesInHeaps.load();
}

uint64_t ScanCounters::getActualDuplicatesSizeOfType(int type) const {
    return DuplicatesCategoryTypes::isCategory(type)
               ? m_arrActualDuplicatesSizes[size_t(type)].load()
               : 0;
}

uint64_t ScanCounters::getPossibleHeapsSize() const {
    return std::max(m_nPossibleHeapsSize.load(), m_nActualHeapsSize.load());
}

bool ScanCounters::isSearchFinishedOfType(int type) const {
    return DuplicatesCategoryTypes::isCategory(type) &&
           m_arrSearchDuplicatesStates[size_t(type)].load();
}

float ScanCounters::getDuplicatesFoldersFilterProgress() const {
    // Any heaps progress above zero means the identical-folder stage is over, so its bar shows
    // full.
    if (m_nHeapsFilterProgress.load() > 0)
        return 1.0f;
    return m_nDuplicatesFolderFilterProgress.load();
}

void ScanCounters::setPossibleDuplicateSizeOfType(uint64_t size, int type) {
    if (DuplicatesCategoryTypes::isCategory(type))
        m_arrPossibleDuplicatesSizes[size_t(type)].store(size);
}

void ScanCounters::setDuplicateSizeOfType(uint64_t size, int type) {
    if (DuplicatesCategoryTypes::isCategory(type))
        m_arrActualDuplicatesSizes[size_t(type)].store(size);
}

void ScanCounters::addPossibleDuplicatesSizeOfType(uint64_t size, int type) {
    if (DuplicatesCategoryTypes::isCategory(type))
        setPossibleDuplicateSizeOfType(getPossibleDuplicatesSizeOfType(type) + size, type);
}

void ScanCounters::addDuplicateSizeOfType(uint64_t size, int type) {
    // A plain atomic addition to the found size, unlike the possible size, which is rebuilt
    // through the getter.
    if (DuplicatesCategoryTypes::isCategory(type))
        m_arrActualDuplicatesSizes[size_t(type)].fetch_add(size);
}

void ScanCounters::setSearchFinishedOfType(int type) {
    if (DuplicatesCategoryTypes::isCategory(type))
        m_arrSearchDuplicatesStates[size_t(type)].store(true);
}
