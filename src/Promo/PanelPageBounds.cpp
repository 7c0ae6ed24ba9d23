#include "Promo/PanelPageBounds.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <string_view>

namespace PanelPageBounds {

namespace {

// The element names that matter here, lower-cased, at most this long; longer names are
// kept cut (they matter only as "some other element").
constexpr std::size_t kNameMax = 12;
using Name = std::array<char, kNameMax + 1>;

bool is(const Name& name, std::string_view word) {
    return std::string_view(name.data()) == word;
}

bool isVoidElement(const Name& name) {
    for (const char* word : {"br", "img", "hr", "meta", "link", "input", "col", "area", "base",
                             "wbr", "param", "source", "track", "embed", "basefont", "frame"})
        if (is(name, word))
            return true;
    return false;
}

// The elements whose end tag may be left out, and which close an open one of their family
// when they start; |boundary| names the elements the search for that open one stops at.
int familyOf(const Name& name) {
    if (is(name, "p"))
        return 1;
    if (is(name, "li"))
        return 2;
    if (is(name, "dt") || is(name, "dd"))
        return 3;
    if (is(name, "option"))
        return 4;
    if (is(name, "td") || is(name, "th"))
        return 5;
    if (is(name, "tr"))
        return 6;
    return 0;
}

// Elements inside a line: their tags leave a run of text unbroken. Every other tag begins
// or ends a block, and a line with it.
bool isInline(const Name& name) {
    for (const char* word :
         {"a",     "b",   "i",    "u",   "s",    "em",   "strong", "span",   "font",
          "small", "big", "sub",  "sup", "code", "tt",   "cite",   "q",      "abbr",
          "kbd",   "var", "samp", "del", "ins",  "mark", "nobr",   "strike", "img"})
        if (is(name, word))
            return true;
    return false;
}

bool isBoundary(const Name& name) {
    for (const char* word : {"table", "ul", "ol", "dl", "select", "body", "html"})
        if (is(name, word))
            return true;
    return false;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The stack of open elements, no deeper than the bound (a page deeper than that is refused
// before it would be pushed).
class OpenElements {
public:
    int depth() const { return m_depth; }
    int tableDepth() const { return m_tables; }
    int listDepth() const { return m_lists; }
    void push(const Name& name) {
        m_names[std::size_t(m_depth++)] = name;
        if (is(name, "table"))
            ++m_tables;
        if (isList(name))
            ++m_lists;
    }
    // Pops down to and with the innermost open |name|, if there is one.
    void closeTo(const Name& name) {
        for (int i = m_depth - 1; i >= 0; --i)
            if (m_names[std::size_t(i)] == name) {
                popTo(i);
                return;
            }
    }
    // An element of |family| starts: the open one of that family within the nearest
    // boundary ends first, with what is open inside it (a row ends the open cell too).
    void closeFamily(int family) {
        for (int i = m_depth - 1; i >= 0; --i) {
            const Name& name = m_names[std::size_t(i)];
            if (familyOf(name) == family) {
                popTo(i);
                return;
            }
            if (isBoundary(name))
                return;
        }
    }

private:
    static bool isList(const Name& name) {
        return is(name, "ul") || is(name, "ol") || is(name, "dl");
    }
    void popTo(int index) {
        while (m_depth > index) {
            const Name& name = m_names[std::size_t(--m_depth)];
            if (is(name, "table"))
                --m_tables;
            if (isList(name))
                --m_lists;
        }
    }
    std::array<Name, std::size_t(kMaxDepth) + 1> m_names{};
    int m_depth = 0;
    int m_tables = 0;
    int m_lists = 0;
};

} // namespace

Measure measure(QByteArrayView page) {
    Measure result;
    if (page.size() > kMaxPageBytes) {
        result.verdict = Verdict::TooLarge;
        return result;
    }
    const char* const data = page.data();
    const qsizetype size = page.size();
    OpenElements open;
    qsizetype i = 0;
    const auto find = [&](qsizetype from, std::string_view what) -> qsizetype {
        const QByteArrayView rest = page.sliced(std::min(from, size));
        const qsizetype at = rest.indexOf(QByteArrayView(what.data(), qsizetype(what.size())));
        return at < 0 ? size : std::min(from, size) + at;
    };
    // The end of a tag that starts at |from|: the first '>' outside a quoted value.
    const auto tagEnd = [&](qsizetype from) {
        char quote = 0;
        for (qsizetype j = from; j < size; ++j) {
            const char c = data[j];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return j;
            }
        }
        return size;
    };
    // The longest run of text with no space to break a line at; tags do not break it.
    qsizetype unbroken = 0;
    const auto text = [&](qsizetype from, qsizetype to) {
        for (qsizetype j = from; j < to; ++j) {
            if (isSpace(data[j]))
                unbroken = 0;
            else if (++unbroken > kMaxUnbrokenText)
                return false;
        }
        return true;
    };
    while (i < size) {
        const qsizetype lt = find(i, "<");
        if (!text(i, lt)) {
            result.verdict = Verdict::TextUnbroken;
            return result;
        }
        if (lt >= size)
            break;
        i = lt + 1;
        if (i >= size)
            break;
        if (page.sliced(lt).startsWith("<!--")) {
            const qsizetype end = find(lt + 4, "-->");
            i = end >= size ? size : end + 3;
            continue;
        }
        const char first = data[i];
        if (first == '!' || first == '?') {
            i = tagEnd(i) + 1;
            continue;
        }
        const bool closing = first == '/';
        qsizetype n = closing ? i + 1 : i;
        Name name{};
        std::size_t length = 0;
        while (n < size && !isSpace(data[n]) && data[n] != '>' && data[n] != '/') {
            if (length < kNameMax)
                name[length++] = lower(data[n]);
            ++n;
        }
        if (length == 0 || !((name[0] >= 'a' && name[0] <= 'z'))) {
            // A "<" that starts no tag is text.
            continue;
        }
        if (!isInline(name))
            unbroken = 0;
        const qsizetype end = tagEnd(n);
        const bool selfClosing = end < size && end > n && data[end - 1] == '/';
        i = end + 1;
        if (closing) {
            open.closeTo(name);
            continue;
        }
        if (++result.elements > kMaxElements) {
            result.verdict = Verdict::TooManyElements;
            return result;
        }
        if (const int family = familyOf(name))
            open.closeFamily(family);
        if (!selfClosing && !isVoidElement(name)) {
            if (open.depth() + 1 > kMaxDepth) {
                result.verdict = Verdict::TooDeep;
                result.depth = open.depth() + 1;
                return result;
            }
            open.push(name);
            result.depth = std::max(result.depth, open.depth());
            if (open.tableDepth() > kMaxTableDepth) {
                result.verdict = Verdict::TablesTooDeep;
                result.tableDepth = open.tableDepth();
                return result;
            }
            result.tableDepth = std::max(result.tableDepth, open.tableDepth());
            if (open.listDepth() > kMaxListDepth) {
                result.verdict = Verdict::ListsTooDeep;
                return result;
            }
            if (familyOf(name) == 5 && open.tableDepth() > 0) {
                result.tableCellWeight += 1 << (open.tableDepth() - 1);
                if (result.tableCellWeight > kMaxTableCellWeight) {
                    result.verdict = Verdict::TooManyCells;
                    return result;
                }
            }
        }
        // The text of a script or style element is no markup.
        if (is(name, "script") || is(name, "style") || is(name, "textarea") || is(name, "title")) {
            const std::string_view closeTag = is(name, "script")     ? "</script"
                                              : is(name, "style")    ? "</style"
                                              : is(name, "textarea") ? "</textarea"
                                                                     : "</title";
            // Case matters not in HTML; pages write these tags in lower case or upper case.
            qsizetype at = find(i, closeTag);
            QByteArray upper(closeTag.data(), qsizetype(closeTag.size()));
            upper = upper.toUpper();
            const qsizetype atUpper = find(i, std::string_view(upper.constData(), upper.size()));
            at = std::min(at, atUpper);
            i = at;
        }
    }
    return result;
}

} // namespace PanelPageBounds
