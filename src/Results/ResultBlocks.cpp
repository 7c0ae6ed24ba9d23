#include "ResultBlocks.h"

#include <sys/mman.h>

#include <array>
#include <mutex>
#include <new>
#include <vector>

namespace ResultBlocks {
namespace {

// 256 KiB: a million-file result takes a hundred or so; a small one wastes little of one.
constexpr std::size_t kSlab = 256 * 1024;

class Pool {
public:
    void* take(std::size_t size) {
        const std::lock_guard lock(m_mutex);
        ++m_live;
        if (m_free) {
            void* block = m_free;
            m_free = *static_cast<void**>(block);
            return block;
        }
        if (m_used + size > kSlab) {
            void* slab =
                ::mmap(nullptr, kSlab, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (slab == MAP_FAILED) {
                --m_live;
                throw std::bad_alloc();
            }
            try {
                m_slabs.push_back(static_cast<char*>(slab));
            } catch (...) {
                ::munmap(slab, kSlab);
                --m_live;
                throw;
            }
            m_used = 0;
        }
        void* block = m_slabs.back() + m_used;
        m_used += size;
        return block;
    }

    void give(void* block) noexcept {
        const std::lock_guard lock(m_mutex);
        if (--m_live > 0) {
            *static_cast<void**>(block) = m_free;
            m_free = block;
            return;
        }
        // The last block of this size: every slab is free room now.
        for (char* slab : m_slabs)
            ::munmap(slab, kSlab);
        m_slabs.clear();
        m_slabs.shrink_to_fit();
        m_free = nullptr;
        m_used = kSlab;
    }

    std::size_t mappedBytes() {
        const std::lock_guard lock(m_mutex);
        return m_slabs.size() * kSlab;
    }

private:
    std::mutex m_mutex;
    std::vector<char*> m_slabs;
    void* m_free = nullptr;
    std::size_t m_used = kSlab;
    std::size_t m_live = 0;
};

// One pool per multiple of 8 bytes. Never destroyed: a result let go while the process ends
// still gives its blocks back.
std::array<Pool, kMaxBlock / 8>& pools() {
    static auto* all = new std::array<Pool, kMaxBlock / 8>;
    return *all;
}

} // namespace

void* take(std::size_t size) {
    return pools()[size / 8 - 1].take(size);
}

void give(void* block, std::size_t size) noexcept {
    pools()[size / 8 - 1].give(block);
}

std::size_t mappedBytes() {
    std::size_t bytes = 0;
    for (Pool& pool : pools())
        bytes += pool.mappedBytes();
    return bytes;
}

} // namespace ResultBlocks
