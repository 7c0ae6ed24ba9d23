#pragma once

#include "FileTree/UnreadableItems.h"

#include <QByteArrayView>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class FileSystemItem;
class FolderSystemItem;

// The arena that owns every node of one scan: files, folders and the roots (one root per top
// folder), together with their names. Nodes are never freed one by one; they all go when the
// last std::shared_ptr<ScanTree> goes. Whoever must keep a node alive (the result container, a
// duplicate item, a view remembering a row) keeps the tree alive instead, which makes every
// plain pointer between nodes valid for the tree's life.
//
// Memory comes in aligned chunks. A node lies wholly inside one chunk, and each chunk starts
// with a header naming its tree, so any node finds its tree in O(1) without storing a pointer
// (ScanTree::owning). Each thread carves its nodes out of a chunk of its own, so walker threads
// make nodes in parallel and take the tree's lock only once per chunk, never per node.
class ScanTree final : public std::enable_shared_from_this<ScanTree> {
public:
    static std::shared_ptr<ScanTree> create();
    ~ScanTree();
    ScanTree(const ScanTree&) = delete;
    ScanTree& operator=(const ScanTree&) = delete;

    // The tree that owns `node`. The node must have been made in a tree that is still alive.
    static ScanTree* owning(const FileSystemItem* node);
    // The tree's number: no other tree of the process ever has it, even once this one is gone.
    std::uint64_t id() const { return m_id; }

    // Room for one node: `size` bytes aligned for a pointer, in the calling thread's chunk.
    // Safe from any number of threads at once.
    void* allocateNode(std::size_t size);

    // Makes the tree responsible for deleting `object` with `deleter` when it goes.
    void adopt(void* object, void (*deleter)(void*));
    // What an object kept by the tree is made from. The few objects a node has that are not
    // arena memory (the automatic-selection data of the nodes in groups) depend on nothing but
    // the node's name, so they are kept by name rather than by node: the copies of a group
    // mostly have equal names, and a scan's copies then cost no entry each. The bytes must
    // live as long as the tree, as a node's name does; `kind` tells apart keys whose bytes
    // are read differently.
    struct SharedKey {
        QByteArrayView bytes;
        std::uint8_t kind = 0;
    };
    // The object kept under `key`, or null. Any thread.
    void* sharedObject(SharedKey key) const;
    // Keeps `object` under `key` and adopts it, unless the key has one already (another
    // thread came first): then `object` is deleted at once. Answers the key's object. Any
    // thread.
    void* keepShared(SharedKey key, void* object, void (*deleter)(void*));

    // Remembers a folder as entered by a walk of this scan. Answers true the first time a
    // (device, inode) pair is given, false when the folder was entered before (a bind mount,
    // or the same folder under two top folders), so each folder is walked once per scan.
    bool markFolderEntered(std::uint64_t device, std::uint64_t inode);
    // Lets go of the folders entered: call it once the scan's walks have all ended (one entry
    // per folder of the scan would otherwise stay for the tree's life).
    void forgetEnteredFolders();

    // Hard links: the names of one file are one file, and only one name stands for it in
    // the results. Records that `other` is another name of the file `standing` stands for
    // (both nodes of this tree); the folder holding `other` still holds that file. Names
    // recorded of one file under two standing names (two stages that each met some of its
    // names) become one file, the first of the two in byte order standing for it. Any
    // thread.
    void addOtherName(FileSystemItem* other, FileSystemItem* standing);
    // The name standing for the file `node` is another name of, or `node` itself when it is
    // no such name. Any thread; costs nothing while the scan has met no other name.
    FileSystemItem* standingName(FileSystemItem* node) const;
    const FileSystemItem* standingName(const FileSystemItem* node) const {
        return standingName(const_cast<FileSystemItem*>(node));
    }
    bool hasOtherNames() const { return m_hasOtherNames.load(std::memory_order_acquire); }
    // Whether any tree of the process has met another name of a file: what the result
    // model does for files with several names costs nothing while none has. Any thread.
    static bool anyTreeHasOtherNames() {
        return s_treesWithOtherNames.load(std::memory_order_acquire) != 0;
    }
    // Every other name this tree knows of the file `name` is a name of (standing or not), in
    // byte order of their paths; empty for a file with one name. Any thread.
    std::vector<FileSystemItem*> otherNamesOf(const FileSystemItem* name) const;
    // Every name this tree knows of the file `standing` stands for, the standing name first
    // and the others in no order; empty for a file with one name. Any thread.
    std::vector<FileSystemItem*> namesOfFile(const FileSystemItem* standing) const;
    // Every file with several names here, each as namesOfFile gives it. Any thread.
    std::vector<std::vector<FileSystemItem*>> filesWithOtherNames() const;
    // Each name at or below `node` of a file with several names here, with the name standing
    // for that file; folders holding none are passed over without being read. Any thread,
    // while nobody changes the tree's shape.
    using LinkedName = std::pair<FileSystemItem*, FileSystemItem*>;
    std::vector<LinkedName> linkedNamesAt(const FileSystemItem* node) const;
    // `name` leaves the tree (removed or excluded) and is no longer a name of its file. When
    // it stood for the file, `successor` (one of its other names; the first of them in byte
    // order when none is given) stands for it from now on. Any thread.
    void forgetName(const FileSystemItem* name, FileSystemItem* successor = nullptr);

    // Counts a folder whose content a walk of this scan could not read (wholly or in part:
    // no permission, an I/O error), and keeps it to be named when it is among the first
    // kNamedUnreadable. Without a node it is only counted. Safe from any thread.
    void addUnreadableFolder(const FolderSystemItem* folder = nullptr);
    // Counts a file whose content this scan could not read (an error, no descriptor to be
    // had, a read that did not answer before a stop), once however often it is met, and
    // keeps it to be named as above. Safe from any thread.
    void addUnreadableFile(const FileSystemItem* file);
    std::uint64_t countOfUnreadableFolders() const {
        return m_unreadableFolders.load(std::memory_order_relaxed);
    }
    std::uint64_t countOfUnreadableFiles() const {
        return m_unreadableFiles.load(std::memory_order_relaxed);
    }
    // The folders and files counted above, with the paths of the first kNamedUnreadable in
    // the order they were met. Any thread.
    UnreadableItems unreadableItems() const;
    static constexpr std::size_t kNamedUnreadable = 100;

    // Records a chosen folder that was not walked because it lies in a place the skip lists
    // exclude (its path bytes, as chosen). Safe from any thread.
    void addSkippedFolder(const QByteArray& path);
    // The chosen folders recorded above, in the order they were met. Any thread.
    std::vector<QByteArray> skippedFolders() const;
    // Records a chosen folder walked in part only: the skip lists leave it out but for the
    // places below it they do not (the desktop's mounts of the user's disks in the system's
    // runtime state). Safe from any thread.
    void addPartlySkippedFolder(const QByteArray& path);
    // The chosen folders recorded above, in the order they were met. Any thread.
    std::vector<QByteArray> partlySkippedFolders() const;

    // Trims every folder's children list to its entries. Call it once a walk has ended and
    // before anything reads the tree from another thread; the lists stay valid, but may move.
    void trimChildrenLists();

    // The file clock (nanoseconds since 1970) as the scan began to read its files' contents.
    // A file whose change time is later may have been written after its bytes were compared,
    // so its copy records no identity and is never removed. That clock moves a tick (a few
    // milliseconds) at a time, so a change time equal to it may be later still: it counts as
    // changed too. Before a scan reads contents, no file is taken as changed.
    void setContentsReadSince(std::int64_t fileClockNs) {
        m_contentsReadSince.store(fileClockNs, std::memory_order_release);
    }
    std::optional<std::int64_t> contentsReadSince() const {
        const std::int64_t since = m_contentsReadSince.load(std::memory_order_acquire);
        return since == kNotRead ? std::nullopt : std::optional<std::int64_t>(since);
    }

    // Bytes of arena memory handed out or used by children lists, for the memory benchmark.
    std::size_t bytesInUse() const;
    // Bytes held by children lists (their capacity), part of bytesInUse(), wherever the lists
    // lie (in blocks of their own, or in the tree's chunks once trimmed).
    std::size_t childrenBytes() const {
        return std::size_t(m_childrenBytes.load(std::memory_order_relaxed));
    }

    static constexpr std::size_t kChunkSize = 256 * 1024;

private:
    ScanTree();
    struct ChunkHeader;
    struct SharedKeyHash {
        std::size_t operator()(const SharedKey& key) const {
            return std::hash<std::string_view>()(
                       std::string_view(key.bytes.data(), std::size_t(key.bytes.size()))) ^
                   key.kind;
        }
    };
    struct SharedKeyEqual {
        bool operator()(const SharedKey& a, const SharedKey& b) const {
            return a.kind == b.kind && a.bytes == b.bytes;
        }
    };
    struct PairHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
            return std::hash<std::uint64_t>()(p.first * 0x9E3779B97F4A7C15ull ^ p.second);
        }
    };
    ChunkHeader* newChunk();
    void* allocate(std::size_t size, std::size_t align);
    // Records a folder so that the tree runs its destructor (it owns a children list).
    void registerFolder(FolderSystemItem* folder);
    void addChildrenBytes(std::ptrdiff_t delta);
    // Of those, the bytes in the tree's chunks (counted there too).
    void addChildrenInTreeBytes(std::ptrdiff_t delta);
    friend class FolderSystemItem;

    const std::uint64_t m_id;
    mutable std::mutex m_mutex;
    std::vector<ChunkHeader*> m_chunks;
    std::vector<std::pair<void*, void (*)(void*)>> m_adopted;
    // Objects kept for the nodes of a key, each adopted once.
    std::unordered_map<SharedKey, void*, SharedKeyHash, SharedKeyEqual> m_shared;
    std::atomic<std::ptrdiff_t> m_childrenBytes{0};
    std::atomic<std::ptrdiff_t> m_childrenInTreeBytes{0};
    static constexpr std::int64_t kNotRead = INT64_MAX;
    std::atomic<std::int64_t> m_contentsReadSince{kNotRead};
    std::atomic<std::uint64_t> m_unreadableFolders{0};
    std::atomic<std::uint64_t> m_unreadableFiles{0};
    mutable std::mutex m_unreadableMutex;
    std::unordered_set<const FileSystemItem*> m_unreadableFileNodes;
    std::vector<const FileSystemItem*> m_namedUnreadable;
    std::vector<QByteArray> m_skippedFolders;
    std::vector<QByteArray> m_partlySkippedFolders;
    // Other names of files, by node, with the name standing for each, and the other names
    // of each standing name (hard links are few); the folders that hold such names at some
    // depth, so that a walk for them passes every other folder over.
    mutable std::mutex m_otherNamesMutex;
    std::atomic<bool> m_hasOtherNames{false};
    std::unordered_map<const FileSystemItem*, FileSystemItem*> m_otherNames;
    std::unordered_map<const FileSystemItem*, std::vector<FileSystemItem*>> m_namesOfStanding;
    std::unordered_set<const FileSystemItem*> m_foldersWithOtherNames;
    static std::atomic<int> s_treesWithOtherNames;
    FileSystemItem* standingNameLocked(FileSystemItem* node) const;
    void markFoldersAbove(const FileSystemItem* name);
    std::mutex m_enteredMutex;
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, PairHash> m_enteredFolders;
};
