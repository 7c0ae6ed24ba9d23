#include "Promo/PanelPageBounds.h"

#include "Promo/PanelPageAttributes.h"
#include "Toolkit/ShownText.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace PanelPageBounds {

namespace {

enum Flag : unsigned {
    kVoid = 1u << 0,
    kInline = 1u << 1,
    kList = 1u << 2,
    kTable = 1u << 3,
    kRowGroup = 1u << 4,
    kRow = 1u << 5,
    kCell = 1u << 6,
    // Read but never written: the document's own frame.
    kFrame = 1u << 7,
    // Left out with everything up to its end tag (its content is no text of the page).
    kDropped = 1u << 8,
};

// The elements whose end tag may be left out, by the family an open one of which a new one
// closes first.
enum Family { kNoFamily, kParagraph, kListItem, kDefinition, kCellFamily, kRowFamily };

struct Element {
    std::string_view name;
    unsigned flags;
    Family family;
};

// Every element the panel reads. Those not dropped or frames are the allow list: the
// elements the browser is given.
constexpr Element kElements[] = {
    {"a", kInline, kNoFamily},
    {"abbr", kInline, kNoFamily},
    {"address", 0, kNoFamily},
    {"b", kInline, kNoFamily},
    {"big", kInline, kNoFamily},
    {"blockquote", 0, kNoFamily},
    {"body", kFrame, kNoFamily},
    {"br", kVoid, kNoFamily},
    {"center", 0, kNoFamily},
    {"cite", kInline, kNoFamily},
    {"code", kInline, kNoFamily},
    {"dd", 0, kDefinition},
    {"del", kInline, kNoFamily},
    {"dfn", kInline, kNoFamily},
    {"div", 0, kNoFamily},
    {"dl", kList, kNoFamily},
    {"dt", 0, kDefinition},
    {"em", kInline, kNoFamily},
    {"font", kInline, kNoFamily},
    {"h1", 0, kNoFamily},
    {"h2", 0, kNoFamily},
    {"h3", 0, kNoFamily},
    {"h4", 0, kNoFamily},
    {"h5", 0, kNoFamily},
    {"h6", 0, kNoFamily},
    {"head", kFrame, kNoFamily},
    {"hr", kVoid, kNoFamily},
    {"html", kFrame, kNoFamily},
    {"i", kInline, kNoFamily},
    {"iframe", kDropped, kNoFamily},
    {"img", kVoid | kInline, kNoFamily},
    {"ins", kInline, kNoFamily},
    {"kbd", kInline, kNoFamily},
    {"li", 0, kListItem},
    {"math", kDropped, kNoFamily},
    {"noembed", kDropped, kNoFamily},
    {"noframes", kDropped, kNoFamily},
    {"noscript", kDropped, kNoFamily},
    {"object", kDropped, kNoFamily},
    {"ol", kList, kNoFamily},
    {"p", 0, kParagraph},
    {"plaintext", kDropped, kNoFamily},
    {"s", kInline, kNoFamily},
    {"samp", kInline, kNoFamily},
    {"script", kDropped, kNoFamily},
    {"select", kDropped, kNoFamily},
    {"small", kInline, kNoFamily},
    {"span", kInline, kNoFamily},
    {"strike", kInline, kNoFamily},
    {"strong", kInline, kNoFamily},
    {"style", kDropped, kNoFamily},
    {"sub", kInline, kNoFamily},
    {"sup", kInline, kNoFamily},
    {"svg", kDropped, kNoFamily},
    {"table", kTable, kNoFamily},
    {"tbody", kRowGroup, kNoFamily},
    {"td", kCell, kCellFamily},
    {"template", kDropped, kNoFamily},
    {"textarea", kDropped, kNoFamily},
    {"tfoot", kRowGroup, kNoFamily},
    {"th", kCell, kCellFamily},
    {"thead", kRowGroup, kNoFamily},
    {"title", kDropped, kNoFamily},
    {"tr", kRow, kRowFamily},
    {"tt", kInline, kNoFamily},
    {"u", kInline, kNoFamily},
    {"ul", kList, kNoFamily},
    {"var", kInline, kNoFamily},
    {"xmp", kDropped, kNoFamily},
};
constexpr int kElementCount = int(std::size(kElements));
constexpr std::size_t kNameMax = 12;

std::optional<int> elementNamed(std::string_view name) {
    for (int i = 0; i < kElementCount; ++i)
        if (kElements[i].name == name)
            return i;
    return std::nullopt;
}

constexpr int indexOf(std::string_view name) {
    for (int i = 0; i < kElementCount; ++i)
        if (kElements[i].name == name)
            return i;
    return -1;
}
constexpr int kTr = indexOf("tr");

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The character references a page may use, decoded; any other '&' is itself.
QString decoded(QByteArrayView bytes) {
    const QString text = QString::fromUtf8(bytes);
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const struct {
        const char* name;
        char16_t character;
    } kNamed[] = {{"amp", u'&'},         {"lt", u'<'},         {"gt", u'>'},
                  {"quot", u'"'},        {"apos", u'\''},      {"nbsp", u'\u00A0'},
                  {"copy", u'\u00A9'},   {"reg", u'\u00AE'},   {"trade", u'\u2122'},
                  {"hellip", u'\u2026'}, {"mdash", u'\u2014'}, {"ndash", u'\u2013'},
                  {"laquo", u'\u00AB'},  {"raquo", u'\u00BB'}, {"middot", u'\u00B7'},
                  {"bull", u'\u2022'},   {"euro", u'\u20AC'}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i + 1);
        if (semicolon < 0 || semicolon - i > 10) {
            out += text[i];
            continue;
        }
        const QStringView name = QStringView(text).sliced(i + 1, semicolon - i - 1);
        std::optional<char32_t> character;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint value = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                character = char32_t(value);
        } else {
            for (const auto& named : kNamed)
                if (name == QLatin1String(named.name))
                    character = named.character;
        }
        if (!character) {
            out += text[i];
            continue;
        }
        out += QString::fromUcs4(&*character, 1);
        i = semicolon;
    }
    return out;
}

// The document as it is written, with the stack of its open elements.
class Writer {
public:
    explicit Writer(Measure& measure) : m_measure(measure) {}

    QString& out() { return m_out; }
    int depth() const { return m_depth; }
    int top() const { return m_depth > 0 ? m_open[std::size_t(m_depth - 1)] : -1; }
    unsigned topFlags() const { return m_depth > 0 ? kElements[top()].flags : 0; }
    bool inTable() const { return m_tables > 0; }

    // Opens `element` with its written attributes; false (and the verdict set) when the
    // document would pass a bound.
    bool open(int element, const QString& attributes) {
        if (m_depth + 1 > kMaxDepth) {
            m_measure.verdict = Verdict::TooDeep;
            m_measure.depth = m_depth + 1;
            return false;
        }
        const unsigned flags = kElements[element].flags;
        m_open[std::size_t(m_depth++)] = element;
        m_measure.depth = std::max(m_measure.depth, m_depth);
        if (flags & kTable) {
            if (++m_tables > kMaxTableDepth) {
                m_measure.verdict = Verdict::TablesTooDeep;
                m_measure.tableDepth = m_tables;
                return false;
            }
            m_measure.tableDepth = std::max(m_measure.tableDepth, m_tables);
        }
        if ((flags & kList) && ++m_lists > kMaxListDepth) {
            m_measure.verdict = Verdict::ListsTooDeep;
            return false;
        }
        if (flags & kCell) {
            m_measure.tableCellWeight += 1 << (m_tables - 1);
            if (m_measure.tableCellWeight > kMaxTableCellWeight) {
                m_measure.verdict = Verdict::TooManyCells;
                return false;
            }
        }
        writeTag(element, attributes);
        return true;
    }
    void writeTag(int element, const QString& attributes) {
        breakLine(element);
        m_out += QLatin1Char('<');
        m_out += QLatin1String(kElements[element].name.data(),
                               qsizetype(kElements[element].name.size()));
        m_out += attributes;
        m_out += QLatin1Char('>');
    }
    // Closes the open elements down to and with the one at `index`, writing their end tags.
    void popTo(int index) {
        while (m_depth > index) {
            const int element = m_open[std::size_t(--m_depth)];
            const unsigned flags = kElements[element].flags;
            if (flags & kTable)
                --m_tables;
            if (flags & kList)
                --m_lists;
            breakLine(element);
            m_out += QLatin1String("</");
            m_out += QLatin1String(kElements[element].name.data(),
                                   qsizetype(kElements[element].name.size()));
            m_out += QLatin1Char('>');
        }
    }
    // An element of `family` starts: the open one of that family within the nearest table
    // or list ends first, with what is open inside it (a row ends the open cell too).
    void closeFamily(Family family) {
        for (int i = m_depth - 1; i >= 0; --i) {
            const Element& element = kElements[m_open[std::size_t(i)]];
            if (element.family == family) {
                popTo(i);
                return;
            }
            if (element.flags & (kTable | kList))
                return;
        }
    }
    // The end tag of `element`: closes the innermost open one within its scope (a cell, or
    // for the parts of a table the table itself), or nothing.
    void closeTo(int element) {
        const unsigned flags = kElements[element].flags;
        const bool tablePart = flags & (kRowGroup | kRow | kCell);
        for (int i = m_depth - 1; i >= 0; --i) {
            const int open = m_open[std::size_t(i)];
            if (open == element) {
                popTo(i);
                return;
            }
            const unsigned openFlags = kElements[open].flags;
            if (!(flags & kTable) && ((openFlags & kTable) || (!tablePart && (openFlags & kCell))))
                return;
        }
    }

    // The longest run of written text with no space to break a line at: a tag written
    // inside a line (bold, a link) does not break it, any other does.
    qsizetype& unbroken() { return m_unbroken; }

private:
    void breakLine(int element) {
        if (!(kElements[element].flags & kInline))
            m_unbroken = 0;
    }

    Measure& m_measure;
    QString m_out;
    qsizetype m_unbroken = 0;
    std::array<int, std::size_t(kMaxDepth) + 1> m_open{};
    int m_depth = 0;
    int m_tables = 0;
    int m_lists = 0;
};

struct Tag {
    // The page ended before the tag did: a browser leaves such a tag out, and so do we.
    bool unfinished = true;
    bool closing = false;
    bool selfClosing = false;
    std::optional<int> element;
    // The element's name as read, lower case, cut at kNameMax + 1 characters.
    std::array<char, kNameMax + 2> name{};
    QList<std::pair<QByteArray, QByteArrayView>> attributes;
};

class Reader {
public:
    explicit Reader(QByteArrayView page) : m_page(page), m_data(page.data()), m_size(page.size()) {}

    Rebuilt run() {
        Rebuilt result;
        Writer writer(result.measure);
        m_writer = &writer;
        m_measure = &result.measure;
        if (m_size > kMaxPageBytes) {
            result.measure.verdict = Verdict::TooLarge;
            return result;
        }
        writer.out().reserve(m_size + m_size / 2 + 64);
        if (!read())
            return result;
        writer.popTo(0);
        result.html = QStringLiteral("<html><body") + m_bodyAttributes + QLatin1Char('>') +
                      writer.out() + QLatin1String("</body></html>");
        return result;
    }

private:
    qsizetype find(qsizetype from, std::string_view what) const {
        const qsizetype start = std::min(from, m_size);
        const qsizetype at =
            m_page.sliced(start).indexOf(QByteArrayView(what.data(), qsizetype(what.size())));
        return at < 0 ? m_size : start + at;
    }
    qsizetype findChar(qsizetype from, char c) const {
        for (qsizetype j = from; j < m_size; ++j)
            if (m_data[j] == c)
                return j;
        return m_size;
    }
    // The next end tag of `name` in any case, or the end of the page.
    qsizetype findEndTag(qsizetype from, std::string_view name) const {
        for (qsizetype j = find(from, "</"); j < m_size; j = find(j + 2, "</")) {
            std::size_t k = 0;
            while (k < name.size() && j + 2 + qsizetype(k) < m_size &&
                   lower(m_data[j + 2 + qsizetype(k)]) == name[k])
                ++k;
            const qsizetype after = j + 2 + qsizetype(k);
            if (k == name.size() && (after >= m_size || isSpace(m_data[after]) ||
                                     m_data[after] == '>' || m_data[after] == '/'))
                return j;
        }
        return m_size;
    }

    bool read() {
        qsizetype i = 0;
        while (i < m_size) {
            const qsizetype lt = findChar(i, '<');
            if (!text(i, lt))
                return false;
            if (lt + 1 >= m_size) {
                if (lt < m_size && !text(lt, m_size))
                    return false;
                break;
            }
            const char first = m_data[lt + 1];
            if (m_page.sliced(lt).startsWith("<!--")) {
                const qsizetype end = find(lt + 4, "-->");
                i = end >= m_size ? m_size : end + 3;
                continue;
            }
            if (first == '!' || first == '?' ||
                (first == '/' && (lt + 2 >= m_size || !isLetter(m_data[lt + 2])))) {
                // Declarations, processing instructions and end tags of no name end at the
                // first '>', quotes or not.
                i = findChar(lt + 1, '>') + 1;
                continue;
            }
            if (!isLetter(first) && first != '/') {
                // A "<" that starts no tag is text.
                if (!text(lt, lt + 1))
                    return false;
                i = lt + 1;
                continue;
            }
            Tag tag;
            i = readTag(lt + 1, tag);
            if (!handle(tag, i))
                return false;
        }
        return true;
    }

    // Reads the tag whose name (or '/') starts at `from`; answers where the page goes on.
    qsizetype readTag(qsizetype from, Tag& tag) const {
        qsizetype j = from;
        tag.closing = m_data[j] == '/';
        if (tag.closing)
            ++j;
        std::size_t length = 0;
        while (j < m_size && !isSpace(m_data[j]) && m_data[j] != '>' && m_data[j] != '/') {
            if (length <= kNameMax)
                tag.name[length++] = lower(m_data[j]);
            ++j;
        }
        if (length <= kNameMax)
            tag.element = elementNamed(std::string_view(tag.name.data(), length));
        while (j < m_size) {
            if (isSpace(m_data[j])) {
                ++j;
                continue;
            }
            if (m_data[j] == '/') {
                tag.selfClosing = j + 1 < m_size && m_data[j + 1] == '>';
                ++j;
                continue;
            }
            if (m_data[j] == '>') {
                tag.unfinished = false;
                return j + 1;
            }
            const qsizetype nameStart = j;
            ++j;
            while (j < m_size && !isSpace(m_data[j]) && m_data[j] != '=' && m_data[j] != '>' &&
                   m_data[j] != '/')
                ++j;
            const QByteArray name = m_page.sliced(nameStart, j - nameStart).toByteArray().toLower();
            while (j < m_size && isSpace(m_data[j]))
                ++j;
            QByteArrayView value;
            if (j < m_size && m_data[j] == '=') {
                ++j;
                while (j < m_size && isSpace(m_data[j]))
                    ++j;
                if (j < m_size && (m_data[j] == '"' || m_data[j] == '\'')) {
                    const qsizetype close = findChar(j + 1, m_data[j]);
                    value = m_page.sliced(j + 1, close - j - 1);
                    j = close + 1;
                } else {
                    const qsizetype valueStart = j;
                    while (j < m_size && !isSpace(m_data[j]) && m_data[j] != '>')
                        ++j;
                    value = m_page.sliced(valueStart, j - valueStart);
                }
            }
            tag.attributes.append({name, value});
        }
        return m_size;
    }

    // The attributes of `element` that are written, each once, as ` name="value"`.
    QString attributes(int element, const Tag& tag) const {
        QString out;
        // Only attributes that were kept are remembered: a handful, however many the tag has.
        QList<QByteArray> kept;
        for (const auto& [name, value] : tag.attributes) {
            if (kept.contains(name))
                continue;
            const QString written = PanelPageAttributes::accepted(
                kElements[element].name,
                std::string_view(name.constData(), std::size_t(name.size())), decoded(value));
            if (written.isEmpty())
                continue;
            kept.append(name);
            out += QLatin1Char(' ') + QString::fromLatin1(name) + QStringLiteral("=\"") +
                   ShownText::escaped(written) + QLatin1Char('"');
        }
        return out;
    }

    bool handle(const Tag& tag, qsizetype& next) {
        if (tag.unfinished)
            return true;
        if (!tag.element) {
            // An element outside the allow list: left out with its tags; its text joins the
            // text around it.
            return true;
        }
        const int element = *tag.element;
        const Element& rule = kElements[element];
        if (tag.closing) {
            if (!(rule.flags & (kFrame | kDropped | kVoid)))
                m_writer->closeTo(element);
            return true;
        }
        if (rule.flags & kDropped) {
            next = findEndTag(next, rule.name);
            return true;
        }
        if (rule.flags & kFrame) {
            if (rule.name == "body" && !m_bodySeen) {
                m_bodySeen = true;
                m_bodyAttributes = attributes(element, tag);
            }
            return true;
        }
        if (rule.family != kNoFamily)
            m_writer->closeFamily(rule.family);
        // A table holds row groups, rows and cells only: a cell without its row gets one, and
        // anything else there (or a table part outside a table) is left out.
        const unsigned top = m_writer->topFlags();
        const bool tableContext = top & (kTable | kRowGroup | kRow);
        if (rule.flags & kCell) {
            if (top & (kTable | kRowGroup)) {
                if (!count() || !m_writer->open(kTr, QString()))
                    return false;
            } else if (!(top & kRow)) {
                return true;
            }
        } else if (rule.flags & kRow) {
            if (!(top & (kTable | kRowGroup)))
                return true;
        } else if (rule.flags & kRowGroup) {
            if (!(top & kTable))
                return true;
        } else if (tableContext) {
            return true;
        }
        const QString written = attributes(element, tag);
        if (rule.name == "img") {
            if (!written.contains(QLatin1String(" src=\"")))
                return true;
            if (++m_measure->images > kMaxImages) {
                m_measure->verdict = Verdict::TooManyImages;
                return false;
            }
        }
        if (!count())
            return false;
        if (rule.flags & kVoid) {
            m_writer->writeTag(element, written);
            return true;
        }
        if (!m_writer->open(element, written))
            return false;
        if (tag.selfClosing)
            m_writer->popTo(m_writer->depth() - 1);
        return true;
    }

    bool count() {
        if (++m_measure->elements > kMaxElements) {
            m_measure->verdict = Verdict::TooManyElements;
            return false;
        }
        return true;
    }

    // The page's text from `from` to `to`, written escaped; false when a run of it with
    // nowhere to break a line grows past its bound.
    bool text(qsizetype from, qsizetype to) {
        if (from >= to)
            return true;
        const QString shown = decoded(m_page.sliced(from, to - from));
        // Text between a table's rows and cells belongs to no cell: it is left out.
        if (m_writer->topFlags() & (kTable | kRowGroup | kRow))
            return true;
        qsizetype& unbroken = m_writer->unbroken();
        for (const QChar c : shown) {
            if (isSpace(c)) {
                unbroken = 0;
            } else if (++unbroken > kMaxUnbrokenText) {
                m_measure->verdict = Verdict::TextUnbroken;
                return false;
            }
        }
        m_writer->out() += ShownText::escaped(shown);
        return true;
    }

    QByteArrayView m_page;
    const char* m_data;
    qsizetype m_size;
    Writer* m_writer = nullptr;
    Measure* m_measure = nullptr;
    bool m_bodySeen = false;
    QString m_bodyAttributes;
};

} // namespace

Rebuilt rebuild(QByteArrayView page) {
    return Reader(page).run();
}

Measure measure(QByteArrayView page) {
    return rebuild(page).measure;
}

} // namespace PanelPageBounds
