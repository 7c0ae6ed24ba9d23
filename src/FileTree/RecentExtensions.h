#pragma once

#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The answers for the short extensions met last, in a small table found by a cheap hash of
// their bytes. Filing asks something of every scanned file's extension, and the files of a
// folder mostly share a few, so most answers come from here instead of from hashing the
// extension for a real look-up. One table per thread or per owner: it takes no lock.
template <typename Value, std::size_t Slots = 64>
class RecentExtensions final {
public:
    // What `lookUp(extension)` answers, from the table when the extension is there; the
    // answer is kept for next time unless the extension is too long for a slot.
    template <typename LookUp>
    Value find(QByteArrayView extension, LookUp&& lookUp) {
        Slot* slot = nullptr;
        if (extension.size() <= kLength) {
            std::size_t hash = std::size_t(extension.size()) * 131;
            for (const char c : extension)
                hash = hash * 31 + static_cast<unsigned char>(c);
            slot = &m_slots[hash % Slots];
            // An empty extension may have no data pointer at all, which memcmp and memcpy
            // must not be given.
            if (slot->length == extension.size() &&
                (extension.isEmpty() ||
                 std::memcmp(slot->bytes, extension.data(), std::size_t(extension.size())) == 0))
                return slot->value;
        }
        const Value value = lookUp(extension);
        if (slot) {
            if (!extension.isEmpty())
                std::memcpy(slot->bytes, extension.data(), std::size_t(extension.size()));
            slot->length = std::int8_t(extension.size());
            slot->value = value;
        }
        return value;
    }

    // Forgets every answer (the question changed).
    void clear() { m_slots.fill(Slot{}); }

private:
    struct Slot {
        char bytes[15];
        std::int8_t length = -1;
        Value value{};
    };
    static constexpr qsizetype kLength = qsizetype(sizeof(Slot::bytes));
    std::array<Slot, Slots> m_slots{};
};
