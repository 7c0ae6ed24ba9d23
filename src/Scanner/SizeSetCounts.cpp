/*
 * Counts files under each (slot, size) pair in one flat table with linear probing, where a count
 * of 0 marks a free place. add keeps the table at most half full, placeOf answers either the
 * pair's place or the first free place after its hash, and find turns a free answer into npos.
 */
#include "Scanner/SizeSetCounts.h"

namespace {

constexpr std::size_t kFirstCapacity = 1024;

std::size_t mix(std::uint32_t slot, std::uint64_t size) {
    std::uint64_t key =
        size * 0x9e3779b97f4a7c15ULL ^ (std::uint64_t(slot) + 1) * 0xc2b2ae3d27d4eb4fULL;
    key ^= key >> 29;
    return std::size_t(key);
}

} // namespace

std::size_t SizeSetCounts::placeOf(std::uint32_t slot, std::uint64_t size) const {
    const std::size_t mask = m_entries.size() - 1;
    // The table size is always 1024 doubled some number of times, so `& mask` wraps like a modulo;
    // the loop ends because add never lets the table pass half full.
    for (std::size_t place = mix(slot, size) & mask;; place = (place + 1) & mask) {
        const Entry& entry = m_entries[place];
        if (entry.count == 0 || (entry.size == size && entry.slot == slot))
            return place;
    }
}

std::uint32_t SizeSetCounts::add(std::uint32_t slot, std::uint64_t size) {
    // At most half full, so a search always meets a free place soon.
    if (2 * (m_used + 1) > m_entries.size())
        grow();
    Entry& entry = m_entries[placeOf(slot, size)];
    if (entry.count == 0) {
        entry.size = size;
        entry.slot = slot;
        ++m_used;
    }
    return ++entry.count;
}

std::size_t SizeSetCounts::find(std::uint32_t slot, std::uint64_t size) const {
    // Before the first add the table has no places and mask would underflow, so nothing is probed.
    if (m_entries.empty())
        return npos;
    const std::size_t place = placeOf(slot, size);
    return m_entries[place].count == 0 ? npos : place;
}

void SizeSetCounts::grow() {
    std::vector<Entry> old = std::move(m_entries);
    // Places depend on the mask, so every live entry is placed again. For example, adding a 513th
    // set to 1024 places gives 2·513 = 1026 > 1024, which makes 2048 places.
    m_entries.assign(old.empty() ? kFirstCapacity : 2 * old.size(), Entry{});
    for (const Entry& entry : old) {
        if (entry.count != 0)
            m_entries[placeOf(entry.slot, entry.size)] = entry;
    }
}
