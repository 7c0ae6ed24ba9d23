// uibench panelpage: the main thread's time to open the promotional panel on hostile pages
// (the nested tables, nested divs and flat text that once crashed or froze the window) and
// on pages right at the panel's bounds, each as the panel page of a downloaded panel. The
// time runs from the request to the panel on screen, painted.
//
//   uibench panelpage [--runs N]
#include "UiBench.h"

#include "Platform/UserDefaults.h"
#include "Promo/PanelPageBounds.h"
#include "Promo/PromoSettings.h"
#include "Promo/ZembrookDialogWC.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Concatenates |piece| |count| times. Reserving the whole size first keeps the 32 MiB page from
// growing its buffer again and again as it fills.
QByteArray times(const QByteArray& piece, qint64 count) {
    QByteArray out;
    out.reserve(piece.size() * count);
    for (qint64 i = 0; i < count; ++i)
        out += piece;
    return out;
}

int run(const QStringList& args) {
    bool ok = true;
    // Each page is shown this many times (5 by default), and the median and the worst of those
    // runs are printed.
    const qint64 runs = UiBench::numberOption(args, QStringLiteral("--runs"), 5, ok);
    if (!ok)
        return 2;
    using namespace PanelPageBounds;
    const QString folder = PromoSettings::applicationSupportFolder() + "/Zembrook_v9";
    QDir().mkpath(folder);
    // These defaults name the folder that the page file is written to below, a version matching
    // the folder's suffix, and a 1120 x 502 window.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject("PROMO_MANAGER:zembrook_version", 9);
    defaults.setObject("PROMO_MANAGER:zembrook_folder", folder);
    defaults.setObject("PROMO_MANAGER:zembrook_window_width", 1120.0);
    defaults.setObject("PROMO_MANAGER:zembrook_window_height", 502.0);
    struct Page {
        const char* name;
        QByteArray html;
    };
    const QByteArray paragraph = "<p>Some plain text of a paragraph, as a page would hold.</p>";
    // Each page's size follows from its piece. "<table><tr><td>" is 15 bytes, so 64 * 1024 / 15 =
    // 4369 copies make about 64 KiB. The flat text repeats the paragraph until it reaches about 32
    // MiB.
    std::vector<Page> pages{
        {"an ordinary page (first: warms the fonts up)",
         "<h1>Cleanup tools</h1>" + times(paragraph, 20)},
        // The pages that crashed or froze the window.
        {"nested tables 64 KiB", times("<table><tr><td>", 64 * 1024 / 15)},
        {"nested tables 16 KiB", times("<table><tr><td>", 16 * 1024 / 15)},
        {"nested divs 20000", times("<div>", 20000) + "x"},
        {"flat text 32 MiB", times(paragraph, 32 * 1024 * 1024 / paragraph.size())},
        // The costliest pages within the bounds.
        {"nested divs at the depth bound, inline elements to the element bound",
         times("<div>", kMaxDepth - 1) + times("<b>bold</b> text ", kMaxElements - kMaxDepth)},
        {"nested lists at the list bound, items to the element bound",
         times("<ul><li>item ", kMaxListDepth) + times("<li>x", kMaxElements - 2 * kMaxListDepth)},
        {"paragraphs to the element bound", times("<p>para text here", kMaxElements)},
        {"words to the size bound",
         QByteArray(kMaxPageBytes - 10, 'x').replace(QByteArray("xxxxxxx"), QByteArray("word ab"))},
        {"unbroken runs at their bound, to the size bound",
         times(QByteArray(kMaxUnbrokenText, 'x') + " ", kMaxPageBytes / (kMaxUnbrokenText + 1))},
        {"styled text to the element bound",
         times("<font size=7 face=serif><i>styled <u>text</u></i></font> ", kMaxElements / 3)},
    };
    for (int depth = 1; depth <= kMaxTableDepth; ++depth) {
        // A cell at depth d weighs 2^(d-1). At depth 3 the opening cells weigh 1 + 2 + 4 = 7 and
        // each added innermost cell weighs 4, so (kMaxTableCellWeight - 7) / 4 cells fill the rest
        // of the bound.
        const int weight = 1 << (depth - 1);
        // The cells that open the tables weigh 1 + 2 + ... + weight.
        const int cells = (kMaxTableCellWeight - (2 * weight - 1)) / weight;
        pages.push_back({"tables nested to a depth, cells to the weight bound",
                         times("<table><tr><td>", depth) + times("<td>cell text", cells)});
    }
    // Every page replaces the last one in the same zembrook.html, since WriteOnly truncates the
    // file. A failed open or a short write ends the bench with 1.
    for (const Page& page : pages) {
        QFile file(folder + "/zembrook.html");
        if (!file.open(QIODevice::WriteOnly) || file.write(page.html) != page.html.size())
            return 1;
        file.close();
        std::vector<qint64> ms;
        bool refused = false;
        for (qint64 i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            ZembrookDialogWC::pleaseShowWindow();
            ZembrookDialogWC* panel = ZembrookDialogWC::currentPanel();
            if (!panel)
                return 1;
            UiBench::settle(panel);
            ms.push_back(timer.elapsed());
            // Only the last run's answer is kept, so a page that is refused in some runs but not
            // others is reported by its final run.
            refused = panel->pageRefused();
            ZembrookDialogWC::closeZembrookWC();
            // The close's queued events and deleteLater deletions are carried out here, before the
            // next run starts its timer, so their cost never lands in a later figure.
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // After sorting, ms[size / 2] is the median and back() is the worst. With an even count it
        // takes the upper middle: 4 runs give index 2.
        std::sort(ms.begin(), ms.end());
        std::printf("%s (%s, %lld bytes): median %lld ms, worst %lld ms\n", page.name,
                    refused ? "refused" : "shown", static_cast<long long>(page.html.size()),
                    static_cast<long long>(ms[ms.size() / 2]), static_cast<long long>(ms.back()));
    }
    // The folder is removed only after every page has run; the early returns with 1 leave it in
    // place.
    QDir(folder).removeRecursively();
    return 0;
}

// Registers the bench under the name "panelpage" with its usage text.
const UiBench::Command command("panelpage", "[--runs N]", &run);

} // namespace
