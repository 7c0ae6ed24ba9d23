/*
 * Tests for the promotional panel dialog, run as one ZembrookDialogWC at a time: the pure helpers
 * that size and centre its window and decide where a link may lead, the panel shown from the
 * built-in resource page or from a downloaded folder named in user defaults, the automatic showing
 * through the scan's gate and after the help overlay, and PanelPageBounds, which measures a page
 * before it is shown and refuses one too costly to lay out. The fixture routes every external
 * opening into a list it keeps. Each test must leave no panel open and no PROMO_MANAGER key set,
 * or the next test's panel would read them.
 */
#include "Promo/ZembrookDialogWC.h"

#include "TestSupport.h"
#include "Toolkit/WindowPlacement.h"

#include "Platform/UserDefaults.h"
#include "Promo/PanelPageBounds.h"
#include "Promo/PromoSettings.h"
#include "Promo/PromoWorkspace.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/PromoPanelGate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Policy = ZembrookDialogWC::NavigationPolicy;

class ZembrookDialogWCTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the first member is given: a URL opener that records each URL instead of handing it
        // to the desktop, and reports success.
        PromoWorkspace::setForTesting({[this](const QUrl& url) {
                                           m_opened << url;
                                           return true;
                                       },
                                       {},
                                       {},
                                       {}});
    }
    // Closing finishes later, so the test waits for currentPanel to turn null before the workspace
    // and the page settings are reset; a panel still alive could otherwise read cleared defaults.
    void TearDown() override {
        ZembrookDialogWC::closeZembrookWC();
        ASSERT_TRUE(TestSupport::waitFor([] { return !ZembrookDialogWC::currentPanel(); }));
        PromoWorkspace::resetForTesting();
        for (const char* key : {"zembrook_version", "zembrook_folder", "zembrook_window_width",
                                "zembrook_window_height"})
            UserDefaults::standardUserDefaults().removeObject(QStringLiteral("PROMO_MANAGER:") +
                                                              QLatin1String(key));
    }
    // Every URL the panel sent outside, in order; empty when a link was ignored or loaded inside
    // the panel.
    QList<QUrl> m_opened;
};

} // namespace

// The frame keeps the current window's centre, and `extra` is added to the height only. The first
// case has centre (420, 340): 420 − 1120/2 = −140 and 340 − 502/2 = 89. Where the centre falls
// between pixels, the half pixel moves the frame right or down: (101 − 50)/2 = 25.5 gives 26, and
// (100 − 51)/2 = 24.5 gives 25.
TEST_F(ZembrookDialogWCTest, WindowKeepsItsCentreAtThePageSize) {
    const struct {
        QRect current;
        QSize page;
        int extra;
        QRect expected;
    } cases[] = {
        {QRect(100, 100, 640, 480), QSize(1120, 502), 0, QRect(-140, 89, 1120, 502)},
        {QRect(0, 0, 101, 101), QSize(50, 50), 1, QRect(26, 25, 50, 51)},
        {QRect(0, 0, 100, 100), QSize(51, 51), 0, QRect(25, 25, 51, 51)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZembrookDialogWC::frameForPageSize(c.current, c.page, c.extra), c.expected);
}

// The policy follows where a local path really leads: a ".." that climbs out of the folder, and a
// symlink inside it that points outside, are ignored like any outside file. Only http and https go
// to the browser, and every other scheme is ignored.
TEST_F(ZembrookDialogWCTest, PageOpensOnlyItsOwnFilesAndWebLinksOutside) {
    QTemporaryDir root;
    const QString folder = root.filePath("Zembrook_v2");
    ASSERT_TRUE(QDir().mkpath(folder + "/more"));
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/more/b.html"), "b"));
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(root.filePath("secret.txt")), "s"));
    // A name of the folder that resolves to a file outside it, checked below as sneaky.html.
    ASSERT_TRUE(QFile::link(root.filePath("secret.txt"), folder + "/sneaky.html"));
    const struct {
        QUrl target;
        Policy policy;
    } cases[] = {
        {QUrl::fromLocalFile(folder + "/more/b.html"), Policy::Use},
        {QUrl::fromLocalFile(folder + "/more/../../secret.txt"), Policy::Ignore},
        {QUrl::fromLocalFile(root.filePath("secret.txt")), Policy::Ignore},
        {QUrl::fromLocalFile(folder + "/sneaky.html"), Policy::Ignore},
        {QUrl::fromLocalFile("/etc/passwd"), Policy::Ignore},
        {QUrl("https://www.velquor.com/products/"), Policy::OpenExternally},
        {QUrl("http://www.velquor.com/"), Policy::OpenExternally},
        {QUrl("mailto:someone@example.org"), Policy::Ignore},
        {QUrl("javascript:alert(1)"), Policy::Ignore},
        {QUrl("ftp://example.org/file"), Policy::Ignore},
        {QUrl("smb://server/share"), Policy::Ignore},
    };
    // The URL is streamed into each failure, so a broken case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(ZembrookDialogWC::decidePolicyForNavigation(c.target, folder), c.policy)
            << c.target.toString().toStdString();
    // For the built-in page the folder is the resource prefix ":/promo", and the same containment
    // rule holds for qrc URLs, ".." included.
    EXPECT_EQ(
        ZembrookDialogWC::decidePolicyForNavigation(QUrl("qrc:/promo/zembrook.html"), ":/promo"),
        Policy::Use);
    EXPECT_EQ(ZembrookDialogWC::decidePolicyForNavigation(QUrl("qrc:/images/logo.svg"), ":/promo"),
              Policy::Ignore);
    EXPECT_EQ(ZembrookDialogWC::decidePolicyForNavigation(QUrl("qrc:/promo/../types/x"), ":/promo"),
              Policy::Ignore);
}

// pleaseShowWindow makes one application-modal panel, and a second call returns that same panel
// rather than a new one.
TEST_F(ZembrookDialogWCTest, OnePanelAtATimeClosingItself) {
    ZembrookDialogWC::pleaseShowWindow();
    ZembrookDialogWC* panel = ZembrookDialogWC::currentPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal);
    // The page's width, as far as the screen (less the window's frame) can show it, and no
    // taller than the page's own text: no empty band below it.
    const QSize fitted = WindowPlacement::fitSize(
        QSize(1120, 502), WindowPlacement::availableGeometry(panel).marginsRemoved(
                              WindowPlacement::frameMargins(panel)));
    // The width is matched exactly, but the height is only bounded: the window shrinks to the
    // laid-out text.
    EXPECT_EQ(panel->width(), fitted.width());
    EXPECT_LE(panel->height(), fitted.height());
    // The page laid out on screen fills the window: a window measured for a narrower page
    // kept an empty band (and a backing store of its size) below the text.
    const int shownPageHeight =
        static_cast<int>(std::ceil(panel->browser()->document()->size().height()));
    EXPECT_EQ(panel->browser()->document()->textWidth(), panel->browser()->viewport()->width());
    EXPECT_LT(shownPageHeight, fitted.height());
    // A viewport exactly as tall as the text, with no scroll range, shows the whole page at once.
    EXPECT_EQ(panel->browser()->viewport()->height(), shownPageHeight);
    EXPECT_EQ(panel->browser()->verticalScrollBar()->maximum(), 0);
    // A fixed-size dialog: the window manager offers no maximising.
    EXPECT_EQ(panel->minimumSize(), panel->maximumSize());
    EXPECT_FALSE(panel->windowFlags() & Qt::WindowMaximizeButtonHint);
    // With no downloaded page recorded in the defaults, the built-in resource page is the one
    // loaded.
    EXPECT_EQ(panel->browser()->source(), QUrl("qrc:/promo/zembrook.html"));
    EXPECT_TRUE(panel->browser()->toPlainText().contains("Sorvanta"));
    ZembrookDialogWC::pleaseShowWindow();
    EXPECT_EQ(ZembrookDialogWC::currentPanel(), panel);
    // Among all top-level windows exactly one visible panel, which proves that the second call did
    // not add one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(
                  windows.begin(), windows.end(),
                  [](QWidget* w) { return qobject_cast<ZembrookDialogWC*>(w) && w->isVisible(); }),
              1);

    // Escape closes the panel, and the wait covers the deferred close.
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(TestSupport::waitFor([] { return !ZembrookDialogWC::currentPanel(); }));
}

// The version and folder in the defaults point the panel at a downloaded page, and the stored
// width of 600 becomes the window's width.
TEST_F(ZembrookDialogWCTest, DownloadedPageAndItsLinks) {
    const QString folder = PromoSettings::applicationSupportFolder() + "/Zembrook_v7";
    ASSERT_TRUE(TestSupport::writeFile(
        QFile::encodeName(folder + "/zembrook.html"),
        "<p><a href=\"second.html\">next</a> <a href=\"https://e.org/a?b=1&amp;c=2\">web</a> "
        "<a href=\"file:///etc/passwd\">bad</a></p>"));
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/second.html"), "<p>two</p>"));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject("PROMO_MANAGER:zembrook_version", 7);
    defaults.setObject("PROMO_MANAGER:zembrook_folder", folder);
    defaults.setObject("PROMO_MANAGER:zembrook_window_width", 600.0);
    defaults.setObject("PROMO_MANAGER:zembrook_window_height", 300.0);

    ZembrookDialogWC::pleaseShowWindow();
    ZembrookDialogWC* panel = ZembrookDialogWC::currentPanel();
    ASSERT_NE(panel, nullptr);
    // The page's width; its one line of text needs far less than its height.
    QTextBrowser* browser = panel->browser();
    EXPECT_EQ(panel->width(), 600);
    EXPECT_LT(panel->height(), 300);
    // As tall as its line, or as the least a text view can be.
    EXPECT_EQ(browser->height(),
              std::max(static_cast<int>(std::ceil(browser->document()->size().height())),
                       browser->minimumSizeHint().height()));
    EXPECT_EQ(browser->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(folder + "/zembrook.html"));

    // Emitting anchorClicked drives the panel's own link handler without mouse input. A file
    // outside the folder neither loads nor opens outside.
    emit browser->anchorClicked(QUrl("file:///etc/passwd"));
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(folder + "/zembrook.html"));
    EXPECT_TRUE(m_opened.isEmpty());
    // The query's "&amp;" in the markup arrives as "&", and a web link goes to the recording
    // opener while the page stays.
    emit browser->anchorClicked(QUrl("https://e.org/a?b=1&c=2"));
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first(), QUrl("https://e.org/a?b=1&c=2"));
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(folder + "/zembrook.html"));
    // A relative link resolves against the current page's folder and loads inside the panel,
    // opening nothing outside.
    emit browser->anchorClicked(QUrl("second.html"));
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(folder + "/second.html"));
    EXPECT_EQ(browser->toPlainText(), "two");
    EXPECT_EQ(m_opened.size(), 1);
    // The page folder is the test's to remove; TearDown clears only the defaults.
    QDir(folder).removeRecursively();
}

// The gate's three stored keys are cleared first, so its rules start from their first-run state.
TEST_F(ZembrookDialogWCTest, TheScansRequestOpensTheRealPanelOnceItsRulesAllow) {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const char* key :
         {"ZEMBROOK_DIALOG_DATA:is_can_show_dialog", "ZEMBROOK_DIALOG_DATA:next_show_date",
          "ZEMBROOK_DIALOG_DATA:showed_version"})
        defaults.removeObject(QString::fromLatin1(key));
    // As the start-up registers it.
    PromoPanelGate::setPanelOpener([] { ZembrookDialogWC::pleaseShowWindow(); });
    // Even a large count does not open the panel on the first question.
    ZembrookDialogWC::pleaseShowWindowIfNeedAutomaticallyForDuplicatesCount(5000);
    EXPECT_EQ(ZembrookDialogWC::currentPanel(), nullptr); // the first question only opens the gate
    // Once the gate is open, 999 still opens nothing while 1000 does.
    ZembrookDialogWC::pleaseShowWindowIfNeedAutomaticallyForDuplicatesCount(999);
    EXPECT_EQ(ZembrookDialogWC::currentPanel(), nullptr);
    ZembrookDialogWC::pleaseShowWindowIfNeedAutomaticallyForDuplicatesCount(1000);
    ASSERT_NE(ZembrookDialogWC::currentPanel(), nullptr);
    EXPECT_TRUE(ZembrookDialogWC::currentPanel()->isVisible());
    // Clearing the opener and the keys keeps a later test from opening the panel through the gate.
    PromoPanelGate::setPanelOpener({});
    for (const char* key :
         {"ZEMBROOK_DIALOG_DATA:is_can_show_dialog", "ZEMBROOK_DIALOG_DATA:next_show_date",
          "ZEMBROOK_DIALOG_DATA:showed_version"})
        defaults.removeObject(QString::fromLatin1(key));
}

// While the results overlay is marked on screen the request is held; 700 ms gives the panel time
// to appear if it were not.
TEST_F(ZembrookDialogWCTest, TheAutomaticPanelWaitsForTheHelpOverlayToClose) {
    DuplicatesManager& results = DuplicatesManager::sharedManager();
    results.setOverlayOnScreen(true);
    ZembrookDialogWC::pleaseShowWindowWhenHelpCloses();
    QTest::qWait(700);
    EXPECT_EQ(ZembrookDialogWC::currentPanel(), nullptr);
    results.setOverlayOnScreen(false);
    // Clearing the overlay alone lets the held request open the panel.
    ASSERT_TRUE(TestSupport::waitFor([] { return ZembrookDialogWC::currentPanel() != nullptr; }));
    EXPECT_TRUE(ZembrookDialogWC::currentPanel()->isVisible());
}

namespace {

// Concatenates `count` copies of `piece`, giving an empty array for zero; the reserve makes the
// whole into one allocation.
QByteArray times(const QByteArray& piece, int count) {
    QByteArray out;
    out.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

// Each case names one verdict. Depth is compared only for Accepted and TooDeep, and the depth of 0
// in the other rows is unused.
TEST(PanelPageBoundsTest, CountsElementsAndDepthAsABrowserNestsThem) {
    using namespace PanelPageBounds;
    struct Case {
        const char* what;
        QByteArray page;
        Verdict verdict;
        int depth;
    };
    const Case cases[] = {
        {"an ordinary page", "<html><body><h1>T</h1><p>a<br>b</p><img src=x.png></body></html>",
         Verdict::Accepted, 1},
        // End tags left out: each p, li, td and tr closes the open one of its kind.
        {"unclosed paragraphs", times("<p>text", 500), Verdict::Accepted, 1},
        {"unclosed list items and cells",
         "<ul>" + times("<li>x", 100) + "</ul><table>" + times("<tr><td>a<td>b", 30) + "</table>",
         Verdict::Accepted, 3},
        {"markup in comments, scripts and quoted values",
         "<!-- <div><div><div> --><script>for(i=0;i<9;i++)document.write('<div>')</script>"
         "<a title=\"<div>>\" href='x'>y</a><STYLE>p > b {}</STYLE>",
         Verdict::Accepted, 1},
        {"a stray < in text", "a < b and c<3 <p>x</p>", Verdict::Accepted, 1},
        {"nested divs", times("<div>", kMaxDepth + 1), Verdict::TooDeep, kMaxDepth + 1},
        {"nested tables", times("<table><tr><td>", 100), Verdict::TablesTooDeep, 0},
        {"too many elements", times("<br>", kMaxElements + 1), Verdict::TooManyElements, 0},
        {"too large", QByteArray(kMaxPageBytes + 1, 'x'), Verdict::TooLarge, 0},
        {"too many cells", "<table>" + times("<tr><td>a<td>b", kMaxTableCellWeight),
         Verdict::TooManyCells, 0},
        {"lists nested deep", times("<ul><li>", kMaxListDepth + 1), Verdict::ListsTooDeep, 0},
        {"a run of text with nowhere to break", "<p>" + QByteArray(kMaxUnbrokenText + 1, 'x'),
         Verdict::TextUnbroken, 0},
        {"tags do not break a run", times("<b>x</b>", kMaxUnbrokenText + 1), Verdict::TextUnbroken,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Measure m = measure(c.page);
        EXPECT_EQ(m.verdict, c.verdict);
        // With nested divs the reported depth is exactly the input's kMaxDepth + 1.
        if (c.verdict == Verdict::Accepted || c.verdict == Verdict::TooDeep) {
            EXPECT_EQ(m.depth, c.depth);
        }
        // Measuring a table nesting 100 deep reports one level past the bound, not 100.
        if (c.verdict == Verdict::TablesTooDeep) {
            EXPECT_EQ(m.tableDepth, kMaxTableDepth + 1);
        }
    }
    // At the bounds a page is still taken.
    EXPECT_TRUE(measure(times("<div>", kMaxDepth)).accepted());
    EXPECT_TRUE(measure(times("<table><tr><td>", kMaxTableDepth)).accepted());
    EXPECT_TRUE(measure(times("<br>", kMaxElements)).accepted());
    EXPECT_TRUE(measure(times("<ul><li>", kMaxListDepth)).accepted());
    // Each piece is kMaxUnbrokenText bytes plus a space, and floor(kMaxPageBytes /
    // (kMaxUnbrokenText + 1)) pieces keep the page within kMaxPageBytes, so only the run length is
    // at its bound.
    EXPECT_TRUE(measure(times(QByteArray(kMaxUnbrokenText, 'x') + ' ',
                              kMaxPageBytes / (kMaxUnbrokenText + 1)))
                    .accepted());
    // A cell nested three tables deep weighs four.
    EXPECT_EQ(measure(times("<table><tr><td>", 3)).tableCellWeight, 1 + 2 + 4);
}

// The folder and the defaults are set once, and each case rewrites zembrook.html in it. A refused
// page is replaced whole by the panel's own fallback text, never shown in part.
TEST_F(ZembrookDialogWCTest, HostilePagesAreRefusedWholeWithThePanelsOwnFallback) {
    const QString folder = PromoSettings::applicationSupportFolder() + "/Zembrook_v8";
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject("PROMO_MANAGER:zembrook_version", 8);
    defaults.setObject("PROMO_MANAGER:zembrook_folder", folder);
    defaults.setObject("PROMO_MANAGER:zembrook_window_width", 600.0);
    defaults.setObject("PROMO_MANAGER:zembrook_window_height", 400.0);
    struct Case {
        const char* what;
        QByteArray page;
        bool refused;
    };
    // Each within the archive's limits; the first crashed the text layout, the next two held
    // the window for minutes or seconds.
    const Case cases[] = {
        {"64 KiB of nested tables", times("<table><tr><td>", 64 * 1024 / 15), true},
        {"16 KiB of nested tables", times("<table><tr><td>", 16 * 1024 / 15), true},
        {"nested divs", times("<div>", 20000) + "x", true},
        {"32 MiB of paragraphs",
         times("<p>Some plain text of a paragraph.</p>", 32 * 1024 * 1024 / 38), true},
        {"tables nested to the bound, at the element bound",
         times("<table><tr><td>", PanelPageBounds::kMaxTableDepth) +
             times("<b>x</b> ",
                   PanelPageBounds::kMaxElements - 3 * PanelPageBounds::kMaxTableDepth),
         false},
        {"an ordinary page", "<h1>Cleanup tools</h1><p>One <a href=\"second.html\">link</a>.</p>",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/zembrook.html"), c.page));
        ZembrookDialogWC::pleaseShowWindow();
        ZembrookDialogWC* panel = ZembrookDialogWC::currentPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->pageRefused(), c.refused);
        const QString shown = panel->browser()->toPlainText();
        EXPECT_EQ(shown.contains(QStringLiteral("Oops. Something broken...")), c.refused);
        if (!c.refused) {
            EXPECT_FALSE(shown.isEmpty());
        }
        // The window keeps the page's width whatever the page.
        EXPECT_EQ(panel->width(), 600);
        // Each case closes its panel, so the next pleaseShowWindow builds a fresh one that reads
        // the rewritten file.
        ZembrookDialogWC::closeZembrookWC();
        ASSERT_TRUE(TestSupport::waitFor([] { return !ZembrookDialogWC::currentPanel(); }));
    }
    // A link inside the panel to a hostile page of its own folder is refused the same way.
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/zembrook.html"),
                                       "<p><a href=\"deep.html\">deep</a></p>"));
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/deep.html"),
                                       times("<table><tr><td>", 5000)));
    ZembrookDialogWC::pleaseShowWindow();
    ZembrookDialogWC* panel = ZembrookDialogWC::currentPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->pageRefused());
    // The linked page is measured when it loads, not only the first page, and is refused with the
    // same fallback.
    emit panel->browser()->anchorClicked(QUrl("deep.html"));
    EXPECT_TRUE(panel->pageRefused());
    EXPECT_TRUE(panel->browser()->toPlainText().contains(QStringLiteral("Oops")));
    QDir(folder).removeRecursively();
}

// A plain widget holding a table view stands in for the main window, and its focus is set and
// checked before the panel appears.
TEST_F(ZembrookDialogWCTest, HasATitleOfItsOwnAndTheAutomaticPanelLeavesTheKeyboardToAList) {
    QWidget main;
    main.setWindowTitle(QStringLiteral("Sorvanta"));
    auto* list = new QTableView(&main);
    main.resize(400, 300);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    list->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list);

    // With no overlay on screen this opens the panel at once, without a focus or modality of its
    // own.
    ZembrookDialogWC::pleaseShowWindowWhenHelpCloses();
    ZembrookDialogWC* panel = ZembrookDialogWC::currentPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), ZembrookDialogWC::kWindowTitle);
    EXPECT_NE(panel->windowTitle(), main.windowTitle());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isModal()) << "the list goes on taking its keys";
    // The window manager is asked not to activate it (the offscreen platform activates every
    // window it shows, so the request is what can be checked here)...
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    // ...and nothing of the panel holds the keys away from the list's window.
    TestSupport::spinFor(50);
    QApplication::setActiveWindow(&main);
    TestSupport::spinFor(50);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), list);
    ZembrookDialogWC::closeZembrookWC();
    ASSERT_TRUE(TestSupport::waitFor([] { return !ZembrookDialogWC::currentPanel(); }));

    // Asked for by the user (the menu, the welcome screen), it is modal and takes the keys.
    ZembrookDialogWC::pleaseShowWindow();
    panel = ZembrookDialogWC::currentPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isModal());
    EXPECT_FALSE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->windowTitle(), ZembrookDialogWC::kWindowTitle);
}
