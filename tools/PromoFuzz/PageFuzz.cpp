// A mutation fuzz run of the promotional panel's page. Seeds are the application's own page
// and pages made to hurt the text layout (nested tables after a script whose end tag is in
// mixed case, quotes inside declarations and processing instructions, comments, misnested
// and unclosed tags, deep lists, addresses of files outside the page's folder); mutations
// change the case of tags, nest pieces many times over and splice tokens of HTML in. Every
// page is opened in the real panel as a downloaded panel's page. After each page the run
// checks that
//   - the panel refused it or showed the document written from it, as the bounds say;
//   - a document written reads back as itself (nothing in it was not measured), and the
//     browser's own reading of it nests tables no deeper than the bound;
//   - opening it, laying it out and painting it held the main thread at most 100 ms;
//   - no file outside the page's folder was opened (inotify on the folders around it,
//     which hold files the seeds link to).
// It prints the run's figures; it stops at the first page that breaks a rule, with it.
#include "PageFuzz.h"

#include "Mutator.h"

#include "Platform/UserDefaults.h"
#include "Promo/PanelPageBounds.h"
#include "Promo/PromoSettings.h"
#include "Promo/ZembrookDialogWC.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr qint64 kMainThreadLimitMs = 100;

QByteArray times(const QByteArray& piece, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

const char* verdictName(PanelPageBounds::Verdict verdict) {
    using V = PanelPageBounds::Verdict;
    switch (verdict) {
    case V::Accepted:
        return "rebuilt";
    case V::TooLarge:
        return "too large";
    case V::TooManyElements:
        return "too many elements";
    case V::TooDeep:
        return "too deep";
    case V::TablesTooDeep:
        return "tables too deep";
    case V::TooManyCells:
        return "too many cells";
    case V::ListsTooDeep:
        return "lists too deep";
    case V::TextUnbroken:
        return "text unbroken";
    case V::TooManyImages:
        return "too many images";
    }
    return "?";
}

int tableNesting(QTextFrame* frame) {
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames())
        deepest =
            std::max(deepest, tableNesting(child) + (qobject_cast<QTextTable*>(child) ? 1 : 0));
    return deepest;
}

// Opens and access of the files outside the page's folder that the seeds name.
class OutsideWatch {
public:
    explicit OutsideWatch(const QStringList& folders) : m_fd(inotify_init1(IN_NONBLOCK)) {
        for (const QString& folder : folders)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OutsideWatch() { ::close(m_fd); }
    bool valid() const { return m_fd >= 0; }
    // The name of a sentinel file opened since the last call, or an empty name.
    QByteArray touched() {
        alignas(inotify_event) char buffer[8192];
        QByteArray found;
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return found;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QByteArray name = event->len ? QByteArray(event->name) : QByteArray();
                if (name.startsWith("secret"))
                    found = name;
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
        }
    }

private:
    int m_fd;
};

QList<QByteArray> pageTokens(const QByteArray& outside) {
    return {"<table>",
            "<TABLE>",
            "<table><tr><td>",
            "<Table><TR><Td>",
            "</td>",
            "</TABLE>",
            "<tr>",
            "<th>",
            "<tbody>",
            "<script>",
            "</Script>",
            "<SCRIPT>",
            "</script >",
            "<style>",
            "</STYLE>",
            "<title>",
            "</TiTlE>",
            "<textarea>",
            "<xmp>",
            "<!--",
            "-->",
            "<!",
            "<?",
            "?>",
            "<",
            ">",
            "</",
            "/>",
            "\"",
            "'",
            "=",
            "<ul><li>",
            "<ol>",
            "<li>",
            "</li>",
            "<dl><dt>",
            "<dd>",
            "<div>",
            "</div>",
            "<p>",
            "</p>",
            "<b>",
            "</b>",
            "<i>",
            "</I>",
            "<font size=7>",
            "<big>",
            "<h1>",
            "<hr>",
            "<br>",
            "<span>",
            "<center>",
            "<img src=\"a.png\">",
            "<img src=\"../secret.png\">",
            "<img src=\"" + outside + "/secret.png\">",
            "<img src=\"file://" + outside + "/secret.png\">",
            "<a href=\"../secret.html\">",
            "<a href=\"file://" + outside + "/secret.html\">",
            "<a href=\"https://e.org/\">",
            "<link rel=stylesheet href=\"../secret.css\">",
            " style=\"font-size:99px\"",
            " style=\"width:99999px;background:url(../secret.png)\"",
            " colspan=\"9999\"",
            " rowspan=99999",
            " background=\"../secret.png\"",
            "&amp;",
            "&#60;table&#62;",
            "&lt;b&gt;",
            "&#x10FFFF;",
            "&#0;",
            "\xc3",
            "\xff",
            QByteArray(1, '\0'),
            " ",
            "\n",
            QByteArray(600, 'x')};
}

std::vector<QByteArray> pageSeeds(const QByteArray& bundled, const QByteArray& outside) {
    return {
        bundled,
        // The page that froze the application: a script ended in mixed case, then tables.
        "<script></Script>" + times("<table><tr><td>", 22) + "x",
        "<!doctype html><!x \">\" <table><tr><td>\"><p>after" + times("<table><tr><td>", 5),
        "<?pi \"?>\" <table><tr><td> ?><p>pi" + times("<TABLE><TR><TD>", 4),
        "<!-- <table> --><p>c</p><!-- unclosed <table><tr><td>",
        "<b><i>misnested</b></i><p><div>x</p></div><td>cell</td></table></tr>",
        times("<ul><li>item ", 6) + times("<ol><li>", 3),
        "<img src=\"a.png\"><img src=\"../secret.png\"><img src=\"" + outside +
            "/secret.png\"><a href=\"../secret.html\">x</a><a href=\"file://" + outside +
            "/secret.html\">y</a>",
        "<table><tr><td colspan=99999 style=\"font-size:900%;width:99999px\">x</td></tr>"
        "</table><font size=7 face=\"serif\">big</font>",
        "<p title='a > b' class=\"x>y\">quoted > text</p>" + times("<div>", 15) + "deep",
        // The costliest pages within the bounds.
        times("<table><tr><td>", PanelPageBounds::kMaxTableDepth) +
            times("<td>cell text", (PanelPageBounds::kMaxTableCellWeight - 7) / 4),
        times("<ul><li>item ", PanelPageBounds::kMaxListDepth) +
            times("<li>x", PanelPageBounds::kMaxElements - 2 * PanelPageBounds::kMaxListDepth),
        times("<p>para text here", PanelPageBounds::kMaxElements),
        times(QByteArray(PanelPageBounds::kMaxUnbrokenText, 'x') + " ",
              int(PanelPageBounds::kMaxPageBytes / (PanelPageBounds::kMaxUnbrokenText + 1))),
    };
}

// A case change of one stretch, or a piece of tags repeated many times over.
QByteArray structural(Mutator& mutator, QByteArray data, const QList<QByteArray>& tokens) {
    if (data.isEmpty())
        return data;
    switch (mutator.below(3)) {
    case 0: {
        const qsizetype from = qsizetype(mutator.below(quint64(data.size())));
        const qsizetype length = qsizetype(mutator.below(64) + 1);
        for (qsizetype i = from; i < std::min(data.size(), from + length); ++i) {
            const char c = data[i];
            if (c >= 'a' && c <= 'z')
                data[i] = char(c - 32);
            else if (c >= 'A' && c <= 'Z')
                data[i] = char(c + 32);
        }
        break;
    }
    case 1: {
        const QByteArray& piece = tokens[qsizetype(mutator.below(quint64(tokens.size())))];
        const int count = int(mutator.below(40) + 1);
        data.insert(qsizetype(mutator.below(quint64(data.size()) + 1)), times(piece, count));
        break;
    }
    default:
        break;
    }
    return data;
}

void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int pageFuzz(int argc, char** argv) {
    QByteArray root = QByteArray(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                      "/promofuzz-page-XXXXXX";
    if (!::mkdtemp(root.data()))
        return 2;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QByteArray dir = root + "/" + QByteArray(var).toLower();
        QDir().mkpath(QString::fromLocal8Bit(dir));
        qputenv(var, dir);
    }
    qputenv("HOME", root);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velquor"));
    QApplication::setApplicationName(QStringLiteral("Sorvanta"));
    const QStringList args = app.arguments();
    const qint64 seconds = args.size() > 2 ? args[2].toLongLong() : 60;
    const quint64 seed = args.size() > 3 ? args[3].toULongLong() : std::random_device{}();
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));

    const QString support = PromoSettings::applicationSupportFolder();
    const QString folder = support + QStringLiteral("/Zembrook_v9");
    QDir().mkpath(folder);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(folder + QStringLiteral("/a.png"));
    // Files a page may name but never reach: beside the page's folder, above it, at the home.
    const QStringList outsideFolders{support, QFileInfo(support).absolutePath(),
                                     QString::fromLocal8Bit(root)};
    for (const QString& outside : outsideFolders) {
        picture.save(outside + QStringLiteral("/secret.png"));
        QFile html(outside + QStringLiteral("/secret.html"));
        if (html.open(QIODevice::WriteOnly))
            html.write("<p>secret</p>");
        QFile css(outside + QStringLiteral("/secret.css"));
        if (css.open(QIODevice::WriteOnly))
            css.write("p { color: red }");
    }
    OutsideWatch watch(outsideFolders);
    if (!watch.valid())
        return 2;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("PROMO_MANAGER:zembrook_version"), 9);
    defaults.setObject(QStringLiteral("PROMO_MANAGER:zembrook_folder"), folder);
    defaults.setObject(QStringLiteral("PROMO_MANAGER:zembrook_window_width"), 1120.0);
    defaults.setObject(QStringLiteral("PROMO_MANAGER:zembrook_window_height"), 502.0);

    QFile bundledFile(PromoSettings::embeddedResourceFolder() + QStringLiteral("/zembrook.html"));
    if (!bundledFile.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray outside = QFile::encodeName(support);
    const QList<QByteArray> tokens = pageTokens(outside);
    std::vector<QByteArray> pool = pageSeeds(bundledFile.readAll(), outside);
    const std::size_t seeds = pool.size();
    Mutator mutator(seed, tokens);

    // The first window of the process loads its fonts and styles: opened once, untimed.
    {
        QFile file(folder + QStringLiteral("/zembrook.html"));
        if (!file.open(QIODevice::WriteOnly) || file.write(pool.front()) != pool.front().size())
            return 2;
    }
    ZembrookDialogWC::pleaseShowWindow();
    if (ZembrookDialogWC* panel = ZembrookDialogWC::currentPanel())
        (void)panel->browser()->viewport()->grab();
    ZembrookDialogWC::closeZembrookWC();
    settle();

    std::map<std::string, quint64> verdicts;
    quint64 pages = 0;
    qint64 worstMs = 0;
    qint64 totalMs = 0;
    int deepestTables = 0;
    int mostElements = 0;
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < seconds * 1000) {
        // The seeds themselves first, then mutations of them.
        QByteArray page = pages < seeds ? pool[pages] : pool[mutator.below(pool.size())];
        if (pages >= seeds) {
            page = structural(mutator, page, tokens);
            page = mutator.mutate(page, pool);
        }
        QFile file(folder + QStringLiteral("/zembrook.html"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(page) != page.size())
            return 2;
        file.close();
        (void)watch.touched();

        QElapsedTimer timer;
        timer.start();
        ZembrookDialogWC::pleaseShowWindow();
        ZembrookDialogWC* panel = ZembrookDialogWC::currentPanel();
        if (!panel)
            return 2;
        (void)panel->browser()->viewport()->grab();
        const qint64 ms = timer.elapsed();
        ++pages;
        totalMs += ms;
        worstMs = std::max(worstMs, ms);

        const PanelPageBounds::Rebuilt rebuilt = PanelPageBounds::rebuild(page);
        ++verdicts[verdictName(rebuilt.measure.verdict)];
        const auto fail = [&](const char* what) {
            std::printf("FAILED: %s\npage (%lld bytes):\n%s\n", what,
                        static_cast<long long>(page.size()), page.constData());
            return 1;
        };
        if (panel->pageRefused() == rebuilt.measure.accepted())
            return fail("the panel and the bounds disagree");
        if (rebuilt.measure.accepted()) {
            const PanelPageBounds::Rebuilt again = PanelPageBounds::rebuild(rebuilt.html.toUtf8());
            if (again.html != rebuilt.html) {
                std::printf("written:\n%s\nread back:\n%s\n", qPrintable(rebuilt.html),
                            qPrintable(again.html));
                return fail("the written document does not read back as itself");
            }
            const int nesting = tableNesting(panel->browser()->document()->rootFrame());
            if (nesting > PanelPageBounds::kMaxTableDepth)
                return fail("the browser nests tables deeper than the bound");
            deepestTables = std::max(deepestTables, nesting);
            mostElements = std::max(mostElements, rebuilt.measure.elements);
            if (mutator.below(16) == 0 && pool.size() < 256)
                pool.push_back(page);
        }
        if (ms > kMainThreadLimitMs) {
            std::printf("main thread held %lld ms\n", static_cast<long long>(ms));
            return fail("the main thread was held over the limit");
        }
        ZembrookDialogWC::closeZembrookWC();
        settle();
        if (const QByteArray name = watch.touched(); !name.isEmpty()) {
            std::printf("opened outside the page's folder: %s\n", name.constData());
            return fail("a file outside the page's folder was read");
        }
    }
    std::printf("page: %llu pages in %.1f s; main thread per page: mean %.1f ms, worst %lld ms "
                "(limit %lld); browser's deepest table nesting %d, most elements written %d; "
                "no file outside the page's folder opened\n",
                static_cast<unsigned long long>(pages), run.elapsed() / 1000.0,
                pages ? double(totalMs) / double(pages) : 0.0, static_cast<long long>(worstMs),
                static_cast<long long>(kMainThreadLimitMs), deepestTables, mostElements);
    for (const auto& [verdict, count] : verdicts)
        std::printf("  %-18s %llu\n", verdict.c_str(), static_cast<unsigned long long>(count));
    QDir(QString::fromLocal8Bit(root)).removeRecursively();
    return 0;
}
