/*
 * Tests of DuplicatesRemover run against scanned results. Each test writes files under the
 * fixture's tree, scans, groups the copies and selects the ones to remove, then creates a remover,
 * often over a RecordingFileManager that logs each attempt and can delay, refuse or stop it. The
 * remover is then driven with run, or with start followed by waiting for the listener's finished
 * flag, and the test checks the disk, the listener's reports and the remover's getters. Several
 * tests change the files or the result after the scan, or while a run is under way, to show when
 * the remover takes its checks. ScratchVolume supplies a volume that has no Trash.
 */
#include "IdentityChecks.h"
#include "RemoverFixture.h"

#include "Platform/AuthorizationManager.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Results/DuplicatesCategory.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

using Items = std::vector<std::shared_ptr<DuplicateItem>>;

// Adds nothing to RemoverFixture; it only gives this file's tests their own suite name.
class DuplicatesRemoverTest : public RemoverFixture {};

// Three copies are chosen and one is deleted before the run. Only the two that still exist reach
// the file manager, and the longer path goes first. The removed size is the sum of what really
// went.
TEST_F(DuplicatesRemoverTest, TrashesSelectedCopiesLongestPathFirstWithTrashInfoRecords) {
    write("a/b/c/x.txt", "xx");
    write("keep/x.txt", "xx");
    write("a/y.txt", "yyy");
    write("keep/y.txt", "yyy");
    write("a/gone.txt", "g");
    write("keep/gone.txt", "g");
    scan();
    const Items x = group({"keep/x.txt", "a/b/c/x.txt"});
    const Items y = group({"keep/y.txt", "a/y.txt"});
    const Items gone = group({"keep/gone.txt", "a/gone.txt"});
    // The copies are selected, and later passed to run, in an order that is not the path order, so
    // the expected attempt order can only come from the remover's own sorting.
    for (const auto& item : {y[1], x[1], gone[1]})
        select(item);
    // A copy that vanished after the scan leaves the result but was not removed by the run.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("a/gone.txt"))));

    RecordingFileManager fileManager;
    auto remover = DuplicatesRemover::create(fileManager);
    auto listener = std::make_shared<RecordingListener>();
    // The two flags send the copies to the Trash and leave the empty-folder pass off, as the
    // checks on a/b/c and on the Trash records below show.
    run(remover, {y[1], gone[1], x[1]}, listener, true, false);

    // The vanished copy is never handed to the file manager, so the file manager logs only two
    // attempts.
    EXPECT_EQ(fileManager.attempts(),
              (std::vector<QByteArray>{path("a/b/c/x.txt"), path("a/y.txt")}));
    EXPECT_FALSE(exists("a/b/c/x.txt"));
    EXPECT_FALSE(exists("a/y.txt"));
    EXPECT_TRUE(exists("keep/x.txt"));
    EXPECT_TRUE(exists("keep/y.txt"));
    EXPECT_TRUE(exists("a/b/c")) << "the empty-folder pass was off";

    const QByteArray info = trashInfo("x.txt");
    // The record uses the freedesktop Trash layout: a header, the original absolute path, then the
    // deletion date. The date varies from run to run, so only the prefix up to its key is
    // compared.
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + path("a/b/c/x.txt") + "\nDeletionDate="))
        << info.constData();
    QFile trashed(trashFolder() + "/files/y.txt");
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), "yyy");

    // Quick successes: one update at the end with every copy removed; the one already gone
    // is told apart and adds nothing to the removed size.
    ASSERT_EQ(listener->batches.size(), 1u);
    EXPECT_EQ(listener->batches[0],
              (std::vector<QByteArray>{path("a/b/c/x.txt"), path("a/y.txt")}));
    EXPECT_EQ(listener->gone, std::vector<QByteArray>{path("a/gone.txt")});
    EXPECT_EQ(remover->getCountOfItems(), 3u);
    EXPECT_EQ(remover->getCountOfProcessedItems(), 3u);
    // 2 bytes of "xx" plus 3 of "yyy" make 5; the 1 byte of the copy already gone is not counted.
    EXPECT_EQ(remover->getTotalRemovedSize(), 5u);
    EXPECT_EQ(remover->getCountOfAlreadyGoneItems(), 1u);
    // Like the removed copies, the copy already gone is detached from its group.
    EXPECT_FALSE(gone[1]->getGroup()) << "the copy already gone left the result";
    EXPECT_TRUE(remover->getNotRemovedInfo()->empty());
    EXPECT_TRUE(remover->getItemsThatNeedToRetryRemovePermanently()->empty());
    EXPECT_FALSE(remover->getRemoteDisksInfo().has_value());
    // The removed copies left their groups.
    EXPECT_TRUE(x[1]->getFileItemPath().isEmpty());
    EXPECT_FALSE(x[1]->getGroup());
}

// A run with no copies still calls the listener once, with an empty batch, and still fills in its
// empty result lists.
TEST_F(DuplicatesRemoverTest, AnEmptyRunTouchesNothingAndStillReportsOnce) {
    write("one", "1");
    scan();
    RecordingFileManager fileManager;
    auto remover = DuplicatesRemover::create(fileManager);
    // The not-removed list stays empty (no value) until a run has ended.
    EXPECT_FALSE(remover->getNotRemovedInfo().has_value()) << "nothing before the end";
    auto listener = std::make_shared<RecordingListener>();
    run(remover, {}, listener, true, true);
    ASSERT_EQ(listener->batches.size(), 1u);
    EXPECT_TRUE(listener->batches[0].empty());
    EXPECT_TRUE(fileManager.attempts().empty());
    EXPECT_TRUE(remover->getNotRemovedInfo()->empty());
    EXPECT_TRUE(remover->getItemsThatNeedToRetryRemovePermanently()->empty());
    EXPECT_FALSE(remover->getRemoteDisksInfo().has_value());

    // A remover serves one run.
    auto second = std::make_shared<RecordingListener>();
    // A second call on the same remover: its listener is still not finished after 100 ms, so no
    // second run was started.
    remover->removeDuplicateItemsFromContainerWithListenerToTrashAndRemoveEmptyFolders(
        {}, m_container, second, true, true);
    TestSupport::spinFor(100);
    EXPECT_FALSE(second->finished);
}

// Progress is reported in batches, paced by the remover's clock rather than by wall time.
TEST_F(DuplicatesRemoverTest, ProgressComesMoreThanASecondApartAndOnceMoreAtTheEnd) {
    Items selected;
    for (int i = 0; i < 10; ++i) {
        const QByteArray n = QByteArray::number(i);
        write("keep/" + n + ".bin", "content " + n);
        write("copies/" + n + ".bin", "content " + n);
    }
    scan();
    for (int i = 0; i < 10; ++i) {
        const QByteArray n = QByteArray::number(i);
        const Items items = group({"keep/" + n + ".bin", "copies/" + n + ".bin"});
        select(items[1]);
        selected.push_back(items[1]);
    }
    // Every removal takes 0.4 s on the remover's clock.
    auto nowMs = std::make_shared<std::atomic<std::int64_t>>(0);
    RecordingFileManager fileManager;
    fileManager.afterAttempt = [nowMs](const QByteArray&) { *nowMs += 400; };
    auto remover = DuplicatesRemover::create(fileManager);
    // The injected clock makes the pacing depend only on the 400 ms added per attempt, so the
    // batch sizes do not vary with the machine's speed.
    remover->setClock([nowMs] {
        return DuplicatesRemover::Clock::time_point(std::chrono::milliseconds(nowMs->load()));
    });
    auto listener = std::make_shared<RecordingListener>();
    run(remover, selected, listener, false, false);

    std::vector<std::size_t> sizes;
    for (const auto& batch : listener->batches)
        sizes.push_back(batch.size());
    // Traced: the fake time reaches 1200 ms after copy 3, 2400 after copy 6 and 3600 after copy 9,
    // giving three batches of three; copy 10 arrives with the final call.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 3, 1}));
    // The listener records the processed count at each call; the expected counts are 2, 5, 8 and
    // 10.
    EXPECT_EQ(listener->processedAtCall, (std::vector<std::uint64_t>{2, 5, 8, 10}));
    // At 0.4 s per copy, the updates after the 3rd, 6th and 9th copy lie 1.2 s apart; the
    // 10th comes with the final call.
    EXPECT_EQ(remover->getTotalRemovedSize(), 10u * 9u);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(exists("copies/" + QByteArray::number(i) + ".bin"));
}

// In both modes, a folder left with only .DS_Store and Thumbs.db after its copy goes is removed
// too. A folder that still holds a file of the user's own stays.
TEST_F(DuplicatesRemoverTest, EmptyFolderPassRemovesFoldersLeftWithOnlyLeftovers) {
    // Each mode works under its own base folder, because the second pass writes and scans again in
    // the same tree.
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "to the Trash" : "permanently");
        const QByteArray base = toTrash ? "trash/" : "delete/";
        write(base + "junk/copy.txt", "c1");
        write(base + "junk/.DS_Store", "ds");
        write(base + "junk/Thumbs.db", "th");
        write(base + "busy/copy.txt", "c2");
        write(base + "busy/notes.txt", "mine");
        write(base + "outer/inner/copy.txt", "c3");
        write(base + "keep/1.txt", "c1");
        write(base + "keep/2.txt", "c2");
        write(base + "keep/3.txt", "c3");
        scan();
        Items selected;
        for (const auto& [copy, kept] : std::vector<std::pair<QByteArray, QByteArray>>{
                 {"junk/copy.txt", "keep/1.txt"},
                 {"busy/copy.txt", "keep/2.txt"},
                 {"outer/inner/copy.txt", "keep/3.txt"}}) {
            const Items items = group({base + kept, base + copy});
            select(items[1]);
            selected.push_back(items[1]);
        }
        // Created with no RecordingFileManager, so the removals act on the real files.
        auto remover = DuplicatesRemover::create();
        auto listener = std::make_shared<RecordingListener>();
        run(remover, selected, listener, toTrash, true);

        EXPECT_EQ(listener->removedCount(), 3u);
        EXPECT_FALSE(exists(base + "junk"));
        EXPECT_TRUE(exists(base + "busy/notes.txt"));
        // outer/inner lost its only file, so it goes; outer held no removed copy itself and is
        // kept.
        EXPECT_FALSE(exists(base + "outer/inner"));
        // Only folders that directly held a removed copy are tried.
        EXPECT_TRUE(exists(base + "outer"));
        // In the Trash case the whole folder is trashed along with its leftovers, so Thumbs.db
        // turns up under files/junk in the Trash.
        if (toTrash) {
            EXPECT_TRUE(QFile::exists(trashFolder() + "/files/junk/Thumbs.db"));
        }
    }
}

// A stop ends the run early. The listener still gets its final report, and copies not reached stay
// on disk.
TEST_F(DuplicatesRemoverTest, AStopLeavesTheRestAloneAndStillReportsTheEnd) {
    Items selected;
    for (int i = 0; i < 10; ++i) {
        const QByteArray n = QByteArray::number(i);
        write("keep/" + n, "data " + n);
        write("copies/d" + n + "/" + n, "data " + n);
    }
    scan();
    for (int i = 0; i < 10; ++i) {
        const QByteArray n = QByteArray::number(i);
        const Items items = group({"keep/" + n, "copies/d" + n + "/" + n});
        select(items[1]);
        selected.push_back(items[1]);
    }
    // The stop is asked for while the first removal is under way: it is queued before that
    // removal reports back, so it lands before the next copy is taken, however slow the
    // machine.
    auto stopper = std::make_shared<std::weak_ptr<DuplicatesRemover>>();
    RecordingFileManager fileManager;
    // Every attempt asks for a stop, but only the first one is needed; the test expects exactly
    // one attempt.
    fileManager.afterAttempt = [stopper](const QByteArray&) {
        if (const auto remover = stopper->lock())
            remover->stop();
    };
    auto remover = DuplicatesRemover::create(fileManager);
    *stopper = remover;
    auto listener = std::make_shared<RecordingListener>();
    // start returns before the run ends, unlike run, so the test waits on the listener's finished
    // flag.
    start(remover, selected, listener, false, true);
    ASSERT_TRUE(TestSupport::waitFor([&] { return listener->finished; }));

    EXPECT_EQ(fileManager.attempts().size(), 1u);
    EXPECT_EQ(listener->removedCount(), 1u);
    int left = 0;
    for (int i = 0; i < 10; ++i)
        left += exists("copies/d" + QByteArray::number(i) + "/" + QByteArray::number(i));
    EXPECT_EQ(left, 9);
    // The folder of the one removed copy still went through the empty-folder pass.
    int folders = 0;
    for (int i = 0; i < 10; ++i)
        folders += exists("copies/d" + QByteArray::number(i));
    // Nine of the ten folders remain: the one emptied by the single removal was removed by the
    // empty-folder pass, which was on.
    EXPECT_EQ(folders, 9);
    // After a stop the not-removed list has a value but the retry set does not.
    EXPECT_TRUE(remover->getNotRemovedInfo().has_value());
    EXPECT_FALSE(remover->getItemsThatNeedToRetryRemovePermanently().has_value());
    EXPECT_FALSE(remover->getRemoteDisksInfo().has_value());

    // A stop before the copies have all been looked at (they are, over the next turns of the
    // event loop) ends the run before any file is touched.
    RecordingFileManager untouched;
    auto early = DuplicatesRemover::create(untouched);
    auto earlyListener = std::make_shared<RecordingListener>();
    // The same, still selected, copies; the nine that remain are on disk.
    start(early, selected, earlyListener, false, true);
    // Right after start the run has not ended, because the copies are still being looked at.
    EXPECT_FALSE(earlyListener->finished);
    // This stop comes before any copy is planned, so the file manager sees no attempt and the nine
    // files stay.
    early->stop();
    ASSERT_TRUE(TestSupport::waitFor([&] { return earlyListener->finished; }));
    EXPECT_TRUE(untouched.attempts().empty());
    EXPECT_EQ(earlyListener->removedCount(), 0u);
    left = 0;
    for (int i = 0; i < 10; ++i)
        left += exists("copies/d" + QByteArray::number(i) + "/" + QByteArray::number(i));
    EXPECT_EQ(left, 9);
    EXPECT_FALSE(early->getItemsThatNeedToRetryRemovePermanently().has_value());
}

// A copy taken out of the result right after start, before its turn, is skipped. It is counted
// neither as an item nor as not removed.
TEST_F(DuplicatesRemoverTest, ACopyThatLeavesTheResultBeforeItIsPlannedIsLeftAlone) {
    Items selected;
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i);
        write("keep/" + n, "data " + n);
        write("copies/" + n, "data " + n);
    }
    scan();
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i);
        const Items items = group({"keep/" + n, "copies/" + n});
        select(items[1]);
        selected.push_back(items[1]);
    }
    RecordingFileManager fileManager;
    auto remover = DuplicatesRemover::create(fileManager);
    auto listener = std::make_shared<RecordingListener>();
    start(remover, selected, listener, false, false);
    // Excluded before the run has looked at it (that happens over the next turns).
    m_container->removeDuplicateItemsFromLogicalStructure({selected[1]});
    ASSERT_TRUE(TestSupport::waitFor([&] { return listener->finished; }));

    EXPECT_EQ(fileManager.attempts().size(), 2u);
    EXPECT_FALSE(exists("copies/0"));
    EXPECT_TRUE(exists("copies/1"));
    EXPECT_FALSE(exists("copies/2"));
    EXPECT_EQ(listener->removedCount(), 2u);
    // Only the two copies still in the result count as the run's items.
    EXPECT_EQ(remover->getCountOfItems(), 2u);
    EXPECT_EQ(remover->getNotRemovedInfo().value_or(std::vector<NotRemovedInfo>()).size(), 0u);
}

// The checks of a copy (its record, the copies of its group that stay) are taken from the
// result only as the run gets near it: a copy that leaves the result while the run is under
// way, before its turn, is left alone, and one whose kept copy was chosen meanwhile is not
// removed without another copy that stays.
TEST_F(DuplicatesRemoverTest, ACopyIsCheckedAgainstTheResultAsTheRunGetsToIt) {
    // selected[i] is the copy to remove for group i and kept[i] is the copy that stays.
    Items selected;
    Items kept;
    // Longest paths first: the copies go in the order 0, 1, 2, 3.
    for (int i = 0; i < 4; ++i) {
        const QByteArray n = QByteArray::number(i);
        write("keep/" + n, "data " + n);
        // A folder of 4 - i letters (dddd for copy 0, down to d for copy 3) makes the paths
        // shorter as i grows, which fixes the order of removal.
        write("copies/" + QByteArray(std::size_t(4 - i), 'd') + "/" + n, "data " + n);
    }
    scan();
    for (int i = 0; i < 4; ++i) {
        const QByteArray n = QByteArray::number(i);
        const Items items =
            group({"keep/" + n, "copies/" + QByteArray(std::size_t(4 - i), 'd') + "/" + n});
        select(items[1]);
        selected.push_back(items[1]);
        kept.push_back(items[0]);
    }
    // The first copy's removal waits until the result has changed under the run.
    std::atomic<bool> firstAttempt{false};
    std::atomic<bool> changed{false};
    RecordingFileManager fileManager;
    fileManager.afterAttempt = [&](const QByteArray&) {
        if (firstAttempt.exchange(true))
            return;
        // The file-operation queue's own thread: no event loop to run here.
        for (int ms = 0; ms < 20000 && !changed.load(); ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto remover = DuplicatesRemover::create(fileManager);
    // A window of one, so the checks of each later copy are read from the result only as the run
    // reaches it, after the change below.
    remover->setCheckWindow(1);
    auto listener = std::make_shared<RecordingListener>();
    allowAllCopiesToGo();
    start(remover, selected, listener, true, false);
    ASSERT_TRUE(TestSupport::waitFor([&] { return firstAttempt.load(); }));
    // Copy 2 leaves the result and copy 3's kept copy is force-selected, so copy 3's group has no
    // copy left that stays.
    m_container->removeDuplicateItemsFromLogicalStructure({selected[2]});
    kept[3]->selectItemForced(true);
    changed = true;
    ASSERT_TRUE(TestSupport::waitFor([&] { return listener->finished; }));

    EXPECT_FALSE(exists("copies/dddd/0"));
    EXPECT_FALSE(exists("copies/ddd/1"));
    EXPECT_TRUE(exists("copies/dd/2"));
    EXPECT_TRUE(exists("copies/d/3"));
    // Copy 2 was never even attempted.
    EXPECT_EQ(fileManager.attemptsAt(path("copies/dd/2")), 0);
    EXPECT_EQ(listener->removedCount(), 2u);
    const auto notRemoved = remover->getNotRemovedInfo().value_or(std::vector<NotRemovedInfo>());
    ASSERT_EQ(notRemoved.size(), 1u);
    EXPECT_EQ(notRemoved.front().item, selected[3]);
    ASSERT_TRUE(notRemoved.front().error.has_value());
    // Copy 3 is refused because choosing its kept copy left no copy that stays.
    EXPECT_EQ(notRemoved.front().error->code, DuplicatesRemover::NoOtherCopyLeftError);
}

// A tmpfs is a volume without a Trash; where none can be mounted, the file manager plays
// one under a folder of the temporary tree.
class ScratchVolume {
public:
    // The tmpfs is mounted only when running as root and the temporary folder was made; otherwise
    // m_path stays the fallback folder and nothing is mounted.
    explicit ScratchVolume(const QByteArray& fallback) : m_path(fallback) {
        // The mount is capped at 4 MB.
        if (::geteuid() == 0 && m_dir.isValid() &&
            ::mount("sorvanta-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                    "size=4m") == 0) {
            m_mounted = true;
            m_path = QFile::encodeName(m_dir.path());
        }
    }
    // A lazy detach, so the unmount does not fail if something still has the volume open.
    ~ScratchVolume() {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }
    const QByteArray& path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    bool m_mounted = false;
};

// On a volume with no Trash, the copies go to the retry set for permanent deletion, and the volume
// is named in the remote-disks info.
TEST_F(DuplicatesRemoverTest, AVolumeWithoutTrashSendsItsCopiesToTheRetrySetWithItsName) {
    ScratchVolume volume(path("stick"));
    const QByteArray stick = volume.path();
    ASSERT_TRUE(TestSupport::writeFile(stick + "/v/one.bin", "one"));
    ASSERT_TRUE(TestSupport::writeFile(stick + "/v/second.bin", "two!"));
    write("keep/one.bin", "one");
    write("keep/second.bin", "two!");
    scan();
    // The scanned tree of the volume is a second root.
    auto volumeTree = ScanTree::create();
    // The volume's tree is built by hand, because the fixture's scan covers only its own root.
    VolumeSystemItem* volumeRoot = VolumeSystemItem::initWithPath(*volumeTree, stick, 0, 0);
    FolderSystemItem* v =
        FolderSystemItem::initWithPathSize(*volumeTree, "v", volumeRoot, 0, false, 0, false, 0);
    FileSystemItem* one =
        FileSystemItem::initWithPathSize(*volumeTree, "one.bin", v, 4096, 0, false, 3);
    FileSystemItem* two =
        FileSystemItem::initWithPathSize(*volumeTree, "second.bin", v, 4096, 0, false, 4);
    // The volume is saved as a second root beside the first, so its items belong to the result and
    // can be grouped with copies under keep.
    m_container->saveRoots({m_container->getRoots().front(), volumeRoot});
    const auto groupOne = m_container->addGroupWithItems({node("keep/one.bin"), one});
    const auto groupTwo = m_container->addGroupWithItems({node("keep/second.bin"), two});
    ASSERT_TRUE(groupOne && groupTwo);
    Items selected;
    for (const auto& g : {groupOne, groupTwo}) {
        for (const auto& item : g->getItems()) {
            // Only the copies on the volume are selected; the ones under keep stay.
            if (item->getFileItemPath().startsWith(stick)) {
                select(item);
                selected.push_back(item);
            }
        }
    }

    RecordingFileManager fileManager;
    // When no tmpfs could be mounted, the file manager is told to refuse the Trash for every path
    // under the fallback folder.
    if (!volume.isMounted())
        fileManager.noTrashPrefix = stick + "/";
    auto remover = DuplicatesRemover::create(fileManager);
    auto listener = std::make_shared<RecordingListener>();
    run(remover, selected, listener, true, false);

    // The longer path goes first and is refused; the other is not even tried.
    EXPECT_EQ(fileManager.attemptsAt(stick + "/v/second.bin"), 1);
    EXPECT_EQ(fileManager.attemptsAt(stick + "/v/one.bin"), 0);
    EXPECT_TRUE(QFile::exists(QFile::decodeName(stick + "/v/one.bin")));
    EXPECT_TRUE(QFile::exists(QFile::decodeName(stick + "/v/second.bin")));
    // A refusal for want of a Trash is not a failure: nothing is listed as not removed, and both
    // copies, including the one never tried, go to the retry set.
    EXPECT_TRUE(remover->getNotRemovedInfo()->empty());
    const auto retry = remover->getItemsThatNeedToRetryRemovePermanently();
    ASSERT_TRUE(retry.has_value());
    EXPECT_EQ(retry->size(), 2u);
    const auto disks = remover->getRemoteDisksInfo();
    ASSERT_TRUE(disks.has_value());
    ASSERT_EQ(disks->size(), 1);
    // The disk is keyed by its root path with a trailing slash.
    EXPECT_EQ(disks->firstKey(), stick + "/");
    EXPECT_EQ(disks->first(),
              volume.isMounted() ? QFile::decodeName(stick).section('/', -1) : "Stick");

    // The caller's retry: the same copies, deleted permanently.
    auto retryRemover = DuplicatesRemover::create(fileManager);
    auto retryListener = std::make_shared<RecordingListener>();
    // Trash off this time, so each copy is deleted outright.
    run(retryRemover, *retry, retryListener, false, false);
    EXPECT_EQ(retryListener->removedCount(), 2u);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(stick + "/v/one.bin")));
    EXPECT_FALSE(QFile::exists(QFile::decodeName(stick + "/v/second.bin")));
}

// Ten cases, each a file or folder pair, changed after the scan in a different way. The copies
// that changed, or whose kept copy vanished or changed, are refused with a matching code and text.
TEST_F(DuplicatesRemoverTest, CopiesThatChangedOrLostTheirOtherCopiesAreNotRemoved) {
    struct Case {
        QByteArray name;
        QByteArray removedCopy; // selected
        QByteArray keptCopy;
        std::function<void(RemoverFixture&)> afterScan;
        int expectedError; // 0: removed
        bool isFolder = false;
    };
    // Appending one byte changes the file's size.
    const auto grow = [](const QByteArray& rel) {
        return [rel](RemoverFixture& f) {
            QFile file(QFile::decodeName(f.path(rel)));
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("!");
        };
    };
    const auto touch = [](const QByteArray& rel) {
        return [rel](RemoverFixture& f) {
            // Same size, same content length, a later modification time.
            const timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, f.path(rel).constData(), times, 0), 0);
        };
    };
    // Removes a whole subfolder, so a folder copy loses files.
    const auto erase = [](const QByteArray& rel) {
        return
            [rel](RemoverFixture& f) { QDir(QFile::decodeName(f.path(rel))).removeRecursively(); };
    };
    const auto add = [](const QByteArray& rel) {
        return
            [rel](RemoverFixture& f) { ASSERT_TRUE(TestSupport::writeFile(f.path(rel), "new")); };
    };
    // A symbolic link added inside a folder copy counts as a change.
    const auto link = [](const QByteArray& rel) {
        return
            [rel](RemoverFixture& f) { ASSERT_EQ(::symlink("/tmp", f.path(rel).constData()), 0); };
    };
    const auto erasedFile = [](const QByteArray& rel) {
        return [rel](RemoverFixture& f) {
            ASSERT_TRUE(QFile::remove(QFile::decodeName(f.path(rel))));
        };
    };
    const int changed = DuplicatesRemover::FileChangedAfterScanError;
    const int noOther = DuplicatesRemover::NoOtherCopyLeftError;
    const int keptChanged = DuplicatesRemover::KeptCopyChangedError;
    // Two cases expect removal and eight expect a refusal, which gives the counts checked at the
    // end.
    const std::vector<Case> cases = {
        {"untouched", "a/file.txt", "b/file.txt", [](RemoverFixture&) {}, 0},
        {"grown", "a/grown.txt", "b/grown.txt", grow("a/grown.txt"), changed},
        {"touched", "a/touched.txt", "b/touched.txt", touch("a/touched.txt"), changed},
        {"kept copy vanished", "a/lonely.txt", "b/lonely.txt", erasedFile("b/lonely.txt"), noOther},
        {"kept copy changed", "a/other.txt", "b/other.txt", touch("b/other.txt"), keptChanged},
        {"folder untouched", "fa/same", "fb/same", [](RemoverFixture&) {}, 0, true},
        {"folder gained a file", "fa/gained", "fb/gained", add("fa/gained/sub/new.txt"), changed,
         true},
        {"folder gained a link", "fa/linked", "fb/linked", link("fa/linked/sub/link"), changed,
         true},
        {"folder lost a file", "fa/lost", "fb/lost", erase("fa/lost/sub"), changed, true},
        {"kept folder changed", "fa/keptchanged", "fb/keptchanged", add("fb/keptchanged/extra.txt"),
         keptChanged, true},
    };
    // Folder cases get a top file, a nested one and a .DS_Store; the untouched folder is still
    // expected to go, so the .DS_Store does not count against it.
    for (const Case& c : cases) {
        if (c.isFolder) {
            for (const QByteArray& copy : {c.removedCopy, c.keptCopy}) {
                write(copy + "/top.txt", "top " + c.name);
                write(copy + "/sub/deep.txt", "deep " + c.name);
                write(copy + "/.DS_Store", "never scanned");
            }
        } else {
            write(c.removedCopy, "content " + c.name);
            write(c.keptCopy, "content " + c.name);
        }
    }
    scan();
    Items selected;
    std::vector<std::shared_ptr<DuplicateItem>> byCase;
    for (const Case& c : cases) {
        const Items items = group({c.keptCopy, c.removedCopy});
        ASSERT_EQ(items.size(), 2u) << c.name.constData();
        select(items[1]);
        selected.push_back(items[1]);
        byCase.push_back(items[1]);
    }
    // The changes are made after the scan and before the run, so only the remover's checks can
    // notice them.
    for (const Case& c : cases)
        c.afterScan(*this);

    auto remover = DuplicatesRemover::create();
    // The checks come in several windows: a window's records must not leak into the next.
    remover->setCheckWindow(3);
    auto listener = std::make_shared<RecordingListener>();
    run(remover, selected, listener, false, false);

    const auto notRemoved = *remover->getNotRemovedInfo();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name.constData());
        const auto found =
            std::find_if(notRemoved.begin(), notRemoved.end(),
                         [&](const NotRemovedInfo& info) { return info.item == byCase[i]; });
        // Case 0 (expectedError of 0) must be removed and must not appear in the not-removed list.
        if (c.expectedError == 0) {
            EXPECT_EQ(found, notRemoved.end());
            EXPECT_FALSE(exists(c.removedCopy));
            continue;
        }
        ASSERT_NE(found, notRemoved.end());
        ASSERT_TRUE(found->error.has_value());
        EXPECT_EQ(found->error->code, c.expectedError);
        // Each error code comes with a fixed description, which is checked word for word.
        EXPECT_EQ(found->error->description,
                  c.expectedError == changed ? QStringLiteral("The file changed after the scan")
                  : c.expectedError == keptChanged ? QStringLiteral("The other copy changed after "
                                                                    "the scan")
                                                   : QStringLiteral("No other copy is left"));
        EXPECT_TRUE(exists(c.removedCopy));
    }
    EXPECT_EQ(listener->removedCount(), 2u);
    // 10 cases minus the 2 that go leaves 8 not removed.
    EXPECT_EQ(notRemoved.size(), cases.size() - 2);
}

// A group hidden and then remade by a clean-up keeps the identity recorded at its first grouping.
// An edit made between the two groupings is therefore still caught.
TEST_F(DuplicatesRemoverTest, AGroupRemadeByAMoveKeepsTheTimesOfItsFirstGrouping) {
    // Both groups are hidden and brought back by a clean-up after the scan, which remakes
    // them with new copies; the copy edited before that (size kept, later time) must still
    // count as changed after the scan, the untouched one is removed.
    for (const QByteArray& name : {QByteArray("edited.txt"), QByteArray("untouched.txt")}) {
        write("a/" + name, "content " + name);
        write("b/" + name, "content " + name);
    }
    scan();
    // The identity of each copy to remove, in the same order as the names, to compare with the
    // remade groups.
    std::vector<DuplicateItem::ScannedIdentity> firstIdentities;
    for (const QByteArray& name : {QByteArray("edited.txt"), QByteArray("untouched.txt")}) {
        const Items items = group({"b/" + name, "a/" + name});
        ASSERT_EQ(items.size(), 2u);
        // The grouping recorded which file the path held, as lstat tells it.
        struct stat st {};
        // lstat rather than stat, so the identity is that of the path itself and a link is not
        // followed.
        ASSERT_EQ(::lstat(path("a/" + name).constData(), &st), 0);
        const DuplicateItem::ScannedIdentity& identity = items[1]->getScannedIdentity();
        TestSupport::expectIdentityOfFile(identity, st);
        firstIdentities.push_back(identity);
        // Hiding the group is what lets the clean-up below remake it.
        items[0]->getGroup()->moveToCategory(m_container->getHiddenCategoryOfDuplicates());
    }
    const timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    // Edits edited.txt between the hiding and the clean-up: same size, a later time.
    ASSERT_EQ(::utimensat(AT_FDCWD, path("a/edited.txt").constData(), times, 0), 0);
    // The clean-up brings both groups back; the hidden category must end up empty.
    m_container->validateEmptyDataAfterRemoveWithListener(nullptr);
    ASSERT_EQ(m_container->getHiddenCategoryOfDuplicates()->getGroupsCount(), 0u);

    Items selected;
    for (const QByteArray& name : {QByteArray("edited.txt"), QByteArray("untouched.txt")}) {
        const DuplicateItem* remade = node("a/" + name)->getDuplicateItem();
        ASSERT_TRUE(remade);
        // selected.size() equals the loop index here, since exactly one copy is pushed per name,
        // so each remade copy is compared with its own first identity.
        EXPECT_EQ(remade->getScannedIdentity(), firstIdentities[selected.size()]);
        const auto group = remade->getGroup();
        ASSERT_TRUE(group && group->getCategory() != m_container->getHiddenCategoryOfDuplicates());
        for (const auto& item : group->getItems()) {
            if (item.get() == remade) {
                select(item);
                selected.push_back(item);
            }
        }
    }
    ASSERT_EQ(selected.size(), 2u);

    auto remover = DuplicatesRemover::create();
    // The checks come in several windows: a window's records must not leak into the next.
    remover->setCheckWindow(3);
    auto listener = std::make_shared<RecordingListener>();
    run(remover, selected, listener, false, false);

    const auto notRemoved = *remover->getNotRemovedInfo();
    ASSERT_EQ(notRemoved.size(), 1u);
    // selected[0] is edited.txt, which the first grouping's identity shows was changed.
    EXPECT_EQ(notRemoved.front().item, selected[0]);
    ASSERT_TRUE(notRemoved.front().error.has_value());
    EXPECT_EQ(notRemoved.front().error->code, DuplicatesRemover::FileChangedAfterScanError);
    EXPECT_EQ(notRemoved.front().error->description,
              QStringLiteral("The file changed after the scan"));
    EXPECT_TRUE(exists("a/edited.txt"));
    EXPECT_FALSE(exists("a/untouched.txt"));
    EXPECT_TRUE(exists("b/untouched.txt"));
}

// A refusal for want of permission is handed to the privileged tool, which removes the copy;
// inside a folder marked immutable it is not.
TEST_F(DuplicatesRemoverTest, APermissionRefusalGoesToThePrivilegedToolUnlessTheFolderIsLocked) {
    AuthorizationManager::GetInstance().setLauncher({});
    write("protected/copy.bin", "payload");
    write("locked/copy.bin", "payload2");
    write("keep/copy.bin", "payload");
    write("keep/copy2.bin", "payload2");
    scan();
    const Items first = group({"keep/copy.bin", "protected/copy.bin"});
    const Items second = group({"keep/copy2.bin", "locked/copy.bin"});
    select(first[1]);
    select(second[1]);

    // As root nothing is refused for want of permission: the file manager refuses here.
    RecordingFileManager fileManager;
    // The refusal comes from the file manager, because a run as root would not be refused on
    // permissions.
    fileManager.refuseRemovalPrefix = path("protected/");
    // The tool binary is found relative to the test's own folder.
    DuplicatesRootRemover rootRemover(QCoreApplication::applicationDirPath() + "/../app/Tarvique");
    auto remover = DuplicatesRemover::create(fileManager, &rootRemover);
    auto listener = std::make_shared<RecordingListener>();
    run(remover, {first[1]}, listener, false, false);
    EXPECT_FALSE(exists("protected/copy.bin"));
    EXPECT_EQ(listener->removedCount(), 1u);
    EXPECT_TRUE(remover->getNotRemovedInfo()->empty());
    // A positive process id shows that the tool was launched for the refused copy.
    EXPECT_GT(rootRemover.toolProcessId(), 0);

    // A refusal inside a locked folder is not handed to the tool.
    const int fd = ::open(path("locked").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // Setting the immutable flag needs the right capability and a file system that supports it;
    // otherwise the second half is skipped. The |= inside the call both sets the flag and keeps it
    // in flags for the later reset.
    const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                        ::ioctl(fd, FS_IOC_SETFLAGS, &(flags |= FS_IMMUTABLE_FL)) == 0;
    if (!locked) {
        ::close(fd);
        GTEST_SKIP() << "the immutable attribute cannot be set here";
    }
    fileManager.refuseRemovalPrefix = path("locked/");
    DuplicatesRootRemover unusedTool(QCoreApplication::applicationDirPath() + "/../app/Tarvique");
    auto lockedRemover = DuplicatesRemover::create(fileManager, &unusedTool);
    auto lockedListener = std::make_shared<RecordingListener>();
    run(lockedRemover, {second[1]}, lockedListener, false, false);
    // The flag is cleared again so the fixture can delete the folder afterwards.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);

    EXPECT_TRUE(exists("locked/copy.bin"));
    // No process id: the tool was never launched for the locked folder.
    EXPECT_EQ(unusedTool.toolProcessId(), 0);
    const auto notRemoved = *lockedRemover->getNotRemovedInfo();
    ASSERT_EQ(notRemoved.size(), 1u);
    ASSERT_TRUE(notRemoved[0].error.has_value());
    // The copy is reported with the file manager's own permission error rather than a tool result.
    EXPECT_EQ(notRemoved[0].error->code, FileManager::NoWritePermissionError);
}

} // namespace
