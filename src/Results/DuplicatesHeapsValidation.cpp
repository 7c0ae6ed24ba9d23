#include "Results/DuplicatesHeaps.h"

#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesHeapsIndex.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"
#include "Results/HeapsValidateProgressListener.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <thread>

// The validation of the heaps: every folder's heaps built again from a partner index, on the
// pool, and taken in path order.

namespace {

constexpr auto kNotificationInterval = std::chrono::milliseconds(500);

// The order of the partner index's runs: by the groups' addresses, a total order.
bool groupBefore(const DuplicatesGroup* a, const DuplicatesGroup* b) {
    return std::less<const DuplicatesGroup*>()(a, b);
}

std::atomic<std::size_t> s_sliceFolders{16};
std::atomic<std::size_t> s_walkShare{DuplicatesHeaps::kDefaultWalkShare};

// 0: as many threads as the machine has, up to kMostThreads.
std::atomic<unsigned> s_threads{0};
constexpr unsigned kMostThreads = 8;

} // namespace

unsigned DuplicatesHeaps::validationThreads() {
    const unsigned chosen = s_threads.load();
    if (chosen != 0)
        return chosen;
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

std::size_t DuplicatesHeaps::validationSliceFolders() {
    return std::max<std::size_t>(1, s_sliceFolders.load());
}

std::size_t DuplicatesHeaps::validationWaveFolders() {
    return validationSliceFolders() * validationThreads() * 8;
}

void DuplicatesHeaps::forEachFolderInSlices(std::size_t count,
                                            const std::function<void(std::size_t)>& work) {
    // One thread means none of the pool's: everything in order on the calling thread.
    Dispatch::applyInSlices(
        count, validationSliceFolders(),
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                work(i);
        },
        int(validationThreads()) - 1);
}

void DuplicatesHeapsPartnerCounts::begin(std::size_t slotCount) {
    if (shared.size() < slotCount || current == UINT32_MAX) {
        // The counts of the slots there are stay as they are: they belong to `countedRuns`.
        shared.resize(std::max(slotCount, shared.size()));
        for (auto* v : {&candidate, &inHeap, &chosen})
            v->assign(shared.size(), 0);
        current = 0;
    }
    ++current;
}

std::unique_ptr<DuplicatesHeapsPartnerCounts> DuplicatesHeaps::PartnerIndex::borrowCounts() const {
    std::lock_guard lock(countsMutex);
    if (spareCounts.empty())
        return std::make_unique<DuplicatesHeapsPartnerCounts>();
    std::unique_ptr<DuplicatesHeapsPartnerCounts> counts = std::move(spareCounts.back());
    spareCounts.pop_back();
    return counts;
}

void DuplicatesHeaps::PartnerIndex::giveBack(
    std::unique_ptr<DuplicatesHeapsPartnerCounts> counts) const {
    std::lock_guard lock(countsMutex);
    spareCounts.push_back(std::move(counts));
}

DuplicatesHeaps::PartnerIndex::PartnerIndex(const DuplicatesHeaps::FoldersData& foldersData) {
    folders.reserve(foldersData.size());
    std::size_t copies = 0;
    for (const auto& [path, folder] : foldersData)
        copies += folder->getItems().size();
    nodes.reserve(foldersData.size());
    slotShift = 64;
    std::size_t tableSize = 1;
    while (tableSize < foldersData.size() * 2) {
        tableSize *= 2;
        --slotShift;
    }
    slotTable.assign(tableSize, {nullptr, kNoSlot});
    for (const auto& [path, folder] : foldersData) {
        for (std::size_t at = slotHash(folder.get());; at = (at + 1) & (tableSize - 1)) {
            if (!slotTable[at].first) {
                slotTable[at] = {folder.get(), uint32_t(folders.size())};
                break;
            }
        }
        folders.push_back(folder);
        Node node;
        node.id = folder->getID();
        node.node = folder->getFolderSystemItem();
        if (node.node) {
            node.inPackage = node.node->isInPackage();
            node.carriesCopy = node.node->getDuplicateItem() != nullptr;
        }
        nodes.push_back(node);
    }
    // Each slot's place in increasing folder number.
    {
        std::vector<uint32_t> byNumber(nodes.size());
        for (uint32_t slot = 0; slot < byNumber.size(); ++slot)
            byNumber[slot] = slot;
        std::sort(byNumber.begin(), byNumber.end(), [this](uint32_t a, uint32_t b) {
            return nodes[a].id != nodes[b].id ? nodes[a].id < nodes[b].id : a < b;
        });
        rankOf.assign(nodes.size(), 0);
        for (uint32_t rank = 0; rank < byNumber.size(); ++rank)
            rankOf[byNumber[rank]] = rank;
        slotsByNumber = std::move(byNumber);
        numbersInOrder.reserve(slotsByNumber.size());
        for (const uint32_t slot : slotsByNumber)
            numbersInOrder.push_back(nodes[slot].id);
    }
    for (uint32_t slot = 0; slot < nodes.size(); ++slot) {
        if (nodes[slot].node)
            slotsByFolder.push_back(slot);
    }
    std::sort(slotsByFolder.begin(), slotsByFolder.end(), [this](uint32_t a, uint32_t b) {
        return std::less<const FolderSystemItem*>()(nodes[a].node, nodes[b].node);
    });
    // The runs, one per group in address order, so that a pair names its group by run. A
    // folder's groups are those of its copies (the two sets change together), and reading
    // them touches no copy; the list is let go of at its tight size before the pairs take
    // their room.
    // A thousand copies of one folder list the same groups a thousand times: the list is
    // sorted and made unique in place. A set of the groups seen took a node per group, small
    // blocks the allocator kept as its own after the index went, at the top of a large
    // scan's memory.
    const auto makeRuns = [this](const auto& groupsOfFolder) {
        std::vector<const DuplicatesGroup*> all;
        for (const auto& folder : folders)
            groupsOfFolder(*folder, all);
        std::sort(all.begin(), all.end(), groupBefore);
        all.erase(std::unique(all.begin(), all.end()), all.end());
        groups.assign(all.begin(), all.end());
    };
    makeRuns([](const HeapsFolderData& folder, std::vector<const DuplicatesGroup*>& out) {
        for (const auto& group : folder.getGroups().items())
            out.push_back(group.get());
    });
    // The pairs are placed straight in run order, and within a run in increasing slot: the
    // run of every copy is read first with the count of each run, then each copy takes the
    // next place of its run. One list at its exact size: a list by copy sorted into a second
    // one held both at once, at the top of the scan's memory. A folder's copies in the same
    // group are merged after.
    const auto makeMembers = [this, copies] {
        copyRuns.clear();
        copyRuns.reserve(copies);
        copyStarts.assign(1, 0);
        std::vector<uint32_t> placeOfRun(groups.size() + 1, 0);
        for (uint32_t slot = 0; slot < folders.size(); ++slot) {
            for (const auto& copy : folders[slot]->getItems().items()) {
                const std::shared_ptr<DuplicatesGroup> group =
                    copy ? copy->getGroup() : std::shared_ptr<DuplicatesGroup>();
                if (!group) {
                    copyRuns.push_back(kNoRun);
                    continue;
                }
                const std::size_t run = runOfGroup(group.get());
                if (run == groups.size())
                    return false;
                ++placeOfRun[run + 1];
                copyRuns.push_back(uint32_t(run));
            }
            copyStarts.push_back(uint32_t(copyRuns.size()));
        }
        for (std::size_t run = 0; run < groups.size(); ++run)
            placeOfRun[run + 1] += placeOfRun[run];
        members.assign(placeOfRun.back(), Member{});
        for (uint32_t slot = 0; slot < folders.size(); ++slot) {
            // The copies in the order their runs were read in.
            const uint32_t* run = copyRuns.data() + copyStarts[slot];
            for (const auto& copy : folders[slot]->getItems().items()) {
                if (*run != kNoRun)
                    members[placeOfRun[*run]++] = Member{copy->getFileItemSize(), slot, *run};
                ++run;
            }
        }
        return true;
    };
    if (!makeMembers()) {
        // A copy whose group its folder does not list: the runs are read from the copies
        // themselves instead.
        makeRuns([](const HeapsFolderData& folder, std::vector<const DuplicatesGroup*>& out) {
            for (const auto& copy : folder.getItems().items()) {
                if (const std::shared_ptr<DuplicatesGroup> group =
                        copy ? copy->getGroup() : nullptr)
                    out.push_back(group.get());
            }
        });
        makeMembers();
    }
    held = std::make_shared<const Hold>(folders);
    learned.reserve(groups.size());
    for (const DuplicatesGroup* group : groups)
        learned.push_back(DuplicatesHeaps::isLearnedGroup(*group));
    std::size_t kept = 0;
    for (std::size_t at = 0; at < members.size(); ++at) {
        if (kept != 0 && members[kept - 1].run == members[at].run &&
            members[kept - 1].slot == members[at].slot) {
            members[kept - 1].size += members[at].size;
            continue;
        }
        members[kept++] = members[at];
    }
    members.resize(kept);
    // A group a folder lists without a copy of it there has an empty run.
    runStarts.assign(groups.size() + 1, 0);
    for (const Member& member : members)
        ++runStarts[member.run + 1];
    for (std::size_t run = 0; run < groups.size(); ++run)
        runStarts[run + 1] += runStarts[run];

    shareStarts.assign(folders.size() + 1, 0);
    for (const Member& member : members)
        ++shareStarts[member.slot + 1];
    for (std::size_t slot = 0; slot < folders.size(); ++slot)
        shareStarts[slot + 1] += shareStarts[slot];
    shares.resize(members.size());
    std::vector<uint32_t> next(shareStarts.begin(), shareStarts.end() - 1);
    for (std::size_t at = 0; at < members.size(); ++at)
        shares[next[members[at].slot]++] = uint32_t(at);
}

std::size_t DuplicatesHeaps::PartnerIndex::slotHash(const HeapsFolderData* folder) const {
    return slotShift >= 64
               ? 0
               : std::size_t((reinterpret_cast<std::uintptr_t>(folder) * 0x9E3779B97F4A7C15ULL) >>
                             slotShift);
}

uint32_t DuplicatesHeaps::PartnerIndex::slotOf(const HeapsFolderData* folder) const {
    if (!folder)
        return kNoSlot;
    const std::size_t mask = slotTable.size() - 1;
    for (std::size_t at = slotHash(folder);; at = (at + 1) & mask) {
        if (slotTable[at].first == folder)
            return slotTable[at].second;
        if (!slotTable[at].first)
            return kNoSlot;
    }
}

bool DuplicatesHeaps::PartnerIndex::canMakeHeap(uint32_t a, uint32_t b) const {
    const Node& first = nodes[a];
    const Node& second = nodes[b];
    if (a == b || !first.node || !second.node || first.node == second.node || first.inPackage ||
        second.inPackage)
        return false;
    // Only folders that both carry a copy can be copies of each other.
    return !(first.carriesCopy && second.carriesCopy) ||
           DuplicatesHeap::canMakeHeap(folders[a].get(), folders[b].get());
}

std::span<const DuplicatesHeaps::PartnerIndex::Member>
DuplicatesHeaps::PartnerIndex::membersOf(const DuplicatesGroup* group) const {
    const std::size_t run = runOfGroup(group);
    if (run == groups.size())
        return {};
    return membersOfRun(run);
}

std::size_t DuplicatesHeaps::PartnerIndex::runOfGroup(const DuplicatesGroup* group) const {
    const auto found = std::lower_bound(groups.begin(), groups.end(), group, groupBefore);
    return found != groups.end() && *found == group ? std::size_t(found - groups.begin())
                                                    : groups.size();
}

std::shared_ptr<HeapsGroup>
DuplicatesHeaps::buildHeapsGroupFromIndex(const std::shared_ptr<HeapsFolderData>& folder,
                                          const PartnerIndex& index,
                                          const HeapsGroup* earlier) const {
    std::unique_ptr<DuplicatesHeapsPartnerCounts> lent = index.borrowCounts();
    DuplicatesHeapsPartnerCounts& counts = *lent;
    auto heapsGroup = std::make_shared<HeapsGroup>(folder);
    const uint32_t self = index.slotOf(folder.get());
    counts.begin(index.folders.size());
    const uint32_t now = counts.current;

    // The folder's runs (its shares stand in increasing run) and its size in them.
    counts.runs.clear();
    uint64_t ownSize = 0;
    for (const uint32_t at : index.sharesOf(self)) {
        counts.runs.push_back(index.members[at].run);
        ownSize += index.members[at].size;
    }
    // What the folder shares with every folder holding a copy of one of its groups, itself
    // among them, unless the counts of an earlier folder of the same runs serve. A thousand
    // similar folders of twenty files each make thirty thousand steps a folder, so a step
    // only adds (a slot's counts are zero until touched, and zeroed again before a count).
    if (!counts.countsServeAlike || counts.countedRuns != counts.runs) {
        DuplicatesHeapsPartnerCounts::Shared* const shared = counts.shared.data();
        for (const uint32_t slot : counts.touched)
            shared[slot] = {};
        counts.touched.clear();
        for (const uint32_t at : index.sharesOf(self)) {
            const PartnerIndex::Member& share = index.members[at];
            for (const PartnerIndex::Member& member : index.runOf(share)) {
                DuplicatesHeapsPartnerCounts::Shared& with = shared[member.slot];
                if (with.count == 0)
                    counts.touched.push_back(member.slot);
                ++with.count;
                with.mine += share.size;
                with.theirs += member.size;
            }
        }
        const std::size_t all = counts.runs.size();
        counts.countsServeAlike =
            std::all_of(counts.touched.begin(), counts.touched.end(), [&](uint32_t slot) {
                return shared[slot].count < 2 || shared[slot].count == all;
            });
        counts.countedRuns = counts.runs;
    }
    // The folder's own slot is among those touched when it has runs.
    const std::size_t touchedPartners = counts.touched.size() - (counts.runs.empty() ? 0 : 1);
    bool anyHeap = false;
    // The folder's heaps are made in one list, each handed out through the list, which holds
    // every folder of the index: a folder of a thousand similar copies has a thousand heaps,
    // made on several threads at once, and an allocation of each and counts of its folders
    // (taken by every thread at once for the same folders) were most of the cost of making
    // them. A heap in the list points at its folders without counts of its own, the list's
    // hold keeping them; it is reserved before the first heap is made and never grows past
    // it (that would move the heaps handed out).
    struct HeapList {
        std::shared_ptr<const PartnerIndex::Hold> folders;
        std::vector<DuplicatesHeap> heaps;
    };
    const auto made = std::make_shared<HeapList>();
    made->folders = index.held;
    const auto makeHeap = [&](uint32_t slot) -> std::shared_ptr<DuplicatesHeap> {
        const DuplicatesHeapsPartnerCounts::Shared& with = counts.shared[slot];
        if (!index.isHeapWithDuplicateFolder(self, slot)) {
            counts.inHeap[slot] = now;
            anyHeap = true;
        }
        // A slot of counts that serve alike shares every run of the folder (or fewer than two,
        // and makes no heap).
        const uint64_t mine = counts.countsServeAlike ? ownSize : with.mine;
        const uint64_t halfSize = (mine + with.theirs) >> 1;
        if (made->heaps.size() == made->heaps.capacity())
            return std::make_shared<DuplicatesHeap>(folder, index.folders[slot], with.count,
                                                    halfSize);
        const std::shared_ptr<void> uncounted;
        made->heaps.emplace_back(
            std::shared_ptr<HeapsFolderData>(uncounted, folder.get()),
            std::shared_ptr<HeapsFolderData>(uncounted, index.folders[slot].get()), with.count,
            halfSize);
        return {made, &made->heaps.back()};
    };
    // With `inOrderLater`, the partner's folder is left to addFoldersInOrder().
    const auto addMade = [&](uint32_t slot, bool inOrderLater) {
        const PartnerIndex::Node& partner = index.nodes[slot];
        heapsGroup->addHeapWithFacts(makeHeap(slot), partner.id,
                                     inOrderLater ? nullptr : partner.node,
                                     index.isHeapWithDuplicateFolder(self, slot));
    };
    // The folders of the partners marked in `chosen` and added without them, in the order the
    // heaps group keeps them, for a folder with partners among a good part of all folders.
    const auto addFoldersInOrder = [&] {
        for (const uint32_t slot : index.slotsByFolder) {
            if (counts.chosen[slot] == now && !index.isHeapWithDuplicateFolder(self, slot))
                heapsGroup->addSecondFolder(index.nodes[slot].node);
        }
    };
    const auto canPair = [&](uint32_t slot) {
        return counts.shared[slot].count >= 2 && index.canMakeHeap(self, slot);
    };
    const std::size_t walkShare = s_walkShare.load(std::memory_order_relaxed);
    const auto manyOf = [&](std::size_t partners) {
        return walkShare != 0 && partners * walkShare >= index.slotsByNumber.size();
    };
    bool partnersInIndex = true;
    if (earlier) {
        // Only the earlier partners, each as its earlier heap holds it; a partner that has
        // left the path map since is compared on its own, as before the index.
        const std::size_t earlierHeaps = earlier->getCountOfHeapsInGroup() +
                                         earlier->getAllSubHeapsWithDuplicatesFolder().size();
        const bool inOrderLater = manyOf(earlierHeaps);
        const auto again = [&](const DuplicatesHeap& heap, uint32_t slot) {
            if (slot == PartnerIndex::kNoSlot) {
                partnersInIndex = false;
                heapsGroup->addHeap(
                    DuplicatesHeap::buildHeapWithFolder(folder, heap.getSecondHeapsFolderData()));
            } else if (canPair(slot)) {
                addMade(slot, inOrderLater);
                counts.chosen[slot] = now;
            }
        };
        heapsGroup->reserveHeaps(earlier->getCountOfHeapsInGroup());
        made->heaps.reserve(earlierHeaps);
        // The earlier partners stand in increasing number, as the index's folders do in
        // numbersInOrder, and a number names one folder data: for a folder with partners among
        // a good part of all folders the two lists are walked side by side, rather than each
        // heap read for its folder and that looked up.
        std::size_t next = 0;
        for (const auto& [number, heap] : earlier->getSubHeapsByPartner()) {
            if (!inOrderLater) {
                again(*heap, index.slotOf(heap->secondFolderData()));
                continue;
            }
            const std::vector<uint64_t>& numbers = index.numbersInOrder;
            while (next < numbers.size() && numbers[next] < number)
                ++next;
            again(*heap, next < numbers.size() && numbers[next] == number
                             ? index.slotsByNumber[next]
                             : PartnerIndex::kNoSlot);
        }
        for (const auto& heap : earlier->getAllSubHeapsWithDuplicatesFolder())
            again(*heap, index.slotOf(heap->secondFolderData()));
        if (inOrderLater)
            addFoldersInOrder();
    } else {
        // The candidate partners: the folders of the copies of the folder's learned groups.
        // When those groups are among the folder's runs and the counts serve alike, every slot
        // that can pair shares all of the runs and is one: nothing need be marked.
        counts.learnedRuns.clear();
        for (const auto& group : folder->getGroups().items()) {
            const std::size_t run = group ? index.runOfGroup(group.get()) : index.groups.size();
            if (run != index.groups.size() && index.learned[run])
                counts.learnedRuns.push_back(uint32_t(run));
        }
        std::sort(counts.learnedRuns.begin(), counts.learnedRuns.end());
        const bool allCandidates =
            counts.countsServeAlike && !counts.learnedRuns.empty() &&
            std::includes(counts.runs.begin(), counts.runs.end(), counts.learnedRuns.begin(),
                          counts.learnedRuns.end());
        if (!allCandidates) {
            for (const uint32_t run : counts.learnedRuns) {
                for (const PartnerIndex::Member& member : index.membersOfRun(run))
                    counts.candidate[member.slot] = now;
            }
        }
        // In increasing folder number, as the heaps group keeps them: sorted as plain numbers
        // (the rank of the number, then the slot), not through the folders; or, for a folder
        // that shares groups with a good part of all folders (one of many backups of the same
        // folder), marked and taken by walking every folder in that order.
        std::vector<uint64_t> partners;
        const bool walkAll = manyOf(touchedPartners);
        for (const uint32_t slot : counts.touched) {
            if ((allCandidates || counts.candidate[slot] == now) && canPair(slot))
                partners.push_back(uint64_t(index.rankOf[slot]) << 32 | slot);
        }
        heapsGroup->reserveHeaps(partners.size());
        made->heaps.reserve(partners.size());
        if (walkAll) {
            for (const uint64_t partner : partners)
                counts.chosen[uint32_t(partner)] = now;
            for (const uint32_t slot : index.slotsByNumber) {
                if (counts.chosen[slot] == now)
                    addMade(slot, true);
            }
            addFoldersInOrder();
        } else {
            std::sort(partners.begin(), partners.end());
            for (const uint64_t partner : partners)
                addMade(uint32_t(partner), false);
        }
    }
    if (anyHeap) {
        // The folder's copies in the groups it shares with a partner of a heap. Its shares
        // stand in increasing run, so those runs are listed in order and each copy's run is
        // looked up by halving: a mark per run of the whole result, on every validating
        // thread, held a few megabytes at the end of a large scan.
        counts.sharedRuns.clear();
        for (const uint32_t at : index.sharesOf(self)) {
            const PartnerIndex::Member& share = index.members[at];
            for (const PartnerIndex::Member& member : index.runOf(share)) {
                if (member.slot != self && counts.inHeap[member.slot] == now) {
                    counts.sharedRuns.push_back(share.run);
                    break;
                }
            }
        }
        const auto& items = folder->getItems().items();
        const std::span<const uint32_t> runs = index.copyRunsOf(self);
        OrderedSet<DuplicateItem> copies;
        for (std::size_t at = 0; at < items.size() && at < runs.size(); ++at) {
            if (items[at] && runs[at] != PartnerIndex::kNoRun &&
                std::binary_search(counts.sharedRuns.begin(), counts.sharedRuns.end(), runs[at]))
                copies.add(items[at]);
        }
        heapsGroup->addItemsInMainFolderThatParticipateInHeaps(copies);
    }
    index.giveBack(std::move(lent));
    if (partnersInIndex)
        heapsGroup->setPartnersAmong(index.held);
    heapsGroup->finishAdding();
    return heapsGroup;
}

void DuplicatesHeaps::setValidationConcurrency(unsigned threads, std::size_t sliceFolders,
                                               std::size_t walkShare) {
    s_threads = threads;
    s_sliceFolders = std::max<std::size_t>(1, sliceFolders);
    s_walkShare = walkShare;
}

void DuplicatesHeaps::prepareForSharedReads() {
    for (auto& [path, folder] : m_arrFoldersData)
        folder->prepareForSharedReads();
    // The fast path reads the partners as the earlier heaps hold them, which may have left
    // the path map since; those in it are readied above, and looked up in the index rather
    // than readied again for each heap (a folder of a thousand similar copies is the partner
    // of a million heaps).
    if (!m_arrHeapsGroups || !m_pPartnerIndex)
        return;
    // Gathered on the pool (a read of every earlier heap), readied here. The heaps of a group
    // whose partners are all among the folders of an earlier index, every one of which is in
    // this one, need not be read.
    std::vector<std::pair<const HeapsGroup::Folders*, bool>> indexedHolds;
    const auto allIndexed = [&](const HeapsGroup::Folders* hold) {
        for (const auto& [known, indexed] : indexedHolds) {
            if (known == hold)
                return indexed;
        }
        const bool indexed = std::all_of(hold->begin(), hold->end(), [&](const auto& folder) {
            return m_pPartnerIndex->slotOf(folder.get()) != PartnerIndex::kNoSlot;
        });
        indexedHolds.emplace_back(hold, indexed);
        return indexed;
    };
    std::vector<const HeapsGroup*> earlier;
    earlier.reserve(m_arrHeapsGroups->size());
    for (const auto& [id, heapsGroup] : *m_arrHeapsGroups) {
        const auto& among = heapsGroup->getPartnersAmong();
        if (!among || !allIndexed(among.get()))
            earlier.push_back(heapsGroup.get());
    }
    std::mutex gathering;
    std::vector<HeapsFolderData*> outside;
    forEachFolderInSlices(earlier.size(), [&](std::size_t at) {
        const auto gather = [&](const DuplicatesHeap& heap) {
            HeapsFolderData* partner = heap.secondFolderData();
            if (partner && m_pPartnerIndex->slotOf(partner) == PartnerIndex::kNoSlot) {
                std::lock_guard lock(gathering);
                outside.push_back(partner);
            }
        };
        for (const auto& [partner, heap] : earlier[at]->getSubHeapsByPartner())
            gather(*heap);
        for (const auto& heap : earlier[at]->getAllSubHeapsWithDuplicatesFolder())
            gather(*heap);
    });
    std::sort(outside.begin(), outside.end());
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    for (HeapsFolderData* partner : outside)
        partner->prepareForSharedReads();
}

void DuplicatesHeaps::removeNotValidPathsWithListener(HeapsValidateProgressListener* listener) {
    for (const QByteArray& path : allPaths()) {
        const std::shared_ptr<HeapsFolderData> folder = m_arrFoldersData[path];
        if (!hasTwoLearnedGroups(*folder))
            removeFolderDataWithPath(path);
        if (listener)
            listener->onHeapsCheckedFolders(1);
    }
}

void DuplicatesHeaps::validateEmptyDataAfterRemoveWithListener(
    HeapsValidateProgressListener* listener, std::vector<std::shared_ptr<HeapsGroup>>* retired) {
    removeNotValidPathsWithListener(listener);
    restoreAllHiddenFolderDatas();
    const std::vector<QByteArray> paths = allPaths();
    // Read again on this thread: the sets it makes are kept, and here they take the room the
    // old ones leave.
    updateDataOfFolders(paths);
    m_bNeedRecalculateTotalHeapsSize = true;
    forgetParticipation();

    // Every folder's heaps depend only on what is read here and nothing changes it until the
    // loop ends: they are built on the pool, a wave of folders at a time, and taken in path
    // order as the serial loop would, so that the reports, a cancellation and the result are
    // the same. The calling thread takes slices too, so the wave ends even on a busy pool.
    // The index reads the folders of the path map on this thread, before any is shared.
    m_pPartnerIndex = std::make_unique<PartnerIndex>(m_arrFoldersData);
    prepareForSharedReads();
    const std::size_t wave = validationWaveFolders();
    struct Built {
        // Null when the folder's heaps group would not be kept.
        std::shared_ptr<HeapsGroup> heapsGroup;
        uint64_t participatingSize = 0;
    };
    std::vector<Built> built;

    std::unordered_map<uint64_t, std::shared_ptr<HeapsGroup>> heapsGroups;
    const float count = float(paths.size());
    float index = 0;
    uint64_t runningSize = 0;
    bool canceled = false;
    for (std::size_t begin = 0; begin < paths.size() && !canceled; begin += wave) {
        const std::size_t end = std::min(paths.size(), begin + wave);
        if (listener && listener->isHeapsValidationCanceled())
            break;
        built.assign(end - begin, Built{});
        forEachFolderInSlices(end - begin, [&](std::size_t at) {
            const auto found = m_arrFoldersData.find(paths[begin + at]);
            if (found == m_arrFoldersData.end())
                return;
            std::shared_ptr<HeapsGroup> heapsGroup = buildHeapsGroupOfFolder(found->second);
            Built& result = built[at];
            for (const auto& copy :
                 heapsGroup->getItemsInMainFolderThatParticipateInHeaps().items()) {
                if (!copy->hasAssociatedDuplicateFolder())
                    result.participatingSize += copy->getFileItemSize();
            }
            if (heapsGroup->isCanBeUsedForFastRecalculation())
                result.heapsGroup = std::move(heapsGroup);
        });
        for (std::size_t at = begin; at < end; ++at) {
            // Asked before every folder but the first of a wave, which was asked above.
            if (at != begin && listener && listener->isHeapsValidationCanceled()) {
                canceled = true;
                break;
            }
            index += 1;
            const auto found = m_arrFoldersData.find(paths[at]);
            if (found != m_arrFoldersData.end()) {
                Built& result = built[at - begin];
                runningSize += result.participatingSize;
                if (runningSize != 0)
                    notifyListener(listener, runningSize, index / count * 0.5f + 0.5f, false);
                if (result.heapsGroup)
                    heapsGroups.emplace(found->second->getID(), std::move(result.heapsGroup));
            }
            if (listener)
                listener->onHeapsCheckedFolders(1);
        }
    }
    // The heaps groups not kept are let go of here rather than one by one above.
    built = {};
    m_pPartnerIndex.reset();
    if (retired && m_arrHeapsGroups) {
        for (auto& [id, earlier] : *m_arrHeapsGroups)
            retired->push_back(std::move(earlier));
    }
    m_arrHeapsGroups = std::move(heapsGroups);

    for (const QByteArray& path : allPaths()) {
        const std::shared_ptr<HeapsFolderData> folder = m_arrFoldersData[path];
        const auto heapsGroup = m_arrHeapsGroups->find(folder->getID());
        if (heapsGroup == m_arrHeapsGroups->end())
            removeFolderDataWithPath(path);
        else if (heapsGroup->second->getCountOfHeapsInGroup() == 0)
            moveToHiddenFolderDataWithPath(path);
    }
    m_bNeedRecalculateTotalHeapsSize = true;
    forgetParticipation();
    // Gathered here, on the validating thread, so that the first look at the totals from
    // the interface finds them ready.
    recalculateHeapsInfo();
    notifyListener(listener, runningSize, 1.0f, true);
}

void DuplicatesHeaps::notifyListener(HeapsValidateProgressListener* listener, uint64_t size,
                                     float progress, bool forced) {
    if (!listener)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!forced && m_pLastNotificationDate &&
        now - *m_pLastNotificationDate <= kNotificationInterval)
        return;
    m_pLastNotificationDate = now;
    listener->onHeapsSizeChanged(size, progress);
}
