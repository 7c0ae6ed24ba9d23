/*
 * Renders the results screen's overview in its states. makeFixture writes real files of repeated
 * bytes into a temporary directory, scan runs FoldersScanner over them with folder and similar
 * search on, and the result is installed in DuplicatesManager. Results then builds
 * SelectDuplicatesVC over a WindowBackgroundView and waits for the hints and the heaps chart.
 * spinUntil pumps events and flushes AnimationClock until a condition holds or 20 seconds pass.
 * The area runs once with similar folders and once without, and most states are saved only in the
 * first pass. A last fixture adds two similar folders of the same name.
 */
#include "Shots.h"

#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Overview/OverviewVC.h"
#include "Browser/Overview/QuickHintsView.h"
#include "Categories/Settings.h"
#include "Hints/OverlayInfoController.h"
#include "Hints/OverlayInfoView.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"
#include "Scanner/FoldersScannerListener.h"
#include "Shell/WindowBackgroundView.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/TitleButton.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

// Creates the parent folders, then writes size bytes of fill. If the file cannot be opened, it is
// simply not written.
void writeFile(const QString& path, int size, char fill) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(size, fill));
}

// Copies of every kind, of different sizes, so that every slice and bar shows; with
// |similars| two holiday folders share three pictures and each keeps one of its own.
void makeFixture(const QString& root, bool similars) {
    // This is a decimal megabyte, so 3 * mb is 3,000,000 bytes.
    const int mb = 1000 * 1000;
    struct Copies {
        const char* name;
        int size;
        char fill;
        std::initializer_list<const char*> folders;
    };
    // Every folder of a set gets the same size and fill byte, so its files are identical. For
    // example, scan.png becomes one group of three 1,200,000-byte copies.
    const Copies copies[] = {
        {"IMG_0412.jpg", 3 * mb, 'a', {"/Pictures", "/Desktop"}},
        {"scan.png", 1200 * 1000, 'b', {"/Pictures", "/Downloads", "/Desktop"}},
        {"birthday.mov", 6 * mb, 'c', {"/Movies", "/Downloads"}},
        {"song.mp3", 2 * mb, 'd', {"/Music", "/Downloads"}},
        {"track.m4a", 800 * 1000, 'e', {"/Music", "/Desktop"}},
        {"annual report.pdf", 1500 * 1000, 'f', {"/Documents", "/Downloads"}},
        {"notes.docx", 400 * 1000, 'g', {"/Documents", "/Desktop", "/Downloads"}},
        {"backup.zip", 2500 * 1000, 'h', {"/Documents", "/Downloads"}},
        {"data.bin", 700 * 1000, 'i', {"/Documents", "/Desktop"}},
    };
    for (const Copies& set : copies)
        for (const char* folder : set.folders)
            writeFile(root + folder + QLatin1Char('/') + QLatin1String(set.name), set.size,
                      set.fill);
    // Both folders hold the same index.html and logo.svg, so they form a pair of identical folders
    // as well as file groups.
    for (const char* folder : {"/Projects/site", "/Archive/site copy"}) {
        writeFile(root + folder + "/index.html", 300 * 1000, 'j');
        writeFile(root + folder + "/logo.svg", 200 * 1000, 'k');
    }
    if (!similars)
        return;
    const char* holiday[] = {"/Holiday 2023", "/Backup/Holiday photos"};
    // beach, sunset and dinner come out identical in both folders. own.txt differs: 5,000 bytes of
    // 'o' in the first folder, 5,001 bytes of 'p' in the second.
    for (int i = 0; i < 2; ++i) {
        writeFile(root + holiday[i] + "/beach.jpg", 2 * mb, 'l');
        writeFile(root + holiday[i] + "/sunset.jpg", 1800 * 1000, 'm');
        writeFile(root + holiday[i] + "/dinner.jpg", 900 * 1000, 'n');
        writeFile(root + holiday[i] + "/own.txt", 5000 + i, char('o' + i));
    }
}

// Keeps the container handed over on completion, and scan polls that pointer.
struct Listener final : FoldersScannerListener {
    std::shared_ptr<DuplicatesContainer> result;
    void onScanCompleteWithResult(const std::shared_ptr<DuplicatesContainer>& container) override {
        result = container;
    }
};

void spinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // The loop gives up after 20,000 ms without reporting it, so callers go on with whatever state
    // exists. After a timeout, scan returns a null container.
    while (!done() && timer.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Flushing after each batch of events runs pending animations so that shots show their
        // final frames.
        AnimationClock::instance().flush();
    }
}

std::shared_ptr<DuplicatesContainer> scan(const QString& root) {
    auto listener = std::make_shared<Listener>();
    auto scanner = FoldersScanner::create({QFile::encodeName(root)}, listener);
    scanner->enableSearchDuplicatesFoldersAndSimilars(true);
    // The minimum is 1024 bytes, and every fixture file is at least 5,000 bytes, so none is left
    // out.
    scanner->startScanAndUseMinimalFileSize(1024);
    spinUntil([&] { return listener->result != nullptr; });
    return listener->result;
}

// The results screen on the window's background, with its overview's answers in.
struct Results {
    // The background is the parent of screen and deletes it, so screen needs no other owner.
    WindowBackgroundView background;
    SelectDuplicatesVC* screen = nullptr;

    explicit Results(QSize size) {
        background.resize(size);
        screen = new SelectDuplicatesVC(&background);
        screen->resize(size);
        // The overview is opened first. The wait then lasts until it exists, its hints have
        // stopped calculating and the heaps chart has its answer.
        screen->pressOverviewButton();
        spinUntil([this] {
            OverviewVC* overview = screen->overviewVC();
            return overview && !overview->quickHintsView()->isCalculating() &&
                   overview->heapsChartView()->hasAnswer();
        });
        screen->showOverviewHints();
    }
    OverviewVC* overview() const { return screen->overviewVC(); }
};

} // namespace

SORVANTA_SHOT_AREA(overview) {
    // The automatic overview overlay is turned off, and the overlay is shown explicitly further
    // down.
    Settings::setShowOverlayOverviewScreen(false);
    DuplicatesManager::sharedManager().createOverlayHintsArray();
    for (bool similars : {true, false}) {
        // Each pass gets a fresh directory, removed at the end of the pass after the container is
        // cleared.
        QTemporaryDir tree;
        makeFixture(tree.path(), similars);
        DuplicatesManager::sharedManager().setDuplicateContainer(scan(tree.path()));
        const QString heaps = similars ? QStringLiteral("heaps") : QStringLiteral("no-heaps");
        {
            // This scope destroys the screen before the next window is built.
            Results results(QSize(1200, 713));
            session.save(QStringLiteral("bars-") + heaps, &results.background);
            results.overview()->pieButtonPressed();
            session.save(QStringLiteral("pie-") + heaps, &results.background);
            if (similars) {
                // Every page of the help overlay: the chart, the heaps chart, the hints, the
                // categories and the ends of the toolbar.
                results.screen->showOverlayInfo(
                    [&results] { results.screen->hideAndDestroyOverlay(); });
                // Each page is saved before the controller is asked for the next one. If there is
                // no controller, the same view is saved again.
                for (int page = 0; page < 5; ++page) {
                    session.save(QStringLiteral("overlay-%1").arg(page + 1), &results.background);
                    if (OverlayInfoController* overlay =
                            results.screen->overlayInfoViewController())
                        overlay->showNextScreen(1);
                }
                results.screen->hideAndDestroyOverlay();
                // Turning the pie by 140 gives its slices and labels other positions.
                results.overview()->pieChartView()->setStartAngle(140);
                session.save(QStringLiteral("pie-turned"), &results.background);
                // Refreshing replaces the hint boxes, and the result is saved as the second row.
                results.overview()->quickHintsView()->refreshButtonPressed();
                session.save(QStringLiteral("pie-hints-row2"), &results.background);
                results.overview()->hideHints();
                session.save(QStringLiteral("pie-no-hints"), &results.background);
                results.overview()->barButtonPressed();
                session.save(QStringLiteral("bars-no-hints"), &results.background);
            }
        }
        if (similars) {
            // As the main window shows it: built at the scan screen's size, then grown.
            WindowBackgroundView background;
            background.resize(1200, 713);
            // WA_DontShowOnScreen lets the window be shown, so that it lays out and takes the
            // later resize, without appearing.
            background.setAttribute(Qt::WA_DontShowOnScreen);
            background.show();
            auto* screen = new SelectDuplicatesVC(&background);
            screen->resize(990, 590);
            screen->show();
            screen->pressOverviewButton();
            // This waits for the answers while the screen is still small. The grow and the
            // completion call that follow then lay out the charts that are already filled.
            spinUntil([screen] {
                return !screen->overviewVC()->quickHintsView()->isCalculating() &&
                       screen->overviewVC()->heapsChartView()->hasAnswer();
            });
            screen->resize(1200, 713);
            screen->showScanResultsViewAnimationComleted();
            session.save(QStringLiteral("bars-after-slide"), &background);
        }
        if (similars) {
            // Focus from the keyboard: the ring around a hint box, then around a chart switch.
            Results results(QSize(1200, 713));
            // Focus from Tab is drawn only in a shown, active window. The processEvents calls let
            // each focus change be painted before its shot.
            results.background.setAttribute(Qt::WA_DontShowOnScreen);
            results.background.show();
            QApplication::setActiveWindow(&results.background);
            QApplication::processEvents();
            // When the hints give no first box, the hint-box shot is skipped.
            if (TitleButton* box = results.overview()->quickHintsView()->boxButton(0)) {
                box->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                session.save(QStringLiteral("focus-hint-box"), &results.background);
            }
            results.overview()->pieChartButton()->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            session.save(QStringLiteral("focus-chart-switch"), &results.background);
        }
        if (similars) {
            // A window larger than the usual 1200×713 shows how the charts spread.
            Results wide(QSize(1500, 800));
            session.save(QStringLiteral("bars-wide"), &wide.background);
            wide.overview()->pieButtonPressed();
            session.save(QStringLiteral("pie-wide"), &wide.background);
        }
        // Windows on screens too small for the results window's own minimum.
        for (const QSize small : {QSize(1024, 600), QSize(960, 540), QSize(800, 600)}) {
            // In the pass without similars, the loop ends at its first size, so these shots exist
            // only for the first pass.
            if (!similars)
                break;
            Results results(small);
            session.save(QStringLiteral("bars-%1x%2").arg(small.width()).arg(small.height()),
                         &results.background);
            // The hint column scrolled to its end where it is cut.
            if (OverviewVC* overview = results.overview();
                overview && overview->hintScroller() &&
                overview->hintScroller()->verticalScrollBar()->maximum() > 0) {
                QScrollBar* bar = overview->hintScroller()->verticalScrollBar();
                bar->setValue(bar->maximum());
                session.save(QStringLiteral("bars-%1x%2-hints-scrolled")
                                 .arg(small.width())
                                 .arg(small.height()),
                             &results.background);
            }
        }
        // The container is cleared while its files still exist, before the directory goes out of
        // scope.
        DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
    }
    {
        // Two similar folders of one name, in folders of different names.
        QTemporaryDir tree;
        makeFixture(tree.path(), true);
        for (const char* folder : {"/Camera/2019/sub4", "/Camera/2020/sub4"}) {
            const QString at = tree.path() + QLatin1String(folder);
            writeFile(at + "/p1.jpg", 4 * 1000 * 1000, 'p');
            writeFile(at + "/p2.jpg", 3 * 1000 * 1000, 'q');
            // folder[11] is the year's last digit: '9' in "/Camera/2019/sub4" gives 6,000 bytes
            // and '0' in "/Camera/2020/sub4" gives 6,001. This makes the two sub4 folders similar
            // but not identical.
            writeFile(at + "/own.txt", folder[11] == '9' ? 6000 : 6001, 'r');
        }
        // This scan covers the base fixture plus the Camera folders, and the result is shown under
        // its own name.
        DuplicatesManager::sharedManager().setDuplicateContainer(scan(tree.path()));
        {
            Results results(QSize(1200, 713));
            session.save(QStringLiteral("bars-same-names"), &results.background);
        }
        DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
    }
}
