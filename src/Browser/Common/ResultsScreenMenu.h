#pragma once

#include "Toolkit/MenuCommand.h"

// The results screen as the main window's menu reaches it, and nothing more: the menu's
// state is filled from it, the commands that act on its views are handed to it, and the
// window calls the few steps of its life that the menu takes part in. The shell holds the
// screen through this interface, so no menu code includes a view of the browser. Main
// thread only.
class ResultsScreenMenu {
public:
    // The screen's part of |state| (the review panel and a removal running in it, the lists
    // shown and what they can deselect, the view state, the chosen toolbar button) and what
    // doWeHaveSelectedFile reads of it (|facts|).
    virtual void fillMenuState(MainMenuState& state, MenuSelectedFileFacts& facts) const = 0;
    // A view command (a toolbar button), a selection command of the group list, the copies
    // table, the review panel or the folder picker, the review panel's opening or the help
    // overlay; any other command does nothing here.
    virtual void performMenuCommand(MenuCommand command) = 0;
    // Closes the help overlay, when one is open (most commands do that first).
    virtual void hideAndDestroyOverlay() = 0;

protected:
    ResultsScreenMenu() = default;
    ~ResultsScreenMenu() = default;
    ResultsScreenMenu(const ResultsScreenMenu&) = delete;
    ResultsScreenMenu& operator=(const ResultsScreenMenu&) = delete;
};
