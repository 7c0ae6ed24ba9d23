#pragma once

#include <QStringView>

#include <cstdint>
#include <vector>

// Puts many texts in order fast where they share long beginnings (names such as "IMG_0001",
// "IMG_0002", ...), for the group list's name and path orders: a three-way radix quicksort
// that reads each text a few code units at a time and never compares two texts again from
// their first letter. The order is QStringView::compare's (UTF-16 code units, a text before
// any longer text it begins), and equal texts stay in the order of their numbers. Work is
// about n log n plus the letters that tell the texts apart, whatever the input; the
// memory is one small record per text. Runs on the calling thread.
namespace TextOrder {

struct Keyed {
    QStringView text;
    std::uint32_t index = 0;
};

// Sorts |keyed| A to Z (|aToZ|) or Z to A; equal texts by index, smallest first, either way.
void sort(std::vector<Keyed>& keyed, bool aToZ);

} // namespace TextOrder
