// The result manager's selection managers and overview calculations; the work itself is in
// AutoSelectManager, OperationsManager and OverviewCalculations.
#include "Results/DuplicatesManager.h"
#include "Selection/AutoSelectManager.h"
#include "Selection/OperationsManager.h"
#include "Selection/OverviewCalculations.h"

// Never destroyed, like the manager: late queue work may still reach them as the process ends.
AutoSelectManager& DuplicatesManager::getAutoSelectManager() {
    // Function-local static: the pointer is set on the first call, and the language makes that
    // one-time initialization safe even when threads race; no static destructor runs for the
    // object it points to.
    static AutoSelectManager* manager = new AutoSelectManager();
    return *manager;
}

// Same pattern as the selection manager above: one shared instance created on first use serves
// every caller.
OperationsManager& DuplicatesManager::getOperationsManager() {
    static OperationsManager* manager = new OperationsManager();
    return *manager;
}

// The four delegate calculations forward unchanged. The delegate's ownership moves into the
// calculation, which restarts itself on the main thread if called elsewhere and calls the delegate
// back there, or not at all if the result changed meanwhile.
void DuplicatesManager::calculateTenBiggestHeapsWithDelegate(
    std::shared_ptr<DuplicatesManagerDelegate> delegate) {
    OverviewCalculations::calculateTenBiggestHeapsWithDelegate(std::move(delegate));
}

void DuplicatesManager::calculateBiggestEasyForRemoveHeapsWithDelegate(
    std::shared_ptr<DuplicatesManagerDelegate> delegate) {
    OverviewCalculations::calculateBiggestEasyForRemoveHeapsWithDelegate(std::move(delegate));
}

void DuplicatesManager::calculateBiggestGroupsWithDelegate(
    std::shared_ptr<DuplicatesManagerDelegate> delegate) {
    OverviewCalculations::calculateBiggestGroupsWithDelegate(std::move(delegate));
}

void DuplicatesManager::calculateDuplicatesForAutoselectWithDelegate(
    std::shared_ptr<DuplicatesManagerDelegate> delegate) {
    OverviewCalculations::calculateDuplicatesForAutoselectWithDelegate(std::move(delegate));
}

// Synchronous, unlike the delegate calculations: the heaps are computed on the calling thread over
// the manager's current container, from a snapshot of at least 20 heaps or twice maxResultCount,
// whichever is larger.
std::vector<std::shared_ptr<DuplicatesHeap>>
DuplicatesManager::pleaseCalculateBiggestHeapsWithMaxResultCount(std::size_t maxResultCount) {
    return OverviewCalculations::pleaseCalculateBiggestHeapsWithMaxResultCount(duplicateContainer(),
                                                                               maxResultCount);
}
