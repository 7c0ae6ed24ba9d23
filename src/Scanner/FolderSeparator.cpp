/*
 * Drives folder separation as a series of steps on the shared serial queue. Each step does one of
 * three things. It may finish, when stopped, when fewer than two folders remain, or when nothing
 * is left to compare so all folders are identical. It may split the set into sub-separators when
 * signatures differ. Or it may compare the next size bucket of unchecked children: files through a
 * FileSeparator, subfolders through a nested FolderSeparator. Each result returns through
 * onDigestResult or onFinishSeparateFolderItems, which update the signatures and run the next
 * step. Sub-separator results are gathered until the last one reports, and notifyDelegate posts
 * the single final report.
 */
#include "Scanner/FolderSeparator.h"

#include "FileTree/FolderSystemItem.h"
#include "Platform/Dispatch.h"
#include "Scanner/FolderDuplicatesInfo.h"
#include "Scanner/SameFileFilter.h"

std::shared_ptr<FolderSeparator> FolderSeparator::create() {
    // Makes sure the queue exists before this separator first posts to it.
    workingQueue();
    // The private Token lets only create() build a separator, so each one is owned by a
    // shared_ptr, which shared_from_this and weak_from_this need.
    return std::make_shared<FolderSeparator>(Token{});
}

FolderSeparator::FolderSeparator(Token) {}

FolderSeparator::~FolderSeparator() = default;

Dispatch::SerialQueue& FolderSeparator::workingQueue() {
    static Dispatch::SerialQueue* queue = new Dispatch::SerialQueue("folderseparator.working");
    return *queue;
}

void FolderSeparator::useFolderDescriptors(std::shared_ptr<FolderDescriptors> folders) {
    m_folders = std::move(folders);
}

void FolderSeparator::separateItemsWithDelegate(std::vector<FolderSystemItem*> folders,
                                                std::weak_ptr<FolderSeparatorDelegate> delegate) {
    auto self = shared_from_this();
    workingQueue().async([self, folders = std::move(folders), delegate]() mutable {
        self->m_nTotalProcessedItems = 0;
        self->m_nCurrentProcessedItemsInFolders = 0;
        std::vector<FileSystemItem*> nodes(folders.begin(), folders.end());
        for (FileSystemItem* same : SameFileFilter::removeSameFiles(nodes, self->m_folders.get()))
            same->setIsCheckedForDuplicates(true);
        std::vector<FolderSystemItem*> kept;
        InfoMap infos;
        for (FileSystemItem* node : nodes) {
            FolderSystemItem* folder = node->asFolder();
            kept.push_back(folder);
            // Signatures are built once here; later steps update them in place instead of
            // rebuilding them.
            infos.emplace(folder, std::make_shared<FolderDuplicatesInfo>(folder));
        }
        self->separateFoldersInfos(std::move(infos), std::move(kept), delegate);
    });
}

void FolderSeparator::separateFoldersInfos(InfoMap infos, std::vector<FolderSystemItem*> folders,
                                           std::weak_ptr<FolderSeparatorDelegate> delegate) {
    m_arrFoldersItems = std::move(folders);
    m_arrFoldersInfos = std::move(infos);
    m_pDelegate = std::move(delegate);
    continueFolderSeparation();
}

void FolderSeparator::stop() {
    m_bIsCanceled.store(true);
    auto self = shared_from_this();
    workingQueue().async([self] {
        for (const auto& [raw, sub] : self->m_arrSubSeparators)
            sub->stop();
        if (self->m_pFileSeparator)
            self->m_pFileSeparator->stop();
        if (self->m_pFolderSeparator)
            self->m_pFolderSeparator->stop();
    });
}

void FolderSeparator::continueFolderSeparation() {
    // Cancellation is checked first, so a stopped separator ends at its next step without starting
    // another comparison.
    if (m_bIsCanceled.load()) {
        notifyDelegateThatSeparationDoneBecauseStopped();
        return;
    }
    // A lone folder has nothing to match. It counts as one processed item and ends with no result,
    // its folder marked checked.
    if (m_arrFoldersItems.size() < 2) {
        m_nTotalProcessedItems += 1;
        notifyDelegateAboutProgress();
        notifyDelegateThatSeparationDoneBecauseOnlyOneLeft();
        return;
    }
    // A non-zero index means the signatures already disagree. For signatures A, A, B, A the index
    // is 2, the first sub-group is {0,1}, folder 3 joins it and folder 2 stands alone: {0,1,3} and
    // {2}.
    if (const size_t begin = getSeparationBeginIndex()) {
        const auto subGroups = getArrayWithFolderInfosSubGroupsWithFirstGroupLen(begin);
        std::vector<std::pair<std::shared_ptr<FolderSeparator>, std::vector<FolderSystemItem*>>>
            started;
        for (const auto& subGroup : subGroups) {
            InfoMap infos;
            for (FolderSystemItem* folder : subGroup)
                infos.emplace(folder, m_arrFoldersInfos[folder]);
            m_nTotalProcessedItems += m_nCurrentProcessedItemsInFolders;
            m_nCurrentProcessedItemsInFolders = 0;
            auto sub = FolderSeparator::create();
            sub->m_folders = m_folders;
            // The parent owns each sub-separator until it reports; the raw pointer is the key the
            // sub-separator is found by when it does.
            m_arrSubSeparators.emplace(sub.get(), sub);
            sub->separateFoldersInfos(std::move(infos), subGroup, weak_from_this());
        }
        // After the split this separator holds no folders; it ends only when its last
        // sub-separator reports.
        m_arrFoldersItems.clear();
        m_arrFoldersInfos.clear();
        return;
    }
    // Children are bucketed once, on the first step that finds every signature in agreement.
    if (!m_bIsPrepared)
        prepareToCheckGroupedBySizeFileItems();
    // Files are compared before subfolders, one size bucket per step, smallest size first because
    // std::map keeps its keys in ascending order.
    if (!m_arrFileItemsGroupedBySize.empty()) {
        separateGroupedFileItems();
        return;
    }
    if (!m_arrFolderItemsGroupedBySize.empty()) {
        separateGroupedFolderItems();
        return;
    }
    // Every bucket was compared without the signatures parting, so the remaining folders form one
    // set of identical folders.
    m_nTotalProcessedItems += m_arrFoldersItems.size();
    notifyDelegateAboutProgress();
    notifyDelegateThatSeparationDoneBecauseFoldersAreDuplicates();
}

void FolderSeparator::prepareToCheckGroupedBySizeFileItems() {
    m_bIsPrepared = true;
    for (FolderSystemItem* folder : m_arrFoldersItems) {
        for (FileSystemItem* child : folder->childrenArray()) {
            // Children already marked checked are not compared again; the rest are keyed by
            // logical size, subfolders and files in separate tables.
            if (child->isCheckedForDuplicates())
                continue;
            auto& table =
                child->isDir() ? m_arrFolderItemsGroupedBySize : m_arrFileItemsGroupedBySize;
            table[child->logicalSize()].push_back(child);
        }
    }
}

size_t FolderSeparator::getSeparationBeginIndex() const {
    for (size_t i = 1; i < m_arrFoldersItems.size(); ++i) {
        const auto& previous = m_arrFoldersInfos.at(m_arrFoldersItems[i - 1]);
        const auto& current = m_arrFoldersInfos.at(m_arrFoldersItems[i]);
        // Only neighbours are compared; if every neighbouring pair agrees, the whole set counts as
        // alike.
        if (!current->isEqualToFolderInfo(*previous))
            return i;
    }
    return 0;
}

std::vector<std::vector<FolderSystemItem*>>
FolderSeparator::getArrayWithFolderInfosSubGroupsWithFirstGroupLen(size_t firstGroupLength) const {
    std::vector<std::vector<FolderSystemItem*>> groups;
    groups.emplace_back(m_arrFoldersItems.begin(),
                        m_arrFoldersItems.begin() + std::ptrdiff_t(firstGroupLength));
    for (size_t i = firstGroupLength; i < m_arrFoldersItems.size(); ++i) {
        FolderSystemItem* folder = m_arrFoldersItems[i];
        const auto& info = m_arrFoldersInfos.at(folder);
        bool placed = false;
        for (auto& group : groups) {
            // Each folder is compared with the first member of each group in turn and joins the
            // first group that matches; otherwise it starts a new group.
            if (info->isEqualToFolderInfo(*m_arrFoldersInfos.at(group.front()))) {
                group.push_back(folder);
                placed = true;
                break;
            }
        }
        if (!placed)
            groups.push_back({folder});
    }
    return groups;
}

void FolderSeparator::separateGroupedFileItems() {
    auto first = m_arrFileItemsGroupedBySize.begin();
    // The bucket is taken out of the table but kept until its result arrives, so its items can
    // update the signatures then.
    m_arrFilesThatWasSeparated = std::move(first->second);
    m_arrFileItemsGroupedBySize.erase(first);
    m_pFileSeparator = FileSeparator::create();
    if (m_folders)
        m_pFileSeparator->useFolderDescriptors(m_folders);
    m_pFileSeparator->separateItemsWithListener(
        QList<FileSystemItem*>(m_arrFilesThatWasSeparated.begin(),
                               m_arrFilesThatWasSeparated.end()),
        shared_from_this());
}

void FolderSeparator::separateGroupedFolderItems() {
    auto first = m_arrFolderItemsGroupedBySize.begin();
    m_arrFoldersThatWasSeparated = std::move(first->second);
    m_arrFolderItemsGroupedBySize.erase(first);
    m_nTotalProcessedItems += m_nCurrentProcessedItemsInFolders;
    m_nCurrentProcessedItemsInFolders = 0;
    std::vector<FolderSystemItem*> folders;
    for (FileSystemItem* node : m_arrFoldersThatWasSeparated)
        folders.push_back(node->asFolder());
    m_pFolderSeparator = FolderSeparator::create();
    m_pFolderSeparator->m_folders = m_folders;
    m_pFolderSeparator->separateItemsWithDelegate(std::move(folders), weak_from_this());
}

void FolderSeparator::onFinishSeparateItemsByHash(ItemsByContentHash result) {
    auto self = shared_from_this();
    workingQueue().async(
        [self, result = std::move(result)]() mutable { self->onDigestResult(std::move(result)); });
}

void FolderSeparator::onDigestResult(ItemsByContentHash result) {
    m_pFileSeparator.reset();
    // Hard links and a file reached twice read alike but are one file: never copies.
    for (auto it = result.begin(); it != result.end(); ++it)
        SameFileFilter::removeSameFiles(it.value(), m_folders.get());
    // The compared files are moved out so the list starts empty for the next bucket.
    const std::vector<FileSystemItem*> compared = std::move(m_arrFilesThatWasSeparated);
    m_arrFilesThatWasSeparated.clear();
    processItemsGroupedWithHash(result, compared);
}

void FolderSeparator::processItemsGroupedWithHash(const ItemsWithSameHash& items,
                                                  const std::vector<FileSystemItem*>& compared) {
    notifyDelegateToProcessIntermediateItemsWithSameHash(items);
    // Group counts are cleared and rebuilt from this bucket's items alone, while the unchecked and
    // unique counters keep running. An item whose parent is not one of these folders is skipped.
    if (!compared.empty()) {
        for (const auto& [folder, info] : m_arrFoldersInfos)
            info->resetGroupsInfo();
        for (const FileSystemItem* item : compared) {
            const auto info = m_arrFoldersInfos.find(item->parent());
            if (info != m_arrFoldersInfos.end())
                info->second->updateDataAfterProcessedItem(item);
        }
    }
    // Every comparison, with or without matches, leads to the next step.
    continueFolderSeparation();
}

void FolderSeparator::onProcessedItemsCount(uint64_t count) {
    // A report replaces the in-flight count rather than adding to it: reports of 10 then 25 leave
    // 25, not 35.
    m_nCurrentProcessedItemsInFolders = count;
    notifyDelegateAboutProgress();
}

void FolderSeparator::processIndermediateItemsWithSameHash(const ItemsWithSameHash& items) {
    notifyDelegateToProcessIntermediateItemsWithSameHash(items);
}

void FolderSeparator::onFinishSeparateFolderItems(const std::optional<FolderSets>& result,
                                                  FolderSeparator* separator) {
    if (separator && separator == m_pFolderSeparator.get()) {
        m_pFolderSeparator.reset();
        ItemsWithSameHash byIndex;
        if (result) {
            for (size_t i = 0; i < result->size(); ++i) {
                // Each nested set becomes a group keyed by its index ("0", "1", ...), so
                // subfolders go through the same signature update as files.
                auto& set = byIndex[QString::number(i)];
                for (FolderSystemItem* folder : (*result)[i])
                    set.insert(folder);
            }
        }
        // With no nested result the map stays empty, but the compared subfolders still update the
        // signatures.
        const std::vector<FileSystemItem*> compared = std::move(m_arrFoldersThatWasSeparated);
        m_arrFoldersThatWasSeparated.clear();
        processItemsGroupedWithHash(byIndex, compared);
        return;
    }
    // Otherwise the caller must be a sub-separator; reports from unknown separators are ignored.
    const auto sub = m_arrSubSeparators.find(separator);
    if (sub == m_arrSubSeparators.end())
        return;
    m_arrSubSeparators.erase(sub);
    // Sub-results are appended one after another; a sub-separator ending without sets adds
    // nothing.
    if (result) {
        m_bHasSubSeparatorsResult = true;
        m_arrSubSeparatorsResult.insert(m_arrSubSeparatorsResult.end(), result->begin(),
                                        result->end());
    }
    // Only the last sub-separator to report completes the parent.
    if (m_arrSubSeparators.empty())
        notifyDelegateThatSeparationDoneBecauseSubGroupsAreSeparated();
}

void FolderSeparator::markFoldersAsCheckedForDuplicates() {
    for (FolderSystemItem* folder : m_arrFoldersItems)
        folder->setIsCheckedForDuplicates(true);
}

void FolderSeparator::notifyDelegateAboutProgress() {
    if (const auto delegate = m_pDelegate.lock())
        delegate->onProcessedItemsCount(m_nTotalProcessedItems + m_nCurrentProcessedItemsInFolders);
}

void FolderSeparator::notifyDelegateToProcessIntermediateItemsWithSameHash(
    const ItemsWithSameHash& items) {
    if (const auto delegate = m_pDelegate.lock())
        delegate->processIndermediateItemsWithSameHash(items);
}

void FolderSeparator::notifyDelegate(std::optional<FolderSets> result) {
    // The report is made once. It is posted rather than called, so the delegate runs after the
    // current step returns, and self keeps this separator alive until then.
    if (m_bIsFinished)
        return;
    m_bIsFinished = true;
    auto self = shared_from_this();
    workingQueue().async([self, result = std::move(result)] {
        if (const auto delegate = self->m_pDelegate.lock())
            delegate->onFinishSeparateFolderItems(result, self.get());
    });
}

void FolderSeparator::notifyDelegateThatSeparationDoneBecauseSubGroupsAreSeparated() {
    // A stopped separator, or one whose sub-separators all ended without sets, reports no result.
    if (m_bIsCanceled.load() || !m_bHasSubSeparatorsResult)
        notifyDelegate(std::nullopt);
    else
        notifyDelegate(std::move(m_arrSubSeparatorsResult));
}

void FolderSeparator::notifyDelegateThatSeparationDoneBecauseOnlyOneLeft() {
    markFoldersAsCheckedForDuplicates();
    notifyDelegate(std::nullopt);
}

void FolderSeparator::notifyDelegateThatSeparationDoneBecauseFoldersAreDuplicates() {
    markFoldersAsCheckedForDuplicates();
    notifyDelegate(FolderSets{m_arrFoldersItems});
}

void FolderSeparator::notifyDelegateThatSeparationDoneBecauseStopped() {
    markFoldersAsCheckedForDuplicates();
    notifyDelegate(std::nullopt);
}
