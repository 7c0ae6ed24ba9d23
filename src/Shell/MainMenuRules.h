#pragma once

#include "FileTree/DuplicatesCategoryType.h"
#include "Toolkit/MenuCommand.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// What the menu's rules read of the application, taken afresh at every validation. The
// toolbar button is its position in the toolbar's table (CategoryLooks), -1 for none.
struct MainMenuState {
    bool sheetOpen = false;
    bool fullScreen = false;
    bool keyWindow = false;
    bool welcome = false;
    // The welcome screen would start a scan now: it lists a folder and has not started one.
    bool welcomeCanScan = false;
    bool interim = false;
    bool results = false;
    bool reviewPanel = false;
    bool removalRunning = false;
    bool groupList = false;
    bool copiesTable = false;
    // The copies table's isAnyFilesForDeselect.
    bool copiesTableCanDeselect = false;
    bool folderPicker = false;
    // The folder picker's isAnyDuplicatesForDeselect.
    bool folderPickerCanDeselect = false;
    bool twoFolderTable = false;
    int viewState = 0;
    int selectedToolbarButton = -1;
    // doWeHaveSelectedFile.
    bool haveSelectedFile = false;
    std::uint64_t allFilesSize = 0;
    bool hasAllFilesGroups = false;
    // A category's total count at its type.
    std::array<std::uint64_t, DuplicatesCategoryTypes::kCount> categoryTotalCounts{};
    std::uint64_t heapsTotalSize = 0;
    std::uint64_t removeListCount = 0;
};

// The answer for one item: enabled, and what else the rules change on it. A field left
// empty leaves the item as it is.
struct MenuItemRule {
    bool enabled = false;
    std::optional<bool> checked;
    std::optional<bool> visible;
    std::optional<bool> alternate;
    std::optional<QString> title;
    // The item is the New Scan item, and the recent-folders submenu is to be rebuilt.
    bool rebuildRecentFolders = false;
    // Every validation that gets past the sheet rule shows the updater's item.
    bool showUpdaterItem = false;
};

namespace MainMenuRules {

// The toolbar button a view command stands for (its position), or -1.
int toolbarButtonOfCommand(MenuCommand command);

// validateMenuItem: for |command| in |state|. Posting "MainMenuIsActive" is the caller's.
MenuItemRule validate(MenuCommand command, const MainMenuState& state);

// What doWeHaveSelectedFile reads. |twoFolderFileExists| is asked only when the rules need
// it (it looks at the disk).
struct SelectedFileFacts {
    bool reviewPanel = false;
    bool reviewPanelFileExists = false;
    int viewState = 0;
    bool copiesTableFileExists = false;
    bool twoFolderHasFile = false;
    std::function<bool()> twoFolderFileExists;
};
bool doWeHaveSelectedFile(const SelectedFileFacts& facts);

} // namespace MainMenuRules
