#pragma once

#include "FileTree/UnreadableItems.h"
#include "Results/HeapsValidateProgressListener.h"
#include "Scanner/DuplicatesFilterProgressListener.h"
#include "Scanner/DuplicatesFolderFilterListener.h"
#include "Scanner/FileSeparatorForContainer.h"
#include "Scanner/FolderSeparatorForContainer.h"
#include "Scanner/ScanCounters.h"
#include "Scanner/SmallItemsPass.h"
#include "Walker/CSWalkOperationDelegate.h"
#include "Walker/PWalkerDelegate.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DuplicatesContainer;
class DuplicatesFilter;
class DuplicatesFolderFilter;
class FolderSystemItem;
class FoldersScannerListener;
class OperationQueue;
class ScanTree;
namespace Dispatch {
class SerialQueue;
}

enum FoldersScannerState : int32_t {
    FoldersScannerStateCreated = 0,
    FoldersScannerStateWalking = 1,
    FoldersScannerStateFilteringFiles = 2,
    FoldersScannerStateFilteringFolders = 3,
    FoldersScannerStateValidatingHeaps = 4,
    FoldersScannerStateCheckingSmallItems = 5,
    FoldersScannerStateComplete = 6,
    FoldersScannerStateStopped = 7,
};

// Drives one scan from the folders the user chose to one result container: the walk of
// every top folder (one walk at a time), the size filter, identical-folder detection, the
// validation of the heaps of similar folders and a small-items pass repeated with it until
// nothing changes; then the listener receives the container on the main queue.
//
// Made, configured and started on the main thread, and held (strongly) by its creator; the
// scan screen polls the getters on the main thread while the stages write the counters on
// their own queues, so every counter is atomic. The listener is held weakly. While its size
// filter works, the filter holds the scanner; a stop during the walk lets go of that hold,
// so a stopped scan leaves nothing behind once its creator lets go.
class FoldersScanner final : public CSWalkOperationDelegate,
                             public PWalkerDelegate,
                             public DuplicatesFilterProgressListener,
                             public DuplicatesFolderFilterListener,
                             public HeapsValidateProgressListener,
                             public FileSeparatorForContainerListener,
                             public FolderSeparatorForContainerListener,
                             public std::enable_shared_from_this<FoldersScanner> {
    struct Token {};

public:
    static constexpr uint64_t kAutomaticMinimalFileSize = ~uint64_t(0);

    // initWithFolders:withListener:. The folders are path bytes.
    static std::shared_ptr<FoldersScanner> create(const QList<QByteArray>& folders,
                                                  std::weak_ptr<FoldersScannerListener> listener);
    FoldersScanner(Token, const QList<QByteArray>& folders,
                   std::weak_ptr<FoldersScannerListener> listener);
    ~FoldersScanner() override;
    FoldersScanner(const FoldersScanner&) = delete;
    FoldersScanner& operator=(const FoldersScanner&) = delete;

    // The top folders to walk: each resolved to its real path (so one folder chosen under
    // two names is walked once), repeated ones kept at their first place, and those inside
    // another chosen folder dropped; the order is kept.
    static QList<QByteArray> chooseTopFolders(const QList<QByteArray>& folders);

    void enableSearchDuplicatesFoldersAndSimilars(bool enable);
    void includeHiddenFiles(bool include);
    // Whole-file digests for this scan even when the stored preference does not ask for them
    // (an all-out scan). The scan uses them when either asks. Before the start only.
    void forceFullHashCalculation(bool force);
    void startScanAndUseAutoDefineMinimalFileSize();
    // Starts the scan; only in state 0.
    void startScanAndUseMinimalFileSize(uint64_t minimalFileSize);
    // Stops what the current state runs (see the states above); a stop is never undone.
    void stop();
    // Called on the main thread with each state the scan enters from state 2 on (the scan
    // screen may follow the stages without polling).
    void setStateChangeHandler(std::function<void(FoldersScannerState)> handler);

    FoldersScannerState getCurrentState() const {
        return FoldersScannerState(m_eCurrentState.load());
    }
    // Whether stop() ended the scan early. Stays true once the stopped scan has reported its
    // partial result (the state then reads complete). Any thread.
    bool wasStopped() const { return m_bStopped.load(); }
    const QList<QByteArray>& getFolderArray() const { return m_arrFoldersForScan; }
    // Every file the walk delivered, whether compared or not (the walk's progress).
    uint64_t getCountOfScannedFiles() const { return m_counters.m_nCountOfScannedFiles.load(); }
    // The files the scan compared: those the size filter took (not excluded by extension,
    // not in a hidden folder unless hidden files are scanned, not below the minimal size),
    // less those a stop of the comparison left. Final once the scan has reported; any thread.
    uint64_t getCountOfCheckedFiles() const { return m_counters.m_nCountOfCheckedFiles.load(); }
    // Folders the walk could not read (wholly or in part) so far; any thread.
    uint64_t getCountOfUnreadableFolders() const;
    // The folders and files the scan could not read so far, the first few named; any thread.
    UnreadableItems getUnreadableItems() const;
    // The chosen folders that lie in places the skip lists exclude, which the scan did not
    // walk (path bytes); any thread.
    std::vector<QByteArray> getSkippedFolders() const;
    // The chosen folders the scan walked in part only: the skip lists leave them out but for
    // the desktop's mounts of the user's disks below them (path bytes); any thread.
    std::vector<QByteArray> getPartlySkippedFolders() const;
    uint64_t getCountOfCheckedFolders() const { return m_counters.getCountOfCheckedFolders(); }
    uint64_t getCountOfPossibleDuplicates() const {
        return m_counters.m_nCountOfPossibleDuplicates.load();
    }
    uint64_t getPossibleDuplicatesSizeOfType(int type) const {
        return m_counters.getPossibleDuplicatesSizeOfType(type);
    }
    double getSearchDuplicatesDuration() const;
    bool isFinishSearchDuplicatesOfType(int type) const;
    uint64_t getCountOfActualDuplicates() const { return m_counters.getCountOfActualDuplicates(); }
    uint64_t getActualDuplicatesSizeOfType(int type) const {
        return m_counters.getActualDuplicatesSizeOfType(type);
    }
    uint64_t getActualHeapsSize() const { return m_counters.m_nActualHeapsSize.load(); }
    uint64_t getPossibleHeapsSize() const { return m_counters.getPossibleHeapsSize(); }
    float getDuplicatesFilesFilterProgress() const;
    float getDuplicatesFoldersFilterProgress() const {
        return m_counters.getDuplicatesFoldersFilterProgress();
    }
    float getHeapsFilterProgress() const { return m_counters.m_nHeapsFilterProgress.load(); }
    // Wall time of the walk, from its start to the start of the comparison (0 before).
    double getWalkDuration() const;

    void setPossibleDuplicateSizeOfType(uint64_t size, int type) {
        m_counters.setPossibleDuplicateSizeOfType(size, type);
    }
    void setDuplicateSizeOfType(uint64_t size, int type) {
        m_counters.setDuplicateSizeOfType(size, type);
    }
    void addPossibleDuplicatesSizeOfType(uint64_t size, int type) {
        m_counters.addPossibleDuplicatesSizeOfType(size, type);
    }
    void addDuplicateSizeOfType(uint64_t size, int type) {
        m_counters.addDuplicateSizeOfType(size, type);
    }

    // CSWalkOperationDelegate (main queue).
    void onOperationStartBuildTree(VolumeSystemItem* root) override;
    void onOperationDoneWithSuccess(bool success) override;
    // PWalkerDelegate (tree-building queue).
    void onFileItemsScanned(const std::vector<FileSystemItem*>& items) override;

    // DuplicatesFilterProgressListener (main queue).
    void onDuplicatesFilesFilterProgressChanged(float progress) override;
    void onChangedSizeOfPossibleHeapsAndSizeOfPossibleDuplicateFolders(
        uint64_t possibleHeapsSize, uint64_t possibleDuplicateFoldersSize) override;
    void onFilteredFilesCountEachHasSizeWithType(int32_t count, uint64_t size, int type) override;
    void onFinishSearchDuplicatesFilesWithType(int type) override;
    void onFinishFilterWithResultContainer(
        const std::shared_ptr<DuplicatesContainer>& container) override;

    // DuplicatesFolderFilterListener.
    void onFoundDuplicatesFoldersWithTotalSize(uint64_t totalSize, float progress,
                                               uint64_t countOfCheckedFolders) override;
    void onUpdateSizesUsingContainer(const FileCategorySizes& totalSizes) override;
    void onDuplicatedFolderFilteringCompleteWithContainer(
        const std::shared_ptr<DuplicatesContainer>& container) override;

    // HeapsValidateProgressListener (the validating thread).
    bool isHeapsValidationCanceled() override;
    void onHeapsCheckedFolders(uint64_t count) override;
    void onHeapsSizeChanged(uint64_t size, float progress) override;

    // The small-items pass.
    void onFinishFileSeparator(FileSeparatorForContainer* separator,
                               const ItemsByContentHash& result,
                               const std::shared_ptr<DuplicatesContainer>& container) override;
    void onFinishFolderSeparator(FolderSeparatorForContainer* separator, const FolderSets& result,
                                 const std::shared_ptr<DuplicatesContainer>& container) override;

private:
    void startScan();
    static OperationQueue& getScanOperationQueueForNewSearch(uint64_t& queueID);
    // The size filter's serial queue, shared by every scan (a stopped scan's last blocks run
    // before the next scan's first).
    static std::shared_ptr<Dispatch::SerialQueue> duplicatesFilterWorkingQueue();
    void stopScan();
    void startFilterDuplicatesFiles();
    void stopFilterDuplicatesFiles();
    void finishFilteringDuplicatesFilesWithResultContainer(
        const std::shared_ptr<DuplicatesContainer>& container);
    void
    startFilterDuplicatesFoldersInContainer(const std::shared_ptr<DuplicatesContainer>& container);
    void stopFilterDuplicatesFolders();
    void separateAdditionalSmallFiles(std::optional<SmallItemsPass::ItemsByKey> files,
                                      std::optional<SmallItemsPass::ItemsByKey> folders,
                                      const std::shared_ptr<DuplicatesContainer>& container);
    // The next set of the small-items pass, or the end of the pass when none is left.
    void separateNextAdditionalSmallItemsToContainer(
        const std::shared_ptr<DuplicatesContainer>& container);
    void addCountOfDuplicatesToSmallDuplicatsInHeaps(uint64_t count);
    void stopHeapsAdditionalSmallFilesSearch();
    void finishFilteringDuplicatesFoldersWithResultContainer(
        const std::shared_ptr<DuplicatesContainer>& container);
    // Adds a filed file to the sums the scan screen shows: a file counts once its size set
    // holds two.
    static void countPossibleDuplicate(const FileSystemItem* item, int type, uint64_t inSet,
                                       std::array<uint64_t, DuplicatesCategoryTypes::kCount>& sizes,
                                       uint64_t& count);
    // Sets `state` on the main queue unless the scan was stopped.
    void setStateOnMainQueueUnlessStopped(FoldersScannerState state);
    // Main thread.
    void enterState(FoldersScannerState state);

    std::weak_ptr<FoldersScannerListener> m_pListener;
    QList<QByteArray> m_arrFoldersForScan;
    uint64_t m_nOperationQueueID = 0;
    OperationQueue* m_pScanOperationsQueue = nullptr;
    std::shared_ptr<ScanTree> m_pTree;
    std::vector<FolderSystemItem*> m_arrRoots;
    std::shared_ptr<Dispatch::SerialQueue> m_pDuplicatesFilterWorkingQueue;
    std::shared_ptr<DuplicatesFilter> m_pDuplicatesFilter;
    std::shared_ptr<DuplicatesFolderFilter> m_pDuplicatesFolderFilter;
    std::atomic<int32_t> m_eCurrentState{FoldersScannerStateCreated};
    bool m_bForceFullHashCalculation = false;
    std::atomic<bool> m_bStopped{false};
    int32_t m_nCurrentScanOperationIndex = 0;
    // What the scan screen polls; the getters above read it.
    ScanCounters m_counters;
    uint64_t m_nDuplicatesMinimalFileSize = 0;
    bool m_bSearchDuplicatesFoldersAndSimilars = true;
    bool m_bIncludeHiddenFiles = false;
    std::chrono::steady_clock::time_point m_pStartScanDate;
    // Steady-clock nanoseconds of the comparison start; 0 while unset.
    std::atomic<int64_t> m_pStartSearchDuplicatesDate{0};
    std::atomic<bool> m_bListenerTold{false};
    std::function<void(FoldersScannerState)> m_stateChangeHandler;

    // The small-items pass of this scan.
    SmallItemsPass m_smallItemsPass;
};
