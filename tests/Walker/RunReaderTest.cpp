// The compare stage's run reads when the ring under them breaks down: the files of that run
// are handed back to be read on their own, and the next run reads into a fresh buffer.
#include "Walker/RunReader.h"
#include "Platform/BatchRead.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QByteArray contentOf(int i) {
    return QByteArray::number(i).repeated(i % 50 + 1);
}

// `count` files of distinct contents in a folder of their own, and a request for each.
struct RunFiles {
    explicit RunFiles(int count) {
        const QByteArray base = QFile::encodeName(dir.path());
        for (int i = 0; i < count; ++i) {
            names.push_back("f" + std::to_string(i));
            EXPECT_TRUE(TestSupport::writeFile(base + '/' + QByteArray::fromStdString(names.back()),
                                               contentOf(i)));
        }
        folder = ::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(folder, 0);
        for (int i = 0; i < count; ++i)
            requests.push_back(
                {folder, names[std::size_t(i)].c_str(), std::uint64_t(contentOf(i).size()), 0, {}});
    }
    ~RunFiles() { ::close(folder); }
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    QTemporaryDir dir;
    std::vector<std::string> names;
    int folder = -1;
    std::vector<RunReader::Request> requests;
};

TEST(RunReaderTest, ARunWhoseRingBreaksDownIsHandedBackToBeReadAlone) {
    constexpr int kFiles = 40;
    const RunFiles files(kFiles);
    ASSERT_GE(files.folder, 0);
    const std::vector<RunReader::Request>& requests = files.requests;
    bool skipped = false;
    std::thread([&] {
        if (!BatchRead::threadUsesRing()) {
            skipped = true;
            return;
        }
        std::vector<int> seen(kFiles, 0);
        int withBytes = 0;
        BatchRead::failRingWaitsForTesting(1 << 20);
        RunReader::read(requests, [&](std::size_t index, const RunReader::Bytes* bytes) {
            ++seen[index];
            withBytes += bytes != nullptr;
        });
        BatchRead::failRingWaitsForTesting(0);
        // Every file once; those of the broken run without bytes, the later runs by the
        // plain calls into a new buffer, with their own bytes.
        EXPECT_EQ(seen, std::vector<int>(kFiles, 1));
        EXPECT_LT(withBytes, kFiles);
        std::vector<QByteArray> read(kFiles);
        RunReader::read(requests, [&](std::size_t index, const RunReader::Bytes* bytes) {
            if (bytes)
                read[index] =
                    QByteArray(bytes->pieces[0].data(), qsizetype(bytes->pieces[0].size()));
        });
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(read[std::size_t(i)], contentOf(i)) << i;
    }).join();
    if (skipped)
        GTEST_SKIP() << "this kernel offers no io_uring with descriptor slots";
}

// Threads take their run buffers in turn from one shared store, and a release may come at
// any time: every thread still reads each file's own bytes.
TEST(RunReaderTest, ThreadsReadAtOnceWhileSpareBuffersAreReleased) {
    constexpr int kFiles = 60;
    const RunFiles files(kFiles);
    ASSERT_GE(files.folder, 0);
    const std::vector<RunReader::Request>& requests = files.requests;
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::vector<int> wrong(kThreads, 0);
    std::vector<int> withBytes(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                RunReader::read(requests, [&](std::size_t index, const RunReader::Bytes* bytes) {
                    if (!bytes)
                        return;
                    ++withBytes[std::size_t(t)];
                    const std::string_view piece = bytes->pieces[0];
                    if (QByteArray(piece.data(), qsizetype(piece.size())) != contentOf(int(index)))
                        ++wrong[std::size_t(t)];
                });
                if (t == 0)
                    RunReader::releaseSpareBuffers();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[std::size_t(t)], 0) << t;
        EXPECT_EQ(withBytes[std::size_t(t)], kRounds * kFiles) << t;
    }
}

} // namespace
