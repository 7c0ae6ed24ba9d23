/*
 * The review panel's English texts: button titles and tool tips, the selection label, the prompts
 * before permanent or remote deletion, and the reports of copies not removed, partly removed,
 * already gone or still on disk under another name. Each function builds its text only from its
 * arguments and fixed literals, with FileSize and CountNoun formatting sizes and nouns, and keeps
 * no state, so calls need no order. Singular or plural is picked by comparing a count with 1.
 * Reason codes come in as int and are read as NotRemovedReason; a code that reaches no case gets a
 * fallback.
 */
#include "Browser/Review/SelectedFilesTexts.h"

#include "Browser/Common/CountNoun.h"

#include "Categories/FileSize.h"
#include "Categories/Settings.h"
#include "Removal/NotRemovedReason.h"

namespace SelectedFilesTexts {

QString title() {
    return QStringLiteral("Review and Remove");
}

QString subtitle() {
    return QStringLiteral("Every copy selected for removal. Uncheck the copies you want to keep.");
}

QString selectAllTitle() {
    return QStringLiteral("Select All");
}

QString deselectAllTitle() {
    return QStringLiteral("Deselect All");
}

QString cancelTitle() {
    return QStringLiteral("Cancel");
}

QString removeTitle() {
    return QStringLiteral("     Remove");
}

QString stopTitle() {
    return QStringLiteral("     Stop");
}

QString removeToTrashToolTip() {
    return QStringLiteral("Remove selected duplicates to Trash");
}

QString removeInstantlyToolTip() {
    return QStringLiteral("Remove selected duplicates instantly");
}

QString reviewAndRemoveToolTip() {
    return QStringLiteral("Review & remove selected duplicates");
}

QString lastCopyToolTip() {
    return QStringLiteral("This file is the last unselected copy of duplicates. If you want to "
                          "select all copies change the option in Preferences.");
}

QString selectForRemovalToolTip() {
    return QStringLiteral("Select for removal");
}

QString deselectFromRemovalToolTip() {
    return QStringLiteral("Deselect from removal");
}

QString informativeLabel(std::uint64_t count, std::uint64_t folders, std::uint64_t size,
                         bool removing, std::uint64_t removedSize) {
    // Once something has been cleaned and no removal is running, the label gives the cleaned size
    // instead of the selection; while removing, removedSize is not read, so the label keeps
    // counting what is being removed.
    if (removedSize != 0 && !removing)
        return QStringLiteral("You have cleaned %1")
            .arg(FileSize::formatMemoryStringDot1(removedSize));
    // The count fills %1 first; the multi-argument arg() then fills %2, %3 and %4 in one pass, so
    // a percent sign inside the noun or the size text is not taken as a marker. For 3 copies of 2
    // MB not being removed the result reads "3 <noun> <size> selected".
    return QStringLiteral("%1 %2 %3 %4")
        .arg(count)
        .arg(CountNoun::nounForCount(count, folders), FileSize::formatMemoryStringDot1(size),
             removing ? QStringLiteral("removing") : QStringLiteral("selected"));
}

// The three size types share one title, as they share the largest-first order; any other type gets
// an empty title.
QString sortButtonTitle(int sortType) {
    switch (sortType) {
    case Settings::SortTypeSize:
    case Settings::SortTypeTotalSize:
    case Settings::SortTypeCount:
        return QStringLiteral("Sort by Size");
    case Settings::SortTypeType:
        return QStringLiteral("Sort by Type");
    case Settings::SortTypeName:
        return QStringLiteral("Sort by Name");
    case Settings::SortTypeSelected:
        return QStringLiteral("Sort by Selected");
    case Settings::SortTypePath:
        return QStringLiteral("Sort by Path");
    default:
        return {};
    }
}

QString lastCopyMessage() {
    return QStringLiteral("Attention");
}

// The folder flag only picks the word; displayName is put in as given, inside quotes.
QString lastCopyInformative(bool folder, const QString& displayName) {
    return QStringLiteral("All copies of the %1 \"%2\" will be selected for removal.")
        .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"), displayName);
}

QString doNotShowAgain() {
    return QStringLiteral("Do not show this message again");
}

QString permanentMessage() {
    return QStringLiteral("Are you sure you want to delete some files permanently?");
}

// A count of 1 leaves the suffix empty ("1 item"); any other count, 0 included, gets "s".
QString permanentInformative(std::uint64_t count) {
    return QStringLiteral("%1 item%2 will be deleted permanently. You can't undo this action.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString dontShowAgain() {
    return QStringLiteral("Don't show this message again");
}

QString remoteOneMessage(const QString& name) {
    return QStringLiteral("Are you sure you want to delete \"%1\" permanently?").arg(name);
}

QString remoteOneInformative(const QString& name, const QString& disk) {
    return QStringLiteral("\"%1\" on disk \"%2\" can't be removed to Trash and will be deleted "
                          "permanently. You can't undo this action.")
        .arg(name, disk);
}

QString remoteSeveralMessage(std::uint64_t count) {
    return QStringLiteral("Are you sure you want to delete %1 items permanently?").arg(count);
}

// The names are quoted and joined with commas, the last with " and ": three names A, B and C give
// "\"A\", \"B\" and \"C\"", two give "\"A\" and \"B\"".
QString remoteSeveralInformative(std::uint64_t count, const QStringList& diskNames) {
    QString list;
    for (qsizetype i = 0; i < diskNames.size(); ++i) {
        if (i > 0)
            list += i + 1 == diskNames.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        list += QLatin1Char('"') + diskNames[i] + QLatin1Char('"');
    }
    // A single disk name takes "disk", any other number "disks".
    const QString disks = QStringLiteral("%1 %2").arg(
        diskNames.size() == 1 ? QStringLiteral("disk") : QStringLiteral("disks"), list);
    // The count goes in before the disk list: a chained arg() replaces the lowest marker left in
    // the whole text, so a disk name holding a percent sequence, if put in first, could take the
    // count.
    return QStringLiteral("%1 items on %2 can't be removed to Trash and will be deleted "
                          "permanently. You can't undo this action.")
        .arg(count)
        .arg(disks);
}

QString notRemovedOneMessage(const QString& name, bool folder) {
    return (folder ? QStringLiteral("Folder \"%1\" was not removed")
                   : QStringLiteral("File \"%1\" was not removed"))
        .arg(name);
}

QString partlyRemovedOneMessage(const QString& name, bool folder) {
    return (folder ? QStringLiteral("Folder \"%1\" was partly removed")
                   : QStringLiteral("File \"%1\" was partly removed"))
        .arg(name);
}

QString unknownFailureReason(bool folder) {
    return QStringLiteral("The %1 could not be removed. Check that it still exists and that you "
                          "may change the folder that holds it.")
        .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"));
}

QString notRemovedSeveralMessage() {
    return QStringLiteral("Several duplicates were not removed");
}

QString notRemovedSeveralInformative(std::uint64_t count) {
    return QStringLiteral("%1 items couldn't be removed. Check access permissions for the files.")
        .arg(count);
}

QString notRemovedSeveralNoOtherCopyInformative(std::uint64_t count) {
    return QStringLiteral("%1 items couldn't be removed: no other copy of them is left on disk.")
        .arg(count);
}

QString notRemovedSeveralChangedInformative(std::uint64_t count) {
    return QStringLiteral("%1 items couldn't be removed: they changed after the scan.").arg(count);
}

QString notRemovedSeveralKeptCopyChangedInformative(std::uint64_t count) {
    return QStringLiteral("%1 items couldn't be removed: their other copies changed after the "
                          "scan, so they may no longer be the same.")
        .arg(count);
}

QString notRemovedByReasonsInformative(std::uint64_t count,
                                       const QList<QPair<QString, std::uint64_t>>& reasons,
                                       bool permissionAdvice) {
    QString text = QStringLiteral("%1 items couldn't be removed:").arg(count);
    // Each pair adds its own line, count first, as in "\n2 without permission"; the pairs keep the
    // order they are given in.
    for (const auto& [line, n] : reasons)
        text += QStringLiteral("\n%1 %2").arg(n).arg(line);
    // Only when the flag is set does the text end with the permissions advice.
    if (permissionAdvice)
        text += QStringLiteral("\nCheck access permissions for the files.");
    return text;
}

// The lines are written to follow a count, as in "2 changed after the scan". Other, and any int
// that matches no enumerator, fall out of the switch to the closing fallback.
QString notRemovedReasonLine(int reason) {
    switch (NotRemovedReason(reason)) {
    case NotRemovedReason::ChangedAfterScan:
        return QStringLiteral("changed after the scan");
    case NotRemovedReason::LastCopy:
        return QStringLiteral("would be the last copy");
    case NotRemovedReason::KeptCopyChanged:
        return QStringLiteral("with their other copies changed after the scan");
    case NotRemovedReason::NotChecked:
        return QStringLiteral("not checked: their other copies could not be read");
    case NotRemovedReason::ReadOnly:
        return QStringLiteral("on a disk that is read-only");
    case NotRemovedReason::DiskFull:
        return QStringLiteral("on a disk that is full");
    case NotRemovedReason::NotReachable:
        return QStringLiteral("on a disk that is not reachable");
    case NotRemovedReason::NotAnswering:
        return QStringLiteral("on a disk that does not answer");
    case NotRemovedReason::NoPermission:
        return QStringLiteral("without permission");
    case NotRemovedReason::Locked:
        return QStringLiteral("holding a locked item");
    case NotRemovedReason::Interrupted:
        return QStringLiteral("interrupted: the removal with administrator rights ended early");
    case NotRemovedReason::TrashFolder:
        return QStringLiteral("not taken by the Trash");
    case NotRemovedReason::Other:
        break;
    }
    return QStringLiteral("for another reason");
}

// Unlike notRemovedReasonLine(), no text stands in for a reason without a case: NoPermission,
// TrashFolder, Other and unknown codes all give an empty string.
QString notRemovedReasonSentence(int reason, bool folder) {
    switch (NotRemovedReason(reason)) {
    case NotRemovedReason::ChangedAfterScan:
        return folder ? QStringLiteral("The folder changed after the scan.")
                      : QStringLiteral("The file changed after the scan.");
    case NotRemovedReason::LastCopy:
        return QStringLiteral("It would be the last copy: no other copy is left on disk.");
    case NotRemovedReason::KeptCopyChanged:
        return QStringLiteral("The other copy changed after the scan: it may no longer be the "
                              "same, so this one was kept.");
    case NotRemovedReason::NotChecked:
        return QStringLiteral(
            "Not checked: its other copies could not be read, so it is not known that one is "
            "left.");
    case NotRemovedReason::ReadOnly:
        return QStringLiteral("The disk is read-only.");
    case NotRemovedReason::DiskFull:
        return QStringLiteral("The disk is full.");
    case NotRemovedReason::NotReachable:
        return QStringLiteral("The disk is not reachable.");
    case NotRemovedReason::NotAnswering:
        return QStringLiteral("The disk does not answer.");
    case NotRemovedReason::Locked:
        return QStringLiteral(
            "It holds an item that is locked (immutable or append-only): nobody may remove it.");
    case NotRemovedReason::Interrupted:
        return QStringLiteral(
            "The removal was interrupted: the helper with administrator rights ended before it "
            "finished.");
    case NotRemovedReason::NoPermission:
    case NotRemovedReason::TrashFolder:
    case NotRemovedReason::Other:
        break;
    }
    return QString();
}

// Builds up to three sentences: the outcome, where what is left lies, and whether it is still a
// whole copy. For partly true, freed "2 MB", 3 items left and empty leftAt it reads "\"x\" was
// partly removed: 2 MB freed. 3 items of it are left under its name. It is no longer a whole
// copy."
QString remainsLine(const QString& name, bool partly, const QString& freed,
                    std::uint64_t leftEntries, const QString& leftAt, bool untilDiskAnswers,
                    const QString& keptCopyAt) {
    QString line = partly ? QStringLiteral("\"%1\" was partly removed: %2 freed.").arg(name, freed)
                          : QStringLiteral("\"%1\" was not removed.").arg(name);
    // An empty leftAt means what is left kept its name; otherwise untilDiskAnswers chooses between
    // waiting for the disk and a name taken meanwhile.
    const QString where =
        leftAt.isEmpty() ? QStringLiteral(" under its name.")
        : untilDiskAnswers
            ? QStringLiteral(" at \"%1\" until its disk answers again, when it "
                             "gets its name back.")
                  .arg(leftAt)
            : QStringLiteral(" at \"%1\": its name was taken meanwhile.").arg(leftAt);
    // Left entries are named when counted. With none counted, a partly removed copy still gets the
    // where text, and a copy not removed at all only when it lies elsewhere; a copy not removed
    // and still under its name gets just its first sentence.
    if (leftEntries != 0)
        line += (leftEntries == 1 ? QStringLiteral(" 1 item of it is left")
                                  : QStringLiteral(" %1 items of it are left").arg(leftEntries)) +
                where;
    else if (partly)
        line += QStringLiteral(" What is left of it stays") + where;
    else if (!leftAt.isEmpty())
        line += (untilDiskAnswers ? QStringLiteral(" It lies")
                                  : QStringLiteral(" What is left of it stays")) +
                where;
    // Only a partly removed copy gets this sentence; the place of its other copy is named when
    // keptCopyAt is not empty.
    if (partly)
        line += keptCopyAt.isEmpty()
                    ? QStringLiteral(" It is no longer a whole copy.")
                    : QStringLiteral(" It is no longer a whole copy: its other copy stands whole "
                                     "at \"%1\".")
                          .arg(keptCopyAt);
    return line;
}

// One item gets the singular sentence; any other count, 0 included, the plural one.
QString alreadyGoneLine(std::uint64_t count) {
    return count == 1 ? QStringLiteral("1 item was already gone from disk before the removal "
                                       "reached it; it is no longer listed and not counted as "
                                       "cleaned.")
                      : QStringLiteral("%1 items were already gone from disk before the removal "
                                       "reached them; they are no longer listed and not counted "
                                       "as cleaned.")
                            .arg(count);
}

// For a file the files count is not read. A folder with exactly 1 such file gets the singular
// sentence; any other count, 0 included, gets the plural one.
QString linkedRemovalLine(const QString& name, bool isFolder, std::uint64_t files) {
    if (!isFolder)
        return QStringLiteral("\"%1\" was removed, but its file stays on disk under another name: "
                              "its space was not freed.")
            .arg(name);
    if (files == 1)
        return QStringLiteral("\"%1\" was removed, but 1 of its files stays on disk under another "
                              "name: its space was not freed.")
            .arg(name);
    return QStringLiteral("\"%1\" was removed, but %2 of its files stay on disk under other "
                          "names: their space was not freed.")
        .arg(name)
        .arg(files);
}

QString linkedRemovalMoreLine(std::uint64_t more) {
    return QStringLiteral("And %1 more removed items stay on disk under other names.").arg(more);
}

QString linkedRemovalMessage() {
    return QStringLiteral("Some removed items are still on disk");
}

QString alreadyGoneOneMessage(const QString& name, bool folder) {
    return (folder ? QStringLiteral("Folder \"%1\" was already gone")
                   : QStringLiteral("File \"%1\" was already gone"))
        .arg(name);
}

QString alreadyGoneSeveralMessage() {
    return QStringLiteral("Several duplicates were already gone");
}

} // namespace SelectedFilesTexts
