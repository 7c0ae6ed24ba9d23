#pragma once

#include "FileTree/UnreadableItems.h"
#include "Screens/AttributedText.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <optional>

// The texts of the interim, no-duplicates and congratulations screens, as pure functions of
// the figures they show.
namespace FlowTexts {

// The last path component of a folder path ("/" for the root).
QString folderName(const QString& path);

// ---- Interim screen.
// "<n> folder was scanned on " / "<n> folders were scanned on ", the date in bold, ".".
AttributedText interimFoldersLine(qsizetype folderCount, const QDateTime& finishDate);
// The found size in bold and " of duplicates were found."; when something was removed,
// " of duplicates were found. " and the removed size in bold with " were cleaned.".
// A missing size counts as 0.
AttributedText interimFoundLine(std::optional<std::int64_t> foundSize,
                                std::optional<std::int64_t> removedSize);

// ---- No-duplicates view.
// A long name keeps both ends: the first |keep| and the last |keep| characters around "..."
// once it has |threshold| characters or more.
QString shortenKeepingEnds(const QString& name, int threshold, int keep);
// "The folder <a> was scanned.", "The folder <a> and <b> were scanned.", or
// "The folders <a> and others were scanned.", of the |folders| the skip lists did not leave
// out whole (|skippedFolders|); "... was not scanned." and its forms when they left out every
// one.
AttributedText noDuplicatesFolderSentence(const QStringList& folders,
                                          const QStringList& skippedFolders = {});
// 1234567 gives "1 234 567".
QString getStringWithSpacesFromNumber(std::uint64_t number);
// "<count> files checked." ("file" for 1).
QString filesCheckedLine(std::uint64_t filesCount);
// The heading: "No duplicates found", or, when every chosen folder lies in a place the skip
// lists exclude (|allSkipped|), "Nothing was compared".
QString noDuplicatesHeading(bool allSkipped);
// The line under the count. Only a scan that ran to its end may say every file is unique; a
// stopped one says it stopped before comparing everything. Of its |folderCount| chosen
// folders, those that lie in places the skip lists exclude (|skippedFolders|, paths) were not
// compared, nor the runtime files of those walked only for the desktop's mounts of the user's
// disks below them (|partlySkippedFolders|), and the line says which (by name, or how many
// of them). One that could not read |unreadableFolders| folders says how many, as their files
// may have copies. Unreadable files are said with the folders ("1 folder and 2 files could
// not be read: they were not compared.").
QString noDuplicatesOutcomeLine(bool scanStopped, int folderCount = 1,
                                std::uint64_t unreadableFolders = 0,
                                std::uint64_t unreadableFiles = 0,
                                const QStringList& skippedFolders = {},
                                const QStringList& partlySkippedFolders = {});
// The results' note on chosen folders the skip lists left out: "The skip list left out
// <name>.", "The skip list left out <count> chosen folders.", "The skip list left out the
// runtime files in <name>." and these joined by "and"; empty for none.
QString skippedFoldersLine(const QStringList& skippedFolders,
                           const QStringList& partlySkippedFolders = {});
// The paths of the chosen folders the skip lists left out, one a line after "Left out by the
// skip list:" (those walked in part with what of them was left out), as a tool tip's text
// that shows every name as plain text. Empty for none.
QString skippedFoldersToolTip(const QStringList& skippedFolders,
                              const QStringList& partlySkippedFolders = {});
// "1 folder could not be read." or "<count> folders could not be read.", the count written
// as by getStringWithSpacesFromNumber().
QString unreadableFoldersLine(std::uint64_t unreadableFolders);
// The same with files: "2 files could not be read.", "1 folder and 3 files could not be
// read.".
QString unreadableLine(std::uint64_t folders, std::uint64_t files);
// Which folders and files could not be read: the first kUnreadableNamed paths, one a line,
// then "and <count> more", as a tool tip's text that shows every name as plain text.
// Empty when none is named.
QString unreadableToolTip(const UnreadableItems& items);
constexpr int kUnreadableNamed = 12;
// The question before the rescan link.
QString noDuplicatesRescanQuestion(bool scanStopped);
// The note on a manual minimal size; nothing when the size is chosen automatically or is 0.
std::optional<QString> minimalSizeNote(bool automatic, std::uint64_t minimalSize);

// ---- Congratulations screen.
// A long name keeps its start: the first |keep| characters and "..." once it has
// |threshold| characters or more.
QString shortenKeepingStart(const QString& name, int threshold, int keep);
// "The folder <a> was processed." and its two- and many-folder forms.
AttributedText congratulationsFolderSentence(const QStringList& folders);
// The size in bold, then " cleaned.".
AttributedText cleanedLine(std::uint64_t removedSize);
// The lifetime total in bold, then " cleaned in total.".
AttributedText cleanedInTotalLine(std::uint64_t cleanedTotal);
// "No duplicates left." in bold.
AttributedText noDuplicatesLeftLine();
// "1 copy was already gone before the removal." or "<count> copies were already gone before
// the removal.", the count written as by getStringWithSpacesFromNumber().
QString alreadyGoneLine(std::uint64_t goneCount);

// Where the share buttons stand: x origins around |middle| (half the width of their
// superview); nothing for a hidden button.
struct ShareButtonsPlacement {
    std::optional<int> twitterX;
    std::optional<int> facebookX;
    int emailX = 0;
    bool operator==(const ShareButtonsPlacement&) const = default;
};
ShareButtonsPlacement shareButtonsPlacement(bool twitterShown, bool facebookShown, int middle);

} // namespace FlowTexts
