#pragma once

#include "FileTree/DuplicatesCategoryType.h"

#include <array>
#include <cstdint>
#include <functional>

// The main menu's commands. Every item of the main window's menu bar stands for one of
// them; items that only open a window or share (About, Share, support, Hide, Quit, the
// updater, a submenu) are `Other`.
enum class MenuCommand {
    Other,
    ShowPreferences,
    RateSorvanta,
    FullScreen,
    NewScan,
    PathMenuItem,
    AddFolderToScan,
    Scan,
    // The welcome screen's start for one all-out scan, beside Scan.
    AllOutScan,
    RestartScan,
    RevealInFinder,
    GetInfo,
    OpenFile,
    Find,
    ShowOverview,
    ShowAllFiles,
    ShowPictures,
    ShowMovies,
    ShowMusic,
    ShowDocuments,
    ShowArchives,
    ShowOthers,
    ShowFolders,
    ShowHeaps,
    AutoSelectDuplicates,
    SelectNewestCopies,
    SelectOldestCopies,
    SelectAnyCopies,
    SelectDuplicatesInFolders,
    DeselectAllDuplicates,
    AutoSelectInGroup,
    NewestSelectInGroup,
    OldestSelectInGroup,
    AnySelectInGroup,
    DeselectInGroup,
    ShowSelectedDuplicates,
    ShowOverlay,
    HideHelperOverlay,
    Help,
    // Opens the promotional panel of cleanup tools.
    CleanUpTools,
};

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
    // A removal run goes on, with the review panel open or not.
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
    // A selection command over the group list works through its groups: Review waits for it.
    bool groupCommandRunning = false;
};

// What doWeHaveSelectedFile reads. |twoFolderFileExists| is asked only when the rules need
// it (it looks at the disk).
struct MenuSelectedFileFacts {
    bool reviewPanel = false;
    bool reviewPanelFileExists = false;
    int viewState = 0;
    bool copiesTableFileExists = false;
    bool twoFolderHasFile = false;
    std::function<bool()> twoFolderFileExists;
};
