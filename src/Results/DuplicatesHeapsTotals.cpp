#include "Results/DuplicatesHeaps.h"

#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeapsIndex.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"

#include <algorithm>

// The totals over the heaps: the size of the copies that take part in them and the bar sizes
// of those copies, from a participation gathered once per change.

void DuplicatesHeaps::forEachParticipatingCopy(
    const std::function<void(const std::shared_ptr<DuplicateItem>&)>& visit) const {
    if (!m_arrHeapsGroups)
        return;
    for (const auto& [path, folder] : m_arrFoldersData) {
        const auto heapsGroup = m_arrHeapsGroups->find(folder->getID());
        if (heapsGroup == m_arrHeapsGroups->end())
            continue;
        for (const auto& copy :
             heapsGroup->second->getItemsInMainFolderThatParticipateInHeaps().items()) {
            if (!copy->hasAssociatedDuplicateFolder())
                visit(copy);
        }
    }
}

const DuplicatesHeaps::Participation& DuplicatesHeaps::participation() const {
    // A copy changing its group or its duplicate folder changes the content generation;
    // anything that changes the heaps forgets the participation.
    const uint64_t generation = DuplicatesGroup::contentGeneration();
    if (m_pParticipation && m_pParticipation->contentGeneration == generation)
        return *m_pParticipation;
    m_pParticipation.reset();
    auto built = std::make_unique<Participation>();
    built->contentGeneration = generation;
    std::unordered_map<const DuplicatesGroup*, std::size_t> index;
    // Each copy is met once: it lies in one folder, and each folder has one heaps group whose
    // main-folder copies form a set.
    forEachParticipatingCopy([&](const std::shared_ptr<DuplicateItem>& copy) {
        built->totalSize += copy->getFileItemSize();
        std::shared_ptr<DuplicatesGroup> group = copy->getGroup();
        if (!group)
            return;
        const auto [at, added] = index.try_emplace(group.get(), built->groups.size());
        if (added)
            built->groups.push_back({std::move(group), {}, false});
        built->groups[at->second].copies.push_back(copy.get());
    });
    for (Participation::Group& entry : built->groups) {
        entry.whole = entry.copies.size() == entry.group->getItems().size();
        if (entry.whole) {
            entry.copies.clear();
            entry.copies.shrink_to_fit();
        }
    }
    m_pParticipation = std::move(built);
    return *m_pParticipation;
}

void DuplicatesHeaps::forgetParticipation() {
    m_pParticipation.reset();
}

void DuplicatesHeaps::recalculateHeapsInfo() {
    m_nTotalHeapsSize = participation().totalSize;
    m_bNeedRecalculateTotalHeapsSize = false;
}

uint64_t DuplicatesHeaps::getPossibleHeapsSize() const {
    return std::max(m_nPossibleHeapsSize, m_nTotalHeapsSize);
}

uint64_t DuplicatesHeaps::getTotalHeapsSize() {
    if (m_bNeedRecalculateTotalHeapsSize)
        recalculateHeapsInfo();
    return m_nTotalHeapsSize;
}

void DuplicatesHeaps::calculateTotalGreenSize(uint64_t* green, uint64_t* blue,
                                              uint64_t* red) const {
    // The bar sizes of one participating group into its entry: the group's own for a group
    // that takes part whole, else those of its participating copies by the same rules.
    const auto barSizesOfEntry = [](const Participation::Group& entry) {
        const DuplicatesGroup& group = *entry.group;
        if (entry.whole) {
            entry.green = group.getGreenSize();
            entry.blue = group.getBlueSize();
            entry.red = group.getRedSize();
            return;
        }
        const uint64_t t = group.getTotalCount();
        const uint64_t s = group.getSelectedCountWithDuplicatesFolderContent();
        uint64_t selected = 0;
        uint64_t unselected = 0;
        for (const DuplicateItem* copy : entry.copies) {
            if (copy->isSelected())
                selected += copy->getFileItemSize();
            else
                unselected += copy->getFileItemSize();
        }
        entry.green = t != s ? selected : 0;
        entry.red = t != s ? 0 : selected;
        entry.blue = t == s + 1 ? unselected : 0;
    };
    uint64_t g = 0, b = 0, r = 0;
    for (const Participation::Group& entry : participation().groups) {
        const DuplicatesGroup& group = *entry.group;
        if (!entry.cached || entry.seen != group.changeStamp()) {
            barSizesOfEntry(entry);
            entry.seen = group.changeStamp();
            entry.cached = true;
        }
        g += entry.green;
        b += entry.blue;
        r += entry.red;
    }
    if (green)
        *green = g;
    if (blue)
        *blue = b;
    if (red)
        *red = r;
}
