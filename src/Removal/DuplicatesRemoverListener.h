#pragma once

#include <memory>
#include <vector>

class DuplicateItem;

// Told of a removal run's progress and end. Both calls come on the main queue, and only
// while the listener is still alive (the remover holds it weakly).
class DuplicatesRemoverListener {
public:
    virtual ~DuplicatesRemoverListener() = default;

    // The copies removed since the previous call (possibly none, in the last call). The
    // remover's processed count and removed size are already updated; the copies are taken
    // out of the result container right after this returns.
    virtual void
    onDidRemovedDuplicateItems(const std::vector<std::shared_ptr<DuplicateItem>>& items) = 0;
    // Copies found already gone from disk before the run reached them: the run did not
    // remove them, so they are in no removed count or size, but they leave the result like
    // the removed ones, right after this returns. Comes before the removed copies of the
    // same update.
    virtual void
    onDidFindGoneDuplicateItems(const std::vector<std::shared_ptr<DuplicateItem>>& items) {
        (void)items;
    }
    // Copies the run removed in part (their disk stopped answering, or something stopped the
    // removal half-way): no longer whole copies of their groups, they are reported as not
    // removed (NotRemovedInfo says how much of each is left and where) and leave the result
    // until the next scan, right after this returns. Comes before the removed copies of the
    // same update.
    virtual void
    onDidFindPartlyRemovedDuplicateItems(const std::vector<std::shared_ptr<DuplicateItem>>& items) {
        (void)items;
    }
    // The run is over; the remover's result getters now answer.
    virtual void onRemoveFinished() = 0;
};
