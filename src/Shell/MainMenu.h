#pragma once

#include "Shell/MainMenuRules.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class MainMenuDelegate;
class QAction;
class QFileDialog;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;

// The main window's menu bar (MainMenu.cpp) and its commands (MainMenuCommands.cpp). Every
// item stands for a menu command; the rules (MainMenuRules) decide from the window's and the
// results screen's state whether it may run. An item is validated when its menu is shown,
// when its shortcut is pressed and again when it is triggered, so no way in passes a rule.
//
// The menu reaches the window through MainMenuDelegate and the results screen through
// ResultsScreenMenu only, and includes no view. It is a child of the window (which outlives
// the delegate calls it makes); its bar is a child of the window's content view, placed and
// raised by the window. Main thread only.
class MainMenu final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenu)

public:
    // Builds the bar in |contentView|. |window| is the delegate's own window: the menu's
    // parent and the parent of the sheets it opens.
    MainMenu(MainMenuDelegate& delegate, QWidget* window, QWidget* contentView);

    QMenuBar* menuBar() const { return m_menuBar; }
    // Titles the application-menu items.
    void updateMenuItemsByTarget();
    // Rebuilds the recent-folders submenu from the stored list.
    void updateRecentFoldersList();

    // ---- Validation.
    // validateMenuItem: posts "MainMenuIsActive", applies the rules to |item| (enabled,
    // check mark, visibility, title) and answers whether it is enabled.
    bool validateMenuItem(QAction* item);
    // Validates every item of |menu|, then lets an alternate item stand in for the item
    // before it while Alt is held.
    void validateMenu(QMenu* menu);
    // Validates the items whose shortcut is |event|'s key, before the shortcut is looked up.
    void validateItemsForShortcut(const QKeyEvent* event);
    // What the rules read, gathered from the window, the results screen and the container
    // now.
    MainMenuState currentMenuState() const;
    // For tests of states no screen can reach yet: adjusts the gathered state.
    void setMenuStateAdjuster(std::function<void(MainMenuState&)> adjuster) {
        m_menuStateAdjuster = std::move(adjuster);
    }

    // ---- Items.
    static MenuCommand commandOfItem(const QAction* item);
    // The desktop's own binding of |key|, or |fallback| where the desktop binds none (a
    // session with no desktop environment has no Preferences or full-screen key).
    static QKeySequence standardKeyOr(QKeySequence::StandardKey key, const QKeySequence& fallback);
    // The first item of the menu bar (submenus included) that stands for |command|.
    QAction* menuItem(MenuCommand command) const;

    // ---- Commands (MainMenuCommands.cpp).
    // Runs |command| for |sender| without asking the rules (the item's trigger asks first).
    void performMenuCommand(MenuCommand command, QAction* sender);
    // Opens the folder chooser (a sheet of the window) of "select the copies in folders".
    void selectDuplicatesInFoldersPressed();
    // Selects, unforced and in one batch, every unselected copy lying directly in one of
    // |paths|.
    static void selectDuplicatesInFolderURLs(const QStringList& paths);
    QFileDialog* folderChooser() const;

    // Items the window and its tests reach by name.
    QAction* mainMenuAboutSorvanta = nullptr;
    QAction* mainMenuRateSorvanta = nullptr;
    QAction* mainMenuHideSorvanta = nullptr;
    QAction* mainMenuQuitSorvanta = nullptr;
    QAction* mainMenuSorvantaHelp = nullptr;
    QAction* newScanMenuItem = nullptr;
    QAction* restartScanMenuItem = nullptr;
    QAction* allOutRestartScanMenuItem = nullptr;
    QAction* macCleanUpToolsMenuItem = nullptr;
    QAction* recentFoldersMenuItem = nullptr;
    QAction* fullScreenMenuItem = nullptr;
    QAction* checkForUpdatesMenuItem = nullptr;
    QAction* preferencesMenuItem = nullptr;
    QAction* twitterMenuItem = nullptr;
    QAction* facebookMenuItem = nullptr;
    QAction* emailMenuItem = nullptr;
    QAction* contactSupportMenuItem = nullptr;

private:
    void buildMenuBar(QWidget* contentView);
    // Adds the About, updater and preferences items to |application|, the Share menu and
    // the support item to |help|.
    void buildSharingMenus(QMenu* application, QMenu* help);
    // Adds an item for |command| to |menu|; its trigger runs |handler| (or the command) only
    // when the rules enable it.
    QAction* addMenuItem(QMenu* menu, const QString& title, MenuCommand command,
                         const QKeySequence& shortcut = {}, std::function<void()> handler = {});
    void guardMenuItem(QAction* item, MenuCommand command, std::function<void()> handler);
    void applyMenuItemRule(QAction* item, const MenuItemRule& rule);

    MainMenuDelegate& m_delegate;
    QWidget* m_window = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_recentFoldersMenu = nullptr;
    std::function<void(MainMenuState&)> m_menuStateAdjuster;
    QPointer<QFileDialog> m_folderChooser;
};
