#pragma once

#include <QString>

#include <array>
#include <cstddef>

class DuplicateItem;
class DuplicatesHeap;

// The looks of the two-folder table's check boxes under the last-copy rules: one per side of a
// pair row, one per folder in the header band. Worked out from the model at every reload;
// pure but for reading the model. Main thread.
namespace HeapCheckboxRules {

enum class Action {
    Press,        // selects or deselects
    Disabled,     // a last copy that may not be selected: the allow-all popup
    LockedFile,   // a copy in a duplicate folder: jump to it in the folders category
    LockedFolder, // a folder that is itself a duplicate
};

struct Look {
    QString image;
    QString alternateImage;
    bool state = false;
    QString tooltip;
    Action action = Action::Press;
    bool hoverSwap = false;
    // A removal run holds the selection: the box (not a jump) is drawn dimmed, as the
    // copies table's are, and takes no press.
    bool held = false;
    // The base name of the picture on screen: the alternate one while on, when there is one.
    QString shownImage() const {
        return state && !alternateImage.isEmpty() ? alternateImage : image;
    }
    friend bool operator==(const Look&, const Look&) = default;
};

// What a folder's header box is worked out from: its copies in the heap, those selected,
// whether one unselected copy has another unselected copy in its group (safe), and whether
// one selected copy's group is wholly selected (full).
struct SideCounts {
    std::size_t total = 0;
    std::size_t selected = 0;
    bool safe = false;
    bool full = false;
};

// Both folders' counts, [0] the main folder's, from the live model.
std::array<SideCounts, 2> countSides(const DuplicatesHeap& heap);

// |look| held while |removalRunning|, unless its press only jumps to another view.
Look heldWhile(Look look, bool removalRunning);

// The copy is not selected and is its group's last unselected copy.
bool isLastUnselectedCopy(const DuplicateItem& copy);

Look rowCheckboxLook(const DuplicateItem& copy, bool allowRemovingAll);

// The header check box of the heap's main folder (|mainFolder|) or second folder.
Look headerCheckboxLook(const DuplicatesHeap& heap, bool mainFolder, bool allowRemovingAll);
// Both at once, [0] the main folder's, from one pass over the heap's copies.
std::array<Look, 2> headerCheckboxLooks(const DuplicatesHeap& heap, bool allowRemovingAll);
// Both at once from counts taken with countSides while nothing they read has changed since.
std::array<Look, 2> headerCheckboxLooks(const DuplicatesHeap& heap, bool allowRemovingAll,
                                        const std::array<SideCounts, 2>& counts);

} // namespace HeapCheckboxRules
