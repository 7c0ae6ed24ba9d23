#pragma once

#include "Removal/RemovalPlan.h"

#include <QHash>

#include <cstddef>
#include <memory>
#include <vector>

class DuplicateItem;
class DuplicatesGroup;

// Takes from the result model what a removal run needs, on the main thread, a few copies at
// a time. First the run's order: each chosen copy's path and size (RemovalPlan::Step without
// its checks) and the paths the run removes. Then, a window of steps at a time as the run
// gets to them, each step's checks: what its copy looked like when scanned and the copies of
// its group that stay. Only the checks of the steps in hand are held, never those of the
// whole run: the record of a copy and of its group's copies is the largest thing a run
// holds per copy, and a run of a hundred thousand copies held them all at once, as much
// again as the whole results screen.
//
// The model may change between two calls: the run's own copies are fixed at the start and a
// copy outside the run is never removed by it, so what a later window reads only ever has
// fewer copies to keep (the run's copies it already removed have left their groups), each
// checked on disk anyway. Main thread only.
class RemovalPlanner final {
public:
    using Items = std::vector<std::shared_ptr<DuplicateItem>>;

    // What the remover checks before it touches one copy.
    struct Checks {
        // Nothing for a copy that recorded no identity (it is then never removed).
        std::shared_ptr<const ScannedCopy> scanned;
        std::vector<std::shared_ptr<const ScannedCopy>> keepers;
        bool allCopiesAllowed = false;
        // A file the scan met under other names too.
        bool hasOtherNames = false;
        // The copy left its group since the run started (an exclusion): it is no longer the
        // run's to remove, nor to count.
        bool leftResult = false;
    };

    // `withParentPaths`: the steps carry their copy's folder (the empty-folder pass needs it).
    RemovalPlanner(const Items& items, bool withParentPaths, bool allowRemovingAllCopies);
    RemovalPlanner(const RemovalPlanner&) = delete;
    RemovalPlanner& operator=(const RemovalPlanner&) = delete;

    // Takes the paths and sizes of the next `count` copies; false once every copy is taken.
    bool orderStep(std::size_t count);
    // The run's steps, without their checks (a copy that left its group, or has no path, is
    // left out), not yet in the run's order (RemovalPlan::order, on any thread). Once, after
    // the last orderStep().
    std::vector<RemovalPlan::Step> takeSteps();
    // The run's copies in the run's order, for the checks: before the first checksStep().
    void setOrder(Items order);

    // Forgets the records of the last window: the checks of a new window read them afresh.
    void beginWindow();
    // Lets go of the copies of the steps before `step` (the run is past them).
    void forgetBefore(std::size_t step);
    // Appends to `out` the checks of the steps from `next` on, at most `count` of them and
    // none at or past `end`, and moves `next` on; false once `next` reached `end`.
    bool checksStep(std::size_t& next, std::size_t end, std::size_t count,
                    std::vector<Checks>& out);

private:
    std::shared_ptr<const ScannedCopy> snapshotOf(const DuplicateItem& item);
    const RemovalPlan::GroupPlan& planOf(const DuplicatesGroup& group);

    Items m_items;
    std::size_t m_next = 0;
    bool m_withParentPaths = false;
    bool m_allowRemovingAllCopies = false;
    std::vector<RemovalPlan::Step> m_steps;
    RemovalPlan::RunPaths m_run;
    // The run's copies in the run's order; those before m_forgotten are let go.
    Items m_order;
    std::size_t m_forgotten = 0;
    // The window's records, by copy and by group.
    QHash<const DuplicateItem*, std::shared_ptr<const ScannedCopy>> m_snapshots;
    QHash<const DuplicatesGroup*, RemovalPlan::GroupPlan> m_groups;
};
