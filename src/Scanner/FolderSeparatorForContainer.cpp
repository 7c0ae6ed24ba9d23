/*
 * Runs one folder separation and writes its findings into a duplicates container. Equal items
 * reported along the way go to the small-duplicates category as groups of two or more. Each
 * non-empty set of identical folders becomes a group, and the listener gets the sets once.
 * Progress counts reach the listener only when it supplies an interval, and only after that
 * interval has passed since the start. useFolderDescriptors must come before the separation
 * starts, or the separator gets no descriptors.
 */
#include "Scanner/FolderSeparatorForContainer.h"

#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Scanner/FolderSeparator.h"
#include "Walker/FolderDescriptors.h"

void FolderSeparatorForContainer::separateItemsToContainerWithListener(
    std::vector<FolderSystemItem*> folders, std::shared_ptr<DuplicatesContainer> container,
    std::shared_ptr<FolderSeparatorForContainerListener> listener) {
    m_pContainer = std::move(container);
    m_pListener = std::move(listener);
    m_nCountOfCheckedItems = 0;
    m_pTimeBeforeUpdate.reset();
    if (m_pListener) {
        if (const std::optional<double> interval = m_pListener->getUpdateTimeInterval()) {
            m_pTimeBeforeUpdate = std::chrono::steady_clock::now();
            // The interval is stored negated and negated again when read: 0.5 is stored as -0.5,
            // so reports begin once more than 0.5 s has elapsed.
            m_pUpdateTimeInterval = -*interval;
        }
    }
    m_pSeparator = FolderSeparator::create();
    m_pSeparator->useFolderDescriptors(m_pFolders);
    // The separator gets only a weak reference, so this object must be owned by a shared_ptr while
    // it runs.
    m_pSeparator->separateItemsWithDelegate(std::move(folders), weak_from_this());
}

void FolderSeparatorForContainer::stop() {
    // The separator field is written on the separators' queue; read it there too.
    auto self = shared_from_this();
    FolderSeparator::workingQueue().async([self] {
        if (self->m_pSeparator)
            self->m_pSeparator->stop();
    });
}

void FolderSeparatorForContainer::useFolderDescriptors(std::shared_ptr<FolderDescriptors> folders) {
    m_pFolders = std::move(folders);
}

void FolderSeparatorForContainer::onProcessedItemsCount(uint64_t count) {
    m_nCountOfCheckedItems = count;
    notifyListenerThatChangedCountOfCheckedFoldersForced(false);
}

void FolderSeparatorForContainer::notifyListenerThatChangedCountOfCheckedFoldersForced(
    bool forced) {
    // Without a listener or an interval nothing is reported, not even the forced final count.
    if (!m_pListener || !m_pTimeBeforeUpdate)
        return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *m_pTimeBeforeUpdate)
            .count();
    if (forced || elapsed > -m_pUpdateTimeInterval)
        m_pListener->updateCountOfCheckedFolders(m_nCountOfCheckedItems);
}

void FolderSeparatorForContainer::processIndermediateItemsWithSameHash(
    const ItemsWithSameHash& items) {
    if (!m_pContainer)
        return;
    const auto& smallCategory = m_pContainer->getSmallDuplicatesCategory();
    if (!smallCategory)
        return;
    const DuplicateItem::FolderHints folders(m_pFolders.get());
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        // A single item has nothing equal to it, so it makes no group.
        if (it.value().size() < 2)
            continue;
        smallCategory->addGroupWithItems(
            QList<FileSystemItem*>(it.value().begin(), it.value().end()));
    }
}

void FolderSeparatorForContainer::onFinishSeparateFolderItems(
    const std::optional<FolderSets>& result, FolderSeparator* /*separator*/) {
    // The final count goes out regardless of the interval, before the results.
    notifyListenerThatChangedCountOfCheckedFoldersForced(true);
    m_pSeparator.reset();
    // A stopped separation has no result and reports empty sets.
    const FolderSets sets = result.value_or(FolderSets{});
    if (m_pContainer) {
        const DuplicateItem::FolderHints folders(m_pFolders.get());
        for (const auto& set : sets) {
            if (set.empty())
                continue;
            m_pContainer->addGroupWithItems(QList<FileSystemItem*>(set.begin(), set.end()));
        }
    }
    // The fields are emptied before the call, so a separation started from the callback keeps its
    // own listener and container.
    std::shared_ptr<FolderSeparatorForContainerListener> listener = std::move(m_pListener);
    std::shared_ptr<DuplicatesContainer> container = std::move(m_pContainer);
    m_pListener.reset();
    m_pContainer.reset();
    if (listener)
        listener->onFinishFolderSeparator(this, sets, container);
}
