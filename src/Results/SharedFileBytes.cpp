#include "Results/SharedFileBytes.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/ScanTree.h"

#include <algorithm>
#include <unordered_map>

namespace SharedFileBytes {

Repeated repeatedBytes(std::span<const FileSystemItem* const> nodes) {
    Repeated repeated;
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
            if (++seen.names > 1) {
                repeated.total += seen.size;
                if (i == 0)
                    repeated.inFirst += seen.size;
            }
        }
    }
    return repeated;
}

} // namespace SharedFileBytes
