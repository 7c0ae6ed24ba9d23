/*
 * Checks how FileSeparator sorts file items into sets of identical content, keyed by an MD5
 * digest. The fixture writes real files in a temporary folder and mirrors them as nodes in a scan
 * tree. A counting hasher wraps the standard FileManagerUtils hashing so each test can see which
 * files were read, in pieces or whole, and can make whole reads fail or hold calls of one kind
 * until they are released. `separate` starts a run, waits for the single report on a recording
 * listener, then drains the shared working queue before reading the result. The tests cover the
 * two-pass read (pieces, then whole), small and three-block files, hard links, forced full
 * hashing, empty files, unreadable files, reads through folder descriptors and stopping a run.
 */
#include "Walker/FileSeparator.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Platform/Dispatch.h"
#include "TestSupport.h"
#include "Walker/FileManagerUtils.h"
#include "Walker/FolderDescriptors.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

namespace {

// The size of the large test files. The piece offsets listed in the next comment are for this
// size.
constexpr qsizetype kLarge = 100000;
// Outside the three pieces of a 100000-byte file: [0,8192), [90112,98304), [45056,53248).
constexpr qsizetype kOutsideThePieces = 30000;

// Fills `size` bytes deterministically from `seed`, so equal seeds give equal files and different
// seeds give different content.
QByteArray patternBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The seed is mixed into the starting state, so neighbouring seeds start from far-apart
    // states.
    quint32 x = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        // Each byte is the top eight bits of the running state.
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The bytes are taken by value, so the caller's copy is untouched. XOR with a nonzero constant
// always changes the byte at `at`, so the result never equals the input.
QByteArray changedAt(QByteArray bytes, qsizetype at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    return bytes;
}

// Lowercase hex MD5 of the whole content. The tests expect this as the key of a set of equal
// files, and as the key of a partial read when given the pieces concatenated.
QString md5Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The standard hasher, counting every call per path, optionally failing for some paths and
// optionally holding calls of one kind until released.
class CountingHasher final : public ContentHasher {
public:
    // Partly is a read in pieces and Whole is a read of the whole file. `holdCallsOf` holds the
    // calls of one kind.
    enum Kind { Partly, Whole };
    struct Call {
        Kind kind;
        // For Whole calls this is recorded as 0; only partial calls carry the file size.
        std::uint64_t size;
        // nullopt when the read failed or was made to fail.
        std::optional<QString> key;
    };

    // Whole reads can be made to fail per path through `failWholeReadOf`.
    std::optional<QString> hashforFile(const QByteArray& path) override {
        return record(path, Whole, 0, [&] { return FileManagerUtils::hashforFile(path); });
    }
    // The size, block and threshold are passed on unchanged, so the real partial hashing decides
    // which pieces to read.
    std::optional<QString> hashforFilePartly(const QByteArray& path, std::uint64_t size,
                                             std::uint64_t block,
                                             std::uint64_t threshold) override {
        return record(path, Partly, size, [&] {
            return FileManagerUtils::
                hashforFilePartlyWithSizeHashPartBlockLengthForFilesGreatherThan(path, size, block,
                                                                                 threshold);
        });
    }

    // Returns a copy taken under the lock; a path never hashed gives an empty list.
    QList<Call> callsFor(const QByteArray& path) {
        std::lock_guard lock(m_mutex);
        return m_calls.value(path);
    }
    // The total number of recorded calls over all paths. A held call is counted only after it
    // finishes.
    int callCount() {
        std::lock_guard lock(m_mutex);
        int count = 0;
        for (const QList<Call>& calls : std::as_const(m_calls))
            count += static_cast<int>(calls.size());
        return count;
    }
    // Only Whole calls fail for this path. Partial reads of it still succeed, which lets a file
    // pass the first pass and then fail the second.
    void failWholeReadOf(const QByteArray& path) {
        std::lock_guard lock(m_mutex);
        m_failWhole.insert(path);
    }
    // From now on, each call of this kind waits in `record` until `release`.
    void holdCallsOf(Kind kind) {
        std::lock_guard lock(m_mutex);
        m_hold = kind;
    }
    // The number of calls that have entered a hold. It is never decreased, so after a release it
    // still counts the calls that were held.
    int heldCount() {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    int finishedCount() {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }
    // Clears the hold and wakes every waiting call. The waiters re-check `m_hold` under the lock,
    // so none can miss the change.
    void release() {
        std::lock_guard lock(m_mutex);
        m_hold.reset();
        m_released.notify_all();
    }

private:
    // The shared body of both hash calls: an optional hold, the optional forced failure, the hash
    // itself, and then the record.
    template <typename Hash>
    std::optional<QString> record(const QByteArray& path, Kind kind, std::uint64_t size,
                                  Hash hash) {
        bool fail = false;
        {
            std::unique_lock lock(m_mutex);
            // The wait releases the mutex while blocked. Calls of the other kind, and the test
            // thread's queries, can go on meanwhile.
            if (m_hold == kind) {
                ++m_held;
                m_released.wait(lock, [&] { return m_hold != kind; });
            }
            // The failure is decided under the lock because `m_failWhole` may be changed from the
            // test thread.
            fail = kind == Whole && m_failWhole.contains(path);
        }
        // The real hash runs outside the lock, so concurrent calls are not serialised by the
        // recorder.
        std::optional<QString> key = fail ? std::nullopt : hash();
        std::lock_guard lock(m_mutex);
        // The call is recorded only after the hash returns, so a held call does not appear in
        // `callsFor` or `callCount` until it finishes.
        m_calls[path].append({kind, size, key});
        ++m_finished;
        return key;
    }

    std::mutex m_mutex;
    std::condition_variable m_released;
    QHash<QByteArray, QList<Call>> m_calls;
    QSet<QByteArray> m_failWhole;
    std::optional<Kind> m_hold;
    int m_held = 0;
    int m_finished = 0;
};

// Counts the reports and keeps the last result. The tests expect exactly one report per run.
class RecordingListener final : public FileSeparatorListener {
public:
    void onFinishSeparateItemsByHash(ItemsByContentHash result) override {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_result = std::move(result);
    }
    int count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    ItemsByContentHash result() {
        std::lock_guard lock(m_mutex);
        return m_result;
    }

private:
    std::mutex m_mutex;
    int m_count = 0;
    ItemsByContentHash m_result;
};

class FileSeparatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the temporary folder no file could be written, so the test stops here.
        ASSERT_TRUE(m_dir.isValid());
        // The tree's root is the temporary folder's path in its encoded byte form, so the node
        // paths are real paths on disk.
        m_root = VolumeSystemItem::initWithPath(*m_tree, QFile::encodeName(m_dir.path()), 0, 0);
    }
    // Forced full hashing is a static switch, so it is reset after every test so later tests start
    // with piece reads.
    void TearDown() override { FileSeparator::setUseForcedFullHashCalculation(false); }

    FolderSystemItem* folder(const char* name) {
        // A folder node directly under the root; the folder is not created on disk here. `file`
        // writes through the node's path, and TestSupport::writeFile is expected to make any
        // missing folders.
        return FolderSystemItem::initWithPathSize(*m_tree, name, m_root, 0, false, 0, false, 0);
    }
    // Makes a node sized to `contents` and writes those bytes at the node's path, so the tree and
    // the disk agree.
    FileSystemItem* file(const QByteArray& name, const QByteArray& contents,
                         FolderSystemItem* parent = nullptr) {
        parent = parent ? parent : m_root;
        FileSystemItem* node = FileSystemItem::initWithPathSize(
            *m_tree, name, parent, contents.size(), 0, false, contents.size());
        EXPECT_TRUE(TestSupport::writeFile(node->path(), contents));
        return node;
    }
    // A node of `size` bytes whose file is made by `make` (or not at all).
    FileSystemItem* node(const QByteArray& name, std::int64_t size) {
        // The node claims `size` bytes, but nothing is written; the caller links, makes a FIFO at,
        // or leaves absent the path.
        return FileSystemItem::initWithPathSize(*m_tree, name, m_root, size, 0, false, size);
    }

    // Runs a separation to its report and checks the listener was told exactly once.
    ItemsByContentHash separate(const QList<FileSystemItem*>& items, bool keepSeparator = true,
                                std::shared_ptr<FolderDescriptors> folders = {}) {
        // Shared ownership keeps the listener alive for as long as the separator's queued work may
        // call it.
        auto listener = std::make_shared<RecordingListener>();
        // Through folder descriptors, the file system's own hasher reads the files.
        auto separator = FileSeparator::create(folders ? nullptr : m_hasher);
        // Folder descriptors must be set before the separation starts.
        if (folders)
            separator->useFolderDescriptors(folders);
        separator->separateItemsWithListener(items, listener);
        if (!keepSeparator)
            separator.reset(); // the separation must still run to its report
        // The report arrives asynchronously; waitFor polls until the first one comes.
        EXPECT_TRUE(TestSupport::waitFor([&] { return listener->count() > 0; }));
        // Running an empty block synchronously on the working queue lets everything queued before
        // it finish, so a second report would already have arrived by the count check.
        FileSeparator::workingQueue().sync([] {});
        EXPECT_EQ(listener->count(), 1);
        return listener->result();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<ScanTree> m_tree = ScanTree::create();
    VolumeSystemItem* m_root = nullptr;
    std::shared_ptr<CountingHasher> m_hasher = std::make_shared<CountingHasher>();
};

using Set = QSet<FileSystemItem*>;

TEST_F(FileSeparatorTest, FilesEqualOnlyInTheirPiecesNeverShareAKeyWhateverTheExtension) {
    // `different` differs only at 30000, which lies outside all three pieces. The two files share
    // a pieces key, and only a whole read can tell them apart.
    const QByteArray original = patternBytes(kLarge, 7);
    const QByteArray different = changedAt(original, kOutsideThePieces);
    // The extension is also part of the folder's name, so each round gets its own folder and its
    // own files.
    for (const QByteArray extension : {".txt", ".TXT", ".bin", ""}) {
        SCOPED_TRACE(extension.constData());
        FolderSystemItem* in = folder("case" + extension);
        FileSystemItem* a = file("a" + extension, original, in);
        FileSystemItem* b = file("b" + extension, different, in);
        FileSystemItem* copy = file("copy" + extension, original, in);

        // A file alone under its key is left out of the result.
        const ItemsByContentHash result = separate({a, b, copy});
        // `b` is alone under its key and is missing. Only `a` and `copy` form a set, keyed by the
        // MD5 of their whole content.
        EXPECT_EQ(result, ItemsByContentHash({{md5Of(original), Set({a, copy})}}));
        // Every item handed in is marked checked, including the one that joined no set.
        for (FileSystemItem* item : {a, b, copy})
            EXPECT_TRUE(item->isCheckedForDuplicates());
    }
}

TEST_F(FileSeparatorTest, SmallFilesAreReadOnceAndLargeCopiesInPiecesThenWhole) {
    // 10000 bytes is below three 8192-byte blocks, 24576 bytes, so a single partial call reads the
    // whole file.
    const QByteArray small = patternBytes(10000, 1);
    FileSystemItem* s1 = file("s1", small);
    FileSystemItem* s2 = file("s2", small);
    FileSystemItem* s3 = file("s3", changedAt(small, 5000));
    ItemsByContentHash result = separate({s1, s2, s3});
    // `s3` differs at byte 5000 and stays out.
    EXPECT_EQ(result, ItemsByContentHash({{md5Of(small), Set({s1, s2})}}));
    for (FileSystemItem* item : {s1, s2, s3}) {
        const QList<CountingHasher::Call> calls = m_hasher->callsFor(item->path());
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].kind, CountingHasher::Partly);
        EXPECT_LT(calls[0].size, 3 * 8192u); // below three blocks: the whole file, once
    }

    const QByteArray large = patternBytes(kLarge, 2);
    FileSystemItem* l1 = file("l1", large);
    FileSystemItem* l2 = file("l2", large);
    // With `keepSeparator` false, the separator is dropped right after starting, and the run must
    // still report.
    result = separate({l1, l2}, /*keepSeparator=*/false);
    EXPECT_EQ(result, ItemsByContentHash({{md5Of(large), Set({l1, l2})}}));
    // The expected pieces key is the MD5 of the start, end and middle blocks concatenated in that
    // order.
    const QString pieces =
        md5Of(large.mid(0, 8192) + large.mid(90112, 8192) + large.mid(45056, 8192));
    for (FileSystemItem* item : {l1, l2}) {
        const QList<CountingHasher::Call> calls = m_hasher->callsFor(item->path());
        // Copies with equal pieces need exactly two reads each: the pieces first, then the whole
        // file.
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0].kind, CountingHasher::Partly);
        EXPECT_EQ(calls[0].key, pieces);
        EXPECT_EQ(calls[1].kind, CountingHasher::Whole);
    }

    // Different pieces already tell the files apart: no whole read.
    FileSystemItem* d1 = file("d1", large);
    // Byte 100 lies inside the first piece [0,8192), so the pieces keys already differ.
    FileSystemItem* d2 = file("d2", changedAt(large, 100));
    result = separate({d1, d2});
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(m_hasher->callsFor(d1->path()).size(), 1);
    EXPECT_EQ(m_hasher->callsFor(d2->path()).size(), 1);
}

// At exactly three blocks the pieces (start, end, middle) are as long as the file, so the
// pieces of one file can be the whole of another: [A][B][C] has the pieces A, C, B, which
// are all of [A][C][B]. The two must still never share a key.
TEST_F(FileSeparatorTest, AFileOfThreeBlocksNeverMeetsAnotherWhosePiecesItIs) {
    // Three 8192-byte blocks of distinct content make 24576-byte files, exactly three blocks long.
    const QByteArray a = patternBytes(8192, 11);
    const QByteArray b = patternBytes(8192, 12);
    const QByteArray c = patternBytes(8192, 13);
    FileSystemItem* abc = file("abc", a + b + c);
    FileSystemItem* acb = file("acb", a + c + b);
    FileSystemItem* acbCopy = file("acb-copy", a + c + b);

    const ItemsByContentHash result = separate({abc, acb, acbCopy});
    // `abc` and `acb` share their pieces but not their whole content, so only the true copy joins
    // `acb`.
    EXPECT_EQ(result, ItemsByContentHash({{md5Of(a + c + b), Set({acb, acbCopy})}}));
    // Reading the pieces would read every byte anyway: each file is read once, whole.
    for (FileSystemItem* item : {abc, acb, acbCopy})
        EXPECT_EQ(m_hasher->callsFor(item->path()).size(), 1);
}

// Hard links are one file: its content is read whole once, and every name of it gets that
// digest (the size filter then keeps one name per file); a copy is still read on its own.
TEST_F(FileSeparatorTest, AFileWithManyNamesIsReadWholeOnce) {
    // Three names share one file (`a`, `link1`, `link2`), two names share another (`other`,
    // `otherLink`), and `copy` is a separate file with the same bytes as `a`.
    const QByteArray original = patternBytes(kLarge, 14);
    FileSystemItem* a = file("a", original);
    FileSystemItem* other = file("other", changedAt(original, kOutsideThePieces));
    FileSystemItem* copy = file("copy", original);
    // The link nodes only claim kLarge bytes; ::link then makes their paths more names of `a`'s
    // file.
    FileSystemItem* link1 = node("link1", kLarge);
    FileSystemItem* link2 = node("link2", kLarge);
    ASSERT_EQ(::link(a->path().constData(), link1->path().constData()), 0);
    ASSERT_EQ(::link(a->path().constData(), link2->path().constData()), 0);
    FileSystemItem* otherLink = node("other-link", kLarge);
    ASSERT_EQ(::link(other->path().constData(), otherLink->path().constData()), 0);

    // Both modes must give the same sets and read each shared file whole only once.
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced full hashing" : "pieces first");
        FileSeparator::setUseForcedFullHashCalculation(forced);
        // A fresh hasher per round, so the call counts below cover this round only.
        m_hasher = std::make_shared<CountingHasher>();
        const ItemsByContentHash result = separate({link1, a, other, copy, link2, otherLink});
        // Every name of a file joins the set of its content, alongside the separate `copy`.
        EXPECT_EQ(result, ItemsByContentHash({{md5Of(original), Set({a, link1, link2, copy})},
                                              {md5Of(changedAt(original, kOutsideThePieces)),
                                               Set({other, otherLink})}}));
        const auto wholeReads = [&](FileSystemItem* item) {
            int count = 0;
            for (const CountingHasher::Call& call : m_hasher->callsFor(item->path()))
                count += call.kind == CountingHasher::Whole ? 1 : 0;
            return count;
        };
        // The first name in the set's order is the one read.
        EXPECT_EQ(wholeReads(link1), 1);
        EXPECT_EQ(wholeReads(a), 0);
        EXPECT_EQ(wholeReads(link2), 0);
        EXPECT_EQ(wholeReads(copy), 1);
        // Either name of the other file may be the one read, but only one of them is.
        EXPECT_EQ(wholeReads(other) + wholeReads(otherLink), 1);
        for (FileSystemItem* item : {link1, a, other, copy, link2, otherLink})
            EXPECT_TRUE(item->isCheckedForDuplicates());
    }
}

TEST_F(FileSeparatorTest, ForcedFullHashingReadsEveryFileWholeOnce) {
    // The switch is static; TearDown turns it off again.
    FileSeparator::setUseForcedFullHashCalculation(true);
    const QByteArray original = patternBytes(kLarge, 3);
    FileSystemItem* a = file("a.txt", original);
    FileSystemItem* b = file("b.txt", changedAt(original, kOutsideThePieces));
    FileSystemItem* copy = file("copy.txt", original);
    const ItemsByContentHash result = separate({a, b, copy});
    EXPECT_EQ(result, ItemsByContentHash({{md5Of(original), Set({a, copy})}}));
    // Forced mode skips the pieces: each file gets a single Whole call, including `b`, which has
    // no partner.
    for (FileSystemItem* item : {a, b, copy}) {
        const QList<CountingHasher::Call> calls = m_hasher->callsFor(item->path());
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].kind, CountingHasher::Whole);
    }
}

TEST_F(FileSeparatorTest, EmptyFilesGroupByNameWithoutReading) {
    // Each empty file lives in its own folder, so equal names do not clash on disk.
    FileSystemItem* x1 = file("x", {}, folder("one"));
    FileSystemItem* x2 = file("x", {}, folder("two"));
    FileSystemItem* y = file("y", {}, folder("three"));
    FileSystemItem* bad1 = file("\xff", {}, folder("four"));
    FileSystemItem* bad2 = file("\xfe", {}, folder("five"));
    // Names that are not UTF-8 keep apart; so do "\xff" and "\xfe" from each other.
    FileSystemItem* bad1Again = file("\xff", {}, folder("six"));
    const ItemsByContentHash result = separate({x1, x2, y, bad1, bad2, bad1Again});
    // Empty files are keyed by their name followed by ":#filename#". `y` and `bad2` have no
    // partner and are missing. The name of `bad1` is not valid UTF-8 and is expected under the key
    // shown.
    EXPECT_EQ(result, ItemsByContentHash(
                          {{"x:#filename#", Set({x1, x2})},
                           {QStringLiteral(u"/\u00ff:#filename#"), Set({bad1, bad1Again})}}));
    // No file is opened for empty files.
    EXPECT_EQ(m_hasher->callCount(), 0);
}

TEST_F(FileSeparatorTest, AFileThatCannotBeReadJoinsNoSet) {
    const QByteArray original = patternBytes(kLarge, 4);
    FileSystemItem* a = file("a", original);
    FileSystemItem* copy = file("copy", original);
    FileSystemItem* partlyBroken = file("broken", original); // reads in pieces, not whole
    m_hasher->failWholeReadOf(partlyBroken->path());
    // `gone` is never written, so its path does not exist.
    FileSystemItem* gone = node("gone", kLarge);
    FileSystemItem* fifo = node("fifo", kLarge);
    // A FIFO stands at `fifo`'s path instead of a regular file.
    ASSERT_EQ(::mkfifo(fifo->path().constData(), 0600), 0);

    FileSystemItem* grown = node("grown", kLarge);
    // The file on disk is four bytes longer than its node says.
    ASSERT_TRUE(TestSupport::writeFile(grown->path(), original + "more"));

    const ItemsByContentHash result = separate({a, gone, copy, fifo, partlyBroken, grown});
    EXPECT_EQ(result, ItemsByContentHash({{md5Of(original), Set({a, copy})}}));
    // Only the file still there as walked whose read failed is one that could not be read;
    // one gone, grown or no longer a file is just not the file walked any more.
    const UnreadableItems unread = m_tree->unreadableItems();
    // Of the failures, only the whole-read failure of `partlyBroken` is counted and listed as
    // unreadable.
    EXPECT_EQ(unread.files, 1u);
    EXPECT_EQ(unread.paths, std::vector<QByteArray>{partlyBroken->path()});
}

// Files opened by name inside their folders' descriptors: the same sets as by path, the same
// refusals (a FIFO, a symbolic link, a file gone), and with room for fewer folders than the
// set spans, so descriptors are let go of while digests still use them.
TEST_F(FileSeparatorTest, FilesReadThroughTheirFoldersGiveTheSameSets) {
    const QByteArray original = patternBytes(kLarge, 9);
    const QByteArray small = patternBytes(5000, 10);
    FolderSystemItem* one = folder("one");
    FolderSystemItem* two = folder("two");
    FolderSystemItem* three = folder("three");
    QList<FileSystemItem*> items;
    FileSystemItem* a = file("a", original, one);
    FileSystemItem* copy = file("copy", original, two);
    FileSystemItem* partly = file("partly", changedAt(original, kOutsideThePieces), three);
    // Placing the FIFO in `two` and the link in `three` spreads the refused files over all three
    // folders.
    FileSystemItem* fifo =
        FileSystemItem::initWithPathSize(*m_tree, "fifo", two, kLarge, 0, false, kLarge);
    ASSERT_EQ(::mkfifo(fifo->path().constData(), 0600), 0);
    FileSystemItem* link =
        FileSystemItem::initWithPathSize(*m_tree, "link", three, kLarge, 0, false, kLarge);
    // The link points at `a`, so its bytes equal `original`, but it is still refused and joins no
    // set.
    ASSERT_EQ(::symlink(a->path().constData(), link->path().constData()), 0);
    FileSystemItem* gone =
        FileSystemItem::initWithPathSize(*m_tree, "gone", one, kLarge, 0, false, kLarge);
    // Room for one folder while the files span three, so folders must be closed and reopened
    // during the run.
    const ItemsByContentHash large =
        separate({a, fifo, copy, link, partly, gone}, true, std::make_shared<FolderDescriptors>(1));
    // `partly` has no partner, and the FIFO, the link and `gone` are refused, so only `a` and
    // `copy` remain.
    EXPECT_EQ(large, ItemsByContentHash({{md5Of(original), Set({a, copy})}}));

    FileSystemItem* s1 = file("s1", small, one);
    FileSystemItem* s2 = file("s2", small, three);
    FileSystemItem* s3 = file("s3", changedAt(small, 10), two);
    // Room for eight folders is enough for the three used here.
    auto folders = std::make_shared<FolderDescriptors>(8);
    EXPECT_EQ(separate({s1, s2, s3}, true, folders),
              ItemsByContentHash({{md5Of(small), Set({s1, s2})}}));
    // The three small files lie in three different folders, and each is counted as opened once.
    EXPECT_EQ(folders->openCount(), 3u);
}

TEST_F(FileSeparatorTest, SetsOfOneOrNoFileAreAnsweredAtOnce) {
    // One file alone is answered without hashing and is still marked checked.
    FileSystemItem* only = file("only", patternBytes(kLarge, 5));
    EXPECT_TRUE(separate({only}).isEmpty());
    EXPECT_TRUE(only->isCheckedForDuplicates());
    // An empty list also gives an empty report.
    EXPECT_TRUE(separate({}).isEmpty());
    EXPECT_EQ(m_hasher->callCount(), 0);
}

TEST_F(FileSeparatorTest, AStopAnswersEmptyAndUnchecksTheSet) {
    const QByteArray original = patternBytes(kLarge, 6);
    // `holdAt` is the kind of call held when the stop comes, and `filesHeld` is how many calls are
    // expected to be waiting then.
    struct Case {
        const char* name;
        std::optional<CountingHasher::Kind> holdAt; // none: stop before the separation began
        int filesHeld;
    };
    // Eight files, four digests at once: a stop in the first pass drops the four that
    // have not started.
    for (const Case& c : {Case{"first pass", CountingHasher::Partly, 4},
                          Case{"second pass", CountingHasher::Whole, 4},
                          Case{"before the start", std::nullopt, 0}}) {
        SCOPED_TRACE(c.name);
        // A fresh hasher per case, so the counts and the hold start clean.
        m_hasher = std::make_shared<CountingHasher>();
        FolderSystemItem* in = folder(c.name);
        QList<FileSystemItem*> items;
        // Eight equal files in one folder, so without a stop all of them would form a single set.
        for (int i = 0; i < 8; ++i)
            items.append(file("f" + QByteArray::number(i), original, in));

        // When the whole reads are held, the eight partial reads have already finished. When the
        // partial reads are held, no call has finished before the stop.
        const int firstPassCalls = c.holdAt == CountingHasher::Whole ? 8 : 0;
        auto listener = std::make_shared<RecordingListener>();
        auto separator = FileSeparator::create(m_hasher);
        if (c.holdAt) {
            // The hold is set before the run starts, so the first calls of that kind block.
            m_hasher->holdCallsOf(*c.holdAt);
            separator->separateItemsWithListener(items, listener);
            // Stops only once exactly four calls are waiting.
            ASSERT_TRUE(TestSupport::waitFor([&] { return m_hasher->heldCount() == c.filesHeld; }));
            separator->stop();
            // Lets the stop's queued work finish before the held calls are freed.
            FileSeparator::workingQueue().sync([] {});
            m_hasher->release();
            // The held calls finish after the release; the total shows that no other call started.
            ASSERT_TRUE(TestSupport::waitFor(
                [&] { return m_hasher->finishedCount() == firstPassCalls + c.filesHeld; }));
        } else {
            // Stopping first, and starting afterwards, still gives exactly one report.
            separator->stop();
            separator->separateItemsWithListener(items, listener);
        }
        ASSERT_TRUE(TestSupport::waitFor([&] { return listener->count() > 0; }));
        FileSeparator::workingQueue().sync([] {}); // the held digests' saves have come in
        EXPECT_EQ(listener->count(), 1);
        // A stopped run reports an empty result, and its items are left unmarked.
        EXPECT_TRUE(listener->result().isEmpty());
        for (FileSystemItem* item : std::as_const(items))
            EXPECT_FALSE(item->isCheckedForDuplicates());
        // Only the calls that had started before the stop were made; in the held cases, the other
        // four files were never read.
        EXPECT_EQ(m_hasher->callCount(), firstPassCalls + c.filesHeld);
    }
}

TEST_F(FileSeparatorTest, ALateStopChangesNothing) {
    const QByteArray original = patternBytes(kLarge, 8);
    FileSystemItem* a = file("a", original);
    FileSystemItem* copy = file("copy", original);
    auto listener = std::make_shared<RecordingListener>();
    auto separator = FileSeparator::create(m_hasher);
    // This run is allowed to finish and report before the stop.
    separator->separateItemsWithListener({a, copy}, listener);
    ASSERT_TRUE(TestSupport::waitFor([&] { return listener->count() > 0; }));

    // A stop after the report must not send a second report, clear the result or unmark the items.
    separator->stop();
    FileSeparator::workingQueue().sync([] {});
    EXPECT_EQ(listener->count(), 1);
    EXPECT_EQ(listener->result(), ItemsByContentHash({{md5Of(original), Set({a, copy})}}));
    EXPECT_TRUE(a->isCheckedForDuplicates());
    EXPECT_TRUE(copy->isCheckedForDuplicates());
}

} // namespace
