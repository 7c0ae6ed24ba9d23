#include "Browser/GroupList/NumberOrder.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The order the list had with a comparison sort: the key, then the index.
std::vector<NumberOrder::Keyed> plainOrder(std::vector<NumberOrder::Keyed> keyed,
                                           bool largestFirst) {
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return largestFirst ? a.first > b.first : a.first < b.first;
        return a.second < b.second;
    });
    return keyed;
}

// Keys that differ in low, middle and top bytes alike, many of them equal (ties), with the
// extremes of the key range.
std::vector<NumberOrder::Keyed> mixedKeys(std::size_t n, quint32 seed) {
    QRandomGenerator random(seed);
    std::vector<NumberOrder::Keyed> keyed;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint64_t key = 0;
        switch (random.bounded(5)) {
        case 0:
            key = random.bounded(4); // few values: long runs of ties
            break;
        case 1:
            key = random.generate64();
            break;
        case 2:
            key = random.bounded(1u << 30) * 1000ull; // sizes
            break;
        case 3:
            key = ~std::uint64_t(0) - random.bounded(3);
            break;
        default:
            key = std::uint64_t(random.bounded(256)) << 56;
            break;
        }
        keyed.emplace_back(key, i);
    }
    return keyed;
}

} // namespace

TEST(NumberOrder, SortsAsTheComparisonSortInBothDirections) {
    struct Case {
        const char* name;
        std::vector<NumberOrder::Keyed> keyed;
    };
    std::vector<NumberOrder::Keyed> shuffled = mixedKeys(5000, 7);
    // Indices handed in any order still break ties smallest first.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one", {{42, 0}}},
        {"all equal", {{5, 0}, {5, 1}, {5, 2}, {5, 3}}},
        {"one byte apart", {{0x100, 0}, {0x1, 1}, {0x101, 2}, {0x1, 3}, {0x100, 4}}},
        {"mixed", mixedKeys(20000, 1)},
        {"indices out of order", shuffled},
    };
    for (const Case& c : cases)
        for (bool largestFirst : {true, false}) {
            std::vector<NumberOrder::Keyed> sorted = c.keyed;
            NumberOrder::sort(sorted, largestFirst);
            EXPECT_EQ(sorted, plainOrder(c.keyed, largestFirst))
                << c.name << (largestFirst ? ", largest first" : ", smallest first");
        }
}
