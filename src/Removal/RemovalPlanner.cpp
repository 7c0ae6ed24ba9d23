/*
 * Builds a removal run from the result model in two passes, each done in bounded slices that the
 * caller repeats. orderStep walks the chosen copies, adds every path to the run's path set and
 * collects a step (path, size, optional parent folder) for each copy still in a group; takeSteps
 * then hands those steps over once. After setOrder, checksStep fills each step's checks from
 * per-window caches of snapshots and group plans, which beginWindow empties and forgetBefore trims
 * behind the run.
 */
#include "Removal/RemovalPlanner.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"

#include <algorithm>

RemovalPlanner::RemovalPlanner(const Items& items, bool withParentPaths,
                               bool allowRemovingAllCopies)
    : m_items(items), m_withParentPaths(withParentPaths),
      m_allowRemovingAllCopies(allowRemovingAllCopies) {
    // Sized once: growing a table of a hundred thousand entries at once would make one step
    // far longer than the others.
    m_steps.reserve(m_items.size());
}

bool RemovalPlanner::orderStep(std::size_t count) {
    // The slice never runs past the last copy: with 10 copies, m_next 8 and count 5, end is 10 and
    // the call answers false.
    const std::size_t end = std::min(m_items.size(), m_next + count);
    for (; m_next < end; ++m_next) {
        const std::shared_ptr<DuplicateItem>& item = m_items[m_next];
        if (!item)
            continue;
        QByteArray path = item->getFileItemPath();
        const FileSystemItem* node = item->getFileSystemItem();
        // A folder, or a copy whose kind is unknown, may take other copies along with it.
        m_run.add(path, !node || node->isDir());
        // A copy that left the result since the run was asked for (an exclusion between two
        // steps) is no longer the run's to remove, nor to count as removed.
        if (path.isEmpty() || !item->getGroup())
            continue;
        RemovalPlan::Step step;
        step.item = item;
        step.path = std::move(path);
        if (m_withParentPaths)
            step.parentPath = item->getParentFolderItemPath();
        step.size = item->getFileItemSize();
        m_steps.push_back(std::move(step));
    }
    return m_next < m_items.size();
}

std::vector<RemovalPlan::Step> RemovalPlanner::takeSteps() {
    // Swapping with an empty vector frees the items' storage and drops this planner's references,
    // so a later orderStep finds nothing to walk.
    Items().swap(m_items);
    return std::move(m_steps);
}

void RemovalPlanner::setOrder(Items order) {
    m_order = std::move(order);
    m_forgotten = 0;
}

void RemovalPlanner::beginWindow() {
    m_snapshots.clear();
    m_groups.clear();
}

void RemovalPlanner::forgetBefore(std::size_t step) {
    // Resetting releases this planner's hold on copies the run has passed; starting at m_forgotten
    // skips those already let go, and a smaller `step` than before changes nothing.
    for (std::size_t i = m_forgotten; i < std::min(step, m_order.size()); ++i)
        m_order[i].reset();
    m_forgotten = std::max(m_forgotten, std::min(step, m_order.size()));
}

std::shared_ptr<const ScannedCopy> RemovalPlanner::snapshotOf(const DuplicateItem& item) {
    auto found = m_snapshots.constFind(&item);
    if (found != m_snapshots.constEnd())
        return found.value();
    auto copy = ScannedCopy::snapshot(item);
    m_snapshots.insert(&item, copy);
    return copy;
}

const RemovalPlan::GroupPlan& RemovalPlanner::planOf(const DuplicatesGroup& group) {
    auto found = m_groups.find(&group);
    if (found != m_groups.end())
        return found.value();
    std::vector<RemovalPlan::Copy> copies;
    for (const auto& other : group.getItems()) {
        QByteArray path = other ? other->getFileItemPath() : QByteArray();
        if (path.isEmpty())
            continue;
        // Going through snapshotOf means a copy that is both a step and a member of a group is
        // snapshotted once per window.
        copies.push_back({std::move(path), snapshotOf(*other), other->isSelected()});
    }
    // The plan is cached by group address until beginWindow, so all steps of one group in the
    // window share a single planGroup call.
    return m_groups.insert(&group, RemovalPlan::planGroup(copies, m_run)).value();
}

bool RemovalPlanner::checksStep(std::size_t& next, std::size_t end, std::size_t count,
                                std::vector<Checks>& out) {
    end = std::min(end, m_order.size());
    const std::size_t stop = std::min(end, next + count);
    for (; next < stop; ++next) {
        Checks checks;
        const DuplicateItem& item = *m_order[next];
        const auto group = item.getGroup();
        if (!group) {
            checks.leftResult = true;
        } else {
            checks.scanned = snapshotOf(item);
            const RemovalPlan::GroupPlan& plan = planOf(*group);
            checks.keepers = plan.keepers;
            // Removing every copy needs both the constructor's permission and a group plan in
            // which no copy stays.
            checks.allCopiesAllowed = m_allowRemovingAllCopies && !plan.anyStays;
            const FileSystemItem* node = item.getFileSystemItem();
            // Only files are asked about; the tree-wide hasOtherNames() comes first, so a tree
            // without such names skips the per-node lookup.
            checks.hasOtherNames = node && !node->isDir() && node->scanTree().hasOtherNames() &&
                                   !node->scanTree().otherNamesOf(node).empty();
        }
        out.push_back(std::move(checks));
    }
    return next < end;
}
