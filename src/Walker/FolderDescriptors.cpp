#include "FolderDescriptors.h"

#include "FileTree/FolderSystemItem.h"
#include "Platform/OpenFileLimit.h"
#include "Platform/PathAt.h"
#include "Walker/DigestPool.h"

#include <algorithm>
#include <cerrno>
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
FolderDescriptors::descriptorOf(const FolderSystemItem* folder, bool* replaced) {
    if (replaced)
        *replaced = false;
    if (!folder || m_capacity == 0)
        return {};
    Shard& shard = shardOf(folder);
    {
        const std::lock_guard lock(shard.mutex);
        const auto found = shard.byFolder.find(folder);
        if (found != shard.byFolder.end()) {
            shard.entries.splice(shard.entries.begin(), shard.entries, found->second);
            return found->second->second;
        }
    }
    // Opened outside the lock: the other digest threads go on meanwhile. Two threads may
    // open the same folder at once; the second keeps the first one's.
    const QByteArray path = folder->path();
    const PathAt at(path);
    if (!at.isValid())
        return {};
    const int fd =
        openAtWaitingForDescriptor(at.dirFd(), at.name(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    auto opened = std::make_shared<const Descriptor>(fd);
    // The path may lead to another folder by now (one put in the walked folder's place, a
    // backup restored over it): its files are not the ones the walk listed, so nothing is
    // read or looked up through it.
    if (folder->hasWalkedIdentity()) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || std::uint64_t(info.st_dev) != folder->walkedDevice() ||
            std::uint64_t(info.st_ino) != folder->walkedInode()) {
            if (replaced)
                *replaced = true;
            return {};
        }
    }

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

std::size_t FolderDescriptors::openCount() const {
    std::size_t count = 0;
    for (const auto& shard : m_shards) {
        const std::lock_guard lock(shard->mutex);
        count += shard->entries.size();
    }
    return count;
}
