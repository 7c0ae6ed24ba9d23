// The main menu on the real main window: its items follow the rules when their menu opens,
// when their shortcut is pressed with every menu closed and when they are triggered; and
// every command reaches the part of the results screen it names, on a real scan of a
// fixture tree.
#include "Shell/MainMenu.h"
#include "../Removal/RemoverFixture.h"
#include "Browser/Copies/DuplicateSelectionCellView.h"
#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Review/RemovalSession.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "Platform/KeyEvent.h"
#include "Platform/NotificationCenter.h"
#include "Preferences/PreferencesWC.h"
#include "Promo/ZembrookDialogWC.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Screens/ScanScreenVC.h"
#include "Screens/WelcomeScreenVC.h"
#include "Sharing/SharingService.h"
#include "Shell/AboutWC.h"
#include "Shell/WindowController.h"
#include "TestSupport.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/TableViewWithArrowHandling.h"
#include "Toolkit/WhiteTitleButton.h"
#include "Walker/FileSeparator.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <condition_variable>

#include <gtest/gtest.h>

namespace {

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        Settings::setShowRestartScanMessage(false);
        Settings::setShowNewScanMessage(true);
        Settings::setAllowRemovingAllDuplicateCopies(false);
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(false);
        Settings::setMinDuplicatesFileSize(1);
        ASSERT_TRUE(m_tree.isValid());
        m_window = std::make_unique<WindowController>();
        m_window->setTerminateHandler([this] { ++m_terminated; });
        m_window->show();
        m_window->windowDidLoad();
        QApplication::setActiveWindow(m_window.get());
        NotificationCenter::defaultCenter().addObserver(
            &m_observer, QStringLiteral("MainMenuIsActive"),
            [this](const Notification&) { ++m_menuActive; });
    }

    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(&m_observer);
        m_window.reset();
        QApplication::processEvents();
        Settings::setShowNewScanMessage(true);
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(true);
        Settings::setMinDuplicatesFileSize(Settings::kDefaultMinDuplicatesFileSize);
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    // A file last changed |age| hours ago.
    QByteArray write(const QString& relative, const QByteArray& contents, int age = 0) {
        const QByteArray path = QFile::encodeName(m_tree.path() + QLatin1Char('/') + relative);
        EXPECT_TRUE(TestSupport::writeFile(path, contents));
        QFile file(QFile::decodeName(path));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * age),
                                     QFileDevice::FileModificationTime));
        return path;
    }

    // Pictures, documents and music in pairs of different ages, one named as a copy; "a/b", "a/bc"
    // and "z" hold three copies of one file, and "a/b/sub" a copy of a file elsewhere. Every folder
    // also holds a file of its own, so no two folders are equal.
    void scanFixtureToResults() {
        write(QStringLiteral("pics/sun.jpg"), QByteArray(300, 'p'));
        write(QStringLiteral("pics/old/sun copy.jpg"), QByteArray(300, 'p'), 5);
        write(QStringLiteral("docs/letter.txt"), "the same letter, twice");
        write(QStringLiteral("docs/copy/letter copy.txt"), "the same letter, twice", 3);
        write(QStringLiteral("songs/tune.mp3"), QByteArray(500, 'm'), 2);
        write(QStringLiteral("songs/again/tune copy.mp3"), QByteArray(500, 'm'));
        write(QStringLiteral("a/b/pair.dat"), "three copies of one file", 1);
        write(QStringLiteral("a/bc/pair.dat"), "three copies of one file", 2);
        write(QStringLiteral("z/pair.dat"), "three copies of one file", 3);
        write(QStringLiteral("a/b/sub/deep.dat"), "deep copy", 4);
        write(QStringLiteral("elsewhere/deep.dat"), "deep copy");
        int own = 0;
        for (const char* folder :
             {"pics/old", "docs/copy", "songs/again", "a/b", "a/bc", "z", "a/b/sub", "elsewhere"})
            write(QLatin1String(folder) + QStringLiteral("/own.bin"), QByteArray(++own, 'o'));
        m_window->startScanFolders({m_tree.path()});
        ASSERT_TRUE(TestSupport::waitFor([&] {
            return m_window->selectDuplicatesController() &&
                   m_window->selectDuplicatesController()->resultsViewShown();
        }));
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(m_window->isActiveWindow());
    }

    SelectDuplicatesVC* results() const { return m_window->selectDuplicatesController(); }
    DuplicateToolbarVC* toolbar() const { return results()->duplicatesToolbar(); }
    static std::shared_ptr<DuplicatesContainer> container() {
        return DuplicatesManager::sharedManager().duplicateContainer();
    }
    static uint64_t selectedCount() { return container()->getItemsCountInRemoveList(); }

    QAction* item(MenuCommand command) const {
        QAction* found = m_window->menuItem(command);
        EXPECT_NE(found, nullptr) << int(command);
        return found;
    }

    QMenu* menuOf(QAction* action) const {
        for (QMenu* menu : m_window->menuBar()->findChildren<QMenu*>()) {
            if (menu->actions().contains(action))
                return menu;
        }
        return nullptr;
    }

    // As the user does: opens the item's menu, then picks the item when it is enabled. A
    // command over the group list works through it a slice at a time, as many turns as the
    // machine needs: it is waited for, as the user waits for the list to show the change.
    bool choose(MenuCommand command) {
        QAction* action = item(command);
        if (!action)
            return false;
        m_window->validateMenu(menuOf(action));
        if (!action->isEnabled() || !action->isVisible())
            return false;
        action->trigger();
        EXPECT_TRUE(TestSupport::waitFor([&] {
            const FileListVC* list = results() ? results()->fileListVC() : nullptr;
            return !list || !list->groupCommandRunning();
        })) << "the list's command ends";
        return true;
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                      : static_cast<QWidget*>(m_window.get());
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // Opens the New Scan confirmation, a sheet of the main window.
    QMessageBox* openSheet() {
        m_window->newScan();
        auto* box = m_window->findChild<QMessageBox*>(QStringLiteral("newScanConfirmation"));
        EXPECT_NE(box, nullptr);
        EXPECT_TRUE(box && box->isVisible());
        return box;
    }

    QTemporaryDir m_tree;
    std::unique_ptr<WindowController> m_window;
    QObject m_observer;
    int m_menuActive = 0;
    int m_terminated = 0;
};

TEST_F(MainMenuTest, OnTheWelcomeScreenScanStandsInForNewScanAndNeedsAFolder) {
    QAction* newScan = item(MenuCommand::NewScan);
    QAction* scan = item(MenuCommand::Scan);
    QMenu* file = menuOf(newScan);
    ASSERT_TRUE(file && menuOf(scan) == file);
    m_menuActive = 0;
    m_window->validateMenu(file);
    EXPECT_GT(m_menuActive, 0);
    EXPECT_FALSE(newScan->isVisible());
    EXPECT_TRUE(scan->isVisible());
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_TRUE(item(MenuCommand::AddFolderToScan)->isEnabled());
    EXPECT_FALSE(item(MenuCommand::RestartScan)->isEnabled());
    m_window->validateMenu(menuOf(item(MenuCommand::ShowOverview)));
    EXPECT_FALSE(item(MenuCommand::ShowOverview)->isEnabled());

    // Triggered with its enabled state left behind, the Scan item still does nothing.
    scan->setEnabled(true);
    scan->trigger();
    EXPECT_EQ(m_window->scanScreenController(), nullptr);

    const QString folder = m_tree.path() + QStringLiteral("/one");
    write(QStringLiteral("one/file.txt"), "x");
    m_window->welcomeScreenController()->loadFilesByPath(folder);
    m_window->validateMenu(file);
    EXPECT_TRUE(scan->isEnabled());
    // Its shortcut works with the menu closed, as the rules now say.
    press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_NE(m_window->scanScreenController(), nullptr);
    EXPECT_EQ(m_window->lastSelectedFolders(), QStringList{folder});
}

TEST_F(MainMenuTest, AnAlternateTakesItsNeighboursPlaceWhileAltIsHeld) {
    // Scan is the one alternate; on the welcome screen it stands beside an item that shows.
    QMenu menu;
    QAction* neighbour = menu.addAction(QStringLiteral("Neighbour"));
    QAction* scan = menu.addAction(QStringLiteral("Scan"));
    scan->setProperty("menuCommand", int(MenuCommand::Scan));
    m_window->flagsChanged(KeyEvent::OptionKeyMask);
    m_window->validateMenu(&menu);
    EXPECT_FALSE(neighbour->isVisible());
    EXPECT_TRUE(scan->isVisible());
    m_window->flagsChanged(0);
    neighbour->setVisible(true);
    m_window->validateMenu(&menu);
    EXPECT_TRUE(neighbour->isVisible());
    EXPECT_FALSE(scan->isVisible());
}

TEST_F(MainMenuTest, ASheetTurnsEveryItemOffForMenusShortcutsAndTriggers) {
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    QMessageBox* sheet = openSheet();
    ASSERT_TRUE(sheet);
    for (QMenu* menu : m_window->menuBar()->findChildren<QMenu*>()) {
        m_window->validateMenu(menu);
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
            }
        }
    }
    m_window->mainMenu()->preferencesMenuItem->trigger();
    EXPECT_EQ(m_window->preferencesController(), nullptr);
    QWidget* selectedBefore = toolbar()->selectedButton();
    press(Qt::Key_2);
    press(Qt::Key_Q);
    EXPECT_EQ(toolbar()->selectedButton(), selectedBefore);
    EXPECT_EQ(m_terminated, 0);

    sheet->reject();
    QApplication::processEvents();
    QApplication::setActiveWindow(m_window.get());
    press(Qt::Key_2);
    EXPECT_EQ(toolbar()->selectedButton(), toolbar()->allFilesButton());
    EXPECT_EQ(results()->state(), SelectDuplicatesVC::StateCategory);
}

TEST_F(MainMenuTest, ShortcutsWithTheMenuClosedFollowTheRulesAsTheyStandNow) {
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    QAction* pictures = item(MenuCommand::ShowPictures);
    // The View menu was last shown with no results: every category item was off then.
    m_window->validateMenu(menuOf(pictures));
    ASSERT_TRUE(pictures->isEnabled());
    press(Qt::Key_3);
    EXPECT_EQ(toolbar()->selectedButton(), toolbar()->categoryButton(0));

    // Movies were found in no file: its shortcut does nothing.
    press(Qt::Key_4);
    EXPECT_EQ(toolbar()->selectedButton(), toolbar()->categoryButton(0));

    // A removal running: only Preferences, Rate and full screen stay on.
    m_window->setMenuStateAdjuster([](MainMenuState& s) {
        s.reviewPanel = true;
        s.removalRunning = true;
    });
    press(Qt::Key_1);
    press(Qt::Key_Q);
    press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(toolbar()->selectedButton(), toolbar()->categoryButton(0));
    EXPECT_EQ(m_terminated, 0);
    EXPECT_EQ(selectedCount(), 0u);
    EXPECT_FALSE(item(MenuCommand::ShowOverview)->isEnabled());
    m_window->mainMenu()->preferencesMenuItem->trigger();
    EXPECT_NE(m_window->preferencesController(), nullptr);
    m_window->validateMenu(menuOf(m_window->mainMenu()->fullScreenMenuItem));
    EXPECT_TRUE(m_window->mainMenu()->fullScreenMenuItem->isEnabled());
    EXPECT_EQ(m_window->mainMenu()->fullScreenMenuItem->text(),
              QStringLiteral("Enter Full Screen"));
    delete m_window->preferencesController();

    m_window->setMenuStateAdjuster({});
    press(Qt::Key_1);
    EXPECT_EQ(toolbar()->selectedButton(), toolbar()->overviewButton());
}

TEST_F(MainMenuTest, CategoryItemsReachTheToolbarAndMarkItsButton) {
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    struct Case {
        MenuCommand command;
        QWidget* button;
        int state;
    } cases[] = {
        {MenuCommand::ShowAllFiles, toolbar()->allFilesButton(), 1},
        {MenuCommand::ShowPictures, toolbar()->categoryButton(0), 1},
        {MenuCommand::ShowMusic, toolbar()->categoryButton(2), 1},
        {MenuCommand::ShowDocuments, toolbar()->categoryButton(3), 1},
        {MenuCommand::ShowOverview, toolbar()->overviewButton(), 0},
    };
    for (const Case& c : cases) {
        QAction* action = item(c.command);
        action->trigger();
        EXPECT_EQ(toolbar()->selectedButton(), c.button) << action->text().toStdString();
        EXPECT_EQ(results()->state(), c.state) << action->text().toStdString();
        m_window->validateMenu(menuOf(action));
        for (QAction* other : menuOf(action)->actions()) {
            if (other->isCheckable()) {
                EXPECT_EQ(other->isChecked(), other == action) << other->text().toStdString();
            }
        }
    }
    // Nothing was found among the movies, and no two folders are equal.
    m_window->validateMenu(menuOf(item(MenuCommand::ShowMovies)));
    EXPECT_FALSE(item(MenuCommand::ShowMovies)->isEnabled());
    EXPECT_FALSE(item(MenuCommand::ShowFolders)->isEnabled());
}

TEST_F(MainMenuTest, SelectionCommandsReachTheGroupListAndTheCopiesTable) {
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    EXPECT_TRUE(choose(MenuCommand::ShowAllFiles));
    ASSERT_TRUE(results()->fileListVC());
    // The list's rows are ready once it shows its first group.
    ASSERT_TRUE(
        TestSupport::waitFor([&] { return bool(results()->fileListVC()->selectedGroup()); }));
    const auto& groups = container()->getAllFilesGroups();
    ASSERT_EQ(groups.size(), 5u);
    uint64_t copies = 0;
    for (const auto& group : groups)
        copies += group->getItems().size();

    // The automatic selection takes the three copies named as copies; the other rules leave
    // one copy of every listed group.
    const uint64_t allButOne = copies - groups.size();
    const std::pair<MenuCommand, uint64_t> listCases[] = {
        {MenuCommand::AutoSelectDuplicates, 3},
        {MenuCommand::SelectNewestCopies, allButOne},
        {MenuCommand::SelectOldestCopies, allButOne},
        {MenuCommand::SelectAnyCopies, allButOne}};
    for (const auto& [command, expected] : listCases) {
        EXPECT_TRUE(choose(command)) << int(command);
        EXPECT_EQ(selectedCount(), expected) << int(command);
        EXPECT_TRUE(choose(MenuCommand::DeselectAllDuplicates)) << int(command);
        EXPECT_EQ(selectedCount(), 0u) << int(command);
    }
    EXPECT_FALSE(choose(MenuCommand::DeselectAllDuplicates));

    // The copies table acts on the group it shows: the letter and its copy.
    DuplicateSelectionVC* table = results()->duplicateSelectionVC();
    ASSERT_TRUE(table);
    std::shared_ptr<DuplicateItem> letter;
    for (const auto& group : groups)
        for (const auto& copy : group->getItems())
            if (copy->getFileItemPath().endsWith("/docs/letter.txt"))
                letter = copy;
    ASSERT_TRUE(letter);
    results()->showDuplicateItemInCategory(letter);
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return results()->duplicateSelectionVC() &&
               results()->duplicateSelectionVC()->group() == letter->getGroup();
    }));
    table = results()->duplicateSelectionVC();
    for (MenuCommand command : {MenuCommand::AutoSelectInGroup, MenuCommand::NewestSelectInGroup,
                                MenuCommand::OldestSelectInGroup, MenuCommand::AnySelectInGroup}) {
        EXPECT_TRUE(choose(command)) << int(command);
        EXPECT_EQ(selectedCount(), 1u) << int(command);
        EXPECT_EQ(letter->getGroup()->getSelectedItems().size(), 1u) << int(command);
        EXPECT_TRUE(choose(MenuCommand::DeselectInGroup)) << int(command);
        EXPECT_EQ(selectedCount(), 0u) << int(command);
    }
    EXPECT_FALSE(choose(MenuCommand::DeselectInGroup));

    // Review: the panel opens with a selection.
    EXPECT_FALSE(choose(MenuCommand::ShowSelectedDuplicates));
    choose(MenuCommand::SelectAnyCopies);
    EXPECT_TRUE(choose(MenuCommand::ShowSelectedDuplicates));
    ASSERT_NE(results()->selectedFilesVC(), nullptr);
    ASSERT_TRUE(TestSupport::waitFor([&] { return !results()->selectedFilesVC()->animating(); }));

    // With the review panel open the category items are off but keep the mark, and Deselect
    // reaches the panel.
    // (The jump to the letter chose the documents.)
    QAction* documents = item(MenuCommand::ShowDocuments);
    m_window->validateMenu(menuOf(documents));
    EXPECT_FALSE(documents->isEnabled());
    EXPECT_TRUE(documents->isChecked());
    EXPECT_FALSE(choose(MenuCommand::SelectAnyCopies));
    EXPECT_TRUE(choose(MenuCommand::DeselectAllDuplicates));
    EXPECT_EQ(selectedCount(), 0u);
}

TEST_F(MainMenuTest, FileCommandsGoOutAsNotificationsToTheListShown) {
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    EXPECT_TRUE(choose(MenuCommand::ShowAllFiles));
    QStringList posted;
    auto& center = NotificationCenter::defaultCenter();
    const QString names[] = {AppNotification::FindInActiveViewNotificationName(),
                             AppNotification::RevealInFinderNotificationName(),
                             AppNotification::GetInfoNotificationName(),
                             AppNotification::OpenFileNotificationName(),
                             AppNotification::AddFolderNotificationName()};
    for (const QString& name : names)
        center.addObserver(&m_observer, name,
                           [&posted, name](const Notification&) { posted << name; });
    // Reveal, Properties and Open act on the copies table's selected copy, which exists.
    ASSERT_TRUE(results()->duplicateSelectionVC()->isSelectedFileExists());
    for (MenuCommand command : {MenuCommand::Find, MenuCommand::RevealInFinder,
                                MenuCommand::GetInfo, MenuCommand::OpenFile}) {
        EXPECT_TRUE(choose(command)) << int(command);
        // Without a file manager on the test machine the window tells so in an alert;
        // answering it lets the next command through.
        if (auto* alert = m_window->findChild<QMessageBox*>(QStringLiteral("openFailedAlert"))) {
            alert->setObjectName(QString());
            alert->done(QMessageBox::Ok);
        }
        QApplication::processEvents();
    }
    // Adding a folder belongs to the welcome screen: off here, and refused when triggered
    // even with the item left enabled.
    EXPECT_FALSE(choose(MenuCommand::AddFolderToScan));
    item(MenuCommand::AddFolderToScan)->setEnabled(true);
    item(MenuCommand::AddFolderToScan)->trigger();
    EXPECT_EQ(posted, QStringList(std::begin(names), std::end(names) - 1));
}

TEST_F(MainMenuTest, HintsOpenFromTheMenuAndCommandsCloseThemFirst) {
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    results()->hideAndDestroyOverlay();
    EXPECT_TRUE(choose(MenuCommand::ShowOverlay));
    ASSERT_NE(results()->overlayInfoViewController(), nullptr);
    EXPECT_TRUE(choose(MenuCommand::HideHelperOverlay));
    EXPECT_EQ(results()->overlayInfoViewController(), nullptr);

    EXPECT_TRUE(choose(MenuCommand::ShowOverlay));
    ASSERT_NE(results()->overlayInfoViewController(), nullptr);
    // Help opens the maker's guide to the application, through the road every link takes
    // (so a desktop that opens no link says so in the same alert), and leaves the hints.
    QList<QUrl> opened;
    SharingService::setOpenerForTesting([&](const QUrl& url) { opened << url; });
    EXPECT_TRUE(choose(MenuCommand::Help));
    SharingService::setOpenerForTesting({});
    EXPECT_EQ(opened, QList<QUrl>{AboutWC::productTourURL()});
    EXPECT_NE(results()->overlayInfoViewController(), nullptr);
    EXPECT_TRUE(choose(MenuCommand::ShowAllFiles));
    EXPECT_EQ(results()->overlayInfoViewController(), nullptr);
    EXPECT_EQ(toolbar()->selectedButton(), toolbar()->allFilesButton());
}

TEST_F(MainMenuTest, ChoosingFoldersSelectsOnlyTheCopiesDirectlyInsideThem) {
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    EXPECT_TRUE(choose(MenuCommand::ShowAllFiles));
    EXPECT_TRUE(choose(MenuCommand::SelectDuplicatesInFolders));
    QFileDialog* chooser = m_window->folderChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select folder"));
    EXPECT_EQ(chooser->labelText(QFileDialog::Accept), QStringLiteral("Select"));
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(m_tree.path()).canonicalPath());
    // The chooser is a sheet: the menu is off while it is open.
    m_window->validateMenu(menuOf(item(MenuCommand::ShowOverview)));
    EXPECT_FALSE(item(MenuCommand::ShowOverview)->isEnabled());

    // "a/b": its copy, not "a/bc"'s, nor "a/b/sub"'s copy.
    const QString chosen = m_tree.path() + QStringLiteral("/a/b");
    chooser->selectFile(chosen);
    static_cast<QDialog*>(chooser)->accept();
    QApplication::processEvents();
    const auto selected = [] {
        QList<QByteArray> paths;
        for (const auto& group : container()->getAllFilesGroups())
            for (const auto& copy : group->getItems())
                if (copy->isSelected())
                    paths << copy->getFileItemPath();
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    const QByteArray tree = QFile::encodeName(m_tree.path());
    EXPECT_EQ(selected(), QList<QByteArray>{tree + "/a/b/pair.dat"});

    // A chosen folder's name one character shorter or longer than a copy's folder is
    // another folder; one trailing "/" is dropped.
    EXPECT_TRUE(choose(MenuCommand::DeselectAllDuplicates));
    WindowController::selectDuplicatesInFolderURLs({m_tree.path() + QStringLiteral("/a/bc")});
    EXPECT_EQ(selected(), QList<QByteArray>{tree + "/a/bc/pair.dat"});
    EXPECT_TRUE(choose(MenuCommand::DeselectAllDuplicates));
    WindowController::selectDuplicatesInFolderURLs({m_tree.path() + QStringLiteral("/a/b/")});
    EXPECT_EQ(selected(), QList<QByteArray>{tree + "/a/b/pair.dat"});

    // Every folder of the three copies: the last copy stays, as the guard wants.
    WindowController::selectDuplicatesInFolderURLs({m_tree.path() + QStringLiteral("/a/b"),
                                                    m_tree.path() + QStringLiteral("/a/bc"),
                                                    m_tree.path() + QStringLiteral("/z")});
    const QList<QByteArray> two = selected();
    EXPECT_EQ(two.size(), 2);
    EXPECT_TRUE(two.contains(tree + "/a/b/pair.dat"));

    // A cancelled chooser changes nothing.
    EXPECT_TRUE(choose(MenuCommand::SelectDuplicatesInFolders));
    ASSERT_TRUE(m_window->folderChooser());
    m_window->folderChooser()->reject();
    QApplication::processEvents();
    EXPECT_EQ(selected(), two);
}

} // namespace

namespace {

// How the user can ask the welcome screen for a scan.
enum class ScanWay { Button, Return, Menu };

TEST_F(MainMenuTest, ScanPressedTwiceStartsOneScanWhicheverWayEachPressCame) {
    const ScanWay ways[] = {ScanWay::Button, ScanWay::Return, ScanWay::Menu};
    write(QStringLiteral("two/a.txt"), "same");
    write(QStringLiteral("two/b.txt"), "same");
    const QString folder = m_tree.path() + QStringLiteral("/two");
    for (const ScanWay first : ways) {
        for (const ScanWay second : ways) {
            SCOPED_TRACE(int(first) * 3 + int(second));
            m_window = std::make_unique<WindowController>();
            m_window->show();
            m_window->windowDidLoad();
            QApplication::setActiveWindow(m_window.get());
            AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
            WelcomeScreenVC* welcome = m_window->welcomeScreenController();
            ASSERT_TRUE(welcome);
            welcome->loadFilesByPath(folder);
            const auto ask = [&](ScanWay way) {
                switch (way) {
                case ScanWay::Button:
                    welcome->scanButton()->click();
                    break;
                case ScanWay::Return:
                    QTest::keyClick(m_window.get(), Qt::Key_Return);
                    break;
                case ScanWay::Menu:
                    choose(MenuCommand::Scan);
                    break;
                }
            };
            ask(first);
            // Showing the menu in between only looks: it must not reopen the gate.
            m_window->validateMenu(menuOf(item(MenuCommand::Scan)));
            EXPECT_FALSE(item(MenuCommand::Scan)->isEnabled());
            EXPECT_FALSE(item(MenuCommand::AllOutScan)->isEnabled());
            ask(second);
            for (int done = 0; done < 1600; done += 50)
                AnimationClock::instance().advance(50);
            ScanScreenVC* scan = m_window->scanScreenController();
            ASSERT_TRUE(scan);
            ASSERT_TRUE(m_window->scanner());
            // One scanner, handed to the scan screen once: its progress keeps being polled.
            EXPECT_EQ(scan->scanner().get(), m_window->scanner());
            EXPECT_TRUE(scan->isProgressPollRunning());
            EXPECT_EQ(m_window->lastSelectedFolders(), QStringList{folder});
            AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
            m_window.reset();
            QApplication::processEvents();
        }
    }
}

TEST_F(MainMenuTest, AllOutScanAndCleanupToolsAreInTheMenuOnEveryScreenTheyServe) {
    QAction* allOut = item(MenuCommand::AllOutScan);
    QAction* cleanup = item(MenuCommand::CleanUpTools);
    ASSERT_TRUE(allOut && cleanup);
    EXPECT_EQ(allOut->text(), QStringLiteral("All-out Scan"));
    EXPECT_EQ(cleanup, m_window->mainMenu()->macCleanUpToolsMenuItem);
    const auto state = [&](QAction* action) {
        m_window->validateMenu(menuOf(action));
        return std::pair{action->isVisible(), action->isEnabled()};
    };
    using Shown = std::pair<bool, bool>;
    // Welcome screen, empty: shown but off; with a folder: on.
    EXPECT_EQ(state(allOut), (Shown{true, false}));
    EXPECT_EQ(state(cleanup), (Shown{true, true}));
    write(QStringLiteral("one/file.txt"), "x");
    m_window->welcomeScreenController()->loadFilesByPath(m_tree.path() + QStringLiteral("/one"));
    EXPECT_EQ(state(allOut), (Shown{true, true}));

    // Results: no all-out scan to start, the cleanup tools still there.
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    EXPECT_FALSE(state(allOut).first);
    EXPECT_EQ(state(cleanup), (Shown{true, true}));

    // The command opens the promotional panel over the main window.
    ASSERT_TRUE(choose(MenuCommand::CleanUpTools));
    ASSERT_TRUE(TestSupport::waitFor([] { return ZembrookDialogWC::currentPanel() != nullptr; }));
    EXPECT_EQ(ZembrookDialogWC::currentPanel()->parentWidget(), m_window.get());
    ZembrookDialogWC::closeZembrookWC();
    ASSERT_TRUE(TestSupport::waitFor([] { return !ZembrookDialogWC::currentPanel(); }));

    // The congratulations screen's request runs the same command.
    AppNotification::CreateShowCleanUpToolsNotification();
    ASSERT_TRUE(TestSupport::waitFor([] { return ZembrookDialogWC::currentPanel() != nullptr; }));
    ZembrookDialogWC::closeZembrookWC();
    ASSERT_TRUE(TestSupport::waitFor([] { return !ZembrookDialogWC::currentPanel(); }));
}

TEST_F(MainMenuTest, AnAllOutScanComparesWholeFilesAndLeavesThePreferenceAsItWas) {
    write(QStringLiteral("one/a.txt"), "same");
    write(QStringLiteral("one/b.txt"), "same");
    const QString folder = m_tree.path() + QStringLiteral("/one");
    const struct {
        bool stored;
        MenuCommand command;
        bool wholeFiles;
    } cases[] = {
        {false, MenuCommand::AllOutScan, true},
        {false, MenuCommand::Scan, false},
        {true, MenuCommand::Scan, true},
        {true, MenuCommand::AllOutScan, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.command) * 2 + int(c.stored));
        m_window = std::make_unique<WindowController>();
        m_window->show();
        m_window->windowDidLoad();
        QApplication::setActiveWindow(m_window.get());
        Settings::setForceFullHashCalculation(c.stored);
        FileSeparator::setUseForcedFullHashCalculation(!c.wholeFiles);
        m_window->welcomeScreenController()->loadFilesByPath(folder);
        ASSERT_TRUE(choose(c.command));
        ASSERT_TRUE(TestSupport::waitFor([&] { return m_window->scanner() != nullptr; }));
        EXPECT_EQ(FileSeparator::useForcedFullHashCalculation(), c.wholeFiles);
        EXPECT_EQ(Settings::forceFullHashCalculation(), c.stored);
        m_window.reset();
        QApplication::processEvents();
    }
    Settings::setForceFullHashCalculation(false);
}

// Removal runs whose file work waits after its |holdAt|-th copy until released: a run as
// slow as the test wants. Each copy removed before the hold reaches the result at once (the
// run's clock says an update is due every time it is asked). Released (and its run waited
// for) when it goes, whatever the test did.
class HeldRemovals {
public:
    explicit HeldRemovals(int holdAt = 1) {
        m_files.afterAttempt = [this, holdAt](const QByteArray&) {
            std::unique_lock lock(m_mutex);
            if (++m_attempts < holdAt)
                return;
            m_reached = true;
            m_released.wait(lock, [this] { return m_open; });
        };
        RemovalSession::setRemoverFactory([this] {
            auto remover = DuplicatesRemover::create(m_files);
            remover->setClock([ticks = std::make_shared<std::atomic<int>>(0)] {
                return DuplicatesRemover::Clock::time_point() + std::chrono::seconds(2 * ++*ticks);
            });
            return remover;
        });
    }
    ~HeldRemovals() {
        release();
        EXPECT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
        RemovalSession::setRemoverFactory({});
    }
    bool reached() {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }

private:
    RecordingFileManager m_files;
    std::mutex m_mutex;
    std::condition_variable m_released;
    int m_attempts = 0;
    bool m_reached = false;
    bool m_open = false;
};

TEST_F(MainMenuTest, ARemovalHoldsTheMenuUntilItEndsWhateverClosedThePanel) {
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    Settings::setShowRemovePermanentlyMessage(false);
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    const MenuCommand held[] = {MenuCommand::NewScan,
                                MenuCommand::RestartScan,
                                MenuCommand::AutoSelectDuplicates,
                                MenuCommand::SelectAnyCopies,
                                MenuCommand::SelectNewestCopies,
                                MenuCommand::DeselectAllDuplicates,
                                MenuCommand::ShowSelectedDuplicates,
                                MenuCommand::ShowAllFiles};
    const auto enabled = [&](MenuCommand command) {
        QAction* action = item(command);
        m_window->validateMenu(menuOf(action));
        return action->isEnabled();
    };
    enum class CloseBy { Button, WindowManager, Escape };
    for (CloseBy way : {CloseBy::Button, CloseBy::WindowManager, CloseBy::Escape}) {
        SCOPED_TRACE(int(way));
        // One copy of a group selected (each round removes it), and All Files shown.
        toolbar()->allFilesButton()->click();
        ASSERT_TRUE(results()->fileListVC());
        const auto groups = container()->getAllFilesGroups();
        ASSERT_FALSE(groups.empty());
        ASSERT_TRUE(groups.front()->getItems()[1]->selectItemForced(false));
        ASSERT_EQ(selectedCount(), 1u);
        HeldRemovals removals;
        ASSERT_TRUE(choose(MenuCommand::ShowSelectedDuplicates));
        QPointer<SelectedFilesVC> panel = results()->selectedFilesVC();
        ASSERT_TRUE(panel);
        panel->removeButton()->click();
        ASSERT_TRUE(TestSupport::waitFor([&] { return removals.reached(); }, 20000));

        QApplication::setActiveWindow(m_window.get());
        switch (way) {
        case CloseBy::Button:
            m_window->tryToQuitApplication();
            break;
        case CloseBy::WindowManager:
            EXPECT_FALSE(m_window->windowHandle()->close());
            break;
        case CloseBy::Escape:
            // The focus outside the panel: the window itself.
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
            break;
        }
        ASSERT_TRUE(TestSupport::waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !results()->selectedFilesVC();
        }));
        ASSERT_TRUE(RemovalSession::current()) << "the run goes on without its panel";
        EXPECT_EQ(m_terminated, 0);
        for (MenuCommand command : held)
            EXPECT_FALSE(enabled(command)) << int(command);
        // Their shortcuts do nothing either: no rescan starts beside the run.
        press(Qt::Key_R);
        press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(results());
        EXPECT_FALSE(m_window->scanScreenController());

        removals.release();
        ASSERT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
        EXPECT_EQ(selectedCount(), 0u) << "the run removed its copy";
        EXPECT_TRUE(enabled(MenuCommand::NewScan));
        EXPECT_TRUE(enabled(MenuCommand::RestartScan));
        EXPECT_TRUE(enabled(MenuCommand::SelectAnyCopies));
        EXPECT_TRUE(enabled(MenuCommand::AutoSelectDuplicates));
    }
}

// A run goes on with its panel closed (the window manager's close, Escape): the lists hold
// the selection as the menu does. A click on a check box of the copies table changes
// nothing (a copy unticked now would still go, a copy ticked now would not), the group
// list opens no context menu and its commands, from an old menu or the main menu's path,
// change nothing; and the bottom bar counts the selection down with the run.
TEST_F(MainMenuTest, ARunWithItsPanelClosedHoldsTheListsAndTheBottomBarFollowsIt) {
    Settings::setMoveCleanedDuplicatesToTheTrashCan(false);
    Settings::setShowRemovePermanentlyMessage(false);
    // A second group of three copies, for the second round.
    for (int q = 1; q <= 3; ++q) {
        const QString folder = QStringLiteral("t/q%1/").arg(q);
        write(folder + QStringLiteral("trip.dat"), "another three copies");
        write(folder + QStringLiteral("own.bin"), QByteArray(30 + q, 'u'));
    }
    ASSERT_NO_FATAL_FAILURE(scanFixtureToResults());
    const auto copyAt = [&](const QByteArray& relative) -> std::shared_ptr<DuplicateItem> {
        const auto nodes =
            container()->findSystemItemWithPath(QFile::encodeName(m_tree.path()) + '/' + relative);
        DuplicateItem* copy = nodes.isEmpty() ? nullptr : nodes.front()->getDuplicateItem();
        return copy ? copy->shared_from_this() : nullptr;
    };
    const auto onDisk = [&](const QByteArray& relative) {
        return QFile::exists(m_tree.path() + QLatin1Char('/') + QString::fromUtf8(relative));
    };
    enum class CloseBy { WindowManager, Escape };
    struct Round {
        CloseBy way;
        // Removed longest path first: one of the first two before the run is held, the last
        // after; the last lies in a group of three shown in the copies table.
        QByteArray removed[3];
        // The group's copy the user tries to tick during the run.
        QByteArray ticked;
    };
    const Round rounds[] = {
        {CloseBy::WindowManager,
         {"songs/again/tune copy.mp3", "docs/copy/letter copy.txt", "z/pair.dat"},
         "a/bc/pair.dat"},
        {CloseBy::Escape,
         {"pics/old/sun copy.jpg", "elsewhere/deep.dat", "t/q3/trip.dat"},
         "t/q2/trip.dat"},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.way == CloseBy::WindowManager ? "window manager" : "Escape");
        toolbar()->allFilesButton()->click();
        ASSERT_TRUE(TestSupport::waitFor(
            [&] { return results()->fileListVC() && results()->duplicateSelectionVC(); }));
        FileListVC* list = results()->fileListVC();
        DuplicateSelectionVC* table = results()->duplicateSelectionVC();
        for (const QByteArray& relative : round.removed) {
            const auto copy = copyAt(relative);
            ASSERT_TRUE(copy) << relative.constData();
            ASSERT_TRUE(copy->selectItemForced(false)) << relative.constData();
        }
        ASSERT_EQ(selectedCount(), 3u);
        const auto last = copyAt(round.removed[2]);
        const auto ticked = copyAt(round.ticked);
        ASSERT_TRUE(ticked);
        const auto triple = last->getGroup();
        list->selectRowByGroup(triple);
        ASSERT_EQ(table->group(), triple);
        // A context menu built before the run: its commands would act on this group.
        const int tripleRow = list->selectedRow();
        QMenu* oldMenu = list->menuNeedsUpdate(tripleRow);
        ASSERT_FALSE(oldMenu->actions().isEmpty());

        HeldRemovals removals(2);
        ASSERT_TRUE(choose(MenuCommand::ShowSelectedDuplicates));
        QPointer<SelectedFilesVC> panel = results()->selectedFilesVC();
        ASSERT_TRUE(panel);
        panel->removeButton()->click();
        ASSERT_TRUE(TestSupport::waitFor([&] { return removals.reached(); }, 20000));
        QApplication::setActiveWindow(m_window.get());
        if (round.way == CloseBy::WindowManager)
            EXPECT_FALSE(m_window->windowHandle()->close());
        else
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        ASSERT_TRUE(TestSupport::waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !results()->selectedFilesVC();
        }));
        ASSERT_TRUE(RemovalSession::current()) << "the run goes on without its panel";

        // The first copy went before the hold: the bottom bar says so.
        const QLabel* summary = results()->duplicatesBottombar()->selectedFilesLabel();
        ASSERT_TRUE(TestSupport::waitFor([&] {
            return selectedCount() == 2u &&
                   summary->text() == DuplicateBottombarVC::selectionSummary(
                                          2, 0, container()->getRemoveListTotalSize());
        })) << summary->text().toStdString();

        // The copies table's check boxes: drawn held, and a click changes nothing.
        ASSERT_EQ(table->group(), triple);
        QAbstractItemView* view = table->tableviewDuplicates();
        for (const auto& copy : {last, ticked}) {
            const int row = table->getRowForFileItem(copy->getFileSystemItem());
            EXPECT_TRUE(table->cellConfigurationForRow(row).held);
            const QRect box = DuplicateSelectionCellView::checkboxRect(
                                  view->visualRect(view->model()->index(row, 0)))
                                  .toRect();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
        }
        QApplication::processEvents();
        EXPECT_TRUE(last->isSelected()) << "unticked during the run";
        EXPECT_FALSE(ticked->isSelected()) << "ticked during the run";

        // The group list: no context menu opens, and the old menu's commands and the main
        // menu's path change nothing.
        const QRect rowRect =
            list->tableView()->visualRect(list->tableView()->model()->index(tripleRow, 0));
        emit list->tableView()->customContextMenuRequested(rowRect.center());
        EXPECT_FALSE(list->contextMenu()->isVisible());
        for (QAction* action : oldMenu->actions())
            if (!action->isSeparator())
                action->trigger();
        list->selectAny(nullptr);
        list->deselectAll(nullptr);
        TestSupport::spinFor(20);
        EXPECT_TRUE(last->isSelected());
        EXPECT_FALSE(ticked->isSelected());
        EXPECT_EQ(selectedCount(), 2u);
        EXPECT_NE(onDisk(round.removed[0]), onDisk(round.removed[1])) << "one went before the hold";
        EXPECT_TRUE(onDisk(round.removed[2]));

        removals.release();
        ASSERT_TRUE(TestSupport::waitFor([] { return !RemovalSession::current(); }, 20000));
        // What the list showed ticked when the run was held is what went, and nothing else.
        for (const QByteArray& relative : round.removed)
            EXPECT_FALSE(onDisk(relative)) << relative.constData();
        EXPECT_TRUE(onDisk(round.ticked));
        EXPECT_EQ(selectedCount(), 0u);
        ASSERT_TRUE(TestSupport::waitFor([&] { return summary->isHidden(); }));
        // Free again once the run has ended.
        ASSERT_TRUE(TestSupport::waitFor(
            [&] { return results()->fileListVC() && results()->duplicateSelectionVC(); }));
        results()->fileListVC()->selectRowByGroup(ticked->getGroup());
        table = results()->duplicateSelectionVC();
        ASSERT_EQ(table->group(), ticked->getGroup());
        const int row = table->getRowForFileItem(ticked->getFileSystemItem());
        EXPECT_FALSE(table->cellConfigurationForRow(row).held);
        table->checkboxPressed(row, true);
        EXPECT_TRUE(ticked->isSelected());
        ticked->deselectItem();
    }
}

} // namespace
