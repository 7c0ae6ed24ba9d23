// Runs of files read together, through this thread's ring and by plain calls alike: every
// piece holds its own file's bytes, whatever comes before or after it in the run, and what
// cannot be read as a file (gone, a link, a folder, a FIFO) says so without waiting.
#include "Platform/BatchRead.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QByteArray bytesOf(int size, unsigned seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    unsigned x = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

int openDescriptorCount() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size());
}

class BatchReadTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        BatchRead::setRingAllowed(GetParam());
        if (GetParam() && !BatchRead::threadUsesRing())
            GTEST_SKIP() << "this kernel offers no io_uring with descriptor slots";
        m_folder =
            ::open(QFile::encodeName(m_dir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(m_folder, 0);
    }
    void TearDown() override {
        if (m_folder >= 0)
            ::close(m_folder);
        BatchRead::setRingAllowed(true);
    }
    QByteArray path(const std::string& name) const {
        return QFile::encodeName(m_dir.path()) + '/' + QByteArray::fromStdString(name);
    }
    void write(const std::string& name, const QByteArray& bytes) {
        ASSERT_TRUE(TestSupport::writeFile(path(name), bytes));
    }

    // A run over `names`, each file asked whole (one byte past `size`) or, with `pieces`,
    // as its first and last 100 bytes.
    struct Run {
        std::vector<std::string> names;
        std::vector<std::vector<char>> buffers;
        std::vector<BatchRead::File> files;
    };
    Run read(const std::vector<std::string>& names, int size, bool pieces = false) {
        Run run;
        run.names = names;
        run.buffers.resize(names.size(), std::vector<char>(std::size_t(size) + 1));
        for (std::size_t i = 0; i < names.size(); ++i) {
            BatchRead::File file;
            file.folderFd = m_folder;
            file.name = run.names[i].c_str();
            char* into = run.buffers[i].data();
            if (pieces) {
                file.pieces[0] = {0, 100, into, 0};
                file.pieces[1] = {std::uint64_t(size - 100), 100, into + 100, 0};
                file.pieceCount = 2;
            } else {
                file.pieces[0] = {0, std::uint32_t(size + 1), into, 0};
                file.pieceCount = 1;
            }
            run.files.push_back(file);
        }
        EXPECT_TRUE(BatchRead::readFiles(run.files));
        return run;
    }

    QTemporaryDir m_dir;
    int m_folder = -1;
};

TEST_P(BatchReadTest, EveryPieceHoldsItsOwnFilesBytesAcrossManySubmissions) {
    // More files than one submission takes, with gaps: a file that fails to open in a slot
    // another file used before must not read that file's bytes.
    constexpr int kFiles = 150;
    constexpr int kSize = 3000;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("f" + std::to_string(i));
        if (i % 7 != 3)
            write(names.back(), bytesOf(kSize, unsigned(i)));
    }
    read({"f0"}, kSize); // the ring's own descriptor, made on first use, is not counted
    const int descriptorsBefore = openDescriptorCount();

    Run whole = read(names, kSize);
    for (int i = 0; i < kFiles; ++i) {
        const BatchRead::File& file = whole.files[std::size_t(i)];
        if (i % 7 == 3) {
            EXPECT_EQ(file.opened, -ENOENT) << i;
            EXPECT_EQ(file.pieces[0].result, -ENOENT) << i;
            continue;
        }
        ASSERT_EQ(file.opened, 0) << i;
        // Asked one byte more than the file holds: the read ends at the file's end.
        ASSERT_EQ(file.pieces[0].result, kSize) << i;
        EXPECT_EQ(QByteArray(whole.buffers[std::size_t(i)].data(), kSize),
                  bytesOf(kSize, unsigned(i)))
            << i;
    }

    Run pieces = read(names, kSize, true);
    for (int i = 0; i < kFiles; ++i) {
        if (i % 7 == 3)
            continue;
        const QByteArray expected = bytesOf(kSize, unsigned(i));
        const BatchRead::File& file = pieces.files[std::size_t(i)];
        ASSERT_EQ(file.pieces[0].result, 100);
        ASSERT_EQ(file.pieces[1].result, 100);
        EXPECT_EQ(QByteArray(pieces.buffers[std::size_t(i)].data(), 200),
                  expected.left(100) + expected.right(100))
            << i;
    }
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST_P(BatchReadTest, WhatIsNoFileSaysSoWithoutWaiting) {
    write("target", bytesOf(500, 1));
    ASSERT_EQ(::symlink("target", path("link").constData()), 0);
    ASSERT_EQ(::mkdir(path("folder").constData(), 0700), 0);
    ASSERT_EQ(::mkfifo(path("fifo").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("busy fifo").constData(), 0600), 0);
    // A writer that never writes: a read that waited for it would never end.
    const int writer = ::open(path("busy fifo").constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    const auto started = std::chrono::steady_clock::now();
    Run run = read({"link", "folder", "fifo", "busy fifo", "target"}, 500);
    const auto took = std::chrono::steady_clock::now() - started;
    ::close(writer);

    EXPECT_EQ(run.files[0].opened, -ELOOP);
    EXPECT_LT(run.files[1].pieces[0].result, 0);
    // Neither FIFO gives bytes: none were ever written.
    EXPECT_LE(run.files[2].pieces[0].result, 0);
    EXPECT_LE(run.files[3].pieces[0].result, 0);
    EXPECT_EQ(run.files[4].pieces[0].result, 500);
    EXPECT_EQ(QByteArray(run.buffers[4].data(), 500), bytesOf(500, 1));
    EXPECT_LT(took, std::chrono::seconds(30));
}

TEST_P(BatchReadTest, ThreadsReadTheirOwnRunsAtOnce) {
    constexpr int kFiles = 200;
    constexpr int kSize = 700;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("t" + std::to_string(i));
        write(names.back(), bytesOf(kSize, unsigned(1000 + i)));
    }
    std::vector<int> wrong(4, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            int bad = 0;
            for (int round = 0; round < 5; ++round) {
                Run run = read(names, kSize);
                for (int i = 0; i < kFiles; ++i) {
                    const std::size_t at = std::size_t(i);
                    if (run.files[at].pieces[0].result != kSize ||
                        QByteArray(run.buffers[at].data(), kSize) !=
                            bytesOf(kSize, unsigned(1000 + i)))
                        ++bad;
                }
            }
            wrong[std::size_t(t)] = bad;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

INSTANTIATE_TEST_SUITE_P(Ways, BatchReadTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ring" : "PlainCalls"; });

// A ring the kernel stops answering: the call says its buffers are not the caller's again,
// nothing more is read into them (the later submissions of the run neither), and the thread
// goes on with the plain calls. On a thread of its own, whose ring no other test uses.
TEST(BatchReadBreakdown, ARingThatStopsAnsweringLeavesItsBuffersAndTheRestOfTheRunUnread) {
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    constexpr int kFiles = 60; // three submissions
    constexpr int kSize = 400;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("b" + std::to_string(i));
        ASSERT_TRUE(TestSupport::writeFile(base + '/' + QByteArray::fromStdString(names.back()),
                                           bytesOf(kSize, unsigned(i))));
    }
    const int folder = ::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    bool skipped = false;
    std::thread([&] {
        if (!BatchRead::threadUsesRing()) {
            skipped = true;
            return;
        }
        std::vector<char> buffers(std::size_t(kFiles) * (kSize + 1), '\0');
        const auto files = [&] {
            std::vector<BatchRead::File> run(static_cast<std::size_t>(kFiles));
            for (std::size_t i = 0; i < run.size(); ++i) {
                run[i].folderFd = folder;
                run[i].name = names[i].c_str();
                run[i].pieces[0] = {0, kSize + 1, buffers.data() + i * (kSize + 1), 0};
                run[i].pieceCount = 1;
            }
            return run;
        };
        std::vector<BatchRead::File> broken = files();
        BatchRead::failRingWaitsForTesting(1 << 20);
        EXPECT_FALSE(BatchRead::readFiles(broken));
        BatchRead::failRingWaitsForTesting(0);
        for (const BatchRead::File& file : broken) {
            EXPECT_EQ(file.opened, -ECANCELED);
            EXPECT_EQ(file.pieces[0].result, -ECANCELED);
        }
        EXPECT_FALSE(BatchRead::threadUsesRing());
        // Fresh buffers: the plain calls read every file.
        std::vector<char> fresh(buffers.size());
        buffers.swap(fresh);
        std::vector<BatchRead::File> again = files();
        EXPECT_TRUE(BatchRead::readFiles(again));
        for (int i = 0; i < kFiles; ++i) {
            const BatchRead::File& file = again[std::size_t(i)];
            ASSERT_EQ(file.pieces[0].result, kSize) << i;
            EXPECT_EQ(QByteArray(file.pieces[0].into, kSize), bytesOf(kSize, unsigned(i))) << i;
        }
        // The broken ring's buffers are never handed back: kept to the end of the process.
        static std::vector<char> keep;
        keep.swap(fresh);
    }).join();
    ::close(folder);
    if (skipped)
        GTEST_SKIP() << "this kernel offers no io_uring with descriptor slots";
}

} // namespace
