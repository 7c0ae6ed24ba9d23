// The folder list's row button, its context menu and its share in Deselect All.
#include "Browser/Similars/FolderPickerVC.h"

#include "Browser/Similars/PickerList.h"
#include "Browser/Similars/PickerListModel.h"
#include "Browser/Similars/PickerShared.h"
#include "Browser/Similars/PickerTexts.h"
#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesManager.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"
#include "Selection/OperationsManager.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QFile>
#include <QMenu>
#include <QMessageBox>

using PickerShared::SelectionBatch;

// Builds the look from the row and its folder's heaps group. It checks whether the row's folder is
// itself a duplicate, the row's copy and selected counts, and whether removing every copy is
// allowed. It also checks whether the group holds last copies, how many groups are fully selected,
// and whether any copy in this folder may be selected. A missing row or folder gives the look of
// empty facts. The result is held while a removal runs.
PickerCheckboxLook FolderPickerVC::checkboxLookForRow(int index) const {
    const PickerRow* row = m_list->model()->row(index);
    if (!row || !row->folderData)
        return PickerCheckbox::folderLook({});
    FolderCheckboxFacts facts;
    facts.duplicateFolder = row->folder && row->folder->getDuplicateItem();
    facts.count = row->count;
    facts.selected = row->selectedCount;
    facts.allow = Settings::allowRemovingAllDuplicateCopies();
    // heapsGroupFor is a non-const member; the cast lets this const reader call it for the row's
    // folder.
    const auto group = const_cast<FolderPickerVC*>(this)->heapsGroupFor(*row->folderData);
    facts.last = group && group->isHasLastItems();
    facts.full = row->folderData->calculateCountOfGroupsThatFullySelected();
    facts.selectable = folderHasDuplicatesToRemove(group.get(), row->facts->path);
    return PickerCheckbox::heldWhile(PickerCheckbox::folderLook(facts), removalRunning());
}

// Walks every sub-heap of the group and stops at the first copy whose parent folder path equals
// |path| exactly and that the guard lets be selected. A null group, a missing heap or no such copy
// gives false.
bool FolderPickerVC::folderHasDuplicatesToRemove(const HeapsGroup* group, const QByteArray& path) {
    if (!group)
        return false;
    for (const uint64_t key : group->getAllSubHeapsKeys()) {
        const auto heap = group->getHeapForKey(key);
        if (!heap)
            continue;
        const OrderedSet<DuplicateItem> copies = heap->getDuplicateItems();
        for (const auto& copy : copies.items())
            if (copy->getParentFolderItemPath() == path && PickerShared::maySelectUnderGuard(*copy))
                return true;
    }
    return false;
}

bool FolderPickerVC::removalRunning() const {
    const ResultsFrame* screen = controller();
    return screen && screen->removalRunning();
}

void FolderPickerVC::removalRunChanged() {
    PickerCheckbox::apply(*m_list->checkbox(), checkboxLookForRow(m_selectedFolderIndex));
}

bool FolderPickerVC::selectionHeld() const {
    const ResultsFrame* screen = controller();
    return screen && screen->selectionHeld();
}

// Rows without facts are skipped. Otherwise every sub-heap's copies inside the row's folder are
// selected or deselected, and |forced| is passed on to PickerShared. Each path that gets past the
// row check ends in scheduleRefresh, so the button takes its look from the model again.
void FolderPickerVC::selectDuplicatesForRow(bool select, int index, const HeapsGroup& group,
                                            bool forced) {
    const PickerRow* row = m_list->model()->row(index);
    if (!row || !row->facts)
        return;
    if (selectionHeld()) {
        scheduleRefresh(false);
        return;
    }
    const QByteArray path = row->facts->path;
    {
        // Gathers the changes of every sub-heap into one batch, which closes at the brace before
        // the refresh is scheduled.
        SelectionBatch batch;
        for (const uint64_t key : group.getAllSubHeapsKeys()) {
            if (const auto heap = group.getHeapForKey(key))
                PickerShared::selectCopiesInFolder(heap->getDuplicateItems(), path, select, forced);
        }
    }
    // A press the guard refused changes nothing and is told of by no notification: the
    // button still takes its look from the model again.
    scheduleRefresh(false);
}

void FolderPickerVC::checkBoxPressed() {
    // A held selection takes no press: the button shows the model's state again.
    if (selectionHeld()) {
        scheduleRefresh(false);
        return;
    }
    const int index = m_selectedFolderIndex;
    const PickerRow* row = m_list->model()->row(index);
    if (!row || !row->folderData)
        return;
    const auto group = heapsGroupFor(*row->folderData);
    if (!group) {
        scheduleRefresh(false);
        return;
    }
    // Only check box state 1 counts as on; that value becomes the select argument of the plain
    // press below.
    const bool on = m_list->checkbox()->state() == 1;
    const bool allow = Settings::allowRemovingAllDuplicateCopies();
    // With removal of all copies allowed, turning the box on over a group that holds last copies
    // first asks the question, when the setting shows it. The selection then happens only in the
    // answer's callback, and always forced.
    if (allow && on && group->isHasLastItems() && Settings::showRemoveLastInHeapsMessage()) {
        // A scanned top folder keeps its whole path as its name: the question names its last
        // component, as the rows do.
        const QString name = row->folder ? row->folder->displayName() : QString();
        // The group and folder are captured rather than the row index. The first callback answers
        // whether the group still lives; the second finds the folder's row anew by pointer and
        // selects every row showing it.
        const std::weak_ptr<HeapsGroup> weakGroup = group;
        const FolderSystemItem* folder = row->folder;
        PickerShared::askLastCopies(
            m_lastCopiesAlert, window(), this, *m_list, name,
            [weakGroup] { return !weakGroup.expired(); },
            [this, weakGroup, folder] {
                const auto kept = weakGroup.lock();
                // The rows may have moved while the question was open.
                for (size_t i = 0; i < m_workingArray.size(); ++i)
                    if (m_workingArray[i].folder == folder)
                        selectDuplicatesForRow(true, int(i), *kept, true);
            });
        return;
    }
    // Without the question, the box state decides select or deselect, and the allow setting is
    // passed as |forced|.
    selectDuplicatesForRow(on, index, *group, allow);
}

void FolderPickerVC::disabledCheckboxPressed() {
    // A held box takes no press, the last copies' neither.
    if (selectionHeld())
        return;
    // Shows PickerShared's popup about allowing the removal of all copies, over this window.
    PickerShared::showAllowAllCopies(*m_list, window());
}

void FolderPickerVC::duplicateFolderPressed() {
    const PickerRow* row = m_list->model()->row(m_selectedFolderIndex);
    // The swap away from this view lets it go only when its animation ends.
    if (ResultsFrame* screen = controller(); screen && row)
        screen->showFolderInDuplicateFolders(row->folder);
}

void FolderPickerVC::checkBoxForSelectedFolderPressed() {
    PickerShared::pressCheckbox(*m_list, m_selectedFolderIndex,
                                [this](int row) { return checkboxLookForRow(row); });
}

void FolderPickerVC::showInDuplicateFolders() {
    duplicateFolderPressed();
}

// Acts only on a chosen row with a non-empty path while the selection is free; the path goes to
// the skip list with false as the second argument.
void FolderPickerVC::addFolderToSkipList() {
    const PickerRow* row = m_list->model()->row(m_selectedFolderIndex);
    if (!row || !row->facts || row->facts->path.isEmpty() || selectionHeld())
        return;
    // A folder always goes to the folders' list, whatever its name looks like.
    DuplicatesManager::sharedManager().getOperationsManager().addToSkipListAndExclude(
        row->facts->path, false);
}

void FolderPickerVC::revealInFinder() {
    PickerShared::revealFolder(getSelectedFilePath());
}

void FolderPickerVC::getInfo() {
    PickerShared::showFolderProperties(getSelectedFilePath());
}

// In one batch, deselects each selected copy of each folder in the rows, skipping rows without
// folder data; nothing happens while the selection is held.
void FolderPickerVC::deselectAll() {
    if (selectionHeld())
        return;
    SelectionBatch batch;
    for (const PickerRow& row : m_workingArray) {
        if (!row.folderData)
            continue;
        for (const auto& copy : row.folderData->getItems().items())
            if (copy->isSelected())
                copy->deselectItem();
    }
}

// Reads the selected counts of the rows as last built: true at the first row with any selection,
// false for an empty list.
bool FolderPickerVC::isAnyDuplicatesForDeselect() const {
    for (const PickerRow& row : m_workingArray)
        if (row.selectedCount > 0)
            return true;
    return false;
}

// The one menu is reused, emptied each time, and stays empty below the last row. The first item's
// action comes from the row button's look; its text is Select All when nothing in the row is
// selected, else Deselect All.
QMenu* FolderPickerVC::buildContextMenuForRow(int index) {
    QMenu* menu =
        PickerShared::emptiedMenu(m_contextMenu, this, QStringLiteral("folderPickerMenu"));
    const PickerRow* row = m_list->model()->row(index);
    if (!row)
        return menu;
    PickerShared::addButtonItem(
        *menu, checkboxLookForRow(index).action,
        row->selectedCount < 1 ? PickerTexts::folderSelectAll : PickerTexts::folderDeselectAll,
        this, [this] { checkBoxForSelectedFolderPressed(); }, [this] { showInDuplicateFolders(); });
    PickerShared::addFolderItems(
        *menu, row->facts ? row->facts->displayName : QString(), this,
        [this] { addFolderToSkipList(); }, [this] { revealInFinder(); }, [this] { getInfo(); });
    return menu;
}

// PickerShared decides from the held state whether to show the menu at all. The second callback
// makes the clicked row the chosen one before any command runs.
QMenu* FolderPickerVC::contextMenuRequested(const QPoint& viewportPoint) {
    return PickerShared::popUpContextMenu(
        *m_list, this, selectionHeld(), viewportPoint,
        [this](int row) { return buildContextMenuForRow(row); },
        [this](int row) {
            // The commands then act on the clicked folder.
            m_selectedFolderIndex = row;
            m_list->selectTableRow(row);
        });
}
