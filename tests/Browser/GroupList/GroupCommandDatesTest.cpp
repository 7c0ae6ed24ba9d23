#include "GroupListFixture.h"

#include "Browser/GroupList/FileListVC.h"
#include "Selection/CopyDatesReader.h"

#include <QApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough groups of three copies (in A, B and C, names without copy marks) that the selection
// commands read the copies' dates on worker threads. The groups take turns at four patterns
// of modification times (seconds); in the last one the third copy's file is gone, which
// reads as 1970.
struct GroupCommandDatesTest : GroupListFixture {
    static constexpr int kGroups = 400;
    static constexpr int kPatterns = 4;
    static constexpr time_t kTimes[kPatterns][3] = {
        {1000, 3000, 2000}, {2000, 1000, 1000}, {5000, 5000, 5000}, {4000, 6000, 0}};
    std::vector<std::shared_ptr<DuplicatesGroup>> made;

    void SetUp() override {
        GroupListFixture::SetUp();
        static_assert(kGroups * 3 > CopyDatesReader::kFewCopies);
        for (int g = 0; g < kGroups; ++g) {
            const QByteArray name = "g" + QByteArray::number(g) + ".txt";
            auto one = group(QString::fromLatin1(name), {"A/" + name, "B/" + name, "C/" + name},
                             10 + g, true, char('a' + g % 26));
            ASSERT_TRUE(one);
            const auto items = one->getItems();
            for (int c = 0; c < 3; ++c) {
                const QByteArray path = items[std::size_t(c)]->getFileItemPath();
                const time_t seconds = kTimes[g % kPatterns][c];
                if (seconds == 0) {
                    ASSERT_EQ(::unlink(path.constData()), 0);
                    continue;
                }
                const timespec when{seconds, 0};
                const timespec times[2] = {when, when};
                ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
            }
            made.push_back(one);
        }
        publish();
    }

    // Each group's selection as "x.x" (x selected), checked against the pattern's picks.
    void expectPicks(const char* const picks[kPatterns], const char* command) {
        for (int g = 0; g < kGroups; ++g) {
            QByteArray seen;
            for (const auto& item : made[std::size_t(g)]->getItems())
                seen += item->isSelected() ? 'x' : '.';
            ASSERT_EQ(seen, QByteArray(picks[g % kPatterns])) << command << ", group " << g;
        }
    }
};

// The picks are the ones the dates make, whichever thread read them: Select Newest keeps
// every oldest copy (a file that is gone is the oldest), Select Oldest every newest one,
// and Select Any, where the names and folders decide nothing, keeps the oldest copy and
// then the first of a tie.
TEST_F(GroupCommandDatesTest, CommandsOverManyCopiesPickByEachCopysOwnDate) {
    auto window = std::make_unique<QWidget>();
    auto* list = new FileListVC(window.get());
    window->resize(365, 600);
    list->setGeometry(0, 0, 365, 600);
    window->show();
    list->setDuplicatesGroupArrayType(-1);
    ASSERT_EQ(list->rows().listedGroups().size(), std::size_t(kGroups));

    const auto runToEnd = [&](void (FileListVC::*command)(QObject*)) {
        (list->*command)(nullptr);
        // The dates are read elsewhere: nothing is picked before they come back.
        EXPECT_TRUE(list->groupCommandRunning());
        return TestSupport::waitFor([&] { return !list->groupCommandRunning(); }, 20000);
    };

    ASSERT_TRUE(runToEnd(&FileListVC::selectNewest));
    const char* const newest[kPatterns] = {".xx", "x..", "...", "xx."};
    expectPicks(newest, "newest");

    ASSERT_TRUE(runToEnd(&FileListVC::selectOldest));
    const char* const oldest[kPatterns] = {"x.x", ".xx", "...", "x.x"};
    expectPicks(oldest, "oldest");

    list->deselectAll(nullptr);
    ASSERT_TRUE(TestSupport::waitFor([&] { return !list->groupCommandRunning(); }, 20000));
    ASSERT_TRUE(runToEnd(&FileListVC::selectAny));
    const char* const any[kPatterns] = {".xx", "x.x", ".xx", "xx."};
    expectPicks(any, "any");
    window.reset();
}

} // namespace
