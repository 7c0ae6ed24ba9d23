#pragma once

#include "Toolkit/MenuCommand.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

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

using SelectedFileFacts = MenuSelectedFileFacts;
bool doWeHaveSelectedFile(const SelectedFileFacts& facts);

} // namespace MainMenuRules
