#pragma once

#include "Results/DuplicatesHeaps.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DuplicatesContainer;
class FileSeparatorForContainer;
class FileSeparatorForContainerListener;
class FileSystemItem;
class FolderSeparatorForContainer;
class FolderSeparatorForContainerListener;

// The small-items pass of the end of a scan, both its halves: gathering from the heaps' folders
// the small files and folders worth comparing again (with the copies of the small-duplicates
// category, which it empties), then comparing them one set at a time, files first, each set
// through a separator that reports to the scanner. The scanner repeats it with the heaps'
// validation until nothing changes.
//
// One per scanner. The stages run the comparison one step at a time, but stop() comes from
// the main thread, hence the lock around the sets and the running separator.
class SmallItemsPass final {
public:
    using ItemsByKey = DuplicatesHeaps::ItemsByKey;

    SmallItemsPass() = default;
    SmallItemsPass(const SmallItemsPass&) = delete;
    SmallItemsPass& operator=(const SmallItemsPass&) = delete;

    // Drops a map in which no key holds two or more items: nothing in it can be compared.
    static void dropIfNothingToCompare(std::optional<ItemsByKey>& map);

    // The sets to compare from now on (either may be none).
    void setItemsToCompare(std::optional<ItemsByKey> files, std::optional<ItemsByKey> folders);
    // Starts comparing the next set of two or more items, files first, with the listener of
    // its kind told when it ends. Answers false, and forgets the sets, when none is left or
    // `isStopped` answers true (asked under the lock, so a stop never misses a separator).
    bool separateNextAdditionalSmallItemsToContainer(
        const std::shared_ptr<DuplicatesContainer>& container,
        const std::shared_ptr<FileSeparatorForContainerListener>& fileListener,
        const std::shared_ptr<FolderSeparatorForContainerListener>& folderListener,
        const std::function<bool()>& isStopped);
    // Whether `separator` is the running one; it no longer is afterwards. A report from a
    // separator that is not (one stopped and replaced) is to be ignored.
    bool finishFileSeparator(const FileSeparatorForContainer* separator);
    bool finishFolderSeparator(const FolderSeparatorForContainer* separator);
    // Stops the running separator, which still reports. Any thread.
    void stop();

private:
    // The first key holding two or more items; forgets the map when there is none.
    static std::optional<QString> getNextKeyForGroups(std::optional<ItemsByKey>& groups);
    void separateItemsGroupWithKey(
        const QString& key, ItemsByKey& groups, bool isFolders,
        const std::shared_ptr<DuplicatesContainer>& container,
        const std::shared_ptr<FileSeparatorForContainerListener>& fileListener,
        const std::shared_ptr<FolderSeparatorForContainerListener>& folderListener);

    std::mutex m_mutex;
    std::optional<ItemsByKey> m_smallFiles;
    std::optional<ItemsByKey> m_smallFolders;
    std::shared_ptr<FileSeparatorForContainer> m_pCurrentFileSeparator;
    std::shared_ptr<FolderSeparatorForContainer> m_pCurrentFolderSeparator;
};
