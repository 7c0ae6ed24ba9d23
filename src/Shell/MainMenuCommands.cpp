// The main menu's commands: the window's own (handed to it), the file commands
// (notifications to the list shown), and the results screen's, which it performs itself,
// each after its help overlay has been closed.
#include "MainMenu.h"

#include "Browser/Common/ResultsScreenMenu.h"
#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesManager.h"
#include "Shell/MainMenuDelegate.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

namespace {

bool hasOverlayStep(MenuCommand command) {
    switch (command) {
    case MenuCommand::Other:
    case MenuCommand::ShowPreferences:
    case MenuCommand::RateSorvanta:
    case MenuCommand::FullScreen:
    case MenuCommand::NewScan: // closes the overlay itself
    case MenuCommand::RestartScan:
    case MenuCommand::PathMenuItem:
    case MenuCommand::Scan:
    case MenuCommand::AllOutScan:
    case MenuCommand::CleanUpTools:
    case MenuCommand::ShowOverlay:
    case MenuCommand::Help:
    case MenuCommand::SelectDuplicatesInFolders: // its own first step
        return false;
    default:
        return true;
    }
}

} // namespace

void MainMenu::performMenuCommand(MenuCommand command, QAction* sender) {
    ResultsScreenMenu* results = m_delegate.resultsScreenMenu();
    if (results && hasOverlayStep(command))
        results->hideAndDestroyOverlay();

    switch (command) {
    case MenuCommand::ShowPreferences:
        m_delegate.showPreferences();
        return;
    case MenuCommand::FullScreen:
        m_delegate.fullScreenAction();
        return;
    case MenuCommand::NewScan:
        m_delegate.newScan();
        return;
    case MenuCommand::RestartScan:
        m_delegate.restartScan(sender);
        return;
    case MenuCommand::Scan:
    case MenuCommand::AllOutScan:
        m_delegate.startScanFromWelcomeScreen(sender);
        return;
    case MenuCommand::CleanUpTools:
        m_delegate.macCleanUpToolsPressed();
        return;
    case MenuCommand::Find:
        AppNotification::CreateFindInActiveViewNotification();
        return;
    case MenuCommand::RevealInFinder:
        AppNotification::CreateRevealInFinderNotification();
        return;
    case MenuCommand::GetInfo:
        AppNotification::CreateGetInfoNotification();
        return;
    case MenuCommand::OpenFile:
        AppNotification::CreateOpenFileNotification();
        return;
    case MenuCommand::AddFolderToScan:
        AppNotification::CreateAddFolderNotification();
        return;
    case MenuCommand::SelectDuplicatesInFolders:
        selectDuplicatesInFoldersPressed();
        return;
    case MenuCommand::Help:
        m_delegate.helpButtonPressed();
        return;
    default:
        // The views' commands and the review panel's opening are the results screen's; the
        // overlay's hide command (its overlay step is all it does) and items
        // with their own handlers do nothing more.
        if (results)
            results->performMenuCommand(command);
        return;
    }
}

void MainMenu::selectDuplicatesInFoldersPressed() {
    if (ResultsScreenMenu* results = m_delegate.resultsScreenMenu())
        results->hideAndDestroyOverlay();
    const QStringList lastSelectedFolders = m_delegate.lastSelectedFolders();
    if (lastSelectedFolders.isEmpty() || m_folderChooser)
        return;
    const QString title = QCoreApplication::translate("WindowController", "Select folder");
    auto* chooser = new QFileDialog(m_window, title, lastSelectedFolders.first());
    chooser->setObjectName(QStringLiteral("selectInFoldersChooser"));
    chooser->setLabelText(QFileDialog::Accept,
                          QCoreApplication::translate("WindowController", "Select"));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly, true);
    // Only the toolkit's own dialog lets several folders be chosen at once.
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot;
    if (Settings::scanInHiddenFolders())
        filters |= QDir::Hidden;
    chooser->setFilter(filters);
    for (auto* view : chooser->findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A sheet of the window, so the menu stays off while it is open.
    chooser->setWindowModality(Qt::WindowModal);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_folderChooser = chooser;
    connect(chooser, &QFileDialog::finished, chooser, [chooser](int result) {
        if (result == QDialog::Accepted)
            selectDuplicatesInFolderURLs(chooser->selectedFiles());
    });
    chooser->open();
}

QFileDialog* MainMenu::folderChooser() const {
    return m_folderChooser;
}

void MainMenu::selectDuplicatesInFolderURLs(const QStringList& paths) {
    const auto container = DuplicatesManager::sharedManager().duplicateContainer();
    if (!container || paths.isEmpty())
        return;
    // A parent folder's path carries no trailing "/" (only the root is "/"), so a chosen path
    // is compared as it stands and with one trailing "/" dropped. Dropping any other last
    // character would match a folder the user never chose ("/a/bc" for "/a/b").
    QList<QByteArray> folders;
    for (const QString& path : paths) {
        QByteArray folder = QFile::encodeName(path);
        folders.append(folder);
        if (folder.size() > 1 && folder.endsWith('/')) {
            folder.chop(1);
            folders.append(folder);
        }
    }
    DuplicatesGroup::BeginSelectionGroup();
    // A snapshot: selecting may change the container's lists.
    const std::vector<std::shared_ptr<DuplicatesGroup>> groups = container->getAllFilesGroups();
    for (const auto& group : groups) {
        for (const auto& item : group->getItems()) {
            if (item->isSelected())
                continue;
            if (folders.contains(item->getParentFolderItemPath()))
                item->selectItemForced(false);
        }
    }
    DuplicatesGroup::EndSelectionGroup();
}
