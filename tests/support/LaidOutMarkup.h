#pragma once

#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

// Names and texts the application did not write (a folder named with a chain of tables, a
// picture, a heading) are shown literally. Laid out as markup, a chain of tables held the main
// thread for seconds: a test asks what a widget lays out rather than how long it took.

// What a widget that reads `text` in `format` lays out beyond plain paragraphs (tables,
// lists, pictures, headings), one word each; empty when nothing. Interface tests only (QtGui).
inline QString markupLaidOut(const QString& text, Qt::TextFormat format) {
    if (format == Qt::PlainText ||
        (format != Qt::RichText && format != Qt::MarkdownText && !Qt::mightBeRichText(text)))
        return {};
    QTextDocument document;
    if (format == Qt::MarkdownText)
        document.setMarkdown(text);
    else
        document.setHtml(text);
    QStringList found;
    if (!document.rootFrame()->childFrames().isEmpty())
        found << QStringLiteral("table");
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            found << QStringLiteral("list");
        if (block.blockFormat().headingLevel() > 0)
            found << QStringLiteral("heading");
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found << QStringLiteral("picture");
    }
    found.removeDuplicates();
    return found.join(QLatin1Char(' '));
}
