// The main window's remaining commands: the Share menu, the support mail, the updater, the
// About window and the preferences window.
#include "WindowController.h"

#include "Preferences/PreferencesWC.h"
#include "Promo/ZembrookDialogWC.h"
#include "Sharing/WindowSharing.h"
#include "Shell/AboutWC.h"
#include "Shell/Updater.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// Builds the menus in this order: Check for Updates, a separator, Preferences and another
// separator, all inserted ahead of mainMenuHideSorvanta in the application menu. After that come a
// Share menu and a Contact Support item under Help. Every action is wired through guardMenuItem
// with its MenuCommand kind.
void WindowController::buildSharingMenus(QMenu* application, QMenu* help) {
    checkForUpdatesMenuItem = new QAction(QStringLiteral("Check for Updates..."), application);
    application->insertAction(mainMenuHideSorvanta, checkForUpdatesMenuItem);
    guardMenuItem(checkForUpdatesMenuItem, MenuCommand::Other, [this] { checkForUpdates(); });
    application->insertSeparator(mainMenuHideSorvanta);
    preferencesMenuItem = new QAction(QStringLiteral("Preferences..."), application);
    // Ctrl+Comma is the sequence handed to standardKeyOr beside the platform's Preferences key.
    preferencesMenuItem->setShortcut(
        standardKeyOr(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    application->insertAction(mainMenuHideSorvanta, preferencesMenuItem);
    guardMenuItem(preferencesMenuItem, MenuCommand::ShowPreferences, [this] { showPreferences(); });
    application->insertSeparator(mainMenuHideSorvanta);

    auto* share = new QMenu(QStringLiteral("Share"), m_menuBar);
    // Inserting before Help's menu action puts Share directly to the left of Help in the menu bar.
    m_menuBar->insertMenu(help->menuAction(), share);
    twitterMenuItem = share->addAction(QStringLiteral("Twitter"));
    guardMenuItem(twitterMenuItem, MenuCommand::Other,
                  [] { WindowSharing::twitterButtonPressed(); });
    facebookMenuItem = share->addAction(QStringLiteral("Facebook"));
    guardMenuItem(facebookMenuItem, MenuCommand::Other,
                  [] { WindowSharing::facebookButtonPressed(); });
    emailMenuItem = share->addAction(QStringLiteral("Email"));
    guardMenuItem(emailMenuItem, MenuCommand::Other, [] { WindowSharing::emailButtonPressed(); });
    // Runs only after all three Share actions exist, so WindowSharing receives every one of them
    // together.
    WindowSharing::setSharingMenuButtons(twitterMenuItem, facebookMenuItem, emailMenuItem);

    contactSupportMenuItem = help->addAction(QStringLiteral("Contact Support"));
    guardMenuItem(contactSupportMenuItem, MenuCommand::Other,
                  [] { WindowSharing::contactSupportButtonPressed(); });
}

void WindowController::showAboutScreen() {
    // A new window at every use; one still open stays until it is closed.
    auto* about = new AboutWC(this);
    // Keeps only the newest About window; aboutWindowController() returns this one even when older
    // ones are still open.
    m_aboutWC = about;
    about->show();
    // Raising and activating bring a freshly made window in front and give it focus.
    about->raise();
    about->activateWindow();
}

AboutWC* WindowController::aboutWindowController() const {
    return m_aboutWC;
}

// The returned controller replaces the kept pointer, so preferencesController() always gives the
// latest window.
void WindowController::showPreferences() {
    // A new window at every use; the one kept before stays open until it is closed.
    m_preferencesController = PreferencesWC::showWindow();
}

PreferencesWC* WindowController::preferencesController() const {
    return m_preferencesController;
}

void WindowController::macCleanUpToolsPressed() {
    ZembrookDialogWC::pleaseShowWindow();
}

void WindowController::checkForUpdates() {
    // The shared updater receives this window along with the request.
    Updater::sharedUpdater().checkForUpdates(this);
}
