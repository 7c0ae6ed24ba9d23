#include "DuplicateItem.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"

#include <array>

// The paths of a copy's node, written out from the tree. The rest of the copy is in
// DuplicateItem.cpp.

namespace {

// The parent folder paths of the last few folders this thread asked about. Below a root, names
// hold no "/", so a copy's parent folder path depends on its parent node alone; and the loops
// over many copies mostly meet the same few folders in turn (a heap's copies lie in two), which
// then are not written out again for every copy. Keyed by the tree's number too, which no later
// tree takes: a node address that another tree reuses is not taken for the old node.
class ParentPathMemo final {
public:
    const QByteArray* find(std::uint64_t tree, const FolderSystemItem* folder) const {
        for (const Entry& entry : m_entries) {
            if (entry.folder == folder && entry.tree == tree)
                return &entry.path;
        }
        return nullptr;
    }
    void store(std::uint64_t tree, const FolderSystemItem* folder, const QByteArray& path) {
        m_entries[m_next] = {tree, folder, path};
        m_next = (m_next + 1) % m_entries.size();
    }

private:
    struct Entry {
        std::uint64_t tree = 0;
        const FolderSystemItem* folder = nullptr;
        QByteArray path;
    };
    std::array<Entry, 4> m_entries;
    std::size_t m_next = 0;
};
thread_local ParentPathMemo t_parentPaths;

} // namespace

// The folder part of a copy's path. Names hold no "/", so the last one ends the parent's
// path; a parent folder's path ends in "/" only when it is the root "/" itself.
QByteArray DuplicateItem::parentFolderPathOf(QByteArray path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    path.truncate(slash > 0 ? slash : 1);
    return path;
}

QByteArray DuplicateItem::getFileItemPath() const {
    return pathOfNode(m_pNode.get());
}

QByteArray DuplicateItem::getParentFolderItemPath() const {
    return parentPathOfNode(m_pNode.get());
}

QByteArray DuplicateItem::pathOfNode(const FileSystemItem* node) {
    if (!node)
        return {};
    if (!node->parent())
        return node->path();
    // The node's path is its parent folder's, a "/" unless that is the root "/" itself, and
    // its name.
    const QByteArray folder = parentPathOfNode(node);
    const QByteArrayView name = node->nameView();
    QByteArray path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.endsWith('/'))
        path.append('/');
    path.append(name);
    return path;
}

QByteArray DuplicateItem::parentPathOfNode(const FileSystemItem* node) {
    if (!node)
        return {};
    const FolderSystemItem* parent = node->parent();
    if (!parent)
        return parentFolderPathOf(node->path());
    if (const QByteArray* known = knownPathOf(parent))
        return *known;
    const std::uint64_t tree = ScanTree::owning(node)->id();
    if (const QByteArray* known = t_parentPaths.find(tree, parent))
        return *known;
    const QByteArray path = parentFolderPathOf(node->path());
    t_parentPaths.store(tree, parent, path);
    return path;
}
