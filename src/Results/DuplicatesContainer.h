#pragma once

#include "DuplicateItem.h"
#include "DuplicatesCategoryListener.h"
#include "FileTree/DuplicatesCategoryType.h"
#include "FileTree/RenewedChangeTime.h"
#include "FileTree/UnreadableItems.h"
#include "OrderedSet.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DuplicateItem;
class DuplicatesCategory;
class DuplicatesGroup;
class DuplicatesHeaps;
class ExcludeChecker;
class FileSystemItem;
class HeapsValidateProgressListener;
class ScanTree;

// The result of one scan: the scanned roots, the duplicate groups sorted into seven typed
// categories (pictures, movies, music, documents, archives, others, folders), a hidden
// category for groups whose every copy lies inside duplicate folders, a small-duplicates
// category for same-content sets met while folders are compared (emptied when the scan ends),
// the list of all groups of the typed categories, the heaps of similar folders when asked for,
// and the exclusion checker of the moment the scan started.
//
// Ownership: made only through create(), held with std::shared_ptr (the size filter, then the
// scan controller, then the result manager). It owns its categories, which own their groups.
// Holding the roots keeps their scanned tree alive for the life of the result.
//
// No locks: one scan stage at a time fills it while the scan runs, the main thread changes it
// afterwards. The data-changed notification is always posted on the main queue.
class DuplicatesContainer final : public DuplicatesCategoryListener,
                                  public std::enable_shared_from_this<DuplicatesContainer> {
public:
    // initWithHeaps:. With heaps, the container keeps the heaps of similar folders up to date
    // with the groups of its typed categories. |excludeChecker| is the scan's exclusion check,
    // made by whoever starts the scan from the settings of the moment (none: nothing is
    // excluded).
    static std::shared_ptr<DuplicatesContainer>
    create(bool withHeaps, std::shared_ptr<ExcludeChecker> excludeChecker = nullptr);
    ~DuplicatesContainer() override;
    DuplicatesContainer(const DuplicatesContainer&) = delete;
    DuplicatesContainer& operator=(const DuplicatesContainer&) = delete;

    // Replaces the roots (and holds their trees).
    void saveRoots(const QList<FileSystemItem*>& roots);
    const QList<FileSystemItem*>& getRoots() const { return m_arrRoots; }
    // The folders the scan could not read (wholly or in part), as its walk counted them; 0
    // before the roots are saved.
    uint64_t getCountOfUnreadableFolders() const;
    // The folders and files the scan could not read, with the first few named.
    UnreadableItems getUnreadableItems() const;
    // The chosen folders of the scan that lie in places the skip lists exclude, not walked.
    std::vector<QByteArray> getSkippedFolders() const;
    // The chosen folders walked in part only, the rest left out by the skip lists.
    std::vector<QByteArray> getPartlySkippedFolders() const;

    // The nodes that stand for `path`: every root at or under it, or the one node inside a
    // root that the path names. Empty when there is none. A final "/" makes no difference.
    QList<FileSystemItem*> findSystemItemWithPath(const QByteArray& path) const;

    const std::shared_ptr<DuplicatesCategory>& getHiddenCategoryOfDuplicates() const {
        return m_pHiddenCategoryOfDuplicates;
    }
    const std::shared_ptr<DuplicatesCategory>& getSmallDuplicatesCategory() const {
        return m_pSmallDuplicatesCategory;
    }
    const std::shared_ptr<ExcludeChecker>& getExcludeChecker() const { return m_pExcludeChecker; }
    // Null when the container has no heaps.
    const std::shared_ptr<DuplicatesHeaps>& getHeaps() const { return m_pHeaps; }
    bool isMadeWithHeaps() const { return m_bWithHeaps; }

    // Routes a set of identical items to the typed category of the first item's type
    // (folders that are not packages: 6). Fewer than two items, or a type without category,
    // make no group.
    std::shared_ptr<DuplicatesGroup> addGroupWithItems(const QList<FileSystemItem*>& items);

    // The typed category of a type of the categories' table; null for anything else, -1
    // included.
    std::shared_ptr<DuplicatesCategory> getCategoryWithType(int type) const;
    // The typed categories (in the table's order) followed by the hidden category.
    using CategoriesArray =
        std::array<std::shared_ptr<DuplicatesCategory>, DuplicatesCategoryTypes::kCount + 1>;
    const CategoriesArray& getCategories() const { return m_arrCategories; }

    // Every group that currently belongs to a typed category, in the order they joined. The
    // list itself, valid until the groups change.
    const std::vector<std::shared_ptr<DuplicatesGroup>>& getAllFilesGroups() const {
        return m_arrAllFilesGroups.items();
    }

    uint64_t getAllFilesSize() const;
    // The copies a removal run is to remove: every selected copy that has no associated
    // duplicate folder (the folder takes those with it), typed categories then the hidden one.
    std::vector<std::shared_ptr<DuplicateItem>> buildRemoveList() const;
    uint64_t getItemsCountInRemoveList() const;
    // What removing the remove list would free (of the typed categories): each file once,
    // and nothing of a file that keeps a name the selection leaves (a hard link elsewhere).
    // Main thread.
    uint64_t getRemoveListTotalSize() const;

    // Takes removed or excluded copies out of their groups and their nodes out of the tree.
    // Groups that fall below two copies stay until the next clean-up. A file with several
    // names (hard links) whose name in a group leaves while another of its names stays, the
    // same file on disk, keeps its place in the group under that name, as a new scan would
    // show it (DuplicatesContainerNames.cpp).
    void removeDuplicateItemsFromLogicalStructure(
        const std::vector<std::shared_ptr<DuplicateItem>>& items);
    // The removal of `removed` (a file, or a folder and what it holds) by this application
    // moved the change times of files that keep other names, and nothing else of them
    // (`renewed`): the copies in the result that are names of those files and recorded them
    // as the removal's check saw them take the new change times, so that a later run takes
    // or keeps them as the files the scan compared. Called before `removed` leaves the result
    // (a name taking its place in its group takes over what it recorded). Main thread
    // (DuplicatesContainerNames.cpp).
    // The result also keeps every renewal (RenewedChangeTimes: one chain per file) for the
    // next runs, whose folder copies may hold other names of those files.
    void renewChangeTimes(const DuplicateItem& removed,
                          const std::vector<RenewedChangeTime>& renewed);
    // The renewals of this result's removals so far, sorted by file. Main thread.
    const std::vector<RenewedChangeTime>& getRenewedFiles() const { return m_renewedFiles; }

    // The clean-up after a scan, a removal or an exclusion: empty groups go, hidden groups
    // that no longer lie wholly inside duplicate folders come back, groups that now do are
    // hidden, the heaps are validated; then "DuplicatesContainerDataChangedNotification" is
    // queued on the main queue, once, whether or not anything changed.
    void validateEmptyDataAfterRemoveWithListener(HeapsValidateProgressListener* listener);
    // The same clean-up as a job of short steps, for the main thread when it must stay
    // responsive over hundreds of thousands of groups: each call does a little and answers
    // false once the clean-up is complete. The job holds the container. The heaps, when
    // the container has them, are validated in one step.
    std::function<bool()>
    validateEmptyDataAfterRemoveInSteps(HeapsValidateProgressListener* listener);

    // Removes the groups with fewer than two copies; answers how many (0 for no category).
    int removeEmptyGroupsFromCategoryWithType(int type);
    int removeEmptyGroupsFromCategory(const std::shared_ptr<DuplicatesCategory>& category);
    // The clean-up without heaps and notification: empty groups, restore, hide.
    void removeDuplicatesGroupsThatFullyInDuplicatesFoldersOrReturnItBack();
    void restoreDuplicatesGroupsThatNotFullyInDuplicatesFolders(
        const std::vector<std::shared_ptr<DuplicatesGroup>>& groups);
    void removeDuplicatesGroupsThatFullyInDuplicatesFolders(
        const std::vector<std::shared_ptr<DuplicatesGroup>>& groups);

    // DuplicatesCategoryListener, for the typed categories.
    std::shared_ptr<DuplicatesContainer> getContainer() const override;
    void onGroupAddedToCategory(const std::shared_ptr<DuplicatesGroup>& group,
                                const std::shared_ptr<DuplicatesCategory>& category) override;
    void
    onGroupWillRemovedFromCategory(const std::shared_ptr<DuplicatesGroup>& group,
                                   const std::shared_ptr<DuplicatesCategory>& category) override;
    void
    onGroupDidRemovedFromCategory(const std::shared_ptr<DuplicatesGroup>& group,
                                  const std::shared_ptr<DuplicatesCategory>& category) override;

    DuplicatesContainer(bool withHeaps, std::shared_ptr<ExcludeChecker> excludeChecker);

private:
    class Cleanup;

    // A name standing for a file in a group, leaving while another name of the file stays.
    struct NameSuccession {
        // The leaving name, whose copy (the one it carries when the successor joins: a group
        // may be remade meanwhile) finds the group.
        FileSystemItem* name = nullptr;
        FileSystemItem* successor = nullptr;
        // What the successor records: the file as the leaving name recorded it, in the folder
        // the walk read the successor in.
        DuplicateItem::ScannedIdentity file;
    };
    // The names of files with several names that leave the tree with `node`: each is
    // forgotten as a name of its file, and where it stood for a file in a group, the
    // answer names the other name that takes its place there. Reads the tree only.
    // `staying` gets the names of those files that stay.
    std::vector<NameSuccession> takeLeavingNames(FileSystemItem* node,
                                                 std::vector<FileSystemItem*>* staying);
    // The groups of the copies at or above `names` count again what their removal would
    // free: another name of a file went, which may now be freed with them.
    static void recountGroupsHolding(const std::vector<FileSystemItem*>& names);
    // Each successor joins the group of the name it follows, while that name is still in it:
    // the group never falls below the copies a new scan finds, so it is neither dropped nor
    // dissolved on the way.
    void giveGroupsToSuccessors(const std::vector<NameSuccession>& successions);
    // The clean-up's first step. Folders may be alike only through names of one file (a
    // hard link in each): once that file has no copy left, no folder holding one of its
    // names is a copy any more, as a new scan would find. The file groups (hidden ones too)
    // down to one copy; none while no tree has met another name of a file.
    std::vector<std::shared_ptr<DuplicatesGroup>> fileGroupsLeftWithOneCopy() const;
    // The folder copies above each name of the one file left in `group` leave their groups.
    void dropFolderCopiesHoldingUniqueFile(const DuplicatesGroup& group);

    // One group of the clean-up: back to its typed category when it no longer lies wholly
    // inside duplicate folders; into the hidden category when it now does.
    void restoreGroupIfNotFullyInDuplicatesFolders(const std::shared_ptr<DuplicatesGroup>& group);
    void hideGroupIfFullyInDuplicatesFolders(const std::shared_ptr<DuplicatesGroup>& group);

    QList<FileSystemItem*> m_arrRoots;
    std::vector<std::shared_ptr<ScanTree>> m_rootTrees;
    CategoriesArray m_arrCategories;
    OrderedSet<DuplicatesGroup> m_arrAllFilesGroups;
    std::shared_ptr<DuplicatesHeaps> m_pHeaps;
    std::shared_ptr<DuplicatesCategory> m_pHiddenCategoryOfDuplicates;
    std::shared_ptr<DuplicatesCategory> m_pSmallDuplicatesCategory;
    std::shared_ptr<ExcludeChecker> m_pExcludeChecker;
    std::vector<RenewedChangeTime> m_renewedFiles;
    // The bytes of files with several names that the categories' selected sizes count more
    // often than a removal of the selection frees them, and the change of the groups they
    // were worked out at (DuplicatesGroup::changeClock() + 1; 0: never).
    mutable std::uint64_t m_selectedNamesOvercount = 0;
    mutable std::uint64_t m_selectedNamesOvercountAt = 0;
    std::uint64_t selectedNamesOvercount() const;
    bool m_bWithHeaps;
};
