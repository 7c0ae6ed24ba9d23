/*
 * Builds the sentences of the interim, no-duplicates and congratulations screens from plain
 * figures, keeping no state of its own. Sizes are written by FileSize, counts by CountText
 * grouping, and styled lines come from the AttributedTextBuilder helpers that bold chosen pieces.
 * Both screens' folder sentences share one template that differs only by its verb and its
 * name-shortening lambda. The no-duplicates outcome line is picked by a chain of cases checked in
 * order, so the first that matches wins. Tool tip texts hand their joined lines to
 * ShownText::richText.
 */
#include "FlowTexts.h"

#include "Categories/CountText.h"
#include "Categories/DateText.h"
#include "Categories/FileSize.h"
#include "Toolkit/ShownText.h"

namespace FlowTexts {

using AttributedTextBuilder::boldFirst;
using AttributedTextBuilder::boldMiddle;
using AttributedTextBuilder::boldSecondAndFifth;
using AttributedTextBuilder::boldSecondAndFourth;

namespace {

// A missing or non-positive size counts as 0 bytes, so a negative figure never wraps into a huge
// unsigned one: -5 gives 0, 2048 gives 2048.
std::uint64_t bytes(std::optional<std::int64_t> size) {
    return size && *size > 0 ? static_cast<std::uint64_t>(*size) : 0;
}

} // namespace

QString folderName(const QString& path) {
    QString trimmed = path;
    // The size guard stops at one character, so "/" and "//" both end as "/" and the root returns
    // itself; "/Users/a/" trims to "/Users/a".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // With no slash left, lastIndexOf gives -1 and mid(0) returns the whole string, so "docs"
    // gives "docs".
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

AttributedText interimFoldersLine(qsizetype folderCount, const QDateTime& finishDate) {
    // Only a count of exactly 1 takes the singular; 0 reads "0 folders were".
    const QString counted =
        QStringLiteral("%1 %2 scanned on ")
            .arg(QString::number(folderCount),
                 folderCount == 1 ? QStringLiteral("folder was") : QStringLiteral("folders were"));
    return boldMiddle(counted, DateText::shortStringDate(finishDate), QStringLiteral("."));
}

AttributedText interimFoundLine(std::optional<std::int64_t> foundSize,
                                std::optional<std::int64_t> removedSize) {
    const QString found = FileSize::formatMemoryStringDot1(bytes(foundSize));
    // The cleaned half appears only for a positive removed size; a missing or zero one gives the
    // short form.
    if (bytes(removedSize) > 0) {
        return boldSecondAndFifth(QString(), found, QStringLiteral(" of duplicates were found. "),
                                  QString(), FileSize::formatMemoryStringDot1(bytes(removedSize)),
                                  QStringLiteral(" were cleaned."));
    }
    return boldMiddle(QString(), found, QStringLiteral(" of duplicates were found."));
}

QString shortenKeepingEnds(const QString& name, int threshold, int keep) {
    // Names shorter than |threshold| pass unchanged; a 50-character name with 41 and 20 becomes 20
    // characters, "...", and the last 20, 43 in all.
    if (name.size() < threshold)
        return name;
    return QStringLiteral("%1...%2").arg(name.left(keep), name.right(keep));
}

QString shortenKeepingStart(const QString& name, int threshold, int keep) {
    // A 50-character name with 41 and 40 becomes its first 40 characters and "...".
    if (name.size() < threshold)
        return name;
    return name.left(keep) + QStringLiteral("...");
}

namespace {

// The three sentence forms of both screens; |shorten| gets the name and whether two
// folders share the line.
template <typename Shorten>
AttributedText folderSentence(const QStringList& folders, const QString& verb, Shorten shorten) {
    // An empty list gives an empty text, so the caller shows nothing.
    if (folders.isEmpty())
        return {};
    const QString first = folderName(folders.first());
    // A lone folder gets the longer allowance, as pair is false.
    if (folders.size() == 1) {
        return boldMiddle(QStringLiteral("The folder "), shorten(first, false),
                          QStringLiteral(" was %1.").arg(verb));
    }
    // Two names share the line, so each gets the tighter pair limits.
    if (folders.size() == 2) {
        return boldSecondAndFourth(
            QStringLiteral("The folder "), shorten(first, true), QStringLiteral(" and "),
            shorten(folderName(folders.at(1)), true), QStringLiteral(" were %1.").arg(verb));
    }
    // From three folders on only the first is named.
    return boldMiddle(QStringLiteral("The folders "), shorten(first, false),
                      QStringLiteral(" and others were %1.").arg(verb));
}

} // namespace

namespace {

// Same trimming as folderName without taking the last component, so "/a/b/" and "/a/b" compare
// equal in the skip check.
QString withoutFinalSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

AttributedText noDuplicatesFolderSentence(const QStringList& folders,
                                          const QStringList& skippedFolders) {
    // A folder the skip lists left out was not scanned, and is never said to be.
    QStringList skipped;
    for (const QString& folder : skippedFolders)
        skipped << withoutFinalSlashes(folder);
    QStringList scanned;
    // Folders are compared in trimmed form but kept as given, so the sentence still uses the
    // original paths.
    for (const QString& folder : folders)
        if (!skipped.contains(withoutFinalSlashes(folder)))
            scanned << folder;
    const auto shorten = [](const QString& name, bool pair) {
        // A paired name over 20 characters keeps 10 at each end; a single one over 40 keeps 20 at
        // each end.
        return pair ? shortenKeepingEnds(name, 21, 10) : shortenKeepingEnds(name, 41, 20);
    };
    // When the skip lists left out every folder, the full list is named as not scanned: {"/a"}
    // with skipped {"/a/"} gives "The folder a was not scanned.".
    if (scanned.isEmpty())
        return folderSentence(folders, QStringLiteral("not scanned"), shorten);
    return folderSentence(scanned, QStringLiteral("scanned"), shorten);
}

QString getStringWithSpacesFromNumber(std::uint64_t number) {
    return CountText::grouped(number);
}

QString filesCheckedLine(std::uint64_t filesCount) {
    // "1 file checked." for one; "0 files checked." for none.
    return QStringLiteral("%1 %2 checked.")
        .arg(getStringWithSpacesFromNumber(filesCount),
             filesCount == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

QString unreadableLine(std::uint64_t folders, std::uint64_t files) {
    // One is written "1 folder"; other counts are grouped with spaces and take the plural.
    const auto counted = [](std::uint64_t count, const char* one, const char* many) {
        return count == 1
                   ? QStringLiteral("1 ") + QLatin1String(one)
                   : getStringWithSpacesFromNumber(count) + QLatin1Char(' ') + QLatin1String(many);
    };
    QString what;
    if (folders > 0)
        what = counted(folders, "folder", "folders");
    // A zero count is left out; both present join with " and ", so (1, 2) gives "1 folder and 2
    // files could not be read.".
    if (files > 0)
        what += (what.isEmpty() ? QString() : QStringLiteral(" and ")) +
                counted(files, "file", "files");
    return what + QStringLiteral(" could not be read.");
}

QString unreadableFoldersLine(std::uint64_t unreadableFolders) {
    return unreadableLine(unreadableFolders, 0);
}

QString unreadableToolTip(const UnreadableItems& items) {
    if (items.paths.empty())
        return {};
    // One path a line, each shown as the text it is, never read as markup.
    QStringList lines;
    for (const QByteArray& path : items.paths) {
        // Naming stops after kUnreadableNamed (12) paths.
        if (lines.size() == kUnreadableNamed)
            break;
        lines << QString::fromUtf8(path);
    }
    // The rest are counted rather than named: a count of 30 with 12 named adds "and 18 more".
    const std::uint64_t more = items.count() - std::uint64_t(lines.size());
    if (more > 0)
        lines << QStringLiteral("and %1 more").arg(getStringWithSpacesFromNumber(more));
    return ShownText::richText(lines.join(QLatin1Char('\n')));
}

QString noDuplicatesHeading(bool allSkipped) {
    return allSkipped ? QStringLiteral("Nothing was compared")
                      : QStringLiteral("No duplicates found");
}

namespace {

// What the skip lists left out of some of the chosen folders: "<name>" or "<count> <many>"
// of the folders left out whole, and "the runtime files in <name>" (or in "<count> <many>")
// of those walked in part, joined by "and".
QString leftOutParts(const QStringList& skippedFolders, const QStringList& partlySkipped,
                     const QString& many) {
    QStringList parts;
    // Folders left out whole are named when one, counted when several; partly walked ones follow
    // the same rule after "the runtime files in".
    if (skippedFolders.size() == 1)
        parts << folderName(skippedFolders.first());
    else if (skippedFolders.size() > 1)
        parts << QStringLiteral("%1 %2").arg(skippedFolders.size()).arg(many);
    if (partlySkipped.size() == 1)
        parts << QStringLiteral("the runtime files in %1").arg(folderName(partlySkipped.first()));
    else if (partlySkipped.size() > 1)
        parts << QStringLiteral("the runtime files in %1 %2").arg(partlySkipped.size()).arg(many);
    // Skipped {"/x/Cache"} and partly skipped {"/a", "/b"} give "Cache and the runtime files in 2
    // of these folders".
    return parts.join(QStringLiteral(" and "));
}

// "the skip list leaves out <what>", for some of the chosen folders.
QString someSkipped(const QStringList& skippedFolders, const QStringList& partlySkipped) {
    return QStringLiteral("the skip list leaves out ") +
           leftOutParts(skippedFolders, partlySkipped, QStringLiteral("of these folders"));
}

// Used where the someSkipped text opens the sentence; an empty text is returned as is.
QString capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

QString noDuplicatesOutcomeLine(bool scanStopped, int folderCount, std::uint64_t unreadableFolders,
                                std::uint64_t unreadableFiles, const QStringList& skippedFolders,
                                const QStringList& partlySkippedFolders) {
    // Folders and files are summed only to choose a case and the singular or plural pronoun.
    const std::uint64_t unreadable = unreadableFolders + unreadableFiles;
    // A stopped scan is reported first, with its unreadable items if any, whatever the skip lists
    // did.
    if (scanStopped && unreadable > 0)
        return QStringLiteral("The scan was stopped, and ") +
               unreadableLine(unreadableFolders, unreadableFiles);
    if (scanStopped)
        return QStringLiteral("The scan was stopped before every file was compared.");
    // Every chosen folder counts as skipped once the skipped list reaches |folderCount|: 2 skipped
    // of 2 gives true.
    const bool allSkipped = !skippedFolders.isEmpty() && skippedFolders.size() >= folderCount;
    if (allSkipped && unreadable == 0)
        return skippedFolders.size() == 1
                   ? QStringLiteral("The skip list leaves this folder out: none of its files "
                                    "was compared.")
                   : QStringLiteral("The skip list leaves these folders out: none of their "
                                    "files was compared.");
    const bool leftOut = !skippedFolders.isEmpty() || !partlySkippedFolders.isEmpty();
    // chopped(1) drops the final period of the unreadable line so the sentence can go on: "1
    // folder could not be read, and the skip list leaves out Lib: they were not compared.".
    if (leftOut && unreadable > 0)
        return unreadableLine(unreadableFolders, unreadableFiles).chopped(1) +
               QStringLiteral(", and ") + someSkipped(skippedFolders, partlySkippedFolders) +
               QStringLiteral(": they were not compared.");
    if (leftOut)
        return capitalised(someSkipped(skippedFolders, partlySkippedFolders)) +
               (!partlySkippedFolders.isEmpty() ? QStringLiteral(": they were not compared.")
                : skippedFolders.size() == 1    ? QStringLiteral(": its files were not compared.")
                                             : QStringLiteral(": their files were not compared."));
    // Unreadable folders alone speak of their files, as those files were never reached.
    if (unreadableFiles == 0 && unreadableFolders > 0)
        return unreadableFoldersLine(unreadableFolders).chopped(1) +
               (unreadableFolders == 1 ? QStringLiteral(": its files were not compared.")
                                       : QStringLiteral(": their files were not compared."));
    if (unreadable > 0)
        return unreadableLine(unreadableFolders, unreadableFiles).chopped(1) +
               (unreadable == 1 ? QStringLiteral(": it was not compared.")
                                : QStringLiteral(": they were not compared."));
    // Reached only by a scan that ran to its end with nothing left out and nothing unreadable.
    return QStringLiteral("Every file in these folders is unique.");
}

QString skippedFoldersLine(const QStringList& skippedFolders,
                           const QStringList& partlySkippedFolders) {
    if (skippedFolders.isEmpty() && partlySkippedFolders.isEmpty())
        return {};
    // Several folders are counted as "chosen folders": 3 skipped gives "The skip list left out 3
    // chosen folders.".
    return QStringLiteral("The skip list left out %1.")
        .arg(leftOutParts(skippedFolders, partlySkippedFolders, QStringLiteral("chosen folders")));
}

QString skippedFoldersToolTip(const QStringList& skippedFolders,
                              const QStringList& partlySkippedFolders) {
    if (skippedFolders.isEmpty() && partlySkippedFolders.isEmpty())
        return {};
    // Full paths are listed here rather than folder names; partly walked ones add what of them was
    // left out.
    QStringList lines = skippedFolders;
    for (const QString& folder : partlySkippedFolders)
        lines << QStringLiteral("%1 (its runtime files; the disks mounted in it were compared)")
                     .arg(folder);
    return ShownText::richText(QStringLiteral("Left out by the skip list:\n") +
                               lines.join(QLatin1Char('\n')));
}

QString noDuplicatesRescanQuestion(bool scanStopped) {
    return scanStopped ? QStringLiteral("Stopped too early?")
                       : QStringLiteral("Changed your scan settings?");
}

std::optional<QString> minimalSizeNote(bool automatic, std::uint64_t minimalSize) {
    // No note when the size is automatic or zero; the caller shows nothing for nullopt.
    if (automatic || minimalSize == 0)
        return std::nullopt;
    return QStringLiteral("*Minimal duplicates file size is %1.")
        .arg(FileSize::formatMemoryStringDot1(minimalSize));
}

AttributedText congratulationsFolderSentence(const QStringList& folders) {
    // Start-keeping shortening: a paired name over 20 characters keeps its first 20, a single one
    // over 40 keeps its first 40.
    return folderSentence(folders, QStringLiteral("processed"), [](const QString& name, bool pair) {
        return pair ? shortenKeepingStart(name, 21, 20) : shortenKeepingStart(name, 41, 40);
    });
}

AttributedText cleanedLine(std::uint64_t removedSize) {
    return boldFirst(FileSize::formatMemoryStringDot1(removedSize), QStringLiteral(" cleaned."));
}

AttributedText cleanedInTotalLine(std::uint64_t cleanedTotal) {
    return boldFirst(FileSize::formatMemoryStringDot1(cleanedTotal),
                     QStringLiteral(" cleaned in total."));
}

AttributedText noDuplicatesLeftLine() {
    // Empty sides leave the whole line bold.
    return boldMiddle(QString(), QStringLiteral("No duplicates left."), QString());
}

QString alreadyGoneLine(std::uint64_t goneCount) {
    // Only 1 takes the singular; 0 would read "0 copies were".
    return goneCount == 1 ? QStringLiteral("1 copy was already gone before the removal.")
                          : QStringLiteral("%1 copies were already gone before the removal.")
                                .arg(getStringWithSpacesFromNumber(goneCount));
}

ShareButtonsPlacement shareButtonsPlacement(bool twitterShown, bool facebookShown, int middle) {
    // Buttons stand 66 points apart; with middle 370 the three sit at 280, 346 and 412.
    if (twitterShown && facebookShown)
        return {middle - 90, middle - 24, middle + 42};
    if (twitterShown)
        return {middle - 57, std::nullopt, middle + 9};
    if (facebookShown)
        return {std::nullopt, middle - 57, middle + 9};
    // Email alone takes the x that facebook has in the three-button row.
    return {std::nullopt, std::nullopt, middle - 24};
}

} // namespace FlowTexts
