/*
 * Builds file nodes in their tree's arena and answers the questions every node can be asked. Each
 * node is placed by placement new in one block from ScanTree::allocateNode, with its name bytes
 * copied right after it. The folder-dependent calls test isDir() and forward to FolderSystemItem;
 * a file answers 0, null or false instead. path() and displayName() rebuild text from the parent
 * chain on each call, and objectByName() reaches data that the tree shares among nodes of equal
 * names.
 */
#include "FileTree/FileSystemItem.h"

#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/PathAt.h"

#include <QFile>

#include <sys/stat.h>

#include <cassert>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

// The hidden flag is a bit of mntimeCode, so it goes through setHiddenFlag rather than the member
// initialisers.
FileSystemItem::FileSystemItem(Kind kind, std::uint32_t nameLength, FolderSystemItem* parent,
                               std::int64_t itemsize, bool hidden, std::int64_t logicalFileSize)
    : m_parent(parent), mnselfsize(itemsize), mnselfLogicalSize(logicalFileSize),
      m_nameLength(nameLength), m_kind(kind) {
    setHiddenFlag(hidden);
}

// The name is copied without a terminator; its length lives only in m_nameLength, which nameData()
// and nameView() rely on.
void* FileSystemItem::allocateWithName(ScanTree& tree, std::size_t nodeSize, QByteArrayView name) {
    // A name from the walk is one component (at most 255 bytes) and a root's a whole path (at
    // most 4096); anything near a chunk is no name of a file system.
    if (std::size_t(name.size()) > ScanTree::kChunkSize / 4)
        throw std::length_error("a node name longer than any path");
    // One request covers node and name, so the name sits at exactly nodeSize bytes past the node,
    // where nameData() looks for it.
    void* memory = tree.allocateNode(nodeSize + std::size_t(name.size()));
    if (!name.isEmpty())
        std::memcpy(static_cast<char*>(memory) + nodeSize, name.data(), std::size_t(name.size()));
    return memory;
}

// The length check in allocateWithName keeps name.size() far below the uint32 range of
// m_nameLength.
FileSystemItem* FileSystemItem::initWithPath(ScanTree& tree, QByteArrayView name,
                                             FolderSystemItem* parent,
                                             bool parentShouldAppendToChildren,
                                             std::int64_t itemsize, std::uint8_t /*timeCode*/,
                                             bool hidden, std::int64_t logicalFileSize) {
    // A parent from another tree would make this node's arena and its parent's differ, and
    // scanTree() looks up the owner from the node's own address.
    assert(!parent || &parent->scanTree() == &tree);
    void* memory = allocateWithName(tree, sizeof(FileSystemItem), name);
    auto* node = new (memory) FileSystemItem(Kind::File, std::uint32_t(name.size()), parent,
                                             itemsize, hidden, logicalFileSize);
    if (parentShouldAppendToChildren && parent)
        parent->addChild(node);
    return node;
}

FileSystemItem* FileSystemItem::initWithPathSize(ScanTree& tree, QByteArrayView name,
                                                 FolderSystemItem* parent, std::int64_t itemsize,
                                                 std::uint8_t timeCode, bool hidden,
                                                 std::int64_t logicalFileSize) {
    return initWithPath(tree, name, parent, true, itemsize, timeCode, hidden, logicalFileSize);
}

FileSystemItem* FileSystemItem::initWithPathSizeNoParent(ScanTree& tree, QByteArrayView name,
                                                         FolderSystemItem* parent,
                                                         std::int64_t itemsize,
                                                         std::uint8_t timeCode, bool hidden,
                                                         std::int64_t logicalFileSize) {
    return initWithPath(tree, name, parent, false, itemsize, timeCode, hidden, logicalFileSize);
}

// shared_from_this requires the owning ScanTree to be held by a std::shared_ptr already.
std::shared_ptr<ScanTree> FileSystemItem::tree() const {
    return ScanTree::owning(this)->shared_from_this();
}

ScanTree& FileSystemItem::scanTree() const {
    return *ScanTree::owning(this);
}

FolderSystemItem* FileSystemItem::asFolder() {
    return isDir() ? static_cast<FolderSystemItem*>(this) : nullptr;
}

const FolderSystemItem* FileSystemItem::asFolder() const {
    return isDir() ? static_cast<const FolderSystemItem*>(this) : nullptr;
}

// The key is this node's name bytes with nameKind, so every node of the same name and kind reaches
// one object; with `object`, keepShared stores it and its deleter, otherwise the call only looks
// up.
void* FileSystemItem::objectByName(void* object, std::uint8_t nameKind,
                                   void (*deleter)(void*)) const {
    const ScanTree::SharedKey key{nameView(), nameKind};
    return object ? scanTree().keepShared(key, object, deleter) : scanTree().sharedObject(key);
}

void FileSystemItem::recalculateCountOfDeepChildren() {
    if (auto* folder = asFolder())
        folder->recalculateCountOfDeepChildren();
}

std::uint64_t FileSystemItem::getCountOfDeepChildren() const {
    const auto* folder = asFolder();
    return folder ? folder->getCountOfDeepChildren() : 0;
}

std::uint64_t FileSystemItem::getCountOfDeepFilesWithHidden(bool withHidden) const {
    const auto* folder = asFolder();
    return folder ? folder->getCountOfDeepFilesWithHidden(withHidden) : 0;
}

QByteArrayView FileSystemItem::ownDisplayNameBytes() const {
    // Below a folder the last component of the path is the node's own name: asked for every
    // copy of a long list (the review panel's name order), it is read without building the
    // path. A root's name is its whole start path.
    const QByteArrayView name = nameView();
    // A name containing '/' or a node without a parent is a root's start path, so the empty view
    // sends displayName() through path() instead.
    if (m_parent && !name.isEmpty() && !name.contains('/'))
        return name;
    return {};
}

QString FileSystemItem::displayName() const {
    if (const QByteArrayView name = ownDisplayNameBytes(); !name.isEmpty())
        return QString::fromLocal8Bit(name);
    return displayNameOfPath(path());
}

// Trailing slashes go first, one "/" aside: "/home/a/" chops to "/home/a", the last slash is at 5,
// and sliced(6) gives "a"; "/" alone keeps size 1 and stays "/".
QString FileSystemItem::displayNameOfPath(QByteArrayView full) {
    while (full.size() > 1 && full.endsWith('/'))
        full.chop(1);
    const qsizetype slash = full.lastIndexOf('/');
    if (slash >= 0 && full.size() > 1)
        full = full.sliced(slash + 1);
    // As QFile::decodeName() reads names, without copying the bytes first.
    return QString::fromLocal8Bit(full);
}

QDateTime FileSystemItem::getFileItemLastModificationDate() const {
    struct stat st;
    // On a failed stat the caller gets an invalid QDateTime.
    if (!PathAt::stat(path(), &st))
        return {};
    // Nanoseconds are truncated to whole milliseconds.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

bool FileSystemItem::isInPackage() const {
    for (FolderSystemItem* folder = m_parent; folder; folder = folder->parent()) {
        if (folder->isPackage())
            return true;
    }
    return false;
}

void FileSystemItem::setHiddenFlag(bool hidden) {
    // Only kHiddenBit changes; the other bits of mntimeCode are kept.
    if (hidden)
        mntimeCode |= kHiddenBit;
    else
        mntimeCode &= std::uint8_t(~kHiddenBit);
}

bool FileSystemItem::isTopHiddenFlag() const {
    for (const FileSystemItem* node = this; node; node = node->m_parent) {
        if (node->isHiddenFlag())
            return true;
    }
    return false;
}

std::int64_t FileSystemItem::calctotalsize() {
    if (auto* folder = asFolder())
        return folder->calctotalsize();
    // A negative stored size counts as 0 here but stays stored as it was.
    return mnselfsize < 0 ? 0 : mnselfsize;
}

QByteArray FileSystemItem::path() const {
    // Asked for every file of a scan (to check it against the skip lists and to read it):
    // the chain is walked once to size the path, which is then written in one allocation,
    // however deep the node lies. A "/" stands between names unless the text so far ends in
    // one.
    constexpr int kInlineDepth = 128;
    // The first 128 nodes of the chain sit on the stack; a deeper chain is moved to the vector.
    const FileSystemItem* inlineChain[kInlineDepth];
    std::vector<const FileSystemItem*> deepChain;
    int depth = 0;
    for (const FileSystemItem* node = this; node; node = node->m_parent) {
        // At the 128th node the stack entries are copied over once, and this and every later node
        // go to the vector.
        if (depth == kInlineDepth)
            deepChain.assign(inlineChain, inlineChain + depth);
        if (depth >= kInlineDepth)
            deepChain.push_back(node);
        else
            inlineChain[depth] = node;
        ++depth;
    }
    const FileSystemItem* const* chain = deepChain.empty() ? inlineChain : deepChain.data();
    qsizetype length = 0;
    char last = 0; // the last character so far; 0 while there is none
    // The sizing pass must insert separators exactly as the writing pass does, or the buffer is
    // written past its end or left with unset bytes. Root "/", then "home", then "a": 1, no
    // separator after '/', +4 gives 5, then +1 and +1 gives 7, "/home/a".
    for (int i = depth - 1; i >= 0; --i) {
        const FileSystemItem* node = chain[i];
        if (i != depth - 1 && last != '/') {
            ++length;
            last = '/';
        }
        length += qsizetype(node->m_nameLength);
        // An empty name leaves `last` unchanged, just as the writing pass then sees the previous
        // byte through at[-1].
        if (node->m_nameLength > 0)
            last = node->nameData()[node->m_nameLength - 1];
    }
    QByteArray out(length, Qt::Uninitialized);
    char* at = out.data();
    for (int i = depth - 1; i >= 0; --i) {
        const FileSystemItem* node = chain[i];
        // With an empty root name nothing precedes the first child, so its '/' is written,
        // matching the sizing pass where `last` is still 0.
        if (i != depth - 1 && (at == out.data() || at[-1] != '/'))
            *at++ = '/';
        if (node->m_nameLength > 0)
            std::memcpy(at, node->nameData(), node->m_nameLength);
        at += node->m_nameLength;
    }
    return out;
}

bool FileSystemItem::isPackage() {
    auto* folder = asFolder();
    return folder && folder->isPackage();
}

FileSystemItem* FileSystemItem::childWithName(QByteArrayView name) const {
    const auto* folder = asFolder();
    return folder ? folder->childWithName(name) : nullptr;
}
