// Folder copies that hold names of one file (hard links): taking one name away moves the
// file's change time, which the other names' folders would count as a change since the scan.
// A change this application's own removal made is not a change by anyone else: every copy a
// new scan would let go is removed without a new scan, in the run that moved the time or a
// later one, to the Trash, permanently and through the privileged tool; a copy that stays is
// still the copy that stays. A change by anyone else is still refused.
#include "HardLinkFixture.h"

#include <fcntl.h>
#include <map>

namespace {

using HardLinks::clip;
using HardLinks::kClip;
using HardLinks::Way;

// A tree, and the runs made over it one after another: the copies each removes and the bytes
// it frees (beyond the control's).
struct OneRun {
    QList<QByteArray> removed;
    std::uint64_t freed;
};
struct RenewalCase {
    const char* name;
    void (*write)(HardLinkFixture&);
    std::vector<OneRun> runs;
    // What must be left, by content.
    std::vector<QByteArray> kept;
};
void PrintTo(const RenewalCase& renewalCase, std::ostream* out) {
    *out << renewalCase.name;
}

// F1, F2 and F3 are copies, each holding the clip `a` and a note; F1/a and F2/a are names of
// one file.
void sharedFile(HardLinkFixture& at) {
    for (const QByteArray folder : {"F1", "F3"}) {
        at.write(folder + "/a", clip());
        at.write(folder + "/x.txt", "x");
    }
    at.link("F1/a", "F2/a");
    at.write("F2/x.txt", "x");
}
// x/one/a and x/else/x are names of one file, x/two/b a copy of it: the three folders are
// copies.
void onlyNames(HardLinkFixture& at) {
    at.write("x/one/a", clip());
    at.link("x/one/a", "x/else/x");
    at.write("x/two/b", clip());
}
// Two pairs of folder copies, P and Q; P1/h and Q1/k are names of one file.
void nameInEachPair(HardLinkFixture& at) {
    at.write("P1/h", clip());
    at.write("P1/p.txt", "p");
    at.write("P2/h", clip());
    at.write("P2/p.txt", "p");
    at.link("P1/h", "Q1/k");
    at.write("Q1/q.txt", "qq");
    at.write("Q2/k", clip());
    at.write("Q2/q.txt", "qq");
}
// The file a/c (a group with b/d) is also named f2/c inside the folder copy f2, twin f3.
void fileAndFolder(HardLinkFixture& at) {
    at.write("a/c", clip());
    at.link("a/c", "f2/c");
    at.write("f2/n.txt", "n");
    at.write("f3/c", clip());
    at.write("f3/n.txt", "n");
    at.write("b/d", clip());
    // So that the folders a and b are no copies of each other.
    at.write("a/todo.txt", "a");
    at.write("b/todo.txt", "b");
}

class RenewalTest : public HardLinkFixture,
                    public ::testing::WithParamInterface<std::tuple<Way, RenewalCase>> {
protected:
    void SetUp() override {
        HardLinkFixture::SetUp();
        useWay(std::get<0>(GetParam()));
    }
};

INSTANTIATE_TEST_SUITE_P(
    Cases, RenewalTest,
    ::testing::Combine(
        ::testing::Values(Way::ToTrash, Way::Permanently, Way::ByTheTool),
        ::testing::Values(
            RenewalCase{"TwoFolderCopiesSharingAFileInOneRun",
                        &sharedFile,
                        {{{"F1", "F2"}, kClip + 2}},
                        {"F3/a"}},
            RenewalCase{"TwoFolderCopiesSharingAFileInTwoRuns",
                        &sharedFile,
                        {{{"F1"}, 1}, {{"F2"}, kClip + 1}},
                        {"F3/a"}},
            // The other copy goes, and the one sharing the file with the first is the copy
            // that stays.
            RenewalCase{"TheFolderSharingTheFileStaysInOneRun",
                        &sharedFile,
                        {{{"F1", "F3"}, kClip + 2}},
                        {"F2/a"}},
            RenewalCase{"TheFolderSharingTheFileStaysInTwoRuns",
                        &sharedFile,
                        {{{"F1"}, 1}, {{"F3"}, kClip + 1}},
                        {"F2/a"}},
            RenewalCase{"TwoFoldersOfOnlyNamesInOneRun",
                        &onlyNames,
                        {{{"x/one", "x/else"}, kClip}},
                        {"x/two/b"}},
            RenewalCase{"TwoFoldersOfOnlyNamesInTwoRuns",
                        &onlyNames,
                        {{{"x/one"}, 0}, {{"x/else"}, kClip}},
                        {"x/two/b"}},
            RenewalCase{"ANameInEachOfTwoFolderCopiesInOneRun",
                        &nameInEachPair,
                        {{{"P1", "Q1"}, kClip + 3}},
                        {"P2/h", "Q2/k"}},
            RenewalCase{"ANameInEachOfTwoFolderCopiesInTwoRuns",
                        &nameInEachPair,
                        {{{"P1"}, 1}, {{"Q1"}, kClip + 2}},
                        {"P2/h", "Q2/k"}},
            // a/c goes (its file stays as f2/c), and so does f3: f2 is the copy that stays.
            RenewalCase{"AFileAndTheTwinOfTheFolderHoldingItsOtherName",
                        &fileAndFolder,
                        {{{"a/c", "f3"}, kClip + 1}},
                        {"f2/c", "b/d"}})),
    [](const auto& info) {
        return HardLinks::nameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

TEST_P(RenewalTest, EveryCopyANewScanWouldLetGoIsRemoved) {
    const RenewalCase& renewalCase = std::get<1>(GetParam());
    renewalCase.write(*this);
    writeControl(int(renewalCase.runs.size()));
    realScan();
    for (const OneRun& run : renewalCase.runs)
        EXPECT_EQ(removeAndCompare(run.removed), run.freed) << run.removed.join(", ").constData();
    for (const QByteArray& kept : renewalCase.kept)
        EXPECT_EQ(contents(kept), clip()) << kept.constData();
}

// Which copy the run after the rewrite removes, and how it is refused.
struct RewrittenCase {
    const char* name;
    QByteArray removed;
    int error;
};
void PrintTo(const RewrittenCase& rewrittenCase, std::ostream* out) {
    *out << rewrittenCase.name;
}

class RewrittenTest : public HardLinkFixture,
                      public ::testing::WithParamInterface<std::tuple<Way, RewrittenCase>> {
protected:
    void SetUp() override {
        HardLinkFixture::SetUp();
        useWay(std::get<0>(GetParam()));
    }
    // Writes other bytes of the same size into the file at `relative` and puts its times
    // back, as a careful copy tool would: only its change time tells.
    QByteArray rewrite(const QByteArray& relative) {
        struct stat before {};
        EXPECT_EQ(::lstat(path(relative).constData(), &before), 0);
        QByteArray other = clip();
        other[200] = 'y';
        write(relative, other);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        EXPECT_EQ(::utimensat(AT_FDCWD, path(relative).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        return other;
    }
};

INSTANTIATE_TEST_SUITE_P(
    Cases, RewrittenTest,
    ::testing::Combine(
        ::testing::Values(Way::ToTrash, Way::Permanently, Way::ByTheTool),
        ::testing::Values(RewrittenCase{"TheRewrittenFolder", "F2",
                                        DuplicatesRemover::FileChangedAfterScanError},
                          // F2 is no copy that stays for F3 any more.
                          RewrittenCase{"ItsTwin", "F3", DuplicatesRemover::KeptCopyChangedError})),
    [](const auto& info) {
        return HardLinks::nameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

// The first run removes F1, which moves the change time of the file F2/a names. Then F2/a is
// written over, its times put back: F2 is not the folder the scan compared any more, and the
// next run refuses it, or keeps F3 for want of a copy that stays. Both keep their bytes.
TEST_P(RewrittenTest, AFolderWhoseSharedFileWasRewrittenSinceIsRefused) {
    sharedFile(*this);
    writeControl(2);
    realScan();
    EXPECT_EQ(removeAndCompare({"F1"}), 1u);
    const QByteArray other = rewrite("F2/a");

    const RewrittenCase& rewrittenCase = std::get<1>(GetParam());
    const auto second = runOn({rewrittenCase.removed, controlPath(1) + "/b.bin"});
    const auto notRemoved = second->getNotRemovedInfo();
    ASSERT_TRUE(notRemoved);
    std::map<QByteArray, int> refused;
    for (const NotRemovedInfo& info : *notRemoved)
        refused[relative(info.item->getFileItemPath())] = info.error ? info.error->code : 0;
    EXPECT_EQ(refused, (std::map<QByteArray, int>{{rewrittenCase.removed, rewrittenCase.error}}));
    EXPECT_EQ(contents("F2/a"), other);
    EXPECT_EQ(contents("F3/a"), clip());
    EXPECT_FALSE(exists(controlPath(1) + "/b.bin")) << "the control's copy must go";
}

// The tool's cases once more in a private mount namespace, where the tool reads a mount table
// of the test's own making: every one of them runs whole there.
TEST(HardLinksThroughTheTool, InAPrivateMountNamespace) {
    const QByteArray tool =
        QFile::encodeName(QCoreApplication::applicationDirPath() + "/../app/Tarvique");
    const TestSupport::ChildTest child = TestSupport::runTestWithMounts(
        "Cases/RenewalTest.*/ByTheTool_*:Cases/RewrittenTest.*/ByTheTool_*:"
        "Ways/HandOverTest.*/ByTheTool",
        {{"SORVANTA_TEST_TOOL", tool}}, {});
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.constData();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 14 tests.")) << child.output.constData();
    EXPECT_FALSE(child.output.contains("[  SKIPPED ]")) << child.output.constData();
}

} // namespace
