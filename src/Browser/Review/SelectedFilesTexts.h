#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

// Every text the review panel and its removal run show, in one place.
namespace SelectedFilesTexts {

// The panel's fixed texts.
QString title();
QString subtitle();
QString selectAllTitle();
QString deselectAllTitle();
QString cancelTitle();
// The remove button: five spaces make room for the picture's icon.
QString removeTitle();
QString stopTitle();
QString removeToTrashToolTip();
QString removeInstantlyToolTip();
// The bottom bar's remove button while the panel is away.
QString reviewAndRemoveToolTip();
QString lastCopyToolTip();
QString selectForRemovalToolTip();
QString deselectFromRemovalToolTip();

// The informative label: "You have cleaned %@" after a run that removed something (and is
// over), otherwise "%ld %@ %@ %@": the count, its noun, the size and "removing" or
// "selected".
QString informativeLabel(std::uint64_t count, std::uint64_t folders, std::uint64_t size,
                         bool removing, std::uint64_t removedSize);

// The sort button's title for a stored sort type; empty for a type it does not know.
QString sortButtonTitle(int sortType);

// The "Attention" question before a group's last copy is selected.
QString lastCopyMessage();
QString lastCopyInformative(bool folder, const QString& displayName);
QString doNotShowAgain();

// The question before a permanent removal of |count| copies.
QString permanentMessage();
QString permanentInformative(std::uint64_t count);
QString dontShowAgain();

// The question about copies on volumes without a Trash: one copy (its name and its disk)
// or several (their count and the disks' names in the order given).
QString remoteOneMessage(const QString& name);
QString remoteOneInformative(const QString& name, const QString& disk);
QString remoteSeveralMessage(std::uint64_t count);
QString remoteSeveralInformative(std::uint64_t count, const QStringList& diskNames);

// The failure report: one copy (its name and the reason; a folder copy is called a folder)
// or several (their count).
QString notRemovedOneMessage(const QString& name, bool folder = false);
// The same for a copy of which part went.
QString partlyRemovedOneMessage(const QString& name, bool folder = true);
// The reason shown for a failure that came without one.
QString unknownFailureReason(bool folder = false);
QString notRemovedSeveralMessage();
QString notRemovedSeveralInformative(std::uint64_t count);
// The same, when every copy was kept by the remover for one reason of its own: none of them
// had another copy left on disk, all of them had changed after the scan, or the other copies
// of each had. The general text speaks of access permissions, which would then be false.
QString notRemovedSeveralNoOtherCopyInformative(std::uint64_t count);
QString notRemovedSeveralChangedInformative(std::uint64_t count);
QString notRemovedSeveralKeptCopyChangedInformative(std::uint64_t count);
// The report of failures of several reasons: the count, then one line per reason with its
// count ("2 changed after the scan"), in the order given; the advice about access
// permissions only when some failed for want of permission.
QString notRemovedByReasonsInformative(std::uint64_t count,
                                       const QList<QPair<QString, std::uint64_t>>& reasons,
                                       bool permissionAdvice);
// One reason as a report line names it, after its count, and as the sentence that says it
// of one copy (of a folder copy with |folder|). `reason` is a NotRemovedReason.
QString notRemovedReasonLine(int reason);
QString notRemovedReasonSentence(int reason, bool folder = false);
// Copies found already gone from disk before the run reached them: not removed by it, no
// longer listed, not counted as cleaned.
// A copy removed in part, or left at another place than its own name: what was freed of it
// (`freed`, a size text), how many items of it are left, and where they lie when not under
// its name: because the name was taken meanwhile, or (`untilDiskAnswers`) because its disk
// stopped answering before it got the name back. A copy removed in part is no longer a whole
// copy; `keptCopyAt` names its other copy that stands whole, when that is known.
QString remainsLine(const QString& name, bool partly, const QString& freed,
                    std::uint64_t leftEntries, const QString& leftAt, bool untilDiskAnswers = false,
                    const QString& keptCopyAt = QString());
QString alreadyGoneLine(std::uint64_t count);
// A copy deleted for good whose name was not its file's last (a file) or not the last of
// `files` of its files (a folder): the name went, the file stays on disk under another name,
// and its space was not freed. The title of a report of such copies alone.
QString linkedRemovalLine(const QString& name, bool isFolder, std::uint64_t files);
QString linkedRemovalMoreLine(std::uint64_t more);
QString linkedRemovalMessage();
QString alreadyGoneOneMessage(const QString& name, bool folder = false);
QString alreadyGoneSeveralMessage();

} // namespace SelectedFilesTexts
