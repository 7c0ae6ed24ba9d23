#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A set of shared objects that remembers the order in which they were added, with
// constant-time add, membership test and removal. Removal leaves a hole that the next
// read of the whole list closes, so removing many members one by one (a clean-up over
// hundreds of thousands of groups) stays linear. A set that never grew past a few
// entries has no index and is searched in order: most sets (a group's two to four copies,
// a heap's groups) are that small, and a hash index would cost more than its members.
// Not thread-safe; not even const reads are, since they may close holes.
template <typename T>
class OrderedSet final {
public:
    using Pointer = std::shared_ptr<T>;

    OrderedSet() = default;
    OrderedSet(const OrderedSet& other) : m_items(other.m_items), m_table(copyOfTable(other)) {}
    OrderedSet(OrderedSet&& other) noexcept = default;
    OrderedSet& operator=(const OrderedSet& other) {
        if (this != &other) {
            OrderedSet copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    OrderedSet& operator=(OrderedSet&& other) noexcept {
        if (this != &other) {
            m_items = std::move(other.m_items);
            m_table = std::move(other.m_table);
            // A moved-from vector is left empty in practice but not by the standard.
            other.m_items.clear();
        }
        return *this;
    }

    // Adds `object` at the end; answers false when it was already a member or is null.
    bool add(Pointer object) { return add(std::move(object), kLinearLimit); }
    // The same, with the set searched in order until it holds `linearLimit` entries: for the
    // many sets that are seldom searched, where the index would cost more than it saves.
    bool add(Pointer object, std::size_t linearLimit) {
        if (!object || contains(object.get())) {
            return false;
        }
        if (!hasIndex() && m_items.size() >= linearLimit) {
            compact();
            if (m_items.size() >= linearLimit) {
                buildIndex(m_items.size() + 1);
            }
        }
        if (m_items.size() == m_items.capacity() && m_items.size() >= kGrowByHalfFrom) {
            // By half rather than by double: a scan keeps thousands of sets that grow one
            // member at a time (each folder's copies and groups), and on average a quarter of a
            // doubled list is empty room, against a sixth when it grows by half.
            m_items.reserve(m_items.size() + m_items.size() / 2);
        }
        m_items.push_back(std::move(object));
        if (hasIndex()) {
            if (size() * 4 > slotCount() * 3) {
                buildIndex(size());
            } else {
                insertSlot(std::uint32_t(m_items.size() - 1));
            }
        }
        return true;
    }

    void reserve(std::size_t count) { m_items.reserve(m_items.size() + count); }

    // Removes `object`; answers false when it was not a member.
    bool remove(const T* object) {
        const std::size_t at = placeOf(object);
        if (at == kNowhere) {
            return false;
        }
        if (hasIndex()) {
            eraseSlotOf(at);
        }
        m_items[at].reset();
        if (!m_table) {
            m_table = makeTable(0);
        }
        ++m_table[kHoles];
        return true;
    }

    bool contains(const T* object) const { return placeOf(object) != kNowhere; }
    // The place of `object` in items(), or size() when it is not a member.
    std::size_t indexOf(const T* object) const {
        compact();
        const std::size_t at = placeOf(object);
        return at == kNowhere ? m_items.size() : at;
    }
    std::size_t size() const { return m_items.size() - holes(); }
    bool empty() const { return size() == 0; }

    // The members in the order they were added.
    const std::vector<Pointer>& items() const {
        compact();
        return m_items;
    }

    // The earliest member still present. Amortised constant time even while members are
    // removed from the front one by one (a group letting all its copies go).
    Pointer first() const {
        if (holes() == 0) {
            return m_items.empty() ? Pointer() : m_items.front();
        }
        std::uint32_t& firstLive = m_table[kFirstLive];
        while (firstLive < m_items.size() && !m_items[firstLive]) {
            ++firstLive;
        }
        return firstLive < m_items.size() ? m_items[firstLive] : Pointer();
    }

    void clear() {
        m_items.clear();
        m_table.reset();
    }

private:
    // Past this many entries (holes included) the set keeps a hash index.
    static constexpr std::size_t kLinearLimit = 12;
    // Below this many members the list grows as a vector does.
    static constexpr std::size_t kGrowByHalfFrom = 8;
    static constexpr std::size_t kNowhere = std::size_t(-1);
    static constexpr std::uint32_t kEmptySlot = 0;
    // The table's header: the index's size as a power of two (0 without index), the number
    // of holes in m_items, and the place before which every entry is a hole. The slots of the
    // index follow.
    static constexpr std::size_t kSlotBits = 0, kHoles = 1, kFirstLive = 2, kHeader = 3;

    // The index is a table of places in m_items (each stored plus one, so that zero marks an
    // empty slot), found by the member's address and open addressing: four bytes a slot, at
    // most three quarters full. A node-based map cost about forty bytes a member, and a scan
    // of a million files keeps hundreds of thousands of indexed members (a category's groups,
    // each folder's copies and groups). The header shares its allocation, so that a set
    // without index and without holes (a group's copies, most of a scan's sets) is a list
    // and one null pointer.
    unsigned slotBits() const { return m_table ? unsigned(m_table[kSlotBits]) : 0; }
    bool hasIndex() const { return slotBits() != 0; }
    std::size_t holes() const { return m_table ? m_table[kHoles] : 0; }
    std::size_t slotCount() const { return std::size_t(1) << slotBits(); }
    std::uint32_t* slotTable() const { return m_table.get() + kHeader; }
    static std::unique_ptr<std::uint32_t[]> makeTable(unsigned bits) {
        // Value-initialised: an empty header, every slot empty.
        return std::make_unique<std::uint32_t[]>(kHeader + (bits ? std::size_t(1) << bits : 0));
    }
    std::size_t homeOf(const T* object) const {
        return std::size_t(
            (std::uint64_t(reinterpret_cast<std::uintptr_t>(object)) * 0x9E3779B97F4A7C15ull) >>
            (64 - slotBits()));
    }
    static std::unique_ptr<std::uint32_t[]> copyOfTable(const OrderedSet& other) {
        if (!other.m_table) {
            return nullptr;
        }
        const std::size_t length = kHeader + (other.hasIndex() ? other.slotCount() : 0);
        auto table = std::make_unique<std::uint32_t[]>(length);
        std::copy(other.m_table.get(), other.m_table.get() + length, table.get());
        return table;
    }

    // Where `object` stands in m_items now (holes included), or kNowhere.
    std::size_t placeOf(const T* object) const {
        if (!object) {
            return kNowhere;
        }
        if (hasIndex()) {
            const std::uint32_t* table = slotTable();
            const std::size_t mask = slotCount() - 1;
            for (std::size_t slot = homeOf(object);; slot = (slot + 1) & mask) {
                const std::uint32_t entry = table[slot];
                if (entry == kEmptySlot) {
                    return kNowhere;
                }
                if (m_items[entry - 1].get() == object) {
                    return entry - 1;
                }
            }
        }
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].get() == object) {
                return i;
            }
        }
        return kNowhere;
    }

    void insertSlot(std::uint32_t place) const {
        std::uint32_t* table = slotTable();
        const std::size_t mask = slotCount() - 1;
        std::size_t slot = homeOf(m_items[place].get());
        while (table[slot] != kEmptySlot) {
            slot = (slot + 1) & mask;
        }
        table[slot] = place + 1;
    }

    // Empties the slot of the member at `place` and moves later entries of its run back, so
    // that every lookup still meets its entry before an empty slot.
    void eraseSlotOf(std::size_t place) {
        std::uint32_t* table = slotTable();
        const std::size_t mask = slotCount() - 1;
        std::size_t hole = homeOf(m_items[place].get());
        while (table[hole] != place + 1) {
            hole = (hole + 1) & mask;
        }
        for (std::size_t next = (hole + 1) & mask; table[next] != kEmptySlot;
             next = (next + 1) & mask) {
            const std::size_t home = homeOf(m_items[table[next] - 1].get());
            // The entry at `next` may move into the hole unless its home lies cyclically
            // after the hole and at or before `next`.
            const bool homeBetween =
                hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!homeBetween) {
                table[hole] = table[next];
                hole = next;
            }
        }
        table[hole] = kEmptySlot;
    }

    // A new index of the members (holes are skipped), with room for `members`; the holes
    // and the first live place are kept.
    void buildIndex(std::size_t members) const {
        unsigned bits = 4;
        while ((std::size_t(1) << bits) * 3 < members * 4) {
            ++bits;
        }
        auto table = makeTable(bits);
        if (m_table) {
            table[kHoles] = m_table[kHoles];
            table[kFirstLive] = m_table[kFirstLive];
        }
        table[kSlotBits] = bits;
        m_table = std::move(table);
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i]) {
                insertSlot(std::uint32_t(i));
            }
        }
    }

    void compact() const {
        if (holes() == 0) {
            return;
        }
        std::size_t next = 0;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (!m_items[i]) {
                continue;
            }
            if (next != i) {
                m_items[next] = std::move(m_items[i]);
            }
            ++next;
        }
        m_items.resize(next);
        if (hasIndex()) {
            // Every place moved: the index is made again, at the size the members need now.
            m_table[kHoles] = 0;
            m_table[kFirstLive] = 0;
            buildIndex(next);
        } else {
            m_table.reset();
        }
    }

    mutable std::vector<Pointer> m_items;
    // Only sets that grew past kLinearLimit or have holes have one.
    mutable std::unique_ptr<std::uint32_t[]> m_table;
};
