/*
 * Tests of DuplicatesFilter on small trees built in a temporary folder. The filter files items one
 * by one or in a batch, and each answer is how many files of the same type and size have been
 * filed so far, or 0 for a skipped file. Comparison then groups only whole-content copies of one
 * type and reports them, in order, to the listener. FilterRun pairs each filter with its own
 * serial working queue and a RecordingListener. Filing runs synchronously on that queue, and
 * compare() then starts the comparison and polls until the listener holds a container. The later
 * tests cover stops at each stage and the promotional panel's threshold.
 */
#include "IdentityChecks.h"
#include "ScanFixture.h"
#include "TestSupport.h"

#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Platform/Dispatch.h"
#include "Platform/UserDefaults.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Scanner/DuplicatesFilter.h"
#include "Scanner/DuplicatesFilterProgressListener.h"
#include "Scanner/PromoPanelGate.h"
#include "Walker/ContentHasher.h"
#include "Walker/FileSeparator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>

using namespace ScanFixture;

namespace {

// The largest value passed as the minimal size asks for the automatic choice. After a run stopped
// before any group, getCurrentMinimalFileSize still returns it, meaning no smallest size was
// chosen.
constexpr uint64_t kAutomatic = std::numeric_limits<uint64_t>::max();

// Keeps what the filter reports, in arrival order, so tests can compare two runs. Each filtered
// report adds a (count, type) pair to one vector and its size to a parallel one, and the progress
// callbacks are ignored.
class RecordingListener final : public DuplicatesFilterProgressListener {
public:
    void onDuplicatesFilesFilterProgressChanged(float) override {}
    void onChangedSizeOfPossibleHeapsAndSizeOfPossibleDuplicateFolders(uint64_t,
                                                                       uint64_t) override {}
    void onFilteredFilesCountEachHasSizeWithType(int32_t count, uint64_t size, int type) override {
        filtered.push_back({count, type});
        sizes.push_back(size);
    }
    void onFinishSearchDuplicatesFilesWithType(int type) override { finishedTypes.insert(type); }
    void onFinishFilterWithResultContainer(
        const std::shared_ptr<DuplicatesContainer>& container) override {
        ++finishCount;
        // A non-null result is the signal that tests poll for through waitFor.
        result = container;
    }

    std::vector<std::pair<int32_t, int>> filtered;
    std::vector<uint64_t> sizes;
    std::set<int> finishedTypes;
    int finishCount = 0;
    std::shared_ptr<DuplicatesContainer> result;
};

// One filter with its own working queue and recording listener. Each test case builds a fresh one
// so that filing counts start from zero.
struct FilterRun {
    // queue binds to *queuePointer, so queuePointer must stay declared above queue: members
    // initialise in declaration order.
    explicit FilterRun(uint64_t minimal, bool includeHidden = true)
        : queuePointer(std::make_shared<Dispatch::SerialQueue>("test.filter")),
          queue(*queuePointer), filter(std::make_shared<DuplicatesFilter>(minimal, false)),
          listener(std::make_shared<RecordingListener>()), hidden(includeHidden) {
        // The queue and listener are set before any filing or comparison uses them.
        filter->setWorkingQueue(queuePointer);
        filter->setListener(listener);
    }
    // Files each item inside a sync block on the working queue, so filing runs where the filter's
    // own work runs. It returns the answers in item order.
    std::vector<uint64_t> file(const std::vector<FileSystemItem*>& items) {
        std::vector<uint64_t> answers;
        queue.sync([&] {
            for (FileSystemItem* item : items)
                answers.push_back(filter->addFileItem(item, false, hidden));
        });
        return answers;
    }
    // Returns false if no finished container arrives within 20 s. The filing answers are dropped
    // here.
    bool compare(const std::vector<FileSystemItem*>& items) {
        file(items);
        filter->filterDuplicates();
        return TestSupport::waitFor([&] { return listener->result != nullptr; }, 20000);
    }

    std::shared_ptr<Dispatch::SerialQueue> queuePointer;
    Dispatch::SerialQueue& queue;
    std::shared_ptr<DuplicatesFilter> filter;
    std::shared_ptr<RecordingListener> listener;
    bool hidden;
};

class DuplicatesFilterTest : public ::testing::Test {
protected:
    QByteArray root() const { return QFile::encodeName(dir.path()); }
    void write(const QByteArray& relative, const QByteArray& bytes) {
        ASSERT_TRUE(TestSupport::writeFile(root() + '/' + relative, bytes));
    }
    QTemporaryDir dir;
};

// Traces the rules. A minimal size of 1 rejects an empty file, while 0 and the automatic choice
// accept it. At 100, a 100-byte file is filed and a 99-byte one is not. With hidden files off, a
// dot-file in a visible folder is still filed, but a file inside a hidden folder is not.
TEST_F(DuplicatesFilterTest, FilingFollowsSizeHiddenAndTypeRules) {
    write("zero1.txt", {});
    write("zero2.txt", {});
    write("at_min.txt", content(1, 100));
    write("below_min.txt", content(2, 99));
    write(".hidden_in_visible.txt", content(3, 100));
    write(".hidden/visible_in_hidden.txt", content(4, 100));
    write("three/a.jpg", content(5, 300));
    write("three/b.jpg", content(6, 300));
    write("three/c.jpg", content(7, 300));
    write("three/d.pdf", content(8, 300));
    const BuiltTree built = buildTree(root());

    struct Case {
        uint64_t minimal;
        const char* path;
        uint64_t answer;
    };
    const Case cases[] = {
        {kAutomatic, "zero1.txt", 1},
        {0, "zero1.txt", 1},
        {1, "zero1.txt", 0},
        {100, "at_min.txt", 1},
        {100, "below_min.txt", 0},
        {0, ".hidden_in_visible.txt", 1},
        {0, ".hidden/visible_in_hidden.txt", 0},
    };
    for (const Case& c : cases) {
        // A fresh run per case, so a filed file answers 1, being the first of its set.
        FilterRun run(c.minimal, false);
        EXPECT_EQ(run.file({built.node(c.path)}), std::vector<uint64_t>{c.answer}) << c.path;
    }
    // In one run, the two empty files answer 1 then 2. The 300-byte d.pdf answers 1 because its
    // type starts a set of its own, so the next jpg, c.jpg, answers 3.
    FilterRun run(kAutomatic, false);
    EXPECT_EQ(run.file({built.node("zero1.txt"), built.node("zero2.txt")}),
              (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(run.file({built.node("three/a.jpg"), built.node("three/b.jpg"),
                        built.node("three/d.pdf"), built.node("three/c.jpg")}),
              (std::vector<uint64_t>{1, 2, 1, 3}));
}

// Filing remembers the skip lists' answer per extension: files whose extensions come and go
// within one folder, in either case, short and long, each get their own extension's answer.
TEST_F(DuplicatesFilterTest, ExcludedExtensionsAreSkippedWhateverTheOrderOfFiling) {
    // The user's list is saved first and put back by RestoreSettings' destructor, which also runs
    // when an ASSERT leaves the test early.
    const QStringList saved = Settings::excludeExtensions();
    Settings::setExcludeExtensions(
        {QStringLiteral(".skip"), QStringLiteral(".averyverylongextension")});
    struct RestoreSettings {
        QStringList saved;
        ~RestoreSettings() { Settings::setExcludeExtensions(saved); }
    } restore{saved};
    const char* const names[] = {"a.skip",
                                 "b.txt",
                                 "c.SKIP",
                                 "d.txt",
                                 "e.skip",
                                 "f",
                                 "g.averyverylongextension",
                                 "h.averyverylongextensiom",
                                 "i.Skip",
                                 "j.skipp"};
    // (The answer counts the files of the same type and size filed so far.)
    const uint64_t expected[] = {0, 1, 0, 2, 0, 1, 0, 2, 0, 3};
    // All ten files have the same size and bytes, so only type and skipping set the answers. The
    // skip match ignores case (c.SKIP, i.Skip) but needs the whole extension: j.skipp, and h,
    // which differs in its last letter, are filed. b and d count together, and f, h and j count
    // together as another type.
    for (const char* name : names)
        write(QByteArray("one/") + name, content(1, 100));
    const BuiltTree built = buildTree(root());
    FilterRun run(0);
    std::vector<FileSystemItem*> inOrder;
    for (const char* name : names)
        inOrder.push_back(built.node(QByteArray("one/") + name));
    EXPECT_EQ(run.file(inOrder), std::vector<uint64_t>(std::begin(expected), std::end(expected)));
}

// The walk's last batch holds every file found since the one before: filed at once, it
// answers as filing one file after another would, file by file, and gives the same groups in
// the same order.
TEST_F(DuplicatesFilterTest, ABatchFiledAtOnceAnswersAsFilingOneByOne) {
    // The same save-and-restore of the skip list as in the test above.
    const QStringList saved = Settings::excludeExtensions();
    Settings::setExcludeExtensions({QStringLiteral(".skip")});
    struct RestoreSettings {
        QStringList saved;
        ~RestoreSettings() { Settings::setExcludeExtensions(saved); }
    } restore{saved};
    const char* const extensions[] = {".txt", ".jpg", ".skip", ".mp3", "", ".pdf"};
    const int files = 4600;
    for (int i = 0; i < files; ++i) {
        // Forty folders (one hidden), six types, sizes shared by a few files each, a copy
        // now and then.
        const QByteArray folder = (i % 40 == 7 ? ".f" : "f") + QByteArray::number(i % 40);
        // Sizes range over 100..1599. For example, i = 1 gives 100 + 7919 % 1500 = 619. Files
        // whose index is a multiple of 9 are seeded by their size, so two of them with equal size
        // are copies.
        const int size = 100 + (i * 7919) % 1500;
        write(folder + "/n" + QByteArray::number(i) + extensions[i % 6],
              content(i % 9 == 0 ? size : i, size));
    }
    const BuiltTree built = buildTree(root());
    // buildTree lists every file, including those in the hidden folder .f7, which neither run
    // files because hidden files are off.
    ASSERT_EQ(built.files.size(), size_t(files));

    // A tree of its own for each way (a comparison marks the nodes it reads and a group
    // holds its nodes), its files in the same order.
    const BuiltTree second = buildTree(root());
    std::vector<FileSystemItem*> batch;
    for (FileSystemItem* item : built.files)
        batch.push_back(second.node(item->path().mid(root().size() + 1)));
    ASSERT_EQ(std::count(batch.begin(), batch.end(), nullptr), 0);

    // The one-by-one answers are the reference the batch must match.
    FilterRun oneByOne(0, false);
    const std::vector<uint64_t> expected = oneByOne.file(built.files);
    FilterRun atOnce(0, false);
    // Files the callback never reports keep 0, which is what one-by-one filing answers for skipped
    // files.
    std::vector<uint64_t> answers(batch.size(), 0);
    std::vector<int> types;
    atOnce.queue.sync([&] {
        atOnce.filter->addFileItems(batch, false,
                                    [&](FileSystemItem* item, int type, uint64_t inSet) {
                                        // The callback names the item, not its position, so the
                                        // position is found by search.
                                        const auto at = std::find(batch.begin(), batch.end(), item);
                                        answers[size_t(at - batch.begin())] = inSet;
                                        types.push_back(type);
                                    });
    });
    EXPECT_EQ(answers, expected);
    std::vector<int> expectedTypes;
    // The callback is expected only for files that were filed, and in file order, so expected
    // types are taken only where the reference answer is not 0.
    for (size_t i = 0; i < built.files.size(); ++i) {
        if (expected[i] != 0)
            expectedTypes.push_back(
                DuplicatesFilter::generateFileTypeKeyForFileItem(built.files[i]));
    }
    EXPECT_EQ(types, expectedTypes);

    // Both runs compare their sets. Groups, counts with types, and sizes must all match in order.
    oneByOne.filter->filterDuplicates();
    atOnce.filter->filterDuplicates();
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return oneByOne.listener->result && atOnce.listener->result; }, 20000));
    EXPECT_FALSE(groupPaths(*oneByOne.listener->result).empty());
    EXPECT_EQ(groupPaths(*atOnce.listener->result), groupPaths(*oneByOne.listener->result));
    EXPECT_EQ(atOnce.listener->filtered, oneByOne.listener->filtered);
    EXPECT_EQ(atOnce.listener->sizes, oneByOne.listener->sizes);
}

TEST_F(DuplicatesFilterTest, GroupsOnlyWholeContentCopiesAndNeverOneFileTwice) {
    write("a/small.txt", content(1, 500));
    write("b/small.txt", content(1, 500));
    write("a/big.jpg", content(2, 100000));
    write("b/big_copy.jpg", content(2, 100000));
    write("c/big_other.jpg", content(3, 100000));
    // Equal at start, middle and end, different elsewhere; an extension that gets no second
    // whole-file pass by name.
    write("a/pieces.dat", piecesEqualContent(7, 1));
    write("b/pieces.dat", piecesEqualContent(7, 2));
    write("a/linked.mp3", content(4, 7000));
    write("b/copy.mp3", content(4, 7000));
    // The hard link gives a/linked.mp3 a second name, c/link.mp3, on the same file. The fixture's
    // own creations, c/big_other.jpg and the two pieces.dat files, differ in content and must not
    // be grouped.
    ASSERT_EQ(::link((root() + "/a/linked.mp3").constData(), (root() + "/c/link.mp3").constData()),
              0);
    const BuiltTree built = buildTree(root());

    FilterRun run(kAutomatic);
    ASSERT_TRUE(run.compare(built.files));
    const QByteArray r = root();
    const auto groups = groupPaths(*run.listener->result);
    // The hard-linked pair is one file: one of its two names stands with the real copy.
    const std::vector<QByteArray> big{r + "/a/big.jpg", r + "/b/big_copy.jpg"};
    const std::vector<QByteArray> small{r + "/a/small.txt", r + "/b/small.txt"};
    const std::vector<QByteArray> viaLink{r + "/b/copy.mp3", r + "/c/link.mp3"};
    const std::vector<QByteArray> viaFile{r + "/a/linked.mp3", r + "/b/copy.mp3"};
    // Three groups: the big jpg copies, the small txt pair, and the mp3 pair.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], big);
    // Which name of the linked file stands decides whether the mp3 group comes second or third,
    // and the small pair takes the other place.
    EXPECT_TRUE(groups[1] == viaFile || groups[2] == viaLink);
    EXPECT_EQ(groups[1] == viaFile ? groups[2] : groups[1], small);
    // The comparison finishes exactly once.
    EXPECT_EQ(run.listener->finishCount, 1);
}

// The copies' identities are what lstat reads at their paths as the groups are made (the
// size filter reads them once, through the folders' descriptors, for the hard-link test too).
TEST_F(DuplicatesFilterTest, CopiesRecordWhatTheirPathsHoldAsTheirGroupsAreMade) {
    // Three equal files in three folders, one of them under another name: one group of three
    // copies.
    write("a/x.txt", content(1, 3000));
    write("b/x.txt", content(1, 3000));
    write("c/y.txt", content(1, 3000));
    const BuiltTree built = buildTree(root());
    FilterRun run(0);
    ASSERT_TRUE(run.compare(built.files));
    int copies = 0;
    for (const auto& category : run.listener->result->getCategories()) {
        for (const auto& group : category->getGroups()) {
            for (const auto& item : group->getItems()) {
                struct stat info {};
                // The path is read again now, and each recorded identity must match what lstat
                // gives.
                ASSERT_EQ(::lstat(item->getFileItemPath().constData(), &info), 0);
                const DuplicateItem::ScannedIdentity& identity = item->getScannedIdentity();
                TestSupport::expectIdentityOfFile(identity, info);
                ++copies;
            }
        }
    }
    // Checks that each of the three copies was visited.
    EXPECT_EQ(copies, 3);
}

// Each pair i has the same bytes as a jpg and as a pdf. They must not group across types, so only
// img7.jpg with its jpg copy, and the two empty jpgs, form groups. The empty pdf stays alone.
TEST_F(DuplicatesFilterTest, EqualContentOfTwoTypesIsNeverOneGroup) {
    // Many small sets, so they share digest separations.
    for (int i = 0; i < 40; ++i) {
        const QByteArray bytes = content(i, 100 + i);
        write("img" + QByteArray::number(i) + ".jpg", bytes);
        write("doc" + QByteArray::number(i) + ".pdf", bytes);
    }
    write("x/copy7.jpg", content(7, 107));
    write("x/empty.jpg", {});
    write("y/empty.jpg", {});
    write("y/empty.pdf", {});
    const BuiltTree built = buildTree(root());
    FilterRun run(0);
    ASSERT_TRUE(run.compare(built.files));
    const QByteArray r = root();
    EXPECT_EQ(groupPaths(*run.listener->result),
              (std::vector<std::vector<QByteArray>>{{r + "/img7.jpg", r + "/x/copy7.jpg"},
                                                    {r + "/x/empty.jpg", r + "/y/empty.jpg"}}));
}

TEST_F(DuplicatesFilterTest, FixedModeClosesTheTypeBeforeEachSavedGroup) {
    write("a.jpg", content(1, 2000));
    write("b.jpg", content(1, 2000));
    write("a.mp3", content(2, 3000));
    write("b.mp3", content(2, 3000));
    const BuiltTree built = buildTree(root());
    // A fixed minimal size of 1 rather than the automatic choice.
    FilterRun run(1);
    ASSERT_TRUE(run.compare(built.files));
    // Only type key 1 is reported finished, while sets of two are reported under type keys 0 and
    // 2.
    EXPECT_EQ(run.listener->finishedTypes, (std::set<int>{1}));
    EXPECT_EQ(run.listener->filtered, (std::vector<std::pair<int32_t, int>>{{2, 0}, {2, 2}}));
}

// Sets of large files are started before the many small ones (so their long digests do not come
// last, alone), yet every group is saved and reported in the order of comparison. How early
// they are read is up to the digest threads' scheduling, so that is measured by the bench, not
// asserted here.
TEST_F(DuplicatesFilterTest, LargeSetsStartedFirstAreSavedInTheOrderOfComparison) {
    // 300 small sets of two, sized 100..399, and two large sets at kEarlyStartFileSize and twice
    // that.
    constexpr int kSmallSets = 300;
    for (int i = 0; i < kSmallSets; ++i) {
        write("s/a" + QByteArray::number(i) + ".bin", content(i, 100 + i));
        write("s/b" + QByteArray::number(i) + ".bin", content(i, 100 + i));
    }
    constexpr int kLargeSize = int(DuplicatesFilter::kEarlyStartFileSize);
    write("l/a1.bin", content(1000, kLargeSize));
    write("l/b1.bin", content(1000, kLargeSize));
    write("l/a2.bin", content(1001, 2 * kLargeSize));
    write("l/b2.bin", content(1001, 2 * kLargeSize));
    const BuiltTree built = buildTree(root());

    FilterRun run(0);
    ASSERT_TRUE(run.compare(built.files));

    std::vector<uint64_t> expected;
    for (int i = 0; i < kSmallSets; ++i)
        expected.push_back(uint64_t(100 + i));
    expected.push_back(uint64_t(kLargeSize));
    expected.push_back(uint64_t(2 * kLargeSize));
    // Sizes are reported small sets first, then the large ones, despite the large sets starting
    // first.
    EXPECT_EQ(run.listener->sizes, expected);
    std::vector<uint64_t> inCategory;
    // The category holds its groups in that same order.
    for (const auto& category : run.listener->result->getCategories())
        for (const auto& group : category->getGroups())
            inCategory.push_back(group->getItems().front()->getFileItemSize());
    EXPECT_EQ(inCategory, expected);
}

TEST_F(DuplicatesFilterTest, StopBeforeAnyGroupLeavesNoSmallestSize) {
    // Alternating seeds give two sets of 20 identical 50000-byte files.
    for (int i = 0; i < 40; ++i)
        write(QByteArray("f") + QByteArray::number(i) + ".bin", content(i % 2, 50000));
    const BuiltTree built = buildTree(root());
    FilterRun run(kAutomatic);
    run.file(built.files);
    // A stop before the comparison is forgotten when it starts.
    run.queue.sync([&] { run.filter->stopFilterDuplicates(); });
    {
        // The digest separation is set up but cannot begin before the stop has reached it.
        TestSupport::QueueGate gate(FileSeparator::workingQueue());
        run.filter->filterDuplicates();
        run.queue.sync([&] { run.filter->stopFilterDuplicates(); });
    }
    // A stopped comparison still finishes once, with an empty container.
    ASSERT_TRUE(TestSupport::waitFor([&] { return run.listener->result != nullptr; }));
    EXPECT_EQ(run.listener->finishCount, 1);
    EXPECT_TRUE(run.listener->filtered.empty());
    // No smallest size was chosen, so the automatic marker remains.
    EXPECT_EQ(run.filter->getCurrentMinimalFileSize(), kAutomatic);
    EXPECT_TRUE(groupPaths(*run.listener->result).empty());
    // The stopped separation gave its files back.
    for (FileSystemItem* file : built.files)
        EXPECT_FALSE(file->isCheckedForDuplicates());
}

// The stop is issued right after filterDuplicates, inside the same block on the working queue.
TEST_F(DuplicatesFilterTest, AStopQueuedBeforeTheComparisonBeginsStillStopsIt) {
    write("a.txt", content(1, 500));
    write("b.txt", content(1, 500));
    const BuiltTree built = buildTree(root());
    FilterRun run(kAutomatic);
    run.file(built.files);
    // As the scan asks: the comparison from a block on the working queue, and the user's
    // stop queued behind that block, ahead of the comparison's own.
    run.queue.sync([&] {
        run.filter->filterDuplicates();
        run.filter->stopFilterDuplicates();
    });
    ASSERT_TRUE(TestSupport::waitFor([&] { return run.listener->result != nullptr; }));
    EXPECT_EQ(run.listener->finishCount, 1);
    EXPECT_TRUE(groupPaths(*run.listener->result).empty());
    EXPECT_EQ(run.filter->getCurrentMinimalFileSize(), kAutomatic);
    // The stopped comparison leaves every file unmarked.
    for (FileSystemItem* file : built.files)
        EXPECT_FALSE(file->isCheckedForDuplicates());
}

TEST_F(DuplicatesFilterTest, AStopAfterTheComparisonChangesNothing) {
    write("a.txt", content(1, 500));
    write("b.txt", content(1, 500));
    const BuiltTree built = buildTree(root());
    FilterRun run(kAutomatic);
    ASSERT_TRUE(run.compare(built.files));
    run.queue.sync([&] { run.filter->stopFilterDuplicates(); });
    // Waits 100 ms so a late effect of the stop would show.
    TestSupport::spinFor(100);
    // The finished comparison's marks and its one group survive the stop.
    for (FileSystemItem* file : built.files)
        EXPECT_TRUE(file->isCheckedForDuplicates());
    EXPECT_EQ(groupPaths(*run.listener->result).size(), 1u);
    EXPECT_EQ(run.listener->finishCount, 1);
}

TEST_F(DuplicatesFilterTest, PromotionalPanelIsAskedWithTheCandidateCount) {
    // 1000 empty files, each a candidate under the automatic size.
    for (int i = 0; i < 1000; ++i)
        write(QByteArray("e") + QByteArray::number(i) + ".txt", {});
    const BuiltTree built = buildTree(root());
    // Allows the panel, and the opener only counts calls.
    UserDefaults::standardUserDefaults().setObject("ZEMBROOK_DIALOG_DATA:is_can_show_dialog", true);
    int opened = 0;
    PromoPanelGate::setPanelOpener([&] { ++opened; });
    {
        FilterRun run(kAutomatic);
        // With 999 candidates the panel stays closed, and with all 1000 it opens once.
        std::vector<FileSystemItem*> fewer(built.files.begin(), built.files.end() - 1);
        ASSERT_TRUE(run.compare(fewer));
        TestSupport::spinFor(50);
        EXPECT_EQ(opened, 0);
    }
    // Clears the marks the first comparison left, so the second run starts from the same state.
    for (FileSystemItem* file : built.files)
        file->setIsCheckedForDuplicates(false);
    {
        FilterRun run(kAutomatic);
        ASSERT_TRUE(run.compare(built.files));
        ASSERT_TRUE(TestSupport::waitFor([&] { return opened == 1; }));
    }
    // Removes the opener and every key this test may have written, so later tests start clean.
    PromoPanelGate::setPanelOpener({});
    UserDefaults::standardUserDefaults().removeObject("ZEMBROOK_DIALOG_DATA:is_can_show_dialog");
    UserDefaults::standardUserDefaults().removeObject("ZEMBROOK_DIALOG_DATA:next_show_date");
    UserDefaults::standardUserDefaults().removeObject("ZEMBROOK_DIALOG_DATA:showed_version");
}

} // namespace
