#include "FolderDescriptors.h"

#include "FileTree/FolderSystemItem.h"
#include "Platform/OpenFileLimit.h"
#include "Platform/PathAt.h"
#include "Walker/DigestPool.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderDescriptors::Descriptor::~Descriptor() {
    ::close(m_fd);
}

namespace {

// Sets this large are split; smaller ones keep one exact order of use.
constexpr std::size_t kShardFrom = 256;
constexpr std::size_t kShards = 16;

} // namespace

FolderDescriptors::FolderDescriptors(std::size_t capacity, std::size_t foldersPerRun)
    : m_capacity(capacity), m_foldersPerRun(std::max<std::size_t>(1, foldersPerRun)) {
    const std::size_t shards = capacity >= kShardFrom ? kShards : 1;
    for (std::size_t i = 0; i < shards; ++i) {
        auto& shard = m_shards.emplace_back(std::make_unique<Shard>());
        shard->capacity = capacity / shards + (i < capacity % shards ? 1 : 0);
    }
}

FolderDescriptors::Shard& FolderDescriptors::shardOf(const FolderSystemItem* folder) {
    if (m_shards.size() == 1)
        return *m_shards.front();
    // Nodes are arena-allocated a few dozen bytes apart: drop the low bits before mixing.
    const auto key = std::uintptr_t(folder) >> 4;
    return *m_shards[(key * 0x9e3779b97f4a7c15ULL >> 40) % m_shards.size()];
}

std::size_t FolderDescriptors::defaultCapacity() {
    return compareDescriptorShare(DigestPool::threadCount()).cachedFolders;
}

std::shared_ptr<FolderDescriptors> FolderDescriptors::forCompare() {
    const CompareDescriptorShare share = compareDescriptorShare(DigestPool::threadCount());
    return std::make_shared<FolderDescriptors>(share.cachedFolders, share.foldersPerRun);
}

std::shared_ptr<const FolderDescriptors::Descriptor>
FolderDescriptors::cached(const FolderSystemItem* folder) {
    Shard& shard = shardOf(folder);
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.byFolder.find(folder);
    if (found == shard.byFolder.end())
        return {};
    shard.entries.splice(shard.entries.begin(), shard.entries, found->second);
    return found->second->second;
}

std::shared_ptr<const FolderDescriptors::Descriptor>
FolderDescriptors::keep(const FolderSystemItem* folder, std::shared_ptr<const Descriptor> opened) {
    Shard& shard = shardOf(folder);
    std::shared_ptr<const Descriptor> evicted; // closed after the lock is left
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.byFolder.find(folder);
    if (found != shard.byFolder.end())
        return found->second->second;
    if (shard.capacity == 0)
        return opened;
    if (shard.entries.size() >= shard.capacity) {
        evicted = std::move(shard.entries.back().second);
        shard.byFolder.erase(shard.entries.back().first);
        shard.entries.pop_back();
    }
    shard.entries.emplace_front(folder, opened);
    shard.byFolder.emplace(folder, shard.entries.begin());
    return opened;
}

namespace {

// Whether the folder open as `fd` is the one the walk read at `folder` (a folder no walk read,
// made by hand, has nothing to compare and is taken as it is).
bool isWalkedFolder(int fd, const FolderSystemItem* folder) {
    if (!folder->hasWalkedIdentity())
        return true;
    struct stat info {};
    return ::fstat(fd, &info) == 0 && std::uint64_t(info.st_dev) == folder->walkedDevice() &&
           std::uint64_t(info.st_ino) == folder->walkedInode();
}

// A name that may stand in a relative path: one component, as every name below a root is.
bool isPlainName(QByteArrayView name) {
    return !name.isEmpty() && name.size() <= NAME_MAX && !name.contains('/') &&
           !name.contains('\0') && name != "." && name != "..";
}

} // namespace

std::shared_ptr<const FolderDescriptors::Descriptor>
FolderDescriptors::descriptorOf(const FolderSystemItem* folder, bool* replaced) {
    if (replaced)
        *replaced = false;
    if (!folder || m_capacity == 0)
        return {};
    if (auto found = cached(folder))
        return found;
    // Opened outside the locks: the other digest threads go on meanwhile. Two threads may
    // open the same folder at once; the second keeps the first one's.
    //
    // A folder is opened from the nearest open folder above it, by the names between them:
    // the kernel then walks those names alone, not the whole path again. Every name of a
    // path is followed the same way from there, so what is opened is what the path would
    // open. Far below every open folder (a folder nested thousands deep), it is opened in
    // steps of a few dozen names, each step kept open: the next folder asked for nearby, an
    // inner or an outer one, is then opened from a step close above it, and a deep tree
    // costs its size rather than its size times its depth.
    std::vector<const FolderSystemItem*> below{folder}; // `folder` first, then up
    std::shared_ptr<const Descriptor> base;
    for (const FolderSystemItem* above = folder->parent(); above; above = above->parent()) {
        if ((base = cached(above)))
            break;
        below.push_back(above);
    }
    const bool plainNames =
        std::all_of(below.begin(), below.end() - (base ? 0 : 1),
                    [](const FolderSystemItem* node) { return isPlainName(node->nameView()); });
    if (!plainNames || (!base && below.size() <= kStepNames))
        return keepVerified(folder, openByPath(folder), replaced);
    if (!base) {
        // The root of the tree, opened by its path (the start path of the walk).
        const FolderSystemItem* root = below.back();
        below.pop_back();
        bool rootReplaced = false;
        base = keepVerified(root, openByPath(root), &rootReplaced);
        if (!base)
            return rootReplaced ? keepVerified(folder, openByPath(folder), replaced) : nullptr;
    }
    // Down from `base`, one step of names at a time.
    QByteArray names;
    std::size_t stepNames = 0;
    for (auto next = below.rbegin(); next != below.rend(); ++next) {
        const QByteArrayView name = (*next)->nameView();
        if (!names.isEmpty())
            names.append('/');
        names.append(name);
        ++stepNames;
        const auto following = std::next(next);
        const bool last = following == below.rend();
        // A step ends after kStepNames names, or before its names would reach the length
        // the kernel takes in one call.
        const bool full = !last && (stepNames == kStepNames ||
                                    names.size() + 1 + (*following)->nameView().size() >= PATH_MAX);
        if (!last && !full)
            continue;
        const int fd = openAtWaitingForDescriptor(base->fd(), names.constData(),
                                                  O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return {};
        auto opened = std::make_shared<const Descriptor>(fd);
        if (last)
            return keepVerified(folder, std::move(opened), replaced);
        // A step that is not the folder walked there is gone through, as a path through it
        // would be, but not kept for later folders.
        base = isWalkedFolder(fd, *next) ? keep(*next, std::move(opened)) : std::move(opened);
        names.clear();
        stepNames = 0;
    }
    return {};
}

std::shared_ptr<const FolderDescriptors::Descriptor>
FolderDescriptors::openByPath(const FolderSystemItem* folder) {
    const PathAt at(folder->path());
    if (!at.isValid())
        return {};
    const int fd =
        openAtWaitingForDescriptor(at.dirFd(), at.name(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    return std::make_shared<const Descriptor>(fd);
}

std::shared_ptr<const FolderDescriptors::Descriptor>
FolderDescriptors::keepVerified(const FolderSystemItem* folder,
                                std::shared_ptr<const Descriptor> opened, bool* replaced) {
    if (!opened)
        return {};
    // The path may lead to another folder by now (one put in the walked folder's place, a
    // backup restored over it): its files are not the ones the walk listed, so nothing is
    // read or looked up through it.
    if (!isWalkedFolder(opened->fd(), folder)) {
        if (replaced)
            *replaced = true;
        return {};
    }
    return keep(folder, std::move(opened));
}

std::size_t FolderDescriptors::openCount() const {
    std::size_t count = 0;
    for (const auto& shard : m_shards) {
        const std::lock_guard lock(shard->mutex);
        count += shard->entries.size();
    }
    return count;
}
