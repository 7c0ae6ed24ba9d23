#include "Scanner/SameFileFilter.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/PathAt.h"
#include "Walker/FolderDescriptors.h"

#include <climits>
#include <cstring>
#include <fcntl.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Reads the identity on disk of what the node's path names now, and, with `pathStat`, what
// lstat gives there (nothing when it fails). The walker makes no node for a link, but a path
// may still pass through one (a top folder chosen through a link).
bool identityOf(const FileSystemItem* node, FolderDescriptors* folders,
                std::pair<dev_t, ino_t>& identity, std::optional<struct stat>* pathStat = nullptr) {
    struct stat info;
    std::shared_ptr<const FolderDescriptors::Descriptor> folder;
    const QByteArrayView name = node->nameView();
    bool replaced = false;
    if (folders && name.size() <= NAME_MAX && !name.isEmpty() && !name.contains('\0') &&
        !name.contains('/'))
        folder = folders->descriptorOf(node->parent(), &replaced);
    // Another folder stands where the walk read the node's: what is there now is not the
    // node, which counts as gone.
    if (replaced) {
        if (pathStat)
            *pathStat = std::nullopt;
        return false;
    }
    char text[NAME_MAX + 1];
    if (folder) {
        std::memcpy(text, name.data(), std::size_t(name.size()));
        text[name.size()] = '\0';
    }
    const QByteArray path = folder ? QByteArray() : node->path();
    // The name itself first, as lstat reads it; only a link there is followed, as the whole
    // path would be (the folder was opened through its path).
    const bool read = folder ? ::fstatat(folder->fd(), text, &info, AT_SYMLINK_NOFOLLOW) == 0
                             : PathAt::stat(path, &info);
    if (pathStat)
        *pathStat = read ? std::optional<struct stat>(info) : std::nullopt;
    if (!read && !folder)
        return false;
    if (!read || S_ISLNK(info.st_mode)) {
        if (folder ? ::fstatat(folder->fd(), text, &info, 0) != 0
                   : !PathAt::stat(path, &info, true))
            return false;
    }
    identity = {info.st_dev, info.st_ino};
    return true;
}

} // namespace

namespace SameFileFilter {

namespace {

std::vector<FileSystemItem*> removeSameFilesReading(std::vector<FileSystemItem*>& nodes,
                                                    FolderDescriptors* folders, PathStats* stats) {
    std::vector<FileSystemItem*> dropped;
    if (nodes.size() < 2)
        return dropped;
    struct Read {
        FileSystemItem* node = nullptr;
        std::pair<dev_t, ino_t> identity;
        bool known = false;
    };
    std::vector<Read> reads;
    reads.reserve(nodes.size());
    // The name standing for each file: the first of its paths in byte order, so that the same
    // name stands for it on every scan, whatever order the nodes come in.
    std::map<std::pair<dev_t, ino_t>, FileSystemItem*> standing;
    bool otherNames = false;
    for (FileSystemItem* node : nodes) {
        Read read{node, {}, false};
        std::optional<struct stat> pathStat;
        read.known = identityOf(node, folders, read.identity, stats ? &pathStat : nullptr);
        if (stats)
            stats->emplace_back(node, pathStat);
        if (read.known) {
            const auto [first, added] = standing.emplace(read.identity, node);
            if (!added) {
                otherNames = true;
                if (node->path() < first->second->path())
                    first->second = node;
            }
        }
        reads.push_back(read);
    }
    std::vector<FileSystemItem*> kept;
    kept.reserve(nodes.size());
    for (const Read& read : reads) {
        FileSystemItem* const stands = read.known ? standing[read.identity] : nullptr;
        if (stands == read.node) {
            kept.push_back(read.node);
            continue;
        }
        dropped.push_back(read.node);
        // Another name of a file kept: the folder holding it still holds that file.
        if (stands && otherNames && !read.node->isDir())
            read.node->scanTree().addOtherName(read.node, stands);
    }
    nodes = std::move(kept);
    if (stats)
        std::sort(stats->begin(), stats->end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    return dropped;
}

std::vector<FileSystemItem*> removeSameFilesFromSet(QSet<FileSystemItem*>& nodes,
                                                    FolderDescriptors* folders, PathStats* stats) {
    if (nodes.size() < 2)
        return {};
    std::vector<FileSystemItem*> ordered(nodes.begin(), nodes.end());
    const std::vector<FileSystemItem*> dropped = removeSameFilesReading(ordered, folders, stats);
    for (FileSystemItem* node : dropped)
        nodes.remove(node);
    return dropped;
}

} // namespace

std::vector<FileSystemItem*> removeSameFiles(std::vector<FileSystemItem*>& nodes,
                                             FolderDescriptors* folders) {
    return removeSameFilesReading(nodes, folders, nullptr);
}

std::vector<FileSystemItem*> removeSameFiles(QSet<FileSystemItem*>& nodes,
                                             FolderDescriptors* folders) {
    return removeSameFilesFromSet(nodes, folders, nullptr);
}

std::vector<FileSystemItem*> removeSameFiles(QSet<FileSystemItem*>& nodes,
                                             FolderDescriptors* folders, PathStats& stats) {
    stats.clear();
    return removeSameFilesFromSet(nodes, folders, &stats);
}

} // namespace SameFileFilter
