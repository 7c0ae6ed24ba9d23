#include "DuplicateItem.h"

#include "DuplicatesCategory.h"
#include "DuplicatesGroup.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FileType.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/Dispatch.h"
#include "Platform/PathAt.h"
#include "Walker/FolderDescriptors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>

// A copy's scanned identity: read as the copy is made (with the read-ahead of a whole
// group), kept, and renewed after the removal of another name of its file. The rest of the
// copy is in DuplicateItem.cpp, its paths in DuplicateItemPaths.cpp.

namespace {

using PathStats = DuplicateItem::PathStats;
thread_local const PathStats* t_pathStatHints = nullptr;
// The paths a read-ahead wrote out, by node, while it lives.
thread_local const DuplicateItem::NodePaths* t_pathHints = nullptr;

// The keys of the read-ahead that made the thread's hints, while they are its.
thread_local DuplicateItem::IdentityReadAhead::Keys t_keys;

// The first slot of `node` in a read-ahead's table of places (see Keys), `mask` its size
// less one.
std::size_t slotOfKey(const FileSystemItem* node, std::size_t mask) {
    return std::size_t(
               (std::uint64_t(reinterpret_cast<std::uintptr_t>(node)) * 0x9E3779B97F4A7C15ull) >>
               32) &
           mask;
}

// The place of `node` among the keys of the read-ahead whose hints are `stats` or `paths`;
// the size of the keys when it is not there, and nothing when those hints are not its.
template <typename Hints>
std::optional<std::size_t> keyedIndexOf(const Hints* hints, const FileSystemItem* node) {
    const auto& keys = t_keys.keys;
    if (!keys || !hints)
        return std::nullopt;
    if constexpr (std::is_same_v<Hints, PathStats>) {
        if (hints != t_keys.stats)
            return std::nullopt;
    } else {
        if (hints != t_keys.paths)
            return std::nullopt;
    }
    const std::vector<std::uint32_t>& places = *t_keys.places;
    const std::size_t mask = places.size() - 1;
    for (std::size_t slot = slotOfKey(node, mask);; slot = (slot + 1) & mask) {
        const std::uint32_t place = places[slot];
        if (place == 0 || (*keys)[place - 1] == node)
            return place == 0 ? keys->size() : std::size_t(place - 1);
    }
}

} // namespace

const QByteArray* DuplicateItem::knownPathOf(const FileSystemItem* node) {
    const DuplicateItem::NodePaths* paths = t_pathHints;
    if (!paths || !node)
        return nullptr;
    if (const auto at = keyedIndexOf(paths, node))
        return *at < paths->size() ? &(*paths)[*at].second : nullptr;
    const auto found = std::lower_bound(
        paths->begin(), paths->end(), node,
        [](const auto& entry, const FileSystemItem* key) { return entry.first < key; });
    return found != paths->end() && found->first == node ? &found->second : nullptr;
}

namespace {

// What the hints hold of the node's lstat: whether it succeeded (then `info` holds it), or
// nothing when they do not hold the node.
std::optional<bool> hintedStatOf(const FileSystemItem* node, struct stat* info) {
    const PathStats* hints = t_pathStatHints;
    if (!hints)
        return std::nullopt;
    const PathStats::value_type* found = nullptr;
    if (const auto at = keyedIndexOf(hints, node)) {
        if (*at < hints->size())
            found = &(*hints)[*at];
    } else {
        const auto entry = std::lower_bound(
            hints->begin(), hints->end(), node,
            [](const auto& entry, const FileSystemItem* key) { return entry.first < key; });
        if (entry != hints->end() && entry->first == node)
            found = &*entry;
    }
    if (!found)
        return std::nullopt;
    if (found->second)
        *info = *found->second;
    return found->second.has_value();
}

// Whether the item found as (device, inode) is `folder` as the walk read it; a folder no walk
// read (made by hand) has nothing to compare and is taken as found.
bool isWalked(const FolderSystemItem* folder, std::uint64_t device, std::uint64_t inode) {
    return !folder || !folder->hasWalkedIdentity() ||
           (folder->walkedDevice() == device && folder->walkedInode() == inode);
}

// The folders the thread's stage keeps open, while it makes copies (see FolderHints).
thread_local FolderDescriptors* t_folderHints = nullptr;
std::int64_t nanosecondsOf(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_nsec);
}

// What the item at the node's path and the folder holding it are now, for a copy of the node
// made now. Read from the thread's hints when they hold them, else through the descriptor of
// the node's folder when the stage keeps its folders open (the kernel then looks up the name
// alone, where a path thousands of folders deep is walked name by name for every copy), else
// by the paths.
class IdentityReads final {
public:
    explicit IdentityReads(const FileSystemItem* node) : m_node(node) {}

    // lstat of the node's path.
    bool readItem(struct stat* info) {
        if (const auto hinted = hintedStatOf(m_node, info))
            return *hinted;
        const FolderSystemItem* parent = m_node->parent();
        const QByteArrayView name = m_node->nameView();
        if (parent && t_folderHints && !name.isEmpty() && name.size() <= NAME_MAX &&
            !name.contains('\0')) {
            if (const FolderDescriptors::Descriptor* folder = folderDescriptor()) {
                char text[NAME_MAX + 1];
                std::memcpy(text, name.data(), std::size_t(name.size()));
                text[name.size()] = '\0';
                return ::fstatat(folder->fd(), text, info, AT_SYMLINK_NOFOLLOW) == 0;
            }
            // Another folder stands where the walk read the node's: what is there now is not
            // the node.
            if (m_folderReplaced)
                return false;
        }
        return PathAt::stat(path(), info);
    }

    // lstat of the path of the folder holding the node. The descriptor is the folder its
    // path leads to, which is what lstat finds there for every folder the walk went into
    // by name; a chosen folder may be a link, which lstat does not follow, and is read by
    // its path.
    bool readFolder(struct stat* info) {
        const FolderSystemItem* parent = m_node->parent();
        if (const auto hinted = hintedStatOf(parent, info))
            return *hinted;
        if (parent && parent->parent() && t_folderHints) {
            if (const FolderDescriptors::Descriptor* folder = folderDescriptor())
                return ::fstat(folder->fd(), info) == 0;
            if (m_folderReplaced)
                return false;
        }
        return PathAt::stat(DuplicateItem::parentFolderPathOf(path()), info);
    }

private:
    const FolderDescriptors::Descriptor* folderDescriptor() {
        if (!m_folderAsked) {
            m_folderAsked = true;
            m_folder = t_folderHints->descriptorOf(m_node->parent(), &m_folderReplaced);
        }
        return m_folder.get();
    }
    const QByteArray& path() {
        if (m_path.isEmpty()) {
            const QByteArray* known = DuplicateItem::knownPathOf(m_node);
            m_path = known ? *known : m_node->path();
        }
        return m_path;
    }

    const FileSystemItem* m_node;
    std::shared_ptr<const FolderDescriptors::Descriptor> m_folder;
    bool m_folderAsked = false;
    bool m_folderReplaced = false;
    QByteArray m_path;
};

} // namespace

DuplicateItem::ScannedIdentity DuplicateItem::readScannedIdentity(const FileSystemItem* node,
                                                                  const ScanTree* tree) {
    DuplicateItem::ScannedIdentity identity;
    IdentityReads reads(node);
    // One lstat gives the whole identity; a link or an item of another kind now at the path
    // records nothing, so the remover refuses it.
    struct stat info {};
    const bool isDir = node->isDir();
    if (!reads.readItem(&info) || !(isDir ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)))
        return identity;
    identity.device = std::uint64_t(info.st_dev);
    identity.inode = std::uint64_t(info.st_ino);
    identity.changeTimeNs = nanosecondsOf(info.st_ctim);
    if (!isDir) {
        identity.modificationTimeNs = nanosecondsOf(info.st_mtim);
        // Changed once the scan began reading contents: the bytes compared may be older than
        // what this identity sees, and the remover would take the file for the copy it
        // compared. It records nothing, so the remover refuses it and counts it as no
        // unchanged copy of its group.
        const std::optional<std::int64_t> since = tree ? tree->contentsReadSince() : std::nullopt;
        if (since && *identity.changeTimeNs >= *since)
            return {};
    } else {
        // The clock the kernel stamps change times with: whatever changes from now on gets
        // this time or a later one. What changed below after the scan began reading contents
        // may have changed after it was compared, so it counts from then.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        std::int64_t recordedAt = nanosecondsOf(now);
        if (const auto since = tree ? tree->contentsReadSince() : std::nullopt)
            recordedAt = std::min(recordedAt, *since);
        identity.recordedAtNs = recordedAt;
    }
    // A folder copy is the folder the walk read, and a copy's folder the one the walk listed
    // it in: an item reached through another folder put in their place (a restore, a sync)
    // was never compared, however alike it looks, and records nothing, so the remover
    // refuses it.
    if (isDir && !isWalked(node->asFolder(), identity.device, identity.inode))
        return {};
    struct stat parent {};
    const bool parentRead = reads.readFolder(&parent);
    if (parentRead && S_ISDIR(parent.st_mode)) {
        identity.parentDevice = std::uint64_t(parent.st_dev);
        identity.parentInode = std::uint64_t(parent.st_ino);
        if (!isWalked(node->parent(), identity.parentDevice, identity.parentInode))
            return {};
    } else if (!parentRead && node->parent() && node->parent()->hasWalkedIdentity()) {
        return {}; // the folder the walk listed it in is gone
    }
    return identity;
}

namespace {

// The device numbers of the copies' identities, each kept once for the whole process: a scan
// meets a handful of devices, and each copy then holds two 16-bit places instead of two
// device numbers. Place 0 stands for device 0, the device of no identity. The table only
// grows; a number once placed is read without a lock, from any thread.
class DevicePlaces final {
public:
    static constexpr std::uint16_t kFull = 0xFFFF;

    // The place of `device`, given it now when it has none; kFull when every place is taken.
    static std::uint16_t placeOf(std::uint64_t device) {
        if (device == 0)
            return 0;
        // Nearly every copy of a scan lies on the device of the copy made before it.
        thread_local std::uint64_t t_lastDevice = 0;
        thread_local std::uint16_t t_lastPlace = 0;
        if (device == t_lastDevice)
            return t_lastPlace;
        DevicePlaces& places = instance();
        std::lock_guard lock(places.m_mutex);
        auto [found, added] = places.m_placeOfDevice.try_emplace(device, kFull);
        if (added) {
            if (places.m_placeOfDevice.size() >= kFull) {
                places.m_placeOfDevice.erase(found);
                return kFull;
            }
            const auto place = std::uint16_t(places.m_placeOfDevice.size());
            s_devices[place].store(device, std::memory_order_release);
            found->second = place;
        }
        t_lastDevice = device;
        t_lastPlace = found->second;
        return found->second;
    }

    static std::uint64_t deviceAt(std::uint16_t place) {
        return place == 0 ? 0 : s_devices[place].load(std::memory_order_acquire);
    }

private:
    static DevicePlaces& instance() {
        // Never destroyed: copies may be read while the process ends.
        static DevicePlaces* const places = new DevicePlaces;
        return *places;
    }

    std::mutex m_mutex;
    std::unordered_map<std::uint64_t, std::uint16_t> m_placeOfDevice;
    // Zero until placed, in static storage: pages that no place has reached cost nothing.
    static std::array<std::atomic<std::uint64_t>, kFull> s_devices;
};
std::array<std::atomic<std::uint64_t>, DevicePlaces::kFull> DevicePlaces::s_devices;

// The scanned roots the items of a read-ahead lie under, each opened once for the group: an
// item is then read by its path below its root, so the kernel walks the root's own
// components once rather than twice for every copy. A root is opened the way a whole path
// passes through it (a link there followed), and each item is named below it without
// following a link in its last component, so a read finds what an lstat of the whole path
// finds. A root that cannot be opened, and a path too long for one call, leave their items to
// their whole paths, and so to the errors those give.
class ScannedRoots final {
public:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    ScannedRoots() = default;
    ~ScannedRoots() {
        for (const Root& root : m_roots) {
            if (root.fd >= 0)
                ::close(root.fd);
        }
    }
    ScannedRoots(const ScannedRoots&) = delete;
    ScannedRoots& operator=(const ScannedRoots&) = delete;

    // The place of the root above `item` (its topmost ancestor), or of `item` itself when it
    // is a root and `itself`; kNone for a root without `itself`, and past kMaxRoots.
    std::size_t placeAbove(const FileSystemItem* item, bool itself) {
        if (!item || (!itself && !item->parent()))
            return kNone;
        const FileSystemItem* root = item;
        while (root->parent())
            root = root->parent();
        if (m_last != kNone && m_roots[m_last].node == root)
            return m_last;
        for (std::size_t at = 0; at < m_roots.size(); ++at) {
            if (m_roots[at].node == root)
                return m_last = at;
        }
        if (m_roots.size() == kMaxRoots)
            return kNone;
        m_roots.push_back({root, {}, -1, false});
        return m_last = m_roots.size() - 1;
    }
    // A read below the root at `place` is to be made.
    void use(std::size_t place) {
        if (place != kNone)
            m_roots[place].used = true;
    }
    // Opens the roots used (main thread, before the reads).
    void open() {
        for (Root& root : m_roots) {
            if (!root.used)
                continue;
            root.path = root.node->path();
            if (root.path.isEmpty() || PathAt::isLong(root.path) || root.path.contains('\0'))
                continue;
            do {
                root.fd = ::open(root.path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            } while (root.fd < 0 && errno == EINTR);
        }
    }
    // lstat of `path`, the whole path of an item below the root at `place` (kNone: none).
    bool stat(std::size_t place, const QByteArray& path, struct stat* info) const {
        if (place != kNone) {
            const Root& root = m_roots[place];
            // The path below the root: what follows the root's path and the "/" after it
            // (none when the root's path ends in one), never empty, never from the top.
            const qsizetype below = root.path.size() + (root.path.endsWith('/') ? 0 : 1);
            if (root.fd >= 0 && path.size() > below && !PathAt::isLong(path) &&
                path.startsWith(root.path) && path[below - 1] == '/' && path[below] != '/')
                return ::fstatat(root.fd, path.constData() + below, info, AT_SYMLINK_NOFOLLOW) == 0;
        }
        return PathAt::stat(path, info);
    }

private:
    // A scan has a handful of roots; a group spread over more reads the rest by whole paths.
    static constexpr std::size_t kMaxRoots = 64;
    struct Root {
        const FileSystemItem* node;
        QByteArray path;
        int fd;
        bool used;
    };
    std::vector<Root> m_roots;
    std::size_t m_last = kNone;
};

} // namespace

// A scan keeps one copy object per copy found: in 120 bytes, with its shared count it takes a
// 144-byte block of the allocator rather than a 160-byte one.
static_assert(sizeof(void*) != 8 || sizeof(DuplicateItem) <= 120);

DuplicateItem::PathStatHints::PathStatHints(const PathStats& stats) : m_pPrevious(t_pathStatHints) {
    t_pathStatHints = &stats;
}

DuplicateItem::PathStatHints::~PathStatHints() {
    t_pathStatHints = m_pPrevious;
}

DuplicateItem::FolderHints::FolderHints(FolderDescriptors* folders) : m_pPrevious(t_folderHints) {
    t_folderHints = folders;
}

DuplicateItem::FolderHints::~FolderHints() {
    t_folderHints = m_pPrevious;
}

DuplicateItem::IdentityReadAhead::IdentityReadAhead(const QList<FileSystemItem*>& nodes) {
    if (nodes.size() < kLeastCopies)
        return;
    const PathStats* known = t_pathStatHints;
    const auto knownEntry = [known](const FileSystemItem* node) -> const PathStats::value_type* {
        if (!known)
            return nullptr;
        const auto found = std::lower_bound(
            known->begin(), known->end(), node,
            [](const auto& entry, const FileSystemItem* key) { return entry.first < key; });
        return found != known->end() && found->first == node ? &*found : nullptr;
    };
    // Every node and every folder of one, each once, in the order the hints are searched in:
    // by node, a node before the same node as a folder.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    struct Read {
        const FileSystemItem* key;
        bool isFolder;
        const PathStats::value_type* known;
        std::size_t folderAt;       // a node's folder's read; kNone for a folder or a root
        std::size_t rootAt = kNone; // the root it is read below; kNone: by its whole path
    };
    std::vector<Read> reads;
    reads.reserve(std::size_t(nodes.size()) * 2);
    for (const FileSystemItem* node : nodes) {
        if (!node)
            continue;
        reads.push_back({node, false, nullptr, kNone});
        if (const FileSystemItem* folder = node->parent())
            reads.push_back({folder, true, nullptr, kNone});
    }
    const auto byKey = [](const Read& a, const Read& b) {
        return a.key != b.key ? a.key < b.key : a.isFolder < b.isFolder;
    };
    std::sort(reads.begin(), reads.end(), byKey);
    reads.erase(std::unique(reads.begin(), reads.end(),
                            [](const Read& a, const Read& b) {
                                return a.key == b.key && a.isFolder == b.isFolder;
                            }),
                reads.end());
    m_keys.reserve(reads.size());
    for (const Read& read : reads)
        m_keys.push_back(read.key);
    // At most half full, so that a miss ends at an empty slot soon.
    std::size_t tableSize = 16;
    while (tableSize < m_keys.size() * 2)
        tableSize *= 2;
    m_places.assign(tableSize, 0);
    for (std::size_t at = 0; at < m_keys.size(); ++at) {
        std::size_t slot = slotOfKey(m_keys[at], tableSize - 1);
        while (m_places[slot] != 0)
            slot = (slot + 1) & (tableSize - 1);
        m_places[slot] = std::uint32_t(at + 1);
    }
    // The read of `folder` as a folder: its first place, or the one after when the first is
    // its read as a node (every node's folder is read as a folder).
    const auto folderReadOf = [&](const FileSystemItem* folder) {
        std::size_t slot = slotOfKey(folder, tableSize - 1);
        while (m_places[slot] != 0 && m_keys[m_places[slot] - 1] != folder)
            slot = (slot + 1) & (tableSize - 1);
        if (m_places[slot] == 0)
            return kNone;
        const std::size_t first = m_places[slot] - 1;
        return reads[first].isFolder ? first : first + 1;
    };
    // The node reads by folder (the folder's read, then the node's), so that the copies of
    // one folder come one after the other.
    std::vector<std::pair<std::size_t, std::size_t>> nodeOrder;
    for (std::size_t at = 0; at < reads.size(); ++at) {
        Read& read = reads[at];
        read.known = knownEntry(read.key);
        if (read.isFolder)
            continue;
        if (const FileSystemItem* folder = read.key->parent())
            read.folderAt = folderReadOf(folder);
        nodeOrder.emplace_back(read.folderAt, at);
    }
    std::sort(nodeOrder.begin(), nodeOrder.end());
    // Each read that goes to the disk is made below its root: a folder below the root above
    // it, a node below the root above its folder, which is its folder itself when that is a
    // root.
    ScannedRoots roots;
    for (Read& read : reads) {
        if (read.isFolder)
            read.rootAt = roots.placeAbove(read.key, false);
    }
    for (Read& read : reads) {
        if (read.isFolder || read.folderAt == kNone)
            continue;
        const Read& folder = reads[read.folderAt];
        read.rootAt = folder.key->parent() ? folder.rootAt : roots.placeAbove(folder.key, true);
    }
    for (const Read& read : reads) {
        if (!read.known)
            roots.use(read.rootAt);
    }
    roots.open();
    // A folder is read once the last of its nodes has been, as each copy reads its node
    // before its folder: the copies left to read in each folder.
    std::vector<std::atomic<std::uint32_t>> unread(reads.size());
    for (const auto& [folderAt, at] : nodeOrder) {
        if (folderAt != kNone)
            unread[folderAt].fetch_add(1, std::memory_order_relaxed);
    }
    m_stats.resize(reads.size());
    m_paths.resize(reads.size());
    const auto readAt = [this, &reads, &roots](std::size_t at, QByteArray path) {
        const Read& read = reads[at];
        m_stats[at].first = read.key;
        if (read.known) {
            m_stats[at].second = read.known->second;
        } else {
            struct stat info {};
            if (roots.stat(read.rootAt, path, &info))
                m_stats[at].second = info;
        }
        m_paths[at] = {read.key, std::move(path)};
    };
    constexpr std::size_t kSlice = 32;
    const int helpers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) - 1;
    Dispatch::applyInSlices(
        nodeOrder.size(), kSlice,
        [&](std::size_t begin, std::size_t end) {
            // A node's path is its folder's path, a "/" unless that ends in one, and its
            // name: the folder's part is written out once for the copies of one folder that
            // follow each other here, from the first one's path.
            QByteArray prefixOwner;
            QByteArrayView prefix;
            std::size_t prefixFolder = kNone;
            for (std::size_t next = begin; next < end; ++next) {
                const std::size_t at = nodeOrder[next].second;
                const Read& read = reads[at];
                const QByteArrayView name = read.key->nameView();
                QByteArray path;
                if (read.folderAt != kNone && read.folderAt == prefixFolder) {
                    path.reserve(prefix.size() + name.size());
                    path.append(prefix);
                    path.append(name);
                } else {
                    path = read.key->path();
                    // Only a path that ends with the node's name lends its folder's part.
                    const bool endsWithName = !name.isEmpty() && path.endsWith(name);
                    prefixFolder = endsWithName ? read.folderAt : kNone;
                    prefixOwner = path;
                    prefix =
                        endsWithName
                            ? QByteArrayView(prefixOwner).first(prefixOwner.size() - name.size())
                            : QByteArrayView();
                }
                // A folder is read at the path a copy reads it at: its copy's path without
                // the name.
                const bool lastOfFolder =
                    read.folderAt != kNone &&
                    unread[read.folderAt].fetch_sub(1, std::memory_order_acq_rel) == 1;
                QByteArray folderPath =
                    lastOfFolder ? DuplicateItem::parentFolderPathOf(path) : QByteArray();
                readAt(at, std::move(path));
                if (lastOfFolder)
                    readAt(read.folderAt, std::move(folderPath));
            }
        },
        helpers);
    m_pHints = std::make_unique<PathStatHints>(m_stats);
    m_pPrevious = t_pathHints;
    t_pathHints = &m_paths;
    m_previousKeys = t_keys;
    t_keys = {&m_keys, &m_stats, &m_paths, &m_places};
}

DuplicateItem::IdentityReadAhead::~IdentityReadAhead() {
    if (m_pHints) {
        t_pathHints = m_pPrevious;
        t_keys = m_previousKeys;
    }
}

DuplicateItem::ScannedIdentity DuplicateItem::getScannedIdentity() const {
    ScannedIdentity identity;
    identity.device = DevicePlaces::deviceAt(m_nScannedDevicePlace);
    identity.inode = m_nScannedInode;
    identity.parentDevice = DevicePlaces::deviceAt(m_nScannedParentDevicePlace);
    identity.parentInode = m_nScannedParentInode;
    if (m_nScannedTimes & kChangeTime)
        identity.changeTimeNs = m_nScannedChangeTimeNs;
    if (m_nScannedTimes & kModificationTime)
        identity.modificationTimeNs = m_nScannedKindTimeNs;
    if (m_nScannedTimes & kRecordedAt)
        identity.recordedAtNs = m_nScannedKindTimeNs;
    return identity;
}

void DuplicateItem::keepScannedIdentity(const ScannedIdentity& identity) {
    const std::uint16_t device = DevicePlaces::placeOf(identity.device);
    const std::uint16_t parentDevice = DevicePlaces::placeOf(identity.parentDevice);
    if (device == DevicePlaces::kFull || parentDevice == DevicePlaces::kFull ||
        (identity.modificationTimeNs && identity.recordedAtNs)) {
        keepScannedIdentity({});
        return;
    }
    m_nScannedDevicePlace = device;
    m_nScannedInode = identity.inode;
    m_nScannedParentDevicePlace = parentDevice;
    m_nScannedParentInode = identity.parentInode;
    m_nScannedChangeTimeNs = identity.changeTimeNs.value_or(0);
    m_nScannedKindTimeNs = identity.modificationTimeNs.value_or(identity.recordedAtNs.value_or(0));
    m_nScannedTimes = std::uint8_t((identity.changeTimeNs ? kChangeTime : 0) |
                                   (identity.modificationTimeNs ? kModificationTime : 0) |
                                   (identity.recordedAtNs ? kRecordedAt : 0));
}

bool DuplicateItem::renewChangeTime(const RenewedChangeTime& renewed) {
    const ScannedIdentity identity = getScannedIdentity();
    if (!m_pNode || m_pNode->isDir() || identity.inode == 0 || !identity.changeTimeNs ||
        !identity.modificationTimeNs || identity.device != renewed.device ||
        identity.inode != renewed.inode || *identity.changeTimeNs != renewed.changeTimeBeforeNs ||
        *identity.modificationTimeNs != renewed.modificationTimeNs ||
        m_pNode->logicalSize() != renewed.size)
        return false;
    m_nScannedChangeTimeNs = renewed.changeTimeAfterNs;
    return true;
}
