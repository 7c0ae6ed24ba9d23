#include "Toolkit/ShownText.h"

#include <QLabel>
#include <QMessageBox>

namespace ShownText {

QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString richText(const QString& text) {
    // The opening element makes every reader take the whole as markup (a plain text that
    // merely holds "&amp;" would otherwise show the entity's letters). A paragraph of "pre"
    // keeps runs of spaces and breaks lines only where the text does, as a plain tool tip
    // would: a tip read as markup is otherwise wrapped into a narrow column.
    QString out = QStringLiteral("<p style=\"white-space:pre\">");
    out += escaped(text).replace(QLatin1Char('\n'), QLatin1String("<br>"));
    out += QLatin1String("</p>");
    return out;
}

QString title(const QString& text) {
    QString out = text;
    return out.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString notificationBody(const QString& text, bool serviceReadsMarkup) {
    if (!serviceReadsMarkup)
        return text;
    // The notification markup is XML: the apostrophe is escaped too.
    return escaped(text).replace(QLatin1Char('\''), QLatin1String("&apos;"));
}

void showPlain(QLabel* label) {
    if (label)
        label->setTextFormat(Qt::PlainText);
}

void showPlain(QMessageBox* box) {
    if (!box)
        return;
    box->setTextFormat(Qt::PlainText);
    // The message box keeps its informative text in a label of its own that the format
    // above does not reach.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (name == QLatin1String("qt_msgbox_label") ||
            name == QLatin1String("qt_msgbox_informativelabel"))
            label->setTextFormat(Qt::PlainText);
    }
}

} // namespace ShownText
