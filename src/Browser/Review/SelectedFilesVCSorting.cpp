#include "Browser/Review/SelectedFilesVC.h"

#include "Browser/Common/SortChoice.h"
#include "Browser/Review/SelectedFilesSort.h"
#include "Browser/Review/SelectedFilesTexts.h"
#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "Toolkit/BlueTitleButton.h"

#include <QMenu>

// The review panel's sort button and what its menu's entries do; the menu's entries and
// their checks are made in SelectedFilesVC.cpp, beside the table of entries they share.

// ---- Sorting.

void SelectedFilesVC::sortButtonPressed() {
    if (m_removeIsOn)
        return;
    validateSortMenu();
    const QPoint corner = m_sortByButton->mapToGlobal(QPoint(0, m_sortByButton->height()));
    m_sortMenu->popup(corner + QPoint(-2, 5));
}

void SelectedFilesVC::tryToSetSortType(int type) {
    SortChoice::tryToSetSortType(type);
    setSortByButtonTitle();
}

void SelectedFilesVC::sortBySizePressed() {
    tryToSetSortType(Settings::SortTypeSize);
}
void SelectedFilesVC::sortByTypePressed() {
    tryToSetSortType(Settings::SortTypeType);
}
void SelectedFilesVC::sortByNamePressed() {
    tryToSetSortType(Settings::SortTypeName);
}
void SelectedFilesVC::sortBySelectedPressed() {
    tryToSetSortType(Settings::SortTypeSelected);
}
void SelectedFilesVC::sortByPathPressed() {
    tryToSetSortType(Settings::SortTypePath);
}
void SelectedFilesVC::sortAscendingPressed() {
    Settings::setSortDirection(Settings::SortDirectionAscending);
    setSortByButtonTitle();
}
void SelectedFilesVC::sortByDescendingPressed() {
    Settings::setSortDirection(Settings::SortDirectionDescending);
    setSortByButtonTitle();
}

void SelectedFilesVC::setSortByButtonTitle() {
    const QString title = SelectedFilesTexts::sortButtonTitle(Settings::sortType());
    if (!title.isEmpty()) {
        m_sortByButton->setTitle(title);
        m_sortByButton->sizeToFit();
        layoutMainView();
    }
    AppNotification::CreateSortingTypeChangedNotification();
}

void SelectedFilesVC::updateSorting() {
    const int type = Settings::sortType();
    // A list still being put in order as the panel opens reads the settings as it goes.
    if (!m_hasRemoveList)
        return;
    if (Settings::isSortType(type) && m_arrRemoveList.size() >= kOrderInStepsFrom &&
        !m_removeIsOn) {
        // The keys on this turn, the order on the next: the window answers in between, with
        // the rows in their old order.
        auto prepared = std::make_shared<SelectedFilesSort::PreparedOrder>(
            SelectedFilesSort::PreparedOrder::prepare(m_arrRemoveList.items(), type));
        const std::uint64_t generation = m_arrRemoveList.generation();
        onNextTurn([this, prepared, generation, type] {
            // A run started meanwhile keeps the list as it stands, as a sort asked for during
            // a run does.
            if (m_removeIsOn)
                return;
            const int direction = Settings::sortDirection();
            // The copies listed changed meanwhile: their keys are read again.
            if (m_arrRemoveList.generation() != generation || Settings::sortType() != type)
                m_arrRemoveList.reorder([direction](Items& items) {
                    SelectedFilesSort::sortItems(items, Settings::sortType(), direction);
                });
            else
                m_arrRemoveList.reorder(
                    [&prepared, direction](Items& items) { prepared->apply(items, direction); });
            listChanged();
            reloadTable();
        });
        return;
    }
    const int direction = Settings::sortDirection();
    if (Settings::isSortType(type))
        m_arrRemoveList.reorder([type, direction](Items& items) {
            SelectedFilesSort::sortItems(items, type, direction);
        });
    listChanged();
    reloadTable();
}
