/*
 * Gives the scanner tests their shared fixtures. It mirrors a real folder into a ScanTree with
 * opendir and lstat, leaving the scanner's walker out, and lets tests find its nodes by relative
 * path. It makes seeded byte content, including files that agree only at a three-piece digest's
 * pieces. It flattens a DuplicatesContainer into sorted path lists and text, so results compare
 * regardless of order. `node` and `folder` descend from the root that `buildTree` sets, so they
 * need a built tree.
 */
#include "ScanFixture.h"

#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

namespace ScanFixture {

namespace {

void addChildren(ScanTree& tree, FolderSystemItem* folder, const QByteArray& path,
                 std::vector<FileSystemItem*>& files) {
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return;
    std::vector<QByteArray> names;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // Sorting the names makes the order in which nodes are created independent of the order
    // readdir returns them in.
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        const QByteArray childPath = path + '/' + name;
        struct stat info;
        // lstat does not follow links, so a symbolic link is neither a folder nor a regular file
        // here and gets no node. An entry that vanished or cannot be read is skipped.
        if (::lstat(childPath.constData(), &info) != 0)
            continue;
        const bool hidden = name.startsWith('.');
        if (S_ISDIR(info.st_mode)) {
            FolderSystemItem* sub = FolderSystemItem::initWithPathSize(
                tree, name, folder, info.st_blocks * 512, false, 0, hidden, info.st_size);
            addChildren(tree, sub, childPath, files);
        } else if (S_ISREG(info.st_mode)) {
            files.push_back(FileSystemItem::initWithPathSize(
                tree, name, folder, info.st_blocks * 512, 0, hidden, info.st_size));
        }
    }
}

FileSystemItem* descend(FileSystemItem* node, const QByteArray& relative) {
    for (const QByteArray& part : relative.split('/')) {
        // Empty parts from leading, doubled or trailing slashes are skipped, so "a//b.txt" finds
        // a, then b.txt. Once a lookup gives null, the rest is skipped and null returned.
        if (!node || part.isEmpty())
            continue;
        node = node->childWithName(part);
    }
    return node;
}

} // namespace

BuiltTree buildTree(const QByteArray& rootPath) {
    BuiltTree built;
    built.tree = ScanTree::create();
    built.root = VolumeSystemItem::initWithPath(*built.tree, rootPath, 0, 0);
    addChildren(*built.tree, built.root, rootPath, built.files);
    // Totals are computed only after every child is in place.
    built.root->calctotalsizeex();
    return built;
}

FileSystemItem* BuiltTree::node(const QByteArray& relative) const {
    return descend(root, relative);
}

FolderSystemItem* BuiltTree::folder(const QByteArray& relative) const {
    FileSystemItem* found = node(relative);
    return found ? found->asFolder() : nullptr;
}

QByteArray content(int seed, int size) {
    // Equal seeds start the generator in the same state and std::mt19937's sequence is fixed by
    // the standard, so equal seeds give equal bytes on every run.
    std::mt19937 random(std::uint32_t(seed) * 2654435761u + 17);
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(random() & 0xff);
    return bytes;
}

QByteArray piecesEqualContent(int pieces, int body) {
    // Everything outside the three 8192-byte pieces comes from `body`: 40000 - 24576 = 15424 bytes
    // that differ between bodies.
    QByteArray bytes = content(body, 40000);
    const QByteArray fixed = content(pieces, 40000);
    // The digest pieces of a 40000-byte file with 8192-byte blocks: [0, 8192),
    // [28672, 36864) (the end piece, floored to 4096) and [12288, 20480) (the middle).
    for (auto [from, to] : {std::pair{0, 8192}, std::pair{12288, 20480}, std::pair{28672, 36864}})
        bytes.replace(from, to - from, fixed.mid(from, to - from));
    return bytes;
}

std::vector<QByteArray> pathsOf(const DuplicatesGroup& group) {
    std::vector<QByteArray> paths;
    for (FileSystemItem* node : group.getFileSystemItems())
        paths.push_back(node->path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::vector<QByteArray>> groupPaths(const DuplicatesContainer& container,
                                                bool withFolders) {
    std::vector<std::vector<QByteArray>> groups;
    for (const auto& category : container.getCategories()) {
        // Without `withFolders`, category type 6 is left out whole. Elsewhere a group is left out
        // when its first item is a folder. An empty group is kept, and the count check keeps
        // front() off an empty list.
        if (!withFolders && category->getType() == 6)
            continue;
        for (const auto& group : category->getGroups()) {
            if (!withFolders && group->getTotalCount() > 0 &&
                group->getItems().front()->getFileSystemItem()->isDir())
                continue;
            groups.push_back(pathsOf(*group));
        }
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

std::string groupsText(const std::vector<std::vector<QByteArray>>& groups, const QByteArray& tree) {
    std::string out;
    for (const auto& group : groups) {
        for (const QByteArray& path : group)
            out += (path.startsWith(tree) ? path.mid(tree.size()) : path).toStdString() + ' ';
        out += '\n';
    }
    return out;
}

} // namespace ScanFixture
