/*
 * Adjusts byte totals for files with several names (hard links). repeatedBytes counts each file
 * met under more than one name below the nodes, once per extra name. freedBytes starts from the
 * nodes' own sizes and replaces each linked file's counted bytes with its size once, or with
 * nothing when a name stays outside. Both key files by the name standing for each, from
 * ScanTree::linkedNamesAt.
 */
#include "Results/SharedFileBytes.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace SharedFileBytes {

Repeated repeatedBytes(std::span<const FileSystemItem* const> nodes) {
    Repeated repeated;
    // With no tree holding another name, both figures stay zero.
    if (!ScanTree::anyTreeHasOtherNames())
        return repeated;
    struct Seen {
        std::uint64_t names = 0;
        std::uint64_t size = 0;
    };
    // By the name standing for each file.
    std::unordered_map<const FileSystemItem*, Seen> files;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const FileSystemItem* node = nodes[i];
        if (!node || !node->scanTree().hasOtherNames())
            continue;
        for (const auto& [name, standing] : node->scanTree().linkedNamesAt(node)) {
            Seen& seen = files[standing];
            seen.size = std::uint64_t(std::max<std::int64_t>(0, name->logicalSize()));
            // A file's first name adds nothing; each later name adds its size, so a 10-byte file
            // under three names adds 20.
            if (++seen.names > 1) {
                repeated.total += seen.size;
                // Nodes are read in order, so a repeat met while reading node 0 has both of its
                // names inside node 0.
                if (i == 0)
                    repeated.inFirst += seen.size;
            }
        }
    }
    return repeated;
}

bool isAtOrBelowAny(const FileSystemItem* name,
                    const std::unordered_set<const FileSystemItem*>& nodes) {
    // The walk starts at `name` itself, so a name that is one of the nodes counts as inside.
    for (const FileSystemItem* at = name; at; at = at->parent()) {
        if (nodes.count(at))
            return true;
    }
    return false;
}

std::uint64_t freedBytes(std::span<const FileSystemItem* const> removed) {
    std::uint64_t freed = 0;
    for (const FileSystemItem* node : removed)
        freed += node ? std::uint64_t(std::max<std::int64_t>(0, node->logicalSize())) : 0;
    if (!ScanTree::anyTreeHasOtherNames())
        return freed;
    // Each name below the nodes counted its file's bytes in their sizes: by the name standing
    // for each file, how many did, and its size.
    struct Counted {
        const ScanTree* tree = nullptr;
        std::uint64_t names = 0;
        std::uint64_t size = 0;
    };
    std::unordered_map<const FileSystemItem*, Counted> files;
    for (const FileSystemItem* node : removed) {
        if (!node || !node->scanTree().hasOtherNames())
            continue;
        for (const auto& [name, standing] : node->scanTree().linkedNamesAt(node)) {
            Counted& counted = files[standing];
            counted.tree = &node->scanTree();
            counted.size = std::uint64_t(std::max<std::int64_t>(0, name->logicalSize()));
            ++counted.names;
        }
    }
    if (files.empty())
        return freed;
    const std::unordered_set<const FileSystemItem*> removedSet(removed.begin(), removed.end());
    std::uint64_t counted = 0;
    std::uint64_t once = 0;
    for (const auto& [standing, file] : files) {
        // This is how much of `freed` came from this file's names under the removed nodes.
        counted += file.names * file.size;
        bool allGo = true;
        for (const FileSystemItem* name : file.tree->namesOfFile(standing))
            allGo = allGo && isAtOrBelowAny(name, removedSet);
        if (allGo)
            once += file.size;
    }
    // A 100-byte file with two names, both removed: freed holds 200, counted is 200, once is 100,
    // so it frees 100. With one name kept elsewhere it frees 0.
    return freed + once > counted ? freed + once - counted : 0;
}

} // namespace SharedFileBytes
