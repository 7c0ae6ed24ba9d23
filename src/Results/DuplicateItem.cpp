#include "DuplicateItem.h"

#include "DuplicatesCategory.h"
#include "DuplicatesGroup.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FileType.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/PathAt.h"

#include <sys/stat.h>

// A copy of a group: its node, its selection and its folder. Its scanned identity is in
// DuplicateItemIdentity.cpp, its paths in DuplicateItemPaths.cpp.

DuplicateItem::~DuplicateItem() {
    // The node's back link is a plain pointer: clear it if it still names this copy (the tree
    // is still alive, this copy holds it).
    if (m_pNode) {
        m_pNode->clearDuplicateItemLink(this);
    }
}

void DuplicateItem::initWithFileItemWithGroup(FileSystemItem* node,
                                              const std::shared_ptr<DuplicatesGroup>& group,
                                              const ScannedIdentity* identity) {
    m_bIsSelected = false;
    m_bIsInited = false;
    if (node && group && group->isHasItem(this)) {
        m_pGroup = group;
        const std::shared_ptr<ScanTree> tree = node->tree();
        m_pNode = std::shared_ptr<FileSystemItem>(tree, node);
        node->setDuplicateItem(this);
        if (node->getDuplicateItem() == this) {
            const bool isDir = node->isDir();
            keepScannedIdentity(identity ? *identity : readScannedIdentity(node, tree.get()));
            // The rule looks at the last name of the path alone, which is the node's name
            // (a root's name is its whole path).
            m_bIsPackage =
                isDir && (node->isPackage() || FolderSystemItem::isPackagePath(node->nameView()));
            updateAssociatedDuplicateFolder();
        } else {
            // The node belongs to another copy: this one stays unlinked.
            dropNode();
        }
    }
    m_bIsInited = true;
}

int DuplicateItem::getType() const {
    const auto group = getGroup();
    const auto category = group ? group->getCategory() : nullptr;
    return category ? category->getType() : -1;
}

int DuplicateItem::getTypeUsingFileSystemItem() const {
    if (!m_pNode) {
        return -1;
    }
    if (m_pNode->isDir() && !m_bIsPackage) {
        return DuplicatesCategoryTypeFolder;
    }
    return FileType::typeOfFileAtPath(m_pNode->name());
}

bool DuplicateItem::isMovedByUserOrDeleted() const {
    const QByteArray path = getFileItemPath();
    if (path.isEmpty()) {
        return true;
    }
    struct stat info {};
    return !PathAt::stat(path, &info);
}

bool DuplicateItem::selectItemForced(bool force) {
    const auto group = getGroup();
    return group ? group->selectItemForced(this, force) : false;
}

void DuplicateItem::deselectItem() {
    if (const auto group = getGroup()) {
        group->deselectItem(this);
    }
}

void DuplicateItem::updateAssociatedDuplicateFolderTo(DuplicateItem* folder) {
    if (folder == this) {
        folder = nullptr;
    }
    if (m_pNode && !folder) {
        // The topmost ancestor that carries a copy wins.
        for (const FolderSystemItem* ancestor = m_pNode->parent(); ancestor;
             ancestor = ancestor->parent()) {
            if (DuplicateItem* ancestorItem = ancestor->getDuplicateItem()) {
                folder = ancestorItem;
            }
        }
    }
    setAssociatedDuplicateFolder(folder);
}

void DuplicateItem::setAssociatedDuplicateFolder(DuplicateItem* folder) {
    const bool hadFolder = hasAssociatedDuplicateFolder();
    m_pAssociatedDuplicateFolder =
        folder && folder != this ? folder->weak_from_this() : std::weak_ptr<DuplicateItem>();
    const bool hasFolder = hasAssociatedDuplicateFolder();
    // A change from one folder to another does not change the group's counts.
    if (hadFolder != hasFolder && m_bIsInited) {
        if (const auto group = getGroup()) {
            group->updateGroupInfoAfterItemMovedToOrFromFolderDuplicates(this);
            group->recalculateIsFullyInDuplicatesFolders();
        }
    }
}

uint64_t DuplicateItem::getFileItemSize() const {
    if (!m_pNode) {
        return 0;
    }
    const int64_t size = m_pNode->logicalSize();
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

QDateTime DuplicateItem::getLastModificationDate() {
    if (!m_lastModificationDate.isValid())
        m_lastModificationDate = readLastModificationDate(m_pNode.get());
    return m_lastModificationDate;
}

QDateTime DuplicateItem::readLastModificationDate(const FileSystemItem* node) {
    struct stat info {};
    const QByteArray path = pathOfNode(node);
    if (!path.isEmpty() && PathAt::stat(path, &info)) {
        const qint64 msecs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    }
    return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

void DuplicateItem::keepLastModificationDateReadFor(const FileSystemItem* node,
                                                    const QDateTime& date) {
    if (!m_lastModificationDate.isValid() && node && node == m_pNode.get() && date.isValid())
        m_lastModificationDate = date;
}

int DuplicateItem::getLevel() const {
    return int(getFileItemPath().count('/'));
}

void DuplicateItem::onItemSelectionChanged(DuplicateItem* item) {
    if (item != this) {
        return;
    }
    const auto group = getGroup();
    m_bIsSelected = group && group->isInSelection(this);
}

void DuplicateItem::onItemWillRemovedFromGroup(DuplicateItem* item, DuplicatesGroup* /*group*/) {
    if (item != this) {
        return;
    }
    FileSystemItem* node = m_pNode.get();
    // Only a link that names this copy is cleared: a node may meanwhile carry a copy of
    // another group, which must keep it.
    if (node && node->getDuplicateItem() == this) {
        node->setDuplicateItem(nullptr);
    }
    dropNode();
}

void DuplicateItem::dropNode() {
    if (m_pNode) {
        m_pNode->clearDuplicateItemLink(this);
    }
    m_pNode.reset();
    m_pGroup.reset();
}
