#pragma once

#include "Removal/ScannedCopy.h"

#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DuplicateItem;

// What a removal run will do, decided from what the scan recorded alone: which copies go,
// in which order, and which copies of each group must still be there unchanged for it to
// go. A pure function of its input: it reads neither the disk nor the result model (the
// remover takes what it needs from the model first), so it runs on any thread and is tested
// on its own.
namespace RemovalPlan {

// One copy of a group, as the run's start found it.
struct Copy {
    QByteArray path;
    std::shared_ptr<const ScannedCopy> scanned; // nothing when it recorded no identity
    bool selected = false;
};

// One copy the user chose to remove.
struct Item {
    std::shared_ptr<DuplicateItem> item; // carried along, never read here
    QByteArray path;
    QByteArray parentPath;
    std::uint64_t size = 0;
    // A folder, or a copy whose kind is unknown: it may take other copies along with it.
    bool mayHoldCopies = true;
    std::shared_ptr<const ScannedCopy> scanned;
    // Its group's place in the groups given; nothing for a copy that left its group since
    // the run was asked for, which is then neither removed nor counted.
    std::optional<std::size_t> group;
};

// One copy to remove, with everything the queues need.
struct Step {
    std::shared_ptr<DuplicateItem> item;
    QByteArray path;
    QByteArray parentPath;
    std::uint64_t size = 0;
    std::shared_ptr<const ScannedCopy> scanned;
    // The copies of its group that stay: one of them must still be there unchanged.
    std::vector<std::shared_ptr<const ScannedCopy>> keepers;
    // The user chose every copy of the group with removing all copies allowed: no copy has
    // to stay.
    bool allCopiesAllowed = false;
    // A file the scan met under other names too: its removal moves the change time of the
    // names that stay.
    bool hasOtherNames = false;
};

// The paths a run removes: a copy of a group stays only when neither its path nor a folder
// above it is one of them.
class RunPaths {
public:
    RunPaths() = default;
    explicit RunPaths(const std::vector<Item>& items);
    // A path the run removes; `mayHoldCopies` when it may take other copies along with it.
    void add(const QByteArray& path, bool mayHoldCopies);
    // The path itself or one of its folders is removed by the run.
    bool removes(QByteArray path) const;

private:
    QSet<QByteArray> m_paths;
    QSet<QByteArray> m_folders;
};

// What the run means for one group: the copies that stay and must still be there unchanged
// (a copy that is the very file of one the run removes keeps nothing), and whether any copy
// stays at all.
struct GroupPlan {
    std::vector<std::shared_ptr<const ScannedCopy>> keepers;
    bool anyStays = false;
};
GroupPlan planGroup(const std::vector<Copy>& copies, const RunPaths& run);

// Puts `steps` in the run's order: longest path first, equal lengths keeping their order.
void order(std::vector<Step>& steps);

// The steps for `items`, longest path first (a copy inside a folder is handled before
// anything higher up; equal lengths keep the items' order). A copy of a group stays when it
// is neither chosen, nor selected, nor inside a folder the run removes; a copy that is the
// very file of one the run removes (a hard link, the same item under two names) keeps
// nothing.
std::vector<Step> make(const std::vector<Item>& items, const std::vector<std::vector<Copy>>& groups,
                       bool allowRemovingAllCopies);

} // namespace RemovalPlan
