// The folder list and the similar-folder list of the similar-folders view, on a real scan
// of a small tree:
//   alpha:    a b c (+ a file of its own)     a: alpha, beta.old
//   beta.old: a b   (+ a file of its own)     b: alpha, beta.old, gamma
//   gamma:    b c   (+ a file of its own)     c: alpha, gamma
// Heaps: alpha with beta.old (a, b) and alpha with gamma (b, c); beta.old and gamma share b
// only. "beta.old" is a folder whose name looks like a file's.
#include "ScanScreenFixture.h"

#include "Browser/Common/AllowRemovingAllCopiesWC.h"
#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Similars/FolderListCellView.h"
#include "Browser/Similars/FolderPickerVC.h"
#include "Browser/Similars/HeapsPickerVC.h"
#include "Browser/Similars/PickerList.h"
#include "Browser/Similars/PickerListModel.h"
#include "Categories/AppNotification.h"
#include "Categories/FileSize.h"
#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"
#include "Results/HeapsFolderData.h"
#include "Selection/OperationsManager.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/SearchTextField.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

namespace {

// Fixture for the similar-folders screen. Each test starts from a fresh scan of the three-folder
// tree, with the folder picker and the heaps picker already shown. The accessors go back to the
// screen on every call, so they still work after a picker is destroyed and rebuilt, as after a
// trip to the overview.
class PickersTest : public ScanScreenFixture {
protected:
    // The copies of a, b and c get the same content arguments in every folder, so they form
    // duplicate groups, while each own.txt gets its own arguments and stays unique. The second
    // argument shows up as the size: alpha's shared size is 1001 + 2000 + 3000 = 6001, which is
    // checked below.
    void SetUp() override {
        ScanScreenFixture::SetUp();
        write("alpha/a.bin", content(1, 1001));
        write("alpha/b.bin", content(2, 2000));
        write("alpha/c.bin", content(3, 3000));
        write("alpha/own.txt", content(11, 500));
        write("beta.old/a.bin", content(1, 1001));
        write("beta.old/b.bin", content(2, 2000));
        write("beta.old/own.txt", content(12, 600));
        write("gamma/b.bin", content(2, 2000));
        write("gamma/c.bin", content(3, 3000));
        write("gamma/own.txt", content(13, 700));
        // The scan runs after every file is written, so the result holds the groups of all three
        // folders.
        scanAndShowSimilars();
    }

    // The pointers are dereferenced without a check, so these accessors are only valid while the
    // screen shows the similar-folders view.
    FolderPickerVC& folders() { return *screen->folderPickerVC(); }
    HeapsPickerVC& heaps() { return *screen->heapsPickerVC(); }
    // workingArray is the list in display order after sorting and search filtering, so the names
    // come out in the order the table shows them.
    QStringList folderNames() { return namesOf(folders().workingArray()); }
    QStringList heapNames() { return namesOf(heaps().workingArray()); }
    static QStringList namesOf(const std::vector<PickerRow>& rows) {
        QStringList names;
        for (const PickerRow& row : rows)
            names << row.facts->displayName;
        return names;
    }
    // Returns the first row that carries the mark, or an empty string when no row is marked; an
    // empty list gives the empty string too.
    static QString markedName(const std::vector<PickerRow>& rows) {
        for (const PickerRow& row : rows)
            if (row.selected)
                return row.facts->displayName;
        return {};
    }
    // indexOf gives -1 for an unknown name. chooseFolder and chooseHeap assert against that value,
    // while in folderRowNamed the -1 becomes the largest size_t and at() throws std::out_of_range.
    int folderRow(const QString& name) { return int(folderNames().indexOf(name)); }
    int heapRow(const QString& name) { return int(heapNames().indexOf(name)); }
    // Selects the row through the table, as a click would, then checks that the mark landed. An
    // ASSERT inside a helper only returns from the helper, so a failure here is recorded but the
    // calling test goes on.
    void chooseFolder(const QString& name) {
        const int row = folderRow(name);
        ASSERT_GE(row, 0) << name.toStdString();
        folders().list()->selectTableRow(row);
        ASSERT_EQ(markedName(folders().workingArray()), name);
    }
    void chooseHeap(const QString& name) {
        const int row = heapRow(name);
        ASSERT_GE(row, 0) << name.toStdString();
        heaps().list()->selectTableRow(row);
        ASSERT_EQ(markedName(heaps().workingArray()), name);
    }
    // Lets the queued rebuilds run.
    void settle() { QCoreApplication::processEvents(); }
    const PickerRow& folderRowNamed(const QString& name) {
        return folders().workingArray().at(size_t(folderRow(name)));
    }
    // Names the second folder of the heap the heaps picker has chosen, which is the partner of the
    // chosen folder. Gives an empty string when no heap is chosen, for example after a search that
    // matched nothing.
    QString shownSecondFolder() {
        const auto heap = heaps().selectedHeapItem();
        return heap ? heap->getSecondFolderItem()->displayName() : QString();
    }
    // Key presses are posted as the app's key-pressed notification instead of as a Qt key event;
    // flags carry modifier masks such as KeyEvent::OptionKeyMask.
    void pressKey(quint16 code, quint32 flags = 0) {
        AppNotification::CreateKeyPressedNotificationWithEvent(KeyEvent{code, flags});
    }
    // Each separator becomes "-", so a whole menu, separators included, compares against one
    // string list.
    static QStringList titles(QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }
    // Returns nullptr when no action has that text.
    static QAction* actionNamed(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // The suppress box is set before the click, so the button's handler sees the final choice.
    // When no button has the given text, the test fails instead of leaving the alert open.
    static void answer(QMessageBox* alert, const QString& button, bool suppress) {
        ASSERT_TRUE(alert);
        alert->checkBox()->setChecked(suppress);
        for (QAbstractButton* b : alert->buttons())
            if (b->text() == button) {
                b->click();
                return;
            }
        FAIL() << "no button " << button.toStdString();
    }
};

TEST_F(PickersTest, FoldersWithSimilarFoldersAreListedWithTheirSharedCopies) {
    // Fatal mode aborts at the first model inconsistency. The tester stays attached across
    // chooseFolder, so the rebuild that call triggers is checked as well.
    QAbstractItemModelTester tester(folders().list()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Largest shared size first; every folder with a heap, and no other.
    EXPECT_EQ(folderNames(), (QStringList{"alpha", "gamma", "beta.old"}));
    const PickerRow& alpha = folderRowNamed("alpha");
    // Three shared copies (a, b, c), but childCount is 4 because own.txt is also one of alpha's
    // children.
    EXPECT_EQ(alpha.count, 3u);
    EXPECT_EQ(alpha.duplicateSize, 6001u);
    EXPECT_EQ(alpha.facts->childCount, 4);
    EXPECT_EQ(folderRowNamed("beta.old").count, 2u);
    EXPECT_EQ(folderRowNamed("beta.old").duplicateSize, 3001u);
    // A new list chooses its first row, and the heaps picker lists that folder's partners.
    EXPECT_EQ(markedName(folders().workingArray()), "alpha");
    // Partners sort the same way: gamma shares b and c with alpha (5000), beta.old shares a and b
    // (3001). So gamma comes first, and it is the partner shown.
    EXPECT_EQ(heapNames(), (QStringList{"gamma", "beta.old"}));
    EXPECT_EQ(shownSecondFolder(), "gamma");
    // Another folder: its partners only (the model is rebuilt under the tester).
    chooseFolder("gamma");
    // beta.old and gamma share only b, which forms no heap, so gamma's only partner is alpha.
    EXPECT_EQ(heapNames(), (QStringList{"alpha"}));
    EXPECT_EQ(folderRowNamed("gamma").count, 2u);
}

TEST_F(PickersTest, SortTypesAndDirectionsOrderBothLists) {
    // Each case sets a sort type and a direction and lists the expected order of the folders and
    // of alpha's partners.
    struct Case {
        Settings::SortType type;
        Settings::SortDirection direction;
        QStringList folders;
        QStringList heaps;
    };
    // The direction reads differently per key. For sizes, Descending puts the largest first; for
    // names and paths it gives A to Z; Type orders these folders like Size. TotalSize ascending
    // gives beta.old 3001, gamma 5000, alpha 6001. Path gives the same order as Name because all
    // three folders sit directly under the scanned root.
    const std::vector<Case> cases = {
        {Settings::SortTypeSize,
         Settings::SortDirectionDescending,
         {"alpha", "gamma", "beta.old"},
         {"gamma", "beta.old"}},
        {Settings::SortTypeTotalSize,
         Settings::SortDirectionAscending,
         {"beta.old", "gamma", "alpha"},
         {"beta.old", "gamma"}},
        {Settings::SortTypeType,
         Settings::SortDirectionDescending,
         {"alpha", "gamma", "beta.old"},
         {"gamma", "beta.old"}},
        {Settings::SortTypeName,
         Settings::SortDirectionDescending,
         {"alpha", "beta.old", "gamma"},
         {"beta.old", "gamma"}},
        {Settings::SortTypeName,
         Settings::SortDirectionAscending,
         {"gamma", "beta.old", "alpha"},
         {"gamma", "beta.old"}},
        {Settings::SortTypePath,
         Settings::SortDirectionDescending,
         {"alpha", "beta.old", "gamma"},
         {"beta.old", "gamma"}},
        {Settings::SortTypePath,
         Settings::SortDirectionAscending,
         {"gamma", "beta.old", "alpha"},
         {"gamma", "beta.old"}},
    };
    for (const Case& c : cases) {
        Settings::setSortType(c.type);
        Settings::setSortDirection(c.direction);
        // The notification re-sorts both lists right away: the checks follow without settle().
        AppNotification::CreateSortingTypeChangedNotification();
        EXPECT_EQ(folderNames(), c.folders) << c.type << "/" << c.direction;
        EXPECT_EQ(heapNames(), c.heaps) << c.type << "/" << c.direction;
        // The chosen rows stay chosen whatever the order.
        EXPECT_EQ(markedName(folders().workingArray()), "alpha");
        EXPECT_EQ(markedName(heaps().workingArray()), "gamma");
    }
    // Count: alpha shares three copies, the others two.
    Settings::setSortType(Settings::SortTypeCount);
    Settings::setSortDirection(Settings::SortDirectionDescending);
    AppNotification::CreateSortingTypeChangedNotification();
    EXPECT_EQ(folderNames().first(), "alpha");
    Settings::setSortDirection(Settings::SortDirectionAscending);
    AppNotification::CreateSortingTypeChangedNotification();
    EXPECT_EQ(folderNames().last(), "alpha");
}

TEST_F(PickersTest, RowsWithEqualKeysKeepTheirOrderAcrossRebuilds) {
    // beta and gamma both share two copies: sorted by count they tie.
    Settings::setSortType(Settings::SortTypeCount);
    AppNotification::CreateSortingTypeChangedNotification();
    // recreateTrueArrayWithSearchKey with an empty key rebuilds the whole list with no filter.
    // Each of the five rebuilds must give the first order again.
    const QStringList first = folderNames();
    for (int i = 0; i < 5; ++i) {
        folders().recreateTrueArrayWithSearchKey(QString());
        EXPECT_EQ(folderNames(), first);
    }
    // The same holds for the pure sort on rows with equal keys.
    std::vector<PickerRow> rows(4);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto facts = std::make_shared<PickerFolderFacts>();
        facts->displayName = QString::number(i);
        rows[i].facts = facts;
        rows[i].count = i % 2;
    }
    PickerRows::sortRows(rows, Settings::SortTypeCount, Settings::SortDirectionDescending);
    EXPECT_EQ(namesOf(rows), (QStringList{"1", "3", "0", "2"}));

    // A long list is sorted in parts on several threads and merged: the order is still the
    // one a single stable sort by key, then path, gives (rows equal in both keep theirs).
    // Texts shorter and longer than four units, alike in their first four or only beyond,
    // with a nul, letters beyond ASCII and a pair of surrogates; paths that share the
    // scanned folder's.
    const QStringList names = {QString(),
                               QStringLiteral("a"),
                               QStringLiteral("ab"),
                               QStringLiteral("ab") + QChar(0),
                               QStringLiteral("abcd"),
                               QStringLiteral("abcde"),
                               QStringLiteral("abcd\u00e9"),
                               QStringLiteral("abce"),
                               QStringLiteral("\u00e9t\u00e9"),
                               QStringLiteral("\U0001F600 x"),
                               QStringLiteral("\uFFFDz"),
                               QStringLiteral("Z"),
                               QStringLiteral("10")};
    // Each key cycles with its own period. sortName runs over the 13 texts, and sortPath over 97
    // folders with é appended on every third index. The numbers come from a multiple of the index
    // taken modulo a small value: row 1 has count 7919 % 5 = 4, selectedCount 31 % 7 = 3 and
    // duplicateSize 104729 % 11 = 9. Display names are the unique indices, so comparing names
    // shows any change in order.
    std::vector<PickerRow> many(10000);
    for (size_t i = 0; i < many.size(); ++i) {
        auto facts = std::make_shared<PickerFolderFacts>();
        facts->displayName = QString::number(i);
        facts->sortName = names.at(qsizetype(i % 13));
        facts->sortPath = QStringLiteral("/scanned/f") + QString::number(i % 97) +
                          (i % 3 == 0 ? QStringLiteral("\u00e9") : QString());
        many[i].facts = facts;
        many[i].count = (i * 7919) % 5;
        many[i].selectedCount = (i * 31) % 7;
        many[i].duplicateSize = (i * 104729) % 11;
    }
    // Each sort type's key, numbers largest first with direction 1, texts A to Z; ties by
    // path either way. Types outside 0-6 keep the order.
    const auto number = [](uint64_t PickerRow::*field) {
        return [field](const PickerRow& row) { return row.*field; };
    };
    // A type has a number key, a text key or neither. With neither, the expected order is the
    // input order, untouched.
    struct Type {
        int type;
        std::function<uint64_t(const PickerRow&)> number;
        QString PickerFolderFacts::*text;
    };
    const std::vector<Type> types = {
        {Settings::SortTypeSize, number(&PickerRow::duplicateSize), nullptr},
        {Settings::SortTypeTotalSize, number(&PickerRow::duplicateSize), nullptr},
        {Settings::SortTypeType, number(&PickerRow::duplicateSize), nullptr},
        {Settings::SortTypeName, nullptr, &PickerFolderFacts::sortName},
        {Settings::SortTypeCount, number(&PickerRow::count), nullptr},
        {Settings::SortTypeSelected, number(&PickerRow::selectedCount), nullptr},
        {Settings::SortTypePath, nullptr, &PickerFolderFacts::sortPath},
        {7, nullptr, nullptr},
    };
    for (const Type& type : types)
        for (const int direction :
             {Settings::SortDirectionDescending, Settings::SortDirectionAscending}) {
            std::vector<PickerRow> expected = many;
            // When one is true, the comparator puts smaller texts and larger numbers first;
            // otherwise both flip. The path tie-break always runs A to Z, and rows equal in key
            // and path keep their input order through stable_sort. QString's operator< compares
            // UTF-16 code units, so the surrogate pair of U+1F600 sorts before U+FFFD, and "ab"
            // sorts before "ab" followed by a nul.
            const bool one = direction == 1;
            if (type.number || type.text)
                std::stable_sort(
                    expected.begin(), expected.end(), [&](const PickerRow& a, const PickerRow& b) {
                        if (type.text && (*a.facts).*type.text != (*b.facts).*type.text)
                            return ((*a.facts).*type.text < (*b.facts).*type.text) == one;
                        if (type.number && type.number(a) != type.number(b))
                            return (type.number(a) > type.number(b)) == one;
                        return a.facts->sortPath < b.facts->sortPath;
                    });
            std::vector<PickerRow> sorted = many;
            // sortRows must reproduce exactly this order for every type and both directions,
            // including type 7, which expects no reordering at all.
            PickerRows::sortRows(sorted, type.type, direction);
            EXPECT_EQ(namesOf(sorted), namesOf(expected))
                << "type " << type.type << ", direction " << direction;
        }
}

TEST_F(PickersTest, SelectionIsFoundAgainThroughTheRememberedFolderAfterRowsMove) {
    // Sorting by selected count makes rows move as soon as selections change, which is the
    // situation this test needs.
    Settings::setSortType(Settings::SortTypeSelected);
    AppNotification::CreateSortingTypeChangedNotification();
    chooseFolder("beta.old");
    // Choosing a row also records its folder as the main folder in CategoryStateManager. After a
    // rebuild, the choice is found again through that folder pointer, not through the old row
    // index.
    EXPECT_EQ(CategoryStateManager::sharedManager().mainFolderItem()->getFolderSystemItem(),
              folderRowNamed("beta.old").folder);
    // Baseline for counting the rebuilds the batch below causes.
    const int rebuilds = folders().rebuildCount();
    // Select gamma's two copies in one batch elsewhere: gamma moves to the top.
    DuplicatesGroup::BeginSelectionGroup();
    copy("gamma/b.bin")->selectItemForced(false);
    copy("gamma/c.bin")->selectItemForced(false);
    DuplicatesGroup::EndSelectionGroup();
    // The rebuild is queued, so the checks below only hold once the event loop has run.
    settle();
    // gamma now has 2 selected copies and the others 0, so it tops the descending Selected order
    // and beta.old moves down one row.
    EXPECT_EQ(folderNames().first(), "gamma");
    EXPECT_EQ(markedName(folders().workingArray()), "beta.old");
    // selectedFolderIndex follows the moved row instead of keeping the old index.
    EXPECT_EQ(folders().selectedFolderIndex(), folderRow("beta.old"));
    // One rebuild for the whole batch.
    EXPECT_EQ(folders().rebuildCount(), rebuilds + 1);
    EXPECT_EQ(folderRowNamed("gamma").selectedCount, 2u);
    // alpha's similar folders hold them: they show as similar selected there.
    EXPECT_EQ(folderRowNamed("alpha").similarSelectedCount, 2u);
}

TEST_F(PickersTest, ChoosingARowRightAfterASelectionCountsTheNewSelection) {
    chooseFolder("beta.old");
    // Chosen before the queued rebuild runs, the rows still show the copy just selected.
    ASSERT_TRUE(copy("gamma/b.bin")->selectItemForced(false));
    // The press comes before settle(), so the queued rebuild has not run yet. The press itself
    // recounts: gamma shows 1 selected, and alpha, whose partner gamma holds that copy, shows 1
    // similar selected.
    folders().pressedRowByIndex(folderRow("alpha"));
    EXPECT_EQ(folderRowNamed("gamma").selectedCount, 1u);
    EXPECT_EQ(folderRowNamed("alpha").similarSelectedCount, 1u);
    EXPECT_EQ(markedName(folders().workingArray()), "alpha");
    // Inside a batch, whose notification comes only at its end, the same.
    DuplicatesGroup::BeginSelectionGroup();
    ASSERT_TRUE(copy("gamma/c.bin")->selectItemForced(false));
    // gamma/c's selection is only announced at EndSelectionGroup, yet pressing gamma already
    // counts it: 2 selected.
    folders().pressedRowByIndex(folderRow("gamma"));
    EXPECT_EQ(folderRowNamed("gamma").selectedCount, 2u);
    DuplicatesGroup::EndSelectionGroup();
    // Choosing again with nothing changed keeps the numbers and moves the mark.
    settle();
    // After settle the counts are already current, so pressing beta.old changes only the mark and
    // the index.
    folders().pressedRowByIndex(folderRow("beta.old"));
    EXPECT_EQ(folderRowNamed("gamma").selectedCount, 2u);
    EXPECT_EQ(folderRowNamed("alpha").similarSelectedCount, 2u);
    EXPECT_EQ(markedName(folders().workingArray()), "beta.old");
    EXPECT_EQ(folders().selectedFolderIndex(), folderRow("beta.old"));
}

TEST_F(PickersTest, TheTableFollowsTheMarkedRowAsTheChoiceMoves) {
    // The model's selected flags, the list's markedRow, the table's selection model and the
    // checkbox overlay each record the choice separately. Each press must leave all four in step.
    PickerList& list = *folders().list();
    // beta.old is pressed twice, to show that pressing the row already marked still leaves exactly
    // one row selected.
    for (const char* name : {"gamma", "beta.old", "beta.old", "alpha"}) {
        SCOPED_TRACE(name);
        folders().pressedRowByIndex(folderRow(name));
        const int marked = folderRow(name);
        ASSERT_EQ(list.markedRow(), marked);
        for (std::size_t i = 0; i < list.model()->rows().size(); ++i)
            EXPECT_EQ(list.model()->rows()[i].selected, int(i) == marked) << i;
        const QModelIndexList chosen = list.table()->selectionModel()->selectedRows();
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen.first().row(), marked);
        EXPECT_TRUE(list.checkbox()->isVisibleTo(list.table()));
        // The checkbox widget sits over the marked row, at the rect the cell view computes for
        // that row.
        EXPECT_EQ(list.checkbox()->geometry(), list.cellView()->checkboxRect(marked).toRect());
    }
}

// For each entry, factsOfAll must give what factsOf gives for that folder alone, and the output
// order must equal the input order.
TEST(PickerRowsTest, FactsOfManyFoldersAreReadTogetherInTheirOrder) {
    // More folders than one thread's share, names of every kind, and a null entry.
    auto tree = ScanTree::create();
    VolumeSystemItem* root = VolumeSystemItem::initWithPath(*tree, "/tmp/scanned", 0, 0);
    std::vector<const FolderSystemItem*> folders;
    // 12 parents with 100 children each make 1200 folders; every name with i % 10 == 3 uses raw
    // bytes.
    for (int top = 0; top < 12; ++top) {
        FolderSystemItem* parent = FolderSystemItem::initWithPathSize(
            *tree, "Top " + QByteArray::number(top), root, 0, false, 0, false, 0);
        for (int i = 0; i < 100; ++i) {
            QByteArray name = "Folder." + QByteArray::number(i);
            if (i % 10 == 3)
                name = "caf\xc3\xa9 \xff" + QByteArray::number(i); // invalid UTF-8 too
            folders.push_back(
                FolderSystemItem::initWithPathSize(*tree, name, parent, 0, false, 0, false, 0));
        }
    }
    // Inserting nullptr at 500 makes 1201 entries and shifts every later folder by one. A result
    // that dropped the null entry would be misaligned from there on.
    folders.insert(folders.begin() + 500, nullptr);
    const auto all = PickerRows::factsOfAll(folders);
    ASSERT_EQ(all.size(), folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const PickerFolderFacts one = PickerRows::factsOf(folders[i]);
        // A null folder still yields a facts object, not a null pointer.
        ASSERT_TRUE(all[i]) << i;
        EXPECT_EQ(all[i]->path, one.path) << i;
        EXPECT_EQ(all[i]->displayName, one.displayName) << i;
        EXPECT_EQ(all[i]->sortName, one.sortName) << i;
        EXPECT_EQ(all[i]->sortPath, one.sortPath) << i;
        EXPECT_EQ(all[i]->childCount, one.childCount) << i;
        if (folders[i]) {
            EXPECT_EQ(one.displayName, folders[i]->displayName()) << i;
        }
    }
    EXPECT_EQ(all[0]->displayName, "Folder.0");
    // The path joins the volume path and each ancestor's name with '/'.
    EXPECT_EQ(all[0]->path, "/tmp/scanned/Top 0/Folder.0");
    EXPECT_TRUE(all[500]->path.isEmpty());
    // An empty input gives an empty result.
    EXPECT_TRUE(PickerRows::factsOfAll({}).empty());
}

TEST(PickerListModelTest, RowsThatDifferOnlyInTheirMarkAreMarkedInPlace) {
    // Three rows, the first marked; each case hands in the same rows changed in one way.
    const auto rowsOf = [] {
        std::vector<PickerRow> rows(3);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto facts = std::make_shared<PickerFolderFacts>();
            facts->displayName = QStringLiteral("folder %1").arg(i);
            rows[i].facts = std::move(facts);
            rows[i].count = 2 + i;
            rows[i].selectedCount = i;
            rows[i].duplicateSize = 1000 * (i + 1);
            rows[i].similarSelectedPending = std::make_shared<PickerRow::PendingCount>();
            rows[i].similarSelectedPending->value = 7;
        }
        rows[0].selected = true;
        return rows;
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<PickerRow>&)> change;
        bool inPlace;
    };
    // The update stays in place only when the mark moves, when nothing changes, or when a count is
    // filled into the caller's own copy. Any other difference makes the model reset, even facts
    // that are equal in content but a new object, or a new pending object.
    const std::vector<Case> cases = {
        {"the mark moves", [](auto& rows) { rows[0].selected = false, rows[2].selected = true; },
         true},
        {"nothing changes", [](auto&) {}, true},
        {"the rows' own copy made a count",
         [](auto& rows) { PickerRows::fillSimilarSelectedCount(rows[2]); }, true},
        {"a count", [](auto& rows) { rows[1].count = 9; }, false},
        {"a selected count", [](auto& rows) { rows[2].selectedCount = 9; }, false},
        {"a size", [](auto& rows) { rows[0].duplicateSize = 9; }, false},
        {"other facts",
         [](auto& rows) { rows[1].facts = std::make_shared<PickerFolderFacts>(*rows[1].facts); },
         false},
        {"a folder", [](auto& rows) { rows[2].folder = reinterpret_cast<FolderSystemItem*>(8); },
         false},
        {"a new pending count",
         [](auto& rows) {
             rows[1].similarSelectedPending = std::make_shared<PickerRow::PendingCount>();
         },
         false},
        {"a made similar count",
         [](auto& rows) {
             rows[1].similarSelectedPending.reset();
             rows[1].similarSelectedCount = 3;
         },
         false},
        {"two rows swap", [](auto& rows) { std::swap(rows[1], rows[2]); }, false},
        {"a row less", [](auto& rows) { rows.pop_back(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickerListModel model;
        // Warning mode reports model inconsistencies without aborting, so every case runs to its
        // end.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        std::vector<PickerRow> rows = rowsOf();
        model.setRows(rows);
        // A row read from the model has its similar selections counted there.
        ASSERT_EQ(model.row(1)->similarSelectedCount, 7u);
        c.change(rows);
        // The spies are made after the first setRows, so they count only the second call's
        // signals.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setRows(rows);
        EXPECT_EQ(resets.size(), c.inPlace ? 0 : 1);
        ASSERT_EQ(model.rows().size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const PickerRow& shown = *model.row(int(i));
            EXPECT_EQ(shown.selected, rows[i].selected) << i;
            EXPECT_EQ(shown.facts, rows[i].facts) << i;
            EXPECT_EQ(shown.folder, rows[i].folder) << i;
            EXPECT_EQ(shown.count, rows[i].count) << i;
            EXPECT_EQ(shown.selectedCount, rows[i].selectedCount) << i;
            EXPECT_EQ(shown.duplicateSize, rows[i].duplicateSize) << i;
            // The expected similar count comes from filling a copy of the handed-in row, so a row
            // whose pending count stands expects 7.
            PickerRow counted = rows[i];
            PickerRows::fillSimilarSelectedCount(counted);
            EXPECT_EQ(shown.similarSelectedCount, counted.similarSelectedCount) << i;
        }
        // Each dataChanged signal must cover a single row, with the top-left index equal to the
        // bottom-right one. When the mark moved from row 0 to row 2, exactly those two rows are
        // told; when nothing moved, none are.
        if (c.inPlace) {
            // Only the rows whose mark changed are told to the views.
            QList<int> told;
            for (const QList<QVariant>& signal : changes) {
                EXPECT_EQ(signal.at(0).toModelIndex(), signal.at(1).toModelIndex());
                told << signal.at(0).toModelIndex().row();
            }
            std::sort(told.begin(), told.end());
            EXPECT_EQ(told, rows[2].selected ? QList<int>({0, 2}) : QList<int>());
        }
    }
}

TEST_F(PickersTest, SearchWithoutMatchEmptiesTheMiddleAndClearingChoosesNothingAnew) {
    chooseFolder("beta.old");
    // beta.old's only partner is alpha.
    ASSERT_EQ(shownSecondFolder(), "alpha");
    // The filter is applied by controlTextDidChange, which is called here after setText.
    folders().searchTextField()->setText(QStringLiteral("zzz"));
    folders().controlTextDidChange();
    EXPECT_TRUE(folderNames().isEmpty());
    EXPECT_FALSE(folders().noFolderFoundLabel()->isHidden());
    EXPECT_FALSE(folders().clearSearchTextButton()->isHidden());
    // With no folder left, the similar-folder list empties as well.
    EXPECT_TRUE(heaps().workingArray().empty());

    // Clearing empties the field and rebuilds the list with no filter, which hides the label and
    // the clear button again.
    folders().clearSearchTextPressed();
    EXPECT_EQ(folderNames().size(), 3);
    EXPECT_TRUE(folders().noFolderFoundLabel()->isHidden());
    EXPECT_TRUE(folders().clearSearchTextButton()->isHidden());
    // The last chosen folder is marked again, but the similar folders stay empty.
    EXPECT_EQ(markedName(folders().workingArray()), "beta.old");
    EXPECT_TRUE(heaps().workingArray().empty());

    // A part of the name, in any case, matches; the path does not.
    folders().searchTextField()->setText(QStringLiteral("AMM"));
    folders().controlTextDidChange();
    EXPECT_EQ(folderNames(), (QStringList{"gamma"}));
    EXPECT_EQ(shownSecondFolder(), "alpha");
    // The scanned root's own name appears in every folder's path but in no folder's name, so
    // finding nothing shows that only names are searched.
    folders().searchTextField()->setText(QFileInfo(QFile::decodeName(root())).fileName());
    folders().controlTextDidChange();
    EXPECT_TRUE(folderNames().isEmpty());
}

TEST_F(PickersTest, KeysMoveThroughBothListsAndStopAtTheEnds) {
    // Keys go to the active table, so the focus is put on the folder table first.
    folders().list()->table()->setFocus();
    ASSERT_TRUE(folders().isTableViewActive());
    pressKey(125); // Down
    EXPECT_EQ(markedName(folders().workingArray()), "gamma");
    // With the Option mask, 125 reaches beta.old, the last row.
    pressKey(125, KeyEvent::OptionKeyMask);
    EXPECT_EQ(markedName(folders().workingArray()), "beta.old");
    pressKey(125); // on the last row: nothing
    EXPECT_EQ(markedName(folders().workingArray()), "beta.old");
    // With Option, 126 goes from beta.old straight to alpha, two rows up; plain 126 on the first
    // row then does nothing.
    pressKey(126, KeyEvent::OptionKeyMask);
    EXPECT_EQ(markedName(folders().workingArray()), "alpha");
    pressKey(126);
    EXPECT_EQ(markedName(folders().workingArray()), "alpha");

    // Right hands the focus to the similar folders, 10 ms later.
    pressKey(124);
    // The focus moves after a delay, so the test polls instead of checking at once.
    ASSERT_TRUE(TestSupport::waitFor([&] { return heaps().isTableViewActive(); }));
    pressKey(125);
    // alpha's partners are gamma then beta.old: 125 moves to beta.old, and a second press at the
    // end changes nothing.
    EXPECT_EQ(shownSecondFolder(), "beta.old");
    pressKey(125);
    EXPECT_EQ(shownSecondFolder(), "beta.old");
    pressKey(126, KeyEvent::OptionKeyMask);
    EXPECT_EQ(shownSecondFolder(), "gamma");
    // Command with Down walks the folders while the similar folders keep the focus.
    pressKey(125, KeyEvent::CommandKeyMask);
    // Command with 125 moves the folder from alpha to gamma, whose partner list is just alpha; the
    // focus is polled again afterwards.
    EXPECT_EQ(markedName(folders().workingArray()), "gamma");
    EXPECT_EQ(heapNames(), (QStringList{"alpha"}));
    ASSERT_TRUE(TestSupport::waitFor([&] { return heaps().isTableViewActive(); }));
    // Left goes back to the folders.
    pressKey(123);
    ASSERT_TRUE(TestSupport::waitFor([&] { return folders().isTableViewActive(); }));
}

TEST_F(PickersTest, EmptyHeapsListChoosesNothing) {
    std::shared_ptr<DuplicatesHeap> told = heaps().selectedHeapItem();
    // An empty array must leave no heap chosen, and arrow keys on the empty table must neither
    // choose one nor show the checkbox.
    heaps().setHeapsArray({});
    EXPECT_TRUE(heaps().workingArray().empty());
    EXPECT_FALSE(heaps().selectedHeapItem());
    heaps().list()->table()->setFocus();
    pressKey(126);
    pressKey(125);
    EXPECT_FALSE(heaps().selectedHeapItem());
    EXPECT_FALSE(heaps().list()->checkbox()->isVisible());
}

TEST_F(PickersTest, ShowSimilarFoldersSwapsTheTwoFolders) {
    // Right-clicking the centre of beta.old's row opens the menu for that row; its first item
    // names alpha, the chosen folder.
    chooseHeap("beta.old");
    QMenu* menu = heaps().contextMenuRequested(
        heaps()
            .list()
            ->table()
            ->visualRect(heaps().list()->model()->index(heapRow("beta.old")))
            .center());
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu), (QStringList{"Select All Duplicates Common with \"alpha\"",
                                         "Show Similar Folders for \"beta.old\"", "-",
                                         "Add \"beta.old\" to Skip List", "-",
                                         "Show in File Manager", "Properties"}));
    // Triggering the item makes beta.old the chosen folder. Its partner list is then just alpha,
    // which also becomes the shown partner.
    actionNamed(menu, "Show Similar Folders for \"beta.old\"")->trigger();
    menu->close();
    EXPECT_EQ(markedName(folders().workingArray()), "beta.old");
    EXPECT_EQ(heapNames(), (QStringList{"alpha"}));
    EXPECT_EQ(shownSecondFolder(), "alpha");

    // A folder chosen by a click forgets the remembered similar folder: the first row.
    chooseFolder("alpha");
    EXPECT_EQ(shownSecondFolder(), "gamma");
}

TEST_F(PickersTest, ComingBackToSimilarsChoosesTheRememberedFolders) {
    chooseFolder("beta.old");
    chooseHeap("alpha");
    // The switch to the overview runs on the animation clock. Advancing it 1500 ms and processing
    // events completes the switch and removes the pickers.
    screen->pressOverviewButton();
    AnimationClock::instance().advance(1500);
    QCoreApplication::processEvents();
    ASSERT_FALSE(screen->folderPickerVC());
    // Coming back through the toolbar's heaps button builds new pickers; 1000 ms on the clock
    // finishes that transition.
    screen->duplicatesToolbar()->heapsButtonPressed(screen->duplicatesToolbar()->heapsButton());
    AnimationClock::instance().advance(1000);
    ASSERT_TRUE(screen->folderPickerVC());
    // The new pickers choose beta.old and alpha again, not their first rows (alpha and gamma).
    EXPECT_EQ(markedName(folders().workingArray()), "beta.old");
    EXPECT_EQ(shownSecondFolder(), "alpha");
}

TEST_F(PickersTest, WholeFolderCheckBoxUnderTheGuard) {
    // With removing all copies disallowed, a copy can be selected only while another copy of its
    // group stays unselected.
    Settings::setAllowRemovingAllDuplicateCopies(false);
    // alpha: every copy may be selected.
    EXPECT_EQ(folders().checkboxLookForRow(folderRow("alpha")).image, "checkbox0");
    folders().checkBoxForSelectedFolderPressed();
    settle();
    // All three shared copies are taken, so the look is full (checkbox1) and the tooltip turns to
    // deselecting.
    EXPECT_EQ(folderRowNamed("alpha").selectedCount, 3u);
    PickerCheckboxLook look = folders().checkboxLookForRow(folderRow("alpha"));
    EXPECT_EQ(look.state, 1);
    EXPECT_EQ(look.alternateImage, "checkbox1");
    EXPECT_EQ(look.toolTip, "Deselect all duplicates common with similar folders");

    // beta.old: a is its group's last copy now, b is not: a click takes b only.
    chooseFolder("beta.old");
    // a exists only in alpha and beta.old, and alpha's copy is selected, so beta.old's a is the
    // last unselected copy and is refused. b still has gamma's copy unselected, so it is taken,
    // which gives the partial look.
    folders().checkBoxForSelectedFolderPressed();
    settle();
    EXPECT_FALSE(copy("beta.old/a.bin")->isSelected());
    EXPECT_TRUE(copy("beta.old/b.bin")->isSelected());
    look = folders().checkboxLookForRow(folderRow("beta.old"));
    EXPECT_EQ(look.state, 1);
    EXPECT_EQ(look.alternateImage, "checkbox-");

    // gamma holds only last copies: the refused box opens the popup and selects nothing.
    chooseFolder("gamma");
    // gamma's b is now selected in alpha and beta.old, and its c in alpha, so both of gamma's
    // copies are last copies.
    look = folders().checkboxLookForRow(folderRow("gamma"));
    EXPECT_EQ(look.action, PickerCheckboxAction::LastCopy);
    EXPECT_EQ(look.image, "checkbox_LastCopy");
    ASSERT_FALSE(AllowRemovingAllCopiesWC::existingController() &&
                 AllowRemovingAllCopiesWC::existingController()->isVisible());
    folders().checkBoxForSelectedFolderPressed();
    settle();
    auto* popup = AllowRemovingAllCopiesWC::existingController();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    popup->close();
    AnimationClock::instance().advance(AllowRemovingAllCopiesWC::kReopenGuardMs);
    EXPECT_EQ(folderRowNamed("gamma").selectedCount, 0u);
    // Its menu has no select item: it starts with the separator.
    QMenu* menu = folders().buildContextMenuForRow(folderRow("gamma"));
    EXPECT_TRUE(menu->actions().first()->isSeparator());

    // A partly selected folder's click deselects every shared copy.
    chooseFolder("beta.old");
    // beta.old holds b selected out of a and b. It is partly selected, so the click deselects
    // instead of selecting the rest.
    folders().checkBoxForSelectedFolderPressed();
    settle();
    EXPECT_FALSE(copy("beta.old/b.bin")->isSelected());
    EXPECT_EQ(folders().checkboxLookForRow(folderRow("beta.old")).state, 0);

    // Deselect All: every listed folder's copies.
    EXPECT_TRUE(folders().isAnyDuplicatesForDeselect());
    folders().deselectAll();
    settle();
    EXPECT_FALSE(folders().isAnyDuplicatesForDeselect());
    EXPECT_FALSE(copy("alpha/a.bin")->isSelected());
}

TEST_F(PickersTest, LastCopiesQuestionCancelRestoresTheBoxAndOkSelectsThem) {
    // Removal is allowed and the question is on: last copies can be taken, but only after the
    // alert.
    Settings::setAllowRemovingAllDuplicateCopies(true);
    Settings::setShowRemoveLastInHeapsMessage(true);
    chooseFolder("alpha");
    folders().checkBoxForSelectedFolderPressed();
    settle();
    // Each of alpha's copies has another copy elsewhere, so selecting them asks nothing.
    ASSERT_FALSE(folders().lastCopiesAlert()); // alpha holds no last copy
    chooseFolder("gamma");
    PickerCheckboxLook look = folders().checkboxLookForRow(folderRow("gamma"));
    // After alpha's selection, gamma's c is the only unselected copy of c, so gamma's box turns
    // red; b still has beta.old's copy beside it.
    EXPECT_EQ(look.image, "checkbox0_red");
    EXPECT_EQ(look.alternateImage, "checkbox1_red");

    folders().checkBoxForSelectedFolderPressed();
    QMessageBox* alert = folders().lastCopiesAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Attention");
    EXPECT_EQ(alert->informativeText(),
              "You are selecting the last copies of duplicates in the folder \"gamma\" "
              "including the original ones.");
    EXPECT_EQ(alert->checkBox()->text(), "Do not show this message again");
    ASSERT_TRUE(alert->defaultButton());
    EXPECT_EQ(alert->defaultButton()->text(), "Cancel") << "Return never lets the last copies go";
    // Cancel with the suppress box checked leaves the question on, so the suppress choice is saved
    // only together with OK.
    answer(alert, "Cancel", true);
    settle();
    // Cancel takes nothing, not even gamma's b, which is not a last copy.
    EXPECT_EQ(folders().list()->checkbox()->state(), 0);
    EXPECT_FALSE(copy("gamma/b.bin")->isSelected());
    EXPECT_TRUE(Settings::showRemoveLastInHeapsMessage());

    folders().checkBoxForSelectedFolderPressed();
    // OK with suppress checked takes both of gamma's shared copies and turns the question off.
    answer(folders().lastCopiesAlert(), "OK", true);
    settle();
    EXPECT_TRUE(copy("gamma/b.bin")->isSelected());
    EXPECT_TRUE(copy("gamma/c.bin")->isSelected());
    EXPECT_FALSE(Settings::showRemoveLastInHeapsMessage());
    look = folders().checkboxLookForRow(folderRow("gamma"));
    EXPECT_EQ(look.state, 1);
    EXPECT_EQ(look.image, "checkbox0_red");
    EXPECT_EQ(look.alternateImage, "checkbox1_red");
}

TEST_F(PickersTest, HeapCheckBoxStatesUnderTheGuard) {
    Settings::setAllowRemovingAllDuplicateCopies(false);
    // alpha's own copies selected, then beta's shared copies from alpha's similar folders.
    folders().checkBoxForSelectedFolderPressed();
    settle();
    chooseHeap("beta.old");
    // From alpha, beta.old's shared copies (a, b) are still unselected: plain box, with a tooltip
    // that names alpha.
    EXPECT_EQ(heaps().checkboxLookForRow(heapRow("beta.old")).image, "checkbox0");
    EXPECT_EQ(heaps().checkboxLookForRow(heapRow("beta.old")).toolTip,
              "Select all duplicates common with \"alpha\"");
    // The heap box acts on beta.old's copies of what it shares with alpha.
    heaps().checkBoxForSelectedFolderPressed();
    settle();
    // a was the last unselected copy of its group: refused; b taken.
    PickerCheckboxLook look = heaps().checkboxLookForRow(heapRow("beta.old"));
    EXPECT_EQ(look.state, 1);
    EXPECT_EQ(look.alternateImage, "checkbox-");
    EXPECT_EQ(look.toolTip, "Deselect all duplicates common with \"alpha\"");
    // gamma now holds the last copies of b and c.
    look = heaps().checkboxLookForRow(heapRow("gamma"));
    EXPECT_EQ(look.action, PickerCheckboxAction::LastCopy);
    EXPECT_EQ(look.image, "checkbox_LastCopy");
    // From beta, alpha's shared copies are all selected: the full look.
    chooseFolder("beta.old");
    // From beta.old, alpha is the partner, and alpha's copies of a and b were selected at the
    // start.
    look = heaps().checkboxLookForRow(heapRow("alpha"));
    EXPECT_EQ(look.state, 1);
    EXPECT_EQ(look.image, "checkbox0");
    EXPECT_EQ(look.alternateImage, "checkbox1");
}

TEST_F(PickersTest, HeapLastCopiesQuestion) {
    Settings::setAllowRemovingAllDuplicateCopies(true);
    Settings::setShowRemoveLastInHeapsMessage(true);
    // With alpha/c selected, gamma's c becomes the only unselected copy of c, while gamma's b
    // still has beta.old's copy beside it.
    copy("alpha/c.bin")->selectItemForced(false);
    settle();
    chooseHeap("gamma"); // gamma/c is now the last copy of c
    heaps().checkBoxForSelectedFolderPressed();
    // Cancel with the suppress box unchecked: the box goes back to 0 and c stays unselected.
    answer(heaps().lastCopiesAlert(), "Cancel", false);
    settle();
    EXPECT_EQ(heaps().list()->checkbox()->state(), 0);
    EXPECT_FALSE(copy("gamma/c.bin")->isSelected());
    heaps().checkBoxForSelectedFolderPressed();
    // OK takes both shared copies; the suppress box is unchecked, so the question stays on.
    answer(heaps().lastCopiesAlert(), "OK", false);
    settle();
    EXPECT_TRUE(copy("gamma/c.bin")->isSelected());
    EXPECT_TRUE(copy("gamma/b.bin")->isSelected());
    EXPECT_TRUE(Settings::showRemoveLastInHeapsMessage());
}

TEST_F(PickersTest, NoMenuWhileTheReviewPanelIsOpen) {
    // While the selected-files panel is open, a right-click on either list returns no menu and
    // does not choose row 1.
    screen->openSelectedFilesView();
    const QPoint at =
        folders().list()->table()->visualRect(folders().list()->model()->index(1)).center();
    EXPECT_FALSE(folders().contextMenuRequested(at));
    EXPECT_FALSE(heaps().contextMenuRequested(at));
    EXPECT_EQ(markedName(folders().workingArray()), "alpha");
}

TEST_F(PickersTest, RightClickBelowTheRowsChangesNothing) {
    // y = 1000 lies below the three rows: no menu is returned, the shared context menu is left
    // empty and the choice stays on alpha.
    EXPECT_FALSE(folders().contextMenuRequested(QPoint(10, 1000)));
    EXPECT_TRUE(folders().contextMenu()->actions().isEmpty());
    EXPECT_EQ(markedName(folders().workingArray()), "alpha");
}

TEST_F(PickersTest, SkipListTakesAFolderWithADotAsAFolderAndDropsItsCopies) {
    // Both lists start empty, so the check below sees only the added entry.
    Settings::setExcludeFolders({});
    Settings::setExcludeFiles({});
    const int row = folderRow("beta.old");
    QMenu* menu = folders().contextMenuRequested(
        folders().list()->table()->visualRect(folders().list()->model()->index(row)).center());
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu), (QStringList{"Select All Duplicates Common with Similar Folders", "-",
                                         "Add \"beta.old\" to Skip List", "-",
                                         "Show in File Manager", "Properties"}));
    // The right-click itself chose beta.old, so the menu acts on that folder.
    EXPECT_EQ(markedName(folders().workingArray()), "beta.old");
    actionNamed(menu, "Add \"beta.old\" to Skip List")->trigger();
    menu->close();
    // The folder's full path goes to the folder list even though its name ends like a file
    // extension; the file list stays empty.
    EXPECT_EQ(Settings::excludeFolders(), QStringList{QFile::decodeName(root() + "/beta.old")});
    EXPECT_TRUE(Settings::excludeFiles().isEmpty());
    // The result lost beta.old: alpha and gamma still share b and c.
    ASSERT_TRUE(TestSupport::waitFor([&] { return folderNames().size() == 2; }));
    QStringList left = folderNames();
    left.sort();
    EXPECT_EQ(left, (QStringList{"alpha", "gamma"}));
}

TEST_F(PickersTest, RowTooltipsNameTheCountsAndFolders) {
    // Selected: a in alpha, b in beta.old and b in gamma.
    copy("alpha/a.bin")->selectItemForced(false);
    copy("beta.old/b.bin")->selectItemForced(false);
    copy("gamma/b.bin")->selectItemForced(false);
    settle();
    // alpha: a selected in it, b selected in two of its similar folders.
    FolderListCellView::Tips tips = folders().list()->cellView()->tipsFor(folderRowNamed("alpha"));
    // FileSize formats the 6001 bytes here too, so the test does not depend on the exact size
    // text.
    EXPECT_EQ(tips.size, FileSize::formatMemoryStringDot1(6001) +
                             " of common duplicates with similar folders");
    EXPECT_EQ(tips.count, "3 common duplicates with similar folders");
    EXPECT_EQ(tips.badge,
              "1 duplicate selected in \"alpha\"\n2 duplicates selected in similar folders");
    // From alpha, beta.old holds b selected; alpha holds a selected.
    tips =
        heaps().list()->cellView()->tipsFor(heaps().workingArray().at(size_t(heapRow("beta.old"))));
    EXPECT_EQ(tips.count, "2 common duplicates with \"alpha\"");
    EXPECT_EQ(tips.badge, "1 duplicate selected in \"beta.old\" that is common with similar "
                          "folder \"alpha\"\n1 common duplicate selected in similar folder "
                          "\"alpha\"");
    // No selection, no badge tip.
    PickerRow plain;
    // A default row has no counts; it borrows gamma's facts only so that names are present.
    plain.facts = folderRowNamed("gamma").facts;
    tips = folders().list()->cellView()->tipsFor(plain);
    EXPECT_TRUE(tips.badge.isEmpty());
}

TEST_F(PickersTest, ResultWithoutHeapsGoesToTheOverviewAndLetsTheListGoLater) {
    // Without alpha, beta.old and gamma share b only: no heap is left, copies are.
    DuplicatesManager::sharedManager().getOperationsManager().excludeItemsInFolderWithPath(
        root() + "/alpha");
    // QPointer turns null when the picker is deleted, so its lifetime can be checked without a
    // dangling pointer.
    QPointer<FolderPickerVC> picker = screen->folderPickerVC();
    ASSERT_TRUE(TestSupport::waitFor([&] { return screen->state() == 0; }));
    // The list that handled the change is still there while the swap runs.
    EXPECT_TRUE(picker);
    // Advancing the clock finishes the transition and the screen drops the picker; the object is
    // deleted only when deferred deletions are processed.
    AnimationClock::instance().advance(1500);
    EXPECT_FALSE(screen->folderPickerVC());
    // Let go, and gone with the next deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
}

TEST_F(PickersTest, EmptiedResultShowsTheCongratulations) {
    // Excluding the scanned root drops every copy.
    DuplicatesManager::sharedManager().getOperationsManager().excludeItemsInFolderWithPath(root());
    // The rebuilt result arrives later, so the congratulations controller is polled for.
    ASSERT_TRUE(TestSupport::waitFor([&] { return screen->congratulationsController(); }));
    EXPECT_TRUE(folderNames().isEmpty());
    EXPECT_FALSE(folders().noFolderFoundLabel()->isHidden());
    EXPECT_TRUE(heaps().workingArray().empty());
}

TEST(PickerCheckboxLooksTest, TheTenLooksOfTheFolderBoxAndTheLink) {
    struct Case {
        bool allow;
        uint64_t s;
        bool last;
        uint64_t full;
        bool selectable;
        int state;
        QString image;
        QString alternate;
        PickerCheckboxAction action;
    };
    using A = PickerCheckboxAction;
    // n = 4 throughout.
    const std::vector<Case> cases = {
        {true, 0, false, 0, true, 0, "checkbox0", "checkbox1", A::Toggle},
        {true, 0, true, 0, true, 0, "checkbox0_red", "checkbox1_red", A::Toggle},
        {true, 2, false, 0, true, 1, "checkbox0", "checkbox-", A::Toggle},
        {true, 2, false, 1, true, 1, "checkbox0_red", "checkbox-_red", A::Toggle},
        {true, 4, false, 0, true, 1, "checkbox0", "checkbox1", A::Toggle},
        {true, 4, false, 2, true, 1, "checkbox0_red", "checkbox1_red", A::Toggle},
        {false, 0, true, 0, true, 0, "checkbox0", "checkbox1", A::Toggle},
        {false, 0, true, 0, false, 0, "checkbox_LastCopy", "", A::LastCopy},
        {false, 2, true, 3, false, 1, "checkbox0", "checkbox-", A::Toggle},
        {false, 5, true, 3, false, 1, "checkbox0", "checkbox1", A::Toggle},
    };
    // State is 0 with nothing selected and 1 otherwise. The alternate image is partial while 0 < s
    // < 4 and full once s reaches 4 (s = 5 in the last case). With allow true, the images turn red
    // when last is set or full is nonzero; with allow false they never do. LastCopy appears only
    // when nothing is selected, last is set and the folder is not selectable.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        FolderCheckboxFacts facts;
        facts.count = 4;
        facts.selected = c.s;
        facts.allow = c.allow;
        facts.last = c.last;
        facts.full = c.full;
        facts.selectable = c.selectable;
        const PickerCheckboxLook look = PickerCheckbox::folderLook(facts);
        EXPECT_EQ(look.state, c.state) << i;
        EXPECT_EQ(look.image, c.image) << i;
        EXPECT_EQ(look.alternateImage, c.alternate) << i;
        EXPECT_EQ(look.action, c.action) << i;
        EXPECT_FALSE(look.trackingEnabled) << i;
        if (c.action == A::LastCopy)
            EXPECT_EQ(look.toolTip, "This folder has the last unselected copies of duplicates. "
                                    "If you want to select all copies change the option in "
                                    "Preferences.");
        else
            EXPECT_EQ(look.toolTip, c.state ? "Deselect all duplicates common with similar folders"
                                            : "Select all duplicates common with similar folders");
    }
    // A folder flagged duplicateFolder gets the link look whatever its selection count: its own
    // action, image and tooltip, tracking enabled and no alternate image.
    FolderCheckboxFacts folderCopy;
    folderCopy.duplicateFolder = true;
    folderCopy.selected = 3;
    const PickerCheckboxLook link = PickerCheckbox::folderLook(folderCopy);
    EXPECT_EQ(link.action, PickerCheckboxAction::DuplicateFolder);
    EXPECT_EQ(link.image, "link_folders");
    EXPECT_TRUE(link.alternateImage.isEmpty());
    EXPECT_TRUE(link.trackingEnabled);
    EXPECT_EQ(link.toolTip, "Open in Duplicate Folders");
}

} // namespace

// Row height is 48 throughout. Widths 400 and 260 keep the one-line layout, while 200 and 170
// stack it, so the switch lies between 260 and 200.
TEST(FolderListCellLayout, ANarrowRowGivesTheNameTheWholeFirstLine) {
    struct Case {
        qreal width;
        bool stacked;
    };
    for (const Case& c : {Case{400, false}, Case{260, false}, Case{200, true}, Case{170, true}}) {
        SCOPED_TRACE(c.width);
        const FolderListCellView::Layout l =
            FolderListCellView::layoutFor(QRectF(0, 0, c.width, 48), 39);
        EXPECT_EQ(l.stacked, c.stacked);
        // Nothing overlaps, and everything stays inside the row.
        for (const QRectF& text : {l.name, l.count})
            EXPECT_FALSE(text.intersects(l.size) || text.intersects(l.checkbox));
        EXPECT_LE(l.size.right(), l.checkbox.left());
        EXPECT_GE(l.name.left(), l.badge.right());
        if (c.stacked) {
            // The size shares the count's line; the name runs up to the checkbox.
            EXPECT_EQ(l.size.top(), l.count.top());
            // In the stacked layout, the name ends 8 units left of the checkbox.
            EXPECT_EQ(l.name.right(), l.checkbox.left() - 8);
        } else {
            EXPECT_GE(l.name.width(), 100);
        }
    }
    // At the lists' narrowest, the name has room for a word or two.
    EXPECT_GE(FolderListCellView::layoutFor(QRectF(0, 0, 200, 48), 39).name.width(), 110);
}

TEST_F(PickersTest, TheLastCopiesQuestionNamesAScannedTopFolderByItsName) {
    // alpha and gamma scanned as top folders of their own: their nodes keep whole paths.
    screen.reset();
    scanAndShowSimilars({root() + "/alpha", root() + "/gamma"});
    Settings::setAllowRemovingAllDuplicateCopies(true);
    Settings::setShowRemoveLastInHeapsMessage(true);
    const QStringList names = folderNames();
    // Top folders' display names may hold more than the last path part, so rows are found by their
    // suffix.
    const auto named = [&](const char* last) {
        const auto at = std::find_if(names.begin(), names.end(),
                                     [&](const QString& name) { return name.endsWith(last); });
        return at == names.end() ? QString() : *at;
    };
    ASSERT_FALSE(named("alpha").isEmpty()) << names.join(", ").toStdString();
    ASSERT_FALSE(named("gamma").isEmpty()) << names.join(", ").toStdString();
    // alpha's copies first: gamma's then are the last copies of their groups.
    chooseFolder(named("alpha"));
    folders().checkBoxForSelectedFolderPressed();
    settle();
    ASSERT_FALSE(folders().lastCopiesAlert());
    chooseFolder(named("gamma"));
    // alpha's b and c are selected by now, and beta.old was not scanned, so gamma's b and c are
    // the last copies of their groups.
    folders().checkBoxForSelectedFolderPressed();
    QMessageBox* alert = folders().lastCopiesAlert();
    ASSERT_TRUE(alert);
    // Even though the node holds a whole path, the alert names the folder by its last part only.
    EXPECT_EQ(alert->informativeText(),
              "You are selecting the last copies of duplicates in the folder \"gamma\" "
              "including the original ones.");
    answer(alert, "Cancel", false);
}
