// A mutation fuzz run of the promotional feed's XML reader and of the panel archive's zip
// unpacking. Seeds are built here (feed documents; archives made with minizip's writing
// half), mutated at random, and fed to the real code; under the sanitizers any read past a
// buffer or undefined behaviour stops the run with a report. The zip run also checks after
// every archive that nothing appeared outside the destination and no link was made.
//
// Usage: promofuzz xml|zip|page [seconds=60] [seed]   (page: PageFuzz.cpp)
//        promofuzz parse-bench   (a benchmark, not a test: build it without sanitizers)
// The parse bench times the reader on 1 MiB adversarial feeds (best of several runs) and
// reports the peak resident memory each parse adds.
#include "Mutator.h"
#include "PageFuzz.h"
#include "Promo/SSZipArchive.h"
#include "Promo/TBXML.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <random>
#include <vector>

namespace {

// Walks every element the reader found, using every lookup.
quint64 walk(const TBXMLElement* element, int depth) {
    // Counts every element reached, siblings through the loop and children through recursion.
    // Recursion stops at depth 200, so elements nested deeper are neither walked nor counted, and
    // a deeply nested input cannot run the stack out.
    quint64 count = 0;
    for (; element && depth < 200; element = element->nextSibling) {
        ++count;
        // The element's own name is looked up again among its parent's children, so the by-name
        // search runs on names the reader itself produced, mutated ones included.
        const QByteArray name = TBXML::elementName(element);
        (void)TBXML::textForElement(element);
        (void)TBXML::attributesOf(element);
        (void)TBXML::childElementNamed(QString::fromUtf8(name), element->parentElement);
        (void)TBXML::nextSiblingNamed(QStringLiteral("notification"), element);
        (void)TBXML::childElementNamed(QStringLiteral("id"), element);
        count += walk(element->firstChild, depth + 1);
    }
    return count;
}

// The first two seeds have the shape of the feeds the reader is given. The rest gather edge cases:
// quoted attribute text that looks like CDATA, a comment, a line break inside a tag, a DOCTYPE and
// processing instruction, two CDATA sections side by side, and five levels of nesting.
std::vector<QByteArray> xmlSeeds() {
    return {
        "<?xml version=\"1.0\"?><promo><notifications_list><notification><id>5</id>"
        "<title>T</title><subtitle>S</subtitle><text>X &amp; Y</text><ok_button_name>Open"
        "</ok_button_name><ok_button_link><![CDATA[https://e.org/?a=1&b=2]]></ok_button_link>"
        "<cancel_button_name>Close</cancel_button_name><bundleid/><open_bundle_button_name>L"
        "</open_bundle_button_name></notification></notifications_list></promo>",
        "<tools><zembrook><version>3</version><url>https://e.org/p.zip</url><width>800px"
        "</width><height>-5</height></zembrook></tools>",
        "<r a=\"1\" b='<![CDATA[x>y]]>'><!-- c --><a>t<b/>u</a><![CDATA[<<>>]]><c\r\n>v</c></r>",
        "<!DOCTYPE r><?pi x?><r><a><![CDATA[1]]><![CDATA[2]]></a></r>",
        "<a><b><c><d><e>deep</e></d></c></b></a>",
    };
}

int fuzzXml(Mutator& mutator, qint64 seconds) {
    std::vector<QByteArray> pool = xmlSeeds();
    QElapsedTimer timer;
    timer.start();
    quint64 runs = 0;
    quint64 elements = 0;
    quint64 withRoot = 0;
    while (timer.elapsed() < seconds * 1000) {
        const QByteArray input = mutator.mutate(pool[mutator.below(pool.size())], pool);
        int error = 0;
        const std::unique_ptr<TBXML> xml = TBXML::newTBXMLWithXMLData(input, &error);
        // Counts inputs that still gave a tree; an input without a root walks zero elements, since
        // walk stops on null.
        if (xml->rootXMLElement())
            ++withRoot;
        elements += walk(xml->rootXMLElement(), 0);
        ++runs;
        // Keep a few inputs that still parse, so mutations build on each other.
        if (xml->rootXMLElement() && mutator.below(64) == 0) {
            // The pool grows to 256 entries, and after that an entry from index 5 upward is
            // replaced, so the five hand-written seeds stay. With 256 entries, pool.size() - 5 is
            // 251, so the slot is 5 plus a draw below 251.
            if (pool.size() < 256)
                pool.push_back(input);
            else
                pool[5 + mutator.below(pool.size() - 5)] = input;
        }
    }
    std::printf("xml: %llu inputs in %.1f s (%.0f/s), %llu with a root, %llu elements walked\n",
                static_cast<unsigned long long>(runs), timer.elapsed() / 1000.0,
                runs * 1000.0 / static_cast<double>(timer.elapsed()),
                static_cast<unsigned long long>(withRoot),
                static_cast<unsigned long long>(elements));
    return 0;
}

QByteArray makeArchive(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries,
                       int method, quint32 externalAttributes = 0) {
    // APPEND_STATUS_CREATE starts a new file each time, so the one scratch path serves every seed;
    // the finished archive is then read back whole and returned as bytes.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        // A fixed DOS date keeps the seed bytes independent of the clock, so they are alike from
        // run to run.
        info.dosDate = 0x5A2E6000;
        // The same external attributes go on every entry; the link seed passes a Unix symlink mode
        // with all permissions in their upper 16 bits.
        info.external_fa = externalAttributes;
        // Method 0 stores entries with level 0; any other method, here Z_DEFLATED, uses zlib's
        // default level.
        zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                            method ? Z_DEFAULT_COMPRESSION : 0);
        // Entries with no data, such as the folder entry img/, are opened and closed without a
        // write.
        if (!data.isEmpty())
            zipWriteInFileInZip(zip, data.constData(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Nothing under `root` but the archive, the destination's parent and the destination's own
// contents; and no link anywhere.
bool sandboxIsClean(const QString& root, const QString& destination, const QString& archive) {
    // The parent, root/in, is allowed because the run recreates it before each unpack.
    const QString parent = QFileInfo(destination).absolutePath();
    // Hidden and System are included so that dot-files and, on Unix, FIFOs, sockets and device
    // files are listed as well.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == archive || path == parent)
            continue;
        // The trailing slash keeps a sibling such as root/in/dest2 from passing as inside
        // root/in/dest. An entry named ../x unpacked into root/in/dest would land at root/in/x and
        // fail here.
        if (path != destination && !path.startsWith(destination + QLatin1Char('/'))) {
            std::printf("written outside the destination: %s\n", qPrintable(path));
            return false;
        }
        // Only paths inside the destination get this far; anything outside has already returned
        // false.
        if (QFileInfo(path).isSymLink()) {
            std::printf("a link was made: %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

int fuzzZip(Mutator& mutator, qint64 seconds) {
    // The temporary directory and everything in it is removed when sandbox leaves scope. The seed
    // archives are built in seed.zip beside root, outside the checked tree.
    QTemporaryDir sandbox;
    const QString root = sandbox.filePath(QStringLiteral("root"));
    const QString destination = root + QStringLiteral("/in/dest");
    const QString archive = root + QStringLiteral("/a.zip");
    QDir().mkpath(root);
    const QString scratch = sandbox.filePath(QStringLiteral("seed.zip"));
    // Seeds: a panel archive with a folder and a compressible file; stored entries with backslash
    // separators; an entry with a symlink mode whose data is ../../x; a climbing name beside a
    // plain one; and 200000 zero bytes deflated, which pack into far fewer bytes than they unpack
    // to.
    std::vector<QByteArray> pool{
        makeArchive(scratch,
                    {{"zembrook.html", "<html>page</html>"},
                     {"img/", {}},
                     {"img/a.svg", QByteArray(5000, 'a')}},
                    Z_DEFLATED),
        makeArchive(scratch, {{"a\\b\\c.txt", "backslashes"}, {"d/", {}}}, 0),
        makeArchive(scratch, {{"link", "../../x"}}, 0, 0120777u << 16),
        makeArchive(scratch, {{"../x", "climb"}, {"ok", "fine"}}, Z_DEFLATED),
        makeArchive(scratch, {{"big", QByteArray(200000, '\0')}}, Z_DEFLATED),
    };
    QElapsedTimer timer;
    timer.start();
    quint64 runs = 0;
    quint64 succeeded = 0;
    while (timer.elapsed() < seconds * 1000) {
        const QByteArray input = mutator.mutate(pool[mutator.below(pool.size())], pool);
        QFile file(archive);
        // Returns 2 when the archive cannot be written, keeping 1 for a breach.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 2;
        file.write(input);
        file.close();
        QDir(root + QStringLiteral("/in")).removeRecursively();
        QDir().mkpath(destination);
        // A false return only leaves the success count lower; the run's verdict comes from the
        // sandbox check afterwards.
        if (SSZipArchive::unzipFileAtPath(archive, destination, 200, 4 * 1024 * 1024))
            ++succeeded;
        ++runs;
        if (!sandboxIsClean(root, destination, archive))
            return 1;
    }
    std::printf("zip: %llu archives in %.1f s (%.0f/s), %llu unpacked without error, nothing "
                "outside the destination, no link made\n",
                static_cast<unsigned long long>(runs), timer.elapsed() / 1000.0,
                runs * 1000.0 / static_cast<double>(timer.elapsed()),
                static_cast<unsigned long long>(succeeded));
    return 0;
}

// Peak resident memory, in KiB, since the last resetPeakMemory() (Linux).
qint64 statusField(const char* field) {
    // Returns the number after the given field in /proc/self/status. For the line "VmRSS:   12345
    // kB" and field "VmRSS:" that is 12345. Gives -1 when the file cannot be opened or no line
    // starts with the field.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
    }
    return -1;
}

// Writing 5 to clear_refs resets the process's peak resident size (VmHWM) to its current resident
// size. If the file cannot be opened, nothing is reset and peaks carry over from earlier runs.
void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray fill(const QByteArray& head, const QByteArray& piece, const QByteArray& tail,
                qsizetype size) {
    // Adds whole pieces after head while one more piece still leaves room for the tail within
    // size. With head 7, piece 4, tail 8 bytes and size 20: 7+4+8 is 19, so one piece goes in;
    // then 11+4+8 is 23, so it stops, giving 19 bytes.
    QByteArray out = head;
    while (out.size() + piece.size() + tail.size() <= size)
        out += piece;
    out += tail;
    return out;
}

int parseBench() {
    constexpr qsizetype kSize = 1024 * 1024;
    const QByteArray open = "<promo><notifications_list><notification><text>";
    const QByteArray close = "</text></notification></notifications_list></promo>";
    QByteArray attributes = "<promo><notifications_list><notification";
    // Numbered attributes are added until within 64 bytes of 1 MiB, so the 31-byte closing tail
    // still fits under the limit.
    for (int i = 0; attributes.size() < kSize - 64; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"v\"";
    attributes += "/></notifications_list></promo>";
    const struct {
        const char* what;
        QByteArray document;
    } feeds[] = {
        {"CDATA run", fill(open, "<![CDATA[ab<]]>", close, kSize)},
        {"CDATA run, text between", fill(open, "<![CDATA[a]]>b", close, kSize)},
        {"siblings", fill("<promo>", "<n/>", "</promo>", kSize)},
        {"siblings within the record limit",
         fill("<promo>", QByteArray("<n>") + QByteArray(52, 'x') + "</n>", "</promo>", kSize)},
        {"nesting with text", fill("<promo>", "<a>t", "", kSize)},
        {"attributes", attributes},
        {"one long attribute", "<promo v=\"" + QByteArray(kSize - 32, 'x') + "\"/>"},
        {"comments", fill("<promo>", "<!-- c -->", "</promo>", kSize)},
        {"unterminated tags", fill("<promo>", "<", "", kSize)},
    };
    for (const auto& feed : feeds) {
        double best = 1e9;
        qint64 peakKiB = 0;
        int error = 0;
        bool root = false;
        // Seven runs per feed keep the fastest time and the largest added peak; error and root
        // come from the last run.
        for (int run = 0; run < 7; ++run) {
            // Freed memory goes back to the system first, so each run's peak is its own.
            ::malloc_trim(0);
            // Resident size is read before the peak is reset, so VmHWM minus it is how far above
            // its starting point this parse drove resident memory. The tree is still alive when
            // the peak is read.
            const qint64 before = statusField("VmRSS:");
            resetPeakMemory();
            QElapsedTimer timer;
            timer.start();
            const std::unique_ptr<TBXML> xml = TBXML::newTBXMLWithXMLData(feed.document, &error);
            // The timer covers only building the tree; freeing it happens at the end of the
            // iteration, outside the timing.
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            root = xml->rootXMLElement() != nullptr;
            peakKiB = std::max(peakKiB, statusField("VmHWM:") - before);
            best = std::min(best, ms);
        }
        // The ratio divides the added peak by the feed size in KiB: 3072 KiB added for a 1024 KiB
        // feed prints 3.0x. A feed without a root is reported as refused only when the error is
        // MemoryAllocationFailure.
        std::printf(
            "parse %-34s %7.0f KiB in %7.2f ms, peak +%6lld KiB (%.1fx), %s\n", feed.what,
            feed.document.size() / 1024.0, best, static_cast<long long>(peakKiB),
            static_cast<double>(peakKiB) / (feed.document.size() / 1024.0),
            root ? "parsed"
                 : (error == TBXML::MemoryAllocationFailure ? "refused (limit)" : "no root"));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // page is checked on the raw arguments before any QCoreApplication exists.
    if (argc > 1 && std::strcmp(argv[1], "page") == 0)
        return pageFuzz(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("parse-bench"))
        return parseBench();
    // Without a second argument a run lasts 60 seconds; text that is not a number reads as 0,
    // giving a run of no inputs.
    const qint64 seconds = args.size() > 2 ? args[2].toLongLong() : 60;
    const quint64 seed = args.size() > 3 ? args[3].toULongLong() : std::random_device{}();
    // The seed is printed before the run begins, so it is on record even when a sanitizer ends the
    // process.
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    Mutator mutator(seed);
    if (mode == QLatin1String("xml"))
        return fuzzXml(mutator, seconds);
    if (mode == QLatin1String("zip"))
        return fuzzZip(mutator, seconds);
    // Any other mode, or none, prints the usage and returns 2.
    std::fprintf(stderr, "usage: promofuzz xml|zip|page [seconds] [seed] | parse-bench\n");
    return 2;
}
