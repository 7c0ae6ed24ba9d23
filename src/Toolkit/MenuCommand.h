#pragma once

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
