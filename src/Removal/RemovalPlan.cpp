/*
 * Builds a run's steps from the scan's records alone. RunPaths gathers the chosen paths, planGroup
 * uses it to find each group's staying copies and keepers, and make copies a group's plan into
 * every item of that group, then sorts. Each group is planned at most once, and only when an item
 * names it.
 */
#include "Removal/RemovalPlan.h"

#include <algorithm>

RemovalPlan::RunPaths::RunPaths(const std::vector<Item>& items) {
    m_paths.reserve(qsizetype(items.size()));
    for (const Item& item : items)
        add(item.path, item.mayHoldCopies);
}

void RemovalPlan::RunPaths::add(const QByteArray& path, bool mayHoldCopies) {
    if (path.isEmpty())
        return;
    m_paths.insert(path);
    if (mayHoldCopies)
        m_folders.insert(path);
}

bool RemovalPlan::RunPaths::removes(QByteArray path) const {
    if (m_paths.contains(path))
        return true;
    // Walks up one folder at a time: for "/a/b/c" it tries "/a/b/c", "/a/b", then "/a". There the
    // slash sits at 0, so the path empties and the loop ends without trying "/".
    while (!m_folders.isEmpty() && !path.isEmpty()) {
        if (m_folders.contains(path))
            return true;
        const qsizetype slash = path.lastIndexOf('/');
        path.truncate(slash > 0 ? slash : 0);
    }
    return false;
}

RemovalPlan::GroupPlan RemovalPlan::planGroup(const std::vector<Copy>& copies,
                                              const RunPaths& run) {
    GroupPlan plan;
    std::vector<std::shared_ptr<const ScannedCopy>> removed;
    std::vector<std::shared_ptr<const ScannedCopy>> candidates;
    for (const Copy& copy : copies) {
        if (copy.path.isEmpty())
            continue;
        const bool goes = copy.selected || run.removes(copy.path);
        plan.anyStays = plan.anyStays || !goes;
        if (copy.scanned)
            (goes ? removed : candidates).push_back(copy.scanned);
    }
    // A staying copy that is the same item as a removed one is the very file that goes, so it is
    // never taken as a keeper.
    for (auto& candidate : candidates) {
        if (std::none_of(removed.begin(), removed.end(),
                         [&](const auto& gone) { return candidate->isSameItemAs(*gone); }))
            plan.keepers.push_back(std::move(candidate));
    }
    return plan;
}

void RemovalPlan::order(std::vector<Step>& steps) {
    // Comparing lengths alone puts "/a/b/c" before "/a/b", and stable_sort keeps equal lengths in
    // the items' order.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.path.size() > b.path.size(); });
}

std::vector<RemovalPlan::Step> RemovalPlan::make(const std::vector<Item>& items,
                                                 const std::vector<std::vector<Copy>>& groups,
                                                 bool allowRemovingAllCopies) {
    const RunPaths run(items);
    std::vector<std::optional<GroupPlan>> planned(groups.size());
    std::vector<Step> steps;
    steps.reserve(items.size());
    for (const Item& item : items) {
        if (item.path.isEmpty() || !item.group || *item.group >= groups.size())
            continue;
        auto& group = planned[*item.group];
        if (!group)
            group = planGroup(groups[*item.group], run);
        Step step;
        step.item = item.item;
        step.path = item.path;
        step.parentPath = item.parentPath;
        step.size = item.size;
        step.scanned = item.scanned;
        step.keepers = group->keepers;
        // anyStays also counts staying copies with no scanned record, so one of them forbids
        // removing every copy.
        step.allCopiesAllowed = allowRemovingAllCopies && !group->anyStays;
        steps.push_back(std::move(step));
    }
    order(steps);
    return steps;
}
