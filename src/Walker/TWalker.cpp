#include "Walker/TWalker.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FileType.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/MountTable.h"
#include "Walker/ExcludeChecker.h"
#include "Walker/PWalkerDelegate.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>

namespace {

std::int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<TWalker::FlushClock> g_flushClock{nullptr};

// State of the flush tick, touched only on the tree-building queue. The tick starts with the
// first batch post of the process; a post flushes when 100 ms have passed since the tick
// started or since the last flush, so at most one walker flushes per tick.
bool g_tickStarted = false;
std::int64_t g_lastTick = 0;

std::int64_t now() {
    const TWalker::FlushClock clock = g_flushClock.load();
    return clock ? clock() : steadyMilliseconds();
}

bool isSkippedFileName(QByteArrayView name) {
    return name == ".DS_Store" || name == "Thumbs.db" || name == ".localized";
}

// A Trash at the top of a volume: ".Trash" (shared, one folder per user inside) or
// ".Trash-" and a user number.
bool isVolumeTrashName(QByteArrayView name) {
    if (name == ".Trash")
        return true;
    if (!name.startsWith(".Trash-") || name.size() == 7)
        return false;
    for (qsizetype i = 7; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

// Whether the open top folder is the top of its file system: its parent lies on another
// device, or it is its own parent ("/").
bool isTopOfVolume(const QByteArray& path, dev_t device, ino_t inode) {
    struct stat parent;
    if (::stat((path + "/..").constData(), &parent) != 0)
        return false;
    return parent.st_dev != device || parent.st_ino == inode;
}

QByteArray slashed(const QByteArray& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

QByteArray childPath(const QByteArray& folder, QByteArrayView name) {
    QByteArray path;
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder);
    if (!path.endsWith('/'))
        path.append('/');
    path.append(name);
    return path;
}

} // namespace

TWalker::TWalker(int nID, WalkShared& shared) : m_nID(nID), m_shared(shared) {
    m_entries.reserve(kBulkCount);
    treeQueue();
    m_shared.walkerSlots[nID].store(this);
}

TWalker::~TWalker() {
    join();
    m_shared.walkerSlots[m_nID].store(nullptr);
}

void TWalker::start() {
    m_thread = std::thread([this] { main(); });
}

void TWalker::join() {
    if (m_thread.joinable())
        m_thread.join();
}

Dispatch::SerialQueue& TWalker::treeQueue() {
    // Deliberately never destroyed: blocks may still run while the process exits.
    static auto* queue = new Dispatch::SerialQueue(QStringLiteral("com.quilm.diwalker.io"));
    return *queue;
}

void TWalker::setFlushClock(FlushClock clock) {
    g_flushClock.store(clock);
    // The tick restarts with the new clock: a tick started on another clock would make the
    // first flush of the next walk depend on what ran before.
    treeQueue().sync([] {
        g_tickStarted = false;
        g_lastTick = 0;
    });
}

bool TWalker::isCancelled() const {
    return m_BCancelled.load(std::memory_order_relaxed) ||
           (m_shared.operationCancelled && m_shared.operationCancelled());
}

void TWalker::main() {
    ConditionLock& lock = m_shared.locks[m_nID];
    while (!isCancelled()) {
        // A wake-up can be missed: finalizeWork() or cancelTwalker() may find the lock still
        // held in the moment between the end of a walk and the unlock below. So wait in short
        // steps and look at the flags between them.
        if (!lock.lockWhenCondition(1, kIdlePollMs)) {
            if (!m_bWORKing.load())
                break;
            continue;
        }
        if (m_hasWork) {
            m_shared.group.enter();
            IterateFolderStack();
            m_hasWork = false;
            m_shared.pendingWork.fetch_sub(1);
            m_shared.group.leave();
            if (isCancelled()) {
                lock.unlock();
                break;
            }
        } else if (!m_bWORKing.load() || isCancelled()) {
            lock.unlock();
            break;
        }
        lock.unlockWithCondition(0);
    }
    if (isCancelled())
        finalizeCancelWork();
    m_mbMainFinished.store(true);
}

bool TWalker::tryDispacthWork(const QByteArray& path, bool isTop, std::uint64_t device,
                              std::uint64_t inode, FolderSystemItem* parent, bool isVolumeTop) {
    if (m_shared.pendingWork.load() >= WalkShared::kWalkerCount)
        return false;
    for (int i = 0; i < WalkShared::kWalkerCount; ++i) {
        if (i == m_nID)
            continue;
        TWalker* receiver = m_shared.walkerSlots[i].load();
        if (!receiver || !m_shared.locks[i].tryLockWhenCondition(0))
            continue;
        if (!receiver->m_bWORKing.load() || receiver->m_mbMainFinished.load()) {
            m_shared.locks[i].unlockWithCondition(0);
            continue;
        }
        m_shared.pendingWork.fetch_add(1);
        receiver->m_handed = StackItem_Folder{parent, path, device, inode, isVolumeTop};
        receiver->m_handedIsTop = isTop;
        receiver->m_hasWork = true;
        m_shared.locks[i].unlockWithCondition(1);
        return true;
    }
    return false;
}

void TWalker::IterateFolderStack() {
    const bool top = m_handedIsTop;
    m_stackCollection.clearStack();
    m_stackCollection.pushItem(std::move(m_handed));
    m_handed = {};

    std::uint64_t entriesSincePost = 0;
    std::int64_t bytesFound = 0;
    std::int64_t bytesAtLastPost = 0;
    bool first = true;
    StackItem_Folder item;
    while (!isCancelled() && m_stackCollection.popItem(item)) {
        offerWaitingFolder();
        const bool isTopFolder = first && top;
        first = false;
        const ExcludeChecker* skipList = m_shared.skipList.get();
        // A chosen folder that lies in a place the skip lists exclude is not walked: none of
        // its files would be compared, and none is counted as checked. The scan says so.
        if (isTopFolder && skipList &&
            skipList->exclusionForPath(item.path, item.path) == ExcludeChecker::Exclusion::Path) {
            if (!skipList->holdsPlacesNotExcluded(slashed(item.path))) {
                if (item.folderItem)
                    item.folderItem->markNotWhollySeen();
                m_shared.tree->addSkippedFolder(item.path);
                continue;
            }
            // Walked on the way to the desktop's mounts of the user's disks alone: the rest
            // of it is the system's runtime state, which the skip lists leave out. The scan
            // says so too.
            m_shared.tree->addPartlySkippedFolder(item.path);
        }
        // Where no path rule reaches inside the folder, its entries' paths are never made.
        m_folderHasPathRules = skipList && skipList->hasPathRulesInside(slashed(item.path));
        if (!m_reader.open(item.path, isTopFolder)) {
            // A folder that cannot be opened keeps its node, empty; it and the folders above
            // it were not wholly seen. One that went away meanwhile is not a folder that
            // could not be read.
            const int error = errno;
            if (item.folderItem)
                item.folderItem->markNotWhollySeen();
            if (error != ENOENT && error != ENOTDIR)
                m_shared.tree->addUnreadableFolder(item.folderItem);
            continue;
        }
        if (isTopFolder) {
            if (m_reader.isOnPseudoFileSystem()) {
                m_reader.close();
                if (item.folderItem)
                    item.folderItem->markNotWhollySeen();
                continue;
            }
            item.device = std::uint64_t(m_reader.device());
            item.inode = std::uint64_t(m_reader.inode());
            item.isVolumeTop = isTopOfVolume(item.path, m_reader.device(), m_reader.inode());
            if (item.folderItem)
                item.folderItem->setWalkedIdentity(item.device, item.inode);
        } else if (std::uint64_t(m_reader.device()) != item.device ||
                   std::uint64_t(m_reader.inode()) != item.inode ||
                   (item.isVolumeTop && m_reader.isOnPseudoFileSystem())) {
            // Replaced since it was listed, or a mount of a pseudo file system the mount
            // table did not know (one mounted since, or devtmpfs, which calls itself tmpfs).
            m_reader.close();
            item.folderItem->markNotWhollySeen();
            continue;
        }
        if (isTopFolder && !m_shared.tree->markFolderEntered(m_reader.device(), m_reader.inode())) {
            m_reader.close(); // already walked in this scan
            if (item.folderItem)
                item.folderItem->markNotWhollySeen();
            continue;
        }

        NewNodes found;
        bool unreadable = false;
        for (;;) {
            const CatalogReader::Status status = m_reader.readBulk(m_entries, kBulkCount);
            if (status == CatalogReader::Status::Error)
                unreadable = true;
            for (const CatalogReader::Entry& entry : m_entries) {
                if (isCancelled())
                    break;
                bytesFound += ProcesFileSystemElement(entry, item, found, unreadable);
                ++entriesSincePost;
            }
            queueNewNodes(found);
            if (isCancelled())
                break;
            if (entriesSincePost >= kBatchEntries &&
                double(bytesFound) * 1.1 > double(bytesAtLastPost)) {
                m_shared.group.async(treeQueue(), [this] { doUpdateProgress(); });
                entriesSincePost = 0;
                bytesAtLastPost = bytesFound;
            }
            // An error ends the folder; the entries read before it stay in the tree.
            if (status != CatalogReader::Status::More)
                break;
        }
        m_reader.close();
        if (unreadable) {
            // Counted once, however many of its entries could not be read.
            item.folderItem->markNotWhollySeen();
            m_shared.tree->addUnreadableFolder(item.folderItem);
        }
    }
    m_stackCollection.clearStack();
}

void TWalker::offerWaitingFolder() {
    // Folders are offered as they are met, so a walker whose waiting folders hold no more
    // sub-folders (a wide tree of leaf folders) would read them all alone while the others
    // sit idle. While it still holds a folder besides the one it reads, it offers the one
    // waiting longest (the largest share of its work, being nearest the top) to an idle
    // walker, without waiting, as it offers a folder it meets.
    const StackItem_Folder* waiting = m_stackCollection.bottomItem();
    if (!waiting || m_shared.pendingWork.load() >= WalkShared::kWalkerCount)
        return;
    if (tryDispacthWork(waiting->path, false, waiting->device, waiting->inode, waiting->folderItem,
                        waiting->isVolumeTop))
        m_stackCollection.dropBottomItem();
}

bool TWalker::isMountPoint(const CatalogReader::Entry& entry) const {
    // Known by the mount, not the device: a bind mount of the same file system shows the
    // folder's own device, and a file system may give its sub-volumes devices of their own
    // without being mounted there. Only where the kernel gives no mount is the device asked.
    if (entry.mountId != 0 && m_reader.mountId() != 0)
        return entry.mountId != m_reader.mountId();
    return entry.device != m_reader.device();
}

bool TWalker::isEntered(const CatalogReader::Entry& entry, const StackItem_Folder& item) const {
    if (entry.device == item.device)
        return true;
    // A mount point: a disk is entered, a pseudo file system is not. What the skip lists
    // exclude was left out before (their defaults name /proc, /sys, /dev and /run).
    return !m_shared.mounts ||
           !MountTable::isPseudoType(m_shared.mounts->typeOfDevice(entry.device));
}

bool TWalker::isLeftOutBySkipList(const CatalogReader::Entry& entry, const QByteArray& path) const {
    if (m_shared.skipList->exclusionForPath(path, entry.name) != ExcludeChecker::Exclusion::Path)
        return false;
    // A folder of the runtime state on the way to the desktop's mounts of the user's disks is
    // walked through; only those places below it are compared.
    return !entry.isDirectory || !m_shared.skipList->holdsPlacesNotExcluded(path + '/');
}

std::int64_t TWalker::ProcesFileSystemElement(const CatalogReader::Entry& entry,
                                              const StackItem_Folder& item, NewNodes& found,
                                              bool& unreadable) {
    ScanTree& tree = *m_shared.tree;
    const QByteArrayView name = entry.name;
    const bool hidden =
        name.startsWith('.') || (entry.finderFlags & CatalogReader::kInvisibleFlag) != 0;

    if (entry.kind == CatalogReader::Kind::Unreadable) {
        unreadable = true;
        return entry.physicalSize;
    }
    // What the skip lists exclude by its path is never read: a file gets no node, and a
    // folder keeps its node but is not entered (below). The folder holding either was not
    // wholly seen.
    QByteArray path;
    bool leftOut = false;
    if (m_folderHasPathRules) {
        path = childPath(item.path, name);
        leftOut = isLeftOutBySkipList(entry, path);
        if (leftOut && !entry.isDirectory) {
            item.folderItem->markNotWhollySeen();
            return entry.physicalSize;
        }
    }
    if (entry.isDirectory) {
        // Every Trash is left out, whatever the hidden-files setting: what was thrown away
        // is no copy to keep or remove. The folder holding it was not wholly seen.
        if ((item.isVolumeTop && isVolumeTrashName(name)) ||
            (m_shared.homeTrashInode != 0 && entry.device == m_shared.homeTrashDevice &&
             entry.inode == m_shared.homeTrashInode)) {
            item.folderItem->markNotWhollySeen();
            return entry.physicalSize;
        }
        const bool package = (entry.finderFlags & (CatalogReader::kHasBundleFlag | 0x0010)) != 0 ||
                             (name.size() >= 5 && name.endsWith(".app"));
        FolderSystemItem* folder = FolderSystemItem::initWithPathSizeNoParent(
            tree, name, item.folderItem, entry.physicalSize, false, 0, hidden, entry.logicalSize);
        folder->setWalkedIdentity(std::uint64_t(entry.device), std::uint64_t(entry.inode));
        // A mount point holds what another mount shows, which the folder's own disk does not
        // hold: neither it nor any folder above it is wholly its own. What is mounted there
        // is still walked below (entered as the rules below say) and its folders compared.
        if (isMountPoint(entry))
            folder->markNotWhollySeen();
        if (package) {
            folder->SetitsLeafPackage();
            found.packages.push_back(folder);
        } else {
            found.folders.push_back(folder);
        }
        if (path.isEmpty())
            path = childPath(item.path, name);
        // A folder the skip lists leave out, a mount point not entered, and a folder already
        // entered in this scan (a bind mount of it, a loop), keep their node but are not read
        // (again): their content was not seen here.
        if (leftOut || !isEntered(entry, item) ||
            !tree.markFolderEntered(entry.device, entry.inode)) {
            folder->markNotWhollySeen();
            return entry.physicalSize;
        }
        const bool volumeTop = entry.device != item.device;
        // Keep the first sub-folder met while the own stack is empty; offer the others.
        if (m_stackCollection.nDepth() == 0 ||
            !tryDispacthWork(path, false, entry.device, entry.inode, folder, volumeTop))
            m_stackCollection.pushItem(
                StackItem_Folder{folder, std::move(path), entry.device, entry.inode, volumeTop});
        return entry.physicalSize;
    }
    // Symbolic links (aliases), FIFOs, sockets and devices never become nodes; the folder
    // holding one was not wholly seen.
    if (entry.kind != CatalogReader::Kind::File ||
        (entry.finderFlags & CatalogReader::kAliasFlag) != 0) {
        item.folderItem->markNotWhollySeen();
        return entry.physicalSize;
    }
    if (isSkippedFileName(name))
        return entry.physicalSize;
    // A file mounted over a name of the folder (a bind mount of a single file): its content
    // is another disk's, so the folder is not wholly its own; the file still is compared.
    if (isMountPoint(entry))
        item.folderItem->markNotWhollySeen();
    noteExtension(name);
    found.files.push_back(FileSystemItem::initWithPathSizeNoParent(
        tree, name, item.folderItem, entry.physicalSize, 0, hidden, entry.logicalSize));
    return entry.physicalSize;
}

void TWalker::noteExtension(QByteArrayView name) {
    const QByteArrayView extension = FileType::pathExtensionView(name);
    if (extension.isEmpty())
        return;
    m_metExtensions.find(extension, [&](QByteArrayView met) {
        if (m_handedExtensions.size() < kExtensionsHandedOn) {
            QByteArray bytes = met.toByteArray();
            if (!m_handedExtensions.contains(bytes)) {
                m_handedExtensions.insert(bytes);
                m_newExtensions.push_back(std::move(bytes));
            }
        }
        return true;
    });
}

void TWalker::queueNewNodes(NewNodes& found) {
    if (!m_newExtensions.empty()) {
        FileType::learnExtensionsSoon(std::move(m_newExtensions));
        m_newExtensions.clear();
    }
    if (found.empty())
        return;
    // One block per bulk read rather than one per node.
    m_shared.group.async(treeQueue(), [this, nodes = std::move(found)]() mutable {
        m_fileArray.insert(m_fileArray.end(), nodes.files.begin(), nodes.files.end());
        m_folderArray.insert(m_folderArray.end(), nodes.folders.begin(), nodes.folders.end());
        m_packageArray.insert(m_packageArray.end(), nodes.packages.begin(), nodes.packages.end());
    });
    found = NewNodes();
}

void TWalker::doUpdateProgress() {
    const std::int64_t time = now();
    if (!g_tickStarted) {
        g_tickStarted = true;
        g_lastTick = time;
        return;
    }
    if (time - g_lastTick < kFlushIntervalMs)
        return;
    g_lastTick = time;
    doForceUpdateProgress(true);
}

void TWalker::doForceUpdateProgress(bool /*success*/) {
    for (FileSystemItem* file : m_fileArray) {
        if (FolderSystemItem* parent = file->parent())
            parent->addChild(file);
    }
    if (auto delegate = m_shared.delegate.lock())
        delegate->onFileItemsScanned(m_fileArray);
    for (FileSystemItem* folder : m_folderArray) {
        if (FolderSystemItem* parent = folder->parent())
            parent->addChild(folder);
    }
    for (FileSystemItem* package : m_packageArray) {
        m_allPackagesArray.push_back(package->asFolder());
        if (FolderSystemItem* parent = package->parent())
            parent->addChild(package);
    }
    m_folderArray.clear();
    m_packageArray.clear();
    m_fileArray.clear();
    for (FolderSystemItem* package : m_allPackagesArray)
        package->calctotalsize();
}

void TWalker::finalizeWork(bool success) {
    ConditionLock& lock = m_shared.locks[m_nID];
    const bool locked = lock.tryLockWhenCondition(0);
    m_shared.group.async(treeQueue(), [this, success] { doForceUpdateProgress(success); });
    m_bWORKing.store(false);
    if (locked)
        lock.unlockWithCondition(1);
}

void TWalker::cancelTwalker() {
    m_BCancelled.store(true);
    ConditionLock& lock = m_shared.locks[m_nID];
    if (lock.tryLockWhenCondition(0))
        lock.unlockWithCondition(1);
}
