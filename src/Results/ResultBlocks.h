#pragma once

#include <cstddef>
#include <memory>
#include <utility>

// The blocks of a result's copies, groups and group contents: hundreds of thousands of small
// objects of two sizes, made by one scan and let go together when the next starts. They lie
// in slabs mapped apart from the allocator's pools, each block the object's exact size (the
// allocator would add eight bytes to each). When the last block of a size goes, its slabs go
// back to the system whole, so the next scan's result starts in fresh slabs instead of
// spreading over the room the last one left among the interface's own objects.
//
// Any thread may take and give blocks (one lock per size). The slabs of a size stay while any
// of its blocks lives; a block given back is taken again first.
namespace ResultBlocks {

// The largest object kept in slabs; larger ones come from the allocator.
constexpr std::size_t kMaxBlock = 256;

// A block of |size| bytes (at most kMaxBlock, a multiple of 8), aligned for 8 bytes.
void* take(std::size_t size);
// Gives back a block that take(|size|) returned.
void give(void* block, std::size_t size) noexcept;
// The bytes the slabs of every size hold mapped now.
std::size_t mappedBytes();

// For std::allocate_shared: the shared count and the object in one block of their own size.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}

    static constexpr std::size_t blockSize() { return (sizeof(T) + 7) / 8 * 8; }
    static constexpr bool pooled() { return blockSize() <= kMaxBlock && alignof(T) <= 8; }

    T* allocate(std::size_t n) {
        if (n == 1 && pooled())
            return static_cast<T*>(take(blockSize()));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n == 1 && pooled())
            give(p, blockSize());
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

template <class T, class... Args>
std::shared_ptr<T> makeShared(Args&&... args) {
    return std::allocate_shared<T>(Allocator<T>(), std::forward<Args>(args)...);
}

} // namespace ResultBlocks
