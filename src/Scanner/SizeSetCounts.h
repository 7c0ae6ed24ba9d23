#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How many files the filing has put under each (type slot, logical size), and later where
// each such set stands in the order of comparison. One flat table with open addressing: a
// map with a node per size and a list per set would allocate for nearly every file of a
// tree of a million files, on the one queue that files them all.
class SizeSetCounts final {
public:
    struct Entry {
        std::uint64_t size = 0;
        std::uint32_t slot = 0;
        // 0: the place is free.
        std::uint32_t count = 0;
    };

    // Counts one more file under (slot, size); answers how many the set holds now.
    std::uint32_t add(std::uint32_t slot, std::uint64_t size);
    // The set's place in the table, or npos when no file was counted under it.
    std::size_t find(std::uint32_t slot, std::uint64_t size) const;
    static constexpr std::size_t npos = std::size_t(-1);

    // Every place of the table, free ones included (count 0), for a walk over the sets.
    const std::vector<Entry>& places() const { return m_entries; }
    std::size_t setCount() const { return m_used; }

private:
    std::size_t placeOf(std::uint32_t slot, std::uint64_t size) const;
    void grow();

    std::vector<Entry> m_entries;
    std::size_t m_used = 0;
};
