#pragma once

#include <cstdint>
#include <span>
#include <unordered_set>

class FileSystemItem;

// A file with several names (hard links) is one file: the copies of a folder group may hold
// names of one file, within one copy or across several, and the group's sizes then count
// it once. The names come from what the scan learnt of them (ScanTree::addOtherName).
namespace SharedFileBytes {

struct Repeated {
    // Over all the nodes: the bytes of each file met under more than one name, once for
    // every name beyond the first.
    std::uint64_t total = 0;
    // The same within the first node alone.
    std::uint64_t inFirst = 0;
};

// For `nodes` (copies of one group, none inside another). Reads only the folders that hold
// another name of a file; nothing at all while no tree of the process has met one. The
// thread that may read the nodes' tree.
Repeated repeatedBytes(std::span<const FileSystemItem* const> nodes);

// What removing `removed` (nodes none of which lies inside another) frees: the bytes of each
// file once, and only when every name the scan knows of it goes with them. A name whose file
// keeps another name elsewhere frees nothing (the cleaned figure counts so at the removal).
// Reads only the folders that hold another name of a file. The thread that may read the
// nodes' tree.
std::uint64_t freedBytes(std::span<const FileSystemItem* const> removed);

// Whether `name` lies at or below one of `nodes`.
bool isAtOrBelowAny(const FileSystemItem* name,
                    const std::unordered_set<const FileSystemItem*>& nodes);

} // namespace SharedFileBytes
