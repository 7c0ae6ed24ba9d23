#include "ScanFixture.h"
#include "ScanResultListener.h"
#include "TestSupport.h"

#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"
#include "Scanner/FoldersScanner.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>

using namespace ScanFixture;

namespace {

// A generated tree of folders sharing copies at random, scanned for real; the heaps the
// engine finds are compared with the heaps worked out here from what was written: every
// pair of folders directly holding copies of at least two common contents, sized by both
// folders' copies of them (halved, rounded down, doubled), and each folder's copies of the
// contents it shares with a partner.
TEST(SimilarFoldersScanTest, HeapsAreThePairsSharingTwoGroupsWorkedOutFromTheTree) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path());
    constexpr int kFolders = 30;
    constexpr int kContents = 15;
    std::mt19937 random(48);
    // Folder -> content -> sizes of its copies.
    std::map<QByteArray, std::map<int, std::vector<uint64_t>>> written;
    std::map<QByteArray, std::map<int, std::vector<QByteArray>>> paths;
    for (int f = 0; f < kFolders; ++f) {
        const QByteArray folder = base + "/f" + QByteArray::number(f);
        for (int c = 0; c < kContents; ++c) {
            if (random() % 10 >= 3)
                continue;
            const int copies = random() % 10 == 0 ? 2 : 1;
            for (int k = 0; k < copies; ++k) {
                const QByteArray path =
                    folder + "/s" + QByteArray::number(c) + (k ? " copy.dat" : ".dat");
                const QByteArray bytes = content(100 + c, 2000 + 7 * c);
                ASSERT_TRUE(TestSupport::writeFile(path, bytes));
                written[folder][c].push_back(uint64_t(bytes.size()));
                paths[folder][c].push_back(path);
            }
        }
        // A file of its own keeps every folder from being identical to another.
        ASSERT_TRUE(TestSupport::writeFile(folder + "/own.dat", content(1000 + f, 2500)));
    }

    // Partner -> (size, groups), per folder; and the copies that take part.
    using Heaps = std::map<QByteArray, std::map<QByteArray, std::pair<uint64_t, uint64_t>>>;
    Heaps expected;
    std::map<QByteArray, std::set<QByteArray>> expectedCopies;
    for (const auto& [a, mine] : written) {
        for (const auto& [b, theirs] : written) {
            if (a == b)
                continue;
            uint64_t sum = 0;
            uint64_t common = 0;
            std::vector<int> shared;
            for (const auto& [c, sizes] : mine) {
                const auto other = theirs.find(c);
                if (other == theirs.end())
                    continue;
                ++common;
                shared.push_back(c);
                for (uint64_t size : sizes)
                    sum += size;
                for (uint64_t size : other->second)
                    sum += size;
            }
            if (common < 2)
                continue;
            expected[a][b] = {(sum >> 1) * 2, common};
            for (int c : shared)
                for (const QByteArray& path : paths[a].at(c))
                    expectedCopies[a].insert(path);
        }
    }
    ASSERT_GT(expected.size(), 10u);

    auto listener = std::make_shared<ScanResultListener>();
    auto scanner = FoldersScanner::create({base}, listener);
    scanner->startScanAndUseMinimalFileSize(0);
    ASSERT_TRUE(TestSupport::waitFor([&] { return listener->told == 1; }, 30000));
    const auto& heaps = listener->container->getHeaps();
    ASSERT_TRUE(heaps);

    Heaps found;
    std::map<QByteArray, std::set<QByteArray>> foundCopies;
    for (const auto& [path, data] : heaps->getAllFoldersData()) {
        const std::shared_ptr<HeapsGroup> group = heaps->getHeapsGroupForFolderData(*data);
        if (!group)
            continue;
        EXPECT_TRUE(group->getAllSubHeapsWithDuplicatesFolder().empty());
        const QByteArray folder = data->getFolderSystemItem()->path();
        for (const auto& heap : group->buildAllSubHeapsArray()) {
            found[folder][heap->getSecondFolderItem()->path()] = {heap->getHeapSize(),
                                                                  heap->getCountOfGroups()};
            // What the pair shares, worked out when asked, agrees with its figures.
            EXPECT_EQ(heap->getGroups().size(), heap->getCountOfGroups());
            uint64_t sum = 0;
            const OrderedSet<DuplicateItem> copies = heap->getDuplicateItems();
            for (const auto& copy : copies.items())
                sum += copy->getFileItemSize();
            EXPECT_EQ(sum >> 1, heap->getHeapHalfSize());
        }
        for (const auto& copy : group->getItemsInMainFolderThatParticipateInHeaps().items())
            foundCopies[folder].insert(copy->getFileSystemItem()->path());
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(foundCopies, expectedCopies);
}

} // namespace
