// uibench overlay [--copies N] [--groups N] [--width W --height H]
//
// The results screen's help overlay, as a user first meets it: builds a result of that size
// (BigResult.h; default 2,000 copies in 600 groups: the overlay's cost does not depend on the
// result), shows the results screen at 1200 x 713 (or the size asked for) on the offscreen
// platform, and prints, each from the request to the sheet painted on screen:
//   first help overlay             the overview's overlay the first time it shows (nothing
//                                  of it drawn or cached before)
//   overlay page N                 each further page of it, stepped as a click steps it
//   help overlay again             the overview's overlay shown a second time
//   category help overlay          the category view's overlay
//   similars help overlay, page N  the similar-folders view's pages
// Animations run on the Instant clock. Every figure is the main thread's whole work for the
// answer (it never turns the event loop in between), with its own processor time.
#include "BigResult.h"
#include "StallWatch.h"
#include "UiBench.h"

#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Categories/Settings.h"
#include "Hints/OverlayInfoController.h"
#include "Hints/OverlayInfoView.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/AnimationClock.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Runs |request| and what the main thread owes it until the window's next frame is painted;
// prints the wall and processor time it took under |name|.
void measure(const char* name, SelectDuplicatesVC& screen, const std::function<void()>& request) {
    QElapsedTimer wall;
    const qint64 ranBefore = UiBench::threadRanUs();
    wall.start();
    request();
    UiBench::settle(&screen);
    const qint64 ms = wall.elapsed();
    const qint64 ranMs = (UiBench::threadRanUs() - ranBefore) / 1000;
    std::printf("%s: %lld ms (main thread ran %lld ms)\n", name, static_cast<long long>(ms),
                static_cast<long long>(ranMs));
    std::fflush(stdout);
}

// Shows the overlay of the screen's state and steps through its pages; |first| names the
// first page's figure, |pages| the later ones' ("%d" for the page number).
bool showAndStep(SelectDuplicatesVC& screen, const char* first, const char* pages) {
    bool shown = false;
    measure(first, screen,
            [&] { shown = screen.showOverlayInfo([&screen] { screen.hideAndDestroyOverlay(); }); });
    if (!shown || !screen.overlayInfoViewController())
        return false;
    for (int page = 2; screen.overlayInfoViewController() && page < 10; ++page) {
        OverlayInfoView* sheet = screen.overlayInfoViewController()->view();
        if (!sheet || sheet->screenState() == sheet->screensArray().back())
            break;
        char name[96];
        std::snprintf(name, sizeof name, pages, page);
        measure(name, screen, [&] { screen.overlayInfoViewController()->showNextScreen(1); });
    }
    screen.hideAndDestroyOverlay();
    UiBench::settle(&screen);
    return true;
}

int run(const QStringList& args) {
    BigResultShape shape;
    shape.copies = 2000;
    shape.groups = 600;
    bool ok = shape.parse(args);
    const int width = int(UiBench::numberOption(args, QStringLiteral("--width"), 1200, ok));
    const int height = int(UiBench::numberOption(args, QStringLiteral("--height"), 713, ok));
    if (!ok)
        return 2;
    QTemporaryDir scanned;
    if (!scanned.isValid())
        return 1;
    // The overlays are asked for by the figures, not by the screens' first-time steps.
    Settings::setShowOverlayOverviewScreen(false);
    Settings::setShowOverlayCategoryScreen(false);
    Settings::setShowOverlaySimilarsScreen(false);
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    auto container = buildBigResult(shape, QFile::encodeName(scanned.path()));
    DuplicatesManager::sharedManager().setDuplicateContainer(container);
    UiBench::settle(nullptr);

    auto screen = std::make_unique<SelectDuplicatesVC>();
    screen->resize(width, height);
    screen->show();
    screen->pressOverviewButton();
    UiBench::settle(screen.get());
    UiBench::waitUntil([] { return false; }, 300);
    UiBench::settle(screen.get());

    bool shown = showAndStep(*screen, "first help overlay", "overlay page %d");
    shown = showAndStep(*screen, "help overlay again", "overlay again, page %d") && shown;
    screen->showSelectedFilesViewForCategory(-1);
    UiBench::settle(screen.get());
    shown = showAndStep(*screen, "category help overlay", "category overlay, page %d") && shown;
    screen->showHeapView();
    UiBench::settle(screen.get());
    shown = showAndStep(*screen, "similars help overlay", "similars overlay, page %d") && shown;

    screen.reset();
    UiBench::settle(nullptr);
    DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
    return shown ? 0 : 1;
}

const UiBench::Command command("overlay", "[--copies N] [--groups N] [--width W] [--height H]",
                               &run);

} // namespace
