// The main menu's rules over made-up application states: the sheet and removal rules over
// every command, then each command's own rule with the state that turns it on and the
// facts that each turn it off again.
#include "Shell/MainMenuRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The two sweeping tests apply their rule only to the commands listed here. A MenuCommand value
// missing from this list goes unchecked by them.
constexpr MenuCommand kAllCommands[] = {
    MenuCommand::Other,
    MenuCommand::ShowPreferences,
    MenuCommand::RateSorvanta,
    MenuCommand::FullScreen,
    MenuCommand::NewScan,
    MenuCommand::PathMenuItem,
    MenuCommand::AddFolderToScan,
    MenuCommand::Scan,
    MenuCommand::RestartScan,
    MenuCommand::RevealInFinder,
    MenuCommand::GetInfo,
    MenuCommand::OpenFile,
    MenuCommand::Find,
    MenuCommand::ShowOverview,
    MenuCommand::ShowAllFiles,
    MenuCommand::ShowPictures,
    MenuCommand::ShowMovies,
    MenuCommand::ShowMusic,
    MenuCommand::ShowDocuments,
    MenuCommand::ShowArchives,
    MenuCommand::ShowOthers,
    MenuCommand::ShowFolders,
    MenuCommand::ShowHeaps,
    MenuCommand::AutoSelectDuplicates,
    MenuCommand::SelectNewestCopies,
    MenuCommand::SelectOldestCopies,
    MenuCommand::SelectAnyCopies,
    MenuCommand::SelectDuplicatesInFolders,
    MenuCommand::DeselectAllDuplicates,
    MenuCommand::AutoSelectInGroup,
    MenuCommand::NewestSelectInGroup,
    MenuCommand::OldestSelectInGroup,
    MenuCommand::AnySelectInGroup,
    MenuCommand::DeselectInGroup,
    MenuCommand::ShowSelectedDuplicates,
    MenuCommand::ShowOverlay,
    MenuCommand::HideHelperOverlay,
    MenuCommand::Help,
};

// The results screen in its category view with everything present and something selected.
MainMenuState busyResults() {
    // Every fact that can turn a results command on is set here. The table test switches off one
    // fact at a time from this base.
    MainMenuState s;
    s.keyWindow = true;
    s.results = true;
    s.groupList = true;
    s.copiesTable = true;
    s.copiesTableCanDeselect = true;
    s.twoFolderTable = true;
    // viewState 1 is the category view. The cases below use 0 for the overview and 2 for the
    // two-folder view.
    s.viewState = 1;
    s.selectedToolbarButton = 1;
    s.haveSelectedFile = true;
    s.allFilesSize = 1000;
    s.hasAllFilesGroups = true;
    // All seven category counts become 2, so each category item has something to show.
    s.categoryTotalCounts.fill(2);
    s.heapsTotalSize = 500;
    // Three copies are marked for removal, which turns Review and Deselect All on.
    s.removeListCount = 3;
    return s;
}

TEST(MainMenuRulesTest, AnySheetTurnsEveryItemOffAndChangesNothingElse) {
    // A sheet is laid over the busiest state, so any item still enabled would show the sheet rule
    // being skipped.
    MainMenuState s = busyResults();
    s.sheetOpen = true;
    for (MenuCommand command : kAllCommands) {
        const MenuItemRule rule = MainMenuRules::validate(command, s);
        EXPECT_FALSE(rule.enabled) << int(command);
        // An empty std::optional tests false, so this line fails if any of these fields holds a
        // value at all, even false.
        EXPECT_FALSE(rule.checked || rule.visible || rule.title || rule.alternate) << int(command);
        EXPECT_FALSE(rule.rebuildRecentFolders || rule.showUpdaterItem) << int(command);
    }
}

TEST(MainMenuRulesTest, ARemovalLeavesOnlyPreferencesRateAndFullScreenOn) {
    MainMenuState s = busyResults();
    s.reviewPanel = true;
    // A removal running under the review panel outweighs every fact in busyResults.
    s.removalRunning = true;
    for (MenuCommand command : kAllCommands) {
        // Only these three commands stay on; any other command enabled here is a failure.
        const bool expected = command == MenuCommand::ShowPreferences ||
                              command == MenuCommand::RateSorvanta ||
                              command == MenuCommand::FullScreen;
        const MenuItemRule rule = MainMenuRules::validate(command, s);
        EXPECT_EQ(rule.enabled, expected) << int(command);
        // The check mark is cleared, the category's too.
        EXPECT_EQ(rule.checked, std::optional<bool>(false)) << int(command);
    }
    // Rate stays enabled during a removal but is hidden.
    EXPECT_EQ(MainMenuRules::validate(MenuCommand::RateSorvanta, s).visible,
              std::optional<bool>(false));
}

// One row of the table: the command, the state to validate it in, and the expected enabled flag.
// The name is printed when a row fails.
struct RuleCase {
    const char* name;
    MenuCommand command;
    MainMenuState state;
    bool enabled;
};

// The state is taken by value and changed on the copy, so base states such as `results` stay the
// same across all cases.
MainMenuState with(MainMenuState s, const std::function<void(MainMenuState&)>& change) {
    change(s);
    return s;
}

TEST(MainMenuRulesTest, EachCommandFollowsItsScreenAndResult) {
    const MainMenuState results = busyResults();
    // A welcome screen with a folder ready and the window key. Every other fact keeps its default.
    MainMenuState welcome;
    welcome.welcome = true;
    welcome.welcomeCanScan = true;
    welcome.keyWindow = true;
    // The interim state sets nothing else, not even keyWindow, yet rescan is still expected to be
    // on there.
    MainMenuState interim;
    interim.interim = true;
    // Adds the review panel to a copy of a state. Many commands must turn off under it.
    const auto panel = [&](MainMenuState s) {
        s.reviewPanel = true;
        return s;
    };
    // Each row starts from an empty, welcome, interim or results state and changes a single fact,
    // so the row name tells which fact decides. For example, the folders row keeps pictures at 2
    // while the folders count (last of the seven) is 0, and Show Folders stays off.
    const std::vector<RuleCase> cases = {
        {"preferences with nothing", MenuCommand::ShowPreferences, MainMenuState{}, true},
        {"full screen without results", MenuCommand::FullScreen, welcome, false},
        {"full screen with results", MenuCommand::FullScreen, results, true},
        {"any other item with nothing", MenuCommand::Other, MainMenuState{}, true},
        {"new scan on results", MenuCommand::NewScan, results, true},
        {"new scan, window not key", MenuCommand::NewScan,
         with(results, [](auto& s) { s.keyWindow = false; }), false},
        {"new scan on welcome", MenuCommand::NewScan, welcome, false},
        {"recent folder on welcome", MenuCommand::PathMenuItem, welcome, true},
        {"recent folder on results", MenuCommand::PathMenuItem, results, false},
        {"add folder on welcome", MenuCommand::AddFolderToScan, welcome, true},
        {"add folder on interim", MenuCommand::AddFolderToScan, interim, false},
        {"scan with a folder", MenuCommand::Scan, welcome, true},
        {"scan without a folder", MenuCommand::Scan,
         with(welcome, [](auto& s) { s.welcomeCanScan = false; }), false},
        {"rescan on results", MenuCommand::RestartScan, results, true},
        {"rescan on interim", MenuCommand::RestartScan, interim, true},
        {"rescan on welcome", MenuCommand::RestartScan, welcome, false},
        {"reveal with a file", MenuCommand::RevealInFinder, results, true},
        {"reveal without a file", MenuCommand::RevealInFinder,
         with(results, [](auto& s) { s.haveSelectedFile = false; }), false},
        {"properties without results", MenuCommand::GetInfo,
         with(welcome, [](auto& s) { s.haveSelectedFile = true; }), false},
        {"open with a file, review panel", MenuCommand::OpenFile, panel(results), true},
        {"find in the category view", MenuCommand::Find, results, true},
        {"find on the overview", MenuCommand::Find, with(results, [](auto& s) { s.viewState = 0; }),
         false},
        {"find with the review panel", MenuCommand::Find, panel(results), false},
        {"overview", MenuCommand::ShowOverview, results, true},
        {"overview of nothing", MenuCommand::ShowOverview,
         with(results, [](auto& s) { s.allFilesSize = 0; }), false},
        {"all files without groups", MenuCommand::ShowAllFiles,
         with(results, [](auto& s) { s.hasAllFilesGroups = false; }), false},
        {"pictures", MenuCommand::ShowPictures, results, true},
        {"pictures without pictures", MenuCommand::ShowPictures,
         with(results, [](auto& s) { s.categoryTotalCounts[0] = 0; }), false},
        {"movies without movies", MenuCommand::ShowMovies,
         with(results, [](auto& s) { s.categoryTotalCounts[1] = 0; }), false},
        {"music without music", MenuCommand::ShowMusic,
         with(results, [](auto& s) { s.categoryTotalCounts[2] = 0; }), false},
        {"documents without documents", MenuCommand::ShowDocuments,
         with(results, [](auto& s) { s.categoryTotalCounts[3] = 0; }), false},
        {"archives without archives", MenuCommand::ShowArchives,
         with(results, [](auto& s) { s.categoryTotalCounts[4] = 0; }), false},
        {"others without others", MenuCommand::ShowOthers,
         with(results, [](auto& s) { s.categoryTotalCounts[5] = 0; }), false},
        {"folders without folders, pictures alone", MenuCommand::ShowFolders,
         with(results, [](auto& s) { s.categoryTotalCounts = {2, 0, 0, 0, 0, 0, 0}; }), false},
        {"similars", MenuCommand::ShowHeaps, results, true},
        {"similars without heaps", MenuCommand::ShowHeaps,
         with(results, [](auto& s) { s.heapsTotalSize = 0; }), false},
        {"a category with the review panel", MenuCommand::ShowMusic, panel(results), false},
        {"auto select with the group list", MenuCommand::AutoSelectDuplicates, results, true},
        {"newest without the group list", MenuCommand::SelectNewestCopies,
         with(results, [](auto& s) { s.groupList = false; }), false},
        {"oldest with the review panel", MenuCommand::SelectOldestCopies, panel(results), false},
        {"any with the group list", MenuCommand::SelectAnyCopies, results, true},
        {"in folders with the two-folder table alone", MenuCommand::SelectDuplicatesInFolders,
         with(results, [](auto& s) { s.groupList = false; }), true},
        {"in folders with neither list", MenuCommand::SelectDuplicatesInFolders,
         with(results,
              [](auto& s) {
                  // With neither the group list nor the two-folder table there is nowhere to pick
                  // folders from, so Select In Folders turns off.
                  s.groupList = false;
                  s.twoFolderTable = false;
              }),
         false},
        {"in folders with the review panel", MenuCommand::SelectDuplicatesInFolders, panel(results),
         false},
        {"deselect all with a selection", MenuCommand::DeselectAllDuplicates, results, true},
        {"deselect all with nothing selected", MenuCommand::DeselectAllDuplicates,
         with(results, [](auto& s) { s.removeListCount = 0; }), false},
        {"deselect all with the review panel alone", MenuCommand::DeselectAllDuplicates,
         with(panel(results), [](auto& s) { s.groupList = false; }), true},
        {"deselect all in the picker, nothing of its own", MenuCommand::DeselectAllDuplicates,
         with(results,
              [](auto& s) {
                  // In the folder picker, Deselect All follows the picker's own flag rather than
                  // removeListCount. Three marked copies still leave it off here.
                  s.groupList = false;
                  s.folderPicker = true;
              }),
         false},
        {"deselect all in the picker with its own", MenuCommand::DeselectAllDuplicates,
         with(results,
              [](auto& s) {
                  // With something of its own to deselect, the picker turns Deselect All on even
                  // though removeListCount is 0.
                  s.groupList = false;
                  s.folderPicker = true;
                  s.folderPickerCanDeselect = true;
                  s.removeListCount = 0;
              }),
         true},
        {"deselect all with no list", MenuCommand::DeselectAllDuplicates,
         with(results, [](auto& s) { s.groupList = false; }), false},
        {"auto select in group", MenuCommand::AutoSelectInGroup, results, true},
        {"newest in group without the table", MenuCommand::NewestSelectInGroup,
         with(results, [](auto& s) { s.copiesTable = false; }), false},
        {"oldest in group with the review panel", MenuCommand::OldestSelectInGroup, panel(results),
         false},
        {"any in group", MenuCommand::AnySelectInGroup, results, true},
        {"deselect in group", MenuCommand::DeselectInGroup, results, true},
        {"deselect in group with nothing selected", MenuCommand::DeselectInGroup,
         with(results, [](auto& s) { s.copiesTableCanDeselect = false; }), false},
        {"review the selection", MenuCommand::ShowSelectedDuplicates, results, true},
        {"review nothing", MenuCommand::ShowSelectedDuplicates,
         with(results, [](auto& s) { s.removeListCount = 0; }), false},
        {"review while reviewing", MenuCommand::ShowSelectedDuplicates, panel(results), false},
        // A command under way may still select copies: Review and Deselect All are taken.
        {"review nothing yet, a command under way", MenuCommand::ShowSelectedDuplicates,
         with(results,
              [](auto& s) {
                  // A removeListCount of 0 would turn Review off, but a group command that is
                  // running keeps it on.
                  s.removeListCount = 0;
                  s.groupCommandRunning = true;
              }),
         true},
        {"deselect all of nothing yet, a command under way", MenuCommand::DeselectAllDuplicates,
         with(results,
              [](auto& s) {
                  // The same running command keeps Deselect All on with nothing marked yet.
                  s.removeListCount = 0;
                  s.groupCommandRunning = true;
              }),
         true},
        {"hints", MenuCommand::ShowOverlay, results, true},
        {"hints with the review panel", MenuCommand::ShowOverlay, panel(results), false},
        {"hints without results", MenuCommand::ShowOverlay, welcome, false},
        {"help is on", MenuCommand::Help, welcome, true},
    };
    // Each failure is labelled with its row name.
    for (const RuleCase& c : cases)
        EXPECT_EQ(MainMenuRules::validate(c.command, c.state).enabled, c.enabled) << c.name;
}

TEST(MainMenuRulesTest, CategoryItemsMarkTheToolbarsButtonEvenWhenOff) {
    MainMenuState s = busyResults();
    // The toolbar marks button 4. The review panel then turns every category item off, but their
    // check marks must still follow the toolbar.
    s.selectedToolbarButton = 4; // music
    s.reviewPanel = true;
    const MenuCommand categories[] = {MenuCommand::ShowOverview, MenuCommand::ShowAllFiles,
                                      MenuCommand::ShowPictures, MenuCommand::ShowMovies,
                                      MenuCommand::ShowMusic,    MenuCommand::ShowDocuments,
                                      MenuCommand::ShowArchives, MenuCommand::ShowOthers,
                                      MenuCommand::ShowFolders,  MenuCommand::ShowHeaps};
    // The order of this array must match the toolbar indices 0 to 9: overview 0, all files 1,
    // pictures 2 and so on. Pictures thus sits at toolbar index 2 but at categoryTotalCounts[0].
    for (int index = 0; index < 10; ++index) {
        const MenuItemRule rule = MainMenuRules::validate(categories[index], s);
        EXPECT_FALSE(rule.enabled) << index;
        // Only index 4, ShowMusic, gets true. Every other item gets an explicit false rather than
        // no value.
        EXPECT_EQ(rule.checked, std::optional<bool>(index == 4)) << index;
        EXPECT_EQ(MainMenuRules::toolbarButtonOfCommand(categories[index]), index);
    }
    // Without results no mark is set (only cleared).
    MainMenuState welcome;
    welcome.welcome = true;
    welcome.selectedToolbarButton = 4;
    // On the welcome screen, the same toolbar index 4 still yields false for Music.
    EXPECT_EQ(MainMenuRules::validate(MenuCommand::ShowMusic, welcome).checked,
              std::optional<bool>(false));
}

TEST(MainMenuRulesTest, NewScanAndScanTradePlacesOnTheWelcomeScreen) {
    MainMenuState welcome;
    welcome.welcome = true;
    // The welcome state here sets neither welcomeCanScan nor keyWindow.
    const MenuItemRule newScan = MainMenuRules::validate(MenuCommand::NewScan, welcome);
    EXPECT_EQ(newScan.visible, std::optional<bool>(false));
    // Validating NewScan on the welcome screen also asks for the recent-folders list to be
    // rebuilt.
    EXPECT_TRUE(newScan.rebuildRecentFolders);
    const MenuItemRule scan = MainMenuRules::validate(MenuCommand::Scan, welcome);
    EXPECT_EQ(scan.visible, std::optional<bool>(true));
    // On the welcome screen Scan takes NewScan's place, shown as the alternate item.
    EXPECT_EQ(scan.alternate, std::optional<bool>(true));
    EXPECT_FALSE(scan.enabled); // no folder yet

    // On the results screen the two items swap back: NewScan is shown, and Scan is both hidden and
    // not the alternate.
    const MainMenuState results = busyResults();
    EXPECT_EQ(MainMenuRules::validate(MenuCommand::NewScan, results).visible,
              std::optional<bool>(true));
    const MenuItemRule hidden = MainMenuRules::validate(MenuCommand::Scan, results);
    EXPECT_EQ(hidden.visible, std::optional<bool>(false));
    EXPECT_EQ(hidden.alternate, std::optional<bool>(false));
}

TEST(MainMenuRulesTest, FullScreenItemIsTitledByTheWindowsState) {
    MainMenuState s = busyResults();
    // The title follows the fullScreen fact alone; the rest of busyResults does not change it.
    EXPECT_EQ(MainMenuRules::validate(MenuCommand::FullScreen, s).title,
              std::optional<QString>(QStringLiteral("Enter Full Screen")));
    s.fullScreen = true;
    EXPECT_EQ(MainMenuRules::validate(MenuCommand::FullScreen, s).title,
              std::optional<QString>(QStringLiteral("Exit Full Screen")));
    // Every validation past the sheet rule but Preferences' shows the updater's item.
    EXPECT_TRUE(MainMenuRules::validate(MenuCommand::FullScreen, s).showUpdaterItem);
    // Preferences passes the sheet rule yet does not ask for the updater's item.
    EXPECT_FALSE(MainMenuRules::validate(MenuCommand::ShowPreferences, s).showUpdaterItem);
}

TEST(MainMenuRulesTest, ASelectedFileCountsFromTheViewThatIsShown) {
    // Counts calls to the disk check, to show it is made only when the other facts leave the
    // answer open.
    int diskLooks = 0;
    // Builds the facts from, in order: review panel shown, review panel file exists, view state,
    // copies-table file exists, two-folder file present, and what the disk check returns.
    const auto facts = [&](bool panel, bool panelFile, int state, bool copiesFile,
                           bool twoFolderFile, bool onDisk) {
        MainMenuRules::SelectedFileFacts f;
        f.reviewPanel = panel;
        f.reviewPanelFileExists = panelFile;
        f.viewState = state;
        f.copiesTableFileExists = copiesFile;
        f.twoFolderHasFile = twoFolderFile;
        // onDisk is captured by value because the facts outlive this builder's parameters.
        // diskLooks is captured by reference, because it lives for the whole test.
        f.twoFolderFileExists = [&diskLooks, onDisk] {
            ++diskLooks;
            return onDisk;
        };
        return f;
    };
    struct Case {
        const char* name;
        MainMenuRules::SelectedFileFacts facts;
        bool expected;
    } cases[] = {
        {"review panel's file", facts(true, true, 1, false, false, false), true},
        {"review panel without file", facts(true, false, 1, true, false, false), false},
        {"copies table in the category view", facts(false, false, 1, true, false, false), true},
        {"copies table's file on the overview", facts(false, false, 0, true, false, false), false},
        {"two-folder file on disk", facts(false, false, 2, false, true, true), true},
        {"two-folder file gone", facts(false, false, 2, false, true, false), false},
        {"two-folder file under the review panel", facts(true, false, 2, false, true, true), false},
        {"two-folder file outside its view", facts(false, false, 1, false, true, true), false},
        {"nothing", facts(false, false, 2, false, false, true), false},
    };
    // By these rows, the review panel's own file decides whenever the panel is shown. Otherwise
    // view 1 uses the copies table, view 2 uses the two-folder file and the disk check, and view 0
    // gives false. The "nothing" row reaches view 2 with no file, so it never looks at the disk.
    for (const Case& c : cases)
        EXPECT_EQ(MainMenuRules::doWeHaveSelectedFile(c.facts), c.expected) << c.name;
    // Only the two cases that reach the two-folder rule outside the review panel look.
    EXPECT_EQ(diskLooks, 2);
}

} // namespace
