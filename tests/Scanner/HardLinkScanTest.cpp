#include "ScanFixture.h"
#include "ScanResultListener.h"
#include "TestSupport.h"

#include "Results/DuplicatesContainer.h"
#include "Scanner/FoldersScanner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ScanFixture;

// Real scans of trees holding hard links. The names of one file are one file: one name
// stands for it in the groups, the same one on every scan, and the names left out are still
// seen content of their folders, so folders holding names of their own copies are alike.

namespace {

using Groups = std::vector<std::vector<QByteArray>>;

// Scans `folder` comparing files from `minimalSize` bytes on and answers its file and folder
// groups.
Groups scan(const QByteArray& folder, std::uint64_t minimalSize = 0) {
    auto listener = std::make_shared<ScanResultListener>();
    const auto scanner = FoldersScanner::create({folder}, listener);
    scanner->startScanAndUseMinimalFileSize(minimalSize);
    if (!TestSupport::waitFor([&] { return listener->told == 1; }, 30000))
        return {{"<no result>"}};
    return groupPaths(*listener->container, true);
}

class HardLinkScanTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = QFile::encodeName(dir.path());
    }
    // Writes `relative` with content `seed`, or, given `nameOf`, makes it another name of it.
    void write(const QByteArray& relative, int seed) {
        ASSERT_TRUE(TestSupport::writeFile(base + relative, content(seed, GetParam())));
    }
    void link(const QByteArray& nameOf, const QByteArray& relative) {
        ASSERT_TRUE(TestSupport::writeFile(base + relative, {}));
        ASSERT_EQ(::unlink((base + relative).constData()), 0);
        ASSERT_EQ(::link((base + nameOf).constData(), (base + relative).constData()), 0);
    }
    QTemporaryDir dir;
    QByteArray base;
};

// Small files, and files large enough to be read once for all their names.
INSTANTIATE_TEST_SUITE_P(Sizes, HardLinkScanTest, ::testing::Values(5000, 200000));

TEST_P(HardLinkScanTest, FoldersEachHoldingNamesOfTheirOwnCopyAreIdentical) {
    for (const QByteArray folder : {"/1", "/2"}) {
        write(folder + "/a", 7);
        link(folder + "/a", folder + "/link1");
        link(folder + "/a", folder + "/link2");
    }
    // Two folders holding names of one file that is nowhere else hold no copies: no group.
    write("/3/a", 8);
    link("/3/a", "/4/a");

    const Groups expected{{base + "/1", base + "/2"}, {base + "/1/a", base + "/2/a"}};
    EXPECT_EQ(groupsText(scan(base), base), groupsText(expected, base));
}

TEST_P(HardLinkScanTest, NamesComparedOnlyByTheFolderStageCountAsTheirFileToo) {
    // Below the minimal size the linked files are compared only when their folders are.
    constexpr int kLarge = 300000;
    for (const QByteArray folder : {"/1", "/2"}) {
        write(folder + "/a", 7);
        link(folder + "/a", folder + "/link1");
        ASSERT_TRUE(TestSupport::writeFile(base + folder + "/large", content(9, kLarge)));
    }
    // (What the folder stage finds alike below the minimal size is no group of its own.)
    const Groups expected{{base + "/1", base + "/2"}, {base + "/1/large", base + "/2/large"}};
    EXPECT_EQ(groupsText(scan(base, kLarge), base), groupsText(expected, base));
}

TEST_P(HardLinkScanTest, TheSameNameStandsForAFileOnEveryScanAndItsOtherNamesFolderIsAlike) {
    write("/one/a", 7);
    link("/one/a", "/else/x");
    write("/two/b", 7);
    // "else/x" comes first in byte order: it stands for the file. "one" holds the same file
    // under another name, so it is alike to "else" and to "two".
    const Groups expected{{base + "/else", base + "/one", base + "/two"},
                          {base + "/else/x", base + "/two/b"}};
    for (int run = 0; run < 20; ++run)
        ASSERT_EQ(groupsText(scan(base), base), groupsText(expected, base)) << "scan " << run + 1;
}

} // namespace
