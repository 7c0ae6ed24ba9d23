#include "Results/DuplicatesHeaps.h"

#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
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
    // Each category's entries together, one run each: a group's category never changes (a
    // move makes a new group), so the runs hold until the next build. Few categories: a
    // bucket per category found in order.
    std::vector<std::shared_ptr<DuplicatesCategory>> categories;
    std::vector<std::size_t> bucketOf(built->groups.size());
    std::vector<std::size_t> bucketSizes;
    for (std::size_t at = 0; at < built->groups.size(); ++at) {
        Participation::Group& entry = built->groups[at];
        entry.whole = entry.copies.size() == entry.group->itemsView().size();
        if (entry.whole) {
            entry.copies.clear();
            entry.copies.shrink_to_fit();
        }
        const auto category = entry.group->getCategory();
        const auto known = std::find(categories.begin(), categories.end(), category);
        bucketOf[at] = std::size_t(known - categories.begin());
        if (known == categories.end()) {
            categories.push_back(category);
            bucketSizes.push_back(0);
        }
        ++bucketSizes[bucketOf[at]];
    }
    std::vector<std::size_t> next(categories.size(), 0);
    for (std::size_t bucket = 0, begin = 0; bucket < categories.size(); ++bucket) {
        built->runs.push_back({categories[bucket], begin, begin + bucketSizes[bucket]});
        next[bucket] = begin;
        begin += bucketSizes[bucket];
    }
    std::vector<Participation::Group> sorted(built->groups.size());
    for (std::size_t at = 0; at < built->groups.size(); ++at)
        sorted[next[bucketOf[at]]++] = std::move(built->groups[at]);
    built->groups = std::move(sorted);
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
        // A copy is selected only as a member of its group's selection: with none selected in
        // a group of two or more every share is 0, and the copies (each a miss of its own, and
        // its node another) need not be read. A fresh result has no selection at all.
        if (s == 0 && t >= 2) {
            entry.green = entry.blue = entry.red = 0;
            return;
        }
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
    const Participation& current = participation();
    uint64_t g = 0, b = 0, r = 0;
    for (const Participation::Run& run : current.runs) {
        const auto category = run.category.lock();
        // A category with no copy selected and no blue share (a result as it arrives) has
        // every group's share at 0: a group's green and red come from selected copies, and
        // its blue (the kept size of a group of one unselected copy) is counted in the
        // category's total. Its groups need not be read; an entry's cache follows its
        // group's stamp, not the run's, so none of them goes stale for this.
        if (category && category->getSelectedCountWithDuplicatesFolderContent() == 0 &&
            category->getTotalBlueSize() == 0) {
            run.green = run.blue = run.red = 0;
            run.seen = category->changeCount();
            run.cached = true;
        }
        if (!run.cached || !category || run.seen != category->changeCount()) {
            run.green = run.blue = run.red = 0;
            // The groups of a large result lie scattered in memory: a run read afresh (the
            // first time, or after a command over the whole category) is read in slices on
            // helper threads while this one reads too. Each entry belongs to one slice; nothing
            // changes a group meanwhile, as the caller waits here.
            const auto refresh = [&](std::size_t begin, std::size_t end) {
                // Each group is asked for twice ahead of its turn: its object, then (when it
                // is to be read afresh) the content and selection it points to.
                constexpr std::size_t kAhead = 16;
                for (std::size_t at = begin; at < end; ++at) {
                    if (at + 2 * kAhead < end)
                        current.groups[at + 2 * kAhead].group->prefetchMembers();
                    if (at + kAhead < end && !current.groups[at + kAhead].cached)
                        current.groups[at + kAhead].group->prefetchValues();
                    const Participation::Group& entry = current.groups[at];
                    const DuplicatesGroup& group = *entry.group;
                    if (!entry.cached || entry.seen != group.changeStamp()) {
                        barSizesOfEntry(entry);
                        entry.seen = group.changeStamp();
                        entry.cached = true;
                    }
                }
            };
            constexpr std::size_t kSlice = 16384;
            Dispatch::applyInSlices(run.end - run.begin, kSlice,
                                    [&](std::size_t begin, std::size_t end) {
                                        refresh(run.begin + begin, run.begin + end);
                                    });
            for (std::size_t at = run.begin; at < run.end; ++at) {
                const Participation::Group& entry = current.groups[at];
                run.green += entry.green;
                run.blue += entry.blue;
                run.red += entry.red;
            }
            run.seen = category ? category->changeCount() : 0;
            run.cached = category != nullptr;
        }
        g += run.green;
        b += run.blue;
        r += run.red;
    }
    if (green)
        *green = g;
    if (blue)
        *blue = b;
    if (red)
        *red = r;
}
