#include "ResultFixture.h"

#include "Selection/CopyDatesReader.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSmallBatch = 16;

// Groups of three real files in folders A, B and C, each file with a modification time of
// its own (down to the millisecond, with a few hundred nanoseconds more that a date drops).
struct CopyDatesReaderTest : ResultFixture {
    std::vector<std::shared_ptr<DuplicatesGroup>> groups;
    std::vector<FileSystemItem*> nodes; // group by group

    void SetUp() override {
        ResultFixture::SetUp();
        FolderSystemItem* folders[] = {folder(root, "A"), folder(root, "B"), folder(root, "C")};
        for (int g = 0; g < 60; ++g) {
            QList<FileSystemItem*> members;
            for (int c = 0; c < 3; ++c) {
                const QByteArray name = "g" + QByteArray::number(g) + ".txt";
                FileSystemItem* node = file(folders[c], name, g + 1, char('a' + c));
                setTime(node, timeOf(g, c));
                members << node;
                nodes.push_back(node);
            }
            auto group = container->addGroupWithItems(members);
            ASSERT_TRUE(group);
            groups.push_back(group);
        }
    }

    static qint64 timeOf(int g, int c) {
        return 1'600'000'000'000LL + g * 10'000LL + c * 1'000LL + (g * 7 + c) % 1000;
    }
    static void setTime(const FileSystemItem* node, qint64 ms) {
        const timespec when{time_t(ms / 1000), long(ms % 1000) * 1'000'000L + 456};
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, node->path().constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    // Every file's time moves a day on: a copy that read its date before keeps the old one.
    void moveEveryTime() {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (::access(nodes[i]->path().constData(), F_OK) == 0)
                setTime(nodes[i], timeOf(int(i / 3), int(i % 3)) + 86'400'000LL);
    }
    static qint64 dateOf(const std::shared_ptr<DuplicateItem>& item) {
        return item->getLastModificationDate().toMSecsSinceEpoch();
    }

    // Turns the event loop, asking for the count as a command working through the groups
    // does, until every group is counted.
    bool readAll(CopyDatesReader& reader) {
        std::size_t ready = 0;
        return TestSupport::waitFor([&] {
            const std::size_t now = reader.readyCount(ready);
            EXPECT_GE(now, ready);
            ready = now;
            return ready == groups.size() && reader.isDone();
        });
    }
};

// Each copy takes the date of its own file, as the main thread would read it; a file that is
// gone gives the 1970 date, and a copy that read its date before keeps that one.
TEST_F(CopyDatesReaderTest, DatesLandInTheirOwnCopiesAsTheMainThreadReadsThem) {
    const auto early = groups[5]->getItems()[1];
    const qint64 earlyDate = dateOf(early);
    ASSERT_EQ(earlyDate, timeOf(5, 1));
    setTime(early->getFileSystemItem(), timeOf(5, 1) + 5000);
    ASSERT_EQ(::unlink(groups[7]->getItems()[2]->getFileItemPath().constData()), 0);

    int more = 0;
    CopyDatesReader reader(
        groups, [&] { ++more; }, kSmallBatch);
    ASSERT_TRUE(readAll(reader));
    EXPECT_GT(more, 0);

    // Read after the times moved on: only dates already in place give the old times.
    moveEveryTime();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto items = groups[g]->getItems();
        ASSERT_EQ(items.size(), 3u);
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "group " << g << " copy " << c);
            if (g == 7 && c == 2)
                EXPECT_EQ(dateOf(items[c]), 0);
            else if (g == 5 && c == 1)
                EXPECT_EQ(dateOf(items[c]), earlyDate);
            else
                EXPECT_EQ(dateOf(items[c]), timeOf(int(g), c));
        }
    }
}

// Copies leave their groups while their batch is out: the one that left takes no date (it
// has no file any more), the others get theirs, read then or when asked.
TEST_F(CopyDatesReaderTest, ACopyThatLeftItsGroupMeanwhileTakesNoDate) {
    CopyDatesReader reader(groups, {}, kSmallBatch);
    // The first batches were taken at once; none has come back (that needs the event loop).
    const auto gone = groups[0]->getItems()[0];
    const auto last = groups[1]->getItems()[2];
    groups[0]->removeDuplicateItemFromLogicalStructure(gone.get());
    groups[1]->removeDuplicateItemFromLogicalStructure(last.get());
    ASSERT_TRUE(readAll(reader));

    EXPECT_EQ(dateOf(gone), 0);
    EXPECT_EQ(dateOf(last), 0);
    const auto first = groups[0]->getItems();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(dateOf(first[0]), timeOf(0, 1));
    EXPECT_EQ(dateOf(first[1]), timeOf(0, 2));
    const auto second = groups[1]->getItems();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(dateOf(second[0]), timeOf(1, 0));
    EXPECT_EQ(dateOf(second[1]), timeOf(1, 1));
    for (std::size_t g = 2; g < groups.size(); ++g)
        EXPECT_EQ(dateOf(groups[g]->getItems()[1]), timeOf(int(g), 1)) << "group " << g;
}

// A reader that is let go while its workers read puts nothing more in place: the copies of
// the groups it had not counted yet read their dates when asked.
TEST_F(CopyDatesReaderTest, AReaderLetGoMidwayPutsNoMoreDatesInPlace) {
    auto reader = std::make_unique<CopyDatesReader>(groups, std::function<void()>(), kSmallBatch);
    std::size_t ready = 0;
    ASSERT_TRUE(TestSupport::waitFor([&] { return (ready = reader->readyCount(0)) > 0; }));
    ASSERT_LT(ready, groups.size());
    reader.reset();
    ASSERT_TRUE(Dispatch::waitUntilIdle(10000));
    TestSupport::spinFor(10);
    moveEveryTime();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto item = copyOf(nodes[i])->shared_from_this();
        const std::size_t g = i / 3;
        const qint64 scanned = timeOf(int(g), int(i % 3));
        EXPECT_EQ(dateOf(item), g < ready ? scanned : scanned + 86'400'000LL) << "copy " << i;
    }
}

} // namespace
