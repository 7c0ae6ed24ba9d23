#include "Removal/RemovalPlan.h"

#include <QSet>

#include <algorithm>

namespace {

class RunPaths {
public:
    explicit RunPaths(const std::vector<RemovalPlan::Item>& items) {
        m_paths.reserve(qsizetype(items.size()));
        for (const RemovalPlan::Item& item : items) {
            if (item.path.isEmpty())
                continue;
            m_paths.insert(item.path);
            if (item.mayHoldCopies)
                m_folders.insert(item.path);
        }
    }

    // The path itself or one of its folders is removed by the run.
    bool removes(QByteArray path) const {
        if (m_paths.contains(path))
            return true;
        while (!m_folders.isEmpty() && !path.isEmpty()) {
            if (m_folders.contains(path))
                return true;
            const qsizetype slash = path.lastIndexOf('/');
            path.truncate(slash > 0 ? slash : 0);
        }
        return false;
    }

private:
    QSet<QByteArray> m_paths;
    QSet<QByteArray> m_folders;
};

struct GroupPlan {
    std::vector<std::shared_ptr<const ScannedCopy>> keepers;
    bool anyStays = false;
};

GroupPlan planGroup(const std::vector<RemovalPlan::Copy>& copies, const RunPaths& run) {
    GroupPlan plan;
    std::vector<std::shared_ptr<const ScannedCopy>> removed;
    std::vector<std::shared_ptr<const ScannedCopy>> candidates;
    for (const RemovalPlan::Copy& copy : copies) {
        if (copy.path.isEmpty())
            continue;
        const bool goes = copy.selected || run.removes(copy.path);
        plan.anyStays = plan.anyStays || !goes;
        if (copy.scanned)
            (goes ? removed : candidates).push_back(copy.scanned);
    }
    for (auto& candidate : candidates) {
        if (std::none_of(removed.begin(), removed.end(),
                         [&](const auto& gone) { return candidate->isSameItemAs(*gone); }))
            plan.keepers.push_back(std::move(candidate));
    }
    return plan;
}

} // namespace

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
        step.allCopiesAllowed = allowRemovingAllCopies && !group->anyStays;
        steps.push_back(std::move(step));
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.path.size() > b.path.size(); });
    return steps;
}
