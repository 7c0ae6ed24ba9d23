#include "Results/ResultBlocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kSlab = 256 * 1024;

// A size no result object has, so that this test's blocks alone fill its slabs.
template <std::size_t Bytes>
struct Payload {
    explicit Payload(std::uint32_t id) { bytes.fill(static_cast<unsigned char>(id)); }
    bool intact(std::uint32_t id) const {
        for (unsigned char byte : bytes)
            if (byte != static_cast<unsigned char>(id))
                return false;
        return true;
    }
    std::array<unsigned char, Bytes> bytes{};
};

TEST(ResultBlocksTest, BlocksAreReusedWhileAnyLivesAndTheSlabsGoWithTheLast) {
    constexpr std::size_t kSize = 200;
    const std::size_t before = ResultBlocks::mappedBytes();
    // Three slabs and a part of a fourth.
    const std::size_t count = 3 * (kSlab / kSize) + 10;
    std::vector<void*> blocks;
    std::set<std::uintptr_t> starts;
    for (std::size_t i = 0; i < count; ++i) {
        void* block = ResultBlocks::take(kSize);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
        std::memset(block, int(i & 0xff), kSize);
        blocks.push_back(block);
        starts.insert(reinterpret_cast<std::uintptr_t>(block));
    }
    EXPECT_EQ(starts.size(), count);
    EXPECT_EQ(ResultBlocks::mappedBytes() - before, 4 * kSlab);
    // No two blocks overlap: each still holds what was written into it.
    for (std::size_t i = 0; i < count; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        ASSERT_EQ(bytes[0], i & 0xff);
        ASSERT_EQ(bytes[kSize - 1], i & 0xff);
    }

    // A block given back while others live is taken again first; no slab goes.
    ResultBlocks::give(blocks[5], kSize);
    void* again = ResultBlocks::take(kSize);
    EXPECT_EQ(again, blocks[5]);
    blocks[5] = again;
    EXPECT_EQ(ResultBlocks::mappedBytes() - before, 4 * kSlab);

    for (std::size_t i = 0; i + 1 < count; ++i)
        ResultBlocks::give(blocks[i], kSize);
    EXPECT_EQ(ResultBlocks::mappedBytes() - before, 4 * kSlab) << "one block still lives";
    ResultBlocks::give(blocks.back(), kSize);
    EXPECT_EQ(ResultBlocks::mappedBytes(), before);

    // The next result starts in a fresh slab.
    void* fresh = ResultBlocks::take(kSize);
    EXPECT_EQ(ResultBlocks::mappedBytes() - before, kSlab);
    ResultBlocks::give(fresh, kSize);
    EXPECT_EQ(ResultBlocks::mappedBytes(), before);
}

// Objects made on some threads and let go on others, as a scan's copies are made by its
// workers and let go on the main thread; none is written over by another.
TEST(ResultBlocksTest, ObjectsMadeAndLetGoOnManyThreadsStayWhole) {
    using Object = Payload<112>;
    const std::size_t before = ResultBlocks::mappedBytes();
    constexpr int kThreads = 8;
    constexpr std::uint32_t kPerThread = 20000;
    std::vector<std::vector<std::shared_ptr<Object>>> made(kThreads);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&made, t] {
                for (std::uint32_t i = 0; i < kPerThread; ++i) {
                    made[t].push_back(ResultBlocks::makeShared<Object>(i + t));
                    // Every third is let go at once: its block is taken again by this
                    // thread or another while the rest live.
                    if (i % 3 == 0)
                        made[t].pop_back();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_GT(ResultBlocks::mappedBytes(), before);
    for (int t = 0; t < kThreads; ++t) {
        std::uint32_t i = 0;
        for (const auto& object : made[t]) {
            if (i % 3 == 0)
                ++i;
            ASSERT_TRUE(object->intact(i + t)) << "thread " << t << " object " << i;
            ++i;
        }
    }
    {
        // Let go on other threads than made them.
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&made, t] { made[(t + 1) % kThreads].clear(); });
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(ResultBlocks::mappedBytes(), before);
}

TEST(ResultBlocksTest, LargerObjectsComeFromTheAllocator) {
    using Large = Payload<ResultBlocks::kMaxBlock>;
    const std::size_t before = ResultBlocks::mappedBytes();
    const auto large = ResultBlocks::makeShared<Large>(7u);
    EXPECT_TRUE(large->intact(7));
    EXPECT_EQ(ResultBlocks::mappedBytes(), before);
}

} // namespace
