#include "ScannedResult.h"
#include "TestSupport.h"

#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Results/HeapsGroup.h"
#include "Selection/AutoSelectManager.h"
#include "Selection/DuplicatesManagerDelegate.h"
#include "Selection/OperationsManager.h"
#include "Selection/OverviewCalculations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

using Paths = QList<QByteArray>;
using Heaps = std::vector<std::shared_ptr<DuplicatesHeap>>;
using Groups = std::vector<std::shared_ptr<DuplicatesGroup>>;

struct Recorder final : DuplicatesManagerDelegate {
    int calls = 0;
    Heaps tenBiggestHeaps;
    Heaps easyHeaps;
    Groups biggestGroups;
    std::vector<AutoSelectCandidate> candidates;

    void onCalculatedTenBiggestHeaps(const Heaps& heaps) override {
        ++calls;
        tenBiggestHeaps = heaps;
    }
    void onCalculatedBiggestGroups(const Groups& groups) override {
        ++calls;
        biggestGroups = groups;
    }
    void onCalculatedDuplicatesForAutoselect(const std::vector<AutoSelectCandidate>& c) override {
        ++calls;
        candidates = c;
    }
    void onCalculateBiggestEasyForRemoveHeaps(const Heaps& heaps) override {
        ++calls;
        easyHeaps = heaps;
    }
};

// Holds the calculations' workers at their start until released. The state is shared with
// the workers, since one may pass the gate after the test let go of it.
class WorkerGate {
public:
    WorkerGate() {
        OverviewCalculations::setWorkerGateForTesting([state = m_state] {
            state->entered.fetch_add(1);
            while (!state->released.load())
                QThread::msleep(1);
        });
    }
    ~WorkerGate() {
        release();
        OverviewCalculations::setWorkerGateForTesting({});
    }
    int entered() const { return m_state->entered.load(); }
    void release() { m_state->released.store(true); }

private:
    struct State {
        std::atomic<int> entered{0};
        std::atomic<bool> released{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class OverviewCalculationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::setAutoAlwaysSelectFolders({});
        Settings::setAutoNeverSelectFolders({});
    }
    // The ten biggest heaps and the easiest to remove, once both have been answered.
    std::shared_ptr<Recorder> bothHeapLists() {
        auto recorder = std::make_shared<Recorder>();
        manager.calculateTenBiggestHeapsWithDelegate(recorder);
        manager.calculateBiggestEasyForRemoveHeapsWithDelegate(recorder);
        EXPECT_TRUE(TestSupport::waitFor([&] { return recorder->calls == 2; }));
        return recorder;
    }
    DuplicatesManager& manager = DuplicatesManager::sharedManager();
};

QByteArray bytes(int size, char fill) {
    return QByteArray(size, fill);
}

TEST_F(OverviewCalculationsTest, WithoutAContainerEveryCalculationAnswersEmpty) {
    ASSERT_EQ(manager.duplicateContainer(), nullptr);
    auto recorder = std::make_shared<Recorder>();
    recorder->biggestGroups.resize(1);
    recorder->candidates.resize(1);
    recorder->tenBiggestHeaps.resize(1);
    recorder->easyHeaps.resize(1);
    manager.calculateTenBiggestHeapsWithDelegate(recorder);
    manager.calculateBiggestEasyForRemoveHeapsWithDelegate(recorder);
    manager.calculateBiggestGroupsWithDelegate(recorder);
    manager.calculateDuplicatesForAutoselectWithDelegate(recorder);
    ASSERT_TRUE(TestSupport::waitFor([&] { return recorder->calls == 4; }));
    EXPECT_TRUE(recorder->biggestGroups.empty());
    EXPECT_TRUE(recorder->candidates.empty());
    EXPECT_TRUE(recorder->tenBiggestHeaps.empty());
    EXPECT_TRUE(recorder->easyHeaps.empty());
    EXPECT_TRUE(manager.pleaseCalculateBiggestHeapsWithMaxResultCount(10).empty());
}

TEST_F(OverviewCalculationsTest, BiggestGroupsAndAutomaticSelectionCandidates) {
    ScannedResult fixture;
    fixture.write({{"a/small.txt", bytes(100, 's')},
                   {"b/small copy.txt", bytes(100, 's')},
                   {"a/big.bin", bytes(5000, 'b')},
                   {"b/big copy.bin", bytes(5000, 'b')},
                   {"c/big copy 2.bin", bytes(5000, 'b')},
                   {"a/mid.dat", bytes(1000, 'm')},
                   {"b/mid.dat", bytes(1000, 'm')}});
    fixture.build();
    auto recorder = std::make_shared<Recorder>();
    manager.calculateBiggestGroupsWithDelegate(recorder);
    manager.calculateDuplicatesForAutoselectWithDelegate(recorder);
    ASSERT_TRUE(TestSupport::waitFor([&] { return recorder->calls == 2; }));

    // By the size that removing all but one copy frees: 10000, 1000, 100.
    ASSERT_EQ(recorder->biggestGroups.size(), 3u);
    EXPECT_EQ(recorder->biggestGroups[0], fixture.group("a/big.bin"));
    EXPECT_EQ(recorder->biggestGroups[1], fixture.group("a/mid.dat"));
    EXPECT_EQ(recorder->biggestGroups[2], fixture.group("a/small.txt"));

    // One candidate per group with a proposal, biggest first; mid.dat has none.
    ASSERT_EQ(recorder->candidates.size(), 2u);
    EXPECT_EQ(recorder->candidates[0].group, fixture.group("a/big.bin"));
    EXPECT_EQ(fixture.relative(recorder->candidates[0].duplicateArray),
              (Paths{"b/big copy.bin", "c/big copy 2.bin"}));
    EXPECT_EQ(recorder->candidates[0].size, 10000u);
    EXPECT_EQ(recorder->candidates[1].group, fixture.group("a/small.txt"));
    EXPECT_EQ(fixture.relative(recorder->candidates[1].duplicateArray), Paths{"b/small copy.txt"});
    EXPECT_EQ(recorder->candidates[1].size, 100u);
    // Only proposed, never selected.
    EXPECT_TRUE(fixture.selected().isEmpty());
}

TEST_F(OverviewCalculationsTest, AnAnswerForAResultThatChangedIsDropped) {
    ScannedResult fixture;
    fixture.write({{"a/x.txt", "xx"}, {"b/x copy.txt", "xx"}});
    fixture.build();

    // A notification queued before a calculation starts describes the state it sees.
    fixture.container()->validateEmptyDataAfterRemoveWithListener(nullptr);
    auto current = std::make_shared<Recorder>();
    manager.calculateBiggestGroupsWithDelegate(current);
    ASSERT_TRUE(TestSupport::waitFor([&] { return current->calls == 1; }));

    auto stale = std::make_shared<Recorder>();
    {
        // The result changes before the answers can arrive: a clean-up queues its
        // data-changed notification while the workers are held.
        WorkerGate gate;
        manager.calculateBiggestGroupsWithDelegate(stale);
        manager.calculateDuplicatesForAutoselectWithDelegate(stale);
        ASSERT_TRUE(TestSupport::waitFor([&] { return gate.entered() == 2; }));
        fixture.container()->validateEmptyDataAfterRemoveWithListener(nullptr);
    }
    auto fresh = std::make_shared<Recorder>();
    manager.calculateBiggestGroupsWithDelegate(fresh);
    ASSERT_TRUE(TestSupport::waitFor([&] { return fresh->calls == 1; }));
    TestSupport::spinFor(100);
    EXPECT_EQ(stale->calls, 0);
    EXPECT_EQ(fresh->biggestGroups.size(), 1u);

    // The same when the manager takes another container.
    auto replaced = std::make_shared<Recorder>();
    {
        WorkerGate gate;
        manager.calculateBiggestGroupsWithDelegate(replaced);
        manager.setDuplicateContainer(nullptr);
    }
    TestSupport::spinFor(100);
    EXPECT_EQ(replaced->calls, 0);
}

// The calculation works on what the result was when it started: changes made on the main
// thread while the worker runs neither reach it nor race with it.
TEST_F(OverviewCalculationsTest, CandidatesFollowTheFolderRulesAndDuplicateFolders) {
    // Worked out on the worker from its snapshot, the candidates are what the automatic
    // selection proposes on the main thread: folder rules read the copies' paths, and the
    // copies inside the duplicate folders d1 and d2 follow their folders.
    ScannedResult fixture;
    fixture.write({{"a/x.txt", bytes(300, 'x')},
                   {"b/x copy.txt", bytes(300, 'x')},
                   {"c/x copy 2.txt", bytes(300, 'x')},
                   {"a/y.txt", bytes(200, 'y')},
                   {"b/y.txt", bytes(200, 'y')},
                   {"c/y.txt", bytes(200, 'y')},
                   {"c/w.txt", bytes(150, 'w')},
                   {"c/w copy.txt", bytes(150, 'w')},
                   {"d1/z.txt", bytes(400, 'z')},
                   {"d1/z2.txt", bytes(410, 'v')},
                   {"d2/z.txt", bytes(400, 'z')},
                   {"d2/z2.txt", bytes(410, 'v')}});
    fixture.build(true);
    Settings::setAutoAlwaysSelectFolders({QFile::decodeName(fixture.abs("c"))});
    Settings::setAutoNeverSelectFolders({QFile::decodeName(fixture.abs("b"))});
    const auto expected = AutoSelectManager().getDuplicateItemsForAutoSelectFromGroups(
        fixture.container()->getAllFilesGroups());
    ASSERT_FALSE(expected.empty());

    auto recorder = std::make_shared<Recorder>();
    manager.calculateDuplicatesForAutoselectWithDelegate(recorder);
    ASSERT_TRUE(TestSupport::waitFor([&] { return recorder->calls == 1; }));
    std::vector<std::shared_ptr<DuplicateItem>> proposed;
    for (const AutoSelectCandidate& candidate : recorder->candidates) {
        std::uint64_t size = 0;
        for (const auto& item : candidate.duplicateArray) {
            EXPECT_EQ(item->getGroup(), candidate.group);
            size += item->getFileItemSize();
        }
        EXPECT_EQ(candidate.size, size);
        proposed.insert(proposed.end(), candidate.duplicateArray.begin(),
                        candidate.duplicateArray.end());
    }
    QList<QByteArray> got = fixture.relative(proposed);
    QList<QByteArray> want = fixture.relative(expected);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // The rules decided: nothing under b is proposed, everything under c that may go is.
    EXPECT_TRUE(got.contains("c/x copy 2.txt"));
    EXPECT_FALSE(got.contains("b/x copy.txt"));
    for (const QByteArray& path : got)
        EXPECT_FALSE(path.startsWith("d1/") || path.startsWith("d2/")) << path.constData();
}

// Sixty groups of three copies named as copies, each group's size its own, with |extra|
// files beside them; the paths outlive the write.
void writeSixtyGroups(ScannedResult& fixture, const std::vector<ScannedResult::File>& extra = {},
                      bool folders = false) {
    std::vector<QByteArray> paths;
    std::vector<QByteArray> contents;
    for (int i = 0; i < 60; ++i) {
        const QByteArray name = "g" + QByteArray::number(i);
        const QByteArray content = bytes(100 + i, char('a' + i % 26)) + QByteArray::number(i);
        for (const QByteArray& path : {"a/" + name + ".txt", "b/" + name + " copy.txt",
                                       "c/deeper/" + name + " copy 2.txt"}) {
            paths.push_back(path);
            contents.push_back(content);
        }
    }
    std::vector<ScannedResult::File> written;
    for (std::size_t i = 0; i < paths.size(); ++i)
        written.push_back({paths[i].constData(), contents[i]});
    written.insert(written.end(), extra.begin(), extra.end());
    fixture.write(written);
    fixture.build(folders);
}

TEST_F(OverviewCalculationsTest, MainThreadChangesWhileACalculationRuns) {
    ScannedResult fixture;
    writeSixtyGroups(fixture,
                     {{"a/own.txt", "a/own.txt"},
                      {"b/own.txt", "b/own.txt"},
                      {"c/deeper/own.txt", "c/deeper/own.txt"}},
                     true);

    // The answer of an undisturbed run.
    auto reference = std::make_shared<Recorder>();
    manager.calculateDuplicatesForAutoselectWithDelegate(reference);
    manager.calculateBiggestGroupsWithDelegate(reference);
    manager.calculateTenBiggestHeapsWithDelegate(reference);
    ASSERT_TRUE(TestSupport::waitFor([&] { return reference->calls == 3; }));
    ASSERT_EQ(reference->candidates.size(), 60u);
    ASSERT_EQ(reference->tenBiggestHeaps.size(), 3u);

    {
        // Selection changes while the workers run: the answers stay the same.
        WorkerGate gate;
        auto during = std::make_shared<Recorder>();
        manager.calculateDuplicatesForAutoselectWithDelegate(during);
        manager.calculateBiggestGroupsWithDelegate(during);
        manager.calculateTenBiggestHeapsWithDelegate(during);
        ASSERT_TRUE(TestSupport::waitFor([&] { return gate.entered() == 3; }));
        OperationsManager& operations = manager.getOperationsManager();
        operations.performForceSelectForGroups(fixture.container()->getAllFilesGroups());
        gate.release();
        for (int round = 0; round < 20; ++round) {
            for (const auto& group : fixture.container()->getAllFilesGroups()) {
                for (const auto& item : group->getItems())
                    item->deselectItem();
            }
            operations.performAutoSelectForGroups(fixture.container()->getAllFilesGroups());
        }
        ASSERT_TRUE(TestSupport::waitFor([&] { return during->calls == 3; }));
        ASSERT_EQ(during->candidates.size(), reference->candidates.size());
        for (std::size_t i = 0; i < during->candidates.size(); ++i) {
            EXPECT_EQ(during->candidates[i].group, reference->candidates[i].group);
            EXPECT_EQ(during->candidates[i].duplicateArray,
                      reference->candidates[i].duplicateArray);
            EXPECT_EQ(during->candidates[i].size, reference->candidates[i].size);
        }
        EXPECT_EQ(during->biggestGroups, reference->biggestGroups);
        EXPECT_EQ(during->tenBiggestHeaps, reference->tenBiggestHeaps);
    }
    {
        // Copies taken out of the result while the worker runs: it still computes from its
        // snapshot, and the answer for the old result is dropped.
        WorkerGate gate;
        auto during = std::make_shared<Recorder>();
        manager.calculateDuplicatesForAutoselectWithDelegate(during);
        manager.calculateTenBiggestHeapsWithDelegate(during);
        manager.calculateBiggestEasyForRemoveHeapsWithDelegate(during);
        ASSERT_TRUE(TestSupport::waitFor([&] { return gate.entered() == 3; }));
        OperationsManager& operations = manager.getOperationsManager();
        operations.excludeItemsInFolderWithPath(fixture.abs("b"));
        gate.release();
        for (const auto& group : Groups(fixture.container()->getAllFilesGroups()))
            operations.removeGroupFromDuplicatesList(group);
        TestSupport::spinFor(200);
        EXPECT_EQ(during->calls, 0);
        EXPECT_TRUE(fixture.container()->getAllFilesGroups().empty());
    }
}

// The candidates are worked out a slice of groups at a time, each slice snapshot on the main
// thread in its own turn.
TEST_F(OverviewCalculationsTest, CandidatesWorkedOutInSlicesAreTheWholeAnswer) {
    ScannedResult fixture;
    writeSixtyGroups(fixture);
    auto whole = std::make_shared<Recorder>();
    manager.calculateDuplicatesForAutoselectWithDelegate(whole);
    ASSERT_TRUE(TestSupport::waitFor([&] { return whole->calls == 1; }));
    ASSERT_EQ(whole->candidates.size(), 60u);

    struct SliceReset {
        ~SliceReset() { OverviewCalculations::setAutoselectSliceForTesting(0); }
    } reset;
    for (const std::size_t copies : {1u, 4u, 7u}) {
        OverviewCalculations::setAutoselectSliceForTesting(copies);
        auto sliced = std::make_shared<Recorder>();
        manager.calculateDuplicatesForAutoselectWithDelegate(sliced);
        ASSERT_TRUE(TestSupport::waitFor([&] { return sliced->calls == 1; }));
        ASSERT_EQ(sliced->candidates.size(), whole->candidates.size()) << copies;
        for (std::size_t i = 0; i < sliced->candidates.size(); ++i) {
            EXPECT_EQ(sliced->candidates[i].group, whole->candidates[i].group) << copies;
            EXPECT_EQ(sliced->candidates[i].duplicateArray, whole->candidates[i].duplicateArray);
            EXPECT_EQ(sliced->candidates[i].size, whole->candidates[i].size);
        }
    }

    // The result changes between two slices: the calculation ends there, with no answer.
    OverviewCalculations::setAutoselectSliceForTesting(1);
    auto stale = std::make_shared<Recorder>();
    {
        WorkerGate gate;
        manager.calculateDuplicatesForAutoselectWithDelegate(stale);
        ASSERT_TRUE(TestSupport::waitFor([&] { return gate.entered() == 1; }));
        fixture.container()->validateEmptyDataAfterRemoveWithListener(nullptr);
        gate.release();
        TestSupport::spinFor(200);
        EXPECT_EQ(gate.entered(), 1);
    }
    EXPECT_EQ(stale->calls, 0);
}

// Pairs of folders p<i>/q<i>, each holding copies of two groups of its own, so each pair forms
// one heap whose half size is the size of one folder's two files.
struct HeapPairs {
    std::vector<QByteArray> paths;
    std::vector<QByteArray> contents;

    std::vector<QByteArray> own;

    void add(int pair, int halfSize) {
        for (const char* folder : {"p", "q"})
            own.push_back(folder + QByteArray::number(pair) + "/own.txt");
        for (int file = 0; file < 2; ++file) {
            const QByteArray content(halfSize / 2, char('A' + pair * 2 + file));
            for (const char* folder : {"p", "q"}) {
                paths.push_back(folder + QByteArray::number(pair) + "/f" +
                                QByteArray::number(file) + ".txt");
                contents.push_back(content);
            }
        }
    }
    std::vector<ScannedResult::File> files() const {
        std::vector<ScannedResult::File> out;
        // A file of its own in each folder, so that no two folders are copies of each other.
        for (std::size_t i = 0; i < own.size(); ++i)
            out.push_back({own[i].constData(), own[i]});
        for (std::size_t i = 0; i < paths.size(); ++i)
            out.push_back({paths[i].constData(), contents[i]});
        return out;
    }
};

std::vector<std::uint64_t> halfSizes(const Heaps& heaps) {
    std::vector<std::uint64_t> sizes;
    for (const auto& heap : heaps)
        sizes.push_back(heap->getHeapHalfSize());
    return sizes;
}

bool eachPairOnce(const Heaps& heaps) {
    for (std::size_t i = 0; i < heaps.size(); ++i) {
        for (std::size_t j = i + 1; j < heaps.size(); ++j) {
            if (heaps[i]->sameAs(*heaps[j]))
                return false;
        }
    }
    return true;
}

TEST_F(OverviewCalculationsTest, TieAtTheTenthPlaceKeepsEveryTiedHeap) {
    HeapPairs pairs;
    for (int i = 1; i <= 9; ++i)
        pairs.add(i, 2000 - 100 * i);
    pairs.add(10, 600); // tied at the tenth place
    pairs.add(11, 600);
    pairs.add(12, 400);
    ScannedResult fixture;
    fixture.write(pairs.files());
    fixture.build(true);

    const auto recorder = bothHeapLists();
    ASSERT_EQ(recorder->calls, 2);

    // Every pair is met from both of its folders and listed once.
    const std::vector<std::uint64_t> expected = {1900, 1800, 1700, 1600, 1500, 1400,
                                                 1300, 1200, 1100, 600,  600};
    EXPECT_EQ(halfSizes(recorder->tenBiggestHeaps), expected);
    EXPECT_TRUE(eachPairOnce(recorder->tenBiggestHeaps));
    EXPECT_EQ(halfSizes(manager.pleaseCalculateBiggestHeapsWithMaxResultCount(10)), expected);

    // Each folder forms exactly one heap, with its partner: one candidate per pair, the ten
    // biggest.
    const auto easy = halfSizes(recorder->easyHeaps);
    EXPECT_EQ(easy, std::vector<std::uint64_t>(expected.begin(), expected.begin() + 10));
    EXPECT_TRUE(eachPairOnce(recorder->easyHeaps));
}

// "main/second" by the folders' last path components, in the answer's order.
QStringList folderPairs(const Heaps& heaps) {
    QStringList pairs;
    const auto name = [](const FolderSystemItem* folder) {
        const QByteArray path = folder ? folder->path() : QByteArray();
        return QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
    };
    for (const auto& heap : heaps)
        pairs << name(heap->getMainFolderItem()) + QLatin1Char('/') +
                     name(heap->getSecondFolderItem());
    return pairs;
}

// The folder table is a hash map, whose order changes from run to run: heaps of equal size,
// and the two folders of each, come by path all the same, so the overview's lists never swap.
TEST_F(OverviewCalculationsTest, HeapsOfEqualSizeComeInTheOrderOfTheirFoldersPaths) {
    HeapPairs pairs;
    pairs.add(9, 1000);
    for (const int pair : {5, 2, 8, 1, 7, 3, 6, 4})
        pairs.add(pair, 600);
    ScannedResult fixture;
    fixture.write(pairs.files());
    fixture.build(true);

    const auto recorder = bothHeapLists();
    ASSERT_EQ(recorder->calls, 2);
    const QStringList expected = {
        QStringLiteral("p9/q9"), QStringLiteral("p1/q1"), QStringLiteral("p2/q2"),
        QStringLiteral("p3/q3"), QStringLiteral("p4/q4"), QStringLiteral("p5/q5"),
        QStringLiteral("p6/q6"), QStringLiteral("p7/q7"), QStringLiteral("p8/q8")};
    EXPECT_EQ(folderPairs(recorder->tenBiggestHeaps), expected);
    EXPECT_EQ(folderPairs(recorder->easyHeaps), expected);
    EXPECT_EQ(folderPairs(manager.pleaseCalculateBiggestHeapsWithMaxResultCount(10)), expected);
    // Asked for five, the heaps tied with the fifth stay, in the same order.
    EXPECT_EQ(folderPairs(manager.pleaseCalculateBiggestHeapsWithMaxResultCount(5)), expected);
}

TEST_F(OverviewCalculationsTest, CopiesOfOneFolderWhosePairsAllTieGiveABoundedAnswer) {
    // Forty similar folders: 780 pairs, every heap of the same size.
    std::vector<ScannedResult::File> files;
    std::vector<QByteArray> names;
    for (int folder = 0; folder < 40; ++folder) {
        const QByteArray name = "copy" + QByteArray::number(folder);
        names.push_back(name + "/own.txt");
        names.push_back(name + "/a.txt");
        names.push_back(name + "/b.txt");
    }
    for (const QByteArray& name : names) {
        const QByteArray content = name.endsWith("own.txt") ? name
                                   : name.endsWith("a.txt") ? QByteArray(300, 'a')
                                                            : QByteArray(500, 'b');
        files.push_back({name.constData(), content});
    }
    ScannedResult fixture;
    fixture.write(files);
    fixture.build(true);

    auto recorder = std::make_shared<Recorder>();
    manager.calculateTenBiggestHeapsWithDelegate(recorder);
    ASSERT_TRUE(TestSupport::waitFor([&] { return recorder->calls == 1; }));
    // The ten asked for and the ties with the tenth, up to as many again.
    EXPECT_EQ(halfSizes(recorder->tenBiggestHeaps), std::vector<std::uint64_t>(20, 800));
    EXPECT_TRUE(eachPairOnce(recorder->tenBiggestHeaps));
    // Of a folder's 39 heaps, all tied, those that can enter are its first twenty in its heaps
    // group's order, whichever way they are picked.
    const auto heaps = manager.duplicateContainer()->getHeaps();
    for (const auto& heap : recorder->tenBiggestHeaps) {
        const auto group = heaps->getHeapsGroupForFolderData(*heap->mainFolderData());
        ASSERT_TRUE(group);
        const auto& byPartner = group->getSubHeapsByPartner();
        ASSERT_EQ(byPartner.size(), 39u);
        const auto at = std::find_if(byPartner.begin(), byPartner.end(),
                                     [&](const auto& entry) { return entry.second == heap; });
        EXPECT_LT(at - byPartner.begin(), 20);
    }
}

// Folders are met biggest first, but a smaller folder may hold a bigger heap: met after the
// list was cut down, it still goes ahead of the heaps kept before it.
TEST_F(OverviewCalculationsTest, ABiggerHeapMetLaterGoesAheadOfThoseKept) {
    // "hub" forms a heap of 400 with each of x1..x3 (1,200 of copies in all); p and q form
    // one of 1,000.
    std::vector<ScannedResult::File> files;
    std::vector<QByteArray> names;
    std::vector<QByteArray> contents;
    const auto share = [&](const QByteArray& a, const QByteArray& b, int fileSize, char fill) {
        for (int file = 0; file < 2; ++file) {
            const QByteArray content(fileSize, char(fill + file));
            for (const QByteArray& folder : {a, b}) {
                names.push_back(folder + '/' + fill + QByteArray::number(file) + ".txt");
                contents.push_back(content);
            }
        }
    };
    share("hub", "x1", 200, 'a');
    share("hub", "x2", 200, 'c');
    share("hub", "x3", 200, 'e');
    share("p", "q", 500, 'g');
    for (const char* folder : {"hub", "x1", "x2", "x3", "p", "q"}) {
        names.push_back(QByteArray(folder) + "/own.txt");
        contents.push_back(names.back());
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        files.push_back({names[i].constData(), contents[i]});
    ScannedResult fixture;
    fixture.write(files);
    fixture.build(true);

    // Asked for one, the list is cut to two after the hub's three heaps, before p is met.
    EXPECT_EQ(halfSizes(manager.pleaseCalculateBiggestHeapsWithMaxResultCount(1)),
              (std::vector<std::uint64_t>{1000}));
    const auto recorder = bothHeapLists();
    ASSERT_EQ(recorder->calls, 2);
    EXPECT_EQ(halfSizes(recorder->tenBiggestHeaps),
              (std::vector<std::uint64_t>{1000, 400, 400, 400}));
}

TEST_F(OverviewCalculationsTest, WithoutFoldersOfOneHeapEasyHeapsAreTheBiggest) {
    // Three folders, each pair sharing two groups of its own: every folder forms two heaps.
    ScannedResult fixture;
    fixture.write({{"a/g1.txt", QByteArray(100, '1')},
                   {"b/g1.txt", QByteArray(100, '1')},
                   {"a/g2.txt", QByteArray(100, '2')},
                   {"b/g2.txt", QByteArray(100, '2')},
                   {"b/g3.txt", QByteArray(300, '3')},
                   {"c/g3.txt", QByteArray(300, '3')},
                   {"b/g4.txt", QByteArray(300, '4')},
                   {"c/g4.txt", QByteArray(300, '4')},
                   {"a/g5.txt", QByteArray(200, '5')},
                   {"c/g5.txt", QByteArray(200, '5')},
                   {"a/g6.txt", QByteArray(200, '6')},
                   {"c/g6.txt", QByteArray(200, '6')}});
    fixture.build(true);
    const auto recorder = bothHeapLists();
    ASSERT_EQ(recorder->calls, 2);
    EXPECT_EQ(halfSizes(recorder->tenBiggestHeaps), (std::vector<std::uint64_t>{600, 400, 200}));
    EXPECT_EQ(recorder->easyHeaps, recorder->tenBiggestHeaps);
}

TEST_F(OverviewCalculationsTest, AContainerWithoutHeapsHasNoHeapsToList) {
    HeapPairs pairs;
    pairs.add(1, 1000);
    ScannedResult fixture;
    fixture.write(pairs.files());
    fixture.build(false);
    auto recorder = std::make_shared<Recorder>();
    manager.calculateTenBiggestHeapsWithDelegate(recorder);
    manager.calculateBiggestEasyForRemoveHeapsWithDelegate(recorder);
    manager.calculateBiggestGroupsWithDelegate(recorder);
    ASSERT_TRUE(TestSupport::waitFor([&] { return recorder->calls == 3; }));
    EXPECT_TRUE(recorder->tenBiggestHeaps.empty());
    EXPECT_TRUE(recorder->easyHeaps.empty());
    EXPECT_EQ(recorder->biggestGroups.size(), 2u);
}

} // namespace
