#include "Selection/OverviewCalculations.h"

#include "Categories/AppNotification.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/Dispatch.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Results/SharedFileBytes.h"
#include "Selection/AutoSelectManager.h"
#include "Selection/OverviewHeapsSnapshot.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace OverviewCalculations {
namespace {

// Counts "DuplicatesContainerDataChangedNotification" posts: an answer computed for an older
// count describes a result that is gone.
std::atomic<std::uint64_t> s_dataGeneration{0};

std::mutex s_gateMutex;
std::function<void()> s_workerGate;

void observeDataChanges() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const char owner = 0;
        NotificationCenter::defaultCenter().addObserver(
            static_cast<const void*>(&owner),
            AppNotification::DuplicatesContainerDataChangedNotificationName(),
            [](const Notification&) { s_dataGeneration.fetch_add(1); });
    });
}

void passWorkerGate() {
    std::function<void()> gate;
    {
        std::lock_guard lock(s_gateMutex);
        gate = s_workerGate;
    }
    if (gate)
        gate();
}

// Runs `start` on the main thread: at once there, else queued.
bool onMainThread(const std::function<void()>& start) {
    if (Dispatch::isMainThread())
        return true;
    Dispatch::mainQueue().async(start);
    return false;
}

// Answers and snapshots over a large result hold a million reference counts, each on its
// own line of memory: let go of at one go, they would keep the main thread for tens of
// milliseconds. They are let go of a slice per main-queue turn instead, from the back.
constexpr std::size_t kReleasedPerTurn = 20000;

// The reference counts a value holds, asked for ahead of its release, so that the cache
// misses of a slice overlap instead of coming one after the other.
template <typename T>
void prefetchCount(const std::shared_ptr<T>& pointer) {
    Dispatch::prefetchSharedCount(pointer);
}
template <typename T, typename U>
void prefetchCount(const std::pair<std::shared_ptr<T>, U>& entry) {
    prefetchCount(entry.first);
}
void prefetchCount(const AutoSelectCandidate& candidate) {
    prefetchCount(candidate.group);
}
template <typename T>
void prefetchCount(const T&) {}

// Lets go of the last `count` values, the next ones' counts asked for ahead.
template <typename T>
void releaseBack(std::vector<T>& values, std::size_t count) {
    constexpr std::size_t kAhead = 16;
    const std::size_t end = values.size();
    for (std::size_t i = end - count; i < end; ++i) {
        if (i + kAhead < end)
            prefetchCount(values[i + kAhead]);
        values[i] = T();
    }
    values.resize(end - count);
}

template <typename T>
void releaseInSteps(std::vector<T>&& values, std::function<void()> then = {},
                    std::size_t perTurn = kReleasedPerTurn) {
    if (values.size() <= perTurn) {
        releaseBack(values, values.size());
        values = {};
        if (then)
            then();
        return;
    }
    auto held = std::make_shared<std::vector<T>>(std::move(values));
    releaseBack(*held, perTurn);
    Dispatch::mainQueue().async([held, then = std::move(then), perTurn] {
        releaseInSteps(std::move(*held), then, perTurn);
    });
}

// Only the snapshots that hold something per copy are worth it; the others go at once.
template <typename Snapshot>
void releaseSnapshotInSteps(Snapshot&) {}

// A folder's entry holds the heaps of its heaps group, a handful each: fewer entries a turn.
template <>
void releaseSnapshotInSteps(HeapsSnapshot& snapshot) {
    releaseInSteps(std::move(snapshot.folders), {}, kReleasedPerTurn / 5);
}

// The common road: snapshot (already taken, on the main thread) -> compute on the global
// queue -> deliver on the main thread unless the result changed meanwhile. The snapshot
// travels back to the main thread so that the copies and groups it holds are let go there.
//
// The container queues its data-changed notification on the main queue. A notification
// queued before the snapshot describes the state the snapshot saw, so the count to compare
// with is taken by a marker queued behind it, at the snapshot: every notification posted
// after the marker and before the delivery was queued after the snapshot.
template <typename Snapshot, typename Result>
void run(std::shared_ptr<Snapshot> snapshot, std::function<Result(Snapshot&)> compute,
         std::function<void(DuplicatesManagerDelegate&, const Result&)> deliver,
         std::shared_ptr<DuplicatesManagerDelegate> delegate) {
    auto baseline = std::make_shared<std::optional<std::uint64_t>>();
    Dispatch::mainQueue().async([baseline] { *baseline = s_dataGeneration.load(); });
    Dispatch::globalQueue().async([snapshot, compute, deliver, delegate, baseline]() mutable {
        passWorkerGate();
        Result result = compute(*snapshot);
        Dispatch::mainQueue().async([snapshot = std::move(snapshot), result = std::move(result),
                                     deliver = std::move(deliver), delegate = std::move(delegate),
                                     baseline = std::move(baseline)]() mutable {
            const bool current =
                baseline->has_value() && **baseline == s_dataGeneration.load() &&
                DuplicatesManager::sharedManager().duplicateContainer() == snapshot->container;
            if (current && delegate)
                deliver(*delegate, result);
            releaseInSteps(std::move(result));
            releaseSnapshotInSteps(*snapshot);
        });
    });
}

// ---- Biggest groups.

struct GroupsSnapshot {
    std::shared_ptr<DuplicatesContainer> container;
    // Emptied by the computation: its groups move into the answer.
    std::vector<std::pair<std::shared_ptr<DuplicatesGroup>, std::uint64_t>> groups;
};

std::vector<std::shared_ptr<DuplicatesGroup>> computeBiggestGroups(GroupsSnapshot& snapshot) {
    // Sorted by position, not by copies of the entries: a copy of a million groups' entries
    // would take a reference to each group again and double the snapshot's memory.
    std::vector<std::uint32_t> order(snapshot.groups.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    std::stable_sort(order.begin(), order.end(), [&snapshot](std::uint32_t a, std::uint32_t b) {
        return snapshot.groups[a].second > snapshot.groups[b].second;
    });
    // The snapshot's references move into the answer: a copy would take each group's count
    // here and let it go again on the main thread, a million scattered steps for nothing.
    std::vector<std::shared_ptr<DuplicatesGroup>> result;
    result.reserve(order.size());
    for (const std::uint32_t i : order)
        result.push_back(std::move(snapshot.groups[i].first));
    snapshot.groups = {};
    return result;
}

// ---- Automatic-selection candidates.
//
// Worked out a slice of groups at a time: a snapshot of every copy of a large result (and the
// inputs built from it) cost more memory at the results screen than the groups themselves.
// Each slice is snapshot on the main thread, computed on the global queue, and let go of on
// the main thread before the next is taken. A change of the result between two slices ends
// the calculation with no answer, as a change during one does.

// Copies per slice, about: whole groups are taken until a slice holds this many.
constexpr std::size_t kAutoselectCopiesPerSlice = kReleasedPerTurn;
std::atomic<std::size_t> s_autoselectSliceForTesting{0};

std::size_t autoselectCopiesPerSlice() {
    const std::size_t forTesting = s_autoselectSliceForTesting.load();
    return forTesting > 0 ? forTesting : kAutoselectCopiesPerSlice;
}

struct AutoselectSnapshot {
    // What may change on the main thread while the worker runs: which copies a group has,
    // which node a copy stands for, whether it lies in a duplicate folder. Everything the
    // worker derives from a node (its path, size and parsed name) never changes for the
    // tree's life, so it is read there.
    struct Copy {
        std::shared_ptr<DuplicateItem> item;
        FileSystemItem* node = nullptr;
        bool hasAssociatedDuplicateFolder = false;
    };
    // This slice's groups: those of the calculation's list from here on, which holds them for
    // the calculation's whole life.
    const std::shared_ptr<DuplicatesGroup>* groups = nullptr;
    std::size_t groupCount = 0;
    std::vector<Copy> copies;           // every group's copies, group after group, in copy order
    std::vector<std::size_t> groupEnds; // one per group: where its copies end in `copies`
    // The folders above the copies with their parsed names, read here so that the worker
    // never builds a folder's name; only the few folders are hashed.
    QHash<FileSystemItem*, const AutoSelectName*> folderNames;
};

void prefetchCount(const AutoselectSnapshot::Copy& copy) {
    prefetchCount(copy.item);
}

template <>
void releaseSnapshotInSteps(AutoselectSnapshot& snapshot) {
    // The copies go before the groups they belong to: the calculation's list lets go of those
    // after its last slice.
    releaseInSteps(std::move(snapshot.copies));
}

// The copies of groups[begin, end).
std::shared_ptr<AutoselectSnapshot>
takeAutoselectSnapshot(const std::vector<std::shared_ptr<DuplicatesGroup>>& groups,
                       std::size_t begin, std::size_t end) {
    auto snapshot = std::make_shared<AutoselectSnapshot>();
    snapshot->groups = groups.data() + begin;
    snapshot->groupCount = end - begin;
    snapshot->groupEnds.reserve(snapshot->groupCount);
    // In three passes over flat lists, with the next entries' memory asked for ahead: a
    // reference count taken is an atomic step that waits for every read before it, so in one
    // pass the cache misses of the copies would come one after the other.
    std::vector<const std::shared_ptr<DuplicateItem>*> members;
    for (std::size_t g = 0; g < snapshot->groupCount; ++g) {
        for (const auto& item : snapshot->groups[g]->itemsView())
            members.push_back(&item);
        snapshot->groupEnds.push_back(members.size());
    }
    constexpr std::size_t kAhead = 32;
    const std::size_t count = members.size();
    auto& list = snapshot->copies;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Two steps ahead: the slot holding a copy's pointer, then the copy itself from its
        // reference count, which lies just before it, over the lines of the fields read here.
        if (i + 2 * kAhead < count)
            __builtin_prefetch(members[i + 2 * kAhead]);
        if (i + kAhead < count) {
            if (const auto* ahead = reinterpret_cast<const char*>(members[i + kAhead]->get())) {
                for (int line = 0; line < 3; ++line)
                    __builtin_prefetch(ahead - 16 + 64 * line, 1);
            }
        }
        const std::shared_ptr<DuplicateItem>& item = *members[i];
        FileSystemItem* node = item ? item->getFileSystemItem() : nullptr;
        list.push_back({item, node, item && item->hasAssociatedDuplicateFolder()});
    }
    auto& folderNames = snapshot->folderNames;
    FileSystemItem* lastFolder = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count && list[i + kAhead].node)
            __builtin_prefetch(list[i + kAhead].node);
        FileSystemItem* folder = list[i].node ? list[i].node->parent() : nullptr;
        if (folder == lastFolder)
            continue;
        lastFolder = folder;
        for (; folder && !folderNames.contains(folder); folder = folder->parent())
            folderNames.insert(folder, folder->getAutoSelectData());
    }
    return snapshot;
}

// Appends the candidates of the slice's groups, in group order, one group at a time.
void appendAutoselectCandidates(const AutoSelectManager& manager,
                                const AutoselectSnapshot& snapshot,
                                std::vector<AutoSelectCandidate>& candidates) {
    // Only folder rules read a copy's path.
    const bool pathsRead =
        !manager.alwaysSelectPaths().isEmpty() || !manager.neverSelectPaths().isEmpty();

    // The computation looks at the copies and the folders above them. The copies' own names
    // were built when they were linked to their members, so looking them up builds nothing.
    const auto& folderNames = snapshot.folderNames;
    const AutoSelectNameLookup names = [&folderNames](FileSystemItem* node) {
        const auto found = folderNames.constFind(node);
        if (found != folderNames.cend())
            return found.value();
        return node ? node->getAutoSelectDataIfBuilt() : nullptr;
    };

    std::vector<std::vector<AutoSelectInput>> group(1);
    std::vector<AutoSelectInput>& inputs = group.front();
    std::size_t begin = 0;
    for (std::size_t g = 0; g < snapshot.groupEnds.size(); ++g) {
        const std::size_t end = snapshot.groupEnds[g];
        inputs.clear();
        for (std::size_t i = begin; i < end; ++i) {
            const AutoselectSnapshot::Copy& copy = snapshot.copies[i];
            AutoSelectInput input;
            input.item = copy.item;
            input.node = copy.node;
            input.hasAssociatedDuplicateFolder = copy.hasAssociatedDuplicateFolder;
            // A copy's path is its node's path while it has a node, else empty.
            if (pathsRead && copy.node)
                input.path = copy.node->path();
            inputs.push_back(std::move(input));
        }
        begin = end;
        const AutoSelectManager::Items proposal = manager.proposeForPreparedGroups(group, names);
        if (proposal.empty())
            continue;
        AutoSelectCandidate candidate{snapshot.groups[g], {}, 0};
        candidate.duplicateArray.reserve(proposal.size());
        // The proposal keeps the group's copy order: one walk along the inputs finds each
        // proposed copy's node (as the snapshot saw it) for its size.
        std::size_t at = 0;
        std::vector<const FileSystemItem*> nodes;
        for (const auto& item : proposal) {
            while (at < inputs.size() && inputs[at].item != item)
                ++at;
            if (at == inputs.size())
                break;
            const std::int64_t size = inputs[at].node ? inputs[at].node->logicalSize() : 0;
            candidate.size += std::uint64_t(std::max<std::int64_t>(0, size));
            candidate.duplicateArray.push_back(item);
            nodes.push_back(inputs[at].node);
        }
        // Names of one file (hard links) free its bytes once, and only when all of them go.
        if (ScanTree::anyTreeHasOtherNames())
            candidate.size = SharedFileBytes::freedBytes(nodes);
        if (!candidate.duplicateArray.empty())
            candidates.push_back(std::move(candidate));
    }
}

// One calculation over its slices. The main thread and the worker take turns with it: each
// hands it to the other through a queue, so no field is touched by both at once.
struct AutoselectRun {
    std::shared_ptr<DuplicatesContainer> container;
    std::vector<std::shared_ptr<DuplicatesGroup>> groups; // every group of the result, in order
    std::size_t next = 0;                                 // the first group of the next slice
    AutoSelectManager manager;                            // the rules, as they were at the start
    std::vector<AutoSelectCandidate> candidates;          // of the slices done, in group order
    std::shared_ptr<DuplicatesManagerDelegate> delegate;
    // The data-changed count the answer must still find; see run() above.
    std::shared_ptr<std::optional<std::uint64_t>> baseline =
        std::make_shared<std::optional<std::uint64_t>>();

    bool current() const {
        return baseline->has_value() && **baseline == s_dataGeneration.load() &&
               DuplicatesManager::sharedManager().duplicateContainer() == container;
    }
};

// Lets go of the run's answer and groups, after `copies` (those of its last slice): the copies
// go before the groups they belong to, as when everything goes at once.
void releaseAutoselectRun(const std::shared_ptr<AutoselectRun>& run,
                          std::vector<AutoselectSnapshot::Copy> copies = {}) {
    run->delegate.reset();
    releaseInSteps(std::move(run->candidates));
    auto groups =
        std::make_shared<std::vector<std::shared_ptr<DuplicatesGroup>>>(std::move(run->groups));
    releaseInSteps(std::move(copies), [groups] { releaseInSteps(std::move(*groups)); });
}

// Main thread: snapshots the next slice and has it computed, or answers after the last one.
void computeNextAutoselectSlice(const std::shared_ptr<AutoselectRun>& run) {
    // The first slice is taken at the start, before the marker that sets the baseline has
    // run; every later one only while the result is still the one the first saw.
    if (run->next > 0 && !run->current()) {
        releaseAutoselectRun(run);
        return;
    }
    const std::size_t begin = run->next;
    std::size_t end = begin;
    const std::size_t perSlice = autoselectCopiesPerSlice();
    for (std::size_t copies = 0; end < run->groups.size() && copies < perSlice; ++end)
        copies += run->groups[end] ? run->groups[end]->itemsView().size() : 0;
    run->next = end;
    auto snapshot = takeAutoselectSnapshot(run->groups, begin, end);
    Dispatch::globalQueue().async([run, snapshot]() mutable {
        passWorkerGate();
        appendAutoselectCandidates(run->manager, *snapshot, run->candidates);
        const bool last = run->next >= run->groups.size();
        if (last)
            std::stable_sort(run->candidates.begin(), run->candidates.end(),
                             [](const AutoSelectCandidate& a, const AutoSelectCandidate& b) {
                                 return a.size > b.size;
                             });
        Dispatch::mainQueue().async([run = std::move(run), snapshot = std::move(snapshot), last] {
            const bool current = run->current();
            if (!last && current) {
                releaseSnapshotInSteps(*snapshot);
                computeNextAutoselectSlice(run);
                return;
            }
            if (current && run->delegate)
                run->delegate->onCalculatedDuplicatesForAutoselect(run->candidates);
            releaseAutoselectRun(run, std::move(snapshot->copies));
        });
    });
}

} // namespace

void setWorkerGateForTesting(std::function<void()> gate) {
    std::lock_guard lock(s_gateMutex);
    s_workerGate = std::move(gate);
}

void setAutoselectSliceForTesting(std::size_t copies) {
    s_autoselectSliceForTesting.store(copies);
}

void calculateBiggestGroupsWithDelegate(std::shared_ptr<DuplicatesManagerDelegate> delegate) {
    if (!onMainThread([delegate] { calculateBiggestGroupsWithDelegate(delegate); }))
        return;
    observeDataChanges();
    auto snapshot = std::make_shared<GroupsSnapshot>();
    snapshot->container = DuplicatesManager::sharedManager().duplicateContainer();
    if (snapshot->container) {
        // Read in slices on helper threads: a million groups lie scattered in memory.
        const auto& groups = snapshot->container->getAllFilesGroups();
        snapshot->groups.resize(groups.size());
        Dispatch::applyInSlices(groups.size(), 8192, [&](std::size_t begin, std::size_t end) {
            // Each group asked for twice ahead of its turn: its object with its count, then
            // the content its size is read from.
            constexpr std::size_t kAhead = 16;
            for (std::size_t g = begin; g < end; ++g) {
                if (g + 2 * kAhead < end) {
                    prefetchCount(groups[g + 2 * kAhead]);
                    groups[g + 2 * kAhead]->prefetchMembers();
                }
                if (g + kAhead < end)
                    groups[g + kAhead]->prefetchValues();
                snapshot->groups[g] = {groups[g], groups[g]->getSizeThatCanBeRemoved()};
            }
        });
    }
    run<GroupsSnapshot, std::vector<std::shared_ptr<DuplicatesGroup>>>(
        std::move(snapshot), computeBiggestGroups,
        [](DuplicatesManagerDelegate& d, const std::vector<std::shared_ptr<DuplicatesGroup>>& r) {
            d.onCalculatedBiggestGroups(r);
        },
        std::move(delegate));
}

void calculateDuplicatesForAutoselectWithDelegate(
    std::shared_ptr<DuplicatesManagerDelegate> delegate) {
    if (!onMainThread([delegate] { calculateDuplicatesForAutoselectWithDelegate(delegate); }))
        return;
    observeDataChanges();
    auto run = std::make_shared<AutoselectRun>();
    run->container = DuplicatesManager::sharedManager().duplicateContainer();
    // Read in slices on helper threads: a million groups' counts lie scattered in memory.
    if (run->container)
        run->groups = Dispatch::copyInSlices(run->container->getAllFilesGroups());
    run->manager.prepareForStartByLoadingLatestUserSettings();
    run->delegate = std::move(delegate);
    Dispatch::mainQueue().async(
        [baseline = run->baseline] { *baseline = s_dataGeneration.load(); });
    computeNextAutoselectSlice(run);
}

void calculateTenBiggestHeapsWithDelegate(std::shared_ptr<DuplicatesManagerDelegate> delegate) {
    if (!onMainThread([delegate] { calculateTenBiggestHeapsWithDelegate(delegate); }))
        return;
    observeDataChanges();
    run<HeapsSnapshot, Heaps>(
        takeHeapsSnapshot(DuplicatesManager::sharedManager().duplicateContainer()),
        [](const HeapsSnapshot& s) { return computeBiggestHeaps(s, 10); },
        [](DuplicatesManagerDelegate& d, const Heaps& r) { d.onCalculatedTenBiggestHeaps(r); },
        std::move(delegate));
}

void calculateBiggestEasyForRemoveHeapsWithDelegate(
    std::shared_ptr<DuplicatesManagerDelegate> delegate) {
    if (!onMainThread([delegate] { calculateBiggestEasyForRemoveHeapsWithDelegate(delegate); }))
        return;
    observeDataChanges();
    run<HeapsSnapshot, Heaps>(
        takeHeapsSnapshot(DuplicatesManager::sharedManager().duplicateContainer()),
        [](const HeapsSnapshot& s) { return computeEasyForRemoveHeaps(s, 10); },
        [](DuplicatesManagerDelegate& d, const Heaps& r) {
            d.onCalculateBiggestEasyForRemoveHeaps(r);
        },
        std::move(delegate));
}

Heaps pleaseCalculateBiggestHeapsWithMaxResultCount(
    const std::shared_ptr<DuplicatesContainer>& container, std::size_t maxResultCount) {
    const auto snapshot =
        takeHeapsSnapshot(container, std::max<std::size_t>(20, 2 * maxResultCount));
    return computeBiggestHeaps(*snapshot, maxResultCount);
}

} // namespace OverviewCalculations
