#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Puts the group list's number keys (sizes, counts, selected counts) in order for its number
// orders: a radix sort, a few passes over the keys with no comparison, where a comparison
// sort of a few hundred thousand groups takes tens of milliseconds. Only the bytes in which
// the keys differ take a pass (sizes below a terabyte leave the top three alone). Runs on
// the calling thread.
namespace NumberOrder {

using Keyed = std::pair<std::uint64_t, std::uint32_t>; // key, index

// Sorts |keyed| largest key first (|largestFirst|) or smallest first; equal keys by index,
// smallest first, either way.
void sort(std::vector<Keyed>& keyed, bool largestFirst);

} // namespace NumberOrder
