/*
 * A preferences panel for how duplicates are removed, made of three check buttons and a
 * restore-defaults button. Each check button's click handler reads that button's state, with 1
 * meaning checked, and writes one Settings value, posting an AppNotification where the shown code
 * does. loadDefaultInformation() works the other way, setting the buttons from Settings and
 * posting both notifications. resizeEvent places the buttons at fixed positions and keeps the
 * restore button in the bottom-right corner.
 */
#include "Preferences/PreferencesRemoveView.h"

#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "Preferences/PreferencesTexts.h"
#include "Selection/SettingsRestore.h"
#include "Toolkit/CommonBlackButton.h"
#include "Toolkit/RestorePreferencesButton.h"

namespace {

// Creates a check-style button owned by parent and sized to fit its title.
CommonBlackButton* makeCheckBox(QWidget* parent, const QString& title) {
    auto* box = new CommonBlackButton(parent);
    box->setTitle(title);
    box->sizeToFit();
    return box;
}

} // namespace

PreferencesRemoveView::PreferencesRemoveView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PreferencesRemoveView"));
    m_removeDuplicatesPermanentlyButton =
        makeCheckBox(this, PreferencesTexts::removeDuplicatesPermanently());
    m_allowRemoveAllCopiesButton = makeCheckBox(this, PreferencesTexts::allowRemovingAllCopies());
    m_removeEmptyFoldersButton = makeCheckBox(this, PreferencesTexts::removeEmptyFolders());
    m_restoreDefaultsButton = new RestorePreferencesButton(this);
    m_restoreDefaultsButton->setTitle(PreferencesTexts::restoreDefaults());
    m_restoreDefaultsButton->sizeToFit();

    // Each handler runs on clicked and reads the button's state() at that moment.
    connect(m_removeDuplicatesPermanentlyButton, &QAbstractButton::clicked, this,
            [this] { onRemoveDuplicatesPermanentlyButtonPressed(); });
    connect(m_allowRemoveAllCopiesButton, &QAbstractButton::clicked, this,
            [this] { onAllowRemovingAllCopiesButtonPressed(); });
    connect(m_removeEmptyFoldersButton, &QAbstractButton::clicked, this,
            [this] { onRemoveEmptyFoldersButtonPressed(); });
    connect(m_restoreDefaultsButton, &QAbstractButton::clicked, this,
            [this] { restoreDefaultsButtonPressed(); });
}

// Both notifications are posted even when no value changed, so listeners refresh after a restore.
void PreferencesRemoveView::loadDefaultInformation() {
    // This button is the inverse of the trash setting: with trash on its state is 0, with trash
    // off it is 1.
    m_removeDuplicatesPermanentlyButton->setState(
        Settings::moveCleanedDuplicatesToTheTrashCan() ? 0 : 1);
    m_allowRemoveAllCopiesButton->setState(Settings::allowRemovingAllDuplicateCopies() ? 1 : 0);
    m_removeEmptyFoldersButton->setState(Settings::removeEmptyFolders() ? 1 : 0);
    AppNotification::CreateDuplicateItemSelectionChangedNotification();
    AppNotification::CreateRemoveToTrashSettingChangedNotification();
}

// Resets every setting, not only this panel's, then reloads the buttons so they show the defaults.
void PreferencesRemoveView::restoreDefaultsButtonPressed() {
    Settings::restoreDefaultsForAllSettings();
    loadDefaultInformation();
}

// State 1 (remove permanently) stores false for moving to the trash, and any other state stores
// true.
void PreferencesRemoveView::onRemoveDuplicatesPermanentlyButtonPressed() {
    Settings::setMoveCleanedDuplicatesToTheTrashCan(m_removeDuplicatesPermanentlyButton->state() !=
                                                    1);
    AppNotification::CreateRemoveToTrashSettingChangedNotification();
}

// Turning the allowance on only stores it and notifies. Turning it off also clears every group
// whose copies are all selected.
void PreferencesRemoveView::onAllowRemovingAllCopiesButtonPressed() {
    if (m_allowRemoveAllCopiesButton->state() == 1) {
        Settings::setAllowRemovingAllDuplicateCopies(true);
        AppNotification::CreateDuplicateItemSelectionChangedNotification();
        return;
    }
    Settings::setAllowRemovingAllDuplicateCopies(false);
    AppNotification::CreateDuplicateItemSelectionChangedNotification();
    // With the allowance gone no group may stay fully selected.
    Settings::deselectFullySelectedGroups();
}

void PreferencesRemoveView::onRemoveEmptyFoldersButtonPressed() {
    // This setting posts no notification.
    Settings::setRemoveEmptyFolders(m_removeEmptyFoldersButton->state() == 1);
}

// The check buttons sit at x 40, 34 pixels apart from y 36. The restore button's bottom-right
// corner stays 20 pixels in from the view's, so a 100×30 button in a 500×400 view goes to (380,
// 350).
void PreferencesRemoveView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int left = 40;
    m_removeDuplicatesPermanentlyButton->move(left, 36);
    m_allowRemoveAllCopiesButton->move(left, 70);
    m_removeEmptyFoldersButton->move(left, 104);
    m_restoreDefaultsButton->move(width() - 20 - m_restoreDefaultsButton->width(),
                                  height() - 20 - m_restoreDefaultsButton->height());
}
