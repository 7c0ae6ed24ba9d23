#include "GroupListFixture.h"

#include "Browser/GroupList/GroupListRows.h"

#include <algorithm>

namespace {

using L = QStringList;

TEST(GroupListSections, SizeBandEdges) {
    const struct {
        std::uint64_t key;
        const char* title;
    } cases[] = {
        {0, "Less than 100KB"},
        {99'999, "Less than 100KB"},
        {100'000, "From 100 KB to 1 MB"},
        {999'999, "From 100 KB to 1 MB"},
        {1'000'000, "From 1 MB to 10 MB"},
        {99'999'999, "From 10 MB to 100 MB"},
        {100'000'000, "From 100 MB to 1 GB"},
        {9'999'999'999, "From 1 GB to 10GB"},
        {10'000'000'000, "More than 10 GB"},
        {UINT64_MAX, "More than 10 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupListRows::sizeSectionTitles().value(GroupListRows::sizeSectionOf(c.key)),
                  QLatin1String(c.title))
            << c.key;
}

struct GroupListRowsTest : GroupListFixture {
    GroupListRows rows;
    QStringList build(int sortType, int direction, const QString& search = {},
                      bool closing = false) {
        rows.build(sortType, direction, search, closing);
        return describe(rows);
    }
};

TEST_F(GroupListRowsTest, SizeSectionsHoldTheirEdgeGroups) {
    group("small", {"a/s1", "b/s1"}, 99'999);
    group("edge", {"a/e1", "b/e1"}, 100'000);
    group("huge", {"a/h1", "b/h1"}, 10'000'000'000LL);
    group("big", {"a/g1", "b/g1"}, 9'999'999'999LL);
    group("trio", {"a/t1", "b/t1", "c/t1"}, 40'000);
    rows.setSource(container->getAllFilesGroups());

    EXPECT_EQ(build(0, 1),
              (L{"[More than 10 GB]", "huge", "[From 1 GB to 10GB]", "big", "[From 100 KB to 1 MB]",
                 "edge", "[Less than 100KB]", "small", "trio"}));
    EXPECT_EQ(build(0, 0), (L{"[Less than 100KB]", "trio", "small", "[From 100 KB to 1 MB]", "edge",
                              "[From 1 GB to 10GB]", "big", "[More than 10 GB]", "huge"}));
    // By total size three copies of 40,000 bytes make 120,000.
    EXPECT_EQ(build(1, 1), (L{"[More than 10 GB]", "huge", "big", "[From 100 KB to 1 MB]", "edge",
                              "small", "trio"}));
    // A search keeps only the bands of the groups it finds.
    EXPECT_EQ(build(0, 0, QStringLiteral("e1")), (L{"[From 100 KB to 1 MB]", "edge"}));
    EXPECT_EQ(build(0, 1, QStringLiteral("g1")), (L{"[From 1 GB to 10GB]", "big"}));
}

// Five groups with ties in every key; the source order is G1 to G5.
struct SortFixture : GroupListRowsTest {
    void SetUp() override {
        GroupListRowsTest::SetUp();
        group("G1", {"A/b.txt", "B/b.txt"}, 300);
        group("G2", {"A/a.jpg", "B/a.jpg", "C/a.jpg"}, 300);
        group("G3", {"A/c", "B/c"}, 100, true, 'c');
        group("G4", {"A/B.TXT", "B/B.TXT", "C/B.TXT"}, 50, true, 'd');
        group("G5", {"A/a.JPG", "B/a.JPG"}, 100);
        // One selected copy in G3 and in G4.
        container->getAllFilesGroups()[2]->getItems()[0]->selectItemForced(false);
        container->getAllFilesGroups()[3]->getItems()[0]->selectItemForced(false);
        rows.setSource(container->getAllFilesGroups());
    }
};

TEST_F(SortFixture, EverySortTypeIsStableInBothDirections) {
    ASSERT_EQ(build(99, 1), (L{"G1", "G2", "G3", "G4", "G5"})); // unknown type: source order
    const struct {
        int type;
        L descending;
        L ascending;
    } cases[] = {
        {0,
         {"[Less than 100KB]", "G1", "G2", "G3", "G5", "G4"},
         {"[Less than 100KB]", "G4", "G3", "G5", "G1", "G2"}},
        {1,
         {"[Less than 100KB]", "G2", "G1", "G3", "G5", "G4"},
         {"[Less than 100KB]", "G4", "G3", "G5", "G1", "G2"}},
        // Sections in the reverse of their first occurrence; jpg and JPG share one.
        {2,
         {"[Others]", "G3", "[TXT]", "G1", "G4", "[JPG]", "G2", "G5"},
         {"[JPG]", "G2", "G5", "[TXT]", "G1", "G4", "[Others]", "G3"}},
        {3, {"G2", "G5", "G1", "G4", "G3"}, {"G3", "G1", "G4", "G2", "G5"}},
        {4, {"G2", "G4", "G1", "G3", "G5"}, {"G1", "G3", "G5", "G2", "G4"}},
        {5,
         {"[Selected]", "G3", "G4", "[Not Selected]", "G1", "G2", "G5"},
         {"[Not Selected]", "G1", "G2", "G5", "[Selected]", "G3", "G4"}},
        {6, {"G2", "G5", "G1", "G4", "G3"}, {"G3", "G1", "G4", "G2", "G5"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(build(c.type, 1), c.descending) << "sort type " << c.type;
        EXPECT_EQ(build(c.type, 0), c.ascending) << "sort type " << c.type;
    }
}

TEST_F(GroupListRowsTest, FoldersAndNamesWithoutExtensionHaveTheirOwnSections) {
    auto* a = folderAt("one/pics");
    auto* b = folderAt("two/pics");
    FileSystemItem* fa = FileSystemItem::initWithPathSize(*tree, "p.png", a, 10, 0, false, 10);
    FileSystemItem* fb = FileSystemItem::initWithPathSize(*tree, "p.png", b, 10, 0, false, 10);
    (void)fa;
    (void)fb;
    ASSERT_TRUE(container->addGroupWithItems({a, b}));
    labels.insert(container->getAllFilesGroups().back().get(), QStringLiteral("dir"));
    group("zip", {"x/z.zip", "y/z.zip"}, 10);
    group("bare", {"x/README", "y/README"}, 10);
    group("seven", {"x/a.7z", "y/a.7z"}, 10);
    rows.setSource(container->getAllFilesGroups());
    // "7z" sorts before "aaa", so it follows the folders in the reversed sections.
    EXPECT_EQ(build(2, 1),
              (L{"[Others]", "bare", "[ZIP]", "zip", "[Folders]", "dir", "[7Z]", "seven"}));
}

TEST_F(SortFixture, SearchNarrowsByCopyNamesOnly) {
    // Case is ignored; a folder's name is never searched.
    EXPECT_EQ(build(3, 1, QStringLiteral("JPG")), (L{"G2", "G5"}));
    EXPECT_EQ(build(3, 1, QStringLiteral("b")), (L{"G1", "G4"}));
    EXPECT_EQ(build(3, 1, QStringLiteral("b.t")), (L{"G1", "G4"}));
    EXPECT_EQ(build(3, 1, QStringLiteral("b.tx")), (L{"G1", "G4"}));
    EXPECT_EQ(build(3, 1, QStringLiteral("A/")), L{});
    // A shorter text after a longer one widens again.
    EXPECT_EQ(build(3, 1, QStringLiteral("a")), (L{"G2", "G5"}));
    EXPECT_EQ(build(3, 1, QString()), (L{"G2", "G5", "G1", "G4", "G3"}));
    // Sections are built over what the search kept.
    EXPECT_EQ(build(2, 1, QStringLiteral("t")), (L{"[TXT]", "G1", "G4"}));
    EXPECT_EQ(build(2, 1, QStringLiteral("nothing")), L{});
}

TEST_F(SortFixture, RowsAnswerTheirKindAndNeighbours) {
    build(2, 1, {}, true);
    EXPECT_EQ(describe(rows),
              (L{"[Others]", "G3", "[TXT]", "G1", "G4", "[JPG]", "G2", "G5", "<all>"}));
    EXPECT_TRUE(rows.isHeaderRow(0));
    EXPECT_TRUE(rows.isClosingRow(8));
    EXPECT_EQ(rows.groupRowFrom(0, 1), 1);
    EXPECT_EQ(rows.groupRowFrom(2, 1), 3);
    EXPECT_EQ(rows.groupRowFrom(2, -1), 1);
    EXPECT_EQ(rows.groupRowFrom(8, -1), 7);
    EXPECT_EQ(rows.groupRowFrom(0, -1), -1);
    const auto g2 = container->getAllFilesGroups()[1];
    EXPECT_EQ(rows.rowOfGroup(g2.get()), 6);
    // The listed groups are the group rows in order, however many threads copy them.
    for (std::size_t slice :
         {std::size_t(1), std::size_t(2), std::size_t(3), GroupListRows::kListedSlice}) {
        QStringList listed;
        for (const auto& group : rows.listedGroups(slice))
            listed << labels.value(group.get(), QStringLiteral("?"));
        EXPECT_EQ(listed, (L{"G3", "G1", "G4", "G2", "G5"})) << "slices of " << slice;
    }
    EXPECT_GT(rows.memoryUsage(), 5 * sizeof(GroupListEntry));
}

// A large source is read in slices on several threads: whatever the slices, the entries are
// the groups with copies in source order (none for a missing group or one whose copies are
// all gone), and each group's row is found; a group that is not listed has none.
TEST_F(SortFixture, GroupsReadInSlicesKeepTheSourceOrder) {
    std::vector<std::shared_ptr<DuplicatesGroup>> source = container->getAllFilesGroups();
    const auto gone = group("gone", {"D/x", "E/x"}, 10);
    for (const auto& item : gone->getItems())
        gone->removeDuplicateItemFromLogicalStructure(item.get());
    ASSERT_EQ(gone->getTotalCount(), 0u);
    source.insert(source.begin() + 2, nullptr);
    source.insert(source.begin() + 4, gone);
    const auto outside = group("outside", {"D/y", "E/y"}, 10);
    for (std::size_t slice :
         {std::size_t(1), std::size_t(2), std::size_t(3), GroupListRows::kSourceSlice}) {
        rows.setSource(source, slice);
        EXPECT_EQ(build(99, 1), (L{"G1", "G2", "G3", "G4", "G5"})) << "slices of " << slice;
        for (const GroupListEntry& entry : rows.entries()) {
            EXPECT_EQ(entry.count, entry.group->getTotalCount());
            EXPECT_EQ(entry.firstNode, entry.group->getFirstItem()->getFileSystemItem());
        }
        for (int row = 0; row < rows.rowCount(); ++row)
            EXPECT_EQ(rows.rowOfGroup(rows.entryAt(row)->group.get()), row);
        EXPECT_EQ(rows.rowOfGroup(gone.get()), -1);
        EXPECT_EQ(rows.rowOfGroup(outside.get()), -1);
        EXPECT_EQ(rows.rowOfGroup(nullptr), -1);
    }
}

// A group of selected empty files has no selected size, yet it is shown with the selected
// ones: the header must agree with the group's badge.
// Thousands of groups crowd the lookup table (groups share slots and run on into the next
// ones): each group listed, once or twice, is found at its first row; others at none.
TEST_F(GroupListRowsTest, EveryGroupOfALargeSourceIsFoundAtItsFirstRow) {
    constexpr int kGroups = 3000;
    std::vector<std::shared_ptr<DuplicatesGroup>> source;
    for (int g = 0; g < kGroups; ++g) {
        const QByteArray name = "f" + QByteArray::number(g);
        source.push_back(group(QString::number(g), {"a/" + name, "b/" + name}, 1000 + g));
    }
    // The first third listed again after the others.
    source.insert(source.end(), source.begin(), source.begin() + kGroups / 3);
    const auto outside = group("outside", {"c/y", "d/y"}, 10);
    rows.setSource(source);
    rows.build(99, 1, {}, false);
    ASSERT_EQ(rows.rowCount(), kGroups + kGroups / 3);
    for (int g = 0; g < kGroups; ++g)
        ASSERT_EQ(rows.rowOfGroup(source[std::size_t(g)].get()), g) << "group " << g;
    EXPECT_EQ(rows.rowOfGroup(outside.get()), -1);
}

// A list let go of (its result has no duplicates left, or the list itself goes) is empty at
// once, and the groups it held the last references to go on later turns of the main thread,
// never inside the call, however many they are.
TEST_F(GroupListRowsTest, ReleasedRowsLetTheirGroupsGoOnLaterTurns) {
    constexpr int kGroups = 5000; // more than one turn's share
    const auto makeSource = [&](const QByteArray& prefix,
                                std::vector<std::weak_ptr<DuplicatesGroup>>& watched) {
        std::vector<std::shared_ptr<DuplicatesGroup>> source;
        for (int g = 0; g < kGroups; ++g) {
            const QByteArray name = prefix + QByteArray::number(g);
            source.push_back(group(QString::fromLatin1(name), {"a/" + name, "b/" + name}, 10 + g));
            watched.push_back(source.back());
        }
        return source;
    };
    const auto goneCount = [](const std::vector<std::weak_ptr<DuplicatesGroup>>& watched) {
        return std::count_if(watched.begin(), watched.end(),
                             [](const auto& weak) { return weak.expired(); });
    };
    std::vector<std::weak_ptr<DuplicatesGroup>> listed;
    std::vector<std::weak_ptr<DuplicatesGroup>> owned;
    rows.setSource(makeSource("f", listed));
    rows.build(0, 1, {}, false);
    auto own = std::make_unique<GroupListRows>();
    own->setSource(makeSource("g", owned));
    // The rows hold the groups' last references from here on.
    container = DuplicatesContainer::create(false);
    ASSERT_EQ(goneCount(listed), 0);

    rows.releaseInSteps();
    own.reset();
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_TRUE(rows.entries().empty());
    EXPECT_EQ(goneCount(listed), 0);
    EXPECT_EQ(goneCount(owned), 0);
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return goneCount(listed) == kGroups && goneCount(owned) == kGroups; }));
    // The list takes a new source as before.
    std::vector<std::weak_ptr<DuplicatesGroup>> again;
    rows.setSource(makeSource("h", again));
    rows.build(0, 1, {}, false);
    EXPECT_EQ(rows.rowCount(), kGroups + 1); // with its size band's header
}

// The name keys are kept in blocks of many entries' keys: whatever the steps they were decoded
// in, across the blocks' edges, each entry sorts by its own key.
TEST_F(GroupListRowsTest, NameKeysKeptInBlocksServeEveryEntry) {
    constexpr int kGroups = 5000;
    std::vector<std::shared_ptr<DuplicatesGroup>> source;
    for (int g = 0; g < kGroups; ++g) {
        // The names in another order than the source's (7919 is prime to 5000).
        const int n = int(std::int64_t(g) * 7919 % kGroups);
        const QByteArray name = "N" + QByteArray::number(n).rightJustified(5, '0') + ".Dat";
        source.push_back(group(QString::number(n), {"a/" + name, "b/" + name}, 100 + g));
    }
    QStringList byName;
    for (int n = 0; n < kGroups; ++n)
        byName << QString::number(n);
    const std::vector<std::vector<std::size_t>> stepsOf = {{}, {3, 4095, 1}, {kGroups}};
    for (const auto& steps : stepsOf) {
        rows.setSource(source);
        for (std::size_t step : steps)
            rows.buildNameKeysStep(step);
        EXPECT_EQ(build(3, 1), byName) << steps.size() << " steps";
        EXPECT_EQ(build(6, 1), byName) << steps.size() << " steps";
        for (const GroupListEntry& entry : rows.entries())
            EXPECT_EQ(rows.nameKeyOf(entry).left(entry.stemLength),
                      QLatin1String("n") + labels.value(entry.group.get()).rightJustified(5, '0'));
    }
}

TEST_F(GroupListRowsTest, SelectedEmptyFilesAreListedAsSelected) {
    group("empty", {"a/e", "b/e", "c/e"}, 0, true, 'e');
    group("plain", {"a/p", "b/p"}, 5, true, 'p');
    container->getAllFilesGroups()[0]->getItems()[0]->selectItemForced(false);
    rows.setSource(container->getAllFilesGroups());
    EXPECT_EQ(build(5, 1), (L{"[Selected]", "empty", "[Not Selected]", "plain"}));
}

} // namespace

namespace {

// The list decodes its sort texts while the user is idle, a few groups at a time: a name
// order that comes before it finished decodes the rest, a search needs none of them, and a
// refresh starts over.
TEST_F(SortFixture, SortTextsDecodedInStepsServeTheNameOrder) {
    EXPECT_FALSE(rows.buildNameKeysStep(3));
    EXPECT_FALSE(rows.buildTypeTextsStep(4));
    EXPECT_TRUE(rows.buildTypeTextsStep(1));
    EXPECT_FALSE(rows.allTextsBuilt());
    EXPECT_EQ(build(3, 1, QStringLiteral("jpg")), (L{"G2", "G5"}));
    EXPECT_TRUE(rows.nameKeysBuilt());
    EXPECT_TRUE(rows.allTextsBuilt());
    EXPECT_EQ(build(6, 0), (L{"G3", "G1", "G4", "G2", "G5"}));

    rows.setSource(container->getAllFilesGroups());
    EXPECT_FALSE(rows.nameKeysBuilt());
    EXPECT_FALSE(rows.typeTextsBuilt());
    EXPECT_EQ(build(4, 1, QStringLiteral("c")), L{"G3"});
    EXPECT_FALSE(rows.nameKeysBuilt());
}

// A search tests the entries in chunks on several threads, and so does a longer text that
// narrows the last one's matches: any slice size gives the rows of a search on one thread,
// in the same order.
TEST_F(SortFixture, SearchInSlicesFindsWhatOneThreadFinds) {
    for (int g = 6; g <= 40; ++g) {
        const QByteArray name = (g % 3 ? "x" : "Y") + QByteArray::number(g) + ".jpg";
        group(QStringLiteral("G%1").arg(g), {"A/" + name, "B/" + name}, 10 + g);
    }
    const auto source = container->getAllFilesGroups();
    // Each text after the first of a run narrows the one before it.
    const QStringList texts = {QStringLiteral("jpg"),    QStringLiteral("y"),
                               QStringLiteral("1"),      QStringLiteral("1."),
                               QStringLiteral("1.j"),    QStringLiteral("B.T"),
                               QStringLiteral("nothing")};
    GroupListRows single;
    single.setSource(source);
    std::vector<QStringList> expected;
    for (const QString& text : texts) {
        single.build(99, 1, text, false);
        expected.push_back(describe(single));
    }
    ASSERT_EQ(expected[1].size(), 12); // G6, G9 ... G39: the copies' names hold the "Y"
    ASSERT_EQ(expected[3], (L{"G11", "G21", "G31"}));
    for (std::size_t slice : {std::size_t(1), std::size_t(7), std::size_t(20)}) {
        rows.setSource(source);
        rows.setSearchSliceEntries(slice);
        for (std::size_t t = 0; t < std::size_t(texts.size()); ++t)
            EXPECT_EQ(build(99, 1, texts[qsizetype(t)]), expected[t])
                << texts[qsizetype(t)].toStdString() << " in slices of " << slice;
    }
}

// Names are searched case-folded: ASCII ones take a short way that must lower exactly A to Z,
// and a name with any other byte is decoded and folded as Unicode, also for an ASCII text
// (the Kelvin sign folds to "k"). A text with a character outside ASCII never matches an
// ASCII name.
TEST_F(GroupListRowsTest, SearchNamesAreCaseFoldedWhateverTheBytes) {
    const struct {
        const char* label;
        QList<QByteArray> names;
    } groups[] = {
        {"upper", {"@AZ[.TXT", "@AZ[.TXT"}},
        {"lower", {"`az{.txt", "`az{.txt"}},
        {"umlaut", {"Plain", "\xc3\x84RGER.jpg"}},
        {"sigma", {"\xce\xa3\xce\xb1", "ok"}},
        {"kelvin", {"\xe2\x84\xaa.dat", "\xe2\x84\xaa.dat"}},
    };
    int folder = 0;
    for (const auto& g : groups) {
        QList<QByteArray> paths;
        for (const QByteArray& name : g.names)
            paths << "F" + QByteArray::number(folder++) + "/" + name;
        group(QString::fromUtf8(g.label), paths, 100);
    }
    rows.setSource(container->getAllFilesGroups());
    const struct {
        const char16_t* text;
        L found;
    } searches[] = {
        {u"az", {"upper", "lower"}},
        {u"AZ", {"upper", "lower"}},
        {u"@", {"upper"}},
        {u"`", {"lower"}},
        {u"[", {"upper"}},
        {u"{", {"lower"}},
        {u".TXT", {"upper", "lower"}},
        {u"\u00e4rger", {"umlaut"}},
        {u"\u00c4RGER.JPG", {"umlaut"}},
        {u"plain", {"umlaut"}},
        {u"\u03a3\u0391", {"sigma"}},
        {u"OK", {"sigma"}},
        {u"k.d", {"kelvin"}},
        {u"\u212a.DAT", {"kelvin"}},
        {u"\u00e4", {"umlaut"}},
        {u"\u00e9", {}},
    };
    for (const auto& search : searches)
        EXPECT_EQ(build(99, 1, QString::fromUtf16(search.text)), search.found)
            << QString::fromUtf16(search.text).toStdString();
}

} // namespace
