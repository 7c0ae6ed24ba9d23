#pragma once

#include "Toolkit/MenuCommand.h"

#include <QString>
#include <QStringList>

class QAction;
class ResultsScreenMenu;

// What the main menu reaches of the main window, and nothing more: the window's part of the
// menu's state, the results screen as the menu reaches it, and the window's own commands.
// The window controller implements it; the menu holds it for its own life, which the window
// outlives. Main thread only.
class MainMenuDelegate {
public:
    // The window's part of |state|: a sheet open on the window, full screen, the key window,
    // which flow screen is shown and whether the welcome screen would start a scan now.
    // Only read: filling it never changes a screen.
    virtual void fillMenuState(MainMenuState& state) const = 0;
    // The results screen as the menu reaches it; null while it is not shown.
    virtual ResultsScreenMenu* resultsScreenMenu() const = 0;
    // The modifier keys held now (the key tables' bits): Alt swaps an alternate item in.
    virtual quint32 modifierFlags() const = 0;
    // The folders of the current or last scan; the folder chooser starts in the first.
    virtual QStringList lastSelectedFolders() const = 0;

    // The window's commands. |sender| is the item that asked.
    virtual void showAboutScreen() = 0;
    virtual void macCleanUpToolsPressed() = 0;
    virtual void minimizeButtonPressed() = 0;
    virtual void tryToQuitApplication() = 0;
    virtual void checkForUpdates() = 0;
    virtual void showPreferences() = 0;
    virtual void helpButtonPressed() = 0;
    virtual void fullScreenAction() = 0;
    virtual void newScan() = 0;
    virtual void restartScan(QAction* sender) = 0;
    virtual void startScanFromWelcomeScreen(QAction* sender) = 0;
    virtual void pathMenuItemPressed(const QString& path) = 0;

protected:
    MainMenuDelegate() = default;
    ~MainMenuDelegate() = default;
    MainMenuDelegate(const MainMenuDelegate&) = delete;
    MainMenuDelegate& operator=(const MainMenuDelegate&) = delete;
};
