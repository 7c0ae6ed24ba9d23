/*
 * Controls the copies table for one duplicates group. It splits the group's copies into plain
 * copies and locked copies (those with an associated duplicate folder), and for a folder group
 * adds the similar-folder heaps. From these it builds the row layout (Rows) and one
 * CellConfiguration per row, which the cell view reads. The focused item is tracked as a file
 * item, not as a row, and each reload maps it back to a row through getRowForFileItem. After each
 * reload, disk states (whether a copy is gone, its modification time) are requested through
 * m_diskStates; when they arrive, diskStatesChanged rebuilds the cells. Presses on check boxes
 * apply the last-copy rules. Focus changes update the preview and the copy remembered per
 * category, and results notifications schedule a reload instead of running one at once.
 */
#include "Browser/Copies/DuplicateSelectionVC.h"

#include "Browser/Common/AllowRemovingAllCopiesWC.h"
#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Common/CopiesTable.h"
#include "Browser/Common/LastCopyAlert.h"
#include "Browser/Common/ListKeys.h"
#include "Browser/Common/ResultsObservers.h"
#include "Browser/Copies/CopiesTableTexts.h"
#include "Browser/Copies/DuplicateSelectionCellView.h"
#include "Browser/Copies/DuplicateSelectionModel.h"
#include "Categories/AppNotification.h"
#include "Categories/DateText.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Results/HeapsGroup.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/QLPreviewViewMod.h"
#include "Toolkit/QuickLookController.h"
#include "Toolkit/QuickLookSourceType.h"
#include "Toolkit/QuickLookVC.h"
#include "Toolkit/ScreenAnimation.h"
#include "Toolkit/TableViewWithArrowHandling.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <utility>

namespace {

QString dark(const char* name) {
    return DarkImageName::prependDarkPrefixIfNeeded(QString::fromLatin1(name));
}

} // namespace

// The view is built before the observers are registered, because their handlers use the table and
// the buttons.
DuplicateSelectionVC::DuplicateSelectionVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    buildView();
    registerObservers();
}

DuplicateSelectionVC::~DuplicateSelectionVC() {
    NotificationCenter::defaultCenter().removeObserver(this);
    // The table goes with this widget; detach it first so no late paint asks for rows.
    CopiesTable::detach(m_table);
}

void DuplicateSelectionVC::buildView() {
    m_containerView = new DuplicateSelectionView(this);

    m_autoSelectButton = new WhiteTitleButton(m_containerView);
    m_autoSelectButton->setButtonType(TitleButton::ButtonType::Toggle);
    m_autoSelectButton->setTitle(CopiesTableTexts::autoSelect);
    m_autoSelectButton->sizeToFit();
    connect(m_autoSelectButton, &QAbstractButton::clicked, this,
            [this] { autoSelectButtonPressed(); });

    m_menuButton = new WhiteTitleButton(m_containerView);
    m_menuButton->setImage(dark("btn_copies_menu"));
    m_menuButton->setImagePosition(TitleButton::ImagePosition::ImageOnly);
    m_menuButton->sizeToFit();
    connect(m_menuButton, &QAbstractButton::clicked, this,
            [this] { showContextMenuButtonPressed(); });

    m_autoSelectMenu = new QMenu(this);
    m_autoSelectMenu->addAction(CopiesTableTexts::menuAutoSelect, this,
                                [this] { autoSelectButtonPressed(); });
    m_autoSelectMenu->addAction(CopiesTableTexts::menuNewest, this,
                                [this] { newestButtonPressed(); });
    m_autoSelectMenu->addAction(CopiesTableTexts::menuOldest, this,
                                [this] { oldestButtonPressed(); });
    m_autoSelectMenu->addAction(CopiesTableTexts::menuAny, this, [this] { anyButtonPressed(); });
    m_autoSelectMenu->addSeparator();
    m_autoSelectMenu->addAction(CopiesTableTexts::menuDeselectAll, this,
                                [this] { deselectAllButtonPressed(); });

    m_model = new DuplicateSelectionModel(this);
    m_table = CopiesTable::create(m_containerView, m_model);
    m_table->setMouseTracking(true);
    m_cellView = new DuplicateSelectionCellView(this, m_table);
    // Selection signals are ignored while m_reloading is set. A reset inside reloadData changes
    // the table's selection, and tableViewSelectionDidChange calls reloadData again, so without
    // the guard each reload would feed another.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloading)
            tableViewSelectionDidChange();
    });
    resetAutoSelectButton();
}

void DuplicateSelectionVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_containerView->setGeometry(rect());
    // Buttons are laid out from the right inside the bar: the menu button 10 from the edge,
    // auto-select 6 to its left, both centred vertically.
    const int bar = kBarHeight;
    const QSize menuSize = m_menuButton->size();
    m_menuButton->move(width() - menuSize.width() - 10, (bar - menuSize.height()) / 2);
    const QSize autoSize = m_autoSelectButton->size();
    m_autoSelectButton->move(m_menuButton->x() - autoSize.width() - 6,
                             (bar - autoSize.height()) / 2);
    // The table starts below the separator line above its first row.
    const QRectF line = DuplicateSelectionView::separatorRect(size());
    // The separator always spans y 38 to 39, so the table starts at 39. In a 300-high view, the
    // table is 261 high.
    const int top = int(line.bottom());
    m_table->setGeometry(0, top, width(), std::max(0, height() - top));
}

void DuplicateSelectionVC::registerObservers() {
    ResultsObservers::observeTable(this, this);
}

void DuplicateSelectionVC::setController(ResultsFrame* controller) {
    m_controller = controller;
}

ResultsFrame* DuplicateSelectionVC::controller() const {
    return m_controller;
}

// ---- Loading.

void DuplicateSelectionVC::loadGroup(const std::shared_ptr<DuplicatesGroup>& group) {
    // m_group is held weakly and locked when read. If the group is gone later,
    // dropCopiesThatLeftTheGroup treats every copy as having left.
    m_group = group;
    m_duplicatesArray = group ? group->getItems() : std::vector<std::shared_ptr<DuplicateItem>>{};
    m_lockedDuplicatesArray.clear();
    // Copies with an associated duplicate folder move to the locked list. Both lists keep the
    // group's order.
    std::erase_if(m_duplicatesArray, [this](const std::shared_ptr<DuplicateItem>& copy) {
        if (!copy->getAssociatedDuplicateFolder())
            return false;
        m_lockedDuplicatesArray.push_back(copy);
        return true;
    });

    // Similar-folder heaps exist only when the first plain copy is not a file and the container
    // has heaps. They always start collapsed.
    m_heapsVisible = false;
    m_folderHeapsArray.clear();
    if (!m_duplicatesArray.empty()) {
        FileSystemItem* first = m_duplicatesArray.front()->getFileSystemItem();
        auto container = DuplicatesManager::sharedManager().duplicateContainer();
        if (first && first->kind() != FileSystemItem::Kind::File && container &&
            container->getHeaps()) {
            if (auto heaps = container->getHeaps()->buildHeapsGroupForFolderWithPath(first->path()))
                m_folderHeapsArray = heaps->buildAllSubHeapsArray();
        }
    }

    // The remembered copy counts only while it is one of this group's rows: a copy removed
    // since, or one of another group, would focus a row that is not there.
    FileSystemItem* remembered = nullptr;
    if (auto copy = CategoryStateManager::sharedManager().getItemsForType(duplicateType_).fileItem)
        if (copy->getGroup() && copy->getGroup() == group)
            remembered = copy->getFileSystemItem();
    // With no usable remembered copy, focus goes to the first plain copy. It is null when the
    // group has only locked copies or none.
    setSelectedFile(remembered ? remembered : firstCopyFile());

    // The row map is rebuilt by reloadData, so the scroll to the focused row has to follow it.
    reloadData();
    m_table->scrollTo(m_model->index(getRowForFileItem(m_selectedFile), 0));
    resetAutoSelectButton();
}

void DuplicateSelectionVC::showFolderHeaps(std::vector<std::shared_ptr<DuplicatesHeap>> heaps) {
    // The new heaps replace the old ones and are shown collapsed.
    m_heapsVisible = false;
    m_folderHeapsArray = std::move(heaps);
    reloadData();
}

FileSystemItem* DuplicateSelectionVC::firstCopyFile() const {
    if (!m_duplicatesArray.empty())
        return m_duplicatesArray.front()->getFileSystemItem();
    return nullptr;
}

// A copy has left when the shown group no longer exists or the copy now belongs to another group.
// Returns true only when the focused file has to move somewhere else. With nothing left over, the
// lists stay untouched and false is returned.
bool DuplicateSelectionVC::dropCopiesThatLeftTheGroup() {
    const auto group = m_group.lock();
    const auto left = [&group](const std::shared_ptr<DuplicateItem>& copy) {
        return !group || copy->getGroup() != group;
    };
    const bool anyLeft =
        std::any_of(m_duplicatesArray.begin(), m_duplicatesArray.end(), left) ||
        std::any_of(m_lockedDuplicatesArray.begin(), m_lockedDuplicatesArray.end(), left);
    if (!anyLeft)
        return false;
    std::erase_if(m_duplicatesArray, left);
    std::erase_if(m_lockedDuplicatesArray, left);
    // A removed copy has let go of its node: the focused file left with it when it is
    // neither a copy still listed nor a similar folder.
    return m_selectedFile && !selectedItem() && !isSimilarFolder(m_selectedFile);
}

bool DuplicateSelectionVC::isSimilarFolder(const FileSystemItem* item) const {
    // Matched by pointer against each heap's second folder.
    return std::any_of(m_folderHeapsArray.begin(), m_folderHeapsArray.end(),
                       [item](const auto& heap) { return heap->getSecondFolderItem() == item; });
}

void DuplicateSelectionVC::setSelectedFile(FileSystemItem* item) {
    m_selectedFile = item;
    m_selectedFileTree = item ? item->tree() : nullptr;
}

// Plain copies are searched before locked ones. A focused similar folder, or no focus at all,
// gives null.
std::shared_ptr<DuplicateItem> DuplicateSelectionVC::selectedItem() const {
    if (!m_selectedFile)
        return nullptr;
    for (const auto* list : {&m_duplicatesArray, &m_lockedDuplicatesArray}) {
        for (const auto& copy : *list) {
            if (copy->getFileSystemItem() == m_selectedFile)
                return copy;
        }
    }
    return nullptr;
}

void DuplicateSelectionVC::selectRowByItem(const std::shared_ptr<DuplicateItem>& item) {
    // A copy of another group than the one shown would land on row 0 and focus a copy that
    // was not asked for; its own group is shown first.
    if (auto group = item ? item->getGroup() : nullptr; group && group != m_group.lock())
        loadGroup(group);
    // With a null item the focus stays where it is, and only the reload and reselect run.
    if (item)
        setSelectedFile(item->getFileSystemItem());
    reloadData();
    selectSelectedFileRow();
}

void DuplicateSelectionVC::selectSelectedFileRow() {
    // A focused file not found in any list maps to row 0.
    const QModelIndex index = m_model->index(getRowForFileItem(m_selectedFile), 0);
    m_table->scrollTo(index);
    m_table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    // Selecting the row that is already selected changes nothing, so the focus step runs
    // here as well.
    tableViewSelectionDidChange();
}

QByteArray DuplicateSelectionVC::getSelectedFilePath() const {
    return m_selectedFile ? m_selectedFile->path() : QByteArray();
}

bool DuplicateSelectionVC::isSelectedFileExists() const {
    // Counts as existing unless the disk has answered that the copy is gone. Unknown state, no
    // focus, or a focused similar folder all count as existing.
    return !isKnownGone(selectedItem().get());
}

bool DuplicateSelectionVC::isKnownGone(const DuplicateItem* copy) const {
    const auto state = copy ? m_diskStates.stateOf(copy) : std::nullopt;
    return state && state->gone;
}

bool DuplicateSelectionVC::isAnyFilesForDeselect() const {
    // Only plain copies are checked; locked copies are left out.
    return std::any_of(m_duplicatesArray.begin(), m_duplicatesArray.end(),
                       [](const auto& copy) { return copy->isSelected(); });
}

// ---- Rows.

FileSystemItem* DuplicateSelectionVC::getFileForRow(int row) const {
    using Kind = Rows::Kind;
    // The row's index within its own section. The rows must have been built from the current list
    // sizes, or at() throws.
    const int index = m_rows.indexInSection(row);
    switch (m_rows.kind(row)) {
    case Kind::Copy:
        return m_duplicatesArray.at(std::size_t(index))->getFileSystemItem();
    case Kind::LockedCopy:
        return m_lockedDuplicatesArray.at(std::size_t(index))->getFileSystemItem();
    case Kind::SimilarFolder:
        return m_folderHeapsArray.at(std::size_t(index))->getSecondFolderItem();
    default:
        return nullptr;
    }
}

std::shared_ptr<DuplicateItem> DuplicateSelectionVC::getDuplicateItemForRow(int row) const {
    const int index = m_rows.indexInSection(row);
    switch (m_rows.kind(row)) {
    case Rows::Kind::Copy:
        return m_duplicatesArray.at(std::size_t(index));
    case Rows::Kind::LockedCopy:
        return m_lockedDuplicatesArray.at(std::size_t(index));
    default:
        return nullptr;
    }
}

int DuplicateSelectionVC::getRowForFileItem(const FileSystemItem* item) const {
    // Searches plain copies, then locked copies, then similar folders. Null or not found gives 0,
    // so the first row is used.
    if (!item)
        return 0;
    for (std::size_t i = 0; i < m_duplicatesArray.size(); ++i) {
        if (m_duplicatesArray[i]->getFileSystemItem() == item)
            return m_rows.rowForPlainCopy(int(i));
    }
    for (std::size_t i = 0; i < m_lockedDuplicatesArray.size(); ++i) {
        if (m_lockedDuplicatesArray[i]->getFileSystemItem() == item)
            return m_rows.rowForLockedCopy(int(i));
    }
    for (std::size_t i = 0; i < m_folderHeapsArray.size(); ++i) {
        if (m_folderHeapsArray[i]->getSecondFolderItem() == item)
            return m_rows.rowForSimilarFolder(int(i));
    }
    return 0;
}

const DuplicateSelectionVC::CellConfiguration&
DuplicateSelectionVC::cellConfigurationForRow(int row) const {
    // An out-of-range row gets one shared default configuration instead of an error.
    static const CellConfiguration none;
    if (row < 0 || std::size_t(row) >= m_configurations.size())
        return none;
    return m_configurations[std::size_t(row)];
}

void DuplicateSelectionVC::reloadData() {
    m_reload.reloaded();
    // Copies removed (or regrouped) since the group was loaded leave the table at the next
    // redraw; a focused one hands the focus and the preview to the first copy left.
    if (dropCopiesThatLeftTheGroup()) {
        setSelectedFile(firstCopyFile());
        if (m_controller && m_controller->quickLookVC())
            m_controller->quickLookVC()->loadFileByItem(m_selectedFile);
    }
    // From here to the reset flag, selection signals from the table are ignored.
    m_reloading = true;
    const Rows rows{int(m_duplicatesArray.size()), int(m_lockedDuplicatesArray.size()),
                    int(m_folderHeapsArray.size()), m_heapsVisible};
    // Only a change in row count, in where the similar header falls, or in whether heaps are
    // expanded resets the model and reapplies row heights. Toggling one check box keeps the shape,
    // so only the data is refreshed and the table keeps its selection.
    const bool shapeChanged = rows.rowCount() != m_rows.rowCount() ||
                              rows.similarRow() != m_rows.similarRow() ||
                              rows.heapsVisible != m_rows.heapsVisible;
    if (shapeChanged)
        m_model->beginReset();
    m_rows = rows;
    buildConfigurations();
    if (shapeChanged) {
        m_model->endReset();
        for (int row = 0; row < m_rows.rowCount(); ++row)
            m_table->setRowHeight(row, m_rows.height(row));
    } else {
        m_model->allRowsChanged();
    }
    m_reloading = false;
    m_table->reloadData();
    // The disk states are asked for again after every reload, so a copy that vanished since the
    // last answer shows up on the next one.
    requestDiskStates();
    // The group commands are held with the check boxes while a removal runs.
    const bool held = m_controller && m_controller->removalRunning();
    for (WhiteTitleButton* button : {m_autoSelectButton, m_menuButton}) {
        button->setDisabled(held);
        ScreenAnimation::setAlphaValue(button, held ? 0.5 : 1.0);
    }
}

// Plain and locked copies are always sent. Similar folders are sent only while the heaps are
// expanded.
void DuplicateSelectionVC::requestDiskStates() {
    std::vector<std::shared_ptr<DuplicateItem>> copies = m_duplicatesArray;
    copies.insert(copies.end(), m_lockedDuplicatesArray.begin(), m_lockedDuplicatesArray.end());
    std::vector<const FileSystemItem*> folders;
    if (m_heapsVisible) {
        for (const auto& heap : m_folderHeapsArray)
            folders.push_back(heap->getSecondFolderItem());
    }
    m_diskStates.request(copies, folders);
}

void DuplicateSelectionVC::diskStatesChanged() {
    // What was read stands for the copies' dates from now on, as getLastModificationDate
    // would have read them: a later command over them reads nothing more.
    for (const auto* list : {&m_duplicatesArray, &m_lockedDuplicatesArray}) {
        for (const auto& copy : *list) {
            // A gone copy keeps epoch 0. Nanoseconds become milliseconds by division, so
            // 1,500,000,000 ns becomes 1500 ms.
            if (const auto state = m_diskStates.stateOf(copy.get()))
                copy->keepLastModificationDateReadFor(
                    copy->getFileSystemItem(),
                    QDateTime::fromMSecsSinceEpoch(
                        state->gone ? 0 : state->modificationTimeNs / 1000000, Qt::UTC));
        }
    }
    // std::exchange clears the flag, so one activation triggers at most one recheck. A focused
    // copy found gone is selected and focused anew, which reloads the table and the preview.
    if (std::exchange(m_recheckFocusedCopy, false) && isKnownGone(selectedItem().get())) {
        selectRowByItem(selectedItem());
        return;
    }
    // Otherwise only the cells' data is rebuilt, without a model reset, so the shape and selection
    // stay.
    m_reloading = true;
    buildConfigurations();
    m_model->allRowsChanged();
    m_reloading = false;
    m_table->viewport()->update();
}

void DuplicateSelectionVC::scheduleReload() {
    m_reload.schedule();
}

void DuplicateSelectionVC::buildConfigurations() {
    using Kind = Rows::Kind;
    // The focused row is found once and stashed for createDuplicateCellWithItem, which reads it
    // for each row.
    const int selectedRow = getRowForFileItem(m_selectedFile);
    m_selectedRowWhileBuilding = selectedRow;
    const bool inActive = !isTableFirstResponder();
    m_configurations.assign(std::size_t(m_rows.rowCount()), {});
    bool firstRowSelected = false;
    for (int row = 0; row < m_rows.rowCount(); ++row) {
        CellConfiguration& cell = m_configurations[std::size_t(row)];
        const Kind kind = m_rows.kind(row);
        switch (kind) {
        case Kind::Copy:
            cell = createDuplicateCellWithItem(getDuplicateItemForRow(row).get(),
                                               getFileForRow(row), row);
            break;
        case Kind::LockedCopy: {
            auto copy = getDuplicateItemForRow(row);
            cell = createDuplicateCellWithItem(copy.get(), getFileForRow(row), row);
            // The locked icon is red when every copy counted in the folder's group is selected
            // (and there is at least one), green when the folder itself is selected, and plain
            // otherwise.
            auto folder = copy->getAssociatedDuplicateFolder();
            cell.hasAssociated = true;
            cell.associatedFolderPath = folder ? folder->getFileItemPath() : QByteArray();
            cell.tooltip = CopiesTableTexts::openInDuplicateFolders;
            cell.trackingEnabled = false;
            cell.action = CheckboxAction::LockedFolder;
            cell.alternateImage.clear();
            auto folderGroup = folder ? folder->getGroup() : nullptr;
            if (folderGroup && folderGroup->getSelectedCountWithDuplicatesFolderContent() > 0 &&
                folderGroup->getSelectedCountWithDuplicatesFolderContent() ==
                    folderGroup->getTotalCount())
                cell.image = dark("link_folders_red");
            else if (folder && folder->isSelected())
                cell.image = dark("link_folders_green");
            else
                cell.image = dark("link_folders");
            break;
        }
        case Kind::SimilarFolder: {
            FileSystemItem* folder = getFileForRow(row);
            // A similar folder has no copy, so its cell is never disabled or held by the disk
            // state, and its date comes only from the disk read below.
            cell = createDuplicateCellWithItem(nullptr, folder, row);
            cell.tooltip = CopiesTableTexts::showFolderInHeaps;
            cell.trackingEnabled = true;
            cell.action = CheckboxAction::Heap;
            cell.image = QStringLiteral("link_heaps");
            cell.alternateImage.clear();
            // As the disk last showed it (read off the main thread); nothing until it answers.
            const auto state = folder ? m_diskStates.stateOfNode(folder) : std::nullopt;
            cell.dateText = state && !state->gone
                                ? DateText::shortStringDate(QDateTime::fromMSecsSinceEpoch(
                                      state->modificationTimeNs / 1000000, Qt::UTC))
                                : QString();
            break;
        }
        case Kind::LockedHeader:
        case Kind::SimilarHeader:
            cell.title = kind == Kind::LockedHeader ? CopiesTableTexts::lockedHeader
                                                    : CopiesTableTexts::similarHeader;
            // Headers are never the focused row, but the one just above it gets aboveSelected for
            // drawing.
            cell.aboveSelected = row == selectedRow - 1;
            cell.inActive = inActive;
            break;
        case Kind::SimilarCollapsed:
            // even is set for odd row indices (rows 1, 3, ...), the same rule
            // createDuplicateCellWithItem uses.
            cell.even = (row & 1) != 0;
            cell.inActive = inActive;
            break;
        case Kind::None:
            break;
        }
        cell.kind = kind;
        // Only a focused row 0 in an active table turns the separator above the table to the
        // selected colour.
        if (cell.selected && row == 0 && !inActive)
            firstRowSelected = true;
    }
    m_containerView->setFirstRowSelected(firstRowSelected);
}

DuplicateSelectionVC::CellConfiguration
DuplicateSelectionVC::createDuplicateCellWithItem(DuplicateItem* copy, FileSystemItem* fileItem,
                                                  int row) const {
    CellConfiguration cell;
    // What the disk showed when last looked at off the main thread: a reload or a paint never
    // waits on a disk that stopped answering.
    const auto state = copy ? m_diskStates.stateOf(copy) : std::nullopt;
    // Disabled only once the disk has answered that the copy is gone. A cell with no file item
    // gets nothing more.
    cell.disabled = state && state->gone;
    if (!fileItem)
        return cell;
    // The copy's own stored path wins; the file item's path is used when the stored path is empty
    // or there is no copy.
    cell.path =
        copy && !copy->getFileItemPath().isEmpty() ? copy->getFileItemPath() : fileItem->path();
    cell.action = CheckboxAction::Checkbox;
    cell.image = dark("checkbox0");
    cell.alternateImage = dark("checkbox1");
    if (copy) {
        cell.state = copy->isSelected();
        // Until the disk has answered, the time the scan saw (a file's).
        const std::optional<std::int64_t> timeNs =
            state ? (state->gone ? std::optional<std::int64_t>() : state->modificationTimeNs)
                  : copy->getScannedModificationTimeNs();
        cell.dateText = timeNs ? DateText::shortStringDate(
                                     QDateTime::fromMSecsSinceEpoch(*timeNs / 1000000, Qt::UTC))
                               : QString();
        cell.tooltip = cell.state ? CopiesTableTexts::deselectFromRemoval
                                  : CopiesTableTexts::selectForRemovalTip;
        // This is the last-copy rule. With 3 copies and 2 selected, an unchecked copy is the last
        // one: it turns red if removing all copies is allowed, and otherwise gets the lock image,
        // a tip and the DisabledCheckbox action. With all 3 selected, only the checked image turns
        // red.
        if (auto group = copy->getGroup()) {
            const auto selected = group->getSelectedCountWithDuplicatesFolderContent();
            const auto total = group->getTotalCount();
            if (selected + 1 == total && !cell.state) {
                if (Settings::allowRemovingAllDuplicateCopies()) {
                    cell.image = dark("checkbox0_red");
                    cell.alternateImage = dark("checkbox1_red");
                } else {
                    cell.tooltip = CopiesTableTexts::lastCopyTip.arg(
                        copy->getType() == DuplicatesCategoryTypeFolder
                            ? CopiesTableTexts::folderWord
                            : CopiesTableTexts::fileWord);
                    cell.image = dark("checkbox_LastCopy");
                    cell.alternateImage.clear();
                    cell.action = CheckboxAction::DisabledCheckbox;
                }
            } else if (selected == total) {
                cell.alternateImage = dark("checkbox1_red");
            }
        }
    }
    cell.trackingEnabled = false;
    // Only copies are held during a removal; similar folders are not.
    cell.held = copy && m_controller && m_controller->removalRunning();
    // m_selectedRowWhileBuilding is set only by buildConfigurations, so this method belongs inside
    // that loop.
    const int selectedRow = m_selectedRowWhileBuilding;
    cell.selected = row == selectedRow;
    cell.even = (row & 1) != 0;
    cell.inActive = !isTableFirstResponder();
    cell.aboveSelected = row == selectedRow - 1;
    return cell;
}

bool DuplicateSelectionVC::isTableFirstResponder() const {
    return ListKeys::isFirstResponder(m_table);
}

void DuplicateSelectionVC::resetAutoSelectButton() {
    m_autoSelectButton->setState(0);
    m_autoSelectButton->setColor(Palette::toolbarButtonsTextColor());
}

// ---- Check boxes.

bool DuplicateSelectionVC::selectionHeld() const {
    return m_controller && m_controller->selectionHeld();
}

void DuplicateSelectionVC::checkboxPressed(int row, bool checked) {
    auto copy = getDuplicateItemForRow(row);
    // Presses are ignored while the selection is held. Unchecking deselects at once, with no
    // prompt.
    if (!copy || selectionHeld())
        return;
    if (!checked) {
        copy->deselectItem();
        return;
    }
    auto group = copy->getGroup();
    if (!group)
        return;
    // LastCopyAlert gets whether this copy is the last unselected one, the setting that decides
    // whether to ask, a way to turn the question off, and reloadData to run afterwards.
    LastCopyAlert::selectCopy(
        this, m_lastCopyAlert, copy,
        group->getSelectedCountWithDuplicatesFolderContent() + 1 == group->getTotalCount(),
        &Settings::showRemoveLastInCategoriesMessage,
        [] { Settings::setShowRemoveLastInCategoriesMessage(false); }, [this] { reloadData(); });
}

void DuplicateSelectionVC::disabledCheckboxPressed(const QRect& checkboxRect) {
    // A held check box takes no press, the last copy's neither.
    if (selectionHeld())
        return;
    // The popup is placed from the check box's global rectangle, which the cell view passes in.
    AllowRemovingAllCopiesWC::showControllerAtPosition(
        AllowRemovingAllCopiesWC::screenPointForRect(checkboxRect), window());
}

// ---- Focus.

void DuplicateSelectionVC::tableViewSelectionDidChange() {
    // The table takes keyboard focus so the focused row draws as active.
    if (!isTableFirstResponder())
        m_table->setFocus(Qt::OtherFocusReason);
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    // With no selected row the previous focus stays. A focused similar folder is not remembered
    // for the category, because only copies are.
    if (!selected.isEmpty()) {
        const int row = selected.first().row();
        if (FileSystemItem* file = getFileForRow(row)) {
            setSelectedFile(file);
            if (auto copy = getDuplicateItemForRow(row))
                CategoryStateManager::sharedManager().setFileItemForType(copy, duplicateType_);
        }
    }
    if (m_controller && m_controller->quickLookVC())
        m_controller->quickLookVC()->loadFileByItem(m_selectedFile);
    reloadData();
    m_table->scrollTo(m_model->index(getRowForFileItem(m_selectedFile), 0));
}

// ---- Notifications.

void DuplicateSelectionVC::selectionChanged() {
    // A reload is scheduled, not run, and the auto-select button returns to its untoggled state.
    scheduleReload();
    resetAutoSelectButton();
}

const FileSystemItem* DuplicateSelectionVC::mainMenuFile() const {
    // A file is offered to the main menu only in the category state and while no review panel is
    // open.
    const bool allowed = m_controller && !m_controller->reviewPanelOpen() &&
                         m_controller->state() == ResultsFrame::StateCategory;
    return allowed ? m_selectedFile : nullptr;
}

void DuplicateSelectionVC::applicationWillBecomeActive() {
    if (!m_selectedFile) {
        // With nothing focused, selecting row 0 fires the selection signal, and
        // tableViewSelectionDidChange focuses that row.
        if (m_rows.rowCount() > 0)
            m_table->selectRow(0);
        return;
    }
    // The disk may have changed while the application was away: it is looked at again, off
    // the main thread, and a focused copy found gone is focused anew when the answer comes.
    m_recheckFocusedCopy = true;
    requestDiskStates();
}
