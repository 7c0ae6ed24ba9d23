/*
 * Exercises the group list (FileListVC): its sorted and headed rows, mouse and key selection, the
 * search field, main-menu and context-menu commands, quest mode, the preview panel and the row
 * cell helpers. FileListVCTest builds four text groups and two picture groups on disk, puts a list
 * of its own in a 365 x 600 window and records every group the list reports to its delegate. It
 * also counts posted key presses and the targets of arrow-navigation notifications. Commands run
 * in slices over several event-loop turns, so their results are read only once commandEnds
 * returns. GroupListInScreenTest puts the same groups into a full results screen under a manual
 * clock to check what happens as groups leave the result and how focus moves between the list and
 * the copies table.
 */
#include "GroupListFixture.h"

#include "Browser/Common/ListKeys.h"
#include "Browser/Common/NothingSelectedNotice.h"
#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/GroupList/ColoredDupView.h"
#include "Browser/GroupList/FileListCellView.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/GroupList/GroupListModel.h"
#include "Screens/CongratulationsVC.h"
#include "Selection/OperationsManager.h"
#include "Shell/WindowController.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/Palette.h"
#include "Toolkit/PreviewPanel.h"
#include "Toolkit/QuickLookController.h"
#include "Toolkit/SearchTextField.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

namespace {

using L = QStringList;

// A command works through its groups a slice at a time, over as many turns as the machine
// needs: what it chose is read once it has ended.
bool commandEnds(const FileListVC& list) {
    // Polls until no group command is running, with 20000 as the waitFor limit; false if the
    // command has not ended by then.
    return TestSupport::waitFor([&] { return !list.groupCommandRunning(); }, 20000);
}

struct Recorder final : FileListProtocol {
    // Every group the list reports, nulls included, so lastReport can tell a list that never
    // reported from one that reported no group.
    std::vector<std::shared_ptr<DuplicatesGroup>> reports;
    void groupSelected(const std::shared_ptr<DuplicatesGroup>& group) override {
        reports.push_back(group);
    }
};

// Four text groups and two pictures on disk, listed by a group list in a window of its own.
struct FileListVCTest : GroupListFixture {
    // Owns the list as a child widget; TearDown resets it so both go before the observers are
    // removed.
    std::unique_ptr<QWidget> window;
    // Points into window, or at a screen's own list in GroupListInScreenTest.
    FileListVC* list = nullptr;
    Recorder recorder;
    // Counts KeyPressed notifications; the search test uses it to show typed keys never leave the
    // field.
    int keyPosts = 0;
    // Targets carried by ArrowNavigation notifications, in arrival order.
    QList<int> arrowTargets;

    void SetUp() override {
        GroupListFixture::SetUp();
        // Sizes 30, 20, 10, 5, 40 and 25 fix the size order; copy counts 3, 2, 2, 4, 2 and 2 fix
        // the count order.
        group("note", {"A/note.txt", "B/note.txt", "C/note.txt"}, 30, true, 'n');
        group("memo", {"A/memo.txt", "B/memo.txt"}, 20, true, 'm');
        group("list", {"A/list.txt", "B/list.txt"}, 10, true, 'l');
        group("plan", {"A/plan.txt", "B/plan.txt", "C/plan.txt", "D/plan.txt"}, 5, true, 'p');
        group("photo", {"A/photo.jpg", "B/photo.jpg"}, 40, true, 'j');
        group("shot", {"A/shot.png", "B/shot.png"}, 25, true, 's');
        publish();
        auto& center = NotificationCenter::defaultCenter();
        // Both observers are keyed on this, so TearDown removes them in one call.
        center.addObserver(static_cast<const void*>(this),
                           AppNotification::KeyPressedNotificationName(),
                           [this](const Notification&) { ++keyPosts; });
        center.addObserver(
            static_cast<const void*>(this), AppNotification::ArrowNavigationNotificationName(),
            [this](const Notification& note) {
                arrowTargets << AppNotification::GetArrowNavigationTypeFromNotification(note);
            });
    }
    void TearDown() override {
        window.reset();
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
        GroupListFixture::TearDown();
    }
    // The text category's type, taken from the "note" group.
    int textType() const { return labelled("note")->getCategory()->getType(); }
    // Linear search by label; null when no group carries it.
    std::shared_ptr<DuplicatesGroup> labelled(const QString& label) const {
        for (const auto& g : container->getAllFilesGroups())
            if (labels.value(g.get()) == label)
                return g;
        return nullptr;
    }
    // The delegate is set before the type, so the first group reported on load is recorded.
    FileListVC& makeList(int type) {
        window = std::make_unique<QWidget>();
        window->resize(365, 600);
        list = new FileListVC(window.get());
        list->setDelegate(&recorder);
        list->setGeometry(0, 0, 365, 600);
        window->show();
        // Makes the window active so keys and focus reach the list.
        QApplication::setActiveWindow(window.get());
        list->setDuplicatesGroupArrayType(type);
        return *list;
    }
    // Empty when no group is selected.
    QString selectedLabel() const { return labels.value(list->selectedGroup().get()); }
    QString lastReport() const {
        return recorder.reports.empty()
                   ? QStringLiteral("none")
                   : labels.value(recorder.reports.back().get(), QStringLiteral("null"));
    }
    void press(quint16 code, quint32 flags = 0) {
        // Posts the key through KeyPressedNotification, the path the list listens on, not as a Qt
        // key event.
        AppNotification::CreateKeyPressedNotificationWithEvent(KeyEvent{code, flags});
    }
};

TEST_F(FileListVCTest, LoadsSortedCategoryAndReportsTheFirstGroup) {
    Settings::setSortType(Settings::SortTypeName);
    FileListVC& l = makeList(textType());
    // Fatal mode stops the test at the first inconsistency of the model.
    QAbstractItemModelTester tester(l.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Name order: list, memo, note, plan.
    EXPECT_EQ(describe(l.rows()), (L{"list", "memo", "note", "plan"}));
    // The first group is selected and reported to the delegate on load.
    EXPECT_EQ(selectedLabel(), "list");
    EXPECT_EQ(lastReport(), "list");
    EXPECT_TRUE(l.noFileFoundLabel()->isHidden());
    EXPECT_TRUE(ListKeys::isFirstResponder(l.tableView()));
    // A group row's display text is the file name of the group.
    EXPECT_EQ(l.model()->data(l.model()->index(0, 0), Qt::DisplayRole).toString(), "list.txt");

    // Header rows are 30 high and not selectable; group rows 48.
    Settings::setSortType(Settings::SortTypeSize);
    AppNotification::CreateSortingTypeChangedNotification();
    // Size order 30, 20, 10, 5 under one header row.
    EXPECT_EQ(describe(l.rows()), (L{"[Less than 100KB]", "note", "memo", "list", "plan"}));
    EXPECT_EQ(l.tableView()->rowHeight(0), 30);
    EXPECT_EQ(l.tableView()->rowHeight(1), 48);
    EXPECT_FALSE(l.model()->flags(l.model()->index(0, 0)).testFlag(Qt::ItemIsSelectable));
    // The selection follows the group: header at 0, note 1, memo 2, list 3.
    EXPECT_EQ(l.selectedRow(), 3); // still "list", now under its header

    // Back to an order without headers: every row has the group height again.
    Settings::setSortType(Settings::SortTypeCount);
    AppNotification::CreateSortingTypeChangedNotification();
    // With no headers left, no row keeps the header height of 30.
    for (int row = 0; row < l.model()->rowCount(); ++row)
        EXPECT_EQ(l.tableView()->rowHeight(row), 48) << row;
}

TEST_F(FileListVCTest, ClicksAndKeysMoveTheSelectionOverHeaders) {
    Settings::setSortType(Settings::SortTypeType);
    FileListVC& l = makeList(-1);
    // Type order gives nine rows: header 0, four text groups 1 to 4, header 5, shot 6, header 7,
    // photo 8.
    ASSERT_EQ(describe(l.rows()),
              (L{"[TXT]", "note", "memo", "list", "plan", "[PNG]", "shot", "[JPG]", "photo"}));
    EXPECT_EQ(selectedLabel(), "note");
    // Clicks row 6, shot, which is reported at once.
    QTest::mouseClick(l.tableView()->viewport(), Qt::LeftButton, {},
                      l.tableView()->visualRect(l.model()->index(6, 0)).center());
    EXPECT_EQ(selectedLabel(), "shot");
    EXPECT_EQ(lastReport(), "shot");
    // A click on a header changes nothing.
    QTest::mouseClick(l.tableView()->viewport(), Qt::LeftButton, {},
                      l.tableView()->visualRect(l.model()->index(5, 0)).center());
    // The click on header row 5 leaves shot selected.
    EXPECT_EQ(selectedLabel(), "shot");

    // Up from row 6 skips header 5 and lands on plan at row 4.
    press(ListKeys::kUp);
    EXPECT_EQ(selectedLabel(), "plan");
    // Two Downs: plan to shot, past header 5, then shot to photo, past header 7.
    press(ListKeys::kDown);
    press(ListKeys::kDown);
    EXPECT_EQ(selectedLabel(), "photo");
    press(ListKeys::kDown); // the end: nothing moves
    EXPECT_EQ(selectedLabel(), "photo");
    // Option-Up jumps to the first group, Option-Down to the last.
    press(ListKeys::kUp, KeyEvent::OptionKeyMask);
    EXPECT_EQ(selectedLabel(), "note");
    EXPECT_EQ(lastReport(), "note");
    press(ListKeys::kDown, KeyEvent::OptionKeyMask);
    EXPECT_EQ(selectedLabel(), "photo");

    // The remembered group comes back when the list is rebuilt.
    l.setDuplicatesGroupArrayType(textType());
    // The text category shows note, its first group in type order.
    EXPECT_EQ(selectedLabel(), "note");
    l.setDuplicatesGroupArrayType(-1);
    // Back in All Files the group chosen there, photo, is selected again.
    EXPECT_EQ(selectedLabel(), "photo");
}

TEST_F(FileListVCTest, HomeEndAndPageKeysMoveAsInAnyList) {
    Settings::setSortType(Settings::SortTypeType);
    FileListVC& l = makeList(-1);
    ASSERT_EQ(describe(l.rows()),
              (L{"[TXT]", "note", "memo", "list", "plan", "[PNG]", "shot", "[JPG]", "photo"}));
    // A list that shows about three rows at once.
    window->resize(365, 240);
    l.setGeometry(0, 0, 365, 240);
    QTableView* table = l.tableView();
    // The visible height of the table, used as the size of a page.
    const int sight = table->viewport()->height();
    // The keys as the focused list gets them.
    const auto key = [&](Qt::Key k) { QTest::keyClick(table, k); };
    // Between two and five group rows in sight, so a page covers more than one row and less than
    // the list.
    ASSERT_GT(sight, 2 * 48);
    ASSERT_LT(sight, 5 * 48);
    // Row top in content coordinates, unaffected by scrolling.
    const auto top = [&](int row) {
        return table->rowViewportPosition(row) + table->verticalScrollBar()->value();
    };
    // True only when the whole row lies inside the viewport.
    const auto shown = [&](int row) {
        const QRect r = table->visualRect(l.model()->index(row, 0));
        return r.top() >= 0 && r.bottom() < sight;
    };

    // End goes to the last group, scrolls it into sight and reports it.
    key(Qt::Key_End);
    EXPECT_EQ(selectedLabel(), "photo");
    EXPECT_EQ(lastReport(), "photo");
    EXPECT_TRUE(shown(8));
    key(Qt::Key_PageDown); // the end: nothing moves
    EXPECT_EQ(selectedLabel(), "photo");
    // Home goes past header row 0 to note at row 1.
    key(Qt::Key_Home);
    EXPECT_EQ(selectedLabel(), "note") << "the first group, past its header";
    EXPECT_TRUE(shown(1));
    key(Qt::Key_PageUp); // the start: nothing moves
    EXPECT_EQ(selectedLabel(), "note");

    // Page Down goes a page of rows at a time, never more, over headers, to the last group;
    // Page Up comes back the same way.
    for (int step : {1, -1}) {
        QStringList visited{selectedLabel()};
        for (int i = 0; i < 8; ++i) {
            const int from = l.selectedRow();
            key(step > 0 ? Qt::Key_PageDown : Qt::Key_PageUp);
            const int to = l.selectedRow();
            if (to == from)
                break;
            // A page key never leaves a header row selected.
            EXPECT_TRUE(l.rows().isGroupRow(to));
            EXPECT_EQ((to - from) * step > 0, true);
            // No press moves farther than one viewport height.
            EXPECT_LE(std::abs(top(to) - top(from)), sight) << "no more than a page";
            EXPECT_TRUE(shown(to));
            EXPECT_EQ(lastReport(), selectedLabel());
            visited << selectedLabel();
        }
        if (step > 0) {
            EXPECT_EQ(visited.back(), "photo");
            // Under six groups visited from note to photo shows that a page skips groups.
            EXPECT_LT(visited.size(), 6)
                << "more than one group a page: " << visited.join(' ').toStdString();
        } else {
            EXPECT_EQ(visited.back(), "note");
        }
    }
}

TEST_F(FileListVCTest, KeysActOnlyWhileTheTableHasTheFocus) {
    FileListVC& l = makeList(textType());
    // Another list of the window, standing in for the copies table.
    auto* other = new TableViewWithArrowHandling(window.get());
    other->setGeometry(0, 0, 50, 50);
    other->show();
    other->setFocus();
    ASSERT_FALSE(ListKeys::isFirstResponder(l.tableView()));
    EXPECT_EQ(selectedLabel(), "note");
    // A plain Down in the other table does not move the list.
    QTest::keyClick(other, Qt::Key_Down);
    EXPECT_EQ(selectedLabel(), "note");

    // Ctrl-Down there: the next group, and the focus is sent back to the copies table.
    QTest::keyClick(other, Qt::Key_Down, Qt::ControlModifier);
    // Ctrl-Down moves the list to the next group even without focus.
    EXPECT_EQ(selectedLabel(), "memo");
    EXPECT_EQ(lastReport(), "memo");
    // The arrow-navigation target comes on a later turn, so the test waits for it.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !arrowTargets.isEmpty(); }));
    EXPECT_EQ(arrowTargets, QList<int>{ArrowNavigationTargetCopiesTable});

    // Arrow navigation of type 3 brings the focus back; Right and Tab send it on again.
    other->setFocus();
    // A notification for the group list brings the focus back to its table.
    AppNotification::CreateArrowNavigationNotificationWithType(ArrowNavigationTargetGroupList);
    ASSERT_TRUE(TestSupport::waitFor([&] { return ListKeys::isFirstResponder(l.tableView()); }));
    arrowTargets.clear();
    // Right and Tab each post target 4.
    press(ListKeys::kRight);
    press(ListKeys::kTab);
    ASSERT_TRUE(TestSupport::waitFor([&] { return arrowTargets.size() == 2; }));
    EXPECT_EQ(arrowTargets, (QList<int>{4, 4}));
}

// Digits and letters typed into the search field never reach the lists.
TEST_F(FileListVCTest, SearchFieldKeepsItsKeysAndNarrowsTheList) {
    Settings::setSortType(Settings::SortTypeName);
    // Instant mode: animations end at once, so nothing needs advancing.
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    auto host = std::make_unique<WindowController>();
    host->show();
    // The list is a child of a WindowController here instead of a plain window.
    list = new FileListVC(host.get());
    list->setDelegate(&recorder);
    list->setGeometry(0, 0, 365, 500);
    list->show();
    QApplication::setActiveWindow(host.get());
    list->setDuplicatesGroupArrayType(textType());
    list->makeSearchFieldActive();
    ASSERT_TRUE(list->searchTextField()->hasFocus());

    EXPECT_EQ(selectedLabel(), "list");
    // "2n" matches no text group, and neither key is posted as a KeyPressed notification.
    QTest::keyClicks(list->searchTextField(), QStringLiteral("2n"));
    EXPECT_EQ(keyPosts, 0);
    EXPECT_EQ(describe(list->rows()), L{});
    // Nothing listed: nothing selected, and the views of the group are emptied.
    EXPECT_FALSE(list->selectedGroup());
    // With nothing listed the list reports a null group.
    EXPECT_EQ(lastReport(), "null");
    QTest::keyClick(list->searchTextField(), Qt::Key_Backspace);
    QTest::keyClick(list->searchTextField(), Qt::Key_Backspace);
    // After both backspaces every group is listed again and the first, list, is selected.
    EXPECT_EQ(selectedLabel(), "list") << "listed again: the first group";
    list->clearSearchTextPressed();
    // Row 1 in name order is memo.
    list->tableView()->selectRow(1);
    ASSERT_EQ(selectedLabel(), "memo");
    list->makeSearchFieldActive();
    // "N" matches note and plan: the match ignores case.
    QTest::keyClicks(list->searchTextField(), QStringLiteral("N"));
    EXPECT_EQ(describe(list->rows()), (L{"note", "plan"}));
    EXPECT_FALSE(list->clearSearchTextButton()->isHidden());
    EXPECT_EQ(keyPosts, 0);
    // The selected group was filtered out: the first listed one takes its place, and the
    // focus stays in the field.
    EXPECT_EQ(selectedLabel(), "note");
    EXPECT_EQ(list->selectedRow(), 0);
    EXPECT_EQ(lastReport(), "note");
    EXPECT_TRUE(list->searchTextField()->hasFocus());
    // The table's selection model agrees with the list on row 0.
    EXPECT_EQ(list->tableView()->selectionModel()->selectedRows().value(0).row(), 0);

    // Clearing gives back the whole sorted category.
    list->clearSearchTextPressed();
    EXPECT_EQ(describe(list->rows()), (L{"list", "memo", "note", "plan"}));
    EXPECT_TRUE(list->clearSearchTextButton()->isHidden());

    // A category switch shows the whole new category and an empty field.
    QTest::keyClicks(list->searchTextField(), QStringLiteral("memo"));
    EXPECT_EQ(describe(list->rows()), L{"memo"});
    // Switching categories clears the field and lists all six groups.
    list->setDuplicatesGroupArrayType(-1);
    EXPECT_TRUE(list->searchTextField()->text().isEmpty());
    EXPECT_EQ(list->rows().listedGroups().size(), 6u);
    // The list is deleted before its host, and real time is restored for later tests.
    delete list;
    host.reset();
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
}

TEST_F(FileListVCTest, MainMenuCommandsRespectTheSearchAndTheMenuItsRow) {
    Settings::setSortType(Settings::SortTypeName);
    FileListVC& l = makeList(textType());
    l.searchTextField()->setText(QStringLiteral("n"));
    // Applies the filter as if the text had been typed.
    l.controlTextDidChange();
    ASSERT_EQ(describe(l.rows()), (L{"note", "plan"}));

    const int before = selectionPosts;
    // Select Any acts only on the listed groups: note keeps one of 3 unselected, plan one of 4,
    // and memo and list stay untouched.
    l.selectAny(); // the main menu: every listed group
    ASSERT_TRUE(commandEnds(l));
    // selectionPosts counts posted selection changes; at least one must follow the command.
    ASSERT_TRUE(TestSupport::waitFor([&] { return selectionPosts > before; }));
    EXPECT_EQ(labelled("note")->getSelectedCountWithDuplicatesFolderContent(), 2u);
    EXPECT_EQ(labelled("plan")->getSelectedCountWithDuplicatesFolderContent(), 3u);
    EXPECT_EQ(labelled("memo")->getSelectedCountWithDuplicatesFolderContent(), 0u);
    EXPECT_EQ(labelled("list")->getSelectedCountWithDuplicatesFolderContent(), 0u);

    // The context menu of the row of "plan" acts on that group alone.
    QMenu* menu = l.menuNeedsUpdate(1);
    // Opening the menu selects the row's group.
    ASSERT_TRUE(l.menuWillOpen(1));
    EXPECT_EQ(selectedLabel(), "plan");
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (L{"Auto Select Duplicates", "-", "Select Newest Copies",
                         "Select Oldest Copies", "Select Any Copies", "-", "Deselect Duplicates",
                         "-", "Remove from Duplicates List"}));
    // Item 6 is Deselect Duplicates, with Ctrl+Shift+D.
    EXPECT_EQ(menu->actions()[6]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    // Deselects plan only; note keeps its two selected copies.
    menu->actions()[6]->trigger();
    ASSERT_TRUE(commandEnds(l));
    EXPECT_EQ(labelled("plan")->getSelectedCountWithDuplicatesFolderContent(), 0u);
    EXPECT_EQ(labelled("note")->getSelectedCountWithDuplicatesFolderContent(), 2u);

    // No items beyond the last row.
    EXPECT_TRUE(l.menuNeedsUpdate(7)->actions().isEmpty());

    // The last item takes the row's group out of the result; the list shows the rest.
    l.menuNeedsUpdate(1);
    ASSERT_TRUE(l.menuWillOpen(1));
    // Remove from Duplicates List takes plan out and clears the search.
    l.contextMenu()->actions().last()->trigger();
    EXPECT_EQ(describe(l.rows()), (L{"list", "memo", "note"}));
    EXPECT_TRUE(l.searchTextField()->text().isEmpty());

    // The Find command puts the focus into the search field.
    AppNotification::CreateFindInActiveViewNotification();
    // The Find command focuses the search field.
    EXPECT_EQ(window->focusWidget(), l.searchTextField());
}

TEST_F(FileListVCTest, SelectNewestKeepsEveryOldestCopy) {
    FileListVC& l = makeList(textType());
    // Sets both access and modification times; a failed utime fails the test.
    const auto setTime = [](const DuplicateItem* item, time_t seconds) {
        const utimbuf times{seconds, seconds};
        ASSERT_EQ(::utime(item->getFileItemPath().constData(), &times), 0);
    };
    const auto plan = labelled("plan")->getItems();
    setTime(plan[0].get(), 3000);
    setTime(plan[1].get(), 1000);
    setTime(plan[2].get(), 1000);
    setTime(plan[3].get(), 2000);
    const auto note = labelled("note")->getItems();
    setTime(note[0].get(), 1000);
    setTime(note[1].get(), 1000);
    setTime(note[2].get(), 5000);
    // Copies under folder D are never selected automatically.
    Settings::setAutoNeverSelectFolders({QFile::decodeName(root->path()) + "/D/"});

    // Select Newest leaves the oldest copies unselected, ties included.
    l.selectNewest();
    ASSERT_TRUE(commandEnds(l));
    // plan[0] at 3000 is selected; plan[1] and plan[2] at 1000 are both oldest; plan[3] at 2000
    // sits in D.
    EXPECT_TRUE(plan[0]->isSelected());
    EXPECT_FALSE(plan[1]->isSelected());
    EXPECT_FALSE(plan[2]->isSelected());
    EXPECT_FALSE(plan[3]->isSelected()); // in a never-select folder
    // note[2] at 5000 is selected; both note copies at 1000 are oldest.
    EXPECT_TRUE(note[2]->isSelected());
    EXPECT_FALSE(note[0]->isSelected() || note[1]->isSelected());

    // Select Oldest keeps the newest copy of each group.
    l.selectOldest();
    // Select Oldest leaves the newest copy: plan[0] at 3000 and note[2] at 5000 unselected.
    ASSERT_TRUE(commandEnds(l));
    EXPECT_FALSE(plan[0]->isSelected());
    // Tied oldest copies are selected together.
    EXPECT_TRUE(plan[1]->isSelected() && plan[2]->isSelected());
    EXPECT_TRUE(note[0]->isSelected() && note[1]->isSelected());
    EXPECT_FALSE(note[2]->isSelected());
}

// Automatic selection that finds nothing says so; one that selects says nothing.
TEST_F(GroupListFixture, AutoSelectThatSelectsNothingSaysSo) {
    // Two copies with the same name, so no name marks one as the copy.
    group("memo", {"A/memo.txt", "B/memo.txt"}, 20, true, 'm');
    // The second name, "report copy.txt", marks that file as the copy.
    group("report", {"A/report.txt", "B/report copy.txt"}, 30, true, 'r');
    publish();
    QWidget window;
    window.resize(365, 600);
    auto* list = new FileListVC(&window);
    list->setGeometry(0, 0, 365, 600);
    window.show();
    // Lists the category of the first group, which holds both text groups.
    list->setDuplicatesGroupArrayType(
        container->getAllFilesGroups().front()->getCategory()->getType());
    // Counts only visible notices named kObjectName.
    const auto notices = [&] {
        int shown = 0;
        for (const auto* box :
             window.findChildren<QMessageBox*>(QLatin1String(NothingSelectedNotice::kObjectName)))
            shown += box->isVisible() ? 1 : 0;
        return shown;
    };
    // Selected copies summed over every group.
    const auto selectedCopies = [&] {
        std::uint64_t count = 0;
        for (const auto& g : container->getAllFilesGroups())
            count += g->getSelectedCountWithDuplicatesFolderContent();
        return count;
    };

    // Only the memo listed: no name marks a copy.
    list->searchTextField()->setText(QStringLiteral("memo"));
    list->controlTextDidChange();
    // A null sender, as a call from code instead of a button.
    list->autoSelectPressed(nullptr);
    ASSERT_TRUE(commandEnds(*list));
    EXPECT_EQ(selectedCopies(), 0u);
    EXPECT_EQ(notices(), 1);
    // The notices are closed so the next count starts at 0.
    for (auto* box : window.findChildren<QMessageBox*>())
        box->close();

    // The control: the report's copy is selected, and no notice comes.
    list->clearSearchTextPressed();
    list->autoSelectPressed(nullptr);
    ASSERT_TRUE(commandEnds(*list));
    // Only the report's copy is selected.
    EXPECT_EQ(selectedCopies(), 1u);
    EXPECT_EQ(notices(), 0);

    // Again: the rules still find that copy (already selected), so no notice either.
    list->autoSelectPressed(nullptr);
    // The copy found is already selected, yet no notice comes.
    ASSERT_TRUE(commandEnds(*list));
    EXPECT_EQ(selectedCopies(), 1u);
    EXPECT_EQ(notices(), 0);
}

TEST_F(FileListVCTest, QuestModeEndsWithItsClosingRow) {
    Settings::setSortType(Settings::SortTypeCount);
    FileListVC& l = makeList(textType());
    // Hands the list three groups of the text category, which puts it in quest mode.
    l.setDuplicatesGroupArrayWithType({labelled("memo"), labelled("plan"), labelled("list")},
                                      textType());
    EXPECT_TRUE(l.questMode());
    // Count order: plan 4, then memo and list at 2 each, and the closing row last.
    EXPECT_EQ(describe(l.rows()), (L{"plan", "memo", "list", "<all>"}));
    // The closing row cannot be selected.
    EXPECT_FALSE(l.model()->flags(l.model()->index(3, 0)).testFlag(Qt::ItemIsSelectable));
    // Option-Down lands on the last group, not on the closing row.
    press(ListKeys::kDown, KeyEvent::OptionKeyMask);
    EXPECT_EQ(selectedLabel(), "list");
    // Down from the last group moves nothing.
    press(ListKeys::kDown);
    EXPECT_EQ(selectedLabel(), "list");

    // The closing row's link brings back the whole category.
    const QRect closing = l.tableView()->visualRect(l.model()->index(3, 0));
    // A click on the closing row's centre hits its link.
    QTest::mouseClick(l.tableView()->viewport(), Qt::LeftButton, {}, closing.center());
    // Quest mode ends on a later turn, so the test waits for it.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !l.questMode(); }));
    // The whole text category by count: plan 4, note 3, memo 2, list 2.
    EXPECT_EQ(describe(l.rows()), (L{"plan", "note", "memo", "list"}));
}

TEST_F(FileListVCTest, SelectionChangesRepaintOrResortOncePerTurn) {
    Settings::setSortType(Settings::SortTypeSelected);
    FileListVC& l = makeList(textType());
    // Nothing is selected yet, so every group sits under Not Selected.
    EXPECT_EQ(describe(l.rows()), (L{"[Not Selected]", "note", "memo", "list", "plan"}));
    const int refreshes = l.refreshCount();
    // Two selection changes, made on the same turn.
    labelled("plan")->getItems()[0]->selectItemForced(false);
    labelled("list")->getItems()[0]->selectItemForced(false);
    ASSERT_TRUE(TestSupport::waitFor([&] { return l.refreshCount() > refreshes; }));
    // A short spin gives a second refresh time to show up, if one were queued.
    TestSupport::spinFor(20);
    EXPECT_EQ(l.refreshCount(), refreshes + 1);
    // list and plan move under a new Selected header ahead of the rest.
    EXPECT_EQ(describe(l.rows()),
              (L{"[Selected]", "list", "plan", "[Not Selected]", "note", "memo"}));
}

TEST_F(FileListVCTest, PreviewFollowsTheListWhileThePanelIsInFront) {
    FileListVC& l = makeList(textType());
    QuickLookController& quickLook = QuickLookController::sharedQuickLookController();
    // Starts from type 0 so the change to 1 below comes from the Space press.
    quickLook.setQuicklookType(0);
    // Space on the focused list opens the preview panel for its selected group.
    press(ListKeys::kSpace); // Space on the focused list
    EXPECT_EQ(quickLook.quicklookType(), 1);
    ASSERT_EQ(quickLook.fileItems().size(), 1);
    // The preview shows the first copy of note.
    EXPECT_EQ(quickLook.fileItems().first()->previewItemPath(),
              labelled("note")->getFirstItem()->getFileItemPath());
    EXPECT_TRUE(PreviewPanel::sharedPreviewPanel()->isVisible());

    // Posts a key as the preview panel sends it, with the panel's type.
    const auto panelKey = [](quint16 code, int type) {
        NotificationCenter::defaultCenter().post(
            QuickLookController::quickLookKeyPressedNotificationName(),
            {{QStringLiteral("Event"), QVariant::fromValue(KeyEvent{code, 0})},
             {QStringLiteral("Type"), QVariant::fromValue(uint(type))}});
    };
    // A key from the panel of type 2 leaves this list alone.
    panelKey(ListKeys::kDown, 2); // another list's panel: nothing
    EXPECT_EQ(selectedLabel(), "note");
    // A key from the panel of type 1 moves the list, and the preview follows to memo.
    panelKey(ListKeys::kDown, 1);
    EXPECT_EQ(selectedLabel(), "memo");
    EXPECT_EQ(quickLook.fileItems().first()->previewItemPath(),
              labelled("memo")->getFirstItem()->getFileItemPath());
    // Right hands the panel to type 2.
    panelKey(ListKeys::kRight, 1);
    EXPECT_EQ(quickLook.quicklookType(), 2);
    // Called while the panel is shown, this closes it.
    QuickLookController::showPreviewPanel(); // puts it away
    EXPECT_FALSE(PreviewPanel::sharedPreviewPanel()->isVisible());

    // A double click on a group row opens it again for that row; on a header it does not.
    l.doubleClickOnRow(0);
    // Row 0 is a header here, so the panel stays closed.
    EXPECT_FALSE(PreviewPanel::sharedPreviewPanel()->isVisible());
    const QPoint third = l.tableView()->visualRect(l.model()->index(3, 0)).center();
    // A click then a double click on row 3.
    QTest::mouseClick(l.tableView()->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(l.tableView()->viewport(), Qt::LeftButton, {}, third);
    // The double click's own release: Qt Test otherwise keeps the button down for every later
    // test, whose mouse moves then become drags that leave the pointer where it was.
    QTest::mouseRelease(l.tableView()->viewport(), Qt::LeftButton, {}, third);
    // The panel opens again, of type 1, for row 3's group.
    EXPECT_TRUE(PreviewPanel::sharedPreviewPanel()->isVisible());
    EXPECT_EQ(quickLook.quicklookType(), 1);
    EXPECT_EQ(quickLook.fileItems().first()->previewItemPath(),
              l.rows().entryAt(3)->group->getFirstItem()->getFileItemPath());
    QuickLookController::showPreviewPanel();
}

TEST(GroupRowCells, BadgeAndToolTips) {
    // No copies selected: the badge has only the total part, "4".
    ColoredDupView none = FileListCellView::badgeFor(0, 4);
    EXPECT_FALSE(none.hasSelectedPart());
    EXPECT_EQ(none.totalPart().text, "4");
    // A badge is as wide as its parts plus 20, rounded down.
    EXPECT_EQ(none.width(), std::floor(none.totalPart().width + 20));

    ColoredDupView some = FileListCellView::badgeFor(2, 4);
    ASSERT_TRUE(some.hasSelectedPart());
    // With a selection both parts are padded on their inner side: " 2" and "4 ".
    EXPECT_EQ(some.selectedPart().text, " 2");
    EXPECT_EQ(some.selectedPart().color, Palette::dupViewSelectedFilesColor());
    EXPECT_EQ(some.totalPart().text, "4 ");
    EXPECT_EQ(some.totalPart().color, Palette::dupViewAllFilesColor());
    // When every copy is selected, 4 of 4, the selected part turns red.
    EXPECT_EQ(FileListCellView::badgeFor(4, 4).selectedPart().color,
              Palette::dupViewSelectedFilesRedColor());

    EXPECT_EQ(FileListCellView::badgeToolTip(0, 4, "x.jpg"), "4 duplicates for \"x.jpg\"");
    EXPECT_EQ(FileListCellView::badgeToolTip(2, 4, "x.jpg"), "2 of 4 duplicates selected");
    // 3 copies of 1.5 MB each total 4.5 MB, with non-breaking spaces before the units.
    EXPECT_EQ(FileListCellView::sizeToolTip(3, 1'500'000),
              QString("3 duplicates of 1.5\u00a0MB each.\nTotal size: 4.5\u00a0MB"));

    // The badge sits 10 points from the row's right edge and the name ends 10 before it,
    // whatever the badge's width.
    for (const ColoredDupView& badge : {none, some}) {
        // A row at y 96, 48 high in a 365-wide list.
        const auto layout = FileListCellView::layoutGroupRow(QRectF(0, 96, 365, 48), badge);
        // The badge's left is floor(365 - width - 10), so its right edge stays 10 from the row's
        // edge.
        EXPECT_EQ(layout.badge.right(), std::floor(365 - badge.width() - 10) + badge.width());
        EXPECT_EQ(layout.name.right(), layout.badge.left() - 10);
        // Centred vertically: 96 + 48 / 2 = 120.
        EXPECT_EQ(layout.badge.center().y(), 120);
    }
}

} // namespace

namespace {

// The list inside the results screen: what happens when the result runs dry.
struct GroupListInScreenTest : FileListVCTest {
    std::unique_ptr<SelectDuplicatesVC> screen;
    void SetUp() override {
        FileListVCTest::SetUp();
        // Manual mode is set before the screen exists, so its first animations are held too.
        AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
        screen = std::make_unique<SelectDuplicatesVC>();
        screen->setScannedFolders({QStringLiteral("/scanned")});
        screen->resize(1100, 700);
        screen->show();
        screen->pressOverviewButton();
        // 1500 lets the overview's opening animation finish.
        AnimationClock::instance().advance(1500);
    }
    void TearDown() override {
        // The screen goes before the clock returns to real time and the groups are torn down.
        screen.reset();
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
        FileListVCTest::TearDown();
    }
    void removeGroups(const QStringList& names) {
        // Removes each named group through the operations manager, the path of the app's own
        // remove command.
        for (const QString& name : names)
            DuplicatesManager::sharedManager().getOperationsManager().removeGroupFromDuplicatesList(
                labelled(name));
    }
};

TEST_F(GroupListInScreenTest, AnEmptiedCategoryGoesToTheOverviewAndAnEmptyResultCongratulates) {
    screen->duplicatesToolbar()->pressButtonForCategoryType(textType());
    AnimationClock::instance().advance(1000);
    FileListVC* l = screen->fileListVC();
    ASSERT_TRUE(l);
    // The text category lists its four groups.
    EXPECT_EQ(l->rows().listedGroups().size(), 4u);

    removeGroups({"note", "memo", "list", "plan"});
    // Emptying the category sends the screen back to the overview, state 0.
    ASSERT_TRUE(TestSupport::waitFor([&] { return screen->state() == 0; }));
    AnimationClock::instance().advance(1500);
    // Once the animation ends the category's list is gone.
    EXPECT_FALSE(screen->fileListVC());

    screen->duplicatesToolbar()->pressButtonForCategoryType(-1);
    AnimationClock::instance().advance(1000);
    ASSERT_TRUE(screen->fileListVC());
    // Sets the size cleaned this session.
    screen->duplicatesBottombar()->setDeletedSize(1234);
    removeGroups({"photo", "shot"});
    // Emptying the whole result brings congratulations carrying 1234, not the plain variant.
    ASSERT_TRUE(TestSupport::waitFor([&] { return screen->congratulationsController(); }));
    EXPECT_EQ(screen->congratulationsController()->removedSizeInCurrentSession(), 1234u);
    EXPECT_FALSE(screen->congratulationsController()->isPlainVariant());
    // The state stays 1 while congratulations show.
    EXPECT_EQ(screen->state(), 1);
    AnimationClock::instance().advance(1000);
    // After the animation the category split view is hidden.
    EXPECT_FALSE(screen->categorySplitView()->isVisible());
}

} // namespace

namespace {

TEST_F(GroupListInScreenTest, CtrlDownInTheCopiesTableMovesToTheNextGroupAndKeepsTheFocusThere) {
    Settings::setSortType(Settings::SortTypeName);
    screen->duplicatesToolbar()->pressButtonForCategoryType(textType());
    AnimationClock::instance().advance(1000);
    QApplication::setActiveWindow(screen.get());
    FileListVC* l = screen->fileListVC();
    DuplicateSelectionVC* copies = screen->duplicateSelectionVC();
    ASSERT_TRUE(l && copies);
    // Points the fixture's list at the screen's own list so selectedLabel reads it.
    list = l;
    EXPECT_EQ(selectedLabel(), "list");
    EXPECT_EQ(copies->group(), labelled("list"));

    // The focus starts in the copies table.
    copies->tableviewDuplicates()->setFocus();
    ASSERT_TRUE(ListKeys::isFirstResponder(copies->tableviewDuplicates()));
    // Ctrl-Down there moves the list to memo and the copies table follows.
    QTest::keyClick(copies->tableviewDuplicates(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(selectedLabel(), "memo");
    EXPECT_EQ(copies->group(), labelled("memo"));
    // The choice passed through the group list, which sends the focus back.
    EXPECT_TRUE(ListKeys::isFirstResponder(l->tableView()));
    // The focus then goes back to the copies table on a later turn.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return ListKeys::isFirstResponder(copies->tableviewDuplicates()); }));
    // A 30 spin shows the focus stays there.
    TestSupport::spinFor(30);
    EXPECT_TRUE(ListKeys::isFirstResponder(copies->tableviewDuplicates()));
    // Cleared so the fixture keeps no pointer into the screen.
    list = nullptr;
}

// A search that hides the highlighted group takes the copies table and the preview with it:
// the first group listed is shown, or nothing, and the hidden group's copies cannot be
// ticked by their digit keys.
TEST_F(GroupListInScreenTest, ASearchThatHidesTheShownGroupEmptiesOrMovesTheCopiesTable) {
    Settings::setSortType(Settings::SortTypeName);
    screen->duplicatesToolbar()->pressButtonForCategoryType(textType());
    AnimationClock::instance().advance(1000);
    QApplication::setActiveWindow(screen.get());
    FileListVC* l = screen->fileListVC();
    DuplicateSelectionVC* copies = screen->duplicateSelectionVC();
    ASSERT_TRUE(l && copies);
    list = l;
    ASSERT_EQ(copies->group(), labelled("list"));

    l->makeSearchFieldActive();
    // Only plan matches; it is selected and the copies table shows its four copies.
    QTest::keyClicks(l->searchTextField(), QStringLiteral("plan"));
    EXPECT_EQ(selectedLabel(), "plan");
    EXPECT_EQ(copies->group(), labelled("plan"));
    EXPECT_EQ(copies->rows().rowCount(), 4);
    ASSERT_TRUE(copies->selectedFile());
    EXPECT_TRUE(copies->selectedFile()->path().endsWith("plan.txt"));

    // Typed after "plan", making "planzzz", which matches nothing.
    QTest::keyClicks(l->searchTextField(), QStringLiteral("zzz"));
    EXPECT_EQ(l->rows().rowCount(), 0);
    // Nothing listed: the copies table has no group, no rows and no selected file.
    EXPECT_FALSE(copies->group());
    EXPECT_EQ(copies->rows().rowCount(), 0);
    EXPECT_FALSE(copies->selectedFile());
    // No plan copy is ticked by the key, and the field keeps the focus.
    press(18); // "1"
    for (const auto& copy : labelled("plan")->getItems())
        EXPECT_FALSE(copy->isSelected());
    EXPECT_TRUE(l->searchTextField()->hasFocus());
    list = nullptr;
}

} // namespace
