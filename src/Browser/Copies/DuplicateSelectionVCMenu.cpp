// The copies table's group commands, its row menu and the commands of that menu.
#include "Browser/Copies/DuplicateSelectionVC.h"

#include "Browser/Common/NothingSelectedNotice.h"
#include "Browser/Common/OpenWithMenu.h"
#include "Browser/Copies/CopiesTableTexts.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "Preferences/PreferencesWC.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Selection/OperationsManager.h"
#include "Toolkit/ShownText.h"
#include "Toolkit/TableViewWithArrowHandling.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QScreen>

#include <algorithm>

namespace {

// One workspace is shared by every view of this class, held in a function-local static made on
// first use; setWorkspaceForTesting replaces what workspace() then returns for all of them.
FileWorkspaceSlot& workspaceSlot() {
    static FileWorkspaceSlot slot;
    return slot;
}

// Last path component for menu titles: trailing slashes are trimmed first but a lone "/" is kept
// whole, so "/a/b/" gives "b" and "/" gives "/"; a path without a slash comes back as it is.
QString lastComponent(const QByteArray& path) {
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    return QFile::decodeName(slash >= 0 && trimmed.size() > 1 ? trimmed.mid(slash + 1) : trimmed);
}

// Parent folder of a path: "/a/b/c.txt" gives "/a/b", while "/c.txt" (slash at index 0) and a path
// with no slash both give "/".
QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

} // namespace

void DuplicateSelectionVC::setWorkspaceForTesting(std::optional<Workspace> workspace) {
    workspaceSlot().set(std::move(workspace));
}

const DuplicateSelectionVC::Workspace& DuplicateSelectionVC::workspace() const {
    return workspaceSlot().get();
}

// ---- Group commands.

std::shared_ptr<DuplicatesGroup> DuplicateSelectionVC::firstPlainGroup() const {
    // The group of the first copy in the table; the group commands act on it alone, and an empty
    // table yields null so they do nothing.
    return m_duplicatesArray.empty() ? nullptr : m_duplicatesArray.front()->getGroup();
}

void DuplicateSelectionVC::autoSelectButtonPressed() {
    if (selectionHeld())
        return;
    if (auto group = firstPlainGroup())
        if (DuplicatesManager::sharedManager().getOperationsManager().performAutoSelectForGroups(
                {group}) == 0)
            NothingSelectedNotice::show(this);
}

void DuplicateSelectionVC::anyButtonPressed() {
    if (selectionHeld())
        return;
    if (auto group = firstPlainGroup())
        DuplicatesManager::sharedManager().getOperationsManager().performForceSelectForGroups(
            {group});
}

void DuplicateSelectionVC::deselectAllButtonPressed() {
    // With no copies or a held selection nothing is done and no selection-group bracket is opened.
    if (m_duplicatesArray.empty() || selectionHeld())
        return;
    DuplicatesGroup::BeginSelectionGroup();
    for (const auto& copy : m_duplicatesArray)
        copy->deselectItem();
    DuplicatesGroup::EndSelectionGroup();
}

void DuplicateSelectionVC::newestButtonPressed() {
    newestOrOldest(true);
}

void DuplicateSelectionVC::oldestButtonPressed() {
    newestOrOldest(false);
}

// Clears the selection, then selects for removal every unselected copy whose date differs from one
// kept date. With copies dated 1, 2 and 3, "newest" keeps 1 and selects 2 and 3, while "oldest"
// keeps 3 and selects 1 and 2; all copies sharing the kept date stay, and copies under a
// never-select folder are skipped.
void DuplicateSelectionVC::newestOrOldest(bool newest) {
    auto group = firstPlainGroup();
    if (!group || selectionHeld())
        return;
    DuplicatesGroup::BeginSelectionGroup();
    // The nested deselection runs inside this bracket, so clearing and reselecting belong to one
    // selection group.
    deselectAllButtonPressed();
    // Goes on only when at least two copies are left unselected: with 3 copies and 1 selected, 2 >
    // 1 passes; with 2 selected, 2 > 2 does not.
    if (group->getItems().size() - 1 > group->getSelectedItems().size()) {
        // The date to keep: the oldest among the unselected copies for "newest", the newest
        // for "oldest"; every copy of another date goes.
        QDateTime reference = m_duplicatesArray.front()->getLastModificationDate();
        for (const auto& copy : m_duplicatesArray) {
            if (copy->isSelected())
                continue;
            const QDateTime date = copy->getLastModificationDate();
            if (newest ? date < reference : date > reference)
                reference = date;
        }
        for (const auto& copy : m_duplicatesArray) {
            if (copy->isSelected() || copy->getLastModificationDate() == reference)
                continue;
            if (isFileInNeverSelectList(copy->getFileItemPath()))
                continue;
            copy->selectItemForced(false);
        }
    }
    DuplicatesGroup::EndSelectionGroup();
}

// True when the path lies under a never-select folder. Entries shorter than two characters, such
// as "/" or an empty one, never match, and a slash is added after the folder, so "/Photos" covers
// "/Photos/a.jpg" but not "/Photos2/a.jpg".
bool DuplicateSelectionVC::isFileInNeverSelectList(const QByteArray& path) {
    const QString text = QFile::decodeName(path);
    const QStringList folders = Settings::autoNeverSelectFolders();
    return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        return folder.size() >= 2 && text.startsWith(folder + QLatin1Char('/'));
    });
}

// Clamps the origin into the window, then into the screen, skipping either when empty. right() is
// the last pixel, hence the +1: with bounds 0..999 and a 200-wide menu, x 950 becomes 800; a
// 1200-wide menu gives -200, raised to 0.
QPoint DuplicateSelectionVC::menuOriginInside(const QPoint& wanted, const QSize& menu,
                                              const QRect& window, const QRect& screen) {
    QPoint origin = wanted;
    for (const QRect& bounds : {window, screen}) {
        if (bounds.isEmpty())
            continue;
        // The right and bottom edges first, so a menu larger than the bounds keeps its left
        // and top edges in sight.
        origin.setX(
            std::max(bounds.left(), std::min(origin.x(), bounds.right() + 1 - menu.width())));
        origin.setY(
            std::max(bounds.top(), std::min(origin.y(), bounds.bottom() + 1 - menu.height())));
    }
    return origin;
}

void DuplicateSelectionVC::showContextMenuButtonPressed() {
    // Every command of the menu changes the selection.
    if (selectionHeld())
        return;
    // Below the menu button, its left edge moved out so the menu lines up with the bar, and
    // kept inside the window and its screen.
    const QPoint origin = m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height()));
    QWidget* host = window();
    const QRect windowRect(host->mapToGlobal(QPoint(0, 0)), host->size());
    // Without a screen the rect is empty and menuOriginInside ignores it, clamping to the window
    // alone.
    const QRect screenRect = host->screen() ? host->screen()->availableGeometry() : QRect();
    m_autoSelectMenu->popup(menuOriginInside(origin + QPoint(-89, 10), m_autoSelectMenu->sizeHint(),
                                             windowRect, screenRect));
}

// ---- Row buttons.

void DuplicateSelectionVC::lockedFolderPressed(int row) {
    // A negative row means the table's selected copy, which is how the row menu calls it; only a
    // copy with an associated duplicate folder opens one, and only when a controller is set.
    auto copy = row >= 0 ? getDuplicateItemForRow(row) : selectedItem();
    auto folder = copy ? copy->getAssociatedDuplicateFolder() : nullptr;
    if (folder && m_controller)
        m_controller->showDuplicateItemInCategory(folder);
}

void DuplicateSelectionVC::heapPressed(int row) {
    FileSystemItem* folder = getFileForRow(row);
    if (folder && m_controller)
        m_controller->showHeapFromFolderCategoryWithPath(folder->path());
}

void DuplicateSelectionVC::showInFinderPressed(int row) {
    FileSystemItem* file = getFileForRow(row);
    if (!file)
        return;
    // The file becomes the selected one and its row is selected in the table before the file
    // manager shows it.
    setSelectedFile(file);
    selectSelectedFileRow();
    workspace().reveal(file->path());
}

void DuplicateSelectionVC::showSimilarPressed() {
    m_heapsVisible = true;
    reloadData();
}

// ---- The row menu.

QByteArray DuplicateSelectionVC::getFolderPathFromPath(const QByteArray& path) const {
    // The right-clicked path names a file only when it is the selected file's path; then its
    // parent is used, and any other path is taken as a folder itself. With "/a/b/c.txt" selected,
    // that path gives "/a/b", while "/a/b" stays "/a/b".
    return path == getSelectedFilePath() ? parentOf(path) : path;
}

void DuplicateSelectionVC::showMenuForPathAtIndexRow(const QByteArray& path, int row) {
    if (selectionHeld())
        return;
    if (!window()->isActiveWindow())
        return;
    m_table->selectRow(row);
    // When the row did get selected, the selection handler runs now, before the menu reads
    // getSelectedFilePath and m_selectedFile below.
    if (m_table->selectionModel()->isRowSelected(row, {}))
        tableViewSelectionDidChange();
    // Kept for the menu's commands, which run later from their lambdas and read this path.
    m_currentSelectedPath = path;

    const auto copy = getDuplicateItemForRow(row);
    // A copy tied to a duplicate folder counts as locked: its menu offers to open that folder
    // instead of the selection and list commands.
    const bool locked = copy && copy->getAssociatedDuplicateFolder();
    FileSystemItem* file = getFileForRow(row);
    const QString menuFolder = lastComponent(getFolderPathFromPath(path));
    namespace T = CopiesTableTexts;

    // The previous menu is deleted before a new one is made, so one row menu exists at a time.
    delete m_contextMenu;
    auto* menu = new QMenu(this);
    m_contextMenu = menu;
    // Actions left enabled when the copy is known to be gone; only the select or deselect command
    // is added here.
    QList<QAction*> keepEnabled;
    if (copy && !locked) {
        keepEnabled << menu->addAction(copy->isSelected() ? T::deselect : T::selectForRemoval, this,
                                       [this] { selectOrDeselectCurrentDuplicate(); });
    } else if (copy) {
        menu->addAction(T::openInDuplicateFolders, this, [this] { lockedFolderPressed(-1); });
        menu->addSeparator();
    }
    if (copy) {
        menu->addAction(T::selectCopies, this, [this] { keepOnlyThisCopyPressed(); });
        menu->addSeparator();
    }
    if (copy && !locked) {
        menu->addAction(ShownText::title(T::selectAllCopiesIn.arg(menuFolder)), this,
                        [this] { selectAllCopiesWithinFolder(); });
        menu->addAction(ShownText::title(T::deselectAllCopiesIn.arg(menuFolder)), this,
                        [this] { deselectAllCopiesWithinFolder(); });
        menu->addAction(ShownText::title(T::keepAllCopiesIn.arg(menuFolder)), this,
                        [this] { keepAllCopiesWithinFolder(); });
        menu->addSeparator();
    }
    if (file && !locked) {
        menu->addAction(
            ShownText::title(T::addToSkipList.arg(lastComponent(m_currentSelectedPath))), this,
            [this] { addFileFolderToExcludeList(); });
        menu->addAction(ShownText::title(T::addToAlwaysSelectList.arg(menuFolder)), this,
                        [this] { addFolderToAlwaysSelectList(); });
        menu->addAction(ShownText::title(T::addToNeverSelectList.arg(menuFolder)), this,
                        [this] { addFolderToNeverSelectList(); });
        menu->addSeparator();
    }
    if (file) {
        menu->addAction(T::showInFileManager, this, [this] { revealInFinderPressed(); });
        menu->addAction(T::properties, this, [this] { getInfoPressed(); });
        // Open and Open With are offered for plain files only.
        if (m_selectedFile && m_selectedFile->kind() == FileSystemItem::Kind::File) {
            menu->addAction(T::open, this, [this] { openFilePressed(); });
            OpenWithMenu::add(
                menu, getSelectedFilePath(), this,
                [this](const QString& id) { pathMenuItemPressed(id); },
                [this] { otherApplicationPressed(); });
        }
    }
    // For a copy known to be gone every other action is disabled, so its selection can still
    // change but nothing acts on the missing file.
    if (isKnownGone(copy.get())) {
        for (QAction* action : menu->actions()) {
            if (!keepEnabled.contains(action))
                action->setEnabled(false);
        }
    }
    menu->popup(QCursor::pos());
}

// ---- Menu commands.

void DuplicateSelectionVC::keepOnlyThisCopyPressed() {
    if (selectionHeld())
        return;
    // Deselects all, then selects every copy but the selected file's, so that copy alone is kept.
    deselectAllButtonPressed();
    for (const auto& copy : m_duplicatesArray) {
        if (copy->getFileSystemItem() != m_selectedFile)
            copy->selectItemForced(false);
    }
}

void DuplicateSelectionVC::selectAllCopiesWithinFolder() {
    if (selectionHeld())
        return;
    DuplicatesManager::sharedManager()
        .getOperationsManager()
        .selectForRemoveAllDuplicatesInFolderWithPath(getFolderPathFromPath(m_currentSelectedPath));
}

void DuplicateSelectionVC::deselectAllCopiesWithinFolder() {
    // Walks every group of the whole result, not only this table, and deselects selected copies
    // whose parent folder equals the folder exactly; copies in its subfolders stay selected.
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    if (!container || selectionHeld())
        return;
    const QByteArray folder = getFolderPathFromPath(m_currentSelectedPath);
    DuplicatesGroup::BeginSelectionGroup();
    for (const auto& group : container->getAllFilesGroups()) {
        for (const auto& copy : group->getSelectedItems()) {
            if (copy->getParentFolderItemPath() == folder)
                copy->deselectItem();
        }
    }
    DuplicatesGroup::EndSelectionGroup();
}

void DuplicateSelectionVC::keepAllCopiesWithinFolder() {
    if (selectionHeld())
        return;
    DuplicatesManager::sharedManager().getOperationsManager().keepAllDuplicatesInFolderWithPath(
        getFolderPathFromPath(m_currentSelectedPath));
}

void DuplicateSelectionVC::addFileFolderToExcludeList() {
    const QByteArray path = m_currentSelectedPath;
    if (path.isEmpty() || selectionHeld())
        return;
    // A folder goes to the folder list whatever dots its name has ("Backup.2019"): only a
    // right click on the file itself names a file, every other component is a folder.
    const bool isFile = m_selectedFile && path == getSelectedFilePath() &&
                        m_selectedFile->kind() == FileSystemItem::Kind::File;
    // The flag tells the operations manager whether the path goes to the file list or the folder
    // list.
    DuplicatesManager::sharedManager().getOperationsManager().addToSkipListAndExclude(path, isFile);
}

void DuplicateSelectionVC::addFolderToAlwaysSelectList() {
    openPreferencesAddingFolder(true);
}

void DuplicateSelectionVC::addFolderToNeverSelectList() {
    openPreferencesAddingFolder(false);
}

// Opens the preferences sheet and hands it the folder; the flag picks the list, true for
// always-select and false for never-select, as the two callers pass it.
void DuplicateSelectionVC::openPreferencesAddingFolder(bool always) {
    const QString folder = QFile::decodeName(getFolderPathFromPath(m_currentSelectedPath));
    PreferencesWC* preferences = PreferencesWC::beginSheet();
    m_preferencesController = preferences;
    if (preferences)
        preferences->addFolderToAlwaysSelectList(always, folder);
}

void DuplicateSelectionVC::revealInFinderPressed() {
    // Reveal and Properties act on the right-clicked path, which may be a folder, while Open and
    // Open With act on the selected file.
    if (!m_currentSelectedPath.isEmpty())
        workspace().reveal(m_currentSelectedPath);
}

void DuplicateSelectionVC::getInfoPressed() {
    if (!m_currentSelectedPath.isEmpty())
        workspace().properties(m_currentSelectedPath);
}

void DuplicateSelectionVC::openFilePressed() {
    if (m_selectedFile)
        workspace().open(m_selectedFile->path());
}

void DuplicateSelectionVC::pathMenuItemPressed(const QString& appId) {
    if (m_selectedFile)
        workspace().openWith(m_selectedFile->path(), appId);
}

void DuplicateSelectionVC::otherApplicationPressed() {
    if (!m_selectedFile)
        return;
    // Captured by value, so the chooser, finishing later, opens the file that was selected when it
    // started.
    const QByteArray path = m_selectedFile->path();
    OpenWithMenu::chooseOther(this,
                              [this, path](const QString& id) { workspace().openWith(path, id); });
}
