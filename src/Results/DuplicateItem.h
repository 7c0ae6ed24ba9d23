#pragma once

#include "DuplicateItemSelectionListener.h"

#include "FileTree/RenewedChangeTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

class DuplicatesGroup;
class FileSystemItem;
class ScanTree;
class FolderDescriptors;

// One copy in a duplicate group, linked both ways with its scanned node: the copy holds the
// node (and through it keeps the whole scanned tree alive), the node points back to the copy
// while the copy is a member of its group.
//
// A copy inside a folder that is itself a copy in a folder group has an associated duplicate
// folder: the copy of the topmost such ancestor. It is removed with that folder, follows the
// folder's selection and adds nothing to its group's sizes.
//
// Made only by a group's copies list (two steps: made, put in the list, then initialised).
// Its group and associated folder links are weak. Main thread, or the scan stage that builds
// the result.
class DuplicateItem final : public DuplicateItemSelectionListener,
                            public std::enable_shared_from_this<DuplicateItem> {
public:
    DuplicateItem() = default;
    ~DuplicateItem() override;
    DuplicateItem(const DuplicateItem&) = delete;
    DuplicateItem& operator=(const DuplicateItem&) = delete;

    // initWithFileItem:withGroup:. Links `node` to this copy when `group` holds the copy and
    // the node is free to link; otherwise the copy keeps no node, group or path. Its scanned
    // identity is read from the disk, or taken from `identity` when given.
    struct ScannedIdentity;
    void initWithFileItemWithGroup(FileSystemItem* node,
                                   const std::shared_ptr<DuplicatesGroup>& group,
                                   const ScannedIdentity* identity = nullptr);

    // The type of the group's category; -1 without group or category.
    int getType() const;
    // 6 for a folder that is not a package, otherwise the file type of the node's name;
    // -1 without a node.
    int getTypeUsingFileSystemItem() const;

    FileSystemItem* getFileSystemItem() const { return m_pNode.get(); }
    std::shared_ptr<DuplicatesGroup> getGroup() const { return m_pGroup.lock(); }

    // YES when the copy has no path or nothing exists at its path any more.
    bool isMovedByUserOrDeleted() const;
    bool isSelected() const { return m_bIsSelected; }

    // Hand the request to the group; nothing (NO) without a group.
    bool selectItemForced(bool force);
    void deselectItem();

    // Recomputes the associated duplicate folder from the node's ancestors.
    void updateAssociatedDuplicateFolder() { updateAssociatedDuplicateFolderTo(nullptr); }
    // Takes `folder` as the associated duplicate folder (none when it is this copy), or, with
    // none, looks for the topmost ancestor that carries a copy. The group is told when the
    // copy gains or loses a folder.
    void updateAssociatedDuplicateFolderTo(DuplicateItem* folder);
    // Takes `folder` as the associated duplicate folder as given (none when null or this
    // copy), without looking at the ancestors: for a pass over a whole subtree that already
    // knows the outermost duplicate folder above each copy. The group is told as above.
    void setAssociatedDuplicateFolder(DuplicateItem* folder);
    std::shared_ptr<DuplicateItem> getAssociatedDuplicateFolder() const {
        return m_pAssociatedDuplicateFolder.lock();
    }
    bool hasAssociatedDuplicateFolder() const { return !m_pAssociatedDuplicateFolder.expired(); }

    // The node's logical size; 0 without a node.
    uint64_t getFileItemSize() const;
    // Raw path bytes of the node; empty after the copy left its group. Written out from the
    // node when asked rather than kept: a scanned node's name and parent never change, so the
    // text is the one the copy was made with, and a scan of a million files would otherwise
    // hold a second copy of every path of its groups.
    QByteArray getFileItemPath() const;
    // The folder part of that path (the parent folder's path); empty without a node.
    QByteArray getParentFolderItemPath() const;
    // The same two for a node (empty for null): any thread, while the node's tree lives (a
    // node's name and parent never change once the scan has made it).
    static QByteArray pathOfNode(const FileSystemItem* node);
    static QByteArray parentPathOfNode(const FileSystemItem* node);
    // The path of `node` when a read-ahead of this thread wrote it out, else null.
    static const QByteArray* knownPathOf(const FileSystemItem* node);
    // The folder part of a copy's path: names hold no "/", so the last one ends the parent's
    // path; a parent folder's path ends in "/" only when it is the root "/" itself.
    static QByteArray parentFolderPathOf(QByteArray path);
    bool isPackage() const { return m_bIsPackage; }
    bool isInited() const { return m_bIsInited; }

    // The file's modification date, read once; the 1970 date when it cannot be read.
    QDateTime getLastModificationDate();
    // What getLastModificationDate reads for a copy of `node` (null: the 1970 date). Any
    // thread, while the node's tree lives: for reading many copies' dates off the main thread.
    static QDateTime readLastModificationDate(const FileSystemItem* node);
    // Takes `date`, read by readLastModificationDate for `node`, as this copy's date, unless
    // the copy has read its own already or no longer holds `node` (it left its group).
    void keepLastModificationDateReadFor(const FileSystemItem* node, const QDateTime& date);
    // What the copy's own path held when this copy was made, that is when its group was
    // formed, taken from one lstat: the remover compares it with the disk to refuse items
    // changed or replaced after the scan. `device` and `inode` are 0 and the times empty
    // when the item could not be read or was not of the node's kind (a file, a folder), and
    // when the folder copy or the folder holding the copy is no longer the folder the walk
    // read (another one put in its place since).
    struct ScannedIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::optional<std::int64_t> changeTimeNs;       // st_ctim, nanoseconds since 1970
        std::optional<std::int64_t> modificationTimeNs; // st_mtim; files only
        // Folders: the kernel's file clock when the identity was taken. An entry anywhere
        // below whose change time is as late or later may have changed since the group was
        // formed (one tick of that clock is a few milliseconds).
        std::optional<std::int64_t> recordedAtNs;
        // The folder that held the copy then: a copy missing from it later is gone only
        // while that folder is still this one.
        std::uint64_t parentDevice = 0;
        std::uint64_t parentInode = 0;

        bool operator==(const ScannedIdentity&) const = default;
    };
    ScannedIdentity getScannedIdentity() const;
    // The modification time (nanoseconds since 1970) the file had when this copy was made;
    // nothing for a folder or a file that could not be read.
    std::optional<std::int64_t> getScannedModificationTimeNs() const {
        return (m_nScannedTimes & kModificationTime)
                   ? std::optional<std::int64_t>(m_nScannedKindTimeNs)
                   : std::nullopt;
    }
    // Replaces the identity with the one an earlier copy of the same node recorded: a group
    // remade by a move keeps what the copy's first grouping saw, or an edit or a replacement
    // made in between would pass the remover's check. One this copy cannot hold (a file's and
    // a folder's time at once, which Linux never gives, or a device beyond the tens of
    // thousands the process has room for) is kept as nothing, so the remover refuses the copy.
    void keepScannedIdentity(const ScannedIdentity& identity);
    // A file's removal by this application moved the change time of the file this copy is a
    // name of (another of its names went), and nothing else of it. Takes the new change time
    // when this copy recorded exactly the file as the removal's check saw it (device, inode,
    // size, modification time, and the change time replaced); answers whether it did. Never
    // for a folder, nor for a copy that recorded no identity.
    bool renewChangeTime(const RenewedChangeTime& renewed);
    // The number of "/" in the path (counted when asked: a path is short, and a count kept
    // in every copy would cost more than it saves).
    int getLevel() const;

    // Each node with what lstat gave (nothing when it failed), sorted by node.
    using PathStats = std::vector<std::pair<const FileSystemItem*, std::optional<struct stat>>>;
    // Each node with its path, sorted by node.
    using NodePaths = std::vector<std::pair<const FileSystemItem*, QByteArray>>;
    // What a stage read at the nodes' paths (as lstat reads them) just before it makes their
    // groups on this thread; a copy made meanwhile takes its identity from there instead of
    // looking its whole path up again. Held by the caller for the lifetime of the object.
    class PathStatHints final {
    public:
        // The hints the thread held before come back when these end.
        explicit PathStatHints(const PathStats& stats);
        ~PathStatHints();
        PathStatHints(const PathStatHints&) = delete;
        PathStatHints& operator=(const PathStatHints&) = delete;

    private:
        const PathStats* m_pPrevious;
    };
    // The folders a stage keeps open (a scan's folder descriptors) while it makes copies on
    // this thread: a copy not in the hints reads itself and its folder through the
    // descriptor of its folder, by its name alone, rather than by its whole path, which the
    // kernel walks name by name (thousands of names, for folders nested thousands deep).
    // What it reads is what the paths give: the descriptor is opened by the folder's path
    // and is the folder the walk read. Held by the caller for the lifetime of the object;
    // `folders` may be null (no folders kept open: paths are read).
    class FolderHints final {
    public:
        explicit FolderHints(FolderDescriptors* folders);
        ~FolderHints();
        FolderHints(const FolderHints&) = delete;
        FolderHints& operator=(const FolderHints&) = delete;

    private:
        FolderDescriptors* m_pPrevious;
    };
    // What the copies of a large group about to be made on this thread will read of the disk
    // (each node's lstat, unless the thread's hints hold it, then its folder's), read ahead on
    // the pool and held as the thread's hints while this lives. A copy made one by one reads
    // two paths one after the other; a group of a thousand copies (a folder backed up a
    // thousand times) then waits on two thousand lookups in a row. A folder is read once all
    // of its nodes have been, as each copy reads its node before its folder; the paths,
    // written out for the lookups (a folder's part once for its copies that are read one
    // after another), are what the copies and their folders take as theirs meanwhile. A
    // small group reads its own.
    class IdentityReadAhead final {
    public:
        explicit IdentityReadAhead(const QList<FileSystemItem*>& nodes);
        ~IdentityReadAhead();
        IdentityReadAhead(const IdentityReadAhead&) = delete;
        IdentityReadAhead& operator=(const IdentityReadAhead&) = delete;
        // Whether the group was large enough to be read ahead.
        bool isReadAhead() const { return m_pHints != nullptr; }
        // Groups of at least this many copies are read ahead.
        static constexpr qsizetype kLeastCopies = 64;

        // The nodes of the stats and the paths, in their order: a copy looks itself and its
        // folder up there, in a few cache lines rather than across every stat read, through
        // a table of their places by address (each place plus one, 0 for none; a power of
        // two long), with no search through the sorted list.
        struct Keys {
            const std::vector<const FileSystemItem*>* keys = nullptr;
            const PathStats* stats = nullptr;
            const NodePaths* paths = nullptr;
            const std::vector<std::uint32_t>* places = nullptr;
        };

    private:
        PathStats m_stats;
        NodePaths m_paths;
        std::vector<const FileSystemItem*> m_keys;
        std::vector<std::uint32_t> m_places;
        std::unique_ptr<PathStatHints> m_pHints;
        const NodePaths* m_pPrevious = nullptr;
        Keys m_previousKeys;
    };

    void onItemSelectionChanged(DuplicateItem* item) override;
    void onItemWillRemovedFromGroup(DuplicateItem* item, DuplicatesGroup* group) override;

private:
    void dropNode();
    // The identity a copy of `node` made now records (DuplicateItemIdentity.cpp).
    static ScannedIdentity readScannedIdentity(const FileSystemItem* node, const ScanTree* tree);

    // The node, holding the node's tree alive with it for as long as this copy holds the node
    // (one pointer and the tree's count, not a pointer beside a second handle on the tree).
    std::shared_ptr<FileSystemItem> m_pNode;
    std::weak_ptr<DuplicateItem> m_pAssociatedDuplicateFolder;
    std::weak_ptr<DuplicatesGroup> m_pGroup;
    // Invalid until read (a date that cannot be read is kept as 1970, which is valid).
    QDateTime m_lastModificationDate;
    // The scanned identity, kept in less room than the structure takes (a scan holds one
    // copy object per copy found): a time is there when its bit is set; a file has a
    // modification time and a folder a recording time, never both, so they share a place;
    // a device number is kept as its place in a table of the devices met, which has room
    // for tens of thousands.
    static constexpr std::uint8_t kChangeTime = 1, kModificationTime = 2, kRecordedAt = 4;
    std::uint64_t m_nScannedInode = 0;
    std::uint64_t m_nScannedParentInode = 0;
    std::int64_t m_nScannedChangeTimeNs = 0;
    std::int64_t m_nScannedKindTimeNs = 0;
    std::uint16_t m_nScannedDevicePlace = 0;
    std::uint16_t m_nScannedParentDevicePlace = 0;
    // The small members together, for the same reason.
    std::uint8_t m_nScannedTimes = 0;
    bool m_bIsInited = false;
    bool m_bIsSelected = false;
    bool m_bIsPackage = false;
};
