/*
 * Lists the folders that hold duplicates in the current result, filters them by the search text
 * and sorts them by the sort settings. It reports the chosen folder to its delegate. A data change
 * is handled by onContainerDataChanged, which gathers every folder of the container's heaps and
 * passes them to setFolderDataArray. recreateTrueArrayWithSearchKey then builds one PickerRow per
 * folder that matches. It takes names and paths from a per-folder cache and counts the rows on
 * several threads. updateSorting hands the rows to the list and moves the checkbox to the selected
 * row. Every notification and key handler first checks detached(), so a list the results screen
 * has let go of ignores them.
 */
#include "Browser/Similars/FolderPickerVC.h"

#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Common/ClearSearchButton.h"
#include "Browser/Common/ListKeys.h"
#include "Browser/Similars/FolderListCellView.h"
#include "Browser/Similars/HeapsPickerVC.h"
#include "Browser/Similars/PickerList.h"
#include "Browser/Similars/PickerListModel.h"
#include "Browser/Similars/PickerShared.h"
#include "Browser/Similars/PickerTexts.h"
#include "Categories/AppNotification.h"
#include "Categories/FileSize.h"
#include "Categories/Settings.h"
#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"
#include "Toolkit/PreviewPanel.h"
#include "Toolkit/QuickLookController.h"
#include "Toolkit/QuickLookSourceType.h"
#include "Toolkit/SearchTextField.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace {

// The field is centred vertically in the search band at the bottom of the view, with
// kSearchFieldMargin on its left and right.
constexpr int kSearchFieldHeight = 22;
constexpr int kSearchFieldMargin = 8;
// Side of the square clear button, which resizeEvent places inside the right end of the search
// field.
constexpr int kClearButtonSize = 14;

using PickerShared::wordFor;

} // namespace

// separatorRect gives the line measured from the top. The fill mirrors it to the bottom: with
// height 300, y 40 and line height 1, the line is drawn at y 259, just above the search band.
void FolderPickerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF line = separatorRect(width());
    painter.fillRect(
        QRectF(line.x(), height() - line.y() - line.height(), line.width(), line.height()),
        Palette::separatorColor());
}

// observeNotifications runs last, so every widget its handlers touch already exists when a
// notification arrives.
FolderPickerVC::FolderPickerVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    m_view = new FolderPickerView(this);
    m_list = new PickerList(m_view, false);
    m_list->table()->setObjectName(QStringLiteral("tableViewFolderList"));
    // The size tip formats duplicateSize with one decimal place. The badge tip gets one line for
    // each nonzero count (selected, then similar-selected), joined by newlines. It is empty when
    // both counts are zero.
    m_list->cellView()->setTipsProvider([](const PickerRow& row) {
        FolderListCellView::Tips tips;
        const QString size = FileSize::formatMemoryStringDot1(row.duplicateSize);
        tips.size = PickerTexts::folderSizeTip.arg(size);
        tips.count = PickerTexts::folderCountTip.arg(row.count);
        QStringList lines;
        if (row.selectedCount >= 1)
            lines << PickerTexts::folderSelectedTip.arg(row.selectedCount)
                         .arg(wordFor(row.selectedCount), row.facts->displayName);
        if (row.similarSelectedCount >= 1)
            lines << PickerTexts::folderSimilarSelectedTip.arg(row.similarSelectedCount)
                         .arg(wordFor(row.similarSelectedCount));
        tips.badge = lines.join(QLatin1Char('\n'));
        return tips;
    });
    m_list->onSelectionChanged = [this](int row) { tableViewSelectionDidChange(row); };
    m_list->onContextMenu = [this](const QPoint& at) { contextMenuRequested(at); };
    // The four handlers read m_selectedFolderIndex each time they are called, so they follow the
    // selection as it changes.
    PickerShared::connectCheckbox(*m_list, this,
                                  {[this] { return checkboxLookForRow(m_selectedFolderIndex); },
                                   [this] { checkBoxPressed(); },
                                   [this] { disabledCheckboxPressed(); },
                                   [this] { duplicateFolderPressed(); }});

    m_searchTextField = new SearchTextField(m_view);
    m_searchTextField->setObjectName(QStringLiteral("searchTextField"));
    m_searchTextField->setPlaceholderText(PickerTexts::searchPlaceholder);
    connect(m_searchTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    m_clearSearchTextButton = ClearSearchButton::create(m_searchTextField, kClearButtonSize);
    connect(m_clearSearchTextButton, &QPushButton::clicked, this,
            &FolderPickerVC::clearSearchTextPressed);

    // The label covers the same area as the table. It ignores the mouse, so clicks reach the table
    // underneath while the label is shown.
    m_noFolderFoundLabel = new QLabel(PickerTexts::noFolderFound, m_view);
    m_noFolderFoundLabel->setObjectName(QStringLiteral("noFolderFoundLabel"));
    m_noFolderFoundLabel->setAlignment(Qt::AlignCenter);
    m_noFolderFoundLabel->setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 13));
    QPalette colours = m_noFolderFoundLabel->palette();
    colours.setColor(QPalette::WindowText, Palette::sizeLabelColor());
    m_noFolderFoundLabel->setPalette(colours);
    m_noFolderFoundLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noFolderFoundLabel->hide();

    observeNotifications();
}

// Removes the observers registered in observeNotifications, whose lambdas capture this, so the
// center cannot call them after destruction.
FolderPickerVC::~FolderPickerVC() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void FolderPickerVC::setController(ResultsFrame* controller) {
    m_controller = controller;
}

ResultsFrame* FolderPickerVC::controller() const {
    return m_controller;
}

// Answers false while m_controller.given() is false. Once a controller has been given, the list is
// detached if controller() yields null or a screen whose folderPickerVC() is another object.
bool FolderPickerVC::detached() const {
    // A list the results screen let go (its view is on its way out) answers nothing more.
    ResultsFrame* screen = controller();
    return m_controller.given() && (!screen || screen->folderPickerVC() != this);
}

// The table takes the full height minus the search band and the one-pixel separator, never less
// than 0. The field is width − 16 wide, so 384 for a width of 400. The clear button's x is the
// field's width − 14 − 6, which is 364 for that field, and its y is (22 − 14) / 2 = 4.
void FolderPickerVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
    const int band = FolderPickerView::kSearchBandHeight;
    const int listHeight = std::max(0, height() - band - 1);
    m_list->table()->setGeometry(0, 0, width(), listHeight);
    m_noFolderFoundLabel->setGeometry(0, 0, width(), listHeight);
    m_searchTextField->setGeometry(
        kSearchFieldMargin, height() - band + (band - kSearchFieldHeight) / 2,
        std::max(0, width() - 2 * kSearchFieldMargin), kSearchFieldHeight);
    m_clearSearchTextButton->setGeometry(m_searchTextField->width() - kClearButtonSize - 6,
                                         (kSearchFieldHeight - kClearButtonSize) / 2,
                                         kClearButtonSize, kClearButtonSize);
}

bool FolderPickerVC::isTableViewActive() const {
    return ListKeys::isFirstResponder(m_list->table());
}

void FolderPickerVC::makeListFirstResponder() {
    m_list->table()->setFocus(Qt::OtherFocusReason);
}

// ---- Notifications.

void FolderPickerVC::observeNotifications() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, AppNotification::SortingTypeChangedNotificationName(),
                       [this](const Notification&) {
                           if (!detached())
                               updateSorting();
                       });
    // A change in the result only marks the rows stale. The next row press then rebuilds the rows
    // instead of merely resorting them (see rowsAreCurrent).
    m_refresh.observeResultChanges([this] { return detached(); },
                                   [this] { m_rowsCurrent = false; });
    center.addObserver(this, AppNotification::FindInActiveViewNotificationName(),
                       [this](const Notification&) {
                           if (!detached())
                               m_searchTextField->setFocus(Qt::ShortcutFocusReason);
                       });
    ListKeys::observeNavigation(
        this, {[this] { return detached(); }, [this](int target) { arrowNavigation(target); },
               [this](const KeyEvent& event, int type) { quickLookKeyPressed(event, type); },
               [this](const KeyEvent& event) { keyPressed(event); }});
}

void FolderPickerVC::scheduleRefresh(bool dataChanged) {
    // Every change that arrives in one turn of the event loop is answered once.
    m_refresh.request(dataChanged);
}

// A data change reloads the folders from the container. Any other refresh rebuilds the rows from
// the folders already held, under the current search text.
void FolderPickerVC::refresh(bool dataChanged) {
    if (detached())
        return;
    if (dataChanged)
        onContainerDataChanged();
    else
        recreateTrueArrayWithSearchKey(m_searchKey);
}

// The cache is keyed by the address of each HeapsFolderData. It is emptied so that entries from
// the previous result cannot match a new folder that happens to reuse an address.
void FolderPickerVC::onContainerDataChanged() {
    CategoryStateManager::sharedManager().removeHeapsItems();
    m_cache.clear();
    m_cacheEntries.clear();
    m_rowsCurrent = false;
    std::vector<std::shared_ptr<HeapsFolderData>> folders;
    const auto container = DuplicatesManager::sharedManager().duplicateContainer();
    if (container && container->getHeaps()) {
        folders.reserve(container->getHeaps()->getAllFoldersData().size());
        for (const auto& [path, data] : container->getHeaps()->getAllFoldersData())
            folders.push_back(data);
    }
    // Total size of the files still in the result, 0 when there is no container.
    const uint64_t left = container ? container->getAllFilesSize() : 0;
    ResultsFrame* screen = controller();
    // If no folders remain but files do, the screen switches to its overview and this list is left
    // as it is.
    if (folders.empty() && left != 0) {
        // The view goes with the swap's animation; nothing here is torn down at once.
        if (screen)
            screen->pressOverviewButton();
        return;
    }
    // When nothing is left, the congratulations view replaces the results, unless the review panel
    // is open. The code then goes on to install the empty folder list.
    if (left == 0 && screen && !screen->reviewPanelOpen()) {
        screen->hideAndRemoveAllSubviews();
        screen->showCongratulationsView(screen->deletedSize(), screen->scannedFolders());
    }
    // A previous index that is still in range is kept. Otherwise the first folder is chosen, or
    // none when the list is empty: an index of 7 with 5 folders becomes 0.
    if (m_selectedFolderIndex < 0 || m_selectedFolderIndex >= int(folders.size()))
        m_selectedFolderIndex = folders.empty() ? -1 : 0;
    setFolderDataArray(std::move(folders));
}

// ---- Rows.

FolderPickerVC::Cached& FolderPickerVC::cachedFor(const HeapsFolderData& folder) {
    // Facts are read on demand, one folder at a time, on this thread. The bulk path for all
    // folders is cacheEntriesOfFolders.
    Cached& cached = cacheEntryOf(folder);
    if (!cached.facts)
        cached.facts = std::make_shared<const PickerFolderFacts>(
            PickerRows::factsOf(folder.getFolderSystemItem()));
    return cached;
}

FolderPickerVC::Cached& FolderPickerVC::cacheEntryOf(const HeapsFolderData& folder) {
    // operator[] inserts a null pointer for an unseen folder, which is then pointed at a new
    // entry. A folder seen before gets back the same entry until onContainerDataChanged empties
    // the cache.
    Cached*& entry = m_cache[&folder];
    if (!entry)
        entry = &m_cacheEntries.emplace_back();
    return *entry;
}

// Answers one entry per element of m_heapFolderDataArray, in the same order, with null for a null
// element. Folders still lacking facts are gathered and sent to factsOfAll in a single call. Each
// result facts[i] is matched to fresh[i] by position.
std::vector<FolderPickerVC::Cached*> FolderPickerVC::cacheEntriesOfFolders() {
    std::vector<Cached*> entries;
    entries.reserve(m_heapFolderDataArray.size());
    std::vector<Cached*> fresh;
    std::vector<const FolderSystemItem*> freshFolders;
    m_cache.reserve(m_heapFolderDataArray.size());
    for (const auto& data : m_heapFolderDataArray) {
        if (!data) {
            entries.push_back(nullptr);
            continue;
        }
        Cached& cached = cacheEntryOf(*data);
        if (!cached.facts) {
            fresh.push_back(&cached);
            freshFolders.push_back(data->getFolderSystemItem());
        }
        entries.push_back(&cached);
    }
    // The first build reads the names and paths of every folder, thousands of them: they
    // are read on several threads at once.
    auto facts = PickerRows::factsOfAll(freshFolders);
    for (std::size_t i = 0; i < fresh.size(); ++i)
        fresh[i]->facts = std::move(facts[i]);
    return entries;
}

std::shared_ptr<HeapsGroup> FolderPickerVC::heapsGroupFor(Cached& cached,
                                                          const HeapsFolderData& folder) {
    // groupLooked is set even when no group is found. A folder without a group is therefore not
    // looked up again until the cache is emptied.
    if (!cached.groupLooked) {
        cached.groupLooked = true;
        const auto container = DuplicatesManager::sharedManager().duplicateContainer();
        if (container && container->getHeaps())
            cached.group = container->getHeaps()->getHeapsGroupForFolderData(folder);
    }
    return cached.group;
}

std::shared_ptr<HeapsGroup> FolderPickerVC::heapsGroupFor(const HeapsFolderData& folder) {
    return heapsGroupFor(cachedFor(folder), folder);
}

// Answers null for a row the model does not have.
std::shared_ptr<HeapsFolderData> FolderPickerVC::rowFolderData(int row) const {
    const PickerRow* found = m_list->model()->row(row);
    return found ? found->folderData : nullptr;
}

const std::vector<PickerRow>& FolderPickerVC::workingArray() const {
    // Rows are built with their similar-selected count deferred in similarSelectedPending. The
    // count is filled in here, before the rows are handed out.
    for (PickerRow& row : m_workingArray)
        PickerRows::fillSimilarSelectedCount(row);
    return m_workingArray;
}

// The list takes focus before the rows are rebuilt. The no-folder label shows only when the result
// has no folders at all. The stored index is pressed after the rebuild, so the delegate learns
// which folder is chosen.
void FolderPickerVC::setFolderDataArray(std::vector<std::shared_ptr<HeapsFolderData>> folders) {
    makeListFirstResponder();
    m_clearSearchTextButton->hide();
    m_heapFolderDataArray = std::move(folders);
    m_rowsCurrent = false;
    m_noFolderFoundLabel->setVisible(m_heapFolderDataArray.empty());
    recreateTrueArrayWithSearchKey(m_searchKey);
    pressedRowByIndex(m_selectedFolderIndex);
}

// Rows keep the order of m_heapFolderDataArray and skip null folders. A non-empty key keeps only
// the folders whose display name contains it, ignoring case: "doc" keeps "Documents".
void FolderPickerVC::recreateTrueArrayWithSearchKey(const QString& searchKey) {
    std::vector<PickerRow> rows;
    rows.reserve(m_heapFolderDataArray.size());
    std::vector<Cached*> cachedOfRow;
    cachedOfRow.reserve(m_heapFolderDataArray.size());
    const std::vector<Cached*> entries = cacheEntriesOfFolders();
    for (std::size_t i = 0; i < m_heapFolderDataArray.size(); ++i) {
        const auto& data = m_heapFolderDataArray[i];
        if (!data)
            continue;
        Cached& cached = *entries[i];
        if (!searchKey.isEmpty() &&
            !cached.facts->displayName.contains(searchKey, Qt::CaseInsensitive))
            continue;
        PickerRow row;
        row.folderData = data;
        row.folder = data->getFolderSystemItem();
        row.facts = cached.facts;
        rows.push_back(std::move(row));
        cachedOfRow.push_back(&cached);
    }
    // Counting walks every copy of every folder's heaps: over a large result that is a
    // memory read per copy, so the rows are counted on a few threads while this one waits
    // (and so changes nothing). Each row's group is looked up there too; the cache learns
    // them here afterwards, as a folder may stand in two rows.
    const auto container = DuplicatesManager::sharedManager().duplicateContainer();
    const DuplicatesHeaps* heaps = container ? container->getHeaps().get() : nullptr;
    std::vector<std::shared_ptr<HeapsGroup>> groups(rows.size());
    constexpr std::size_t kSlice = 512;
    // Each range of up to kSlice rows writes only its own rows[r] and groups[r]. It only reads the
    // cache, so the threads share no writes.
    Dispatch::applyInSlices(rows.size(), kSlice, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            const Cached& cached = *cachedOfRow[r];
            PickerRow& row = rows[r];
            // The group comes from the cache if it was already looked up, otherwise from the
            // heaps, and is null when there are no heaps.
            std::shared_ptr<HeapsGroup> group =
                cached.groupLooked ? cached.group
                : heaps            ? heaps->getHeapsGroupForFolderData(*row.folderData)
                                   : nullptr;
            if (group) {
                // Fills the row's total count, selected count and duplicate size. The third count
                // is not wanted here.
                group->calculateCountOfItems(&row.count, &row.selectedCount, nullptr,
                                             &row.duplicateSize);
                // No sort order reads it: counted for the rows that are shown or read.
                row.similarSelectedPending = std::make_shared<PickerRow::PendingCount>();
                row.similarSelectedPending->group = group;
            }
            groups[r] = std::move(group);
        }
    });
    // This step runs on this thread only, after every slice is done. It writes to the cache only
    // for folders not looked up before.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Cached& cached = *cachedOfRow[r];
        if (!cached.groupLooked) {
            cached.groupLooked = true;
            cached.group = std::move(groups[r]);
        }
    }
    m_workingArray = std::move(rows);
    // Cleared so that updateSorting sorts the new rows in full.
    m_rowsSorted = false;
    m_rowsSearchKey = searchKey;
    m_rowsContentGeneration = DuplicatesGroup::contentGeneration();
    // Rows built during a selection batch are never marked current, because their counts can
    // change before the batch ends.
    m_rowsCurrent = DuplicatesGroup::selectionBatchDepth() == 0;
    updateSorting();
}

bool FolderPickerVC::rowsAreCurrent() const {
    // Rows built since the last change of selection or result, for the same folders and
    // search text, hold the numbers a rebuild would compute again.
    return m_rowsCurrent && m_rowsSearchKey == m_searchKey &&
           m_rowsContentGeneration == DuplicatesGroup::contentGeneration() &&
           DuplicatesGroup::selectionBatchDepth() == 0;
}

// The rows are re-sorted only when they are new or when the sort type or direction changed since
// the last sort. showSortedRows answers the row where the main folder item now stands, which
// becomes the selected index. The checkbox is then set for that row.
void FolderPickerVC::updateSorting() {
    ++m_rebuildCount;
    const int sortType = Settings::sortType();
    const int sortDirection = Settings::sortDirection();
    // A stable sort of rows already in this order leaves them as they are.
    const bool sort =
        !m_rowsSorted || sortType != m_rowsSortType || sortDirection != m_rowsSortDirection;
    m_rowsSorted = true;
    m_rowsSortType = sortType;
    m_rowsSortDirection = sortDirection;
    m_selectedFolderIndex = PickerShared::showSortedRows(
        *m_list, m_workingArray, CategoryStateManager::sharedManager().mainFolderItem().get(),
        m_selectedFolderIndex, sort);
    PickerCheckbox::apply(*m_list->checkbox(), checkboxLookForRow(m_selectedFolderIndex));
}

void FolderPickerVC::pressedRowByIndex(int index) {
    // An index of −1 tells the delegate that nothing is chosen. The main folder item and the
    // stored index stay as they were.
    if (index == -1) {
        if (m_delegate)
            m_delegate->folderSelected(nullptr);
        return;
    }
    if (index < -1 || index >= int(m_workingArray.size()))
        return;
    // The folder is read before the rebuild, because the rebuild replaces m_workingArray and can
    // move the folder to another row.
    const std::shared_ptr<HeapsFolderData> chosen = m_workingArray[size_t(index)].folderData;
    CategoryStateManager::sharedManager().setMainFolderItem(chosen);
    if (rowsAreCurrent())
        updateSorting(); // the rows stand; only the choice moves
    else
        recreateTrueArrayWithSearchKey(m_searchKey);
    // The folder chosen, wherever the rebuild sorted it.
    m_selectedFolderItem = chosen ? chosen->getFolderSystemItem() : nullptr;
    if (m_delegate)
        m_delegate->folderSelected(chosen);
    // m_selectedFolderIndex is the folder's row after the resort or rebuild, which is not always
    // the index that was pressed.
    m_list->scrollRowToVisible(m_selectedFolderIndex);
}

void FolderPickerVC::selectFolderByPath(const QByteArray& path) {
    // Presses the first row whose path matches. With no match, the selection does not change.
    for (size_t i = 0; i < m_workingArray.size(); ++i)
        if (m_workingArray[i].facts && m_workingArray[i].facts->path == path) {
            pressedRowByIndex(int(i));
            return;
        }
}

QByteArray FolderPickerVC::getSelectedFilePath() const {
    // Answers an empty path when no folder has been chosen.
    return m_selectedFolderItem ? m_selectedFolderItem->path() : QByteArray();
}

void FolderPickerVC::tableViewSelectionDidChange(int row) {
    // Clears the heaps items before the press, as moveSelection and arrowNavigation also do before
    // changing the folder.
    CategoryStateManager::sharedManager().removeHeapsItems();
    pressedRowByIndex(row);
}

// ---- Search.

void FolderPickerVC::controlTextDidChange() {
    // With no match, the label shows and the delegate is told that nothing is chosen. With
    // matches, a non-empty key selects the first match in the table. Emptying the key keeps the
    // current choice.
    m_searchKey = m_searchTextField->text();
    m_clearSearchTextButton->setVisible(!m_searchKey.isEmpty());
    recreateTrueArrayWithSearchKey(m_searchKey);
    if (m_workingArray.empty()) {
        m_noFolderFoundLabel->show();
        pressedRowByIndex(-1);
        return;
    }
    m_noFolderFoundLabel->hide();
    if (!m_searchKey.isEmpty())
        m_list->selectTableRow(0);
}

void FolderPickerVC::clearSearchTextPressed() {
    // setText does not emit textEdited, so the handler is called directly to rebuild the rows and
    // hide the clear button.
    m_searchTextField->setText(QString());
    controlTextDidChange();
}

// ---- Keys, focus and preview.

bool FolderPickerVC::moveSelection(bool down, bool toEnd) {
    // With 5 rows and row 2 selected: down gives 3, down to the end gives 4, and down from 4
    // answers false. Up from 0 also answers false. On an empty list last is −1, so both directions
    // answer false. True is answered only when a row was pressed.
    const int last = int(m_workingArray.size()) - 1;
    const int at = m_selectedFolderIndex;
    int target = -1;
    if (down) {
        if (at >= last)
            return false;
        target = toEnd ? last : at + 1;
    } else {
        if (at <= 0)
            return false;
        target = toEnd ? 0 : at - 1;
    }
    CategoryStateManager::sharedManager().removeHeapsItems();
    pressedRowByIndex(target);
    return true;
}

void FolderPickerVC::keyPressed(const KeyEvent& event) {
    // Once the table's own keys are handled, followFromNextList is given the event whichever list
    // has focus. It is told whether the similar-folder list is active.
    const auto move = [this](bool down, bool toEnd) { moveSelection(down, toEnd); };
    if (isTableViewActive()) {
        PickerShared::ListKeyHandlers keys;
        keys.tabTarget = ArrowNavigationTargetHeapsPicker;
        keys.backTabTarget = ArrowNavigationTargetFolderComparison;
        keys.rightTarget = ArrowNavigationTargetHeapsPicker;
        keys.pressCheckbox = [this] { checkBoxForSelectedFolderPressed(); };
        keys.showPreview = [this] { spaceButtonPressed(); };
        keys.moveSelection = move;
        PickerShared::listKeyPressed(event, keys);
    }
    // Command with Down or Up walks through the folders while the similar folders keep
    // the focus.
    ResultsFrame* screen = controller();
    HeapsPickerVC* heaps = screen ? screen->heapsPickerVC() : nullptr;
    PickerShared::followFromNextList(event, heaps && heaps->isTableViewActive(),
                                     ArrowNavigationTargetHeapsPicker, move);
}

// Only navigation aimed at this list is answered. The list takes focus, rebuilds its rows, shows
// the selected row and updates Quick Look if its panel is open.
void FolderPickerVC::arrowNavigation(int target) {
    if (target != ArrowNavigationTargetFolderPicker)
        return;
    makeListFirstResponder();
    CategoryStateManager::sharedManager().removeHeapsItems();
    recreateTrueArrayWithSearchKey(m_searchKey);
    m_list->scrollRowToVisible(m_selectedFolderIndex);
    showQuickLookForSelectedFolder();
}

void FolderPickerVC::showQuickLookForSelectedFolder() {
    QuickLookController& quickLook = QuickLookController::sharedQuickLookController();
    // Only updates a preview panel that already exists and is visible. It never opens the panel;
    // spaceButtonPressed does.
    if (!quickLook.previewPanel() || !quickLook.previewPanel()->isVisible())
        return;
    quickLook.setQuicklookType(QuickLookSourceTypeFolderPicker);
    quickLook.setFileItemByPath(getSelectedFilePath());
}

void FolderPickerVC::spaceButtonPressed() {
    QuickLookController& quickLook = QuickLookController::sharedQuickLookController();
    quickLook.setQuicklookType(QuickLookSourceTypeFolderPicker);
    quickLook.setFileItemByPath(getSelectedFilePath());
    QuickLookController::showPreviewPanel();
}

// Keys are acted on only while the preview shows this list's folders. Down and Up move the
// selection, or jump to the end when Option is held, and the preview follows if the selection
// moved. Space returns focus to the list. Any other key goes to navigateSideways with the
// similar-folder list as target.
void FolderPickerVC::quickLookKeyPressed(const KeyEvent& event, int type) {
    if (type != QuickLookSourceTypeFolderPicker)
        return;
    switch (event.keyCode) {
    case ListKeys::kDown:
    case ListKeys::kUp:
        if (moveSelection(event.keyCode == ListKeys::kDown, ListKeys::hasOption(event))) {
            QuickLookController& quickLook = QuickLookController::sharedQuickLookController();
            quickLook.setFileItemByPath(getSelectedFilePath());
            quickLook.setQuicklookType(QuickLookSourceTypeFolderPicker);
        }
        break;
    case ListKeys::kSpace:
        makeListFirstResponder();
        break;
    default:
        PickerShared::navigateSideways(event.keyCode, -1, ArrowNavigationTargetHeapsPicker);
        break;
    }
}
