// The results screen as the views inside it see it: the few controls of its toolbar and
// bottom bar that they may use, and the copies table's chosen copy.
#include "Browser/Frame/SelectDuplicatesVC.h"

#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Overview/OverviewVC.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Browser/Similars/FolderPickerVC.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "Browser/Similars/HeapView.h"
#include "Browser/Similars/HeapsPickerVC.h"
#include "Toolkit/WhiteTitleButton.h"

void SelectDuplicatesVC::pressButtonForCategoryType(int type) {
    m_duplicatesToolbar->pressButtonForCategoryType(type);
}

void SelectDuplicatesVC::chooseCategory(int type) {
    // Anything that is no category's type shows the folders, as the last category did.
    m_duplicatesToolbar->viewButtonPressed(
        DuplicatesCategoryTypes::isCategory(type) ? type : DuplicatesCategoryTypeFolder, nullptr);
}

void SelectDuplicatesVC::pressSimilarsButton() {
    m_duplicatesToolbar->heapsButtonPressed(m_duplicatesToolbar->heapsButton());
}

void SelectDuplicatesVC::setRemoveIsOn(bool on) {
    m_removeIsOn = on;
    if (m_duplicatesToolbar)
        m_duplicatesToolbar->setRemoveIsOn(on);
    // The bottom bar counts the selection down with the run, also once its panel is closed.
    if (m_duplicatesBottombar)
        m_duplicatesBottombar->setRemoveIsOn(on);
    // The copies table shows its check boxes held, and free again.
    if (m_duplicateSelectionVC)
        m_duplicateSelectionVC->reloadData();
    // So do the similar-folder lists.
    if (m_folderPickerVC)
        m_folderPickerVC->removalRunChanged();
    if (m_heapsPickerVC)
        m_heapsPickerVC->removalRunChanged();
    if (m_heapFilesSelectorVC)
        m_heapFilesSelectorVC->removalRunChanged();
}

std::uint64_t SelectDuplicatesVC::deletedSize() const {
    return m_duplicatesBottombar ? m_duplicatesBottombar->deletedSize() : 0;
}

void SelectDuplicatesVC::addDeletedSize(std::uint64_t size) {
    if (m_duplicatesBottombar)
        m_duplicatesBottombar->addDeletedSize(size);
}

void SelectDuplicatesVC::setRemoveButtonToolTip(const QString& tip) {
    if (m_duplicatesBottombar)
        m_duplicatesBottombar->removeButton()->setToolTip(tip);
}

std::optional<QByteArray> SelectDuplicatesVC::selectedCopyPath() const {
    if (!m_duplicateSelectionVC)
        return std::nullopt;
    return m_duplicateSelectionVC->getSelectedFilePath();
}

// ---- The views it holds (null while not shown).

OverviewVC* SelectDuplicatesVC::overviewVC() const {
    return m_overviewVC;
}

FileListVC* SelectDuplicatesVC::fileListVC() const {
    return m_fileListVC;
}

DuplicateSelectionVC* SelectDuplicatesVC::duplicateSelectionVC() const {
    return m_duplicateSelectionVC;
}

FolderPickerVC* SelectDuplicatesVC::folderPickerVC() const {
    return m_folderPickerVC;
}

HeapsPickerVC* SelectDuplicatesVC::heapsPickerVC() const {
    return m_heapsPickerVC;
}

HeapView* SelectDuplicatesVC::heapView() const {
    return m_heapView;
}

HeapFilesSelectorVC* SelectDuplicatesVC::heapFilesSelectorVC() const {
    return m_heapFilesSelectorVC;
}

SelectedFilesVC* SelectDuplicatesVC::selectedFilesVC() const {
    return m_selectedFilesVC;
}
