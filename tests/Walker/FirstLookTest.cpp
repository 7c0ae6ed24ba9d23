/*
 * Checks the first look of a file, a fingerprint the code under test takes from a file read whole
 * or in pieces, against the whole-file digest. The fixture writes seeded bytes into its own
 * temporary folder, and `look` fixes the block length and threshold. The tests cover four things:
 * which single changes the fingerprint catches, what happens when a path is not a regular file,
 * and how a file that grew after the walk is handled. They also check that a batch run, with the
 * ring allowed or not, matches files looked at alone, and that the separator asks for a whole
 * digest only for files whose fingerprints match.
 */
#include "Walker/FirstLook.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Platform/BatchRead.h"
#include "TestSupport.h"
#include "Walker/ContentHasher.h"
#include "Walker/FileManagerUtils.h"
#include "Walker/FileSeparator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kBlock = 8192;
// 3 × 8192 + 1 = 24577, so a file of exactly three blocks (24576 bytes) falls below the threshold
// and is read whole.
constexpr std::uint64_t kThreshold = 3 * kBlock + 1;

// A seeded linear congruential generator: equal seeds give equal bytes, which is how the two
// copies of a large file below get the same contents. Only the top byte of the state is kept.
QByteArray bytesOf(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 7;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

// XOR with a nonzero constant always changes the byte at `at`. The argument is taken by value, so
// the caller's bytes stay as they were.
QByteArray changedAt(QByteArray bytes, qsizetype at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    return bytes;
}

class FirstLookTest : public ::testing::Test {
protected:
    QByteArray path(const char* name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }
    QByteArray write(const char* name, const QByteArray& bytes) {
        const QByteArray at = path(name);
        EXPECT_TRUE(TestSupport::writeFile(at, bytes));
        return at;
    }
    // Passes the walked size the caller gives, which may differ from the file's size on disk.
    std::optional<std::uint64_t> look(const QByteArray& at, std::uint64_t size) {
        return firstLookOfFile(at, size, kBlock, kThreshold);
    }
    // The folder is removed when the fixture is destroyed, so each test starts empty.
    QTemporaryDir m_dir;
};

TEST_F(FirstLookTest, EqualBytesLookAlikeAndADifferenceWhereTheDigestReadsShows) {
    const QByteArray small = bytesOf(5000, 1);
    const QByteArray large = bytesOf(100000, 2);
    // The pieces of a 100000-byte file: [0,8192), [90112,98304), [45056,53248).
    struct Case {
        const char* what;
        QByteArray a, b;
        bool alike;
    };
    // Offset 30000 lies between the start piece and the middle piece, so the fingerprint misses
    // it. 20000 in the three-block file is caught only because that file is read whole.
    const Case cases[] = {
        {"small equal", small, small, true},
        {"small, first byte", small, changedAt(small, 0), false},
        {"small, middle", small, changedAt(small, 2500), false},
        {"small, last byte", small, changedAt(small, 4999), false},
        {"three blocks exactly, read whole", bytesOf(24576, 3), changedAt(bytesOf(24576, 3), 20000),
         false},
        {"large equal", large, large, true},
        {"large, start piece", large, changedAt(large, 100), false},
        {"large, end piece", large, changedAt(large, 95000), false},
        {"large, middle piece", large, changedAt(large, 50000), false},
        {"large, outside the pieces", large, changedAt(large, 30000), true},
    };
    for (const Case& c : cases) {
        // "a" and "b" are rewritten on each case, so each look sees only that case's bytes.
        const auto a = look(write("a", c.a), std::uint64_t(c.a.size()));
        const auto b = look(write("b", c.b), std::uint64_t(c.b.size()));
        ASSERT_TRUE(a && b) << c.what;
        EXPECT_EQ(*a == *b, c.alike) << c.what;
    }
}

// A missing path, a folder, a symlink, a FIFO and an endless device each give nullopt. None of
// these calls may block.
TEST_F(FirstLookTest, WhatCannotBeReadAsAFileGivesNothingAndNeverWaits) {
    EXPECT_FALSE(look(path("missing"), 100));
    ASSERT_EQ(::mkdir(path("folder").constData(), 0700), 0);
    EXPECT_FALSE(look(path("folder"), 100));
    const QByteArray target = write("target", bytesOf(100, 4));
    ASSERT_EQ(::symlink(target.constData(), path("link").constData()), 0);
    EXPECT_FALSE(look(path("link"), 100));
    // A FIFO in a file's place: no writer to wait for, and no fingerprint of a file.
    ASSERT_EQ(::mkfifo(path("fifo").constData(), 0600), 0);
    // The size is above the threshold, so pieces would be read. Even so, the FIFO gives nothing.
    EXPECT_FALSE(look(path("fifo"), 100000));
    // A device that never ends, in place of a small file, is not read on.
    EXPECT_FALSE(firstLookOfFile("/dev/zero", 100, kBlock, kThreshold));
}

// The walked size is 3000, but 203000 bytes are on disk. The looks differ only if the changed last
// byte is read, so reading stops at the file's end, not at the walked size.
TEST_F(FirstLookTest, AFileThatGrewIsReadToItsEnd) {
    const QByteArray base = bytesOf(3000, 5);
    const QByteArray grown = write("grown", base + bytesOf(200000, 6));
    const QByteArray other = write("other", base + changedAt(bytesOf(200000, 6), 199999));
    // Both were 3000 bytes when walked; they differ only in their last byte.
    const auto a = look(grown, 3000);
    const auto b = look(other, 3000);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // A second look at the same file repeats the first.
    EXPECT_EQ(look(grown, 3000), a);
}

// A run's fingerprints and whole-file digests are each file's own, read through the ring or
// plainly: files read whole or in pieces, across several submissions, and every file that
// does not come back as the walk found it (grown, shrunk, gone, a link, a folder, a FIFO)
// answered as when it is read alone.
TEST_F(FirstLookTest, ARunsLooksAndDigestsAreEachFilesOwn) {
    struct File {
        std::string name;
        QByteArray bytes;
        std::uint64_t walked;
    };
    std::vector<File> files;
    for (int i = 0; i < 45; ++i) {
        // Sizes run from 1 to 30000 (for i = 25, 24925 + 1 = 24926), so some files fall below the
        // threshold and some above.
        const int size = 1 + 997 * i % 30000;
        files.push_back({"r" + std::to_string(i), bytesOf(size, quint32(100 + i)), 0});
    }
    files.push_back({"three blocks", bytesOf(24576, 9), 0});
    files.push_back({"large", bytesOf(100000, 10), 0});
    files.push_back({"copy of large", bytesOf(100000, 10), 0});
    // These three are walked at sizes other than their size on disk: smaller, then larger, then
    // half.
    files.push_back({"grown", bytesOf(5000, 11), 3000});
    files.push_back({"shrunk", bytesOf(5000, 12), 6000});
    files.push_back({"large shrunk", bytesOf(50000, 13), 100000});
    for (File& file : files) {
        write(file.name.c_str(), file.bytes);
        // A walked size of 0 stands for "as written".
        if (file.walked == 0)
            file.walked = std::uint64_t(file.bytes.size());
    }
    // Gone, folder, FIFO and link give no look, which is why 4 are subtracted from the count
    // below.
    files.push_back({"gone", {}, 700});
    ASSERT_EQ(::mkdir(path("folder").constData(), 0700), 0);
    files.push_back({"folder", {}, 700});
    ASSERT_EQ(::mkfifo(path("fifo").constData(), 0600), 0);
    files.push_back({"fifo", {}, 700});
    ASSERT_EQ(::symlink("large", path("link").constData()), 0);
    files.push_back({"link", {}, 100000});

    // Requests name their files relative to this descriptor, not by full path.
    const int folder =
        ::open(QFile::encodeName(m_dir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The usual blocks, and blocks so long that whole files pass a chunk and pieces are too
    // long for a run, so those files are read alone between the others.
    const std::pair<std::uint64_t, std::uint64_t> blocks[] = {{kBlock, kThreshold}, {30000, 90001}};
    for (const bool ring : {true, false}) {
        BatchRead::setRingAllowed(ring);
        for (const auto& [block, threshold] : blocks) {
            std::vector<FirstLookRequest> requests;
            for (const File& file : files)
                requests.push_back({folder, file.name.c_str(), file.walked, std::nullopt});
            firstLooksOfFiles(requests, block, threshold);
            int read = 0;
            for (std::size_t i = 0; i < files.size(); ++i) {
                const auto alone =
                    firstLookOfFile(path(files[i].name.c_str()), files[i].walked, block, threshold);
                // Each batch result must equal the single-file result, including when that result
                // is nullopt.
                EXPECT_EQ(requests[i].look, alone) << files[i].name << " ring " << ring;
                read += alone.has_value();
            }
            EXPECT_EQ(read, int(files.size()) - 4);
            // Indices 46 and 47 are "large" and "copy of large", which have equal bytes.
            EXPECT_EQ(requests[46].look, requests[47].look);
        }
        std::vector<HashInFolder> digests;
        for (const File& file : files)
            digests.push_back({FileInFolder{folder, file.name.c_str(), nullptr}, file.walked, {}});
        // The whole-file digests of the run are checked the same way against single-file hashing.
        ContentHasher::standard()->hashforFilesIn(digests);
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(digests[i].digest, FileManagerUtils::hashforFile(path(files[i].name.c_str())))
                << files[i].name << " ring " << ring;
        // The 1-byte file must have a digest, so the comparisons above cannot all pass as nullopt
        // against nullopt.
        EXPECT_TRUE(digests[0].digest.has_value());
    }
    // Puts the ring setting back to allowed for the tests that follow.
    BatchRead::setRingAllowed(true);
    ::close(folder);
}

// The file system's hasher with its first look, counting the digests it is asked for.
class CountingHasher final : public ContentHasher {
public:
    std::optional<QString> hashforFile(const QByteArray& path) override {
        ++whole;
        return FileManagerUtils::hashforFile(path);
    }
    std::optional<QString> hashforFilePartly(const QByteArray& path, std::uint64_t size,
                                             std::uint64_t blockLength,
                                             std::uint64_t threshold) override {
        ++partly;
        return FileManagerUtils::hashforFilePartlyWithSizeHashPartBlockLengthForFilesGreatherThan(
            path, size, blockLength, threshold);
    }
    // Reporting true makes the separator call `firstLook` before any digest.
    bool hasFirstLook() const override { return true; }
    std::optional<std::uint64_t> firstLook(const QByteArray& path, std::uint64_t size,
                                           std::uint64_t blockLength,
                                           std::uint64_t threshold) override {
        ++looks;
        return firstLookOfFile(path, size, blockLength, threshold);
    }
    // Atomic, so the counts stay exact if the separator calls from more than one thread.
    std::atomic<int> whole{0}, partly{0}, looks{0};
};

class Listener final : public FileSeparatorListener {
public:
    void onFinishSeparateItemsByHash(ItemsByContentHash r) override {
        // `result` is stored before `told` is set, so a waiter that sees `told` also sees the
        // result.
        result = std::move(r);
        told.store(true);
    }
    ItemsByContentHash result;
    std::atomic<bool> told{false};
};

// Sets and their counts: four small files with one pair equal give two whole digests and one group
// of two. Three distinct small files give no digests. Three large files with equal pieces give two
// digests, but those digests differ, so there is no group.
TEST_F(FirstLookTest, SeparatorDigestsOnlyTheFilesSharingAFingerprint) {
    auto tree = ScanTree::create();
    VolumeSystemItem* root =
        VolumeSystemItem::initWithPath(*tree, QFile::encodeName(m_dir.path()), 0, 0);
    const QByteArray small = bytesOf(6000, 7);
    const QByteArray large = bytesOf(100000, 8);
    struct Set {
        std::vector<QByteArray> contents;
        int wholeDigests; // the files hashed whole: only those sharing a fingerprint
        int groupSize;    // the one group expected, 0 for none
    };
    const Set sets[] = {
        {{small, changedAt(small, 1), changedAt(small, 2), small}, 2, 2},
        {{small, changedAt(small, 1), changedAt(small, 2)}, 0, 0},
        // Equal pieces, different elsewhere: the whole-file digest tells them apart.
        {{large, changedAt(large, 30000), changedAt(large, 100)}, 2, 0},
        {{large, large, changedAt(large, 100)}, 2, 2},
    };
    // Names stay unique across sets, so files from earlier sets are never overwritten.
    int serial = 0;
    for (const Set& set : sets) {
        auto hasher = std::make_shared<CountingHasher>();
        QList<FileSystemItem*> items;
        for (const QByteArray& bytes : set.contents) {
            const QByteArray name = "s" + QByteArray::number(serial++);
            write(name.constData(), bytes);
            items.append(FileSystemItem::initWithPathSize(*tree, name, root, bytes.size(), 0, false,
                                                          bytes.size()));
        }
        auto listener = std::make_shared<Listener>();
        FileSeparator::create(hasher)->separateItemsWithListener(items, listener);
        ASSERT_TRUE(TestSupport::waitFor([&] { return listener->told.load(); }));
        // Each file is looked at exactly once, and `partly` must stay 0: piecewise digests are
        // never used.
        EXPECT_EQ(hasher->looks.load(), int(items.size()));
        EXPECT_EQ(hasher->whole.load(), set.wholeDigests);
        EXPECT_EQ(hasher->partly.load(), 0);
        if (set.groupSize == 0) {
            EXPECT_TRUE(listener->result.isEmpty());
        } else {
            ASSERT_EQ(listener->result.size(), 1);
            EXPECT_EQ(listener->result.begin().value().size(), set.groupSize);
        }
    }
}

} // namespace
