// The menu bar inside the main window and its validation: every item stands for a menu
// command, and the rules decide at each showing, each shortcut and each trigger whether the
// command may run.
#include "MainMenu.h"

#include "Browser/Common/ResultsScreenMenu.h"
#include "Categories/Settings.h"
#include "Platform/KeyEvent.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Sharing/WindowSharing.h"
#include "Shell/MainMenuDelegate.h"
#include "Toolkit/CategoryLooks.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ShownText.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// Name of the dynamic property that holds an item's MenuCommand as an int. guardMenuItem sets it,
// commandOfItem reads it back, and menuItem skips items that lack it, such as separators.
constexpr const char* kCommandProperty = "menuCommand";
// Name of the dynamic property that marks an item as an alternate. applyMenuItemRule sets it from
// rule.alternate, and validateMenu reads it to swap the item with the one just before it.
constexpr const char* kAlternateProperty = "menuAlternate";

// Turns a modifier-and-key combination such as Qt::CTRL | Qt::Key_N into a one-chord sequence, so
// the builder's calls stay short.
QKeySequence keys(QKeyCombination combination) {
    return QKeySequence(combination);
}

} // namespace

// Parenting to the window deletes the menu with it. The bar is built at once, so every named item
// pointer is set before the constructor returns.
MainMenu::MainMenu(MainMenuDelegate& delegate, QWidget* window, QWidget* contentView)
    : QObject(window), m_delegate(delegate), m_window(window) {
    buildMenuBar(contentView);
}

// Dereferences the named items without checks, which works here because the constructor has
// already built the bar.
void MainMenu::updateMenuItemsByTarget() {
    mainMenuAboutSorvanta->setText(QStringLiteral("About Sorvanta"));
    mainMenuRateSorvanta->setText(QStringLiteral("Rate Sorvanta"));
    mainMenuHideSorvanta->setText(QStringLiteral("Hide Sorvanta"));
    mainMenuQuitSorvanta->setText(QStringLiteral("Quit Sorvanta"));
    mainMenuSorvantaHelp->setText(QStringLiteral("Sorvanta Help"));
}

void MainMenu::buildMenuBar(QWidget* contentView) {
    // The bar is a child of the content view, not of the window, and is kept out of the desktop's
    // global menu bar, so it draws inside the window like any other widget.
    m_menuBar = new QMenuBar(contentView);
    m_menuBar->setObjectName(QStringLiteral("mainMenu"));
    m_menuBar->setNativeMenuBar(false);
    // A flat bar over the window's own background, in the toolbar's text colour.
    m_menuBar->setStyleSheet(
        QStringLiteral("QMenuBar { background: transparent; border: none; color: %1; }"
                       "QMenuBar::item { background: transparent; padding: 3px 8px; }"
                       "QMenuBar::item:selected { background: %2; border-radius: 3px; }")
            .arg(Palette::toolbarButtonsTextColor().name(), Palette::selectedRowColor().name()));
    m_menuBar->setAutoFillBackground(false);

    QMenu* application = m_menuBar->addMenu(QStringLiteral("Sorvanta"));
    // An item given a handler runs that handler when triggered, and never performMenuCommand. Its
    // command only selects the rule that enables it.
    mainMenuAboutSorvanta =
        addMenuItem(application, QStringLiteral("About Sorvanta"), MenuCommand::Other, {},
                    [this] { m_delegate.showAboutScreen(); });
    mainMenuRateSorvanta =
        addMenuItem(application, QStringLiteral("Rate Sorvanta"), MenuCommand::RateSorvanta);
    // Rating shows nothing in this application; the rules keep the item hidden.
    mainMenuRateSorvanta->setVisible(false);
    macCleanUpToolsMenuItem =
        addMenuItem(application, QStringLiteral("Cleanup Tools..."), MenuCommand::CleanUpTools, {},
                    [this] { m_delegate.macCleanUpToolsPressed(); });
    application->addSeparator();
    mainMenuHideSorvanta =
        addMenuItem(application, QStringLiteral("Hide Sorvanta"), MenuCommand::Other, {},
                    [this] { m_delegate.minimizeButtonPressed(); });
    // The desktop's Quit binding may be empty. addMenuItem then sets no shortcut at all.
    mainMenuQuitSorvanta =
        addMenuItem(application, QStringLiteral("Quit Sorvanta"), MenuCommand::Other,
                    QKeySequence::Quit, [this] { m_delegate.tryToQuitApplication(); });

    QMenu* file = m_menuBar->addMenu(QStringLiteral("File"));
    newScanMenuItem = addMenuItem(file, QStringLiteral("New Scan"), MenuCommand::NewScan,
                                  keys(Qt::CTRL | Qt::Key_N));
    // Stands in for New Scan while Alt is held, and alone on the welcome screen.
    QAction* scan = addMenuItem(file, QStringLiteral("Scan"), MenuCommand::Scan,
                                keys(Qt::CTRL | Qt::ALT | Qt::Key_N));
    scan->setVisible(false);
    // One scan that compares whole files, whatever the stored preference says.
    QAction* allOutScan = addMenuItem(file, QStringLiteral("All-out Scan"), MenuCommand::AllOutScan,
                                      keys(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_N));
    allOutScan->setVisible(false);
    addMenuItem(file, QStringLiteral("Add Folder..."), MenuCommand::AddFolderToScan,
                keys(Qt::CTRL | Qt::Key_O));
    // The submenu's own entry gets the Other command so that it validates like an always-on item.
    // Its contents are rebuilt whenever New Scan is validated.
    m_recentFoldersMenu = file->addMenu(QStringLiteral("Recent Folders"));
    recentFoldersMenuItem = m_recentFoldersMenu->menuAction();
    recentFoldersMenuItem->setProperty(kCommandProperty, int(MenuCommand::Other));
    file->addSeparator();
    // Both rescan items share RestartScan, so menuItem(RestartScan) returns whichever it finds
    // first. restartScan receives the item that was triggered and can tell them apart from that.
    restartScanMenuItem = addMenuItem(file, QStringLiteral("Rescan Current Folders"),
                                      MenuCommand::RestartScan, keys(Qt::CTRL | Qt::Key_R));
    allOutRestartScanMenuItem =
        addMenuItem(file, QStringLiteral("All-out Rescan Current Folders"),
                    MenuCommand::RestartScan, keys(Qt::CTRL | Qt::ALT | Qt::Key_R));
    file->addSeparator();
    addMenuItem(file, QStringLiteral("Show in File Manager"), MenuCommand::RevealInFinder,
                keys(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    addMenuItem(file, QStringLiteral("Properties"), MenuCommand::GetInfo,
                keys(Qt::CTRL | Qt::Key_I));
    addMenuItem(file, QStringLiteral("Open"), MenuCommand::OpenFile,
                keys(Qt::CTRL | Qt::SHIFT | Qt::Key_O));

    QMenu* edit = m_menuBar->addMenu(QStringLiteral("Edit"));
    addMenuItem(edit, QStringLiteral("Find"), MenuCommand::Find, QKeySequence::Find);

    // The group list's context menu shows the same shortcuts for its commands.
    QMenu* select = m_menuBar->addMenu(QStringLiteral("Select"));
    addMenuItem(select, QStringLiteral("Auto Select Duplicates"), MenuCommand::AutoSelectDuplicates,
                keys(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    addMenuItem(select, QStringLiteral("Select Newest Copies"), MenuCommand::SelectNewestCopies,
                keys(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    addMenuItem(select, QStringLiteral("Select Oldest Copies"), MenuCommand::SelectOldestCopies,
                keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    addMenuItem(select, QStringLiteral("Select Any Copies"), MenuCommand::SelectAnyCopies,
                keys(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    addMenuItem(select, QStringLiteral("Select Duplicates in Folders..."),
                MenuCommand::SelectDuplicatesInFolders, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    addMenuItem(select, QStringLiteral("Deselect Duplicates"), MenuCommand::DeselectAllDuplicates,
                keys(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    select->addSeparator();
    addMenuItem(select, QStringLiteral("Auto Select in Group"), MenuCommand::AutoSelectInGroup,
                keys(Qt::CTRL | Qt::ALT | Qt::Key_A));
    addMenuItem(select, QStringLiteral("Select Newest in Group"), MenuCommand::NewestSelectInGroup,
                keys(Qt::CTRL | Qt::ALT | Qt::Key_E));
    addMenuItem(select, QStringLiteral("Select Oldest in Group"), MenuCommand::OldestSelectInGroup,
                keys(Qt::CTRL | Qt::ALT | Qt::Key_L));
    addMenuItem(select, QStringLiteral("Select Any in Group"), MenuCommand::AnySelectInGroup,
                keys(Qt::CTRL | Qt::ALT | Qt::Key_K));
    addMenuItem(select, QStringLiteral("Deselect in Group"), MenuCommand::DeselectInGroup,
                keys(Qt::CTRL | Qt::ALT | Qt::Key_D));
    select->addSeparator();
    addMenuItem(select, QStringLiteral("Review Selected Duplicates..."),
                MenuCommand::ShowSelectedDuplicates, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

    QMenu* view = m_menuBar->addMenu(QStringLiteral("View"));
    // One category shows at a time: the items carry radio marks.
    auto* shown = new QActionGroup(view);
    // ExclusiveOptional keeps at most one view checked but also allows none. The rules need this:
    // validate clears every mark and sets one only while the results screen shows.
    shown->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // For each position, a key of 0 from menuKeyOfPosition gives an empty sequence, so that view
    // gets no shortcut. The rules map look.command back to this same position through
    // toolbarButtonOfCommand.
    for (int position = 0; position < CategoryLooks::kViewCount; ++position) {
        const CategoryLooks::Look& look = CategoryLooks::kLooks[position];
        const Qt::Key key = CategoryLooks::menuKeyOfPosition(position);
        QAction* item = addMenuItem(view, QLatin1String(look.title), look.command,
                                    key ? keys(Qt::CTRL | key) : QKeySequence());
        item->setCheckable(true);
        shown->addAction(item);
    }
    view->addSeparator();
    fullScreenMenuItem =
        addMenuItem(view, QStringLiteral("Enter Full Screen"), MenuCommand::FullScreen,
                    standardKeyOr(QKeySequence::FullScreen, Qt::Key_F11));

    QMenu* help = m_menuBar->addMenu(QStringLiteral("Help"));
    mainMenuSorvantaHelp = addMenuItem(help, QStringLiteral("Sorvanta Help"), MenuCommand::Help);
    addMenuItem(help, QStringLiteral("Show Hints"), MenuCommand::ShowOverlay,
                keys(Qt::CTRL | Qt::Key_Question));
    addMenuItem(help, QStringLiteral("Hide Hints"), MenuCommand::HideHelperOverlay);
    help->addSeparator();
    // Must run after the Hide item exists, because the sharing items are inserted before it.
    // Inserting before a null item would append them at the end of the menu instead.
    buildSharingMenus(application, help);

    // Only menus that exist by now are connected, and findChildren reaches nested ones such as
    // Recent Folders and Share. The QPointer lets the handler skip a menu deleted before this
    // object, which is the connection's context.
    for (QMenu* menu : m_menuBar->findChildren<QMenu*>()) {
        QPointer<QMenu> guarded = menu;
        connect(menu, &QMenu::aboutToShow, this, [this, guarded] {
            if (guarded)
                validateMenu(guarded);
        });
    }
}

QAction* MainMenu::addMenuItem(QMenu* menu, const QString& title, MenuCommand command,
                               const QKeySequence& shortcut, std::function<void()> handler) {
    QAction* item = menu->addAction(title);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    guardMenuItem(item, command, std::move(handler));
    return item;
}

// Every trigger is validated again before it acts, so a stale enabled state or a shortcut cannot
// run a command the rules now refuse. The QPointer matters because this object outlives items, for
// example the recent-folder items that clear() deletes.
void MainMenu::guardMenuItem(QAction* item, MenuCommand command, std::function<void()> handler) {
    item->setProperty(kCommandProperty, int(command));
    QPointer<QAction> guarded = item;
    connect(item, &QAction::triggered, this, [this, guarded, command, handler] {
        if (!guarded || !validateMenuItem(guarded))
            return;
        if (handler)
            handler();
        else
            performMenuCommand(command, guarded);
    });
}

// Each item is inserted before Hide, which gives this order: Cleanup Tools, separator, Check for
// Updates, separator, Preferences, separator, Hide, Quit.
void MainMenu::buildSharingMenus(QMenu* application, QMenu* help) {
    checkForUpdatesMenuItem = new QAction(QStringLiteral("Check for Updates..."), application);
    application->insertAction(mainMenuHideSorvanta, checkForUpdatesMenuItem);
    guardMenuItem(checkForUpdatesMenuItem, MenuCommand::Other,
                  [this] { m_delegate.checkForUpdates(); });
    application->insertSeparator(mainMenuHideSorvanta);
    preferencesMenuItem = new QAction(QStringLiteral("Preferences..."), application);
    preferencesMenuItem->setShortcut(
        standardKeyOr(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    application->insertAction(mainMenuHideSorvanta, preferencesMenuItem);
    guardMenuItem(preferencesMenuItem, MenuCommand::ShowPreferences,
                  [this] { m_delegate.showPreferences(); });
    application->insertSeparator(mainMenuHideSorvanta);

    auto* share = new QMenu(QStringLiteral("Share"), m_menuBar);
    // Places Share on the bar just before Help instead of at the end.
    m_menuBar->insertMenu(help->menuAction(), share);
    twitterMenuItem = share->addAction(QStringLiteral("Twitter"));
    guardMenuItem(twitterMenuItem, MenuCommand::Other,
                  [] { WindowSharing::twitterButtonPressed(); });
    facebookMenuItem = share->addAction(QStringLiteral("Facebook"));
    guardMenuItem(facebookMenuItem, MenuCommand::Other,
                  [] { WindowSharing::facebookButtonPressed(); });
    emailMenuItem = share->addAction(QStringLiteral("Email"));
    guardMenuItem(emailMenuItem, MenuCommand::Other, [] { WindowSharing::emailButtonPressed(); });
    WindowSharing::setSharingMenuButtons(twitterMenuItem, facebookMenuItem, emailMenuItem);

    contactSupportMenuItem = help->addAction(QStringLiteral("Contact Support"));
    guardMenuItem(contactSupportMenuItem, MenuCommand::Other,
                  [] { WindowSharing::contactSupportButtonPressed(); });
}

// QMenu::clear deletes the actions the submenu owns, and their triggered connections go with them.
// Each new item captures its own path by value.
void MainMenu::updateRecentFoldersList() {
    if (!m_recentFoldersMenu)
        return;
    m_recentFoldersMenu->clear();
    for (const QString& path : Settings::lastTenFolders()) {
        QAction* item = m_recentFoldersMenu->addAction(ShownText::title(path));
        guardMenuItem(item, MenuCommand::PathMenuItem,
                      [this, path] { m_delegate.pathMenuItemPressed(path); });
    }
}

// Example: when a session has no Preferences binding, QKeySequence(Preferences) is empty, so the
// call returns the fallback Ctrl+Comma.
QKeySequence MainMenu::standardKeyOr(QKeySequence::StandardKey key, const QKeySequence& fallback) {
    const QKeySequence bound(key);
    return bound.isEmpty() ? fallback : bound;
}

// A null item, or one without the property, counts as Other, which the rules keep enabled in the
// ordinary case.
MenuCommand MainMenu::commandOfItem(const QAction* item) {
    const QVariant value = item ? item->property(kCommandProperty) : QVariant();
    return value.isValid() ? static_cast<MenuCommand>(value.toInt()) : MenuCommand::Other;
}

// Searches every menu under the bar and returns the first item carrying |command|, or null when
// none does.
QAction* MainMenu::menuItem(MenuCommand command) const {
    for (QMenu* menu : m_menuBar->findChildren<QMenu*>()) {
        for (QAction* item : menu->actions()) {
            if (item->property(kCommandProperty).isValid() && commandOfItem(item) == command)
                return item;
        }
    }
    return nullptr;
}

// ---- Validation.

MainMenuState MainMenu::currentMenuState() const {
    // Filled in layers: the window first, then the results screen, then the shared container. The
    // test adjuster runs last, so it can override any field.
    MainMenuState s;
    m_delegate.fillMenuState(s);
    const ResultsScreenMenu* results = m_delegate.resultsScreenMenu();
    s.results = results != nullptr;
    if (results) {
        // The results screen reports raw facts about its selection, and doWeHaveSelectedFile
        // reduces them to the single flag the file commands read.
        MainMenuRules::SelectedFileFacts facts;
        results->fillMenuState(s, facts);
        s.haveSelectedFile = MainMenuRules::doWeHaveSelectedFile(facts);
    }
    // Without a container, the size, group and count fields keep their MainMenuState defaults.
    if (const auto container = DuplicatesManager::sharedManager().duplicateContainer()) {
        s.allFilesSize = container->getAllFilesSize();
        s.hasAllFilesGroups = !container->getAllFilesGroups().empty();
        // A type with no category object leaves its count at the default, and
        // categoryHasDuplicates then reads it as empty.
        for (int type = 0; type < DuplicatesCategoryTypes::kCount; ++type) {
            if (const auto category = container->getCategoryWithType(type))
                s.categoryTotalCounts[static_cast<std::size_t>(type)] = category->getTotalCount();
        }
        if (const auto& heaps = container->getHeaps())
            s.heapsTotalSize = heaps->getTotalHeapsSize();
        s.removeListCount = container->getItemsCountInRemoveList();
    }
    if (m_menuStateAdjuster)
        m_menuStateAdjuster(s);
    return s;
}

// The updater and recent-folder effects happen whichever item carries the rule. A check mark is
// applied only to checkable items, meaning the views. Enabled is always written, even for the
// default rule that validate returns while a sheet is open.
void MainMenu::applyMenuItemRule(QAction* item, const MenuItemRule& rule) {
    if (rule.showUpdaterItem && checkForUpdatesMenuItem)
        checkForUpdatesMenuItem->setVisible(true);
    if (rule.rebuildRecentFolders)
        updateRecentFoldersList();
    if (rule.checked && item->isCheckable())
        item->setChecked(*rule.checked);
    if (rule.title)
        item->setText(*rule.title);
    if (rule.visible)
        item->setVisible(*rule.visible);
    if (rule.alternate)
        item->setProperty(kAlternateProperty, *rule.alternate);
    item->setEnabled(rule.enabled);
}

// Its answer is what the trigger guard in guardMenuItem tests before running a handler or command.
bool MainMenu::validateMenuItem(QAction* item) {
    NotificationCenter::defaultCenter().post(QStringLiteral("MainMenuIsActive"));
    const MenuItemRule rule = MainMenuRules::validate(commandOfItem(item), currentMenuState());
    applyMenuItemRule(item, rule);
    return rule.enabled;
}

void MainMenu::validateMenu(QMenu* menu) {
    NotificationCenter::defaultCenter().post(QStringLiteral("MainMenuIsActive"));
    // The state is gathered once per showing and shared by every item in the menu, rather than
    // once per item.
    const MainMenuState state = currentMenuState();
    const QList<QAction*> items = menu->actions();
    for (QAction* item : items) {
        if (!item->isSeparator())
            applyMenuItemRule(item, MainMenuRules::validate(commandOfItem(item), state));
    }
    // An alternate takes its neighbour's place while Alt is held; with the neighbour hidden
    // it shows on its own.
    const bool alt = (m_delegate.modifierFlags() & KeyEvent::OptionKeyMask) != 0;
    // Each item is paired with the one before it. The swap overrides the visibility the rules just
    // set: with Alt held the primary hides and the alternate shows, and without Alt the reverse. A
    // primary already hidden by its rule is left alone.
    for (int index = 1; index < items.size(); ++index) {
        QAction* alternate = items[index];
        QAction* primary = items[index - 1];
        if (!alternate->property(kAlternateProperty).toBool() || !primary->isVisible())
            continue;
        primary->setVisible(!alt);
        alternate->setVisible(alt);
    }
}

// The keypad modifier is stripped so that a digit typed on the number pad matches a Ctrl+digit
// view shortcut. Only exact one-chord matches count, and every matching item across all menus is
// validated, so each enabled state is current before the shortcut is looked up.
void MainMenu::validateItemsForShortcut(const QKeyEvent* event) {
    const QKeySequence pressed(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (QMenu* menu : m_menuBar->findChildren<QMenu*>()) {
        for (QAction* item : menu->actions()) {
            const QList<QKeySequence> shortcuts = item->shortcuts();
            const bool matches =
                std::any_of(shortcuts.begin(), shortcuts.end(), [&](const QKeySequence& keys) {
                    return keys.matches(pressed) == QKeySequence::ExactMatch;
                });
            if (matches)
                validateMenuItem(item);
        }
    }
}
