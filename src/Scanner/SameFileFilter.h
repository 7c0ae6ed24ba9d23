#pragma once

#include <QList>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

class FileSystemItem;
class FolderDescriptors;

// Two nodes of one scan can stand for one file on disk: hard links, a folder reached under
// two names (a bind mount), a file given twice. Such nodes are never copies of each other:
// removing one frees nothing, and removing "all but one" could remove the only content.
// These helpers keep one node of every (device, inode) pair, the one whose path comes first
// in byte order (the same on every scan), and drop the others, recording each dropped file
// as another name of the kept one in its tree (ScanTree::addOtherName); nodes that cannot
// be examined any more are dropped as well.
namespace SameFileFilter {

// Drops from `nodes` every node that is the same file or folder as another one and not the
// one standing for it, and every node that no longer exists; the order of the rest is kept. Answers
// the dropped nodes. Reads the file system once per node. With `folders`, a node is looked up by
// name inside its folder's open descriptor (when it has one) instead of by its whole path.
std::vector<FileSystemItem*> removeSameFiles(std::vector<FileSystemItem*>& nodes,
                                             FolderDescriptors* folders = nullptr);

// The same for a set of equal-content files; sets of fewer than two are left alone, since
// they never become groups.
std::vector<FileSystemItem*> removeSameFiles(QSet<FileSystemItem*>& nodes,
                                             FolderDescriptors* folders = nullptr);

// What lstat gives at each node's path (nothing when it fails), as the copies of a group
// record it; sorted by node.
using PathStats = std::vector<std::pair<const FileSystemItem*, std::optional<struct stat>>>;

// The same as above, also answering in `stats` what each node's path holds, read in the same
// look (one call per node that is no symbolic link).
std::vector<FileSystemItem*> removeSameFiles(QSet<FileSystemItem*>& nodes,
                                             FolderDescriptors* folders, PathStats& stats);

} // namespace SameFileFilter
