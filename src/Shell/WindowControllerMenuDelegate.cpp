// The main window's side of its menu: what the menu reads of the window and the screens, and
// the menu's entry points that the tests and the tools reach through the window, each handed
// to the MainMenu.
#include "WindowController.h"

#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Screens/WelcomeScreenVC.h"
#include "Shell/MainMenu.h"

#include <QApplication>

#include <algorithm>

bool WindowController::isAnySheetOpen() const {
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [this](const QWidget* window) {
        return window->isVisible() && isSheetOfThisWindow(window);
    });
}

void WindowController::fillMenuState(MainMenuState& state) const {
    state.sheetOpen = isAnySheetOpen();
    state.fullScreen = inFullScreenMode();
    state.keyWindow = isActiveWindow();
    state.welcome = !m_welcomeScreenController.isNull();
    // Only read here: validating must never reopen a gate a started scan has closed.
    state.welcomeCanScan = state.welcome && welcomeCanStartScan();
    state.interim = !m_interimScreenController.isNull();
}

ResultsScreenMenu* WindowController::resultsScreenMenu() const {
    return m_selectDuplicatesController.data();
}

bool WindowController::welcomeCanStartScan() const {
    return m_welcomeScreenController && m_welcomeScreenController->canStartScan();
}

void WindowController::startScanFromWelcomeScreen(QAction* sender) {
    if (m_welcomeScreenController)
        m_welcomeScreenController->startScanButtonPressed(sender);
}

// ---- The menu's entry points.

QMenuBar* WindowController::menuBar() const {
    return m_mainMenu->menuBar();
}

void WindowController::updateMenuItemsByTarget() {
    m_mainMenu->updateMenuItemsByTarget();
}

void WindowController::updateRecentFoldersList() {
    m_mainMenu->updateRecentFoldersList();
}

bool WindowController::validateMenuItem(QAction* item) {
    return m_mainMenu->validateMenuItem(item);
}

void WindowController::validateMenu(QMenu* menu) {
    m_mainMenu->validateMenu(menu);
}

QAction* WindowController::menuItem(MenuCommand command) const {
    return m_mainMenu->menuItem(command);
}

void WindowController::performMenuCommand(MenuCommand command, QAction* sender) {
    m_mainMenu->performMenuCommand(command, sender);
}

void WindowController::selectDuplicatesInFoldersPressed() {
    m_mainMenu->selectDuplicatesInFoldersPressed();
}

void WindowController::selectDuplicatesInFolderURLs(const QStringList& paths) {
    MainMenu::selectDuplicatesInFolderURLs(paths);
}

QFileDialog* WindowController::folderChooser() const {
    return m_mainMenu->folderChooser();
}

void WindowController::setMenuStateAdjuster(std::function<void(MainMenuState&)> adjuster) {
    m_mainMenu->setMenuStateAdjuster(std::move(adjuster));
}
