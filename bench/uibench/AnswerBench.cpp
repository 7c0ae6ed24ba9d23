// Figures of "uibench results" on how long the window goes without an answer after a
// command over the whole result (BigResult.h, a million copies unless asked), with the
// animation clock real, as the user meets it:
//   answer: results arrive        the results screen made, shown and slid in
//   answer: switch to All Files   the menu's All Files from the overview
//   answer: select any copies     Select > Select Any Copies in All Files
//   answer: deselect all          Select > Deselect All in All Files
//   answer: auto select           Select > Auto Select Duplicates in All Files (names
//                                 without copy marks: nothing is selected)
//   answer: select newest copies  Select > Select Newest Copies in All Files, on a second
//                                 result of the same shape (the first one's copies have
//                                 read their dates for Select Any Copies already)
// The copies' folders are made on disk (the copies are not, a million files being too many
// to make for a figure), so each date read walks a whole path as on a real tree.
// Each prints the longest time the main thread's event loop did not turn (a 2 ms
// heartbeat) from the command until two seconds after the work is done, and the time
// until the work was done (the selection made, the list shown): "longest stall X ms,
// main thread ran W ms of it, longest work between answers V ms, done in Y ms, machine held
// Z ms". A virtual machine's processors may be taken away by its host for tens of
// milliseconds, so the stall's own figures tell the window's share: the main thread's own
// processor time in the longest stall (time the host took is not counted), and the most
// processor time the main thread spent between two answers anywhere in the figure, what the
// window's work alone would have held it. Machine held is the longest time a thread of the
// bench that only wakes every millisecond, at real-time priority when the bench may set it,
// went without waking.
#include "BigResult.h"
#include "StallWatch.h"
#include "UiBench.h"

#include "Browser/Frame/DuplicateBottombarVC.h"
#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/GroupList/FileListVC.h"
#include "Categories/Settings.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/MenuCommand.h"
#include "Toolkit/ScreenAnimation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kAfterMs = 2000;

// Runs |action|, then the event loop until |done| holds and kAfterMs more; prints the
// longest stall and the time until done. False when |done| never held within a minute.
bool measure(const char* name, const std::function<void()>& action,
             const std::function<bool()>& done) {
    UiBench::StallWatch watch;
    watch.start();
    action();
    // The action itself ran without the loop turning.
    watch.note();
    qint64 doneAt = -1;
    while (watch.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (doneAt < 0 && done())
            doneAt = watch.elapsed();
        if (doneAt >= 0 && watch.elapsed() > doneAt + kAfterMs)
            break;
    }
    watch.stop();
    watch.print(name, doneAt);
    return doneAt >= 0;
}

// The folders BigResult puts the copies in ("dN/eM" under the root), made on disk.
bool makeCopyFolders(const BigResultShape& shape, const QString& root) {
    constexpr int kSubFolders = 50;
    QDir dir(root);
    for (qint64 i = 0; i < shape.folders; ++i) {
        const QString path = QStringLiteral("d%1/e%2").arg(i / kSubFolders).arg(i % kSubFolders);
        if (!dir.mkpath(path))
            return false;
    }
    return true;
}

// The results screen shown on `container` and switched to All Files, without measuring.
std::unique_ptr<SelectDuplicatesVC>
showAllFiles(const std::shared_ptr<DuplicatesContainer>& container) {
    DuplicatesManager::sharedManager().setDuplicateContainer(container);
    UiBench::settle(nullptr);
    auto screen = std::make_unique<SelectDuplicatesVC>();
    screen->resize(1200, 713);
    screen->pressOverviewButton();
    screen->show();
    screen->showScanResultsViewAnimationComleted();
    screen->performMenuCommand(MenuCommand::ShowAllFiles);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        const FileListVC* list = screen->fileListVC();
        if (list && list->isVisible() && list->rows().rowCount() > 0)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    UiBench::settle(nullptr);
    return screen;
}

std::uint64_t selectedBytesOf(const DuplicatesContainer& container) {
    std::uint64_t bytes = 0;
    for (const auto& row : DuplicatesCategoryTypes::kCategories)
        if (const auto category = container.getCategoryWithType(row.type))
            bytes += category->getTotalSelectedSize();
    return bytes;
}

bool run() {
    BigResultShape shape;
    QTemporaryDir scanned;
    if (!scanned.isValid() || !makeCopyFolders(shape, scanned.path()))
        return false;
    Settings::setShowOverlayOverviewScreen(false);
    Settings::setShowOverlayCategoryScreen(false);
    Settings::setShowOverlaySimilarsScreen(false);
    auto container = buildBigResult(shape, QFile::encodeName(scanned.path()));
    DuplicatesManager::sharedManager().setDuplicateContainer(container);
    UiBench::settle(nullptr);
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);

    bool ok = true;
    std::unique_ptr<SelectDuplicatesVC> screen;
    // As the main window brings the screen in: made, faded and slid in, then told.
    ok = measure(
             "answer: results arrive",
             [&] {
                 screen = std::make_unique<SelectDuplicatesVC>();
                 screen->resize(1200, 713);
                 screen->pressOverviewButton();
                 screen->setAnimating(true);
                 screen->show();
                 ScreenAnimation::animate(screen.get(), 1.0, QPoint(0, 0), 1000, [&] {
                     screen->setAnimating(false);
                     screen->showScanResultsViewAnimationComleted();
                 });
             },
             [&] { return screen && screen->resultsViewShown(); }) &&
         ok;
    DuplicateToolbarVC* toolbar = screen->duplicatesToolbar();
    ok = measure(
             "answer: switch to All Files",
             [&] { screen->performMenuCommand(MenuCommand::ShowAllFiles); },
             [&] {
                 const FileListVC* list = screen->fileListVC();
                 return list && list->isVisible() && list->rows().rowCount() > 0;
             }) &&
         ok;
    DuplicateBottombarVC* bottombar = screen->duplicatesBottombar();
    const auto working = [&] {
        const FileListVC* list = screen->fileListVC();
        return list && list->groupCommandRunning();
    };
    const auto selectedBytes = [&] { return selectedBytesOf(*container); };
    ok = measure(
             "answer: select any copies",
             [&] { screen->performMenuCommand(MenuCommand::SelectAnyCopies); },
             [&] { return !working() && selectedBytes() > 0; }) &&
         ok;
    ok = measure(
             "answer: deselect all",
             [&] { screen->performMenuCommand(MenuCommand::DeselectAllDuplicates); },
             [&] { return !working() && selectedBytes() == 0; }) &&
         ok;
    const int refreshes = bottombar->refreshCount();
    ok = measure(
             "answer: auto select",
             [&] { screen->performMenuCommand(MenuCommand::AutoSelectDuplicates); },
             [&] { return !working() && bottombar->refreshCount() > refreshes; }) &&
         ok;
    (void)toolbar;

    // A second result whose copies have read no date yet.
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    screen.reset();
    UiBench::settle(nullptr);
    DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
    container.reset();
    Dispatch::waitUntilIdle(60000);
    container = buildBigResult(shape, QFile::encodeName(scanned.path()));
    screen = showAllFiles(container);
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    ok = measure(
             "answer: select newest copies",
             [&] { screen->performMenuCommand(MenuCommand::SelectNewestCopies); },
             // Every copy's date is the 1970 one of a file that cannot be read, a tie that
             // selects nothing: the figure is the reading and the walk over the groups.
             [&] { return !working(); }) &&
         ok;

    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    screen.reset();
    UiBench::settle(nullptr);
    DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
    return ok;
}

const UiBench::ResultsFigure figure("answer", &run);

} // namespace
