// The two-folder table's file commands: the main menu's, the open buttons' and the context
// menus of its rows and of the folder header band.
#include "Browser/Similars/HeapFilesSelectorVC.h"

#include "Browser/Common/OpenWithMenu.h"
#include "Browser/Similars/HeapFilesSelectorView.h"
#include "Browser/Similars/HeapFilesTexts.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesManager.h"
#include "Selection/OperationsManager.h"
#include "Toolkit/ShownText.h"

#include <QFile>
#include <QMenu>

namespace T = HeapFilesTexts;
using HeapCheckboxRules::Action;

namespace {

// A function-local static, so a single slot is shared by every HeapFilesSelectorVC and created on
// first use; setWorkspaceForTesting and workspace() both go through it, so every reveal,
// properties, open and openWith call in these menus reaches whatever workspace the slot holds.
FileWorkspaceSlot& workspaceSlot() {
    static FileWorkspaceSlot slot;
    return slot;
}

// Any kind other than File counts as a folder; a null item counts as a file, so addFileActions
// then also offers the open entries.
bool isFolder(const FileSystemItem* item) {
    return item && item->kind() != FileSystemItem::Kind::File;
}

} // namespace

// Replaces the workspace for all instances at once, not just this one.
void HeapFilesSelectorVC::setWorkspaceForTesting(std::optional<Workspace> workspace) {
    workspaceSlot().set(std::move(workspace));
}

const HeapFilesSelectorVC::Workspace& HeapFilesSelectorVC::workspace() const {
    return workspaceSlot().get();
}

// ---- Main menu commands.

const FileSystemItem* HeapFilesSelectorVC::mainMenuFile() const {
    // The main menu's file commands get a target only with a controller in the similars state and
    // its review panel closed; otherwise null is returned even when a file is selected.
    const bool allowed = m_controller && !m_controller->reviewPanelOpen() &&
                         m_controller->state() == ResultsFrame::StateSimilars;
    return allowed ? m_selectedFileSystemItem : nullptr;
}

// ---- Open buttons.

void HeapFilesSelectorVC::revealRowFile(int row, Side side) {
    // A pair row holds shared DuplicateItem copies whose file item may be missing, while an other
    // row holds file items directly; a row of any other kind, or an empty side, leaves file null
    // and nothing is revealed.
    FileSystemItem* file = nullptr;
    if (const HeapPairRow* pair = m_rows.pairRow(row)) {
        const auto& copy = side == Left ? pair->left : pair->right;
        file = copy ? copy->getFileSystemItem() : nullptr;
    } else if (const HeapOtherRow* other = m_rows.otherRow(row)) {
        file = side == Left ? other->left : other->right;
    }
    if (file)
        workspace().reveal(file->path());
}

void HeapFilesSelectorVC::revealFolder(Side side) {
    // Left means the main folder, Right the second one; a missing folder does nothing.
    if (FolderSystemItem* folder = side == Left ? m_mainFolderItem : m_secondFolderItem)
        workspace().reveal(folder->path());
}

// ---- Context menus.

bool HeapFilesSelectorVC::contextMenuAllowed() const {
    if (selectionHeld())
        return false;
    return window()->isActiveWindow();
}

// Only one context menu is kept; deleteLater defers destroying the previous one until control
// returns to the event loop. With WA_DeleteOnClose off, closing a menu does not delete it, so it
// lives until the next call here or until this widget, its parent, is destroyed.
QMenu* HeapFilesSelectorVC::newContextMenu() {
    if (m_contextMenu)
        m_contextMenu->deleteLater();
    m_contextMenu = new QMenu(this);
    m_contextMenu->setAttribute(Qt::WA_DeleteOnClose, false);
    return m_contextMenu;
}

// Every path gets reveal and properties; folders stop there, while files also get Open and an Open
// With submenu whose choose-other entry feeds the chosen id back into the same openWith lambda.
// Each lambda holds its own copy of path.
void HeapFilesSelectorVC::addFileActions(QMenu* menu, const QByteArray& path, bool folder) {
    menu->addAction(T::showInFileManager, this, [this, path] { workspace().reveal(path); });
    menu->addAction(T::properties, this, [this, path] { workspace().properties(path); });
    if (folder)
        return;
    menu->addAction(T::open, this, [this, path] { workspace().open(path); });
    const auto openWith = [this, path](const QString& id) { workspace().openWith(path, id); };
    OpenWithMenu::add(menu, path, this, openWith,
                      [this, openWith] { OpenWithMenu::chooseOther(this, openWith); });
}

// Returns null when the row is not a pair row, that side has no copy, or menus are not allowed.
// The select entry appears only for a copy without an associated duplicate folder whose checkbox
// is not Disabled, and it goes through rowCheckboxPressed, the same path as a checkbox click.
QMenu* HeapFilesSelectorVC::menuForPairRow(int row, Side side) {
    const HeapPairRow* pair = m_rows.pairRow(row);
    std::shared_ptr<DuplicateItem> copy =
        pair ? (side == Left ? pair->left : pair->right) : nullptr;
    if (!copy || !contextMenuAllowed())
        return nullptr;
    QMenu* menu = newContextMenu();
    const HeapCheckboxRules::Look look = rowCheckboxLook(row, side);
    if (!copy->hasAssociatedDuplicateFolder() && look.action != Action::Disabled) {
        menu->addAction(copy->isSelected() ? T::deselect : T::selectForRemoval, this,
                        [this, row, side] { rowCheckboxPressed(row, side); });
    }
    // The lambda holds a shared_ptr to the copy, so the item stays alive as long as the action
    // does.
    menu->addAction(T::showInDuplicates, this, [this, copy] { showDuplicateOf(copy); });
    menu->addSeparator();
    addFileActions(menu, copy->getFileItemPath(), isFolder(copy->getFileSystemItem()));
    return menu;
}

QMenu* HeapFilesSelectorVC::menuForOtherRow(int row, Side side) {
    const HeapOtherRow* other = m_rows.otherRow(row);
    FileSystemItem* file = other ? (side == Left ? other->left : other->right) : nullptr;
    if (!file || !contextMenuAllowed())
        return nullptr;
    QMenu* menu = newContextMenu();
    // Other rows get only the file actions, no selection entries.
    addFileActions(menu, file->path(), isFolder(file));
    return menu;
}

// Needs a shown heap and a folder on that side. The first entry follows the header checkbox's
// action: Press toggles everything in common with the other folder, labelled by look.state;
// LockedFolder leads to the duplicate folders; Disabled offers the similar variant; LockedFile
// adds nothing. Skip-list, reveal and properties entries follow.
QMenu* HeapFilesSelectorVC::menuForFolder(Side side) {
    FolderSystemItem* folder = side == Left ? m_mainFolderItem : m_secondFolderItem;
    FolderSystemItem* other = side == Left ? m_secondFolderItem : m_mainFolderItem;
    if (!m_shownHeap || !folder || !contextMenuAllowed())
        return nullptr;
    QMenu* menu = newContextMenu();
    const HeapCheckboxRules::Look look = headerCheckboxLook(side);
    // Without a folder on the other side the label gets an empty name.
    const QString otherName = other ? other->displayName() : QString();
    switch (look.action) {
    case Action::Press:
        menu->addAction(
            ShownText::title(
                (look.state ? T::deselectAllCommonWith : T::selectAllCommonWith).arg(otherName)),
            this, [this, side] { headerCheckboxPressed(side); });
        break;
    case Action::LockedFolder:
        menu->addAction(T::showInDuplicateFolders, this,
                        [this, side] { lockedFolderPressed(side); });
        break;
    case Action::Disabled:
        menu->addAction(T::selectAllCommonWithSimilar, this, [this, side] {
            // The checkbox's screen rectangle is passed along, as a left click on it in the band
            // does.
            headerCheckboxPressed(side, m_view->checkboxGlobalRect(side));
        });
        break;
    case Action::LockedFile:
        break;
    }
    menu->addSeparator();
    menu->addAction(ShownText::title(T::addToSkipList.arg(folder->displayName())), this,
                    [this, side] { addFolderToSkipList(side); });
    menu->addSeparator();
    // Unlike addFileActions, folders here never get open entries.
    const QByteArray path = folder->path();
    menu->addAction(T::showInFileManager, this, [this, path] { workspace().reveal(path); });
    menu->addAction(T::properties, this, [this, path] { workspace().properties(path); });
    return menu;
}

void HeapFilesSelectorVC::addFolderToSkipList(Side side) {
    FolderSystemItem* folder = side == Left ? m_mainFolderItem : m_secondFolderItem;
    // Nothing happens while a selection is held; otherwise the folder's path goes to the shared
    // operations manager to be added to the skip list and excluded.
    if (!folder || selectionHeld())
        return;
    DuplicatesManager::sharedManager().getOperationsManager().addToSkipListAndExclude(
        folder->path(), false);
}
