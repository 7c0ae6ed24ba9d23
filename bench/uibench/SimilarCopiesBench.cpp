// Figures of the similar-folders view for `uibench results` over 1,500 copies of one folder
// (dated backups): each holds the same 20 files and one of its own, so every pair of folders
// is similar and the heaps hold 1,500 x 1,499 pairs. The files exist on disk, empty.
//   similar copies made              the groups taken into a result, their copies' identities
//                                    read from the disk, as the scan's last stage does
//   similar copies validation        the heaps worked out, as at the end of a scan
//   similar copies validation again  the heaps worked out again from the earlier ones, the
//                                    step a removal or an exclusion takes on the main thread
//   similar copies biggest similars  the overview until its "Biggest Similars" has rows
//   similar copies enter similars    from the overview into the similar-folders view
//   similar copies folder picker     another folder picked until its similar folders show
//   similar copies two-folder table  a pair chosen until its rows are built and painted
#include "UiBench.h"

#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Overview/HeapsChart.h"
#include "Browser/Overview/OverviewVC.h"
#include "Browser/Similars/FolderPickerVC.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "FileTree/VolumeSystemItem.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Results/HeapsFolderData.h"
#include "Results/HeapsGroup.h"
#include "Toolkit/AnimationClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kFolders = 1500;
constexpr int kShared = 20;

bool run() {
    QTemporaryDir scanned;
    if (!scanned.isValid())
        return false;
    Settings::setShowOverlaySimilarsScreen(false);
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);

    const QByteArray rootPath = QFile::encodeName(scanned.path());
    auto tree = ScanTree::create();
    VolumeSystemItem* root = VolumeSystemItem::initWithPath(*tree, rootPath, 0, 0);
    std::vector<QList<FileSystemItem*>> groups(kShared);
    for (int f = 0; f < kFolders; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "backup-%04d", f);
        ::mkdir((rootPath + '/' + name).constData(), 0755);
        FolderSystemItem* folder =
            FolderSystemItem::initWithPathSize(*tree, name, root, 0, false, 0, false, 0);
        auto file = [&](const QByteArray& fileName, std::int64_t size) {
            const int fd = ::open((folder->path() + '/' + fileName).constData(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
            return FileSystemItem::initWithPathSize(*tree, fileName, folder, size, 0, false, size);
        };
        for (int g = 0; g < kShared; ++g)
            groups[std::size_t(g)]
                << file("shared" + QByteArray::number(g) + ".jpg", 100000 + 37 * g);
        file("own.txt", 1000);
    }
    root->calctotalsizeex();

    QElapsedTimer timer;
    timer.start();
    auto container = DuplicatesContainer::create(true);
    for (const auto& list : groups)
        container->addGroupWithItems(list);
    container->saveRoots({root});
    UiBench::printFigure("similar copies made", timer.elapsed());
    timer.restart();
    container->validateEmptyDataAfterRemoveWithListener(nullptr);
    UiBench::printFigure("similar copies validation", timer.elapsed());
    {
        // The earlier heaps are let go of afterwards, a few at a time, as the removal does.
        std::vector<std::shared_ptr<HeapsGroup>> retired;
        timer.restart();
        container->getHeaps()->validateEmptyDataAfterRemoveWithListener(nullptr, &retired);
        UiBench::printFigure("similar copies validation again", timer.elapsed());
    }
    DuplicatesManager::sharedManager().setDuplicateContainer(container);
    UiBench::settle(nullptr);
    std::printf("similar copies: %zu folders in heaps\n",
                container->getHeaps()->getAllFoldersData().size());

    auto screen = std::make_unique<SelectDuplicatesVC>();
    screen->resize(1200, 713);
    screen->show();
    timer.restart();
    screen->pressOverviewButton();
    UiBench::settle(screen.get());
    OverviewVC* overview = screen->overviewVC();
    const auto filled = [&] {
        return overview && overview->heapsChartView() &&
               !overview->heapsChartView()->rows().empty();
    };
    UiBench::waitUntil(filled, 30000);
    UiBench::settle(screen.get());
    if (!filled()) {
        std::printf("similar copies: Biggest Similars stayed empty\n");
        return false;
    }
    UiBench::printFigure("similar copies biggest similars", timer.elapsed());
    std::printf("similar copies: Biggest Similars rows: %zu\n",
                overview->heapsChartView()->rows().size());

    timer.restart();
    screen->duplicatesToolbar()->heapsButtonPressed(screen->duplicatesToolbar()->heapsButton());
    UiBench::settle(screen.get());
    UiBench::printFigure("similar copies enter similars", timer.elapsed());
    FolderPickerVC* picker = screen->folderPickerVC();
    if (!picker || picker->workingArray().size() != std::size_t(kFolders))
        return false;

    timer.restart();
    picker->pressedRowByIndex(1);
    UiBench::settle(screen.get());
    UiBench::printFigure("similar copies folder picker", timer.elapsed());

    const auto& heaps = container->getHeaps();
    const auto group =
        heaps->getHeapsGroupForFolderData(*heaps->getAllFoldersData().begin()->second);
    if (!group || group->getCountOfHeapsInGroup() != std::size_t(kFolders - 1))
        return false;
    const auto heap = group->buildAllSubHeapsArray().front();
    HeapFilesSelectorVC table;
    table.resize(900, 600);
    table.show();
    UiBench::settle(&table);
    timer.restart();
    table.setHeap(heap);
    UiBench::waitUntil([&] { return table.progressStartsCount() == 0; }, 60000);
    UiBench::settle(&table);
    UiBench::printFigure("similar copies two-folder table", timer.elapsed());
    if (table.rows().pairCount() != kShared)
        return false;

    table.setHeap(nullptr);
    screen.reset();
    Dispatch::waitUntilIdle(10000);
    UiBench::settle(nullptr);
    DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
    return true;
}

const UiBench::ResultsFigure figure("similar copies", &run);

} // namespace
