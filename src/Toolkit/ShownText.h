#pragma once

#include <QString>

class QLabel;
class QMessageBox;

// Texts the application did not write itself (file and folder names, paths, volume labels,
// the promotional feed's texts) shown in widgets that may read their text as markup. Qt lays
// out a tool tip, a label or a message box in its automatic format as rich text whenever the
// text looks like markup: a name holding "<table>" seventeen times over then holds the main
// thread for seconds, and "<b>" or "<img src=...>" shows formatted or loads a local file.
// Every such text reaches its widget through one of these. Any thread (pure), except the two
// showPlain() calls, which touch widgets (main thread).
namespace ShownText {

// `text` as markup that shows it literally, spaces and line breaks as they are (no other
// breaks): for tool
// tips (QToolTip::showText, setToolTip) and any widget that guesses the format. The result
// is always taken as markup, so "&amp;" or "&lt;" in a name is never read as an entity.
QString richText(const QString& text);

// `text` with the characters that markup reads (& < > ") escaped: for a piece of a text
// that the application itself writes as markup.
QString escaped(const QString& text);

// A menu item's or a button's title made from `text`: every '&' shows as itself and none
// marks a shortcut letter.
QString title(const QString& text);

// The body of a desktop notification: the service reads simple markup only where it says
// so (its "body-markup" capability); elsewhere it shows the text as it is.
QString notificationBody(const QString& text, bool serviceReadsMarkup);

// The label shows its text as plain text, whatever it holds.
void showPlain(QLabel* label);
// The message box shows its message and its informative text as plain text. Call it once
// both are set (the informative text's label exists only from then on).
void showPlain(QMessageBox* box);

} // namespace ShownText
