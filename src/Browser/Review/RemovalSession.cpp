#include "Browser/Review/RemovalSession.h"

#include "Browser/Review/SelectedFilesTexts.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Categories/FileSize.h"
#include "Categories/Settings.h"
#include "FileTree/DuplicatesCategoryType.h"
#include "FileTree/FileSystemItem.h"
#include "Platform/FileManager.h"
#include "Platform/FreeMemory.h"
#include "Removal/NotRemovedReason.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Screens/CongratulationsVC.h"
#include "Toolkit/RecoveredClaimTexts.h"
#include "Toolkit/ShownText.h"

#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QMessageBox>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

RemovalSession::RemoverFactory& removerFactory() {
    static RemovalSession::RemoverFactory factory;
    return factory;
}

// The process-wide slots every panel shares: the run under way and the failures carried
// over into a second, permanent run.
std::shared_ptr<RemovalSession>& currentSlot() {
    static std::shared_ptr<RemovalSession> session;
    return session;
}

std::vector<NotRemovedInfo>& carriedOverSlot() {
    static std::vector<NotRemovedInfo> failures;
    return failures;
}

// The C library's allocator keeps small freed blocks aside, unmerged, and merges them all at
// once when a large block is next asked for or freed. The end of a removal over duplicate and
// similar folders lets go of hundreds of thousands of small result objects on the main thread
// (a slice at a time), and the one merge that follows held the interface for a quarter of a
// second. While a run goes on, small blocks are merged as they are freed instead; the usual
// way comes back when it ends (keeping them aside makes a scan much faster).
void keepSmallFreedBlocksAside(bool keep) {
#ifdef __GLIBC__
    // 64 * sizeof(size_t) / 4 is the library's own default.
    mallopt(M_MXFAST, keep ? int(64 * sizeof(std::size_t) / 4) : 0);
#else
    (void)keep;
#endif
}

QString displayNameOf(const DuplicateItem& item) {
    if (const FileSystemItem* node = item.getFileSystemItem())
        return node->displayName();
    return FileManager::displayNameAtPath(item.getFileItemPath());
}

// The name of a copy the run did not remove, also when it has left the result.
QString nameOf(const NotRemovedInfo& info) {
    if (!info.path.isEmpty())
        return FileManager::displayNameAtPath(info.path);
    return info.item ? displayNameOf(*info.item) : QString();
}

// A folder copy is named a folder in the report, never a file.
bool isFolderCopy(const DuplicateItem& item) {
    if (const FileSystemItem* node = item.getFileSystemItem())
        return node->isDir();
    return item.getType() == DuplicatesCategoryTypeFolder;
}

} // namespace

RemovalSession::RemovalSession(std::shared_ptr<DuplicatesRemover> remover, bool toTrash,
                               std::shared_ptr<DuplicatesContainer> container,
                               SelectedFilesVC* panel, ResultsFrame* screen, QWidget* window)
    : m_remover(std::move(remover)), m_toTrash(toTrash), m_container(std::move(container)),
      m_panel(panel), m_screen(screen), m_window(window) {}

RemovalSession::~RemovalSession() = default;

void RemovalSession::setRemoverFactory(RemoverFactory factory) {
    removerFactory() = std::move(factory);
}

std::shared_ptr<RemovalSession> RemovalSession::current() {
    return currentSlot();
}

const std::vector<NotRemovedInfo>& RemovalSession::carriedOverFailures() {
    return carriedOverSlot();
}

std::shared_ptr<RemovalSession> RemovalSession::start(const Items& items, bool toTrash,
                                                      SelectedFilesVC* panel, ResultsFrame* screen,
                                                      QWidget* window) {
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    if (!container || currentSlot())
        return nullptr;
    auto remover = removerFactory() ? removerFactory()() : DuplicatesRemover::create();
    std::shared_ptr<RemovalSession> session(
        new RemovalSession(std::move(remover), toTrash, container, panel, screen, window));
    currentSlot() = session;
    keepSmallFreedBlocksAside(false);
    if (screen)
        screen->setRemoveIsOn(true);
    if (panel)
        panel->removalDidStart();
    session->m_remover->removeDuplicateItemsFromContainerWithListenerToTrashAndRemoveEmptyFolders(
        items, container, session, toTrash, Settings::removeEmptyFolders());
    return session;
}

void RemovalSession::stop() {
    m_remover->stop();
}

void RemovalSession::attachPanel(SelectedFilesVC* panel) {
    m_panel = panel;
    if (panel)
        panel->removalDidStart();
}

void RemovalSession::onDidRemovedDuplicateItems(
    const std::vector<std::shared_ptr<DuplicateItem>>& items) {
    if (currentSlot().get() != this)
        return;
    m_removedCount += items.size();
    if (m_panel)
        m_panel->removalDidRemoveItems(items, progress());
}

float RemovalSession::progress() const {
    const std::uint64_t total = m_remover->getCountOfItems();
    return total == 0 ? 0.0f : float(double(m_remover->getCountOfProcessedItems()) / double(total));
}

void RemovalSession::onDidFindGoneDuplicateItems(
    const std::vector<std::shared_ptr<DuplicateItem>>& items) {
    if (currentSlot().get() != this)
        return;
    if (m_goneCount == 0 && !items.empty() && items.front()) {
        m_firstGoneName = displayNameOf(*items.front());
        m_firstGoneIsFolder = isFolderCopy(*items.front());
    }
    m_goneCount += items.size();
    if (m_panel)
        m_panel->removalDidRemoveItems(items, progress());
}

void RemovalSession::onDidFindPartlyRemovedDuplicateItems(
    const std::vector<std::shared_ptr<DuplicateItem>>& items) {
    // No longer whole copies, they leave the panel's list with the result; the report at
    // the end says what is left of each.
    if (currentSlot().get() == this && m_panel)
        m_panel->removalDidRemoveItems(items, progress());
}

void RemovalSession::onRemoveFinished() {
    // Kept alive to the end of this call, and beyond by any sheet it opens.
    const auto self = shared_from_this();
    const std::uint64_t removed = m_remover->getTotalRemovedSize();
    m_linked = m_remover->getLinkedRemovalInfo().value_or(std::vector<LinkedRemovalInfo>());
    m_recovered = RecoveredClaimTexts::lines(
        m_remover->getRecoveredClaims().value_or(std::vector<ClaimJournal::Recovered>()));

    if (m_panel)
        m_panel->removalDidFinish(removed);
    if (m_screen)
        m_screen->setRemoveIsOn(false);
    Settings::setCleanedFileSize(Settings::cleanedFileSize() + removed);
    if (currentSlot() == self)
        currentSlot().reset();
    keepSmallFreedBlocksAside(true);
    // What the run took and let go (its plan, the copies it removed, the views' lists of
    // them) is free room in the allocator's pools by now: it goes back to the system, not
    // kept until the next scan.
    returnFreeMemoryToSystemSoon();
    // Only what really went: a copy that failed, or waits for a volume without a Trash, is
    // counted by the run that removes it, if any.
    Settings::setCleanedFileCount(Settings::cleanedFileCount() + m_removedCount);

    if (m_container->getAllFilesSize() == 0) {
        // No report follows here, so the screen itself says which chosen copies were not
        // there to clean.
        const std::uint64_t gone = std::exchange(m_goneCount, 0);
        if (m_screen) {
            // The screen keeps the cleaned size: whatever shows this view again later (the
            // group list's queued refresh after a run without a panel) reads it from there.
            m_screen->addDeletedSize(removed);
            m_screen->hideAndRemoveAllSubviews();
            m_screen->showCongratulationsView(m_screen->deletedSize(), {});
            if (CongratulationsVC* congratulations = m_screen->congratulationsController())
                congratulations->setAlreadyGoneCount(gone);
        }
        // A copy removed in part has left the result, which may leave nothing listed: what is
        // left of it, and where, is said even here. So is a name that went while its file
        // stays under another (it freed nothing), and what an earlier removal left aside.
        if (!m_remover->getNotRemovedInfo().value_or(std::vector<NotRemovedInfo>()).empty() ||
            !carriedOverSlot().empty())
            showAlertWithDescriptionAboutNotRemovedItems();
        else
            showNotesAlone(takeLinkedRemovalLines());
        return;
    }

    DuplicatesManager& manager = DuplicatesManager::sharedManager();
    // A run that outlived its result (a new scan meanwhile) books nothing on the new one.
    if (manager.duplicateContainer() == m_container)
        manager.setRemovedSize(manager.removedSize().value_or(0) + std::int64_t(removed));
    const auto retry = m_remover->getItemsThatNeedToRetryRemovePermanently();
    if (retry && !retry->empty())
        continueRemoveItemsPermanentlyFromRemoteDisks();
    else
        showAlertWithDescriptionAboutNotRemovedItems();
    if (m_screen)
        m_screen->addDeletedSize(removed);
    if (m_panel) {
        if (m_panel->removeList().empty())
            m_panel->hideAnimation();
        else
            m_panel->reloadTable();
    }
}

void RemovalSession::continueRemoveItemsPermanentlyFromRemoteDisks() {
    const Items retry = m_remover->getItemsThatNeedToRetryRemovePermanently().value_or(Items());
    if (!Settings::showRemovePermanentlyItemsOnRemoteDisksMessage()) {
        removeItemsPermanently(retry);
        return;
    }
    const RemoteDisksInfo disks = m_remover->getRemoteDisksInfo().value_or(RemoteDisksInfo());
    QString message, informative;
    if (retry.size() == 1) {
        const QString name = retry.front()
                                 ? FileManager::displayNameAtPath(retry.front()->getFileItemPath())
                                 : QString();
        const QString disk = disks.isEmpty() ? QString() : disks.last();
        message = SelectedFilesTexts::remoteOneMessage(name);
        informative = SelectedFilesTexts::remoteOneInformative(name, disk);
    } else {
        message = SelectedFilesTexts::remoteSeveralMessage(retry.size());
        informative = SelectedFilesTexts::remoteSeveralInformative(retry.size(), disks.values());
    }
    const auto self = shared_from_this();
    QMessageBox* sheet =
        openSheet(QStringLiteral("removeFromRemoteDisksConfirmation"), message, informative, true,
                  SelectedFilesTexts::dontShowAgain(), [self, retry](bool ok, bool checked) {
                      if (!ok) {
                          // The Trash-less copies stay, selected; only the other failures are told.
                          self->showAlertWithDescriptionAboutNotRemovedItems();
                          return;
                      }
                      if (checked)
                          Settings::setShowRemovePermanentlyItemsOnRemoteDisksMessage(false);
                      self->removeItemsPermanently(retry);
                  });
    // Without a window nobody can say yes: nothing is deleted without the user's OK.
    if (!sheet)
        showAlertWithDescriptionAboutNotRemovedItems();
}

void RemovalSession::removeItemsPermanently(const Items& items) {
    carriedOverSlot() = m_remover->getNotRemovedInfo().value_or(std::vector<NotRemovedInfo>());
    // Through the panel when it can show the run; otherwise the run goes on without it.
    if (m_panel && !m_panel->animating() && m_panel->isVisible() && !current()) {
        m_panel->removeItemsToTrash(items, false);
        if (current())
            return;
    }
    if (!start(items, false, nullptr, m_screen, m_window))
        showAlertWithDescriptionAboutNotRemovedItems();
}

void RemovalSession::showAlertWithDescriptionAboutNotRemovedItems() {
    const std::vector<NotRemovedInfo> own =
        m_remover->getNotRemovedInfo().value_or(std::vector<NotRemovedInfo>());
    std::vector<NotRemovedInfo> carried = std::exchange(carriedOverSlot(), {});
    const std::uint64_t gone = std::exchange(m_goneCount, 0);
    const std::vector<NotRemovedInfo>* const lists[] = {&own, &carried};
    const NotRemovedInfo* first =
        !own.empty() ? &own.front() : (!carried.empty() ? &carried.front() : nullptr);
    const std::uint64_t count = own.size() + carried.size();
    const QString goneLine = gone == 0 ? QString() : SelectedFilesTexts::alreadyGoneLine(gone);
    // What is left of copies removed in part, and where: the user must be able to find it.
    QStringList remains;
    for (const auto* list : lists) {
        for (const NotRemovedInfo& info : *list) {
            if (!info.partlyRemoved && info.leftAt.isEmpty())
                continue;
            remains.append(SelectedFilesTexts::remainsLine(
                nameOf(info), info.partlyRemoved, FileSize::formatMemoryStringDot1(info.freedBytes),
                info.leftEntries, QFile::decodeName(info.leftAt), info.leftUntilDiskAnswers,
                QFile::decodeName(info.keptCopyAt)));
        }
    }
    const QStringList linked = takeLinkedRemovalLines();
    const auto withGone = [&](const QString& text) {
        QString out = text;
        if (!remains.isEmpty())
            out += QStringLiteral("\n\n") + remains.join(QLatin1Char('\n'));
        if (!linked.isEmpty())
            out += QStringLiteral("\n\n") + linked.join(QLatin1Char('\n'));
        if (!m_recovered.isEmpty())
            out += QStringLiteral("\n\n") + std::exchange(m_recovered, {}).join(QLatin1Char('\n'));
        return goneLine.isEmpty() ? out : out + QStringLiteral("\n\n") + goneLine;
    };
    if (count == 1 && first) {
        const NotRemovedReason reason = notRemovedReasonOf(first->error);
        const bool folder = first->isFolder || (first->item && isFolderCopy(*first->item));
        // The disk's own reasons are said plainly; the others as the removal reported them.
        QString text = SelectedFilesTexts::notRemovedReasonSentence(int(reason), folder);
        if (text.isEmpty() && first->error)
            text = first->error->description;
        if (text.isEmpty())
            text = SelectedFilesTexts::unknownFailureReason(folder);
        openSheet(QStringLiteral("notRemovedReport"),
                  first->partlyRemoved
                      ? SelectedFilesTexts::partlyRemovedOneMessage(nameOf(*first), folder)
                      : SelectedFilesTexts::notRemovedOneMessage(nameOf(*first), folder),
                  withGone(text), false, QString(), {});
    } else if (count >= 2) {
        QHash<NotRemovedReason, std::uint64_t> counts;
        for (const auto* list : lists)
            for (const NotRemovedInfo& info : *list)
                ++counts[notRemovedReasonOf(info.error)];
        QString informative;
        if (counts.size() == 1 && counts.contains(NotRemovedReason::LastCopy)) {
            informative = SelectedFilesTexts::notRemovedSeveralNoOtherCopyInformative(count);
        } else if (counts.size() == 1 && counts.contains(NotRemovedReason::ChangedAfterScan)) {
            informative = SelectedFilesTexts::notRemovedSeveralChangedInformative(count);
        } else if (counts.size() == 1 && counts.contains(NotRemovedReason::KeptCopyChanged)) {
            informative = SelectedFilesTexts::notRemovedSeveralKeptCopyChangedInformative(count);
        } else if (counts.size() == 1 && counts.contains(NotRemovedReason::NoPermission)) {
            informative = SelectedFilesTexts::notRemovedSeveralInformative(count);
        } else {
            // A Trash that cannot take copies is named with what is wrong with it, so the
            // user looks there rather than at the copies.
            QString trashTrouble;
            for (const auto* list : lists)
                for (const NotRemovedInfo& info : *list)
                    if (trashTrouble.isEmpty() &&
                        notRemovedReasonOf(info.error) == NotRemovedReason::TrashFolder)
                        trashTrouble = info.error->description;
            QList<QPair<QString, std::uint64_t>> lines;
            for (const NotRemovedReason reason : kNotRemovedReasons) {
                if (counts.value(reason) == 0)
                    continue;
                QString line = SelectedFilesTexts::notRemovedReasonLine(int(reason));
                if (reason == NotRemovedReason::TrashFolder && !trashTrouble.isEmpty())
                    line = QStringLiteral("%1: %2").arg(line, trashTrouble);
                lines.append({line, counts.value(reason)});
            }
            informative = SelectedFilesTexts::notRemovedByReasonsInformative(
                count, lines, counts.contains(NotRemovedReason::NoPermission));
        }
        openSheet(QStringLiteral("notRemovedReport"),
                  SelectedFilesTexts::notRemovedSeveralMessage(), withGone(informative), false,
                  QString(), {});
    } else if (gone != 0) {
        openSheet(QStringLiteral("notRemovedReport"),
                  gone == 1 ? SelectedFilesTexts::alreadyGoneOneMessage(m_firstGoneName,
                                                                        m_firstGoneIsFolder)
                            : SelectedFilesTexts::alreadyGoneSeveralMessage(),
                  withGone(QString()).trimmed(), false, QString(), {});
    } else {
        showNotesAlone(linked);
    }
    // What was reported is no longer ticked: it stays listed, and the user ticks it again
    // to try once more. A copy a newer result no longer holds is left alone.
    if (count != 0 && DuplicatesManager::sharedManager().duplicateContainer() == m_container) {
        DuplicatesGroup::BeginSelectionGroup();
        for (const auto* list : lists)
            for (const NotRemovedInfo& info : *list)
                if (info.item && info.item->isSelected())
                    info.item->deselectItem();
        DuplicatesGroup::EndSelectionGroup();
    }
    if (first && first->item && m_panel) {
        const auto& list = m_panel->removeList();
        const auto found = std::find(list.begin(), list.end(), first->item);
        if (found != list.end())
            m_panel->setSelectedDuplicateIndex(qint64(found - list.begin()));
        m_panel->updateAllButtonsAndLabels();
        m_panel->reloadTable();
    }
}

void RemovalSession::showNotesAlone(const QStringList& linked) {
    const QStringList recovered = std::exchange(m_recovered, {});
    if (linked.isEmpty() && recovered.isEmpty())
        return;
    QStringList lines = linked;
    if (!linked.isEmpty() && !recovered.isEmpty())
        lines.append(QString());
    lines += recovered;
    if (linked.isEmpty())
        openSheet(QStringLiteral("recoveredClaimsReport"), RecoveredClaimTexts::message(),
                  lines.join(QLatin1Char('\n')), false, QString(), {});
    else
        openSheet(QStringLiteral("linkedRemovalReport"), SelectedFilesTexts::linkedRemovalMessage(),
                  lines.join(QLatin1Char('\n')), false, QString(), {});
}

QStringList RemovalSession::takeLinkedRemovalLines() {
    // A long list is cut short: the first few say what happened, the count the rest.
    constexpr std::size_t kShown = 10;
    const std::vector<LinkedRemovalInfo> linked = std::exchange(m_linked, {});
    QStringList lines;
    for (std::size_t i = 0; i < linked.size() && i < kShown; ++i)
        lines.append(SelectedFilesTexts::linkedRemovalLine(
            FileManager::displayNameAtPath(linked[i].path), linked[i].isFolder, linked[i].files));
    if (linked.size() > kShown)
        lines.append(SelectedFilesTexts::linkedRemovalMoreLine(linked.size() - kShown));
    return lines;
}

QMessageBox* RemovalSession::openSheet(const QString& objectName, const QString& message,
                                       const QString& informative, bool withCancel,
                                       const QString& checkBoxTitle,
                                       std::function<void(bool ok, bool checked)> answered) {
    if (!m_window)
        return nullptr;
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, QString(), message,
        withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, m_window);
    box->setObjectName(objectName);
    box->setInformativeText(informative);
    ShownText::showPlain(box);
    if (withCancel) {
        // The question that deletes for good: Return and Escape answer it with Cancel.
        box->setDefaultButton(QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
    }
    if (!checkBoxTitle.isEmpty())
        box->setCheckBox(new QCheckBox(checkBoxTitle, box));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (answered) {
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, answered = std::move(answered)](int result) {
                             answered(result == QMessageBox::Ok,
                                      box->checkBox() && box->checkBox()->isChecked());
                         });
    }
    box->open();
    return box;
}
