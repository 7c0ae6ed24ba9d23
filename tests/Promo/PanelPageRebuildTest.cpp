/*
 * Tests PanelPageBounds' rebuild and measure. rebuild turns a page's raw bytes into a new HTML
 * document written only from allowed elements and attributes, and measure counts what would be
 * written and returns a verdict. The first test compares each written body with an exact
 * expectation, and checks that rebuilding the output gives the same text back. The second test
 * shows that the verdicts count the written tree rather than the tags the page contains. The third
 * opens the panel on a page that once froze the application, and checks that the panel refuses it
 * within a generous time bound.
 */
#include "Promo/PanelPageBounds.h"

#include "TestSupport.h"

#include "Platform/UserDefaults.h"
#include "Promo/PromoSettings.h"
#include "Promo/ZembrookDialogWC.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using namespace PanelPageBounds;

// Concatenates piece count times. A count of zero or less gives an empty array.
QByteArray times(const QByteArray& piece, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Keeps what lies between the end of the first opening body tag and the last closing body tag, so
// the cases compare only the written content and not the html and body wrapper. It relies on
// rebuild always writing a body element.
QString body(const QString& html) {
    const qsizetype start =
        html.indexOf(QLatin1Char('>'), html.indexOf(QLatin1String("<body"))) + 1;
    return html.mid(start, html.lastIndexOf(QLatin1String("</body>")) - start);
}

// The page that froze the application: a script ended by a tag in mixed case, then tables
// nested 22 deep, 790 bytes in all.
QByteArray frozenPage() {
    // "<script></Script>" is 17 bytes, and each "<table><tr><td>" is 15 bytes, so the 22 openings
    // end at byte 347, just before the lone x.
    QByteArray page =
        "<script></Script>" + times("<table><tr><td>", 22) + "x" + times("</td></tr></table>", 22);
    // Before the insert the page is 17 + 330 + 1 + 22 × 18 = 744 bytes. The 46 inserted x's join
    // the innermost cell's text, which brings the page to exactly 790 bytes.
    page.insert(17 + 22 * 15, QByteArray(790 - page.size(), 'x'));
    return page;
}

} // namespace

TEST(PanelPageRebuildTest, WritesOnlyAllowedElementsAndAttributesWellNested) {
    // Each case holds a label that SCOPED_TRACE prints on failure, the page's bytes, and the exact
    // body that rebuild must write for it.
    const struct {
        const char* what;
        QByteArray page;
        QString written;
    } cases[] = {
        {"a script ended in mixed case", "<script>a</Script><p>after</p>", "<p>after</p>"},
        {"tag and attribute names in any case", "<TABLE BORDER=1><Tr><TD>x</td></TR></table>",
         "<table border=\"1\"><tr><td>x</td></tr></table>"},
        {"a declaration ends at its first '>', quotes or not", "<!x \">\" <b>bold</b>",
         "&quot; <b>bold</b>"},
        {"so does a processing instruction", "<?pi \"?>\" <i>x</i>", "&quot; <i>x</i>"},
        {"comments, closed or not", "<p>a<!-- <b> --></p><!-- <table><tr><td>", "<p>a</p>"},
        {"misnested inline elements", "<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"unclosed paragraphs and blocks", "<div><p>a<p>b", "<div><p>a</p><p>b</p></div>"},
        {"cells without rows, text between cells", "<table>junk<div>d</div><td>a<td>b</table>x",
         "<table><tr><td>a</td><td>b</td></tr></table>x"},
        {"an end tag closes nothing beyond its cell", "<div><table><tr><td>a</div>b</table>c",
         "<div><table><tr><td>ab</td></tr></table>c</div>"},
        {"table parts outside a table", "<td>a</td><tr>b", "ab"},
        {"unknown and dropped elements",
         "<marquee>m</marquee><style>p{}</style><iframe>i</iframe>"
         "<object><param>o</object><svg><text>s</text></svg>t",
         "mt"},
        {"images only of the page's folder, sizes bounded",
         "<img src=\"a.png\" onerror=\"x\" width=99999><img src=\"../x.png\"><img src=\"/etc/x\">"
         "<img src=\"file:///x.png\"><img src=\"sub/%2e%2e/%2e%2e/x.png\"><img>",
         "<img src=\"a.png\" width=\"4096\">"},
        {"links to the page's folder and the web only",
         "<a href=\"javascript:alert(1)\" onclick=x>j</a><a href=\"https://e.org/?a=1&amp;b=2\">w"
         "</a><a href=\"b.html#x\">b</a><a href=\"../../x.html\">u</a><a href=\"#top\">t</a>",
         "<a>j</a><a href=\"https://e.org/?a=1&amp;b=2\">w</a><a href=\"b.html#x\">b</a><a>u</a>"
         "<a href=\"#top\">t</a>"},
        {"numbers clamped, styles kept only of plain declarations",
         "<table cellpadding=900><tr><td colspan=99999 rowspan=0 background=x.png>c</table>"
         "<p style=\"font-size:900%;color:red;background:url(x.png);width:99999px;"
         "font-size:12px\">p</p>",
         "<table cellpadding=\"64\"><tr><td colspan=\"32\" rowspan=\"1\">c</td></tr></table>"
         "<p style=\"color:red;font-size:12px\">p</p>"},
        {"character references decoded and written again",
         "&lt;b&gt; &amp;amp; &#60;i&#x3e; &bogus; &#0; a&b",
         "&lt;b&gt; &amp;amp; &lt;i&gt; &amp;bogus; &amp;#0; a&amp;b"},
        {"bytes that are not UTF-8", "a\xff\xc3(b", "a\uFFFD\uFFFD(b"},
        {"an unfinished tag at the end", "<p>a</p><table", "<p>a</p>"},
        {"a quoted value that never ends", "<p>a<font color=\"red>b</font>", "<p>a</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // rebuild gives back both the measure it made and the written HTML. When a page is
        // refused, the HTML is empty.
        const Rebuilt rebuilt = rebuild(c.page);
        // An ASSERT inside the loop stops the whole test at the first refused page, so body() is
        // never applied to an empty document.
        ASSERT_TRUE(rebuilt.measure.accepted());
        EXPECT_EQ(body(rebuilt.html), c.written);
        // What the browser gets reads back as itself: nothing in it was not measured.
        EXPECT_EQ(rebuild(rebuilt.html.toUtf8()).html, rebuilt.html);
    }
    // The body's allowed attributes become the document's.
    EXPECT_EQ(rebuild("<body bgcolor=\"#123456\" onload=\"x\"><p>t").html,
              "<html><body bgcolor=\"#123456\"><p>t</p></body></html>");
}

// The verdicts here are computed on what rebuild would write. Dropped elements, dropped images and
// dropped end tags never reach the counts, and a table row that rebuild supplies does count.
TEST(PanelPageRebuildTest, BoundsCountWhatIsWrittenNotWhatThePageSays) {
    const struct {
        const char* what;
        QByteArray page;
        Verdict verdict;
    } cases[] = {
        {"the frozen page", frozenPage(), Verdict::TablesTooDeep},
        // Tags that are left out neither break a line nor count.
        {"a run broken only by an end tag never written",
         QByteArray(300, 'x') + "</td>" + QByteArray(300, 'x'), Verdict::TextUnbroken},
        {"unknown elements to any number", times("<x-el>", 5000), Verdict::Accepted},
        {"images", times("<img src=a.png>", kMaxImages + 1), Verdict::TooManyImages},
        {"images that are left out do not count", times("<img src=../a.png>", kMaxImages + 1),
         Verdict::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the verdict is compared, so each case pins down which bound fires first for its
        // page.
        EXPECT_EQ(measure(c.page).verdict, c.verdict);
    }
    // A row the page left out is written, and counted.
    EXPECT_EQ(measure("<table><td>a</table>").elements, 3);
    // Keeps the fixture honest: the first case depends on the frozen page still being 790 bytes
    // long.
    EXPECT_EQ(frozenPage().size(), 790);
    // A page refused by its bounds gets no HTML at all, not a truncated or partial document.
    EXPECT_TRUE(rebuild(frozenPage()).html.isEmpty());
}

TEST(PanelPageRebuildTest, TheFrozenPageIsRefusedAtOnceInThePanel) {
    // The folder name carries the same version number, 11, that is written to the defaults below.
    const QString folder = PromoSettings::applicationSupportFolder() + "/Zembrook_v11";
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(folder + "/zembrook.html"), frozenPage()));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // These four defaults tell the panel which version to show, which folder holds its page, and
    // how large to make the window.
    defaults.setObject("PROMO_MANAGER:zembrook_version", 11);
    defaults.setObject("PROMO_MANAGER:zembrook_folder", folder);
    defaults.setObject("PROMO_MANAGER:zembrook_window_width", 600.0);
    defaults.setObject("PROMO_MANAGER:zembrook_window_height", 400.0);
    // The process's first window loads fonts and styles; that is not the page's time.
    {
        QWidget first;
        first.show();
        (void)first.grab();
    }
    // The timer starts only after the setup and the first window are done, so ms measures the
    // pleaseShowWindow call alone.
    QElapsedTimer timer;
    timer.start();
    ZembrookDialogWC::pleaseShowWindow();
    const qint64 ms = timer.elapsed();
    ZembrookDialogWC* panel = ZembrookDialogWC::currentPanel();
    ASSERT_NE(panel, nullptr);
    // A refused page is replaced by the panel's fallback text rather than by a partial rendering
    // of the page.
    EXPECT_TRUE(panel->pageRefused());
    EXPECT_TRUE(panel->browser()->toPlainText().contains("Oops. Something broken..."));
    // It once held the main thread for minutes. Opening the window itself takes a few tens of
    // milliseconds, more on a loaded machine: the bound is generous.
    EXPECT_LE(ms, 1000);
    // The panel can outlive closeZembrookWC for a short while, so the test waits for currentPanel
    // to be null before it deletes the defaults and the folder that the panel reads. The keys are
    // removed so that no later test starts with a panel configured.
    ZembrookDialogWC::closeZembrookWC();
    ASSERT_TRUE(TestSupport::waitFor([] { return !ZembrookDialogWC::currentPanel(); }));
    for (const char* key :
         {"zembrook_version", "zembrook_folder", "zembrook_window_width", "zembrook_window_height"})
        defaults.removeObject(QStringLiteral("PROMO_MANAGER:") + QLatin1String(key));
    QDir(folder).removeRecursively();
}
