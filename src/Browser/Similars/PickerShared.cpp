/*
 * Holds the helpers both picker lists call alike. They mark and show sorted rows in a PickerList,
 * and wire the row button's click to the handler its look names at click time. They also put up
 * the last-copy warning, build and pop up the row context menu, and map list keys to handlers or
 * arrow-navigation notifications. SelectionBatch opens a DuplicatesGroup selection group when
 * constructed and closes it when destroyed, so a batch scoped to a block closes on every way out
 * of it.
 */
#include "Browser/Similars/PickerShared.h"
#include "Browser/Similars/PickerListModel.h"

#include "Browser/Common/AllowRemovingAllCopiesWC.h"
#include "Browser/Common/ListKeys.h"
#include "Browser/Similars/PickerList.h"
#include "Browser/Similars/PickerTexts.h"
#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "Platform/ui/FileManagerReveal.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/HeapsFolderData.h"
#include "Results/OrderedSet.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/ShownText.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace PickerShared {

SelectionBatch::SelectionBatch() {
    DuplicatesGroup::BeginSelectionGroup();
}

SelectionBatch::~SelectionBatch() {
    DuplicatesGroup::EndSelectionGroup();
}

QString wordFor(uint64_t count) {
    return count == 1 ? PickerTexts::duplicate : PickerTexts::duplicates;
}

QString displayNameOf(const FolderSystemItem* folder) {
    return folder ? folder->displayName() : QString();
}

// With 3 copies and 1 selected this passes (3 >= 1 + 2); with 2 selected it fails, as none would
// be left unselected. A copy already selected, or one without a group, is refused.
bool maySelectUnderGuard(const DuplicateItem& copy) {
    if (copy.isSelected())
        return false;
    const auto group = copy.getGroup();
    return group && group->getTotalCount() >= group->getActualSelectedCount() + 2;
}

void selectCopiesInFolder(const OrderedSet<DuplicateItem>& copies, const QByteArray& path,
                          bool select, bool forced) {
    for (const auto& copy : copies.items()) {
        // The parent path must equal |path| exactly, so copies in subfolders of |path| are left
        // alone.
        if (copy->getParentFolderItemPath() != path)
            continue;
        if (select)
            copy->selectItemForced(forced);
        else
            copy->deselectItem();
    }
}

int showSortedRows(PickerList& list, std::vector<PickerRow>& rows,
                   const HeapsFolderData* remembered, int index, bool sort) {
    if (sort)
        PickerRows::sortRows(rows, Settings::sortType(), Settings::sortDirection());
    // The remembered folder overrides |index|, and its first match is taken. An |index| outside
    // the rows, such as -1, marks no row.
    if (remembered) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].folder == remembered->getFolderSystemItem()) {
                index = int(i);
                break;
            }
    }
    // At most one row carries the mark, and reload follows it for the table's selection.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].selected = int(i) == index;
    list.reload(rows);
    return index;
}

void connectCheckbox(PickerList& list, QObject* context, CheckboxHandlers handlers) {
    // The handler is chosen by look() when the click happens, not when connecting. The connection
    // ends when |context| is destroyed.
    QObject::connect(list.checkbox(), &QAbstractButton::clicked, context,
                     [handlers = std::move(handlers)] {
                         switch (handlers.look().action) {
                         case PickerCheckboxAction::Toggle:
                             handlers.toggle();
                             break;
                         case PickerCheckboxAction::LastCopy:
                             handlers.lastCopy();
                             break;
                         case PickerCheckboxAction::DuplicateFolder:
                             handlers.duplicateFolder();
                             break;
                         }
                     });
}

void pressCheckbox(PickerList& list, int row,
                   const std::function<PickerCheckboxLook(int row)>& lookFor) {
    // An out-of-range row returns before the button changes look. For a valid row, row() also
    // makes its pending count.
    if (!list.model()->row(row))
        return;
    // The look is set before the click is performed, so the handler sees the row's look.
    PickerCheckbox::apply(*list.checkbox(), lookFor(row));
    list.checkbox()->performClick();
}

void showAllowAllCopies(PickerList& list, QWidget* window) {
    ButtonWithTrackingArea* box = list.checkbox();
    // The button's rectangle in global coordinates, which is what the popup is placed against.
    const QRect global(box->mapToGlobal(QPoint(0, 0)), box->size());
    AllowRemovingAllCopiesWC::showControllerAtPosition(
        AllowRemovingAllCopiesWC::screenPointForRect(global), window);
}

void askLastCopies(QPointer<QMessageBox>& alert, QWidget* window, QObject* context,
                   PickerList& list, const QString& folderName, std::function<bool()> stillAsked,
                   std::function<void()> select) {
    // While a question is open, further calls do nothing. The QPointer clears itself when
    // WA_DeleteOnClose deletes the box, so the next call can ask again.
    if (alert)
        return;
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(PickerTexts::attention);
    box->setInformativeText(PickerTexts::lastCopiesQuestion.arg(folderName));
    QPushButton* ok = box->addButton(PickerTexts::ok, QMessageBox::AcceptRole);
    // Return must never be the key that lets the last copies go: Cancel is the default.
    QPushButton* cancel = box->addButton(PickerTexts::cancel, QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setCheckBox(new QCheckBox(PickerTexts::doNotShowAgain, box));
    ShownText::showPlain(box);
    // Guarded, because the button may be gone by the time the user answers; it is checked before
    // its state is reset.
    QPointer<ButtonWithTrackingArea> button = list.checkbox();
    QObject::connect(
        box, &QMessageBox::finished, context,
        [box, ok, button, stillAsked = std::move(stillAsked), select = std::move(select)] {
            // Cancel, Escape, or a question that no longer holds sets the button back to state 0.
            // "Do not show again" is saved only on an accepted answer that still holds.
            if (box->clickedButton() != ok || !stillAsked()) {
                if (button)
                    button->setState(0);
                return;
            }
            if (box->checkBox()->isChecked())
                Settings::setShowRemoveLastInHeapsMessage(false);
            select();
        });
    alert = box;
    // open() returns at once; the answer arrives through finished.
    box->open();
}

QMenu* emptiedMenu(QPointer<QMenu>& menu, QWidget* owner, const QString& objectName) {
    if (!menu) {
        menu = new QMenu(owner);
        menu->setObjectName(objectName);
    }
    // The single menu is reused, so items from the previous row are cleared first.
    menu->clear();
    return menu;
}

void addButtonItem(QMenu& menu, PickerCheckboxAction action, const QString& toggleTitle,
                   QObject* context, std::function<void()> toggle,
                   std::function<void()> showInDuplicateFolders) {
    switch (action) {
    case PickerCheckboxAction::Toggle:
        // The title may name a folder: its '&' shows as itself.
        menu.addAction(ShownText::title(toggleTitle), context, std::move(toggle));
        break;
    case PickerCheckboxAction::DuplicateFolder:
        menu.addAction(PickerTexts::showInDuplicateFolders, context,
                       std::move(showInDuplicateFolders));
        break;
    case PickerCheckboxAction::LastCopy:
        // The refused box gets no first item.
        break;
    }
}

void addFolderItems(QMenu& menu, const QString& displayName, QObject* context,
                    std::function<void()> addToSkipList, std::function<void()> reveal,
                    std::function<void()> getInfo) {
    menu.addSeparator();
    menu.addAction(ShownText::title(PickerTexts::addToSkipList.arg(displayName)), context,
                   std::move(addToSkipList));
    menu.addSeparator();
    menu.addAction(PickerTexts::showInFileManager, context, std::move(reveal));
    menu.addAction(PickerTexts::properties, context, std::move(getInfo));
}

QMenu* popUpContextMenu(PickerList& list, QWidget* owner, bool selectionHeld,
                        const QPoint& viewportPoint, const std::function<QMenu*(int)>& build,
                        const std::function<void(int)>& choose) {
    if (selectionHeld)
        return nullptr;
    if (!owner->window()->isActiveWindow())
        return nullptr;
    const int row = list.rowAt(viewportPoint);
    // build runs before the row check, so it is also called with -1 for a click below the last
    // row; no menu pops up then.
    QMenu* menu = build(row);
    if (row < 0)
        return nullptr;
    // choose runs before the popup, so the menu's commands act on the clicked row.
    choose(row);
    menu->popup(list.table()->viewport()->mapToGlobal(viewportPoint));
    return menu;
}

void revealFolder(const QByteArray& path) {
    if (!path.isEmpty())
        FileManagerReveal::revealPath(path);
}

void showFolderProperties(const QByteArray& path) {
    if (!path.isEmpty())
        FileManagerReveal::showItemProperties(path);
}

void listKeyPressed(const KeyEvent& event, const ListKeyHandlers& handlers) {
    const bool option = ListKeys::hasOption(event);
    switch (event.keyCode) {
    case ListKeys::kReturn:
        handlers.pressCheckbox();
        break;
    case ListKeys::kTab:
        AppNotification::CreateArrowNavigationNotificationWithType(
            (event.modifierFlags & KeyEvent::ShiftKeyMask) ? handlers.backTabTarget
                                                           : handlers.tabTarget);
        break;
    case ListKeys::kSpace:
        handlers.showPreview();
        break;
    case ListKeys::kDown:
        handlers.moveSelection(true, option);
        break;
    case ListKeys::kUp:
        handlers.moveSelection(false, option);
        break;
    default:
        // Every other key goes to navigateSideways, which acts only on Left and Right.
        navigateSideways(event.keyCode, handlers.leftTarget, handlers.rightTarget);
        break;
    }
}

void followFromNextList(const KeyEvent& event, bool nextHasFocus, int nextTarget,
                        const std::function<void(bool down, bool toEnd)>& moveSelection) {
    // Only Command-Down or Command-Up while the next list has the focus. Option moves to the end,
    // and the notification returns focus to |nextTarget|.
    if (nextHasFocus && ListKeys::hasCommand(event) &&
        (event.keyCode == ListKeys::kDown || event.keyCode == ListKeys::kUp)) {
        moveSelection(event.keyCode == ListKeys::kDown, ListKeys::hasOption(event));
        AppNotification::CreateArrowNavigationNotificationWithType(nextTarget);
    }
}

bool navigateSideways(int keyCode, int leftTarget, int rightTarget) {
    const int target = keyCode == ListKeys::kLeft    ? leftTarget
                       : keyCode == ListKeys::kRight ? rightTarget
                                                     : -1;
    // A target of -1 means none: nothing is posted and false is answered.
    if (target < 0)
        return false;
    AppNotification::CreateArrowNavigationNotificationWithType(target);
    return true;
}

} // namespace PickerShared
