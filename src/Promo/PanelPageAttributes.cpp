/*
 * Filters the attributes of HTML-like page markup. accepted() keeps an attribute only when its
 * element allows that name and its value passes the check for its kind; it returns the value in
 * normalised form, or an empty string to drop the attribute. isAllowed() holds the per-element
 * name lists, and small parsers reduce each kind of value (numbers, lengths, colours, keywords,
 * links, style declarations) to a bounded form. isFolderRelative() is public too, and both links
 * and image sources rely on it. Most parsers trim the value or match from its start, so
 * surrounding spaces are tolerated.
 */
#include "Promo/PanelPageAttributes.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <initializer_list>

namespace PanelPageAttributes {

namespace {

// Bounds of the values kept: lengths and numbers large enough for any real page, small
// enough that no value makes the layout or the painting costly.
constexpr qsizetype kMaxLinkLength = 2048;
constexpr qsizetype kMaxImageSourceLength = 256;
constexpr qsizetype kMaxWordLength = 64;
constexpr qsizetype kMaxStyleLength = 1024;
constexpr int kMaxStyleDeclarations = 16;
// kMaxLength caps both pixel lengths and numbers inside styles. kMaxSpan bounds colspan and
// rowspan, and kMaxFrame bounds border, cellpadding and cellspacing.
constexpr int kMaxLength = 4096;
constexpr int kMaxSpan = 32;
constexpr int kMaxFrame = 64;
constexpr int kMaxFontSize = 128;

// Exact, case-sensitive comparison. keyword() and style() lower-case the word before they call it.
bool oneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// style, align and dir are allowed on every element, including unlisted ones. Any other name on an
// unlisted element is refused.
bool isAllowed(std::string_view element, std::string_view name) {
    if (oneOf(name, {"style", "align", "dir"}))
        return true;
    if (element == "a")
        return oneOf(name, {"href", "name"});
    if (element == "img")
        return oneOf(name, {"src", "width", "height", "alt"});
    if (element == "font")
        return oneOf(name, {"color", "size", "face"});
    if (element == "table")
        return oneOf(name, {"border", "cellpadding", "cellspacing", "width", "bgcolor"});
    if (element == "tr")
        return oneOf(name, {"bgcolor", "valign"});
    if (element == "td" || element == "th")
        return oneOf(name, {"colspan", "rowspan", "width", "height", "valign", "bgcolor"});
    if (element == "body")
        return oneOf(name, {"bgcolor", "text", "link"});
    if (element == "ol")
        return oneOf(name, {"type", "start"});
    if (element == "ul")
        return name == "type";
    if (element == "hr")
        return name == "width";
    return false;
}

// A whole number between `low` and `high` (clamped), read from the start of `value`.
QString number(const QString& value, int low, int high) {
    // At most nine digits are read, so toInt cannot overflow, and text after them is ignored. With
    // the range 1 to 32, "12abc" gives "12" and "0" gives "1".
    static const QRegularExpression digits(QStringLiteral("^\\s*([0-9]{1,9})"));
    const QRegularExpressionMatch match = digits.match(value);
    if (!match.hasMatch())
        return {};
    return QString::number(std::clamp(match.captured(1).toInt(), low, high));
}

// A length in pixels or a percentage.
QString length(const QString& value) {
    // Unlike number(), the whole value must match. Percentages are capped at 100, pixels at
    // kMaxLength, and a px unit is dropped: " 250px " gives "250" and "150%" gives "100%".
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]{1,9})\\s*(%|px)?\\s*$"));
    const QRegularExpressionMatch match = form.match(value);
    if (!match.hasMatch())
        return {};
    const bool percent = match.captured(2) == QLatin1String("%");
    const int amount = std::min(match.captured(1).toInt(), percent ? 100 : kMaxLength);
    return QString::number(amount) + (percent ? QStringLiteral("%") : QString());
}

// Returns the trimmed value when all of it matches form, and an empty string otherwise.
QString matching(const QString& value, const QRegularExpression& form) {
    const QString trimmed = value.trimmed();
    return form.match(trimmed).hasMatch() ? trimmed : QString();
}

// Accepts three-, six- or eight-digit hexadecimal after '#', or a word of up to 20 letters that is
// not checked against any list of colour names.
QString colour(const QString& value) {
    static const QRegularExpression form(
        QStringLiteral("^(#[0-9A-Fa-f]{3}|#[0-9A-Fa-f]{6}|#[0-9A-Fa-f]{8}|[A-Za-z]{1,20})$"));
    return matching(value, form);
}

// Compares the trimmed value in lower case and returns it lower-cased, so " CENTER" gives
// "center".
QString keyword(const QString& value, std::initializer_list<std::string_view> words) {
    const QByteArray lower = value.trimmed().toLower().toLatin1();
    return oneOf(std::string_view(lower.constData(), std::size_t(lower.size())), words)
               ? QString::fromLatin1(lower)
               : QString();
}

// A link: an anchor of the page, a web page, or a file of the page's folder.
QString link(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxLinkLength)
        return {};
    // A fragment link is kept as written, with no check of what follows the '#'.
    if (trimmed.startsWith(QLatin1Char('#')))
        return trimmed;
    // An absolute http or https URL with a host is kept. Any other scheme falls through to the
    // folder test, which refuses every address that contains a colon.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty())
        return trimmed;
    return isFolderRelative(trimmed) ? trimmed : QString();
}

// The number tokens of a declaration's value, each at most `limit`; units only px, pt and
// percentages (relative sizes that grow with each nesting, em and the like, are refused).
bool numbersWithin(const QString& value, int limit, bool percentAllowed) {
    // A token is digits with an optional fraction, followed by letters or %, so "12.5px" gives
    // 12.5 and px.
    static const QRegularExpression token(QStringLiteral("([0-9]*\\.?[0-9]+)([a-zA-Z%]*)"));
    for (QRegularExpressionMatchIterator it = token.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // A colour's hexadecimal digits are no number.
        const qsizetype start = match.capturedStart(0);
        // In "#ff0000" the pattern matches "0000" right after "ff", and that token is skipped
        // because a letter comes before it.
        if (start > 0 && (value[start - 1].isLetterOrNumber() || value[start - 1] == u'#'))
            continue;
        const QString unit = match.captured(2).toLower();
        // Any unit other than px, pt, none, or % where it is allowed refuses the whole
        // declaration.
        if (!(unit.isEmpty() || unit == QLatin1String("px") || unit == QLatin1String("pt") ||
              (percentAllowed && unit == QLatin1String("%"))))
            return false;
        // The limit applies to the number whatever its unit: a font-size of 200px or 200pt against
        // 128 is refused.
        if (match.captured(1).toDouble() > limit)
            return false;
    }
    return true;
}

// Property names are matched after lower-casing, and any other name drops its declaration.
bool isStyleProperty(std::string_view name) {
    return oneOf(name, {"color",         "background-color", "font-weight",
                        "font-style",    "font-family",      "font-size",
                        "text-align",    "text-decoration",  "vertical-align",
                        "text-indent",   "line-height",      "margin",
                        "margin-top",    "margin-right",     "margin-bottom",
                        "margin-left",   "padding",          "padding-top",
                        "padding-right", "padding-bottom",   "padding-left",
                        "width",         "height",           "border-width",
                        "border-color",  "border-style"});
}

// The declarations of a style attribute that are kept: known properties, values of plain
// words, numbers, colours and lists, with bounded numbers.
QString style(const QString& value) {
    if (value.size() > kMaxStyleLength)
        return {};
    // A value may hold only letters, digits, '#', '%', '.', ',', '-', spaces, quotes and
    // parentheses, from 1 to 128 of them.
    static const QRegularExpression plainValue(QStringLiteral("^[A-Za-z0-9#%.,\\- '\"()]{1,128}$"));
    QStringList kept;
    for (const QString& declaration : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        // A declaration with no colon, or one that starts with a colon, is skipped.
        if (colon <= 0)
            continue;
        const QByteArray property = declaration.left(colon).trimmed().toLower().toLatin1();
        const QString propertyValue = declaration.mid(colon + 1).trimmed();
        const std::string_view name(property.constData(), std::size_t(property.size()));
        // A value that contains "url" in any case is dropped, whatever else it holds.
        if (!isStyleProperty(name) || !plainValue.match(propertyValue).hasMatch() ||
            propertyValue.contains(QLatin1String("url"), Qt::CaseInsensitive))
            continue;
        // font-size gets the lower limit kMaxFontSize and no percentages. Every other property
        // takes kMaxLength and allows %.
        const bool fontSize = name == "font-size";
        if (!numbersWithin(propertyValue, fontSize ? kMaxFontSize : kMaxLength, !fontSize))
            continue;
        // Each kept declaration is rebuilt from the lower-cased name and the trimmed value, so "
        // COLOR : red " becomes "color:red".
        kept << QString::fromLatin1(property) + QLatin1Char(':') + propertyValue;
        // No more than kMaxStyleDeclarations (16) declarations are kept, and later ones are
        // ignored.
        if (kept.size() == kMaxStyleDeclarations)
            break;
    }
    return kept.join(QLatin1Char(';'));
}

} // namespace

// Refused: empty addresses, addresses rooted at '/', and any with a backslash, a colon (and with
// it any scheme), a control character or DEL.
bool isFolderRelative(const QString& address) {
    if (address.isEmpty() || address.startsWith(QLatin1Char('/')) ||
        address.contains(QLatin1Char('\\')) || address.contains(QLatin1Char(':')))
        return false;
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    // The query and fragment are cut off before the path is checked. An address that is only a
    // query or a fragment, like "?x", leaves an empty path and is refused.
    const QString path = address.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
    if (path.isEmpty())
        return false;
    // A ".." step is refused whether plain or percent-encoded as "%2e%2e". Steps that are "." or
    // empty are kept.
    for (const QString& step : path.split(QLatin1Char('/')))
        if (step == QLatin1String("..") ||
            QUrl::fromPercentEncoding(step.toUtf8()) == QLatin1String(".."))
            return false;
    return true;
}

// After isAllowed, only the name decides the check, so width on img and width on table are read
// the same way.
QString accepted(std::string_view element, std::string_view name, const QString& value) {
    if (!isAllowed(element, name))
        return {};
    if (name == "style")
        return style(value);
    if (name == "href")
        return link(value);
    // An image source must be a folder path of at most 256 characters, with no query and no
    // fragment.
    if (name == "src") {
        const QString trimmed = value.trimmed();
        return trimmed.size() <= kMaxImageSourceLength && isFolderRelative(trimmed) &&
                       !trimmed.contains(QLatin1Char('?')) && !trimmed.contains(QLatin1Char('#'))
                   ? trimmed
                   : QString();
    }
    if (oneOf(name, {"width", "height"}))
        return length(value);
    // Spans are clamped to 1 to 32, and frame values to 0 to 64.
    if (oneOf(name, {"colspan", "rowspan"}))
        return number(value, 1, kMaxSpan);
    if (oneOf(name, {"border", "cellpadding", "cellspacing"}))
        return number(value, 0, kMaxFrame);
    // List start numbers are clamped to 0 to 100000.
    if (name == "start")
        return number(value, 0, 100000);
    if (name == "size") {
        // Font sizes run from 1 to 7 and may carry a sign, as in "+2".
        static const QRegularExpression form(QStringLiteral("^[+-]?[1-7]$"));
        return matching(value, form);
    }
    if (oneOf(name, {"color", "bgcolor", "text", "link"}))
        return colour(value);
    if (name == "align")
        return keyword(value, {"left", "right", "center", "justify", "middle"});
    if (name == "valign")
        return keyword(value, {"top", "middle", "bottom", "baseline"});
    if (name == "dir")
        return keyword(value, {"ltr", "rtl"});
    if (name == "type") {
        const QString trimmed = value.trimmed();
        // Case matters here, because the list types a and A, and i and I, differ.
        static const QRegularExpression form(QStringLiteral("^(1|a|A|i|I|disc|circle|square)$"));
        return matching(trimmed, form);
    }
    if (name == "face") {
        static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9 ,\\-]{1,64}$"));
        return matching(value, form);
    }
    if (name == "name") {
        static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_.:\\-]{1,64}$"));
        return matching(value, form);
    }
    // Alt text is neither trimmed nor checked, only cut to 256 characters.
    if (name == "alt")
        return value.left(kMaxWordLength * 4);
    return {};
}

} // namespace PanelPageAttributes
