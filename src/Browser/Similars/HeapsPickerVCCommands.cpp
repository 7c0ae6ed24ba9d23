// The similar-folder list's row button and its context menu.
#include "Browser/Similars/HeapsPickerVC.h"

#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Similars/PickerList.h"
#include "Browser/Similars/PickerListModel.h"
#include "Browser/Similars/PickerShared.h"
#include "Browser/Similars/PickerTexts.h"
#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesManager.h"
#include "Selection/OperationsManager.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/ShownText.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QFile>
#include <QMenu>
#include <QMessageBox>

using PickerShared::displayNameOf;
using PickerShared::SelectionBatch;

// Derives the row button's look from the row and its heap. A missing row or one without a heap
// gets the look of default facts. For each copy of the heap whose parent folder path equals the
// row's cached folder path, a group with every copy selected sets full, and a copy the guard still
// lets be selected sets removable. The finished look is then marked held while a removal runs.
PickerCheckboxLook HeapsPickerVC::checkboxLookForRow(int index) const {
    const PickerRow* row = m_list->model()->row(index);
    if (!row || !row->heap)
        return PickerCheckbox::heapLook({});
    const DuplicatesHeap& heap = *row->heap;
    HeapCheckboxFacts facts;
    facts.duplicateFolder = row->folder && row->folder->getDuplicateItem();
    facts.count = row->count;
    facts.selected = row->selectedCount;
    facts.allow = Settings::allowRemovingAllDuplicateCopies();
    facts.lastInSecond = heap.isHasLastItemsInSecondFolder();
    facts.mainFolderName = displayNameOf(heap.getMainFolderItem());
    // A row without cached facts is compared against an empty path.
    const QByteArray path = row->facts ? row->facts->path : QByteArray();
    const OrderedSet<DuplicateItem> copies = heap.getDuplicateItems();
    for (const auto& copy : copies.items()) {
        if (copy->getParentFolderItemPath() != path)
            continue;
        const auto group = copy->getGroup();
        if (!group)
            continue;
        if (group->getTotalCount() == group->getActualSelectedCount())
            facts.full = true;
        if (PickerShared::maySelectUnderGuard(*copy))
            facts.removable = true;
    }
    return PickerCheckbox::heldWhile(PickerCheckbox::heapLook(facts), removalRunning());
}

bool HeapsPickerVC::removalRunning() const {
    const ResultsFrame* screen = controller();
    return screen && screen->removalRunning();
}

// Reapplies the chosen row's look to the list's single button, so the start or end of a run dims
// or frees it at once instead of waiting for the next rebuild.
void HeapsPickerVC::removalRunChanged() {
    PickerCheckbox::apply(*m_list->checkbox(), checkboxLookForRow(m_selectedHeapIndex));
}

bool HeapsPickerVC::selectionHeld() const {
    const ResultsFrame* screen = controller();
    return screen && screen->selectionHeld();
}

// Selects or deselects the chosen heap's copies that lie in the similar folder, matched by its
// path. Nothing happens without a chosen heap that has a second folder. While the selection is
// held, only a refresh is scheduled, so the button shows the model's state again.
void HeapsPickerVC::selectDuplicates(bool select, bool forced) {
    const auto heap = m_selectedHeapItem;
    const FolderSystemItem* second = heap ? heap->getSecondFolderItem() : nullptr;
    if (!second)
        return;
    if (selectionHeld()) {
        scheduleRefresh();
        return;
    }
    const QByteArray path = second->path();
    {
        // The block ends the batch, so its selection changes are closed before the refresh below
        // is scheduled.
        SelectionBatch batch;
        PickerShared::selectCopiesInFolder(heap->getDuplicateItems(), path, select, forced);
    }
    // A press the guard refused changes nothing and is told of by no notification: the
    // button still takes its look from the model again.
    scheduleRefresh();
}

void HeapsPickerVC::checkBoxPressed() {
    const auto heap = m_selectedHeapItem;
    if (!heap)
        return;
    // A held selection takes no press: the button shows the model's state again.
    if (selectionHeld()) {
        scheduleRefresh();
        return;
    }
    // The button's state, with 1 meaning checked, decides between selecting and deselecting.
    const bool on = m_list->checkbox()->state() == 1;
    const bool allow = Settings::allowRemovingAllDuplicateCopies();
    // Selecting while all copies are allowed, when the similar folder holds some group's last
    // copies and the message setting is on, asks first. A yes selects forcibly, but only if the
    // same heap is still chosen; the weak pointer makes a released heap count as changed. Without
    // the question, allow doubles as forced.
    if (allow && on && heap->isHasLastItemsInSecondFolder() &&
        Settings::showRemoveLastInHeapsMessage()) {
        const std::weak_ptr<DuplicatesHeap> asked = heap;
        PickerShared::askLastCopies(
            m_lastCopiesAlert, window(), this, *m_list, displayNameOf(heap->getSecondFolderItem()),
            // The answer holds for the heap it was asked about, if that is still chosen.
            [this, asked] {
                const auto kept = asked.lock();
                return kept && kept == m_selectedHeapItem;
            },
            [this] { selectDuplicates(true, true); });
        return;
    }
    selectDuplicates(on, allow);
}

void HeapsPickerVC::disabledCheckboxPressed() {
    // A held box takes no press, the last copies' neither.
    if (selectionHeld())
        return;
    PickerShared::showAllowAllCopies(*m_list, window());
}

// Moves to the duplicate-folders view at the chosen heap's similar folder. Nothing happens without
// a results screen or a chosen heap.
void HeapsPickerVC::duplicateFolderPressed() {
    // The swap away from this view lets it go only when its animation ends.
    if (ResultsFrame* screen = controller(); screen && m_selectedHeapItem)
        screen->showFolderInDuplicateFolders(m_selectedHeapItem->getSecondFolderItem());
}

void HeapsPickerVC::checkBoxForSelectedFolderPressed() {
    // Runs the chosen row's button through the shared helper with that row's derived look, so the
    // menu item acts as a click on the box would.
    PickerShared::pressCheckbox(*m_list, m_selectedHeapIndex,
                                [this](int row) { return checkboxLookForRow(row); });
}

void HeapsPickerVC::showInDuplicateFolders() {
    duplicateFolderPressed();
}

void HeapsPickerVC::showSimilarFoldersForSelectedFolderPressed() {
    const auto heap = m_selectedHeapItem;
    ResultsFrame* screen = controller();
    if (!heap || !heap->getSecondFolderItem() || !screen)
        return;
    // The two folders change places: the main folder becomes the similar one to choose.
    CategoryStateManager::sharedManager().setSecondFolderItem(heap->getMainHeapsFolderData());
    // The screen then loads the similar folder's heaps, and the second folder remembered just
    // above lets that load choose the old main folder's row.
    screen->showHeapFromFolderCategoryWithPath(heap->getSecondFolderItem()->path());
}

void HeapsPickerVC::addFolderToSkipList() {
    const QByteArray path = selectedSecondFolderPath();
    // A held selection ignores the command, like the button and the menu.
    if (path.isEmpty() || selectionHeld())
        return;
    // A folder always goes to the folders' list, whatever its name looks like.
    DuplicatesManager::sharedManager().getOperationsManager().addToSkipListAndExclude(path, false);
}

void HeapsPickerVC::revealInFinder() {
    PickerShared::revealFolder(selectedSecondFolderPath());
}

void HeapsPickerVC::getInfo() {
    PickerShared::showFolderProperties(selectedSecondFolderPath());
}

QMenu* HeapsPickerVC::buildContextMenuForRow(int index) {
    // The menu is prepared through the shared helper on every request. A row without a heap gets
    // it back with no items.
    QMenu* menu = PickerShared::emptiedMenu(m_contextMenu, this, QStringLiteral("heapsPickerMenu"));
    const PickerRow* row = m_list->model()->row(index);
    if (!row || !row->heap)
        return menu;
    const QString main = displayNameOf(row->heap->getMainFolderItem());
    // The similar folder's name comes from the cached facts, and is empty when the row has none.
    const QString second = row->facts ? row->facts->displayName : QString();
    // The first item reads select-all while no copy of the row is selected and deselect-all
    // otherwise. Its action follows the row button's look, so it toggles the box or opens the
    // duplicate-folders view.
    PickerShared::addButtonItem(
        *menu, checkboxLookForRow(index).action,
        (row->selectedCount < 1 ? PickerTexts::heapSelectAll : PickerTexts::heapDeselectAll)
            .arg(main),
        this, [this] { checkBoxForSelectedFolderPressed(); }, [this] { showInDuplicateFolders(); });
    menu->addAction(ShownText::title(PickerTexts::showSimilarFolders.arg(second)), this,
                    [this] { showSimilarFoldersForSelectedFolderPressed(); });
    PickerShared::addFolderItems(
        *menu, second, this, [this] { addFolderToSkipList(); }, [this] { revealInFinder(); },
        [this] { getInfo(); });
    return menu;
}

QMenu* HeapsPickerVC::contextMenuRequested(const QPoint& viewportPoint) {
    // selectionHeld is passed on so the shared helper can refuse the menu. The clicked row is
    // chosen through the last callback, so the commands built into the menu act on it.
    return PickerShared::popUpContextMenu(
        *m_list, this, selectionHeld(), viewportPoint,
        [this](int row) { return buildContextMenuForRow(row); },
        [this](int row) {
            // The commands act on the clicked row, chosen now even when it was chosen
            // already.
            m_selectedHeapIndex = row;
            // The index is set before the table row is selected and the row is pressed, so
            // m_selectedHeapIndex names the clicked row however the selection change is reported.
            m_list->selectTableRow(row);
            pressedRowByIndex(row);
        });
}
