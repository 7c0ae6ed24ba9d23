// ScannedCopy's side that reads the result model: the application's only. The check itself
// (ScannedCopy.cpp) is shared with the privileged tool.
#include "Removal/ScannedCopy.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"

#include <algorithm>

namespace {

// Walks the folder depth first and appends each child before its own children. Each entry's path
// is relative to the snapshot's root, with names joined by "/": a child "b" of a subfolder "a"
// gets "a/b".
void collectScanned(const FolderSystemItem& folder, const std::string& prefix,
                    std::vector<ScannedCopy::Entry>& out) {
    for (const FileSystemItem* child : folder.childrenArray()) {
        ScannedCopy::Entry entry;
        const QByteArray name = child->name();
        entry.relativePath = prefix + std::string(name.constData(), std::size_t(name.size()));
        entry.isFolder = child->isDir();
        // A folder records size 0, so only files carry a size.
        entry.size = entry.isFolder ? 0 : child->logicalSize();
        out.push_back(entry);
        if (const FolderSystemItem* sub = child->asFolder())
            collectScanned(*sub, entry.relativePath + '/', out);
    }
}

} // namespace

std::shared_ptr<const ScannedCopy> ScannedCopy::snapshot(const DuplicateItem& item) {
    const FileSystemItem* node = item.getFileSystemItem();
    const QByteArray path = item.getFileItemPath();
    // A copy with no node or an empty path (it left its group) gives no snapshot.
    if (!node || path.isEmpty())
        return nullptr;
    auto copy = std::make_shared<ScannedCopy>();
    copy->path.assign(path.constData(), std::size_t(path.size()));
    copy->isFolder = node->isDir();
    const DuplicateItem::ScannedIdentity& identity = item.getScannedIdentity();
    copy->device = identity.device;
    copy->inode = identity.inode;
    copy->changeTimeNs = identity.changeTimeNs;
    copy->recordedAtNs = identity.recordedAtNs;
    copy->parentDevice = identity.parentDevice;
    copy->parentInode = identity.parentInode;
    if (copy->isFolder) {
        // An empty prefix makes top-level entries carry their bare names.
        collectScanned(*node->asFolder(), std::string(), copy->entries);
        // Sorting by Entry's own ordering makes the list independent of the tree's child order.
        std::sort(copy->entries.begin(), copy->entries.end());
    } else {
        // Only a file keeps a size and a modification time; a folder is described by its entries
        // and its recording time instead.
        copy->size = node->logicalSize();
        copy->modificationTimeNs = item.getScannedModificationTimeNs();
    }
    return copy;
}
