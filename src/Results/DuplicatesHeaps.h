#pragma once

#include "Results/OrderedSet.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class DuplicateItem;
class DuplicatesContainer;
class DuplicatesGroup;
class FileSystemItem;
class HeapsFolderData;
class HeapsGroup;
class HeapsValidateProgressListener;

// The heaps of similar folders of one result container: pairs of folders that directly hold
// copies of at least two common duplicate groups. It learns every group of the typed
// categories as it joins or leaves, keeps one HeapsFolderData per folder that directly holds
// copies, builds the heaps per folder (HeapsGroup) when the result is validated, and offers
// the totals. The small-items pass that the scan runs at its end over these folders is the
// scanner's SmallItemsPass. Its sources: DuplicatesHeaps.cpp (the index),
// DuplicatesHeapsValidation.cpp, DuplicatesHeapsTotals.cpp.
//
// Owned by its container. No locks: the scan's stages change it one at a time, the main
// thread afterwards. Size reports to a validation listener arrive on the main queue.
class DuplicatesHeaps final {
public:
    // The folder data by folder path. Each entry keeps its path's hash (libstdc++ keeps it
    // when the hasher is not declared noexcept), the same hash std::hash gives, so the table
    // is laid out and walked in the same order: a copy's folder is looked up for every copy
    // of every group that joins, and without it each lookup hashed the paths of the entries
    // it passed and compared whole paths that differ only near their ends.
    struct FolderPathHash {
        // Not noexcept, on purpose (see above).
        std::size_t operator()(const QByteArray& path) const {
            return std::hash<QByteArray>{}(path);
        }
    };
    using FoldersData =
        std::unordered_map<QByteArray, std::shared_ptr<HeapsFolderData>, FolderPathHash>;

    DuplicatesHeaps();
    ~DuplicatesHeaps();
    DuplicatesHeaps(const DuplicatesHeaps&) = delete;
    DuplicatesHeaps& operator=(const DuplicatesHeaps&) = delete;

    // Reads again the folder data of each path.
    void updateDataOfFolders(const std::vector<QByteArray>& paths);
    // The distinct parent folder paths of the group's copies.
    static std::vector<QByteArray> getAllFoldersOfGroup(const DuplicatesGroup& group);
    // Sent by the container for every group of a typed category as it joins or leaves.
    void addGroup(const std::shared_ptr<DuplicatesGroup>& group);
    void removeGroup(const std::shared_ptr<DuplicatesGroup>& group);
    // A copy is about to leave its group (removed or excluded) while the group stays: its
    // folder lets go of it, and of the group when no other copy of the group lies there.
    void copyWillLeaveGroup(const DuplicateItem& copy, const DuplicatesGroup& group);
    // A copy joined a group of a typed category that was already there (another name of a
    // file that left it): its folder takes it in.
    void copyDidJoinGroup(const std::shared_ptr<DuplicateItem>& copy);

    // The paths of the folders holding copies of the folder's groups (its own included).
    std::vector<QByteArray>
    getPossibleHeapsIntersectionPathsForFolder(const HeapsFolderData& folder) const;
    std::shared_ptr<HeapsGroup>
    createHeapsGroupOfFolder(const std::shared_ptr<HeapsFolderData>& folder);

    // How validation spreads the folders over the pool: `threads` at most (0: as many as
    // the machine has, up to eight; 1: all on the calling thread), in slices of
    // `sliceFolders` folders. A folder whose groups reach at least one in `walkShare` of all
    // folders takes its partners by walking every folder in number order rather than by
    // sorting them (0: none does). The result is the same either way; for tests and
    // benchmarks.
    static constexpr std::size_t kDefaultWalkShare = 8;
    static void setValidationConcurrency(unsigned threads, std::size_t sliceFolders,
                                         std::size_t walkShare = kDefaultWalkShare);
    // What that setting comes to: the threads, the folders of a slice, and the folders of a
    // wave (what one round on the pool takes before its results are filed in order).
    static unsigned validationThreads();
    static std::size_t validationSliceFolders();
    static std::size_t validationWaveFolders();
    // Runs `work` with every index below `count` as that setting spreads them over the pool,
    // and returns when all have run. The calling thread takes slices too.
    static void forEachFolderInSlices(std::size_t count,
                                      const std::function<void(std::size_t)>& work);

    // Rebuilds every heap, synchronously. `listener` may be null; it is called on the
    // validating thread (see HeapsValidateProgressListener). With `retired`, the heaps it
    // replaces go there instead of being destroyed at once: they may hold the last hold on
    // a great many removed copies, which the caller can then let go of a few at a time.
    void validateEmptyDataAfterRemoveWithListener(
        HeapsValidateProgressListener* listener,
        std::vector<std::shared_ptr<HeapsGroup>>* retired = nullptr);

    void recalculateHeapsInfo();
    // The estimate gathered while groups joined, never less than the last computed total.
    uint64_t getPossibleHeapsSize() const;
    uint64_t getTotalHeapsSize();
    // Bar sizes over the heaps; each out-parameter is filled only when given.
    void calculateTotalGreenSize(uint64_t* green, uint64_t* blue, uint64_t* red) const;

    const FoldersData& getAllFoldersData() const { return m_arrFoldersData; }
    // Null before the first validation and for an unknown path.
    std::shared_ptr<HeapsGroup> buildHeapsGroupForFolderWithPath(const QByteArray& path) const;
    std::shared_ptr<HeapsGroup> getHeapsGroupForFolderData(const HeapsFolderData& folder) const;

    // The small-items pass's gathering. These two are written beside the rest of that pass,
    // in Scanner/SmallItemsPass.cpp, so the whole pass reads in one place.
    // Key (a size and an extension, or a size and a descendant count) to the nodes under it.
    using ItemsByKey = std::map<QString, std::vector<FileSystemItem*>>;
    // Fills `files` and `folders` with the sets of small items of the heaps' folders worth
    // comparing again, empties the container's small-duplicates category and regroups what
    // needs no new comparison. `isContainerChanged` (when given) answers whether that
    // category held any copy. Runs on the calling thread, spread over the pool as the
    // validation is (setValidationConcurrency).
    void getSmallFilesThatNeedToBeCheckedForBetterHeaps(ItemsByKey& files, ItemsByKey& folders,
                                                        DuplicatesContainer& container,
                                                        bool withHiddenFolders,
                                                        bool* isContainerChanged) const;
    // Stores under each key of `smallItems` worth a comparison its set joined by the same
    // key's set of `smallDuplicates`, whose nodes are unchecked to be compared again.
    static void fillResultDict(ItemsByKey& result, const ItemsByKey& smallItems,
                               const ItemsByKey& smallDuplicates);

private:
    struct Participation;
    struct PartnerIndex;

    // createHeapsGroupOfFolder without changing anything: safe on several threads at once
    // after prepareForSharedReads() while nothing else changes the heaps or the groups.
    std::shared_ptr<HeapsGroup>
    buildHeapsGroupOfFolder(const std::shared_ptr<HeapsFolderData>& folder) const;
    // The same from the partner index of a validation: the partners and what each pair
    // shares are counted in one pass over the copies of the folder's groups. With `earlier`
    // (the folder's heaps group of the last validation), only its partners are taken again.
    std::shared_ptr<HeapsGroup>
    buildHeapsGroupFromIndex(const std::shared_ptr<HeapsFolderData>& folder,
                             const PartnerIndex& index, const HeapsGroup* earlier = nullptr) const;
    // Calls `visit` with the folder data of each candidate partner path, once each.
    void forEachCandidatePartner(
        const HeapsFolderData& folder,
        const std::function<void(const std::shared_ptr<HeapsFolderData>&)>& visit) const;
    void prepareForSharedReads();
    void removeNotValidPathsWithListener(HeapsValidateProgressListener* listener);
    void removeFolderDataWithPath(const QByteArray& path);
    // addGroup's step for one copy.
    void addCopy(const std::shared_ptr<DuplicateItem>& copy);
    // The folder data of `path`, shown or hidden; null for none.
    HeapsFolderData* folderDataWithPath(const QByteArray& path) const;
    // Whether `group` is one the heaps learn, one of a typed category: the groups of a
    // folder's copies that make its heaps possible. They are read from the folder data, whose
    // groups change with them, rather than kept a second time (a scan's folders hold
    // hundreds of thousands of them).
    static bool isLearnedGroup(const DuplicatesGroup& group);
    // Whether the folder holds copies of at least two learned groups.
    static bool hasTwoLearnedGroups(const HeapsFolderData& folder);
    void moveToHiddenFolderDataWithPath(const QByteArray& path);
    void restoreAllHiddenFolderDatas();
    // Calls `visit` with every copy outside duplicate folders that takes part in a heap of
    // its folder, folder by folder in path order.
    void forEachParticipatingCopy(
        const std::function<void(const std::shared_ptr<DuplicateItem>&)>& visit) const;
    void notifyListener(HeapsValidateProgressListener* listener, uint64_t size, float progress,
                        bool forced);
    std::vector<QByteArray> allPaths() const;
    // The participating copies by group, built again when the heaps or any group's copies
    // changed since the last build; forgets the old one first.
    const Participation& participation() const;
    void forgetParticipation();

    FoldersData m_arrFoldersData;
    FoldersData m_arrHiddenFoldersData;
    std::optional<std::unordered_map<uint64_t, std::shared_ptr<HeapsGroup>>> m_arrHeapsGroups;
    bool m_bNeedRecalculateTotalHeapsSize = true;
    // What the bar totals need of the participating copies, gathered once per change of the
    // heaps or of the groups' copies instead of on every selection change (a walk over
    // every copy of a large result would take the main thread a second).
    mutable std::unique_ptr<Participation> m_pParticipation;
    // Which folders hold copies of which group, for the heaps built from scratch; only
    // while a validation runs.
    std::unique_ptr<PartnerIndex> m_pPartnerIndex;
    uint64_t m_nPossibleHeapsSize = 0;
    uint64_t m_nTotalHeapsSize = 0;
    std::optional<std::chrono::steady_clock::time_point> m_pLastNotificationDate;
};
