/*
 * Lists the heaps as rows, one per non-null heap, each row showing the heap's second folder, and
 * reports the chosen heap to its delegate. setHeapsArray resets the selection, recreateTrueArray
 * builds the rows (folder facts cached in m_facts, counts taken from the heap), and updateSorting
 * orders them and picks the row to select. pressedRowByIndex stores the chosen heap, records its
 * second folder in CategoryStateManager and notifies the delegate. App notifications drive
 * re-sorting, refreshes and clearing the facts cache, and every notification or key handler does
 * nothing while detached() holds. The keys move the selection, switch focus to the neighbouring
 * lists or point the preview panel at the selected folder.
 */
#include "Browser/Similars/HeapsPickerVC.h"

#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Common/ListKeys.h"
#include "Browser/Similars/FolderListCellView.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "Browser/Similars/PickerList.h"
#include "Browser/Similars/PickerListModel.h"
#include "Browser/Similars/PickerShared.h"
#include "Browser/Similars/PickerTexts.h"
#include "Categories/AppNotification.h"
#include "Categories/FileSize.h"
#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesHeap.h"
#include "Results/HeapsFolderData.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/PreviewPanel.h"
#include "Toolkit/QuickLookController.h"
#include "Toolkit/QuickLookSourceType.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QResizeEvent>

using PickerShared::displayNameOf;
using PickerShared::wordFor;

HeapsPickerVC::HeapsPickerVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    m_list = new PickerList(this, true);
    m_list->table()->setObjectName(QStringLiteral("tableViewHeaps"));
    // The badge tip joins the selected-copies part and the similar-selected part with a newline,
    // and stays empty when both counts are 0. row.facts is never null, because factsFor always
    // fills it.
    m_list->cellView()->setTipsProvider([](const PickerRow& row) {
        FolderListCellView::Tips tips;
        const QString main = displayNameOf(row.heap ? row.heap->getMainFolderItem() : nullptr);
        tips.size =
            PickerTexts::heapSizeTip.arg(FileSize::formatMemoryStringDot1(row.duplicateSize), main);
        tips.count = PickerTexts::heapCountTip.arg(row.count).arg(main);
        QStringList parts;
        if (row.selectedCount >= 1)
            parts << PickerTexts::heapSelectedTip.arg(row.selectedCount)
                         .arg(wordFor(row.selectedCount), row.facts->displayName,
                              row.selectedCount == 1 ? PickerTexts::thatIs : PickerTexts::thoseAre,
                              main);
        if (row.similarSelectedCount >= 1)
            parts << PickerTexts::heapSimilarSelectedTip.arg(row.similarSelectedCount)
                         .arg(wordFor(row.similarSelectedCount), main);
        tips.badge = parts.join(QLatin1Char('\n'));
        return tips;
    });
    m_list->onSelectionChanged = [this](int row) { pressedRowByIndex(row); };
    m_list->onContextMenu = [this](const QPoint& at) { contextMenuRequested(at); };
    // The checkbox hooks read m_selectedHeapIndex when they run, so they always follow the current
    // selection.
    PickerShared::connectCheckbox(
        *m_list, this,
        {[this] { return checkboxLookForRow(m_selectedHeapIndex); }, [this] { checkBoxPressed(); },
         [this] { disabledCheckboxPressed(); }, [this] { duplicateFolderPressed(); }});
    observeNotifications();
}

HeapsPickerVC::~HeapsPickerVC() {
    // Removes the observers that observeNotifications registered under this object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void HeapsPickerVC::setController(ResultsFrame* controller) {
    m_controller = controller;
}

ResultsFrame* HeapsPickerVC::controller() const {
    return m_controller;
}

// True only when m_controller.given() holds and either the screen is gone or its heapsPickerVC()
// is another instance. Before that, the picker counts as attached.
bool HeapsPickerVC::detached() const {
    ResultsFrame* screen = controller();
    return m_controller.given() && (!screen || screen->heapsPickerVC() != this);
}

void HeapsPickerVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list->table()->setGeometry(rect());
}

bool HeapsPickerVC::isTableViewActive() const {
    return ListKeys::isFirstResponder(m_list->table());
}

void HeapsPickerVC::observeNotifications() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, AppNotification::SortingTypeChangedNotificationName(),
                       [this](const Notification&) {
                           if (!detached())
                               updateSorting();
                       });
    center.addObserver(this, AppNotification::DuplicateItemSelectionChangedNotificationName(),
                       [this](const Notification&) {
                           if (!detached())
                               scheduleRefresh();
                       });
    // Folders may have lost children: their facts are read again. The folder list hands in
    // the new heaps.
    center.addObserver(this, AppNotification::DuplicatesContainerDataChangedNotificationName(),
                       [this](const Notification&) { m_facts.clear(); });
    // The navigation hooks get detached() as well, so a detached picker ignores both keys and
    // arrow targets.
    ListKeys::observeNavigation(
        this, {[this] { return detached(); }, [this](int target) { arrowNavigation(target); },
               [this](const KeyEvent& event, int type) { quickLookKeyPressed(event, type); },
               [this](const KeyEvent& event) { keyPressed(event); }});
}

void HeapsPickerVC::scheduleRefresh() {
    // Every selection change of one turn of the event loop is answered once.
    m_refresh.request();
}

// ---- Rows.

std::shared_ptr<const PickerFolderFacts> HeapsPickerVC::factsFor(const FolderSystemItem* folder) {
    // The first lookup inserts an empty pointer, which is filled in at once. A folder's facts are
    // then computed only once until the cache is cleared, a null folder included.
    auto& facts = m_facts[folder];
    if (!facts)
        facts = std::make_shared<const PickerFolderFacts>(PickerRows::factsOf(folder));
    return facts;
}

QString HeapsPickerVC::mainFolderName() const {
    return displayNameOf(m_selectedHeapItem ? m_selectedHeapItem->getMainFolderItem() : nullptr);
}

void HeapsPickerVC::setHeapsArray(std::vector<std::shared_ptr<DuplicatesHeap>> heaps) {
    // The index is reset before the rebuild, so updateSorting starts from row 0. pressedRowByIndex
    // then reports the resulting row, or null when there are no rows.
    m_selectedHeapIndex = 0;
    m_duplicateHeapsArray = std::move(heaps);
    recreateTrueArray();
    pressedRowByIndex(m_selectedHeapIndex);
}

void HeapsPickerVC::recreateTrueArray() {
    std::vector<PickerRow> rows;
    rows.reserve(m_duplicateHeapsArray.size());
    for (const auto& heap : m_duplicateHeapsArray) {
        if (!heap)
            continue;
        PickerRow row;
        row.heap = heap;
        row.folder = heap->getSecondFolderItem();
        row.facts = factsFor(row.folder);
        // Fills the row's count, selected count, similar-selected count and copy size through
        // out-parameters.
        heap->calculateForSecondFolderCountOfItems(&row.count, &row.selectedCount,
                                                   &row.similarSelectedCount, &row.duplicateSize);
        rows.push_back(std::move(row));
    }
    m_workingArray = std::move(rows);
    updateSorting();
}

void HeapsPickerVC::updateSorting() {
    ++m_rebuildCount;
    // showSortedRows receives the previous index and the second folder recorded in
    // CategoryStateManager, and answers the index to select. The checkbox is then redrawn for that
    // row.
    m_selectedHeapIndex = PickerShared::showSortedRows(
        *m_list, m_workingArray, CategoryStateManager::sharedManager().secondFolderItem().get(),
        m_selectedHeapIndex);
    PickerCheckbox::apply(*m_list->checkbox(), checkboxLookForRow(m_selectedHeapIndex));
}

void HeapsPickerVC::pressedRowByIndex(int index) {
    // An empty list clears the chosen heap and still reports null. An out-of-range index is
    // ignored without any report.
    if (m_workingArray.empty()) {
        m_selectedHeapItem = nullptr;
        if (m_delegate)
            m_delegate->heapSelected(nullptr);
        return;
    }
    if (index < 0 || index >= int(m_workingArray.size()))
        return;
    m_selectedHeapItem = m_workingArray[size_t(index)].heap;
    CategoryStateManager::sharedManager().setSecondFolderItem(
        m_selectedHeapItem->getSecondHeapsFolderData());
    // Re-sorting may move the selected row, so the scroll below uses m_selectedHeapIndex rather
    // than index.
    updateSorting();
    if (m_delegate)
        m_delegate->heapSelected(m_selectedHeapItem);
    m_list->scrollRowToVisible(m_selectedHeapIndex);
}

QByteArray HeapsPickerVC::selectedSecondFolderPath() const {
    const FolderSystemItem* folder =
        m_selectedHeapItem ? m_selectedHeapItem->getSecondFolderItem() : nullptr;
    return folder ? folder->path() : QByteArray();
}

// ---- Keys, focus and preview.

bool HeapsPickerVC::moveSelection(bool down, bool toEnd) {
    const int last = int(m_workingArray.size()) - 1;
    int target = 0;
    if (down) {
        if (m_selectedHeapIndex == last)
            return false;
        target = toEnd ? last : m_selectedHeapIndex + 1;
    } else {
        if (m_selectedHeapIndex == 0)
            return false;
        target = toEnd ? 0 : m_selectedHeapIndex - 1;
    }
    m_selectedHeapIndex = target;
    pressedRowByIndex(target);
    return true;
}

void HeapsPickerVC::keyPressed(const KeyEvent& event) {
    const auto move = [this](bool down, bool toEnd) { moveSelection(down, toEnd); };
    // With the table focused and no command modifier, Tab and Right go to the folder comparison,
    // Back-Tab and Left go to the folder picker, and Space shows the preview.
    if (isTableViewActive() && !ListKeys::hasCommand(event)) {
        PickerShared::ListKeyHandlers keys;
        keys.tabTarget = ArrowNavigationTargetFolderComparison;
        keys.backTabTarget = ArrowNavigationTargetFolderPicker;
        keys.leftTarget = ArrowNavigationTargetFolderPicker;
        keys.rightTarget = ArrowNavigationTargetFolderComparison;
        keys.pressCheckbox = [this] { checkBoxForSelectedFolderPressed(); };
        keys.showPreview = [this] { spaceButtonPressed(); };
        keys.moveSelection = move;
        PickerShared::listKeyPressed(event, keys);
        return;
    }
    ResultsFrame* screen = controller();
    HeapFilesSelectorVC* table = screen ? screen->heapFilesSelectorVC() : nullptr;
    // Other keys may belong to the two-folder table; followFromNextList is told whether that table
    // has focus.
    PickerShared::followFromNextList(event, table && table->isTableViewActive(),
                                     ArrowNavigationTargetFolderComparison, move);
}

// Reacts only to its own target. It focuses the list, reports the current row again and, if the
// preview panel is visible, points it at that row's folder.
void HeapsPickerVC::arrowNavigation(int target) {
    if (target != ArrowNavigationTargetHeapsPicker)
        return;
    m_list->table()->setFocus(Qt::OtherFocusReason);
    pressedRowByIndex(m_selectedHeapIndex);
    QuickLookController& quickLook = QuickLookController::sharedQuickLookController();
    if (quickLook.previewPanel() && quickLook.previewPanel()->isVisible())
        pointQuickLookAtSelectedFolder();
}

void HeapsPickerVC::pointQuickLookAtSelectedFolder() {
    QuickLookController& quickLook = QuickLookController::sharedQuickLookController();
    // The source type is set before the path; quickLookKeyPressed acts only on events of this
    // type.
    quickLook.setQuicklookType(QuickLookSourceTypeHeapsPicker);
    quickLook.setFileItemByPath(selectedSecondFolderPath());
}

void HeapsPickerVC::spaceButtonPressed() {
    pointQuickLookAtSelectedFolder();
    QuickLookController::showPreviewPanel();
}

// Up and Down move the selection, with Option jumping to the end, and repoint the preview only
// after a move. Space returns focus to the list, and other keys go sideways.
void HeapsPickerVC::quickLookKeyPressed(const KeyEvent& event, int type) {
    if (type != QuickLookSourceTypeHeapsPicker)
        return;
    switch (event.keyCode) {
    case ListKeys::kDown:
    case ListKeys::kUp:
        if (moveSelection(event.keyCode == ListKeys::kDown, ListKeys::hasOption(event)))
            pointQuickLookAtSelectedFolder();
        break;
    case ListKeys::kSpace:
        m_list->table()->setFocus(Qt::OtherFocusReason);
        break;
    default:
        PickerShared::navigateSideways(event.keyCode, ArrowNavigationTargetFolderPicker,
                                       ArrowNavigationTargetFolderComparison);
        break;
    }
}
