// The review panel without a removal: its label and buttons, the rows' check boxes under the
// last-copy guard, sorting, the highlighted row and the context menu.
#include "ResultFixture.h"

#include "Browser/Common/AllowRemovingAllCopiesWC.h"
#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/GroupList/GroupListModel.h"
#include "Browser/Overview/OverviewVC.h"
#include "Browser/Review/PathOrder.h"
#include "Browser/Review/SelectedFilesSort.h"
#include "Browser/Review/SelectedFilesTexts.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Browser/Review/SelectedFilesView.h"
#include "Categories/FileSize.h"
#include "Categories/Settings.h"
#include "Platform/KeyEvent.h"
#include "Removal/NotRemovedReason.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/BlueTitleButton.h"
#include "Toolkit/FocusRing.h"
#include "Toolkit/TableViewWithArrowHandling.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>

namespace {

// Fixture that builds duplicate groups on ResultFixture's tree and container, shows the results
// screen over them and opens the review panel. Tests call group() as often as they need, then
// showScreen() or openPanel() once, because the screen reads the groups made so far.
struct SelectedFilesTest : ResultFixture {
    // Owned here, not by the panel or the container; TearDown drops it before ResultFixture tears
    // down the tree and container the screen was built over.
    std::unique_ptr<SelectDuplicatesVC> screen;

    void SetUp() override {
        ResultFixture::SetUp();
        // With the clock in Manual mode, slides and fades move only when a test calls advance(),
        // so animating() can be checked right after a slide starts and a single advance(kSlideMs)
        // finishes it.
        AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
        // Size with descending direction is the order that the "largest first" expectations below
        // rely on.
        Settings::setSortType(Settings::SortTypeSize);
        Settings::setSortDirection(Settings::SortDirectionDescending);
        // Keeps the last-copy guard on, so each group must keep one unselected copy unless a test
        // switches the setting.
        Settings::setAllowRemovingAllDuplicateCopies(false);
        // The last-copy question is shown rather than skipped, which the OK and Cancel steps of
        // the allow-all test need.
        Settings::setShowRemoveLastInCategoriesMessage(true);
        // Removal goes to the Trash, so the Remove button's tooltip names the Trash; the keyboard
        // test turns this off to reach the permanent-removal question.
        Settings::setMoveCleanedDuplicatesToTheTrashCan(true);
    }
    void TearDown() override {
        // The screen goes first, then the posted deletes are flushed, then the clock and the
        // fixture's own state are reset; the posted deletes would otherwise run inside the next
        // test.
        screen.reset();
        // The views the screen dropped go now, not in the next test (a dropped copies table
        // remembers its copy for the category when it goes).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Puts the clock back to Real mode so code outside this fixture runs with real timing.
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
        ResultFixture::TearDown();
    }

    // A group of copies of |size| bytes named |names| in folders A, B, C...; the first copies
    // selected as |selected| asks.
    std::vector<DuplicateItem*> group(const QList<QByteArray>& names, int size, char fill,
                                      int selected) {
        // Collects the copies in folder order: copy i goes into folder 'A' + i under the root.
        QList<FileSystemItem*> nodes;
        for (qsizetype i = 0; i < names.size(); ++i) {
            // A three-name call gives folders "A", "B" and "C"; the folder letter follows the
            // copy's index, not the group.
            const QByteArray folderName(1, char('A' + i));
            FolderSystemItem* parent = nullptr;
            // A later group reuses the folders made by an earlier one rather than adding a second
            // folder with the same name, so the second copy of every group sits in the same "B".
            if (FileSystemItem* existing = root->childWithName(folderName))
                parent = static_cast<FolderSystemItem*>(existing);
            else
                parent = folder(root, folderName);
            // Every copy gets the same size and fill, so the copies of one group hold the same
            // content.
            nodes << file(parent, names[i], size, fill);
        }
        // EXPECT rather than ASSERT: a group that is refused is reported and the helper still
        // returns its copies.
        EXPECT_TRUE(container->addGroupWithItems(nodes));
        std::vector<DuplicateItem*> copies;
        for (FileSystemItem* node : nodes)
            copies.push_back(copyOf(node));
        // Forces the first |selected| copies, in folder order, into the selection; |selected| must
        // not exceed the number of names, or copies[] is read out of range.
        for (int i = 0; i < selected; ++i)
            EXPECT_TRUE(copies[std::size_t(i)]->selectItemForced(true));
        return copies;
    }

    // The results screen over the groups made so far, shown and active.
    void showScreen() {
        // Totals are worked out over the whole tree before the roots are saved and the container
        // is handed to the shared manager; the screen is built only after these steps.
        root->calctotalsize();
        container->saveRoots({root});
        DuplicatesManager::sharedManager().setDuplicateContainer(container);
        screen = std::make_unique<SelectDuplicatesVC>();
        // A fixed size keeps the table's geometry the same from run to run, which the click
        // positions and the overlap checks use.
        screen->resize(1100, 700);
        screen->show();
        // Makes the screen the active window so that key presses and focus changes reach its
        // widgets.
        QApplication::setActiveWindow(screen.get());
    }

    // Shows the screen and opens the panel. It checks that the panel starts sliding and that one
    // advance of kSlideMs finishes the slide. The reference belongs to the screen and stays valid
    // until the screen drops the panel.
    SelectedFilesVC& openPanel() {
        showScreen();
        screen->openSelectedFilesView();
        SelectedFilesVC* panel = screen->selectedFilesVC();
        EXPECT_TRUE(panel);
        EXPECT_TRUE(panel->animating());
        AnimationClock::instance().advance(SelectedFilesVC::kSlideMs);
        EXPECT_FALSE(panel->animating());
        return *panel;
    }
    // Reads the name each row's cell shows, in row order, taking the remove list's length as the
    // row count.
    static QStringList names(const SelectedFilesVC& panel) {
        QStringList shown;
        for (int row = 0; row < int(panel.removeList().size()); ++row)
            shown << panel.cellConfigurationForRow(row).name;
        return shown;
    }
    // Buttons report disabled(); this inverts it so checks read as "enabled".
    static bool enabled(WhiteTitleButton* button) { return !button->disabled(); }
    // A left click on the check box of |row|, as the pointer gives it.
    static void clickCheckbox(SelectedFilesVC& panel, int row) {
        QTableView* table = panel.tableViewSelectedFiles();
        // visualRect is in the viewport's coordinates, which is why the click goes to the viewport
        // and not to the table.
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        const QPoint centre =
            SelectedFilesCellView::layoutForWidth(cell.width()).checkbox.center().toPoint() +
            cell.topLeft();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
    }
};

TEST_F(SelectedFilesTest, LabelCountsNamesAndSizesTheSelection) {
    // Two 2500-byte copies with the first selected, so the panel lists one copy.
    group({"a.txt", "a.txt"}, 2500, 'a', 1);
    SelectedFilesVC& panel = openPanel();
    // The label is built from the count, the noun and the size formatted with one decimal; the
    // next line checks that figure directly.
    EXPECT_EQ(panel.informativeLabel()->text(),
              QStringLiteral("1 file %1 selected").arg(FileSize::formatMemoryStringDot1(2500)));
    EXPECT_TRUE(panel.informativeLabel()->text().contains(QStringLiteral("2.5")));
    EXPECT_FALSE(panel.informativeLabel()->isHidden());
    EXPECT_TRUE(enabled(panel.deselectButton()));
    // With every listed copy checked there is nothing left for Select All to do.
    EXPECT_FALSE(enabled(panel.selectButton())) << "every listed copy is checked";
    EXPECT_TRUE(enabled(panel.removeButton()));
    // Besides the title, the button's image and tooltip are checked; the tooltip follows the Trash
    // setting made in SetUp.
    EXPECT_EQ(panel.removeButton()->title(), QStringLiteral("     Remove"));
    EXPECT_EQ(panel.removeButton()->image(), QStringLiteral("dark_btn_Remove"));
    EXPECT_EQ(panel.removeButton()->toolTip(),
              QStringLiteral("Remove selected duplicates to Trash"));

    // Unchecking the row empties the selection: the label hides, only Select All is left.
    clickCheckbox(panel, 0);
    // A click on the box changes the check only; the highlight stays at -1.
    EXPECT_EQ(panel.selectedDuplicateIndex(), -1) << "a click on the box highlights no row";
    // The label and the buttons are checked only after spinFor(1); this step lets them take up the
    // new selection first.
    TestSupport::spinFor(1);
    EXPECT_TRUE(panel.informativeLabel()->isHidden());
    EXPECT_TRUE(enabled(panel.selectButton()));
    EXPECT_FALSE(enabled(panel.deselectButton()));
    EXPECT_FALSE(enabled(panel.removeButton()));
    // Unchecking removes the copy from the selection, but the panel keeps its row so it can be
    // checked again.
    EXPECT_EQ(panel.removeList().size(), 1u) << "an unchecked copy stays listed";
    // checkboxPressed takes the same path as a click without the hit test and checks the row
    // again, so Select All goes back to disabled.
    panel.checkboxPressed(0);
    TestSupport::spinFor(1);
    EXPECT_FALSE(enabled(panel.selectButton()));
}

TEST(SelectedFilesTextsTest, NounsAndRunningLabel) {
    namespace T = SelectedFilesTexts;
    const QString size = FileSize::formatMemoryStringDot1(10);
    // Each case gives the item count, how many of them are folders, whether a removal is running,
    // and the label expected for 10 bytes.
    const struct {
        std::uint64_t count, folders;
        bool removing;
        QString text;
    } cases[] = {
        {2, 2, false, QStringLiteral("2 folders %1 selected").arg(size)},
        {1, 1, false, QStringLiteral("1 folder %1 selected").arg(size)},
        {2, 1, false, QStringLiteral("2 files and folders %1 selected").arg(size)},
        {3, 0, true, QStringLiteral("3 files %1 removing").arg(size)},
    };
    // The last argument is 0 in every case; the next two checks show what a non-zero amount does.
    for (const auto& c : cases)
        EXPECT_EQ(T::informativeLabel(c.count, c.folders, 10, c.removing, 0), c.text);
    // When no removal is running, a cleaned amount of 2500 replaces the selection text with "You
    // have cleaned".
    EXPECT_EQ(T::informativeLabel(3, 0, 10, false, 2500),
              QStringLiteral("You have cleaned %1").arg(FileSize::formatMemoryStringDot1(2500)));
    // While a removal is running the running text wins over a cleaned amount.
    EXPECT_EQ(T::informativeLabel(3, 0, 10, true, 2500),
              QStringLiteral("3 files %1 removing").arg(size));
    EXPECT_EQ(T::permanentInformative(1),
              QStringLiteral("1 item will be deleted permanently. You can't undo this action."));
    EXPECT_EQ(T::permanentInformative(2),
              QStringLiteral("2 items will be deleted permanently. You can't undo this action."));
    // Three disk names are joined with commas and a final "and" under the plural "disks"; a single
    // name takes "disk".
    EXPECT_EQ(T::remoteSeveralInformative(3, {"A", "B", "C"}),
              QStringLiteral("3 items on disks \"A\", \"B\" and \"C\" can't be removed to Trash "
                             "and will be deleted permanently. You can't undo this action."));
    EXPECT_EQ(T::remoteSeveralInformative(2, {"Stick"}),
              QStringLiteral("2 items on disk \"Stick\" can't be removed to Trash and will be "
                             "deleted permanently. You can't undo this action."));
}

// Counts of the run's texts are written as the scan's are, in groups of three digits.
TEST(SelectedFilesTextsTest, CountsAreGroupedAsTheScansAre) {
    namespace T = SelectedFilesTexts;
    const QString size = FileSize::formatMemoryStringDot1(10);
    // 20000 is written "20 000" and 1234567 is written "1 234 567", the same grouping the bottom
    // bar's selection summary uses.
    EXPECT_EQ(T::informativeLabel(20000, 0, 10, true, 0),
              QStringLiteral("20 000 files %1 removing").arg(size));
    EXPECT_EQ(DuplicateBottombarVC::selectionSummary(37139, 0, 10),
              QStringLiteral("37 139 files %1 selected").arg(size));
    EXPECT_EQ(T::permanentInformative(1234567),
              QStringLiteral("1 234 567 items will be deleted permanently. You can't undo this "
                             "action."));
    // The reason text takes the total, a list of reason lines with their counts, and a flag; both
    // the total and the count are grouped.
    EXPECT_EQ(T::notRemovedByReasonsInformative(
                  12345, {{T::notRemovedReasonLine(int(NotRemovedReason::ChangedAfterScan)), 1234}},
                  false),
              QStringLiteral("12 345 items couldn't be removed:\n1 234 changed after the scan"));
    EXPECT_EQ(T::remoteSeveralMessage(1000),
              QStringLiteral("Are you sure you want to delete 1 000 items permanently?"));
    // Below a thousand no separator appears: 999 stays as it is.
    EXPECT_EQ(T::informativeLabel(999, 0, 10, false, 0),
              QStringLiteral("999 files %1 selected").arg(size));
}

TEST_F(SelectedFilesTest, FoldersAndFilesNameTheirNoun) {
    // Two folder copies with the same content, one selected, and a file pair.
    FolderSystemItem* x = folder(root, "x");
    FolderSystemItem* y = folder(root, "y");
    file(x, "in.txt", 30, 'i');
    file(y, "in.txt", 30, 'i');
    root->calctotalsize();
    // The folders are added as a group only after calctotalsize, once their totals include the
    // files inside them.
    ASSERT_TRUE(container->addGroupWithItems({x, y}));
    ASSERT_EQ(copyOf(x)->getType(), 6);
    ASSERT_TRUE(copyOf(y)->selectItemForced(false));
    // Adds a file pair with one copy selected; together with the folder copy the panel lists two
    // items, one of them a folder.
    group({"f.txt", "f.txt"}, 40, 'f', 1);
    SelectedFilesVC& panel = openPanel();
    // Two items with one folder among them gives the mixed noun, the same case as {2, 1} in the
    // texts test.
    EXPECT_TRUE(panel.informativeLabel()->text().startsWith(QStringLiteral("2 files and folders ")))
        << panel.informativeLabel()->text().toStdString();
}

TEST_F(SelectedFilesTest, SelectAllNeverTakesALastCopyAndDeselectAllEmptiesTheSelection) {
    // A pair with one copy selected and a triple with two selected: the panel lists 1 + 2 = 3
    // rows.
    const auto pair = group({"p.txt", "p.txt"}, 100, 'p', 1);
    const auto three = group({"t.txt", "t.txt", "t.txt"}, 100, 't', 2);
    SelectedFilesVC& panel = openPanel();
    ASSERT_EQ(panel.removeList().size(), 3u);
    // selectionPosts is the fixture's count of selection notifications; deselecting three rows
    // must raise it by exactly one.
    const int before = selectionPosts;
    panel.deselectAll();
    EXPECT_EQ(selectionPosts, before + 1) << "one notification for the batch";
    EXPECT_EQ(container->getItemsCountInRemoveList(), 0u);
    // Select All selects only the listed rows: 3 copies. The unlisted pair[1] and three[2] stay
    // unselected, so each group keeps a copy.
    panel.selectAll();
    EXPECT_EQ(container->getItemsCountInRemoveList(), 3u);
    EXPECT_FALSE(pair[1]->isSelected());
    EXPECT_FALSE(three[2]->isSelected());
    // Nothing has been removed, so the removed size stays 0 through both batch calls.
    EXPECT_EQ(panel.removedSize(), 0u);
}

TEST_F(SelectedFilesTest, LastCopyCheckBoxFollowsTheAllowAllSetting) {
    const auto three = group({"t.txt", "t.txt", "t.txt"}, 50, 't', 2);
    SelectedFilesVC& second = openPanel();
    ASSERT_EQ(second.removeList().size(), 2u);
    // Finds a copy's row by pointer identity in the remove list, or -1 when the copy is not
    // listed.
    const auto rowOf = [&](DuplicateItem* item) {
        const auto& list = second.removeList();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == item)
                return int(i);
        return -1;
    };
    // Unchecked in the panel, then the unlisted copy selected elsewhere: the listed,
    // unchecked copy is now its group's last unselected copy.
    const int last = rowOf(three[0]);
    ASSERT_GE(last, 0);
    EXPECT_EQ(second.cellConfigurationForRow(last).checkboxToolTip,
              QStringLiteral("Deselect from removal"));
    second.checkboxPressed(last);
    EXPECT_FALSE(three[0]->isSelected());
    // After three[0] is unchecked, selecting three[2] outside the panel leaves three[1] and
    // three[2] selected, so three[0] is its group's one unselected copy.
    ASSERT_TRUE(three[2]->selectItemForced(false));
    // Gives the panel a turn to rebuild its rows from the new selection before the cell
    // configuration is read.
    TestSupport::spinFor(1);

    auto c = second.cellConfigurationForRow(last);
    // A last copy under the guard shows a single image with no alternate, and its tooltip explains
    // the guard.
    EXPECT_EQ(c.checkboxAction, SelectedFilesCellView::CheckboxAction::LastCopy);
    EXPECT_EQ(c.checkboxImage, QStringLiteral("dark_checkbox_LastCopy"));
    EXPECT_TRUE(c.checkboxAlternateImage.isEmpty());
    EXPECT_EQ(c.checkboxToolTip, SelectedFilesTexts::lastCopyToolTip());
    // Pressing the box of a last copy does nothing and shows no question.
    second.checkboxPressed(last);
    EXPECT_FALSE(three[0]->isSelected()) << "refused without a message";
    EXPECT_FALSE(screen->findChild<QMessageBox*>(QStringLiteral("removeLastCopyConfirmation")));
    // A click on that box (through the row's own hit test) opens the allow-all popup instead.
    clickCheckbox(second, last);
    ASSERT_TRUE(AllowRemovingAllCopiesWC::existingController());
    EXPECT_TRUE(AllowRemovingAllCopiesWC::existingController()->popupVisible());
    EXPECT_FALSE(three[0]->isSelected());
    AllowRemovingAllCopiesWC::hideItself();
    // Advances past the popup's fade-out with 200 ms to spare, so the popup is gone before the
    // next step.
    AnimationClock::instance().advance(AllowRemovingAllCopiesWC::kFadeOutMs + 200);

    Settings::setAllowRemovingAllDuplicateCopies(true);
    // Rows are rebuilt under the new setting; after that the last copy gets an ordinary check
    // action with a red image pair.
    second.reloadTable();
    c = second.cellConfigurationForRow(last);
    EXPECT_EQ(c.checkboxAction, SelectedFilesCellView::CheckboxAction::Check);
    EXPECT_EQ(c.checkboxImage, QStringLiteral("dark_checkbox0_red"));
    EXPECT_EQ(c.checkboxAlternateImage, QStringLiteral("dark_checkbox1_red"));

    // With the message on, Cancel leaves the copy unselected; OK with the box selects it
    // and turns the message off.
    second.checkboxPressed(last);
    auto* sheet = screen->findChild<QMessageBox*>(QStringLiteral("removeLastCopyConfirmation"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text(), QStringLiteral("Attention"));
    EXPECT_EQ(sheet->informativeText(),
              QStringLiteral("All copies of the file \"t.txt\" will be selected for removal."));
    // Return would answer Cancel: the question that lets the last copy go defaults to it.
    EXPECT_EQ(static_cast<QAbstractButton*>(sheet->defaultButton()),
              sheet->button(QMessageBox::Cancel));
    sheet->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(three[0]->isSelected());
    // Waits until the sheet has closed before pressing again, so the next findChild finds the new
    // sheet and not the closing one.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return !screen->findChild<QMessageBox*>(QStringLiteral("removeLastCopyConfirmation"));
    }));
    second.checkboxPressed(last);
    sheet = screen->findChild<QMessageBox*>(QStringLiteral("removeLastCopyConfirmation"));
    ASSERT_TRUE(sheet);
    // Ticking the sheet's check box and answering OK selects the copy and turns the message
    // setting off.
    sheet->checkBox()->setChecked(true);
    sheet->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(three[0]->isSelected());
    EXPECT_FALSE(Settings::showRemoveLastInCategoriesMessage());
    // Every copy selected: the boxes show the red tick.
    second.reloadTable();
    EXPECT_EQ(second.cellConfigurationForRow(last).shownCheckboxImage(),
              QStringLiteral("dark_checkbox1_red"));
}

// The group list under the panel keeps its rows when the panel opens in the order they have,
// and takes an order chosen in the panel once the panel has answered with it.
TEST_F(SelectedFilesTest, TheGroupListUnderThePanelFollowsItsOrderWithoutSortingForNothing) {
    // Group sizes are 10, 30 and 20, so by size, largest first, the list reads a, c, b.
    group({"b.txt", "b.txt"}, 10, '1', 1);
    group({"a.txt", "a.txt"}, 30, '2', 1);
    group({"c.txt", "c.txt"}, 20, '3', 1);
    showScreen();
    screen->pressOverviewButton();
    // Opens the list for the Unknown category, which holds these groups.
    screen->duplicatesToolbar()->pressButtonForCategoryType(DuplicatesCategoryTypeUnknown);
    FileListVC* list = screen->fileListVC();
    ASSERT_TRUE(list);
    const auto listedNames = [list] {
        QStringList shown;
        for (const auto& group : list->rows().listedGroups())
            shown << QString::fromUtf8(group->getFirstItem()->getFileSystemItem()->nameView());
        return shown;
    };
    ASSERT_EQ(listedNames(), (QStringList{"a.txt", "c.txt", "b.txt"})) << "largest first";
    // Counts model resets of the group list, each of which is a re-sort or reload of its rows.
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);

    screen->openSelectedFilesView();
    SelectedFilesVC* panel = screen->selectedFilesVC();
    ASSERT_TRUE(panel);
    AnimationClock::instance().advance(SelectedFilesVC::kSlideMs);
    QApplication::processEvents();
    // The panel opens with the order the list already has, so the list gets no reset.
    EXPECT_EQ(resets.count(), 0) << "the list was sorted again in the order it had";

    // The panel reorders at once; the list under it follows later, which is why its reset is
    // waited for.
    panel->sortByNamePressed();
    EXPECT_EQ(names(*panel), (QStringList{"a.txt", "b.txt", "c.txt"}));
    ASSERT_TRUE(TestSupport::waitFor([&] { return resets.count() > 0; }));
    EXPECT_EQ(listedNames(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // Exactly one reset for the one change of order.
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(SelectedFilesTest, NameSortIsNaturalAndDirectionsFlip) {
    // Sizes 10, 20 and 30 put "Photo 2.jpg" first by size and "Photo 10.jpg" last.
    group({"Photo 10.jpg", "Photo 10.jpg"}, 10, '1', 1);
    group({"album.jpg", "album.jpg"}, 20, '2', 1);
    group({"Photo 2.jpg", "Photo 2.jpg"}, 30, '3', 1);
    SelectedFilesVC& panel = openPanel();
    // Every reorder below goes through the panel's model.
    QAbstractItemModelTester tester(panel.tableViewSelectedFiles()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(names(panel), (QStringList{"Photo 2.jpg", "album.jpg", "Photo 10.jpg"}))
        << "size, largest first";
    // Switching to Name keeps the Descending setting and lists album, Photo 2, Photo 10: case is
    // ignored and the numbers compare as numbers, so 2 comes before 10.
    panel.sortByNamePressed();
    EXPECT_EQ(Settings::sortType(), Settings::SortTypeName);
    EXPECT_EQ(Settings::sortDirection(), Settings::SortDirectionDescending);
    EXPECT_EQ(names(panel), (QStringList{"album.jpg", "Photo 2.jpg", "Photo 10.jpg"}));
    EXPECT_EQ(panel.sortByButton()->title(), QStringLiteral("Sort by Name"));
    // Pressing the active type again flips the direction and reverses the list.
    panel.sortByNamePressed();
    EXPECT_EQ(Settings::sortDirection(), Settings::SortDirectionAscending);
    EXPECT_EQ(names(panel), (QStringList{"Photo 10.jpg", "Photo 2.jpg", "album.jpg"}));
    // Switching type keeps Ascending, so sizes run 10, 20, 30: Photo 10, album, Photo 2.
    panel.sortBySizePressed();
    EXPECT_EQ(Settings::sortDirection(), Settings::SortDirectionAscending) << "a new type keeps it";
    EXPECT_EQ(names(panel), (QStringList{"Photo 10.jpg", "album.jpg", "Photo 2.jpg"}));
    // Descending then Ascending leaves Ascending; each direction press sets its direction rather
    // than toggling it.
    panel.sortByDescendingPressed();
    panel.sortAscendingPressed();
    EXPECT_EQ(Settings::sortDirection(), Settings::SortDirectionAscending);

    // validateSortMenu ticks the current type and direction; Total Size and Count are listed but
    // disabled, with separators left out of the check.
    panel.validateSortMenu();
    QStringList ticked, disabled;
    for (QAction* action : panel.sortMenu()->actions()) {
        if (action->isChecked())
            ticked << action->text();
        if (!action->isEnabled() && !action->isSeparator())
            disabled << action->text();
    }
    EXPECT_EQ(ticked, (QStringList{"Size", "Ascending"}));
    EXPECT_EQ(disabled, (QStringList{"Total Size", "Count"}));
}

TEST(SelectedFilesSortTest, NameOrderIsAStrictWeakOrder) {
    // Names that a rule comparing only "word number" pairs by number and everything else as
    // text would order in a cycle.
    const QStringList names = {"x 10", "x 9", "x 9 y", "x 9a",  "x10",     "X 2",      "x 02",
                               "x",    "",    "x 9 z", "album", "Photo 2", "Photo 10", "photo 3b"};
    // Checks the order's rules over every pair and every triple of the 14 names: no name less than
    // itself, no pair less both ways, and a < b < c giving a < c.
    const auto less = [](const QString& a, const QString& b) {
        return SelectedFilesSort::compareNames(a, b) < 0;
    };
    for (const QString& a : names) {
        EXPECT_FALSE(less(a, a));
        for (const QString& b : names) {
            if (less(a, b)) {
                EXPECT_FALSE(less(b, a)) << a.toStdString() << " / " << b.toStdString();
            }
            for (const QString& c : names) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c))
                        << a.toStdString() << " < " << b.toStdString() << " < " << c.toStdString();
                }
            }
        }
    }
    // Besides being consistent, the order is natural: "album" before "Photo 2" and 2 before 10.
    EXPECT_TRUE(less("album", "Photo 2"));
    EXPECT_TRUE(less("Photo 2", "Photo 10"));
}

// The path order's comparison starts where two paths part, and answers as the comparison of
// the whole texts does: a difference inside a pair of surrogates (the second halves differ,
// the first are shared, and the characters fold alike or not), case after a shared start, one
// path beginning the other, and texts that differ only by case.
TEST(SelectedFilesSortTest, PathsCompareAsTheirWholeTextsIgnoringCase) {
    // Every text is compared with every text, the empty QString included, 16 × 16 pairs.
    const QStringList texts = {QStringLiteral("/home/u/a/x\U00010400y"),
                               QStringLiteral("/home/u/a/x\U00010428z"),
                               QStringLiteral("/home/u/a/x\U00010428y"),
                               QStringLiteral("/home/u/a/x\U00010401"),
                               QStringLiteral("/home/u/A/B/c"),
                               QStringLiteral("/home/u/a/b/C"),
                               QStringLiteral("/home/u/a/b"),
                               QStringLiteral("/home/u/a b/c"),
                               QStringLiteral("/home/u/a"),
                               QStringLiteral("/HOME/u/a/"),
                               QStringLiteral("/home/u/\u00c9t\u00e9"),
                               QStringLiteral("/home/u/\u00e9T\u00c9/x"),
                               QStringLiteral("/home/u/\ufffd"),
                               QString(),
                               QStringLiteral("/home/u/a/x\U00010400"),
                               QStringLiteral("/home/u/a/x")};
    // Only the sign of a comparison is defined, so both results are reduced to -1, 0 or 1 before
    // they are compared.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            EXPECT_EQ(sign(PathOrder::compareIgnoringCase(a, b)),
                      sign(QString::compare(a, b, Qt::CaseInsensitive)))
                << a.toStdString() << " / " << b.toStdString();
        }
    }
    // Some pairs do part by case-folded characters past their first difference in bytes.
    EXPECT_EQ(PathOrder::compareIgnoringCase(texts[0], texts[2]), 0);
    EXPECT_LT(PathOrder::compareIgnoringCase(texts[0], texts[1]), 0);
}

// A list long enough to be sorted in slices on several threads comes out in exactly the order
// one thread gives it with a stable sort by each type's rule, equal keys in their first order:
// names that collate alike though their bytes differ ("Photo 2" and "photo 2"), repeated
// names, names without an extension or with a leading dot. The paths hold what their order
// must fold or keep apart: folders whose names differ by case alone ("a", "A"), or are not
// UTF-8, or hold characters beyond 16 bits that fold ("𐐀" and "𐐨"), names of both kinds,
// a folder's name that begins another's ("a", "a c"), and copies beside the folders of other
// copies (g7/x beside g7/a/y).
TEST_F(SelectedFilesTest, LongListsSortAsOneThreadSortsThem) {
    // Names chosen to tie or nearly tie under the name rule: case-only differences, no extension,
    // a leading dot, non-UTF-8 bytes and characters beyond 16 bits.
    const QList<QByteArray> names = {"Photo 2.jpg",
                                     "photo 2.JPG",
                                     "Photo 10.jpg",
                                     "album",
                                     "Album.txt",
                                     ".hidden",
                                     "a.b.c",
                                     "x 9a.png",
                                     "x 9.png",
                                     "Éclair.txt",
                                     "zeta",
                                     "Photo 2",
                                     "\xff\xfe.bin",
                                     "\xf0\x90\x90\x80.txt",
                                     "\xf0\x90\x90\xa8.TXT",
                                     "a b",
                                     "A_b",
                                     "~"};
    // Side-folder names: one pair differing by case, one name that begins another, bytes that are
    // not UTF-8, and characters beyond 16 bits.
    const QList<QByteArray> sides = {
        "a", "A", "a c", "\xc3\x89t\xc3\xa9", "\xff", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8x", "b"};
    std::vector<std::shared_ptr<DuplicateItem>> items;
    // 3000 groups of three copies give 9000 items.
    for (int g = 0; g < 3000; ++g) {
        // Odd groups get "G", even groups "g", so home folders also differ by case alone.
        FolderSystemItem* home = folder(root, (g % 2 ? "G" : "g") + QByteArray::number(g));
        QList<FileSystemItem*> nodes;
        for (int k = 0; k < 3; ++k) {
            // The name index is (g * 7 + k * (g % 3)) % 18; for g = 1 and k = 2 it is 9,
            // "Éclair.txt". When g % 3 is 0, all three copies share one name.
            const QByteArray& name = names[(g * 7 + k * (g % 3)) % names.size()];
            // In every fifth group the first copy sits directly in its home folder, beside the
            // side folders that hold the other copies.
            if (k == 0 && g % 5 == 0) {
                nodes << file(home, name, 1 + g % 5, 'a');
                continue;
            }
            // Side index (g + 3k) % 8; for g = 2 the copies go to sides 2, 5 and 0.
            const QByteArray& sideName = sides[(g + k * 3) % sides.size()];
            FolderSystemItem* side = nullptr;
            if (FileSystemItem* existing = home->childWithName(sideName))
                side = static_cast<FolderSystemItem*>(existing);
            else
                side = folder(home, sideName);
            nodes << file(side, name, 1 + g % 5, 'a');
        }
        ASSERT_TRUE(container->addGroupWithItems(nodes));
        // In every fourth group, copy g % 3 is selected, so the Selected rule has ties on both
        // sides.
        if (g % 4 == 0) {
            ASSERT_TRUE(copyOf(nodes[g % 3])->selectItemForced(true));
        }
        for (FileSystemItem* node : nodes)
            items.push_back(copyOf(node)->shared_from_this());
    }
    // 9000 items is more than twice 4096, which makes the list long enough to be sorted in slices.
    ASSERT_GT(items.size(), 4096u * 2);
    const auto path = [](const DuplicateItem* item) {
        return QFile::decodeName(item->getFileItemPath());
    };
    using Item = const DuplicateItem*;
    // Reference rule for each sort type, written as a plain "less"; direction 1 uses it as written
    // and direction 0 swaps its arguments.
    const std::map<int, std::function<bool(Item, Item)>> rules = {
        {Settings::SortTypeSize,
         [](Item a, Item b) { return a->getFileItemSize() > b->getFileItemSize(); }},
        {Settings::SortTypeType, [](Item a, Item b) { return a->getType() < b->getType(); }},
        {Settings::SortTypeName,
         [](Item a, Item b) {
             // The name rule compares the keys nameKey builds from each copy, the same pair of
             // functions the panel uses.
             return SelectedFilesSort::compareNames(SelectedFilesSort::nameKey(*a),
                                                    SelectedFilesSort::nameKey(*b)) < 0;
         }},
        {Settings::SortTypeSelected,
         [](Item a, Item b) { return a->isSelected() && !b->isSelected(); }},
        {Settings::SortTypePath,
         [&](Item a, Item b) {
             // The path rule compares the whole decoded paths ignoring case, which is why
             // PathOrder has to match QString::compare above.
             return QString::compare(path(a), path(b), Qt::CaseInsensitive) < 0;
         }},
    };
    for (const auto& [type, less] : rules) {
        for (const int direction : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", direction " << direction);
            std::vector<Item> expected;
            for (const auto& item : items)
                expected.push_back(item.get());
            // stable_sort keeps equal keys in insertion order, so sortItems must keep them the
            // same way to match element by element.
            std::stable_sort(expected.begin(), expected.end(), [&](Item a, Item b) {
                return direction != 0 ? less(a, b) : less(b, a);
            });
            auto sorted = items;
            SelectedFilesSort::sortItems(sorted, type, direction);
            ASSERT_EQ(sorted.size(), expected.size());
            for (std::size_t i = 0; i < sorted.size(); ++i)
                ASSERT_EQ(sorted[i].get(), expected[i]) << "at " << i;
        }
    }
    // The rule for names holds ties the bytes tell apart.
    EXPECT_EQ(SelectedFilesSort::compareNames("Photo 2", "photo 2"), 0);
}

TEST_F(SelectedFilesTest, ArrowKeysMoveTheHighlightWithinTheList) {
    // Two groups give two rows, 30 bytes first by size.
    group({"a.txt", "a.txt"}, 30, 'a', 1);
    group({"b.txt", "b.txt"}, 20, 'b', 1);
    SelectedFilesVC& panel = openPanel();
    const auto press = [](quint16 code) {
        // Goes through the app's key notification and not a widget event, so the panel has to act
        // on the notification.
        AppNotification::CreateKeyPressedNotificationWithEvent(KeyEvent{code, 0});
    };
    // With nothing highlighted, the first press highlights row 0; pressing the other code twice
    // stops at row 1, the last row.
    EXPECT_EQ(panel.selectedDuplicateIndex(), -1);
    press(126);
    EXPECT_EQ(panel.selectedDuplicateIndex(), 0) << "Up with no highlight";
    press(125);
    press(125);
    EXPECT_EQ(panel.selectedDuplicateIndex(), 1) << "Down on the last row stays";
    EXPECT_TRUE(panel.cellConfigurationForRow(1).selected);
    EXPECT_FALSE(panel.cellConfigurationForRow(0).selected);
    // Row 1's copy is still on disk, so the highlighted row reports that it exists.
    EXPECT_TRUE(panel.isSelectedFileExists());
}

TEST_F(SelectedFilesTest, ThePanelTakesTheKeysAndNoRingOfWhatItCoversLiesOverIt) {
    group({"a.txt", "a.txt"}, 30, 'a', 1);
    showScreen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // A control under the panel had the ring, as after Tab.
    QWidget* covered = screen->duplicatesBottombar();
    FocusRing::focusEntered(covered, Qt::TabFocusReason);
    ASSERT_TRUE(FocusRing::ring());
    ASSERT_EQ(FocusRing::ring()->target(), covered);

    screen->openSelectedFilesView();
    SelectedFilesVC* panel = screen->selectedFilesVC();
    ASSERT_TRUE(panel);
    QWidget* sliding = FocusRing::ring()->target();
    // While the slide runs, the ring is either gone or on one of the panel's own widgets.
    EXPECT_TRUE(!sliding || panel->isAncestorOf(sliding)) << "while the panel slides in";
    AnimationClock::instance().advance(SelectedFilesVC::kSlideMs);
    // When the slide ends the table holds the focus, and any ring is on a panel widget.
    EXPECT_TRUE(panel->tableViewSelectedFiles()->hasFocus());
    QWidget* ringed = FocusRing::ring()->target();
    EXPECT_TRUE(!ringed || panel->isAncestorOf(ringed));
}

TEST_F(SelectedFilesTest, ThePanelIsWorkedByKeyboardAloneAndNoKeyReachesTheListsUnderIt) {
    const auto first = group({"a.txt", "a.txt", "a.txt"}, 30, 'a', 2);
    const auto second = group({"b.txt", "b.txt"}, 20, 'b', 1);
    // Permanent removal with its message on, so Return on Remove opens the permanent-removal
    // question.
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    Settings::setShowRemovePermanentlyMessage(true);
    showScreen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    screen->allFilesPressed();
    // Lets the screen's move to all files finish before the list and the copies view are read.
    AnimationClock::instance().advance(2000);
    ASSERT_TRUE(screen->fileListVC() && screen->duplicateSelectionVC());
    QTableView* groups = screen->fileListVC()->tableView();
    groups->setFocus(Qt::TabFocusReason);
    // Snapshot of all five copies' selection, used to prove that no key reached the lists.
    const auto selection = [&] {
        QList<bool> selected;
        for (const auto& copies : {first, second})
            for (DuplicateItem* copy : copies)
                selected << copy->isSelected();
        return selected;
    };
    const QList<bool> before = selection();
    const auto groupBefore = screen->fileListVC()->selectedGroup();
    const QByteArray copyBefore = screen->duplicateSelectionVC()->getSelectedFilePath();
    const auto highlightsUnchanged = [&] {
        return screen->fileListVC()->selectedGroup() == groupBefore &&
               screen->duplicateSelectionVC()->getSelectedFilePath() == copyBefore;
    };

    screen->openSelectedFilesView();
    SelectedFilesVC* panel = screen->selectedFilesVC();
    ASSERT_TRUE(panel);
    QTableView* list = panel->tableViewSelectedFiles();
    // The table takes the focus as soon as the panel opens, before the slide ends.
    EXPECT_EQ(QApplication::focusWidget(), list) << "the keys are the panel's as it slides in";
    AnimationClock::instance().advance(SelectedFilesVC::kSlideMs);
    // Rows: two selected copies of the triple and one of the pair, 3 in all.
    ASSERT_EQ(panel->removeList().size(), 3u);

    // Tab and Shift+Tab go round the panel's own controls only, ringed as they go.
    QList<QWidget*> visited;
    // Twelve presses is more than the panel has controls, so Tab must wrap around inside the panel
    // and never leave it.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && panel->isAncestorOf(focus)) << "Tab left the panel at step " << i;
        ASSERT_TRUE(FocusRing::ring());
        EXPECT_EQ(FocusRing::ring()->target(), focus);
        visited << focus;
    }
    for (QWidget* control :
         {static_cast<QWidget*>(list), static_cast<QWidget*>(panel->removeButton()),
          static_cast<QWidget*>(panel->cancelButton()),
          static_cast<QWidget*>(panel->deselectButton())})
        EXPECT_TRUE(visited.contains(control));
    // Every row is ticked, so Select All is disabled and Tab skips it.
    EXPECT_FALSE(visited.contains(panel->selectButton())) << "disabled: every row is ticked";
    QTest::keyClick(list, Qt::Key_Backtab);
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));

    // A control the panel covers neither keeps the focus nor is under the pointer.
    groups->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));
    const QPoint overGroups = groups->mapTo(screen.get(), groups->rect().center());
    QWidget* hit = screen->childAt(overGroups);
    EXPECT_TRUE(hit && (hit == panel || panel->isAncestorOf(hit)));

    // In the list: the arrows move the highlight, Space unticks the highlighted row, and
    // no key (an arrow, a digit, Space) reaches the lists below.
    list->setFocus(Qt::TabFocusReason);
    // The first Down from no highlight lands on row 0; the digit between the Downs must be taken
    // without effect.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(panel->selectedDuplicateIndex(), 0);
    QTest::keyClick(list, Qt::Key_2);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(panel->selectedDuplicateIndex(), 1);
    EXPECT_EQ(selection(), before);
    EXPECT_TRUE(highlightsUnchanged());
    // Keeps the row's copy itself so its state can be checked after the presses.
    const std::shared_ptr<DuplicateItem> unticked = panel->removeList()[1];
    ASSERT_TRUE(unticked->isSelected());
    // Space toggles the highlighted row: off, on, off. The row stays listed and the lists'
    // highlights are untouched.
    QTest::keyClick(list, Qt::Key_Space);
    TestSupport::spinFor(1);
    EXPECT_FALSE(unticked->isSelected());
    EXPECT_EQ(panel->removeList().size(), 3u) << "an unticked row stays listed";
    EXPECT_TRUE(highlightsUnchanged());
    QTest::keyClick(list, Qt::Key_Space);
    TestSupport::spinFor(1);
    EXPECT_TRUE(unticked->isSelected());
    QTest::keyClick(list, Qt::Key_Space);
    TestSupport::spinFor(1);
    EXPECT_FALSE(unticked->isSelected());

    // Return on Remove: here its question before a permanent removal.
    panel->removeButton()->setFocus(Qt::TabFocusReason);
    // Two of the three rows stay ticked, so the question speaks of 2 items.
    QTest::keyClick(panel->removeButton(), Qt::Key_Return);
    auto* question =
        screen->findChild<QMessageBox*>(QStringLiteral("removePermanentlyConfirmation"));
    ASSERT_TRUE(question);
    EXPECT_EQ(question->informativeText(), SelectedFilesTexts::permanentInformative(2));
    // Rejecting answers the question without removing anything; the sheet is waited on until it
    // closes.
    question->reject();
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return !screen->findChild<QMessageBox*>(QStringLiteral("removePermanentlyConfirmation"));
    }));
    // The window is active again (as the window manager makes it after a sheet).
    QApplication::setActiveWindow(screen.get());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(panel->isAncestorOf(focus));

    // Escape is Cancel: the panel slides out, and the keys go back to the lists.
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(panel->animating());
    AnimationClock::instance().advance(SelectedFilesVC::kSlideMs + 200);
    EXPECT_FALSE(screen->selectedFilesVC());
    groups->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), groups);
}

TEST_F(SelectedFilesTest, TheOverviewNeverComesOverTheOpenPanel) {
    group({"a.txt", "a.txt"}, 30, 'a', 1);
    showScreen();
    screen->allFilesPressed();
    AnimationClock::instance().advance(2000);
    screen->openSelectedFilesView();
    SelectedFilesVC* panel = screen->selectedFilesVC();
    ASSERT_TRUE(panel);
    AnimationClock::instance().advance(SelectedFilesVC::kSlideMs);
    // The screen swaps to the overview (as when a removal empties the category) and back,
    // while the panel stays open.
    const auto panelOnTop = [&] {
        QWidget* clip = panel->parentWidget();
        const QObjectList& children = screen->children();
        qsizetype clipAt = children.indexOf(clip);
        for (qsizetype i = clipAt + 1; i < children.size(); ++i)
            if (auto* widget = qobject_cast<QWidget*>(children[i]);
                widget && !widget->isHidden() && !qobject_cast<FocusRing*>(widget) &&
                widget->geometry().intersects(clip->geometry())) {
                ADD_FAILURE() << widget->metaObject()->className() << " lies over the panel";
                return false;
            }
        return clipAt >= 0;
    };
    // Goes to the overview and back while the panel is open; the panel is checked before and after
    // each 1500 ms of animation and after a resize.
    screen->duplicatesToolbar()->overviewButtonPressed(
        screen->duplicatesToolbar()->overviewButton());
    ASSERT_TRUE(screen->overviewVC());
    EXPECT_TRUE(panelOnTop());
    AnimationClock::instance().advance(1500);
    EXPECT_TRUE(panelOnTop());
    screen->allFilesPressed();
    EXPECT_TRUE(panelOnTop());
    AnimationClock::instance().advance(1500);
    EXPECT_TRUE(panelOnTop());
    screen->resize(1200, 760);
    EXPECT_TRUE(panelOnTop());
    const QPoint middle = screen->rect().center();
    // The middle of the screen still hits the panel after the resize.
    QWidget* hit = screen->childAt(middle);
    EXPECT_TRUE(hit && (hit == panel || panel->isAncestorOf(hit)));
}

TEST_F(SelectedFilesTest, ContextMenuOffersTheRowsCommandsAndNothingBelowThem) {
    const auto pair = group({"a.txt", "a.txt"}, 30, 'a', 1);
    SelectedFilesVC& panel = openPanel();
    ASSERT_TRUE(screen->isActiveWindow());
    // Row -1 prepares no menu and leaves it empty.
    EXPECT_FALSE(panel.prepareContextMenuForRow(-1));
    EXPECT_TRUE(panel.contextMenu()->actions().isEmpty());

    // Preparing the menu for row 0 also highlights that row.
    ASSERT_TRUE(panel.prepareContextMenuForRow(0));
    QStringList titles;
    for (QAction* action : panel.contextMenu()->actions())
        if (!action->isSeparator())
            titles << action->text();
    EXPECT_EQ(titles,
              (QStringList{"Deselect", "Show Preview", "Show in File Manager", "Properties"}));
    EXPECT_EQ(panel.selectedDuplicateIndex(), 0);
    // The first entry is Deselect; triggering it takes pair[0] out of the selection.
    panel.contextMenu()->actions().first()->trigger();
    EXPECT_FALSE(pair[0]->isSelected());

    // A copy gone from disk keeps its row; only the select entry stays enabled. The disk is
    // read on a worker: the row shows it once that has answered.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(pair[0]->getFileItemPath())));
    panel.reloadTable();
    ASSERT_TRUE(TestSupport::waitFor([&] { return panel.cellConfigurationForRow(0).disabled; }));
    EXPECT_FALSE(panel.isSelectedFileExists());
    ASSERT_TRUE(panel.prepareContextMenuForRow(0));
    QStringList enabledTitles;
    for (QAction* action : panel.contextMenu()->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabledTitles << action->text();
    // For the missing copy only the select entry stays enabled; pair[0] is unselected, so the
    // entry reads "Select for Removal".
    EXPECT_EQ(enabledTitles, (QStringList{"Select for Removal"}));
}

TEST_F(SelectedFilesTest, SlidesIgnoreCallsWhileMovingAndTheScreenDropsThePanelAfter) {
    group({"a.txt", "a.txt"}, 30, 'a', 1);
    SelectedFilesVC& panel = openPanel();
    // QPointer becomes null when the panel is deleted, which shows whether the screen really let
    // it go.
    QPointer<SelectedFilesVC> guard(&panel);
    // A fully shown panel has its main view at the origin.
    EXPECT_EQ(panel.mainView()->pos(), QPoint(0, 0));
    panel.hideAnimation();
    EXPECT_TRUE(panel.animating());
    // The remove list is emptied as soon as the slide out starts.
    EXPECT_FALSE(panel.hasRemoveList());
    EXPECT_TRUE(panel.removeList().empty());
    panel.showAnimation(); // ignored: still sliding out
    // Half the slide leaves it still moving; the other half ends it, and the screen stops
    // returning the panel.
    AnimationClock::instance().advance(SelectedFilesVC::kSlideMs / 2);
    EXPECT_TRUE(panel.animating());
    AnimationClock::instance().advance(SelectedFilesVC::kSlideMs / 2);
    EXPECT_FALSE(screen->selectedFilesVC());
    // The panel is deleted through a posted delete, so the guard clears only after the flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard) << "released";
}

} // namespace
