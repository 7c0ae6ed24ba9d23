// The names of one file hand over as a new scan sees them: when the name standing for a file
// in its group leaves, another name of the file takes its place there, wherever it lies (in a
// folder copy too), carrying what the scan recorded of the file. After every run the result
// is a new scan's, and a later run takes or keeps the name that took over.
#include "HardLinkFixture.h"

namespace {

using HardLinks::clip;
using HardLinks::kClip;
using HardLinks::Way;

class HandOverTest : public HardLinkFixture, public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override {
        HardLinkFixture::SetUp();
        useWay(GetParam());
    }
    // Two folder copies F and G, each with the clip and a note of its own.
    void writeFolderPair(const QByteArray& f, const QByteArray& g) {
        write(f + "/l", clip());
        write(f + "/n.txt", "notes");
        write(g + "/l", clip());
        write(g + "/n.txt", "notes");
    }
};

INSTANTIATE_TEST_SUITE_P(Ways, HandOverTest,
                         ::testing::Values(Way::ToTrash, Way::Permanently, Way::ByTheTool),
                         [](const auto& info) { return HardLinks::nameOf(info.param); });

// F/l stands for its file (F sorts before m), which is also named m/l. The folder copy F goes:
// m/l takes the file's place beside G/l, which comes out of the hidden category with it, and
// carries the file's identity. A second run then takes either of the two.
TEST_P(HandOverTest, TheNameThatTakesOverFromARemovedFolderCopyCarriesTheFile) {
    writeFolderPair("F", "G");
    link("F/l", "m/l");
    writeControl(2);
    realScan();
    ASSERT_TRUE(item("F/l"));
    EXPECT_FALSE(item("m/l")) << "one name stands for the file";

    // Only the note's bytes: the file keeps its name m/l.
    EXPECT_EQ(removeAndCompare({"F"}), 5u);
    const auto successor = item("m/l");
    ASSERT_TRUE(successor && successor->getGroup());
    EXPECT_NE(successor->getScannedIdentity().inode, 0u);
    EXPECT_EQ(successor->getGroup()->getCategory(),
              m_container->getCategoryWithType(successor->getTypeUsingFileSystemItem()));

    // The name that took over goes; G/l stays.
    EXPECT_EQ(removeAndCompare({"m/l"}), kClip);
    EXPECT_EQ(contents("G/l"), clip());
    EXPECT_FALSE(item("G/l")) << "its group is gone with its last other copy";
}

// The name that took over stays, and its twin goes: it is the copy that stays, unchanged.
TEST_P(HandOverTest, TheNameThatTookOverIsTheCopyThatStays) {
    writeFolderPair("F", "G");
    link("F/l", "m/l");
    writeControl(2);
    realScan();
    EXPECT_EQ(removeAndCompare({"F"}), 5u);
    EXPECT_EQ(removeAndCompare({"G/l"}), kClip);
    EXPECT_EQ(contents("m/l"), clip());
}

// A/l stands for its file, also named F/l inside the folder copy F (twin G). When A/l goes,
// F/l takes its place: the group then lies wholly inside folder copies and is hidden, as a
// new scan hides it, and the folders stay a pair.
TEST_P(HandOverTest, ANameInsideAFolderCopyTakesOverAndTheGroupIsHidden) {
    writeFolderPair("F", "G");
    ASSERT_EQ(::unlink(path("F/l").constData()), 0);
    write("A/l", clip());
    link("A/l", "F/l");
    writeControl(2);
    realScan();
    const auto listed = item("A/l");
    ASSERT_TRUE(listed && listed->getGroup());
    EXPECT_EQ(listed->getGroup()->getTotalCount(), 2u);

    EXPECT_EQ(removeAndCompare({"A/l"}), 0u);
    const auto successor = item("F/l");
    ASSERT_TRUE(successor && successor->getGroup()) << "F/l stands for the file now";
    EXPECT_EQ(successor->getGroup()->getCategory(), m_container->getHiddenCategoryOfDuplicates());
    ASSERT_TRUE(item("F") && item("F")->getGroup());
    EXPECT_EQ(item("F")->getGroup()->getTotalCount(), 2u);

    // The folder holding the name that took over goes whole; its twin keeps the bytes.
    EXPECT_EQ(removeAndCompare({"F"}), kClip + 5);
    EXPECT_EQ(contents("G/l"), clip());
}

} // namespace
