/*
 * Runs the identical-folder stage as a chain of groups. setWithFoldersTreeInfoOfFolders picks
 * candidates level by level. findFoldersDuplicatesInRoots groups them by size and descendant
 * count, keeps groups of two or more and orders them. processNextSimpleGroup then hands one group
 * at a time to a FolderSeparatorForContainer, and that separator's onFinishFolderSeparator call
 * starts the next group, so groups never run side by side. Cancellation or the automatic time
 * budget ends the chain early. Progress is posted to the listener on the main queue, and the
 * container is handed over once at the end.
 */
#include "Scanner/DuplicatesFolderFilter.h"

#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Scanner/DuplicatesFolderFilterListener.h"
#include "Scanner/FolderSeparator.h"
#include "Scanner/ScanClock.h"
#include "Walker/ExcludeChecker.h"
#include "Walker/FolderDescriptors.h"

#include <algorithm>
#include <limits>

namespace {

// The automatic mode's limit in seconds. Once the stage has run longer than this,
// processNextSimpleGroup cancels, and progress is elapsed time over this value, e.g. 15 s gives
// 0.5.
constexpr double kAutomaticBudgetSeconds = 30.0;

int64_t nowNanoseconds() {
    return ScanClock::nowNanoseconds();
}

} // namespace

// The all-ones value selects automatic mode with a threshold of 0. Any other value is the
// threshold itself, e.g. 1048576 drops candidate folders whose logical size is under that many
// bytes.
DuplicatesFolderFilter::DuplicatesFolderFilter(std::shared_ptr<DuplicatesContainer> container,
                                               uint64_t minimalFileSize)
    : m_pContainer(std::move(container)),
      m_bAutoDefineMinimalFileSize(minimalFileSize == std::numeric_limits<uint64_t>::max()),
      m_nMinimalFileSize(m_bAutoDefineMinimalFileSize ? 0 : minimalFileSize) {}

void DuplicatesFolderFilter::setListener(std::weak_ptr<DuplicatesFolderFilterListener> listener) {
    m_pListener = std::move(listener);
}

double DuplicatesFolderFilter::getSearchDuplicatesDuration() const {
    // Zero means not started yet; findFoldersDuplicatesInRoots stores the start just before the
    // first group is taken.
    const int64_t start = m_pStartDate.load();
    if (start == 0)
        return 0;
    return double(nowNanoseconds() - start) / 1e9;
}

std::vector<FolderSystemItem*>
DuplicatesFolderFilter::setWithFoldersTreeInfoOfFolders(const std::vector<FolderSystemItem*>& roots,
                                                        bool includeHidden) {
    std::vector<FolderSystemItem*> candidates;
    const auto excludeChecker = m_pContainer ? m_pContainer->getExcludeChecker() : nullptr;
    // Breadth-first walk: each pass gathers the subfolders of the current level into the next one,
    // until a level is empty. A folder rejected by one of the four checks below is not descended
    // into. Candidates, non-candidates and excluded folders that still hold non-excluded places
    // are all descended into, so a candidate's subfolders can be candidates too.
    std::vector<FolderSystemItem*> level = roots;
    while (!level.empty()) {
        std::vector<FolderSystemItem*> next;
        for (FolderSystemItem* folder : level) {
            if (folder->isCheckedForDuplicates())
                continue;
            if (!includeHidden && folder->isTopHiddenFlag())
                continue;
            if (folder->isInPackage())
                continue;
            // A negative size is rejected before the unsigned cast, so it cannot wrap round to a
            // huge value and pass the threshold.
            if (folder->logicalSize() < 0 || uint64_t(folder->logicalSize()) < m_nMinimalFileSize)
                continue;
            if (excludeChecker && excludeChecker->isFileItemExcluded(folder)) {
                // A folder of the runtime state on the way to the desktop's mounts of the
                // user's disks is no candidate, but the folders on those disks are.
                QByteArray path = folder->path();
                if (!path.endsWith('/'))
                    path.append('/');
                if (!excludeChecker->holdsPlacesNotExcluded(path))
                    continue;
            } else if (SimpleFolderInfo(folder).isCanBeDuplicate()) {
                candidates.push_back(folder);
            } else {
                // Marking the folder checked makes the first test of this loop skip it on a later
                // walk, yet its subfolders are still visited below.
                folder->setIsCheckedForDuplicates(true);
            }
            for (FileSystemItem* child : folder->childrenArray()) {
                if (FolderSystemItem* sub = child->asFolder())
                    next.push_back(sub);
            }
        }
        level = std::move(next);
    }
    return candidates;
}

void DuplicatesFolderFilter::findFoldersDuplicatesInRoots(
    const std::vector<FolderSystemItem*>& roots, bool includeHidden) {
    // Descendant counts are refreshed first because the grouping keys on them.
    for (FolderSystemItem* root : roots)
        root->recalculateCountOfDeepChildren();
    SimpleFolderInfo::Groups groups;
    for (auto& group : SimpleFolderInfo::GroupFoldersBySizeAndChildrenCount(
             setWithFoldersTreeInfoOfFolders(roots, includeHidden))) {
        // A group of one has nothing to match, so its folder is marked checked and left out.
        if (group.size() >= 2)
            groups.push_back(std::move(group));
        else
            group.front()->setIsCheckedForDuplicates(true);
    }
    // In automatic mode the groups run from biggest to smallest, so the time budget cuts off the
    // small ones; otherwise they run from smallest to biggest.
    m_arrGroupedSimpleFoldersInfo =
        m_bAutoDefineMinimalFileSize
            ? SimpleFolderInfo::SortedGroupsBySizeFromBigToSmall(groups)
            : SimpleFolderInfo::SortedGroupsBySizeFromSmallToBig(std::move(groups));
    m_pStartDate.store(nowNanoseconds());
    m_nNextProcessedSimpleFolderInfoIndex = 0;
    // Descriptors are opened only when there is a group to compare;
    // onCompleteFilteringDuplicatesFolders releases them.
    if (!m_arrGroupedSimpleFoldersInfo.empty())
        m_pFolderDescriptors = FolderDescriptors::forCompare();
    // With no groups this goes straight to completion, so the listener is still told.
    processNextSimpleGroup();
}

void DuplicatesFolderFilter::stop() {
    // The flag alone stops new groups from starting. The running group ends through the stop
    // queued below, and its finish call then leads to completion.
    m_bIsCanceled.store(true);
    // The current separation is replaced on the separators' queue; stop it there.
    auto self = shared_from_this();
    // Capturing self keeps the filter alive until the queued task runs.
    FolderSeparator::workingQueue().async([self] {
        if (self->m_pFolderSeparatorForContainer)
            self->m_pFolderSeparatorForContainer->stop();
    });
}

void DuplicatesFolderFilter::processNextSimpleGroup() {
    // The budget is checked only between groups, so one long group can run past it.
    if (m_bAutoDefineMinimalFileSize && getSearchDuplicatesDuration() > kAutomaticBudgetSeconds)
        m_bIsCanceled.store(true);
    if (!m_bIsCanceled.load() &&
        m_nNextProcessedSimpleFolderInfoIndex < m_arrGroupedSimpleFoldersInfo.size()) {
        // Progress is sent before the index advances. With 5 groups, the send before the third
        // group shows 2/5 = 0.4.
        updateDuplicatesFoldersCountAndSendContainerForUpdate(true);
        const SimpleFolderInfo::Group group =
            m_arrGroupedSimpleFoldersInfo[m_nNextProcessedSimpleFolderInfoIndex++];
        // The previous group's last count is added to the total before the new separator starts
        // reporting from zero.
        m_nTotalCheckedFolders += m_nCurrentCheckedFolders;
        m_nCurrentCheckedFolders = 0;
        m_pFolderSeparatorForContainer = std::make_shared<FolderSeparatorForContainer>();
        m_pFolderSeparatorForContainer->useFolderDescriptors(m_pFolderDescriptors);
        m_pFolderSeparatorForContainer->separateItemsToContainerWithListener(group, m_pContainer,
                                                                             shared_from_this());
        return;
    }
    // Completion runs at most once, however often this point is reached after the groups run out.
    if (m_bIsFinished)
        return;
    m_bIsFinished = true;
    onCompleteFilteringDuplicatesFolders();
}

void DuplicatesFolderFilter::updateCountOfCheckedFolders(uint64_t count) {
    m_nCurrentCheckedFolders = count;
    updateDuplicatesFoldersCountAndSendContainerForUpdate(false);
}

void DuplicatesFolderFilter::onFinishFolderSeparator(
    FolderSeparatorForContainer* separator, const FolderSets& /*result*/,
    const std::shared_ptr<DuplicatesContainer>& /*container*/) {
    // Reports from a separator that is no longer current are ignored, so each group advances the
    // chain once.
    if (separator != m_pFolderSeparatorForContainer.get())
        return;
    m_pFolderSeparatorForContainer.reset();
    processNextSimpleGroup();
}

void DuplicatesFolderFilter::onCompleteFilteringDuplicatesFolders() {
    if (m_pContainer) {
        const DuplicateItem::FolderHints folders(m_pFolderDescriptors.get());
        m_pContainer->removeDuplicatesGroupsThatFullyInDuplicatesFoldersOrReturnItBack();
    }
    m_pFolderDescriptors.reset();
    // A last update with category sizes, sent while the filter still holds the container.
    updateDuplicatesFoldersCountAndSendContainerForUpdate(true);
    const auto listener = m_pListener.lock();
    // Without a live listener or a container nothing is posted, and the filter keeps its
    // container.
    if (!listener || !m_pContainer)
        return;
    std::shared_ptr<DuplicatesContainer> container = std::move(m_pContainer);
    m_pContainer.reset();
    // The listener is locked and captured strongly, so it stays alive until the call runs.
    Dispatch::globalQueue().async([listener, container] {
        listener->onDuplicatedFolderFilteringCompleteWithContainer(container);
    });
}

void DuplicatesFolderFilter::updateDuplicatesFoldersCountAndSendContainerForUpdate(
    bool withContainer) {
    // Folders of finished groups plus the running group's latest report.
    const uint64_t checked = m_nTotalCheckedFolders + m_nCurrentCheckedFolders;
    uint64_t totalSize = 0;
    FileCategorySizes typedSizes{};
    if (m_pContainer) {
        if (const auto folders = m_pContainer->getCategoryWithType(DuplicatesCategoryTypeFolder))
            totalSize = folders->getTotalSize();
        for (int type = 0; type < DuplicatesCategoryTypes::kFileCount; ++type) {
            if (const auto category = m_pContainer->getCategoryWithType(type))
                typedSizes[size_t(type)] = category->getTotalSize();
        }
    }
    float progress = 0;
    // Automatic mode measures time, e.g. 12 s of 30 gives 0.4. Fixed mode measures groups started
    // over all groups. Both are capped at 1.
    if (m_bAutoDefineMinimalFileSize)
        progress = float(getSearchDuplicatesDuration() / kAutomaticBudgetSeconds);
    else if (!m_arrGroupedSimpleFoldersInfo.empty())
        progress = float(m_nNextProcessedSimpleFolderInfoIndex) /
                   float(m_arrGroupedSimpleFoldersInfo.size());
    progress = std::min(progress, 1.0f);
    const std::weak_ptr<DuplicatesFolderFilterListener> weak = m_pListener;
    if (weak.expired())
        return;
    // Only copied values are captured, so the main thread reads no filter or container state. The
    // listener is checked again there because it may be gone by then.
    Dispatch::mainQueue().async([weak, totalSize, progress, checked, typedSizes, withContainer] {
        const auto listener = weak.lock();
        if (!listener)
            return;
        listener->onFoundDuplicatesFoldersWithTotalSize(totalSize, progress, checked);
        if (withContainer)
            listener->onUpdateSizesUsingContainer(typedSizes);
    });
}
