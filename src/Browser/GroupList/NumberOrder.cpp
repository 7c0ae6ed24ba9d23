#include "Browser/GroupList/NumberOrder.h"

#include <algorithm>
#include <array>

namespace NumberOrder {

void sort(std::vector<Keyed>& keyed, bool largestFirst) {
    // Equal keys keep the order they come in: the list hands its indices smallest first,
    // and anything else is put so first.
    if (!std::is_sorted(keyed.begin(), keyed.end(),
                        [](const Keyed& a, const Keyed& b) { return a.second < b.second; }))
        std::sort(keyed.begin(), keyed.end(),
                  [](const Keyed& a, const Keyed& b) { return a.second < b.second; });
    // Largest first is smallest first of the complemented keys.
    const std::uint64_t flip = largestFirst ? ~std::uint64_t(0) : 0;
    constexpr int kDigits = 8;
    std::array<std::array<std::size_t, 256>, kDigits> counts{};
    for (const Keyed& k : keyed) {
        const std::uint64_t key = k.first ^ flip;
        for (int d = 0; d < kDigits; ++d)
            ++counts[std::size_t(d)][(key >> (8 * d)) & 0xff];
    }
    std::vector<Keyed> other(keyed.size());
    for (int d = 0; d < kDigits; ++d) {
        auto& count = counts[std::size_t(d)];
        // A byte that every key shares leaves the order as it is.
        if (std::find(count.begin(), count.end(), keyed.size()) != count.end())
            continue;
        std::size_t next = 0;
        for (std::size_t& c : count)
            next += std::exchange(c, next);
        for (const Keyed& k : keyed)
            other[count[((k.first ^ flip) >> (8 * d)) & 0xff]++] = k;
        keyed.swap(other);
    }
}

} // namespace NumberOrder
