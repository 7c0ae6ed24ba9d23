// The results screen as the main window's menu sees it: the menu's state read from its
// views, and the commands that act on them.
#include "Browser/Frame/SelectDuplicatesVC.h"

#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Review/RemovalSession.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Browser/Similars/FolderPickerVC.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "FileTree/FileSystemItem.h"
#include "Toolkit/CategoryLooks.h"

#include <QPointer>

// Each view getter returns null while that view is not shown, so every presence flag is a null
// check. Each "can deselect" flag needs the view to exist and to report something it could
// deselect.
void SelectDuplicatesVC::fillMenuState(MainMenuState& s, MenuSelectedFileFacts& facts) const {
    const SelectedFilesVC* panel = selectedFilesVC();
    const DuplicateSelectionVC* copies = duplicateSelectionVC();
    const FolderPickerVC* picker = folderPickerVC();
    const HeapFilesSelectorVC* twoFolder = heapFilesSelectorVC();
    s.reviewPanel = panel != nullptr;
    // The run, not the panel: a panel closed during a run (the window's close button, a
    // window manager's close, Escape) leaves the run going, and the menu waits for its end.
    s.removalRunning = (panel && panel->removeIsOn()) || RemovalSession::current() != nullptr;
    s.groupList = fileListVC() != nullptr;
    s.groupCommandRunning = groupCommandRunning();
    s.copiesTable = copies != nullptr;
    s.copiesTableCanDeselect = copies && copies->isAnyFilesForDeselect();
    s.folderPicker = picker != nullptr;
    s.folderPickerCanDeselect = picker && picker->isAnyDuplicatesForDeselect();
    s.twoFolderTable = twoFolder != nullptr;
    s.viewState = state();
    // If no button is selected, the loop body never runs. If the selected button is not among the
    // first kViewCount buttons, the loop finds no match. In both cases selectedToolbarButton keeps
    // whatever value it had on entry.
    if (const DuplicateToolbarVC* toolbar = duplicatesToolbar()) {
        const WhiteTitleButton* selected = toolbar->selectedButton();
        const auto& buttons = toolbar->buttons();
        for (int index = 0; selected && index < CategoryLooks::kViewCount; ++index) {
            if (buttons[index] == selected)
                s.selectedToolbarButton = index;
        }
    }
    FileSystemItem* twoFolderFile = twoFolder ? twoFolder->getSelectedFileItem() : nullptr;
    facts.reviewPanel = s.reviewPanel;
    facts.reviewPanelFileExists = panel && panel->isSelectedFileExists();
    facts.viewState = s.viewState;
    facts.copiesTableFileExists = copies && copies->isSelectedFileExists();
    facts.twoFolderHasFile = twoFolderFile != nullptr;
    // As last seen off the main thread: the menu never waits on a disk.
    facts.twoFolderFileExists = [twoFolder] {
        return twoFolder && twoFolder->isSelectedFileExists();
    };
}

// Toolbar commands come first. positionOfCommand gives a negative index for any other command,
// which then falls through to the switch. For a toolbar command it presses the button at that
// index, with the type listed at the same index in CategoryLooks::kLooks, so the menu behaves like
// a click on that button. The method returns even when there is no toolbar.
void SelectDuplicatesVC::performMenuCommand(MenuCommand command) {
    FileListVC* groupList = fileListVC();
    DuplicateSelectionVC* copies = duplicateSelectionVC();

    const int toolbarIndex = CategoryLooks::positionOfCommand(command);
    if (toolbarIndex >= 0) {
        if (DuplicateToolbarVC* toolbar = duplicatesToolbar()) {
            toolbar->viewButtonPressed(CategoryLooks::kLooks[toolbarIndex].type,
                                       toolbar->buttons()[toolbarIndex]);
        }
        return;
    }

    switch (command) {
    // These selection commands act on the whole group list and pass a null sender. They do nothing
    // when no group list is shown.
    case MenuCommand::AutoSelectDuplicates:
        if (groupList)
            groupList->autoSelectPressed(nullptr);
        return;
    case MenuCommand::SelectNewestCopies:
        if (groupList)
            groupList->selectNewest(nullptr);
        return;
    case MenuCommand::SelectOldestCopies:
        if (groupList)
            groupList->selectOldest(nullptr);
        return;
    case MenuCommand::SelectAnyCopies:
        if (groupList)
            groupList->selectAny(nullptr);
        return;
    // These act only on the current group in the copies table, so they need that table to be on
    // screen.
    case MenuCommand::AutoSelectInGroup:
        if (copies)
            copies->autoSelectButtonPressed();
        return;
    case MenuCommand::NewestSelectInGroup:
        if (copies)
            copies->newestButtonPressed();
        return;
    case MenuCommand::OldestSelectInGroup:
        if (copies)
            copies->oldestButtonPressed();
        return;
    case MenuCommand::AnySelectInGroup:
        if (copies)
            copies->anyButtonPressed();
        return;
    case MenuCommand::DeselectInGroup:
        if (copies)
            copies->deselectAllButtonPressed();
        return;
    case MenuCommand::DeselectAllDuplicates:
        // Precedence is the review panel first, then the group list, then the folder picker. Only
        // the first of these that is shown is cleared, and nothing happens when none is shown.
        if (SelectedFilesVC* panel = selectedFilesVC())
            panel->deselectAll();
        else if (groupList)
            groupList->deselectAll(nullptr);
        else if (FolderPickerVC* picker = folderPickerVC())
            picker->deselectAll();
        return;
    case MenuCommand::ShowSelectedDuplicates:
        // May open the panel later instead of now, if a group command is still working through its
        // groups.
        openSelectedFilesView();
        return;
    case MenuCommand::ShowOverlay: {
        // Refreshes the hint rectangles before the overlay reads them.
        updateOverlayHintFrameValues();
        // The close block may run after this screen is gone, so it checks a guarded pointer first.
        // showOverlayInfo works as a toggle: if an overlay is already open, this command closes it
        // instead.
        QPointer<SelectDuplicatesVC> screen = this;
        showOverlayInfo([screen] {
            if (screen)
                screen->hideAndDestroyOverlay();
        });
        return;
    }
    // Commands this screen does not handle are ignored.
    default:
        return;
    }
}
