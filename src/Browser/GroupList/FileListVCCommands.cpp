// The group list's commands, context menu, keys and preview.
#include "Browser/Common/GroupSlices.h"
#include "Browser/Common/ListKeys.h"
#include "Browser/Common/NothingSelectedNotice.h"
#include "Browser/GroupList/FileListVC.h"
#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Selection/CopyDatesReader.h"
#include "Selection/OperationsManager.h"
#include "Toolkit/QuickLookController.h"
#include "Toolkit/QuickLookSourceType.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPointer>

#include <algorithm>

// ---- Group commands.

bool FileListVC::selectionHeld() const {
    const ResultsFrame* screen = controller();
    return screen && screen->selectionHeld();
}

std::vector<std::shared_ptr<DuplicatesGroup>> FileListVC::targetGroups(QObject* sender) const {
    // While the screen holds the selection no command has a group to work on.
    if (selectionHeld())
        return {};
    if (sender) {
        if (m_selectedGroupItem)
            return {m_selectedGroupItem};
        return {};
    }
    // The main menu acts on what the list shows: the search filter holds.
    return m_rows.listedGroups();
}

// Each command works through the target groups a slice at a time (GroupSlices), so the
// window answers during a command over a million copies; a new command waits for the one
// still working. Every group is done on its own, as the whole list would be: no group's
// choice depends on another's. A command outlives this list (the user may view another
// category meanwhile): its steps hold nothing of the list.

GroupSlices& FileListVC::groupWork() const {
    if (ResultsFrame* screen = controller())
        return screen->groupCommands();
    return *m_ownGroupWork;
}

bool FileListVC::groupCommandRunning() const {
    return groupWork().isRunning();
}

void FileListVC::autoSelectPressed(QObject* sender) {
    auto groups = targetGroups(sender);
    if (groups.empty())
        return;
    auto found = std::make_shared<std::size_t>(0);
    // The notice goes on the results screen, which is still there when this list is not.
    ResultsFrame* screen = controller();
    QPointer<QWidget> noticeParent = screen ? screen->frameWidget() : this;
    groupWork().run(
        std::move(groups),
        [found](const GroupSlices::Groups& slice) {
            *found += DuplicatesManager::sharedManager()
                          .getOperationsManager()
                          .performAutoSelectForGroups(slice);
        },
        [noticeParent, found] {
            if (*found == 0 && noticeParent)
                NothingSelectedNotice::show(noticeParent);
        });
}

namespace {

// Runs a command whose steps compare the copies' modification dates. Over many copies the
// dates are read on worker threads ahead of the slices, which work on a group only once its
// copies have theirs, so the main thread reads no file for the command (a few copies it reads
// itself, at once).
void runWithCopyDates(GroupSlices& work, GroupSlices::Groups groups, GroupSlices::Step step) {
    if (!CopyDatesReader::worthReading(groups)) {
        work.run(std::move(groups), std::move(step));
        return;
    }
    auto dates = std::make_shared<CopyDatesReader>(groups, [work = QPointer(&work)] {
        if (work)
            work->readyChanged();
    });
    // The run holds the reader: a run that ends or gives way to another stops it.
    work.run(
        std::move(groups), [dates, step = std::move(step)](const auto& slice) { step(slice); }, {},
        [dates](std::size_t reached) { return dates->readyCount(reached); });
}

} // namespace

void FileListVC::selectAny(QObject* sender) {
    // The force rules keep the oldest copy where the names and folders do not decide.
    runWithCopyDates(groupWork(), targetGroups(sender), [](const GroupSlices::Groups& slice) {
        DuplicatesManager::sharedManager().getOperationsManager().performForceSelectForGroups(
            slice);
    });
}

namespace {

void deselectGroups(const GroupSlices::Groups& groups) {
    for (const auto& group : groups)
        for (const auto& item : group->getSelectedItems())
            item->deselectItem();
}

} // namespace

void FileListVC::deselectAll(QObject* sender) {
    groupWork().run(targetGroups(sender), &deselectGroups);
}

void FileListVC::selectNewest(QObject* sender) {
    selectNewestOrOldest(sender, true);
}

void FileListVC::selectOldest(QObject* sender) {
    selectNewestOrOldest(sender, false);
}

void FileListVC::selectNewestOrOldest(QObject* sender, bool keepOldest) {
    // The folders never selected are read once for the whole command.
    runWithCopyDates(
        groupWork(), targetGroups(sender),
        [keepOldest, never = neverSelectPrefixes()](const auto& slice) {
            deselectGroups(slice);
            for (const auto& group : slice) {
                const std::uint64_t count = group->getTotalCount();
                if (count == 0 || count - 1 <= group->getSelectedCountWithDuplicatesFolderContent())
                    continue;
                const auto items = group->getItems();
                // The date of the copies that stay: the oldest (or newest) unselected one.
                QDateTime reference = items.front()->getLastModificationDate();
                for (const auto& item : items) {
                    if (item->isSelected())
                        continue;
                    const QDateTime date = item->getLastModificationDate();
                    if (keepOldest ? date < reference : date > reference)
                        reference = date;
                }
                std::vector<std::shared_ptr<DuplicateItem>> chosen;
                for (const auto& item : items) {
                    if (item->isSelected() || item->getLastModificationDate() == reference ||
                        (item->getFileSystemItem() &&
                         isInNeverSelectList(item->getFileSystemItem()->path(), never)))
                        continue;
                    chosen.push_back(item);
                }
                // Together, so the category's totals are told once for the group, not per copy.
                group->selectItemsForced(chosen, false);
            }
        });
}

void FileListVC::removeFromDuplicateListPressed(QObject*) {
    if (selectionHeld())
        return;
    if (m_selectedGroupItem)
        DuplicatesManager::sharedManager().getOperationsManager().removeGroupFromDuplicatesList(
            m_selectedGroupItem);
    setDuplicatesGroupArrayType(m_type);
}

std::vector<QByteArray> FileListVC::neverSelectPrefixes() {
    std::vector<QByteArray> prefixes;
    for (const QString& folder : Settings::autoNeverSelectFolders()) {
        QByteArray prefix = QFile::encodeName(folder);
        // A folder stored with its final "/" names the same folder.
        while (prefix.endsWith('/'))
            prefix.chop(1);
        prefixes.push_back(prefix + '/');
    }
    return prefixes;
}

bool FileListVC::isInNeverSelectList(const QByteArray& path,
                                     const std::vector<QByteArray>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&path](const QByteArray& prefix) { return path.startsWith(prefix); });
}

bool FileListVC::isFileInNeverSelectList(const FileSystemItem* item) const {
    return item && isInNeverSelectList(item->path(), neverSelectPrefixes());
}

// ---- Context menu.

QMenu* FileListVC::menuNeedsUpdate(int row) {
    if (selectionHeld())
        return m_contextMenu;
    m_contextMenu->clear();
    if (!m_rows.isGroupRow(row))
        return m_contextMenu;
    const auto add = [this](const QString& title, void (FileListVC::*command)(QObject*),
                            const QKeySequence& keys) {
        QAction* action = m_contextMenu->addAction(title);
        action->setShortcut(keys);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this,
                [this, action, command] { (this->*command)(action); });
    };
    add(QStringLiteral("Auto Select Duplicates"), &FileListVC::autoSelectPressed,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    m_contextMenu->addSeparator();
    add(QStringLiteral("Select Newest Copies"), &FileListVC::selectNewest,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    add(QStringLiteral("Select Oldest Copies"), &FileListVC::selectOldest,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    add(QStringLiteral("Select Any Copies"), &FileListVC::selectAny,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    m_contextMenu->addSeparator();
    add(QStringLiteral("Deselect Duplicates"), &FileListVC::deselectAll,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    m_contextMenu->addSeparator();
    add(QStringLiteral("Remove from Duplicates List"), &FileListVC::removeFromDuplicateListPressed,
        QKeySequence());
    return m_contextMenu;
}

bool FileListVC::menuWillOpen(int row) {
    if (!window()->isActiveWindow())
        return false;
    if (const GroupListEntry* entry = m_rows.entryAt(row)) {
        m_selectedGroupItem = entry->group;
        selectTableRow(row);
    }
    return true;
}

void FileListVC::showContextMenu(const QPoint& position) {
    // Every command of the menu changes the selection or the result: the menu last built
    // is not shown again either.
    if (selectionHeld())
        return;
    const int row = m_tableViewGroupList->rowAt(position.y());
    QMenu* menu = menuNeedsUpdate(row);
    if (menu->actions().isEmpty() || !menuWillOpen(row))
        return;
    menu->popup(m_tableViewGroupList->viewport()->mapToGlobal(position));
}

// ---- Keys.

void FileListVC::moveSelectionTo(int row) {
    if (const GroupListEntry* entry = m_rows.entryAt(row))
        m_selectedGroupItem = entry->group;
}

void FileListVC::selectNextGroup() {
    const int current = selectedRow();
    moveSelectionTo(m_rows.groupRowFrom(current < 0 ? 0 : current + 1, 1));
}

void FileListVC::selectPreviousGroup() {
    const int current = selectedRow();
    moveSelectionTo(current < 0 ? m_rows.groupRowFrom(0, 1) : m_rows.groupRowFrom(current - 1, -1));
}

void FileListVC::moveSelectionByArrow(const KeyEvent& event) {
    const bool down = event.keyCode == ListKeys::kDown;
    if (ListKeys::hasOption(event))
        moveSelectionTo(down ? m_rows.groupRowFrom(m_rows.rowCount() - 1, -1)
                             : m_rows.groupRowFrom(0, 1));
    else if (down)
        selectNextGroup();
    else
        selectPreviousGroup();
}

int FileListVC::groupRowAPageFrom(int row, int step) const {
    // The farthest row a page away (the rows that fit in the list's sight), then the group
    // row nearest it on this side; past the headers to the next group when none is.
    const int sight = m_tableViewGroupList->viewport()->height();
    int farthest = row;
    int travelled = 0;
    for (int r = row + step; r >= 0 && r < m_rows.rowCount(); r += step) {
        travelled += m_tableViewGroupList->rowHeight(r);
        if (travelled > sight)
            break;
        farthest = r;
    }
    const int nearest = m_rows.groupRowFrom(farthest, -step);
    if (nearest >= 0 && (nearest - row) * step > 0)
        return nearest;
    return m_rows.groupRowFrom(farthest == row ? row + step : farthest, step);
}

void FileListVC::moveSelectionByPage(const KeyEvent& event) {
    switch (event.keyCode) {
    case ListKeys::kHome:
        moveSelectionTo(m_rows.groupRowFrom(0, 1));
        break;
    case ListKeys::kEnd:
        moveSelectionTo(m_rows.groupRowFrom(m_rows.rowCount() - 1, -1));
        break;
    case ListKeys::kPageDown:
    case ListKeys::kPageUp: {
        const int step = event.keyCode == ListKeys::kPageDown ? 1 : -1;
        const int current = selectedRow();
        moveSelectionTo(current < 0 ? m_rows.groupRowFrom(0, 1) : groupRowAPageFrom(current, step));
        break;
    }
    default:
        break;
    }
}

void FileListVC::keyPressed(const KeyEvent& event) {
    if (!ListKeys::isFirstResponder(m_tableViewGroupList)) {
        // From another list: Command with Down or Up moves here and goes back to the copies.
        if (!ListKeys::hasCommand(event) ||
            (event.keyCode != ListKeys::kDown && event.keyCode != ListKeys::kUp))
            return;
        if (event.keyCode == ListKeys::kDown)
            selectNextGroup();
        else
            selectPreviousGroup();
        selectTableRow(selectedRow());
        scrollRowToVisible(selectedRow());
        AppNotification::CreateArrowNavigationNotificationWithType(
            ArrowNavigationTargetCopiesTable);
        return;
    }
    switch (event.keyCode) {
    case ListKeys::kDown:
    case ListKeys::kUp:
        moveSelectionByArrow(event);
        break;
    case ListKeys::kHome:
    case ListKeys::kEnd:
    case ListKeys::kPageDown:
    case ListKeys::kPageUp:
        moveSelectionByPage(event);
        break;
    case ListKeys::kSpace:
        spaceButtonPressed();
        return;
    case ListKeys::kRight:
    case ListKeys::kTab:
        AppNotification::CreateArrowNavigationNotificationWithType(
            ArrowNavigationTargetCopiesTable);
        break;
    default:
        break;
    }
    selectTableRow(selectedRow());
}

void FileListVC::arrowNavigation(int type) {
    if (type != ArrowNavigationTargetGroupList)
        return;
    m_tableViewGroupList->setFocus(Qt::OtherFocusReason);
    reloadTable();
}

// ---- Preview.

void FileListVC::openQuickLookForRow(int row) {
    const GroupListEntry* entry = m_rows.entryAt(row);
    if (!entry)
        return;
    const auto first = entry->group->getFirstItem();
    if (!first)
        return;
    QuickLookController& quickLook = QuickLookController::sharedQuickLookController();
    quickLook.setQuicklookType(QuickLookSourceTypeGroupList);
    quickLook.setFileItemByPath(first->getFileItemPath());
    QuickLookController::showPreviewPanel();
}

void FileListVC::doubleClickOnRow(int row) {
    if (m_rows.isGroupRow(row))
        openQuickLookForRow(row);
}

void FileListVC::spaceButtonPressed() {
    if (ListKeys::isFirstResponder(m_tableViewGroupList))
        openQuickLookForRow(selectedRow());
}

void FileListVC::showPreviewOfSelectedGroup() {
    const auto first = m_selectedGroupItem ? m_selectedGroupItem->getFirstItem() : nullptr;
    if (!first)
        return;
    QuickLookController& quickLook = QuickLookController::sharedQuickLookController();
    quickLook.setQuicklookType(QuickLookSourceTypeGroupList);
    quickLook.setFileItemByPath(first->getFileItemPath());
}

void FileListVC::quickLookKeyPressed(const KeyEvent& event, int type) {
    if (type != QuickLookSourceTypeGroupList)
        return;
    switch (event.keyCode) {
    case ListKeys::kRight: {
        // The panel follows the focus to the copies table.
        AppNotification::CreateArrowNavigationNotificationWithType(
            ArrowNavigationTargetCopiesTable);
        QuickLookController& quickLook = QuickLookController::sharedQuickLookController();
        ResultsFrame* screen = controller();
        if (const auto path = screen ? screen->selectedCopyPath() : std::nullopt)
            quickLook.setFileItemByPath(*path);
        quickLook.setQuicklookType(QuickLookSourceTypeCopiesTable);
        return;
    }
    case ListKeys::kSpace:
        m_tableViewGroupList->setFocus(Qt::OtherFocusReason);
        break;
    case ListKeys::kDown:
    case ListKeys::kUp:
        moveSelectionByArrow(event);
        break;
    default:
        return;
    }
    selectTableRow(selectedRow());
    scrollRowToVisible(selectedRow());
    showPreviewOfSelectedGroup();
}
