#include "Browser/GroupList/TextOrder.h"

#include <algorithm>
#include <utility>

namespace {

// Three code units side by side in 17 bits each, every unit stored plus one and the end of
// the text as 0, so that comparing two chunks as numbers compares those units as
// QStringView::compare does (a text that ends comes first).
constexpr std::size_t kUnits = 3;
constexpr int kBits = 17;
constexpr std::uint64_t kUnitMask = (std::uint64_t(1) << kBits) - 1;

struct Item {
    std::uint64_t chunk = 0;
    const char16_t* data = nullptr;
    std::uint32_t length = 0;
    std::uint32_t index = 0;
};

std::uint64_t chunkAt(const Item& item, std::size_t depth) {
    std::uint64_t chunk = 0;
    for (std::size_t unit = 0; unit < kUnits; ++unit) {
        const std::size_t at = depth + unit;
        const std::uint64_t value = at < item.length ? std::uint64_t(item.data[at]) + 1 : 0;
        chunk = chunk << kBits | value;
    }
    return chunk;
}

// The texts of an equal chunk that holds their end are equal throughout.
bool endsIn(std::uint64_t chunk) {
    return (chunk & kUnitMask) == 0;
}

// Whole order of two items whose texts agree before |depth| and whose chunks at |depth|
// are loaded.
bool before(const Item& a, const Item& b, std::size_t depth) {
    if (a.chunk != b.chunk)
        return a.chunk < b.chunk;
    if (!endsIn(a.chunk)) {
        const std::size_t from = depth + kUnits;
        const int order = QStringView(a.data + from, a.length - from)
                              .compare(QStringView(b.data + from, b.length - from));
        if (order != 0)
            return order < 0;
    }
    return a.index < b.index;
}

void sortItems(std::vector<Item>& items) {
    struct Range {
        std::size_t lo;
        std::size_t hi;
        std::size_t depth;
        bool loaded;
    };
    // Small ranges are finished by insertion.
    constexpr std::size_t kSmall = 12;
    std::vector<Range> ranges{{0, items.size(), 0, false}};
    // The pivot is drawn, not taken from fixed places, so that no order of names makes the
    // partitions lopsided every time.
    std::uint64_t draw = 0x9E3779B97F4A7C15u;
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        const std::size_t size = range.hi - range.lo;
        if (size < 2)
            continue;
        if (!range.loaded)
            for (std::size_t i = range.lo; i < range.hi; ++i)
                items[i].chunk = chunkAt(items[i], range.depth);
        if (size <= kSmall) {
            for (std::size_t i = range.lo + 1; i < range.hi; ++i)
                for (std::size_t j = i; j > range.lo && before(items[j], items[j - 1], range.depth);
                     --j)
                    std::swap(items[j], items[j - 1]);
            continue;
        }
        draw ^= draw << 13;
        draw ^= draw >> 7;
        draw ^= draw << 17;
        const std::uint64_t pivot = items[range.lo + draw % size].chunk;
        std::size_t less = range.lo;
        std::size_t at = range.lo;
        std::size_t greater = range.hi;
        while (at < greater) {
            if (items[at].chunk < pivot)
                std::swap(items[less++], items[at++]);
            else if (items[at].chunk > pivot)
                std::swap(items[at], items[--greater]);
            else
                ++at;
        }
        ranges.push_back({range.lo, less, range.depth, true});
        ranges.push_back({greater, range.hi, range.depth, true});
        if (endsIn(pivot))
            std::sort(items.begin() + std::ptrdiff_t(less), items.begin() + std::ptrdiff_t(greater),
                      [](const Item& a, const Item& b) { return a.index < b.index; });
        else
            ranges.push_back({less, greater, range.depth + kUnits, false});
    }
}

} // namespace

namespace TextOrder {

void sort(std::vector<Keyed>& keyed, bool aToZ) {
    std::vector<Item> items;
    items.reserve(keyed.size());
    for (const Keyed& k : keyed)
        items.push_back({0, k.text.utf16(), std::uint32_t(k.text.size()), k.index});
    sortItems(items);
    for (std::size_t i = 0; i < items.size(); ++i)
        keyed[i] = {QStringView(items[i].data, qsizetype(items[i].length)), items[i].index};
    if (aToZ)
        return;
    // Z to A: the whole order turned round, then each run of equal texts turned back, so
    // that equal texts keep their numbers' order.
    std::reverse(keyed.begin(), keyed.end());
    for (std::size_t from = 0; from < keyed.size();) {
        std::size_t to = from + 1;
        while (to < keyed.size() && keyed[to].text == keyed[from].text)
            ++to;
        std::reverse(keyed.begin() + std::ptrdiff_t(from), keyed.begin() + std::ptrdiff_t(to));
        from = to;
    }
}

} // namespace TextOrder
