// The application's commands the main window runs: the About window, the preferences
// window, the cleanup tools, the maker's guide and the updater.
#include "WindowController.h"

#include "Preferences/PreferencesWC.h"
#include "Promo/ZembrookDialogWC.h"
#include "Sharing/SharingService.h"
#include "Shell/AboutWC.h"
#include "Shell/Updater.h"

void WindowController::showAboutScreen() {
    // A new window at every use; one still open stays until it is closed.
    auto* about = new AboutWC(this);
    m_aboutWC = about;
    about->show();
    about->raise();
    about->activateWindow();
}

AboutWC* WindowController::aboutWindowController() const {
    return m_aboutWC;
}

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

void WindowController::helpButtonPressed() {
    // A desktop that opens no web link says so in the same alert as every other link that
    // could not be opened.
    SharingService::openURL(AboutWC::productTourURL());
}

void WindowController::checkForUpdates() {
    Updater::sharedUpdater().checkForUpdates(this);
}
