/*
 * Works out the check box looks of the two-folder table from the model: one per copy of a pair row
 * and one per folder of the header band. A group's last unselected copy is drawn red when removing
 * every copy is allowed and disabled when it is not. countSides counts both folders' copies of a
 * heap in parallel slices, and the header looks are derived from those counts, which a caller can
 * take once and pass for both sides. heldWhile then dims boxes whose press would change the
 * selection while a removal runs.
 */
#include "Browser/Similars/HeapCheckboxRules.h"

#include "Browser/Similars/HeapFilesTexts.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"

namespace HeapCheckboxRules {

// Only Press and Disabled boxes are held; the jump actions LockedFile and LockedFolder stay live.
// held is always overwritten, so a look passed in held becomes free again once no run goes on.
Look heldWhile(Look look, bool removalRunning) {
    look.held = removalRunning && (look.action == Action::Press || look.action == Action::Disabled);
    return look;
}

namespace T = HeapFilesTexts;

// True when selecting this copy would leave its group with nothing unselected. For a group of 3
// with 2 selected (duplicate-folder content counted), 2 + 1 == 3 holds for the unselected copy. A
// copy without a group is never last.
bool isLastUnselectedCopy(const DuplicateItem& copy) {
    auto group = copy.getGroup();
    return group && !copy.isSelected() &&
           group->getSelectedCountWithDuplicatesFolderContent() + 1 == group->getTotalCount();
}

// Starts from the plain pair of pictures and applies the rules in order. A last unselected copy
// turns red or disabled, and a wholly selected group shows the red on-picture. Then the state and
// its tooltip follow. A copy in a duplicate folder finally overrides everything with the link
// picture and a jump.
Look rowCheckboxLook(const DuplicateItem& copy, bool allowRemovingAll) {
    Look look;
    look.image = QStringLiteral("checkbox0");
    look.alternateImage = QStringLiteral("checkbox1");
    if (isLastUnselectedCopy(copy)) {
        if (allowRemovingAll) {
            look.image = QStringLiteral("checkbox0_red");
            look.alternateImage = QStringLiteral("checkbox1_red");
        } else {
            look.tooltip = T::lastCopyTip;
            look.image = QStringLiteral("checkbox_LastCopy");
            look.alternateImage.clear();
            look.action = Action::Disabled;
        }
    }
    auto group = copy.getGroup();
    if (group && group->getSelectedCountWithDuplicatesFolderContent() == group->getTotalCount())
        look.alternateImage = QStringLiteral("checkbox1_red");
    look.state = copy.isSelected();
    // Only pressable boxes get the select or deselect tip, so a disabled box keeps the last-copy
    // tip.
    if (look.action == Action::Press)
        look.tooltip = look.state ? T::deselectFromRemoval : T::selectForRemovalTip;
    if (copy.hasAssociatedDuplicateFolder()) {
        look.tooltip = T::openInDuplicateFolders;
        look.hoverSwap = true;
        look.action = Action::LockedFile;
        look.image = QStringLiteral("link_folders");
        look.alternateImage.clear();
    }
    return look;
}

// Both folders' counts in one pass over the heap's copies: [0] the main folder's. A heap of
// large folders holds tens of thousands of copies, each a few reads into the result: slices
// of them are counted on a few threads while this one waits, and so changes nothing.
std::array<SideCounts, 2> countSides(const DuplicatesHeap& heap) {
    FolderSystemItem* main = heap.getMainFolderItem();
    FolderSystemItem* second = heap.getSecondFolderItem();
    const QByteArray paths[2] = {main ? main->path() : QByteArray(),
                                 second ? second->path() : QByteArray()};
    const std::vector<std::shared_ptr<DuplicateItem>> items = heap.getDuplicateItemsList();
    constexpr std::size_t kSlice = 4096;
    // One result pair per slice of 4096 copies, so each thread writes only its own entry. For
    // example, 10,000 copies give 3 slices of 4096, 4096 and 1808.
    std::vector<std::array<SideCounts, 2>> bySlice((items.size() + kSlice - 1) / kSlice);
    Dispatch::applyInSlices(items.size(), kSlice, [&](std::size_t begin, std::size_t end) {
        // begin is always a multiple of kSlice, so begin / kSlice picks this slice's entry.
        std::array<SideCounts, 2>& counts = bySlice[begin / kSlice];
        for (std::size_t i = begin; i < end; ++i) {
            const auto& copy = items[i];
            if (!copy)
                continue;
            const QByteArray parent = copy->getParentFolderItemPath();
            // A heap of a folder with itself counts its copies on both sides.
            for (int side = 0; side < 2; ++side) {
                if (parent != paths[side])
                    continue;
                SideCounts& c = counts[std::size_t(side)];
                ++c.total;
                auto group = copy->getGroup();
                const uint64_t groupTotal = group ? group->getTotalCount() : 0;
                const uint64_t groupSelected = group ? group->getActualSelectedCount() : 0;
                // The group's unselected copies, clamped at 0 should the selected count exceed the
                // total.
                const uint64_t unselected = groupTotal - std::min(groupTotal, groupSelected);
                // safe marks an unselected copy whose group still has another unselected one. With
                // 4 copies and 2 selected, 2 stay unselected, and the side is safe.
                if (copy->isSelected())
                    ++c.selected;
                else if (unselected > 1)
                    c.safe = true;
                // full marks a side holding a copy whose group has every copy selected (groupTotal
                // == groupSelected).
                if ((copy->isSelected() || unselected <= 1) && group && groupTotal == groupSelected)
                    c.full = true;
            }
        }
    });
    // Merges the slices: counts are summed and the flags or-ed, so one slice finding safe or full
    // is enough.
    std::array<SideCounts, 2> counts;
    for (const auto& slice : bySlice)
        for (std::size_t side = 0; side < 2; ++side) {
            counts[side].total += slice[side].total;
            counts[side].selected += slice[side].selected;
            counts[side].safe = counts[side].safe || slice[side].safe;
            counts[side].full = counts[side].full || slice[side].full;
        }
    return counts;
}

namespace {

// A folder that is itself a duplicate gets the link look and a jump, with no counting. Otherwise
// the counts of its side decide. When removing every copy is allowed, a partly selected side shows
// the mixed picture, red when some group is full, and an unselected side is red when the folder
// has last items. Without that allowance, an unselected side with no safe copy is disabled with
// the last-copies tip.
Look lookOfSide(const DuplicatesHeap& heap, bool mainFolder, bool allowRemovingAll,
                const std::array<SideCounts, 2>* counted) {
    Look look;
    FolderSystemItem* folder = mainFolder ? heap.getMainFolderItem() : heap.getSecondFolderItem();
    FolderSystemItem* other = mainFolder ? heap.getSecondFolderItem() : heap.getMainFolderItem();
    if (folder && folder->getDuplicateItem()) {
        look.tooltip = T::openInDuplicateFolders;
        look.hoverSwap = true;
        look.action = Action::LockedFolder;
        look.image = QStringLiteral("link_folders");
        return look;
    }
    look.image = QStringLiteral("checkbox0");
    look.alternateImage = QStringLiteral("checkbox1");
    // Uses the caller's counts when given, else counts the heap now; index 0 is the main folder's.
    const SideCounts counts = (counted ? *counted : countSides(heap))[mainFolder ? 0 : 1];
    const std::size_t total = counts.total;
    const std::size_t selected = counts.selected;
    const bool safe = counts.safe;
    const bool full = counts.full;
    const QString otherName = other ? other->displayName() : QString();
    if (allowRemovingAll) {
        const bool last =
            mainFolder ? heap.isHasLastItemsInMainFolder() : heap.isHasLastItemsInSecondFolder();
        if (selected > 0) {
            look.state = true;
            look.tooltip = T::deselectAllCommonTip.arg(otherName);
            if (selected < total) {
                if (!full) {
                    look.alternateImage = QStringLiteral("checkbox-");
                } else {
                    look.image = QStringLiteral("checkbox0_red");
                    look.alternateImage = QStringLiteral("checkbox-_red");
                }
            } else if (full) {
                look.image = QStringLiteral("checkbox0_red");
                look.alternateImage = QStringLiteral("checkbox1_red");
            }
        } else {
            look.tooltip = T::selectAllCommonTip.arg(otherName);
            if (last) {
                look.image = QStringLiteral("checkbox0_red");
                look.alternateImage = QStringLiteral("checkbox1_red");
            }
        }
        return look;
    }
    if (selected > 0) {
        look.state = true;
        look.tooltip = T::deselectAllCommonTip.arg(otherName);
        if (selected < total)
            look.alternateImage = QStringLiteral("checkbox-");
    } else if (safe) {
        look.tooltip = T::selectAllCommonTip.arg(otherName);
    } else {
        look.tooltip = T::lastCopiesFolderTip;
        look.image = QStringLiteral("checkbox_LastCopy");
        look.alternateImage.clear();
        look.action = Action::Disabled;
    }
    return look;
}

} // namespace

// Counts the whole heap for this one side.
Look headerCheckboxLook(const DuplicatesHeap& heap, bool mainFolder, bool allowRemovingAll) {
    return lookOfSide(heap, mainFolder, allowRemovingAll, nullptr);
}

std::array<Look, 2> headerCheckboxLooks(const DuplicatesHeap& heap, bool allowRemovingAll) {
    return headerCheckboxLooks(heap, allowRemovingAll, countSides(heap));
}

// Both sides read the same counts, so the heap's copies are not walked again here.
std::array<Look, 2> headerCheckboxLooks(const DuplicatesHeap& heap, bool allowRemovingAll,
                                        const std::array<SideCounts, 2>& counts) {
    return {lookOfSide(heap, true, allowRemovingAll, &counts),
            lookOfSide(heap, false, allowRemovingAll, &counts)};
}

} // namespace HeapCheckboxRules
