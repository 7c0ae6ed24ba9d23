#pragma once

#include <QString>

#include <cstdint>

// A count as every text of the application writes it: its digits in groups of three,
// separated by a space ("1 234 567"), as the scan's counts have always been written.
namespace CountText {

inline QString grouped(std::uint64_t count) {
    QString digits = QString::number(count);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

} // namespace CountText
