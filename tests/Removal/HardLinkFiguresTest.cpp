// The figures of a result that holds names of one file (hard links) say what a removal frees,
// as the cleaned figure counts it: the selection's figure before a run equals what the run
// cleans, and a group's space to free (the clean-up hint's figure) is what removing all but
// its kept copy frees. A name whose file keeps another name the removal leaves frees nothing.
#include "HardLinkFixture.h"

#include <map>

namespace {

using HardLinks::clip;
using HardLinks::kClip;
using HardLinks::Way;

constexpr std::uint64_t kPlain = 5000;
constexpr std::uint64_t kOther = 30000;

struct FigureCase {
    const char* name;
    void (*write)(HardLinkFixture&);
    QList<QByteArray> selected;
    std::uint64_t freed;
    // A copy whose group's space to free is checked before anything is selected: what
    // removing all but the group's kept copy (its first) frees, by the kept copy.
    QByteArray groupOf;
    std::map<QByteArray, std::uint64_t> spaceToFreeByKept;
};
void PrintTo(const FigureCase& figureCase, std::ostream* out) {
    *out << figureCase.name;
}

// The clip's group lists "Desktop/clip-6 hardlink.mp4", whose file is also named
// Videos/clip-6.mp4; p and q hold a plain pair.
void nameWithAnotherName(HardLinkFixture& at) {
    at.write("Videos/clip-6.mp4", clip());
    at.link("Videos/clip-6.mp4", "Desktop/clip-6 hardlink.mp4");
    at.write("Downloads/clip-6 (copy).mp4", clip());
    at.write("Videos/trip.txt", "videos");
    at.write("Desktop/todo.txt", "desktop");
    at.write("Downloads/setup.txt", "downloads");
    at.write("p/s.bin", QByteArray(int(kPlain), 's'));
    at.write("q/s.bin", QByteArray(int(kPlain), 's'));
    at.write("p/own.txt", "p");
    at.write("q/own.txt", "q");
}
// F and G are copies: F/x and G/x are copies of their own, F/h and G/h names of one file,
// which has a copy of its own in H.
void folderSharingAFile(HardLinkFixture& at) {
    at.write("F/x", QByteArray(int(kOther), 'o'));
    at.write("F/h", clip());
    at.write("G/x", QByteArray(int(kOther), 'o'));
    at.link("F/h", "G/h");
    at.write("H/h", clip());
    at.write("H/own.txt", "h");
}
// The file a/c (a group with b/d and f3/c) is also named f2/c, inside the folder copy f2
// (twin f3).
void fileAndFolder(HardLinkFixture& at) {
    at.write("a/c", clip());
    at.link("a/c", "f2/c");
    at.write("f2/n.txt", "n");
    at.write("f3/c", clip());
    at.write("f3/n.txt", "n");
    at.write("b/d", clip());
    at.write("a/todo.txt", "a");
    at.write("b/todo.txt", "b");
}
// a/k and b/r are copies; b/r stands for a file also named z/r.
void copyWithAnotherName(HardLinkFixture& at) {
    at.write("a/k", clip());
    at.write("b/r", clip());
    at.link("b/r", "z/r");
    at.write("a/todo.txt", "a");
    at.write("b/todo.txt", "b");
}

class FiguresTest : public HardLinkFixture,
                    public ::testing::WithParamInterface<std::tuple<Way, FigureCase>> {
protected:
    void SetUp() override {
        HardLinkFixture::SetUp();
        useWay(std::get<0>(GetParam()));
    }
};

INSTANTIATE_TEST_SUITE_P(
    Cases, FiguresTest,
    ::testing::Combine(
        ::testing::Values(Way::ToTrash, Way::Permanently),
        ::testing::Values(
            // "2 files 29.8 KB selected" freed 14.9 KB: the listed name frees nothing.
            FigureCase{
                "ANameWhoseFileKeepsAnotherName",
                &nameWithAnotherName,
                {"Desktop/clip-6 hardlink.mp4", "q/s.bin"},
                kPlain,
                "Downloads/clip-6 (copy).mp4",
                {{"Desktop/clip-6 hardlink.mp4", kClip}, {"Downloads/clip-6 (copy).mp4", 0}}},
            // G holds the copy G/x and a name of F's file h: removing G frees G/x alone.
            FigureCase{"AFolderWhoseFileStaysInItsTwin",
                       &folderSharingAFile,
                       {"G"},
                       kOther,
                       "G",
                       {{"F", kOther}, {"G", kOther}}},
            // Both names of a/c's file go: it is freed, once.
            FigureCase{"AFileAndTheFolderHoldingItsOtherName",
                       &fileAndFolder,
                       {"a/c", "f2"},
                       kClip + 1,
                       "f2",
                       {{"f2", kClip + 1}, {"f3", 1}}},
            // The copy that would go keeps its file as z/r: its group frees nothing.
            FigureCase{"ACopyWhoseFileKeepsAnotherName",
                       &copyWithAnotherName,
                       {"b/r"},
                       0,
                       "a/k",
                       {{"a/k", 0}, {"b/r", kClip}}})),
    [](const auto& info) {
        return HardLinks::nameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

TEST_P(FiguresTest, TheFiguresSayWhatTheRemovalFrees) {
    const FigureCase& figureCase = std::get<1>(GetParam());
    figureCase.write(*this);
    writeControl();
    realScan();
    const auto copy = item(figureCase.groupOf);
    ASSERT_TRUE(copy && copy->getGroup()) << figureCase.groupOf.constData();
    const QByteArray kept = relative(copy->getGroup()->getItems().front()->getFileItemPath());
    ASSERT_TRUE(figureCase.spaceToFreeByKept.count(kept)) << kept.constData();
    EXPECT_EQ(copy->getGroup()->getSizeThatCanBeRemoved(), figureCase.spaceToFreeByKept.at(kept))
        << "kept: " << kept.constData();

    const std::uint64_t cleaned = removeAndCompare(figureCase.selected);
    EXPECT_EQ(cleaned, figureCase.freed);
    EXPECT_EQ(m_selectedFigure, figureCase.freed + HardLinks::kControl)
        << "the selected figure is what the run cleans";
}

} // namespace
