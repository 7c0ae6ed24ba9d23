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
    OrderedSet(const OrderedSet& other)
        : m_items(other.m_items), m_slots(copyOfSlots(other)), m_slotBits(other.m_slotBits),
          m_count(other.m_count), m_holes(other.m_holes), m_firstLive(other.m_firstLive) {}
    OrderedSet(OrderedSet&& other) noexcept
        : m_items(std::move(other.m_items)), m_slots(std::move(other.m_slots)),
          m_slotBits(std::exchange(other.m_slotBits, 0)), m_count(std::exchange(other.m_count, 0)),
          m_holes(std::exchange(other.m_holes, 0)),
          m_firstLive(std::exchange(other.m_firstLive, 0)) {}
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
            m_slots = std::move(other.m_slots);
            m_slotBits = std::exchange(other.m_slotBits, 0);
            m_count = std::exchange(other.m_count, 0);
            m_holes = std::exchange(other.m_holes, 0);
            m_firstLive = std::exchange(other.m_firstLive, 0);
        }
        return *this;
    }

    // Adds `object` at the end; answers false when it was already a member or is null.
    bool add(Pointer object) {
        if (!object || contains(object.get())) {
            return false;
        }
        if (!m_slots && m_items.size() >= kLinearLimit) {
            compact();
            if (m_items.size() >= kLinearLimit) {
                buildIndex(m_items.size() + 1);
            }
        }
        m_items.push_back(std::move(object));
        ++m_count;
        if (m_slots) {
            if (std::size_t(m_count) * 4 > slotCount() * 3) {
                buildIndex(m_count);
            } else {
                insertSlot(std::uint32_t(m_items.size() - 1));
            }
        }
        return true;
    }

    // Room for `count` more members without growing the list again (the index, when there is
    // one, grows as it needs).
    void reserve(std::size_t count) { m_items.reserve(m_items.size() + count); }

    // Answers false when `object` was not a member.
    bool remove(const T* object) {
        const std::size_t at = placeOf(object);
        if (at == kNowhere) {
            return false;
        }
        if (m_slots) {
            eraseSlotOf(at);
        }
        m_items[at].reset();
        ++m_holes;
        --m_count;
        return true;
    }

    bool contains(const T* object) const { return placeOf(object) != kNowhere; }
    // The place of `object` in items(), or size() when it is no member.
    std::size_t indexOf(const T* object) const {
        compact();
        const std::size_t at = placeOf(object);
        return at == kNowhere ? m_items.size() : at;
    }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // The members in the order they were added.
    const std::vector<Pointer>& items() const {
        compact();
        return m_items;
    }

    // The earliest member still present. Amortised constant time even while members are
    // removed from the front one by one (a group letting all its copies go).
    Pointer first() const {
        while (m_firstLive < m_items.size() && !m_items[m_firstLive]) {
            ++m_firstLive;
        }
        return m_firstLive < m_items.size() ? m_items[m_firstLive] : Pointer();
    }

    void clear() {
        m_items.clear();
        m_slots.reset();
        m_slotBits = 0;
        m_count = 0;
        m_holes = 0;
        m_firstLive = 0;
    }

private:
    // Past this many entries (holes included) the set keeps a hash index.
    static constexpr std::size_t kLinearLimit = 12;
    static constexpr std::size_t kNowhere = std::size_t(-1);
    static constexpr std::uint32_t kEmptySlot = 0;

    // The index is a table of places in m_items (each stored plus one, so that zero marks an
    // empty slot), found by the member's address and open addressing: four bytes a slot, at
    // most three quarters full. A node-based map cost about forty bytes a member, and a scan
    // of a million files keeps hundreds of thousands of indexed members (a category's groups,
    // each folder's copies and groups).
    std::size_t slotCount() const { return std::size_t(1) << m_slotBits; }
    std::size_t homeOf(const T* object) const {
        return std::size_t(
            (std::uint64_t(reinterpret_cast<std::uintptr_t>(object)) * 0x9E3779B97F4A7C15ull) >>
            (64 - m_slotBits));
    }
    static std::unique_ptr<std::uint32_t[]> copyOfSlots(const OrderedSet& other) {
        if (!other.m_slots) {
            return nullptr;
        }
        auto table = std::make_unique<std::uint32_t[]>(other.slotCount());
        std::copy(other.m_slots.get(), other.m_slots.get() + other.slotCount(), table.get());
        return table;
    }

    // Where `object` stands in m_items now (holes included), or kNowhere.
    std::size_t placeOf(const T* object) const {
        if (!object) {
            return kNowhere;
        }
        if (m_slots) {
            const std::size_t mask = slotCount() - 1;
            for (std::size_t slot = homeOf(object);; slot = (slot + 1) & mask) {
                const std::uint32_t entry = m_slots[slot];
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
        const std::size_t mask = slotCount() - 1;
        std::size_t slot = homeOf(m_items[place].get());
        while (m_slots[slot] != kEmptySlot) {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = place + 1;
    }

    // Empties the slot of the member at `place` and moves later entries of its run back, so
    // that every lookup still meets its entry before an empty slot.
    void eraseSlotOf(std::size_t place) {
        const std::size_t mask = slotCount() - 1;
        std::size_t hole = homeOf(m_items[place].get());
        while (m_slots[hole] != place + 1) {
            hole = (hole + 1) & mask;
        }
        for (std::size_t next = (hole + 1) & mask; m_slots[next] != kEmptySlot;
             next = (next + 1) & mask) {
            const std::size_t home = homeOf(m_items[m_slots[next] - 1].get());
            // The entry at `next` may move into the hole unless its home lies cyclically
            // after the hole and at or before `next`.
            const bool homeBetween =
                hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!homeBetween) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = kEmptySlot;
    }

    // A new index of the members (holes are skipped), with room for `members`.
    void buildIndex(std::size_t members) const {
        unsigned bits = 4;
        while ((std::size_t(1) << bits) * 3 < members * 4) {
            ++bits;
        }
        m_slotBits = bits;
        m_slots = std::make_unique<std::uint32_t[]>(slotCount());
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i]) {
                insertSlot(std::uint32_t(i));
            }
        }
    }

    void compact() const {
        if (m_holes == 0) {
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
        m_holes = 0;
        m_firstLive = 0;
        if (m_slots) {
            // Every place moved: the index is made again, at the size the members need now.
            buildIndex(m_count);
        }
    }

    mutable std::vector<Pointer> m_items;
    // Only sets that grew past kLinearLimit have one; an empty table would cost more than a
    // small set's members.
    mutable std::unique_ptr<std::uint32_t[]> m_slots;
    mutable std::uint32_t m_slotBits = 0;
    std::uint32_t m_count = 0;
    mutable std::uint32_t m_holes = 0;
    // Every entry before it is a hole.
    mutable std::uint32_t m_firstLive = 0;
};
