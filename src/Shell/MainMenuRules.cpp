#include "MainMenuRules.h"

#include "Toolkit/CategoryLooks.h"

namespace MainMenuRules {

int toolbarButtonOfCommand(MenuCommand command) {
    return CategoryLooks::positionOfCommand(command);
}

namespace {

// Whether a category command's view has anything to show.
bool categoryHasDuplicates(int button, const MainMenuState& s) {
    const int type = CategoryLooks::kLooks[button].type;
    if (type == CategoryLooks::kOverview)
        return s.allFilesSize != 0;
    if (type == CategoryLooks::kAllFiles)
        return s.hasAllFilesGroups;
    if (type == CategoryLooks::kSimilars)
        return s.heapsTotalSize != 0;
    return s.categoryTotalCounts[static_cast<std::size_t>(type)] != 0;
}

// Step 9: the commands' own rules, with the item's check mark already cleared.
void applyCommandRule(MenuCommand command, const MainMenuState& s, MenuItemRule& rule) {
    const bool noPanel = !s.reviewPanel;
    // Every view's command is answered from the looks' table, whichever view it shows.
    if (const int button = toolbarButtonOfCommand(command); button >= 0) {
        // The mark follows the toolbar even while the item is off (the review panel).
        if (s.results)
            rule.checked = s.selectedToolbarButton == button;
        rule.enabled = s.results && noPanel && categoryHasDuplicates(button, s);
        return;
    }
    // No default: a command added without a rule here is a compiler warning, so an error.
    switch (command) {
    case MenuCommand::NewScan:
        rule.enabled = s.results && s.keyWindow;
        rule.visible = !s.welcome;
        rule.rebuildRecentFolders = true;
        return;
    case MenuCommand::PathMenuItem:
    case MenuCommand::AddFolderToScan:
        rule.enabled = s.welcome;
        return;
    case MenuCommand::Scan:
        rule.enabled = s.welcome && s.welcomeCanScan;
        rule.alternate = s.welcome;
        rule.visible = s.welcome;
        return;
    case MenuCommand::AllOutScan:
        rule.enabled = s.welcome && s.welcomeCanScan;
        rule.visible = s.welcome;
        return;
    case MenuCommand::RestartScan:
        rule.enabled = s.results || s.interim;
        return;
    case MenuCommand::RevealInFinder:
    case MenuCommand::GetInfo:
    case MenuCommand::OpenFile:
        rule.enabled = s.results && s.haveSelectedFile;
        return;
    case MenuCommand::Find:
        rule.enabled = s.results && s.viewState != 0 && noPanel;
        return;
    case MenuCommand::ShowOverview:
    case MenuCommand::ShowAllFiles:
    case MenuCommand::ShowPictures:
    case MenuCommand::ShowMovies:
    case MenuCommand::ShowMusic:
    case MenuCommand::ShowDocuments:
    case MenuCommand::ShowArchives:
    case MenuCommand::ShowOthers:
    case MenuCommand::ShowFolders:
    case MenuCommand::ShowHeaps:
        // A view command without a look shows nothing.
        rule.enabled = false;
        return;
    case MenuCommand::AutoSelectDuplicates:
    case MenuCommand::SelectNewestCopies:
    case MenuCommand::SelectOldestCopies:
    case MenuCommand::SelectAnyCopies:
        rule.enabled = s.groupList && noPanel;
        return;
    case MenuCommand::SelectDuplicatesInFolders:
        rule.enabled = (s.groupList || s.twoFolderTable) && noPanel;
        return;
    case MenuCommand::DeselectAllDuplicates:
        if (!(s.groupList || s.reviewPanel || s.folderPicker))
            rule.enabled = false;
        else if (s.folderPicker)
            rule.enabled = s.folderPickerCanDeselect;
        else
            // After a command under way, which may yet select copies.
            rule.enabled = s.removeListCount != 0 || (s.groupList && s.groupCommandRunning);
        return;
    case MenuCommand::AutoSelectInGroup:
    case MenuCommand::NewestSelectInGroup:
    case MenuCommand::OldestSelectInGroup:
    case MenuCommand::AnySelectInGroup:
        rule.enabled = s.copiesTable && noPanel;
        return;
    case MenuCommand::DeselectInGroup:
        rule.enabled = s.copiesTable && s.copiesTableCanDeselect && noPanel;
        return;
    case MenuCommand::ShowSelectedDuplicates:
        // A command under way may yet select copies (one first reads their dates): Review
        // is taken then, and opens once the command has ended.
        rule.enabled = s.results && noPanel && (s.removeListCount != 0 || s.groupCommandRunning);
        return;
    case MenuCommand::ShowOverlay:
        rule.enabled = s.results && noPanel;
        return;
    // Always on: windows, help and sharing (Preferences, rating and full screen are answered
    // before the rules run).
    case MenuCommand::Other:
    case MenuCommand::ShowPreferences:
    case MenuCommand::RateSorvanta:
    case MenuCommand::FullScreen:
    case MenuCommand::HideHelperOverlay:
    case MenuCommand::Help:
    case MenuCommand::CleanUpTools:
        rule.enabled = true;
        return;
    }
    rule.enabled = true;
}

} // namespace

MenuItemRule validate(MenuCommand command, const MainMenuState& s) {
    MenuItemRule rule;
    if (s.sheetOpen)
        return rule;
    rule.checked = false;
    if (command == MenuCommand::ShowPreferences) {
        rule.enabled = true;
        return rule;
    }
    rule.showUpdaterItem = true;
    switch (command) {
    case MenuCommand::RateSorvanta:
        // Rating shows nothing in this application.
        rule.visible = false;
        rule.enabled = true;
        return rule;
    case MenuCommand::FullScreen:
        rule.title =
            s.fullScreen ? QStringLiteral("Exit Full Screen") : QStringLiteral("Enter Full Screen");
        rule.enabled = s.results;
        return rule;
    default:
        break;
    }
    if (s.removalRunning)
        return rule;
    applyCommandRule(command, s, rule);
    return rule;
}

bool doWeHaveSelectedFile(const SelectedFileFacts& f) {
    if (f.reviewPanel && f.reviewPanelFileExists)
        return true;
    if (f.viewState == 1 && !f.reviewPanel && f.copiesTableFileExists)
        return true;
    if (f.twoFolderHasFile && f.viewState == 2) {
        if (f.reviewPanel)
            return false;
        return f.twoFolderFileExists && f.twoFolderFileExists();
    }
    return false;
}

} // namespace MainMenuRules
