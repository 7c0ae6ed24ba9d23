/*
 * Builds the window-modal question asked before a group's last unselected copy is selected, and
 * decides when to ask it. selectCopy chooses between selecting at once, doing nothing, and opening
 * the question through openForCopy. openForCopy fills in the copy's kind and name and hands open
 * the action to take on OK. open lays out the buttons and sends the dialog's one finished signal
 * to either the accepted or the declined callback.
 */
#include "Browser/Common/LastCopyAlert.h"

#include "Browser/Common/SharedTexts.h"
#include "Categories/Settings.h"
#include "FileTree/FileSystemItem.h"
#include "Results/DuplicateItem.h"
#include "Toolkit/ShownText.h"

#include <QCheckBox>
#include <QPushButton>

namespace LastCopyAlert {

QMessageBox* open(QWidget* owner, const QString& question,
                  std::function<void(bool doNotShowAgain)> accepted,
                  std::function<void()> declined) {
    // The alert hangs on the owner's window rather than on the owner itself, and deletes itself
    // once it is closed.
    auto* alert = new QMessageBox(owner->window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setText(SharedTexts::attention);
    alert->setInformativeText(question);
    QPushButton* ok = alert->addButton(SharedTexts::ok, QMessageBox::AcceptRole);
    // Return must never be the key that lets a group's last copy go: Cancel is the default.
    QPushButton* cancel = alert->addButton(SharedTexts::cancel, QMessageBox::RejectRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->setCheckBox(new QCheckBox(SharedTexts::doNotShowAgain, alert));
    ShownText::showPlain(alert);
    // Any answer other than OK counts as declined, including Escape. With owner as the context,
    // neither callback runs once owner is gone.
    QObject::connect(alert, &QMessageBox::finished, owner,
                     [alert, ok, accepted = std::move(accepted), declined = std::move(declined)] {
                         if (alert->clickedButton() == ok)
                             accepted(alert->checkBox()->isChecked());
                         else
                             declined();
                     });
    alert->open();
    return alert;
}

QMessageBox* openForCopy(QWidget* owner, const std::shared_ptr<DuplicateItem>& copy,
                         std::function<void()> doNotShowAgain, std::function<void()> declined) {
    FileSystemItem* item = copy->getFileSystemItem();
    // Any kind other than File gets the folder word. A null item is worded as a file with an empty
    // name.
    const bool folder = item && item->kind() != FileSystemItem::Kind::File;
    const QString question = SharedTexts::allCopiesWillBeSelected.arg(
        folder ? SharedTexts::folderWord : SharedTexts::fileWord,
        item ? item->displayName() : QString());
    // The copy may leave the result while the question is open. OK then still runs doNotShowAgain
    // when the box is ticked, but selects nothing.
    std::weak_ptr<DuplicateItem> weakCopy = copy;
    return open(
        owner, question,
        [weakCopy, doNotShowAgain = std::move(doNotShowAgain)](bool ticked) {
            if (ticked)
                doNotShowAgain();
            if (auto copy = weakCopy.lock())
                copy->selectItemForced(true);
        },
        std::move(declined));
}

void selectCopy(QWidget* owner, QPointer<QMessageBox>& alert,
                const std::shared_ptr<DuplicateItem>& copy, bool lastCopy,
                const std::function<bool()>& ask, std::function<void()> doNotAskAgain,
                std::function<void()> declined) {
    if (!lastCopy) {
        copy->selectItemForced(false);
        return;
    }
    // A last copy is left unselected when the preferences forbid selecting every copy.
    if (!Settings::allowRemovingAllDuplicateCopies())
        return;
    if (!ask()) {
        copy->selectItemForced(true);
        return;
    }
    // While a question is open, a second press is ignored, and its callbacks are dropped.
    if (!alert)
        alert = openForCopy(owner, copy, std::move(doNotAskAgain), std::move(declined));
}

} // namespace LastCopyAlert
