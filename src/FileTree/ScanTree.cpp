#include "FileTree/ScanTree.h"

#include "FileTree/FolderSystemItem.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<std::uint64_t> g_nextTreeId{1};

// Chunks are mapped, not allocated, so the leak checker does not look inside them for
// pointers: the folders' children blocks would count as lost while their tree lives.
void watchForLeakCheck([[maybe_unused]] const void* chunk, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_register_root_region(chunk, size);
#endif
}

void unwatchForLeakCheck([[maybe_unused]] const void* chunk, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(chunk, size);
#endif
}

// The chunk a thread is carving nodes out of. Trees are told apart by a number that is never
// reused, so a chunk of a tree that has gone is never touched again.
struct LocalChunk {
    std::uint64_t treeId = 0;
    char* cur = nullptr;
    char* end = nullptr;
};
thread_local LocalChunk t_local;

} // namespace

std::atomic<int> ScanTree::s_treesWithOtherNames{0};

struct ScanTree::ChunkHeader {
    ScanTree* tree;
    // Folders made in this chunk, linked through FolderSystemItem::m_nextInChunk. Written only
    // by the thread that owns the chunk; read when the tree goes.
    FolderSystemItem* folders;
    std::atomic<std::size_t> used;
};

std::shared_ptr<ScanTree> ScanTree::create() {
    return std::shared_ptr<ScanTree>(new ScanTree());
}

ScanTree::ScanTree() : m_id(g_nextTreeId.fetch_add(1)) {}

ScanTree::~ScanTree() {
    if (m_hasOtherNames.load(std::memory_order_acquire))
        s_treesWithOtherNames.fetch_sub(1, std::memory_order_acq_rel);
    for (auto& [object, deleter] : m_adopted)
        deleter(object);
    for (ChunkHeader* chunk : m_chunks) {
        for (FolderSystemItem* folder = chunk->folders; folder;) {
            FolderSystemItem* next = folder->m_nextInChunk;
            folder->~FolderSystemItem();
            folder = next;
        }
        chunk->~ChunkHeader();
        unwatchForLeakCheck(chunk, kChunkSize);
        munmap(chunk, kChunkSize);
    }
}

ScanTree* ScanTree::owning(const FileSystemItem* node) {
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    return reinterpret_cast<ChunkHeader*>(address & ~(std::uintptr_t(kChunkSize) - 1))->tree;
}

ScanTree::ChunkHeader* ScanTree::newChunk() {
    // Map twice the size and cut it down to one aligned chunk. Pages never touched cost no
    // memory, so a thread's half-used chunk at the end of a walk is cheap.
    const std::size_t span = 2 * kChunkSize;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kChunkSize - 1) & ~(std::uintptr_t(kChunkSize) - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t tail = start + span - (aligned + kChunkSize);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + kChunkSize), tail);
    auto* chunk = new (reinterpret_cast<void*>(aligned)) ChunkHeader{this, nullptr, {0}};
    watchForLeakCheck(chunk, kChunkSize);
    std::lock_guard lock(m_mutex);
    m_chunks.push_back(chunk);
    return chunk;
}

void* ScanTree::allocate(std::size_t size, std::size_t align) {
    assert(size + sizeof(ChunkHeader) + align <= kChunkSize);
    LocalChunk& local = t_local;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (local.treeId == m_id) {
            const auto cur = reinterpret_cast<std::uintptr_t>(local.cur);
            const std::uintptr_t at = (cur + align - 1) & ~(std::uintptr_t(align) - 1);
            if (at + size <= reinterpret_cast<std::uintptr_t>(local.end)) {
                local.cur = reinterpret_cast<char*>(at + size);
                auto* chunk =
                    reinterpret_cast<ChunkHeader*>(at & ~(std::uintptr_t(kChunkSize) - 1));
                chunk->used.store(at + size - reinterpret_cast<std::uintptr_t>(chunk),
                                  std::memory_order_relaxed);
                return reinterpret_cast<void*>(at);
            }
        }
        ChunkHeader* chunk = newChunk();
        local.treeId = m_id;
        local.cur = reinterpret_cast<char*>(chunk) + sizeof(ChunkHeader);
        local.end = reinterpret_cast<char*>(chunk) + kChunkSize;
    }
    throw std::bad_alloc();
}

void* ScanTree::allocateNode(std::size_t size) {
    return allocate(size, alignof(std::max_align_t) < 8 ? alignof(std::max_align_t) : 8);
}

void ScanTree::registerFolder(FolderSystemItem* folder) {
    auto* chunk = reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uintptr_t>(folder) &
                                                 ~(std::uintptr_t(kChunkSize) - 1));
    folder->m_nextInChunk = chunk->folders;
    chunk->folders = folder;
}

void ScanTree::adopt(void* object, void (*deleter)(void*)) {
    if (!object)
        return;
    std::lock_guard lock(m_mutex);
    m_adopted.emplace_back(object, deleter);
}

void* ScanTree::sharedObject(SharedKey key) const {
    std::lock_guard lock(m_mutex);
    const auto shared = m_shared.find(key);
    return shared != m_shared.end() ? shared->second : nullptr;
}

void* ScanTree::keepShared(SharedKey key, void* object, void (*deleter)(void*)) {
    if (!object)
        return sharedObject(key);
    void* kept = nullptr;
    {
        std::lock_guard lock(m_mutex);
        const auto [at, added] = m_shared.emplace(key, object);
        if (added)
            m_adopted.emplace_back(object, deleter);
        kept = at->second;
    }
    if (kept != object)
        deleter(object);
    return kept;
}

void ScanTree::trimChildrenLists() {
    // Trimming takes room in the tree (new chunks, under the lock): the chunks holding
    // folders are those made so far.
    std::vector<ChunkHeader*> chunks;
    {
        const std::lock_guard lock(m_mutex);
        chunks = m_chunks;
    }
    for (ChunkHeader* chunk : chunks) {
        for (FolderSystemItem* folder = chunk->folders; folder; folder = folder->m_nextInChunk)
            folder->trimChildren();
    }
}

bool ScanTree::markFolderEntered(std::uint64_t device, std::uint64_t inode) {
    std::lock_guard lock(m_enteredMutex);
    return m_enteredFolders.emplace(device, inode).second;
}

void ScanTree::addUnreadableFolder(const FolderSystemItem* folder) {
    m_unreadableFolders.fetch_add(1, std::memory_order_relaxed);
    if (!folder)
        return;
    const std::lock_guard lock(m_unreadableMutex);
    if (m_namedUnreadable.size() < kNamedUnreadable)
        m_namedUnreadable.push_back(folder);
}

void ScanTree::addUnreadableFile(const FileSystemItem* file) {
    if (!file)
        return;
    const std::lock_guard lock(m_unreadableMutex);
    // A file may be met again by a later pass (the folder stage reads some files anew).
    if (!m_unreadableFileNodes.insert(file).second)
        return;
    m_unreadableFiles.fetch_add(1, std::memory_order_relaxed);
    if (m_namedUnreadable.size() < kNamedUnreadable)
        m_namedUnreadable.push_back(file);
}

UnreadableItems ScanTree::unreadableItems() const {
    UnreadableItems items;
    std::vector<const FileSystemItem*> named;
    {
        const std::lock_guard lock(m_unreadableMutex);
        named = m_namedUnreadable;
        items.folders = countOfUnreadableFolders();
        items.files = countOfUnreadableFiles();
    }
    items.paths.reserve(named.size());
    for (const FileSystemItem* node : named)
        items.paths.push_back(node->path());
    return items;
}

void ScanTree::addSkippedFolder(const QByteArray& path) {
    const std::lock_guard lock(m_unreadableMutex);
    m_skippedFolders.push_back(path);
}

std::vector<QByteArray> ScanTree::skippedFolders() const {
    const std::lock_guard lock(m_unreadableMutex);
    return m_skippedFolders;
}

void ScanTree::addPartlySkippedFolder(const QByteArray& path) {
    const std::lock_guard lock(m_unreadableMutex);
    m_partlySkippedFolders.push_back(path);
}

std::vector<QByteArray> ScanTree::partlySkippedFolders() const {
    const std::lock_guard lock(m_unreadableMutex);
    return m_partlySkippedFolders;
}

void ScanTree::forgetEnteredFolders() {
    std::lock_guard lock(m_enteredMutex);
    decltype(m_enteredFolders)().swap(m_enteredFolders);
}

void ScanTree::addOtherName(FileSystemItem* other, FileSystemItem* standing) {
    if (!other || !standing || other == standing)
        return;
    std::lock_guard lock(m_otherNamesMutex);
    FileSystemItem* kept = standingNameLocked(standing);
    FileSystemItem* joined = standingNameLocked(other);
    if (kept == joined)
        return;
    // Two stages may each have met only some names of one file: the first name in byte
    // order among all of them stands for it, as one stage meeting them all would choose.
    // (A name met for the first time is joined as the caller chose.)
    const bool merging = joined != other || kept != standing || m_namesOfStanding.count(joined);
    if (merging && joined->path() < kept->path())
        std::swap(kept, joined);
    std::vector<FileSystemItem*>& names = m_namesOfStanding[kept];
    const auto moved = m_namesOfStanding.find(joined);
    if (moved != m_namesOfStanding.end()) {
        for (FileSystemItem* name : moved->second) {
            m_otherNames[name] = kept;
            names.push_back(name);
        }
        m_namesOfStanding.erase(moved);
    }
    m_otherNames[joined] = kept;
    names.push_back(joined);
    markFoldersAbove(other);
    markFoldersAbove(standing);
    if (!m_hasOtherNames.exchange(true, std::memory_order_acq_rel))
        s_treesWithOtherNames.fetch_add(1, std::memory_order_acq_rel);
}

void ScanTree::markFoldersAbove(const FileSystemItem* name) {
    for (const FileSystemItem* folder = name->parent(); folder; folder = folder->parent()) {
        if (!m_foldersWithOtherNames.insert(folder).second)
            break;
    }
}

FileSystemItem* ScanTree::standingNameLocked(FileSystemItem* node) const {
    const auto found = m_otherNames.find(node);
    return found == m_otherNames.end() ? node : found->second;
}

FileSystemItem* ScanTree::standingName(FileSystemItem* node) const {
    if (!m_hasOtherNames.load(std::memory_order_acquire))
        return node;
    std::lock_guard lock(m_otherNamesMutex);
    return standingNameLocked(node);
}

std::vector<FileSystemItem*> ScanTree::otherNamesOf(const FileSystemItem* name) const {
    std::vector<FileSystemItem*> names;
    if (!name || !m_hasOtherNames.load(std::memory_order_acquire))
        return names;
    {
        std::lock_guard lock(m_otherNamesMutex);
        FileSystemItem* standing = standingNameLocked(const_cast<FileSystemItem*>(name));
        const auto found = m_namesOfStanding.find(standing);
        if (found == m_namesOfStanding.end())
            return names;
        names.reserve(found->second.size());
        if (standing != name)
            names.push_back(standing);
        for (FileSystemItem* other : found->second) {
            if (other != name)
                names.push_back(other);
        }
    }
    std::vector<std::pair<QByteArray, FileSystemItem*>> byPath;
    byPath.reserve(names.size());
    for (FileSystemItem* other : names)
        byPath.emplace_back(other->path(), other);
    std::sort(byPath.begin(), byPath.end());
    for (std::size_t i = 0; i < byPath.size(); ++i)
        names[i] = byPath[i].second;
    return names;
}

std::vector<FileSystemItem*> ScanTree::namesOfFile(const FileSystemItem* standing) const {
    std::vector<FileSystemItem*> names;
    if (!standing || !m_hasOtherNames.load(std::memory_order_acquire))
        return names;
    std::lock_guard lock(m_otherNamesMutex);
    const auto found = m_namesOfStanding.find(standing);
    if (found == m_namesOfStanding.end() || found->second.empty())
        return names;
    names.reserve(found->second.size() + 1);
    names.push_back(const_cast<FileSystemItem*>(standing));
    names.insert(names.end(), found->second.begin(), found->second.end());
    return names;
}

std::vector<std::vector<FileSystemItem*>> ScanTree::filesWithOtherNames() const {
    std::vector<std::vector<FileSystemItem*>> files;
    if (!m_hasOtherNames.load(std::memory_order_acquire))
        return files;
    std::lock_guard lock(m_otherNamesMutex);
    files.reserve(m_namesOfStanding.size());
    for (const auto& [standing, others] : m_namesOfStanding) {
        if (others.empty())
            continue;
        std::vector<FileSystemItem*>& names = files.emplace_back();
        names.reserve(others.size() + 1);
        names.push_back(const_cast<FileSystemItem*>(standing));
        names.insert(names.end(), others.begin(), others.end());
    }
    return files;
}

std::vector<ScanTree::LinkedName> ScanTree::linkedNamesAt(const FileSystemItem* node) const {
    std::vector<LinkedName> found;
    if (!node || !m_hasOtherNames.load(std::memory_order_acquire))
        return found;
    std::lock_guard lock(m_otherNamesMutex);
    const auto take = [&](const FileSystemItem* name) {
        auto* file = const_cast<FileSystemItem*>(name);
        FileSystemItem* standing = standingNameLocked(file);
        if (standing != file || m_namesOfStanding.count(file))
            found.emplace_back(file, standing);
    };
    const FolderSystemItem* top = node->asFolder();
    if (!top) {
        take(node);
        return found;
    }
    std::vector<const FolderSystemItem*> folders;
    if (m_foldersWithOtherNames.count(top))
        folders.push_back(top);
    while (!folders.empty()) {
        const FolderSystemItem* folder = folders.back();
        folders.pop_back();
        for (const FileSystemItem* child : folder->childrenArray()) {
            if (const FolderSystemItem* sub = child->asFolder()) {
                if (m_foldersWithOtherNames.count(sub))
                    folders.push_back(sub);
            } else {
                take(child);
            }
        }
    }
    return found;
}

void ScanTree::forgetName(const FileSystemItem* name, FileSystemItem* successor) {
    if (!name || !m_hasOtherNames.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(m_otherNamesMutex);
    const auto other = m_otherNames.find(name);
    if (other != m_otherNames.end()) {
        const auto list = m_namesOfStanding.find(other->second);
        if (list != m_namesOfStanding.end()) {
            std::erase(list->second, name);
            if (list->second.empty())
                m_namesOfStanding.erase(list);
        }
        m_otherNames.erase(other);
        return;
    }
    const auto list = m_namesOfStanding.find(name);
    if (list == m_namesOfStanding.end())
        return;
    std::vector<FileSystemItem*> names = std::move(list->second);
    m_namesOfStanding.erase(list);
    // The name stood for the file: another of its names takes its place (the first in byte
    // order unless the caller chose), and the rest become its other names.
    if (!successor || std::find(names.begin(), names.end(), successor) == names.end()) {
        successor = nullptr;
        QByteArray first;
        for (FileSystemItem* left : names) {
            QByteArray path = left->path();
            if (!successor || path < first) {
                successor = left;
                first = std::move(path);
            }
        }
    }
    m_otherNames.erase(successor);
    std::erase(names, successor);
    for (FileSystemItem* left : names)
        m_otherNames[left] = successor;
    if (!names.empty())
        m_namesOfStanding[successor] = std::move(names);
}

void ScanTree::addChildrenBytes(std::ptrdiff_t delta) {
    m_childrenBytes.fetch_add(delta, std::memory_order_relaxed);
}

void ScanTree::addChildrenInTreeBytes(std::ptrdiff_t delta) {
    m_childrenInTreeBytes.fetch_add(delta, std::memory_order_relaxed);
}

std::size_t ScanTree::bytesInUse() const {
    std::size_t total = std::size_t(m_childrenBytes.load(std::memory_order_relaxed) -
                                    m_childrenInTreeBytes.load(std::memory_order_relaxed));
    std::lock_guard lock(m_mutex);
    for (const ChunkHeader* chunk : m_chunks)
        total += chunk->used.load(std::memory_order_relaxed);
    return total;
}
