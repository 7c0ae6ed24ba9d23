// The flow screens inside the main window: a scan without copies ends on the no-duplicates
// view, and going back from there shows the interim screen with the folders of that scan.
// Also the window's About, Share and updater commands.
#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Categories/Settings.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Preferences/PreferencesWC.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Screens/AttributedText.h"
#include "Screens/CongratulationsVC.h"
#include "Screens/InterimScreenVC.h"
#include "Screens/NoDuplicatesVC.h"
#include "Screens/ScanScreenVC.h"
#include "Screens/WelcomeScreenVC.h"
#include "Sharing/SharingService.h"
#include "Shell/AboutWC.h"
#include "Shell/MainMenu.h"
#include "Shell/WindowController.h"
#include "TestSupport.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

class FlowScreensRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Instant mode lets the waits below see screen changes finish without real animation time.
        // TearDown puts the clock back to Real, because the clock is shared by the whole process.
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        // Every URL the sharing service would open lands in `opened` instead of reaching a browser
        // or mail program. The lambda captures this fixture, so TearDown removes the opener again.
        SharingService::setOpenerForTesting([this](const QUrl& url) { opened << url; });
        Settings::setShowRestartScanMessage(false);
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(false);
        // With automatic sizing off, a minimum of 1 byte lets the 5, 7 and 8 byte files from
        // makeFolder be compared, while a file of 0 bytes stays below it.
        Settings::setMinDuplicatesFileSize(1);
        // If the temporary folder could not be made, SetUp stops here, before any window exists.
        ASSERT_TRUE(m_tree.isValid());
        m_window = std::make_unique<WindowController>();
        m_window->setTerminateHandler([] {});
        m_window->show();
        m_window->windowDidLoad();
    }

    // The window is destroyed first, then any About windows still open. Queued events are run
    // next, and only after that are the shared hooks and settings put back.
    void TearDown() override {
        m_window.reset();
        // About windows are separate top-level widgets, so any a test left open are deleted here
        // rather than with the window controller.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<AboutWC*>(top))
                delete top;
        }
        // Delivers events still queued by the destroyed windows while the test opener is still
        // installed.
        QApplication::processEvents();
        SharingService::setOpenerForTesting({});
        // Settings persist beyond the fixture, so the automatic size rule and the default minimum
        // are restored for later tests.
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(true);
        Settings::setMinDuplicatesFileSize(Settings::kDefaultMinDuplicatesFileSize);
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    // Writes three files with different contents of 5, 7 and 8 bytes ("first", "second!",
    // "third!!!"), so a scan of the folder finds no copies. These checks are EXPECT, not ASSERT,
    // so a failed write is reported but the test goes on.
    QString makeFolder(const QString& name) {
        const QString folder = m_tree.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/one.txt"), "first"));
        EXPECT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/two.txt"), "second!"));
        EXPECT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/three.txt"), "third!!!"));
        return folder;
    }

    // Matches the action text exactly, including any mnemonic ampersand, and returns nullptr when
    // no action in the menu bar matches.
    QAction* menuItem(const QString& text) const {
        for (QAction* action : m_window->menuBar()->findChildren<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // The temporary tree is removed when the fixture is destroyed, which is after TearDown has
    // run.
    QTemporaryDir m_tree;
    std::unique_ptr<WindowController> m_window;
    // URLs caught by the test opener, in the order they were opened.
    QList<QUrl> opened;
};

} // namespace

// Files the walk meets but the scan does not compare, with the settings a user starts with:
// an excluded extension, a file in a hidden folder, one below the minimal size (1 byte here).
TEST_F(FlowScreensRoadTest, TheNoDuplicatesViewCountsOnlyTheFilesCompared) {
    // Clearing the stored keys makes the default exclusion rules and hidden-folder setting apply,
    // not values left behind by earlier runs.
    for (const char* key : {Settings::Key::excludeFolders, Settings::Key::excludeFiles,
                            Settings::Key::excludeExtensions, Settings::Key::scanInHiddenFolders})
        UserDefaults::standardUserDefaults().removeObject(QString::fromLatin1(key));
    const QString folder = makeFolder(QStringLiteral("Holiday photos"));
    // Each extra file holds its own path as its contents, so none matches another or one of the
    // three base files. empty.txt gets 0 bytes, below the 1-byte minimum.
    for (const char* name : {"/Info.plist", "/.thumbnails/one.png", "/empty.txt"}) {
        const QByteArray path = QFile::encodeName(folder) + name;
        ASSERT_TRUE(TestSupport::writeFile(path, path.endsWith("empty.txt") ? "" : path));
    }
    m_window->startScanFolders({folder});
    // The scan runs asynchronously. The wait ends once the scan screen has created its
    // no-duplicates view.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->scanScreenController() &&
               m_window->scanScreenController()->noDuplicatesController();
    }));
    const NoDuplicatesVC* view = m_window->scanScreenController()->noDuplicatesController();
    // Only one.txt, two.txt and three.txt reach the comparison, so the count is 3, not 6.
    EXPECT_EQ(view->label3()->plainString(), QStringLiteral("3 files checked."));
}

TEST_F(FlowScreensRoadTest, NoCopiesShowTheNoDuplicatesViewAndBackShowsTheInterimScreen) {
    const QString folder = makeFolder(QStringLiteral("Holiday photos"));
    m_window->startScanFolders({folder});
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->scanScreenController() &&
               m_window->scanScreenController()->noDuplicatesController();
    }));
    NoDuplicatesVC* noDuplicates = m_window->scanScreenController()->noDuplicatesController();
    // The view's position reaching the origin marks the end of its entry, after which its geometry
    // can be compared.
    ASSERT_TRUE(TestSupport::waitFor([&] { return noDuplicates->pos() == QPoint(0, 0); }));
    EXPECT_TRUE(noDuplicates->isVisible());
    // The view covers the scan screen exactly.
    EXPECT_EQ(noDuplicates->geometry(), m_window->scanScreenController()->rect());
    // Only the last path component of the scanned folder appears in the message.
    EXPECT_EQ(noDuplicates->label2()->plainString(),
              QStringLiteral("The folder Holiday photos was scanned."));
    EXPECT_EQ(noDuplicates->label3()->plainString(), QStringLiteral("3 files checked."));
    // The manual minimal size of 1 byte is in force.
    EXPECT_TRUE(noDuplicates->minimalDupsSizeView()->isVisible());

    // Going back is triggered by posting this named notification. The window must then replace the
    // scan screen with the interim screen.
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToInterimScreen"));
    ASSERT_TRUE(TestSupport::waitFor(
        [&] { return m_window->interimScreenController() && !m_window->scanScreenController(); }));
    InterimScreenVC* interim = m_window->interimScreenController();
    // The folder entries are read only after the interim screen's animation has ended.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !interim->animationExecution(); }));
    // The interim screen receives the scanned folder list unchanged, with one entry per folder
    // named by its last path component.
    EXPECT_EQ(interim->folderArray(), QStringList{folder});
    ASSERT_EQ(interim->folderEntries().size(), 1);
    EXPECT_EQ(interim->folderEntries().first().value(QStringLiteral("name")).toString(),
              QStringLiteral("Holiday photos"));
    EXPECT_TRUE(
        interim->label1()->plainString().startsWith(QStringLiteral("1 folder was scanned on ")));
    // No copies means a total of 0 bytes, written with a non-breaking space between the number and
    // the unit.
    EXPECT_EQ(interim->label2()->plainString(),
              QStringLiteral("0\u00A0B of duplicates were found."));

    // Its new-scan button goes on to an empty welcome screen.
    interim->newScanButton()->click();
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->welcomeScreenController() && !m_window->interimScreenController();
    }));
}

TEST_F(FlowScreensRoadTest, CongratulationsOverTheResultsLeadToAnEmptyWelcomeScreen) {
    // Two files with identical contents form one duplicate group, so this scan ends on the results
    // screen instead of the no-duplicates view.
    const QString folder = m_tree.path() + QStringLiteral("/copies");
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/a.txt"), "same text"));
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/b.txt"), "same text"));
    m_window->startScanFolders({folder});
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->selectDuplicatesController() &&
               m_window->selectDuplicatesController()->resultsViewShown();
    }));
    SelectDuplicatesVC* results = m_window->selectDuplicatesController();
    // The view is shown directly rather than through a removal. With 0 as its first argument, the
    // view is expected to be the plain variant.
    results->showCongratulationsView(0, {folder});
    CongratulationsVC* congratulations = results->congratulationsController();
    ASSERT_TRUE(congratulations);
    ASSERT_TRUE(TestSupport::waitFor([&] { return congratulations->pos() == QPoint(0, 0); }));
    // The congratulations view covers the results view completely.
    EXPECT_EQ(congratulations->size(), results->size());
    EXPECT_TRUE(congratulations->isPlainVariant());
    EXPECT_EQ(congratulations->label2()->plainString(),
              QStringLiteral("The folder copies was processed."));

    // Its new-scan button drops the results screen, and the welcome screen that follows carries
    // over no folders.
    congratulations->newScanButton()->click();
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->welcomeScreenController() && !m_window->selectDuplicatesController();
    }));
    EXPECT_TRUE(m_window->welcomeScreenController()->foldersArray().isEmpty());
}

// A rescan lets the first result go, with the rows the views remembered of it, before it
// builds its own: the two never stand in memory together.
TEST_F(FlowScreensRoadTest, ARescanLetsThePreviousResultGoBeforeItScans) {
    const QString folder = m_tree.path() + QStringLiteral("/copies");
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/a.txt"), "same text"));
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/b.txt"), "same text"));
    m_window->startScanFolders({folder});
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return m_window->selectDuplicatesController() &&
               m_window->selectDuplicatesController()->resultsViewShown();
    }));
    // A weak pointer watches the first container without keeping it alive, so expired() later
    // shows whether every other holder let it go.
    std::weak_ptr<DuplicatesContainer> first =
        DuplicatesManager::sharedManager().duplicateContainer();
    ASSERT_FALSE(first.expired());
    // The views remember a group and a copy of it, as a list does when the user picks a row.
    std::weak_ptr<DuplicatesGroup> firstGroup;
    {
        // The group is held inside a block so that this strong pointer is released at the block's
        // end. After that, only what the category state manager stored still keeps it.
        const auto group = first.lock()->getAllFilesGroups().front();
        const int type = group->getCategory()->getType();
        // Stores the group and its first item under the group's category type. A rescan must drop
        // these references too, or firstGroup cannot expire.
        CategoryStateManager::sharedManager().setDuplicateGroupForType(group, type);
        CategoryStateManager::sharedManager().setFileItemForType(group->getFirstItem(), type);
        firstGroup = group;
    }
    // One turn of the event loop, so anything queued by the stored selection runs before the clock
    // is switched.
    QTest::qWait(0);

    // Time moves only by hand now, so the scan's result cannot arrive before it is looked at:
    // the moment the new scan starts is the moment to look.
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    // The count of started scans rises by one at the moment the new scan actually begins, which is
    // the moment the checks below must see.
    const int started = m_window->scansStarted();
    m_window->restartScan(nullptr);
    // Advances the clock by 100 at most 100 times, stopping as soon as the scan starts. If it
    // never starts, the ASSERT below fails instead of the test hanging.
    for (int step = 0; step < 100 && m_window->scansStarted() == started; ++step)
        AnimationClock::instance().advance(100);
    ASSERT_EQ(m_window->scansStarted(), started + 1);
    ASSERT_TRUE(m_window->scanner());
    // At the start of the new scan, the old container, the remembered group and the manager's own
    // pointer must all be gone already.
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(firstGroup.expired());
    EXPECT_FALSE(DuplicatesManager::sharedManager().duplicateContainer());

    // The rescan's own result comes as ever.
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    ASSERT_TRUE(TestSupport::waitFor([&] {
        const auto now = DuplicatesManager::sharedManager().duplicateContainer();
        // A non-zero total size shows that the new container is a filled result, not an empty
        // placeholder.
        return now && now->getAllFilesSize() != 0 && m_window->selectDuplicatesController() &&
               m_window->selectDuplicatesController()->resultsViewShown();
    }));
}

TEST_F(FlowScreensRoadTest, AboutMakesANewWindowEachTimeAndKeepsTheFolderChooserShut) {
    EXPECT_FALSE(m_window->isAnyOtherWindowsOpened());
    // The action is reached through the main menu's member, not by text. Each trigger is expected
    // to create a new About controller.
    QAction* about = m_window->mainMenu()->mainMenuAboutSorvanta;
    about->trigger();
    QPointer<AboutWC> first = m_window->aboutWindowController();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(m_window->isAnyOtherWindowsOpened());
    about->trigger();
    QPointer<AboutWC> second = m_window->aboutWindowController();
    ASSERT_TRUE(second);
    // QPointer compares addresses, so this shows that two separate windows exist.
    EXPECT_NE(first, second);
    first->close();
    second->close();
    // Closing both windows clears the flag at once, before the windows are destroyed.
    EXPECT_FALSE(m_window->isAnyOtherWindowsOpened());
    // Each QPointer becomes null only when its window is deleted, so this wait shows that closing
    // also frees them.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !first && !second; }));
}

TEST_F(FlowScreensRoadTest, PreferencesMakesANewFreeWindowEachTimeAndKeepsTheFolderChooserShut) {
    QAction* preferences = m_window->mainMenu()->preferencesMenuItem;
    preferences->trigger();
    QPointer<PreferencesWC> first = m_window->preferencesController();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // Non-modal, so the main window stays usable while Preferences is open.
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
    EXPECT_TRUE(m_window->isAnyOtherWindowsOpened());
    preferences->trigger();
    QPointer<PreferencesWC> second = m_window->preferencesController();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // Making a second Preferences window leaves the first one open.
    EXPECT_TRUE(first->isVisible());
    first->close();
    second->close();
    EXPECT_FALSE(m_window->isAnyOtherWindowsOpened());
    ASSERT_TRUE(TestSupport::waitFor([&] { return !first && !second; }));
}

TEST_F(FlowScreensRoadTest, MenuShareItemsAndPreferencesFollowThisDesktop) {
    // Without a browser the social-network items hide; the mail item never does.
    for (const bool browser : {false, true}) {
        // In both passes the predicate reports ComposeEmail as unavailable, and every other
        // service as available only when browser is true. Yet the mail item is expected to stay
        // visible, so its visibility does not follow this answer.
        SharingService::setServicesForTesting([browser](SharingService::Name name) {
            return name != SharingService::Name::ComposeEmail && browser;
        });
        // A fresh WindowController is built in each pass, so its menu is made under the current
        // service rule. The fixture's window was built before the override and is not checked
        // here.
        WindowController window;
        ASSERT_TRUE(window.mainMenu()->twitterMenuItem && window.mainMenu()->facebookMenuItem &&
                    window.mainMenu()->emailMenuItem);
        EXPECT_EQ(window.mainMenu()->twitterMenuItem->isVisible(), browser);
        EXPECT_EQ(window.mainMenu()->facebookMenuItem->isVisible(), browser);
        EXPECT_TRUE(window.mainMenu()->emailMenuItem->isVisible());
        if (browser) {
            window.mainMenu()->twitterMenuItem->trigger();
            window.mainMenu()->facebookMenuItem->trigger();
            ASSERT_EQ(opened.size(), 2);
            EXPECT_EQ(opened[0].host(), QStringLiteral("twitter.com"));
            EXPECT_EQ(opened[1].host(), QStringLiteral("www.facebook.com"));
            // Cleared so the second pass, and the checks after the loop, start counting from an
            // empty list.
            opened.clear();
        }
    }
    // std::nullopt removes the test override for the rest of the test.
    SharingService::setServicesForTesting(std::nullopt);
    EXPECT_TRUE(m_window->mainMenu()->preferencesMenuItem->isEnabled());
    EXPECT_TRUE(m_window->mainMenu()->checkForUpdatesMenuItem->isVisible());

    // The share item opens a mail URL whose SUBJECT query item carries the share text. Contact
    // support opens a mail URL whose path is the support address.
    m_window->mainMenu()->emailMenuItem->trigger();
    m_window->mainMenu()->contactSupportMenuItem->trigger();
    ASSERT_EQ(opened.size(), 2);
    // FullyDecoded turns percent-escapes back into plain characters before the comparison.
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("SUBJECT"), QUrl::FullyDecoded),
              QStringLiteral("Find Duplicates with Sorvanta on Linux"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("support@velquor.com"));
}
