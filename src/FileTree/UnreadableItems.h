#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// What a scan could not read: how many folders and files, and the paths (bytes) of the first
// few of them, in the order they were met.
struct UnreadableItems {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    std::vector<QByteArray> paths;
    std::uint64_t count() const { return folders + files; }
};
