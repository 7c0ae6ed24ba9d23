// uibench rescan DIR
//
// The application's memory at the results screen, for a first scan of DIR and for a rescan
// of it from the results screen: runs the real application (on the offscreen platform
// unless DISPLAY is set), scans DIR, waits for the results screen, then asks for a rescan
// (no question) and waits for the results again. Prints for each:
//   first scan: results in 41.2 s, peak 190.3 MiB, resident 180.1 MiB (anon 141.6, file 38.5)
//               (heap 80.2 MiB, held 90.5 MiB)
// where the peak is the process's high-water mark of resident memory (VmHWM): from the start
// for the first scan, from the rescan's request for the rescan (the mark is reset there when
// the kernel allows it, as the rescan line says); a rescan that let the first result go
// before building its own peaks no higher than the first (the line between says whether the
// first result was let go by the time the rescan ran). UIBENCH_RESCANS=N asks for N rescans
// in a row, each with its own peak. Anon and file split the resident memory: file is the mapped
// code and fonts, which the first screen of results pages in and later scans find there. Heap is
// what malloc hands out, held what it holds from the system; a line before the first scan gives the
// baseline. Last, the figures once the All Files list is shown. Compare with
// `/usr/bin/time -v build/bench/dupscan DIR` on the same tree. UIBENCH_RESCAN_WARMUP=DIR2 first
// scans and rescans DIR2, and the first scan's peak is then counted from its end.
//
// The rescan is the second scan of a fresh settings folder with more than a thousand
// candidates, so it also opens the promotion panel (a window of its own, which the first scan
// never opens). With UIBENCH_RESCAN_NO_PROMO=1 the panel is put off as if it had been shown
// lately, which tells its share of the rescan's figures.
#include "ProcessMemory.h"
#include "UiBench.h"

#include "Browser/Frame/DuplicateToolbarVC.h"
#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Categories/Settings.h"
#include "Platform/UserDefaults.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Shell/AppDelegate.h"
#include "Shell/ApplicationMain.h"
#include "Shell/WindowController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using UiBench::statusMiB;

// Whether the high-water mark was reset at the last rescan's request.
bool g_peakReset = false;

// Resets the process's high-water mark of resident memory to what it holds now.
void resetPeak() {
    g_peakReset = UiBench::resetPeak();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        // Once the application is quitting (a SIGTERM, say), a loop returns at once: the wait
        // ends there rather than spin, starting a timer on every turn.
        if (loop.exec() != 0)
            return false;
    }
    return true;
}

// Runs |request| from the event loop, as a menu command runs: what it lets go of with
// deleteLater then goes on a later turn. Called straight from this bench's callback, which
// waits in loops of its own, those deferred deletes would wait until the bench ends, and
// every rescan would keep the screens of the scans before.
void fromEventLoop(QObject* context, std::function<void()> request) {
    // Shared with the call: a wait that gave up leaves nothing of this frame behind for it.
    const auto ran = std::make_shared<bool>(false);
    QTimer::singleShot(0, context, [ran, request = std::move(request)] {
        request();
        *ran = true;
    });
    waitFor([&] { return *ran; }, 60000);
}

// Waits for the scan that |started| began (timed from there) to show its results.
bool waitForResults(WindowController& window, const char* name, const QElapsedTimer& started) {
    const QElapsedTimer& timer = started;
    if (!waitFor(
            [&] {
                const SelectDuplicatesVC* results = window.selectDuplicatesController();
                return !window.scanner() && results && results->resultsViewShown();
            },
            3600000))
        return false;
    // The screen settles (its first calculations) before the figures are read.
    waitFor([] { return false; }, 3000);
    // What malloc hands out and what it holds from the system (the difference is free room
    // inside its pools): tells a larger result from room the allocator kept.
    const struct mallinfo2 heap = ::mallinfo2();
    constexpr double kMiB = 1024.0 * 1024.0;
    std::printf("%s: results in %.1f s, peak %.1f MiB, resident %.1f MiB (anon %.1f, file %.1f) "
                "(heap %.1f MiB, held %.1f MiB)\n",
                name, timer.elapsed() / 1000.0, statusMiB("VmHWM:"), statusMiB("VmRSS:"),
                statusMiB("RssAnon:"), statusMiB("RssFile:"),
                double(heap.uordblks + heap.hblkhd) / kMiB,
                double(heap.arena + heap.hblkhd) / kMiB);
    // What was found, to tell a smaller result from a leaner one.
    if (const auto container = DuplicatesManager::sharedManager().duplicateContainer()) {
        std::uint64_t copies = 0;
        for (const auto& group : container->getAllFilesGroups())
            copies += group->getTotalCount();
        const UnreadableItems unread = container->getUnreadableItems();
        std::printf("%s: %zu groups, %llu copies, %llu folders and %llu files not read\n", name,
                    container->getAllFilesGroups().size(), static_cast<unsigned long long>(copies),
                    static_cast<unsigned long long>(unread.folders),
                    static_cast<unsigned long long>(unread.files));
    }
    std::fflush(stdout);
    return true;
}

int run(const QStringList& args, int argc, char** argv) {
    if (args.size() != 1)
        return 2;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString tree = args.front();
    bool ok = false;
    const int status = ApplicationMain::run(argc, argv, [&](AppDelegate& delegate) {
        Settings::setShowOverlayOverviewScreen(false);
        Settings::setShowOverlayCategoryScreen(false);
        Settings::setShowOverlaySimilarsScreen(false);
        Settings::setShowRestartScanMessage(false);
        if (qEnvironmentVariableIsSet("UIBENCH_RESCAN_NO_PROMO"))
            UserDefaults::standardUserDefaults().setObject(
                QStringLiteral("ZEMBROOK_DIALOG_DATA:next_show_date"),
                QDateTime::currentDateTime().addYears(1));
        WindowController* window = delegate.getMainWindow();
        QTimer::singleShot(0, window, [&, window] {
            {
                // The baseline the rescan's line below is read against.
                const struct mallinfo2 heap = ::mallinfo2();
                std::printf("before the first scan: resident %.1f MiB (anon %.1f, file %.1f), heap "
                            "%.1f MiB\n",
                            statusMiB("VmRSS:"), statusMiB("RssAnon:"), statusMiB("RssFile:"),
                            double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0));
            }
            QElapsedTimer started;
            // A warm-up: a scan and a rescan of another tree first, so that the first scan of
            // DIR is not the process's first (its code, its one-time set-ups, a result
            // already let go): what is left of the rescan's excess over the first scan is
            // then what a rescan itself holds.
            const QString warmUp = qEnvironmentVariable("UIBENCH_RESCAN_WARMUP");
            if (!warmUp.isEmpty()) {
                started.start();
                fromEventLoop(window, [window, warmUp] { window->startScanFolders({warmUp}); });
                if (!waitFor([&] { return window->scanner() != nullptr; }, 60000) ||
                    !waitForResults(*window, "warm-up scan", started)) {
                    QCoreApplication::exit(1);
                    return;
                }
                started.restart();
                fromEventLoop(window, [window] { window->restartScan(nullptr); });
                if (!waitFor([&] { return window->scanner() != nullptr; }, 60000) ||
                    !waitForResults(*window, "warm-up rescan", started)) {
                    QCoreApplication::exit(1);
                    return;
                }
                // Back to the welcome screen by New Scan, the way a user goes to another
                // folder, and the first scan of DIR starts from there.
                Settings::setShowNewScanMessage(false);
                fromEventLoop(window, [window] { window->newScan(); });
                if (!waitFor(
                        [&] {
                            return window->welcomeScreenController() &&
                                   !window->selectDuplicatesController();
                        },
                        60000)) {
                    QCoreApplication::exit(1);
                    return;
                }
                waitFor([] { return false; }, 2000);
                resetPeak();
            }
            started.start();
            fromEventLoop(window, [window, tree] { window->startScanFolders({tree}); });
            // The screen of a scan before (on its way out) is not this scan's: the wait for
            // the results begins once the scan runs.
            ok = waitFor([&] { return window->scanner() != nullptr; }, 60000) &&
                 waitForResults(*window, "first scan", started);
            if (ok) {
                const std::weak_ptr<DuplicatesContainer> first =
                    DuplicatesManager::sharedManager().duplicateContainer();
                started.restart();
                resetPeak();
                fromEventLoop(window, [window] { window->restartScan(nullptr); });
                ok = waitFor([&] { return window->scanner() != nullptr; }, 60000);
                // Whether the first result is gone by the time the rescan runs.
                const struct mallinfo2 heap = ::mallinfo2();
                std::printf("first result while the rescan runs: %s (resident %.1f MiB (anon %.1f, "
                            "file %.1f), heap %.1f MiB)\n",
                            first.expired() ? "released" : "still held", statusMiB("VmRSS:"),
                            statusMiB("RssAnon:"), statusMiB("RssFile:"),
                            double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0));
                ok = ok &&
                     waitForResults(*window, g_peakReset ? "rescan (own peak)" : "rescan", started);
                // Further rescans, each with its own peak: a leak would show as a peak that
                // grows from one to the next.
                const int rescans = std::max(1, qEnvironmentVariableIntValue("UIBENCH_RESCANS"));
                for (int next = 2; ok && next <= rescans; ++next) {
                    started.restart();
                    resetPeak();
                    fromEventLoop(window, [window] { window->restartScan(nullptr); });
                    ok = waitFor([&] { return window->scanner() != nullptr; }, 60000);
                    const QByteArray name = "rescan " + QByteArray::number(next);
                    ok = ok && waitForResults(*window, name.constData(), started);
                }
            }
            // Then the All Files list, which reads every group: not part of the results
            // screen's first view, so its memory is printed on its own line.
            if (ok) {
                window->selectDuplicatesController()
                    ->duplicatesToolbar()
                    ->pressButtonForCategoryType(-1);
                waitFor([] { return false; }, 3000);
                std::printf("all files list: peak %.1f MiB, resident %.1f MiB\n",
                            statusMiB("VmHWM:"), statusMiB("VmRSS:"));
            }
            QCoreApplication::exit(0);
        });
    });
    return status == 0 && ok ? 0 : 1;
}

const UiBench::AppCommand command("rescan", "DIR", &run);

} // namespace
