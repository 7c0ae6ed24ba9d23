/*
 * Tests the two settings restores. The full restore must put back the scanning, exclusion, removal
 * and message settings while leaving sort order, statistics, folder history and overlay flags as
 * they were. It must also drop the selection of any group whose copies are all selected, once the
 * permission to remove every copy is off, and post exactly one selection-changed notification. The
 * remove-only restore, run with no result in this test, must change only the setting.
 */
#include "ScannedResult.h"

#include "Categories/Settings.h"
#include "Platform/UserDefaults.h"
#include "Results/DuplicateItem.h"
#include "Selection/SettingsRestore.h"

#include <gtest/gtest.h>

namespace {

using Paths = QList<QByteArray>;

TEST(SettingsRestore, AllSettingsBackToDefaultsAndFullySelectedGroupsDeselected) {
    using namespace Settings;
    // Settings no restore touches.
    setSortType(SortTypeName);
    setSortDirection(SortDirectionAscending);
    setCleanedFileSize(123456);
    setCleanedFileCount(42);
    setHashBlockSize(16384);
    setShowShortFilePath(true);
    setShowUserDirectoryAtFirstTime(false);
    setLastTenFolders({"/srv/a", "/srv/b"});
    setShowOverlayOverviewScreen(false);
    setShowOverlayCategoryScreen(false);
    setShowOverlaySimilarsScreen(false);
    setWelcomeScreenAppearanceCount(9);
    // Settings every restore puts back.
    setForceFullHashCalculation(true);
    setScanInHiddenFolders(true);
    setDefineMinimalDuplicatesFileSizeAutomatically(false);
    // Non-default values are written so the restore has stored keys to deal with; the test later
    // expects both keys removed, not rewritten.
    setMinDuplicatesFileSize(5);
    setExcludeFolders({});
    setExcludeFiles({"/x"});
    setExcludeExtensions({".y"});
    setAutoAlwaysSelectFolders({});
    setAutoNeverSelectFolders({});
    setMoveCleanedDuplicatesToTheTrashCan(false);
    setAllowRemovingAllDuplicateCopies(true);
    setRemoveEmptyFolders(true);
    setShowRemoveLastInCategoriesMessage(false);
    setShowRemoveLastInHeapsMessage(false);
    setShowNewScanMessage(false);
    setShowRemovePermanentlyItemsOnRemoteDisksMessage(false);
    setShowRemovePermanentlyMessage(false);
    setShowRestartScanMessage(false);

    // One group with every copy selected (allowed while the permission is on), one with a
    // copy left.
    ScannedResult fixture;
    // Two groups: x.txt with two copies and y.txt with three.
    fixture.write({{"a/x.txt", "xx"},
                   {"b/x.txt", "xx"},
                   {"a/y.txt", "yy"},
                   {"b/y.txt", "yy"},
                   {"c/y.txt", "yy"}});
    fixture.build();
    // Selecting both x.txt copies empties that group of unselected copies, which selectItemForced
    // allows only because the permission was set on above.
    for (const char* path : {"a/x.txt", "b/x.txt", "a/y.txt", "b/y.txt"})
        ASSERT_TRUE(fixture.item(path)->selectItemForced(true)) << path;

    // Created after the selections so that only notifications posted by the restore are counted.
    SelectionNotificationCounter notifications;
    restoreDefaultsForAllSettings();
    // One post for the whole restore, even though two copies lose their selection.
    EXPECT_EQ(notifications.count(), 1);
    // The x.txt group lost both selections once the permission went back off, while y.txt keeps
    // c/y.txt unselected and so keeps its two selected copies.
    EXPECT_EQ(fixture.selected(), (Paths{"a/y.txt", "b/y.txt"}));

    EXPECT_EQ(sortType(), SortTypeName);
    EXPECT_EQ(sortDirection(), SortDirectionAscending);
    EXPECT_EQ(cleanedFileSize(), 123456u);
    EXPECT_EQ(cleanedFileCount(), 42u);
    EXPECT_EQ(hashBlockSize(), 16384u);
    EXPECT_TRUE(showShortFilePath());
    EXPECT_FALSE(showUserDirectoryAtFirstTime());
    EXPECT_EQ(lastTenFolders(), (QStringList{"/srv/a", "/srv/b"}));
    EXPECT_FALSE(showOverlayOverviewScreen());
    EXPECT_FALSE(showOverlayCategoryScreen());
    EXPECT_FALSE(showOverlaySimilarsScreen());
    EXPECT_EQ(welcomeScreenAppearanceCount(), 9u);

    EXPECT_FALSE(forceFullHashCalculation());
    EXPECT_FALSE(scanInHiddenFolders());
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The restore removes these two keys, so the readers below fall back to their built-in values:
    // automatic on and kDefaultMinDuplicatesFileSize.
    EXPECT_FALSE(defaults.contains(Key::defineMinimalDuplicatesFileSizeAutomatically));
    EXPECT_FALSE(defaults.contains(Key::minDuplicatesFileSize));
    EXPECT_TRUE(defineMinimalDuplicatesFileSizeAutomatically());
    EXPECT_EQ(minDuplicatesFileSize(), Settings::kDefaultMinDuplicatesFileSize);
    EXPECT_EQ(excludeFolders(), createDefaultExcludeFoldersArray());
    EXPECT_EQ(excludeFiles(), createDefaultExcludeFilesArray());
    EXPECT_EQ(excludeExtensions(), createDefaultExcludeExtensionsArray());
    EXPECT_EQ(autoAlwaysSelectFolders(), createDefaultAutoSelectFoldersArray());
    EXPECT_EQ(autoNeverSelectFolders(), createDefaultNeverSelectFoldersArray());
    // The five list settings are stored with their default arrays rather than removed.
    for (const char* key : {Key::excludeFolders, Key::excludeFiles, Key::excludeExtensions,
                            Key::autoAlwaysSelectFolders, Key::autoNeverSelectFolders})
        EXPECT_TRUE(defaults.contains(key)) << key;
    EXPECT_TRUE(moveCleanedDuplicatesToTheTrashCan());
    EXPECT_FALSE(allowRemovingAllDuplicateCopies());
    EXPECT_FALSE(removeEmptyFolders());
    EXPECT_TRUE(showRemoveLastInCategoriesMessage());
    EXPECT_TRUE(showRemoveLastInHeapsMessage());
    EXPECT_TRUE(showNewScanMessage());
    EXPECT_TRUE(showRemovePermanentlyItemsOnRemoteDisksMessage());
    EXPECT_TRUE(showRemovePermanentlyMessage());
    EXPECT_TRUE(showRestartScanMessage());
}

// No ScannedResult here, so this test installs no container, and the restore must post no
// selection notification.
TEST(SettingsRestore, WithoutAResultOnlyTheSettingsChange) {
    Settings::setAllowRemovingAllDuplicateCopies(true);
    SelectionNotificationCounter notifications;
    // The narrower restore still turns the remove-all permission back off.
    Settings::restoreRemoveDefaults();
    EXPECT_FALSE(Settings::allowRemovingAllDuplicateCopies());
    EXPECT_EQ(notifications.count(), 0);
}

} // namespace
