// The copies table's keys, its moves between rows and the preview panel.
#include "Browser/Copies/DuplicateSelectionVC.h"

#include "Browser/Common/ListKeys.h"
#include "Browser/Copies/DuplicateSelectionCellView.h"
#include "Browser/Copies/DuplicateSelectionModel.h"
#include "Categories/AppNotification.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "Platform/KeyEvent.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesHeap.h"
#include "Toolkit/QuickLookController.h"
#include "Toolkit/QuickLookSourceType.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QApplication>

#include <array>

namespace {

using ListKeys::kDown;
using ListKeys::kLeft;
using ListKeys::kReturn;
using ListKeys::kSpace;
using ListKeys::kTab;
using ListKeys::kUp;

// The main keyboard's digits "1" to "9" in digit order.
constexpr std::array<quint16, 9> kDigitKeyCodes{18, 19, 20, 21, 23, 22, 26, 28, 25};

// Finds the key code's position in kDigitKeyCodes, so the key for "1" gives 0 and the key for "9"
// gives 8; any other key gives -1.
int digitIndex(quint16 keyCode) {
    for (std::size_t i = 0; i < kDigitKeyCodes.size(); ++i) {
        if (kDigitKeyCodes[i] == keyCode)
            return int(i);
    }
    return -1;
}

} // namespace

// The focused widget counts when it is this table, or any item view inside the results screen's
// frame widget. Without a controller, this widget's own window stands in for that frame.
bool DuplicateSelectionVC::resultsListHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (focus == m_table)
        return true;
    // Another list of the same results screen (the group list, the review panel's list).
    const QWidget* screen = m_controller ? static_cast<const QWidget*>(m_controller->frameWidget())
                                         : static_cast<const QWidget*>(window());
    return qobject_cast<const QAbstractItemView*>(focus) && screen && screen->isAncestorOf(focus);
}

// Keys with the command modifier are left to others. While the table has the focus, Return toggles
// the focused copy, Tab and Left hand the focus to the group list, and Space opens the preview.
// Down and Up step the focus; with option they jump to the last or first row. Other keys fall
// through to the digit handling.
void DuplicateSelectionVC::keyPressed(const Notification& notification) {
    const auto event = AppNotification::GetEventFromNotification(notification);
    if (!event || ListKeys::hasCommand(*event))
        return;
    const bool option = ListKeys::hasOption(*event);
    if (isTableFirstResponder()) {
        switch (event->keyCode) {
        case kReturn:
            selectOrDeselectCurrentDuplicate();
            return;
        case kTab:
        case kLeft:
            AppNotification::CreateArrowNavigationNotificationWithType(
                ArrowNavigationTargetGroupList);
            return;
        case kSpace:
            spaceButtonPressed();
            return;
        case kDown:
            option ? selectLastItem() : selectNextFileItem();
            // Runs after every move, whether or not the move changed the focused file.
            selectSelectedFileRow();
            return;
        case kUp:
            option ? selectFirstItem() : selectPrevFileItem();
            selectSelectedFileRow();
            return;
        default:
            break;
        }
    }
    // The digits pick a copy from whichever list of the results screen has the focus, and
    // only from there: a search field or a dialog keeps its digits.
    const int digit = digitIndex(event->keyCode);
    // Digit 0 stands for the first plain copy. Locked copies and similar folders are never reached
    // by a digit.
    if (digit < 0 || !resultsListHasFocus())
        return;
    if (event->modifierFlags & KeyEvent::ShiftKeyMask)
        selectOrDeselectAllButFileItemAtIndex(digit);
    else
        selectOrDeselectFileItemAtIndex(digit);
}

// Only the copies-table target is handled. The rows are made again so that every cell is worked
// out anew with the table now focused.
void DuplicateSelectionVC::arrowNavigation(const Notification& notification) {
    if (AppNotification::GetArrowNavigationTypeFromNotification(notification) !=
        ArrowNavigationTargetCopiesTable)
        return;
    m_table->setFocus(Qt::OtherFocusReason);
    reloadData();
}

// Handles keys passed on while the preview panel is up, and only those tagged as coming from the
// copies table.
void DuplicateSelectionVC::quickLookKeyPressed(const Notification& notification) {
    if (notification.userInfo.value(QStringLiteral("Type")).toInt() !=
        QuickLookSourceTypeCopiesTable)
        return;
    const auto event = notification.userInfo.value(QStringLiteral("Event")).value<KeyEvent>();
    const bool option = event.modifierFlags & KeyEvent::OptionKeyMask;
    auto& quickLook = QuickLookController::sharedQuickLookController();
    switch (event.keyCode) {
    case kDown:
    case kUp:
        if (event.keyCode == kDown)
            option ? selectLastItem() : selectNextFileItem();
        else
            option ? selectFirstItem() : selectPrevFileItem();
        selectSelectedFileRow();
        // The panel is pointed at the newly focused file, so the preview follows the move.
        quickLook.setFileItemByPath(getSelectedFilePath());
        quickLook.setQuicklookType(QuickLookSourceTypeCopiesTable);
        break;
    case kSpace:
        // Space gives the keyboard focus back to the table; the panel itself is not touched here.
        m_table->setFocus(Qt::OtherFocusReason);
        break;
    case kLeft: {
        AppNotification::CreateArrowNavigationNotificationWithType(ArrowNavigationTargetGroupList);
        FileSystemItem* first = getFileForRow(0);
        // Row 0 may hold no file, for example a header; the panel then gets an empty path.
        quickLook.setFileItemByPath(first ? first->path() : QByteArray());
        quickLook.setQuicklookType(QuickLookSourceTypeGroupList);
        break;
    }
    default:
        break;
    }
}

void DuplicateSelectionVC::spaceButtonPressed() {
    // Needs both a focused file and the table holding the focus; otherwise the key does nothing.
    if (!m_selectedFile || !isTableFirstResponder())
        return;
    auto& quickLook = QuickLookController::sharedQuickLookController();
    quickLook.setFileItemByPath(m_selectedFile->path());
    quickLook.setQuicklookType(QuickLookSourceTypeCopiesTable);
    QuickLookController::showPreviewPanel();
}

// ---- Moves of the selected file.

void DuplicateSelectionVC::moveSelectedFileTo(FileSystemItem* item) {
    // A null target means the move went past either end or the focused file was not found. The
    // focus stays where it was and the rows are only reloaded.
    if (item)
        setSelectedFile(item);
    else
        reloadData();
}

namespace {

// Linear search by identity. `key` turns each entry into its file item; the result is -1 when
// nothing matches.
template <typename List, typename Key>
int indexIn(const List& list, const FileSystemItem* item, Key key) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (key(list[i]) == item)
            return int(i);
    }
    return -1;
}

FileSystemItem* copyNode(const std::shared_ptr<DuplicateItem>& copy) {
    return copy->getFileSystemItem();
}

FileSystemItem* heapNode(const std::shared_ptr<DuplicatesHeap>& heap) {
    // A similar folder's row stands for its heap's second folder item, so that is what gets
    // focused.
    return heap->getSecondFolderItem();
}

} // namespace

// Rows run in this order: plain copies, then locked copies, then similar folders, the last only
// while expanded. With 2 plain copies and 1 locked copy, focus on plain[1] moves to locked[0].
// From locked[0], with the folders collapsed, firstFolder is null, so the focus stays and the rows
// only reload.
void DuplicateSelectionVC::selectNextFileItem() {
    const auto& plain = m_duplicatesArray;
    const auto& locked = m_lockedDuplicatesArray;
    const auto& heaps = m_folderHeapsArray;
    FileSystemItem* firstFolder =
        m_heapsVisible && !heaps.empty() ? heapNode(heaps.front()) : nullptr;
    if (int i = indexIn(plain, m_selectedFile, copyNode); i >= 0) {
        if (std::size_t(i) + 1 < plain.size())
            return moveSelectedFileTo(copyNode(plain[std::size_t(i) + 1]));
        return moveSelectedFileTo(locked.empty() ? firstFolder : copyNode(locked.front()));
    }
    if (int i = indexIn(locked, m_selectedFile, copyNode); i >= 0) {
        if (std::size_t(i) + 1 < locked.size())
            return moveSelectedFileTo(copyNode(locked[std::size_t(i) + 1]));
        return moveSelectedFileTo(firstFolder);
    }
    // A match in the similar folders counts only while they are shown. A focused folder in a
    // collapsed section, or the last folder, falls through to the reload.
    if (int i = indexIn(heaps, m_selectedFile, heapNode); i >= 0 && m_heapsVisible) {
        if (std::size_t(i) + 1 < heaps.size())
            return moveSelectedFileTo(heapNode(heaps[std::size_t(i) + 1]));
    }
    moveSelectedFileTo(nullptr);
}

// Mirrors selectNextFileItem. The first plain copy has nothing above it, so the focus stays there.
void DuplicateSelectionVC::selectPrevFileItem() {
    const auto& plain = m_duplicatesArray;
    const auto& locked = m_lockedDuplicatesArray;
    const auto& heaps = m_folderHeapsArray;
    FileSystemItem* lastPlain = plain.empty() ? nullptr : copyNode(plain.back());
    if (int i = indexIn(plain, m_selectedFile, copyNode); i >= 0)
        return moveSelectedFileTo(i > 0 ? copyNode(plain[std::size_t(i) - 1]) : nullptr);
    if (int i = indexIn(locked, m_selectedFile, copyNode); i >= 0)
        return moveSelectedFileTo(i > 0 ? copyNode(locked[std::size_t(i) - 1]) : lastPlain);
    if (int i = indexIn(heaps, m_selectedFile, heapNode); i >= 0 && m_heapsVisible) {
        if (i > 0)
            return moveSelectedFileTo(heapNode(heaps[std::size_t(i) - 1]));
        // The first similar folder steps back to the last locked copy, else to the last plain
        // copy.
        return moveSelectedFileTo(locked.empty() ? lastPlain : copyNode(locked.back()));
    }
    moveSelectedFileTo(nullptr);
}

void DuplicateSelectionVC::selectFirstItem() {
    if (!m_duplicatesArray.empty())
        return moveSelectedFileTo(copyNode(m_duplicatesArray.front()));
    if (!m_lockedDuplicatesArray.empty())
        return moveSelectedFileTo(copyNode(m_lockedDuplicatesArray.front()));
    // A collapsed section shows no folder to land on.
    if (m_heapsVisible && !m_folderHeapsArray.empty())
        return moveSelectedFileTo(heapNode(m_folderHeapsArray.front()));
    moveSelectedFileTo(nullptr);
}

// Similar folders are the bottom section, so they are tried first, but only while expanded.
void DuplicateSelectionVC::selectLastItem() {
    if (m_heapsVisible && !m_folderHeapsArray.empty())
        return moveSelectedFileTo(heapNode(m_folderHeapsArray.back()));
    if (!m_lockedDuplicatesArray.empty())
        return moveSelectedFileTo(copyNode(m_lockedDuplicatesArray.back()));
    if (!m_duplicatesArray.empty())
        return moveSelectedFileTo(copyNode(m_duplicatesArray.back()));
    moveSelectedFileTo(nullptr);
}

// ---- Selecting by key.

void DuplicateSelectionVC::selectOrDeselectCurrentDuplicate() {
    // getRowForFileItem gives 0 for a file in no visible row. Row 0 is then checked like any other
    // row.
    const int row = getRowForFileItem(m_selectedFile);
    const CellConfiguration& cell = cellConfigurationForRow(row);
    // Headers and similar folders have no copy, so Return does nothing on them.
    if (!getDuplicateItemForRow(row))
        return;
    if (cell.action == CheckboxAction::DisabledCheckbox) {
        const QRect rowRect = m_table->visualRect(m_model->index(row, 0));
        // The check box's rectangle is worked out from the row's rectangle in the viewport and
        // then mapped to the screen. disabledCheckboxPressed can then anchor to it exactly as it
        // would for a click.
        const QRect box = DuplicateSelectionCellView::checkboxRect(rowRect).toAlignedRect();
        disabledCheckboxPressed(QRect(m_table->viewport()->mapToGlobal(box.topLeft()), box.size()));
        return;
    }
    // LockedFolder and Heap rows are not toggled by Return.
    if (cell.action == CheckboxAction::Checkbox)
        checkboxPressed(row, !cell.state);
}

void DuplicateSelectionVC::selectOrDeselectFileItemAtIndex(int index) {
    // Only plain copies can be picked, and nothing changes while the results screen holds the
    // selection.
    if (index < 0 || std::size_t(index) >= m_duplicatesArray.size() || selectionHeld())
        return;
    // Turns the plain-copy index into its table row, so the toggle goes through checkboxPressed
    // like a click would.
    const int row = m_rows.rowForPlainCopy(index);
    checkboxPressed(row, !cellConfigurationForRow(row).state);
}

void DuplicateSelectionVC::selectOrDeselectAllButFileItemAtIndex(int index) {
    if (index < 0 || std::size_t(index) >= m_duplicatesArray.size() || selectionHeld())
        return;
    // Keeps only the picked copy. With 3 copies and index 1, copy 1 is deselected and copies 0 and
    // 2 are selected. This calls the copies directly and does not go through checkboxPressed.
    m_duplicatesArray[std::size_t(index)]->deselectItem();
    for (std::size_t i = 0; i < m_duplicatesArray.size(); ++i) {
        if (int(i) != index)
            m_duplicatesArray[i]->selectItemForced(false);
    }
}
