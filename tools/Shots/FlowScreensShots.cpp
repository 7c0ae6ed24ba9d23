/*
 * Saves screenshots of the screens that follow a scan: the no-duplicates screen for several
 * outcomes, the congratulations screen, the interim screen over the window background, the about
 * window and the removal progress bar at three values. Most shots build a fresh Host the size of
 * the scan screen and lay the view over its whole rect as a child. They then call the view's show
 * method with the case's data and save the host through session. Sharing services are narrowed to
 * email at the start, widened for one shot and reset to nullopt. The interim shots fill the shared
 * DuplicatesManager and clear it afterwards.
 */
#include "Shots.h"

#include "Categories/Settings.h"
#include "Results/DuplicatesManager.h"
#include "Screens/AttributedText.h"
#include "Screens/CongratulationsVC.h"
#include "Screens/InterimScreenVC.h"
#include "Screens/NoDuplicatesVC.h"
#include "Screens/ProgressBarRemover.h"
#include "Sharing/SharingService.h"
#include "Shell/AboutWC.h"
#include "Shell/WindowBackgroundView.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/NoDupsUnderlineButton.h"
#include "Toolkit/Palette.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// The flow screens lay over a screen of the main window; a plain dark host stands for it.
class Host final : public QWidget {
public:
    explicit Host(QSize size) { resize(size); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Fills the whole host with the common background colour, so the saved image has a
        // background behind the view.
        QPainter(this).fillRect(rect(), Palette::commonBackgroundColor());
    }
};

// Size of every host for the no-duplicates and congratulations shots.
constexpr QSize kScanScreen(990, 590);

} // namespace

SORVANTA_SHOT_AREA(flow) {
    // The share row as it looks with a mail application, and with every service.
    SharingService::setServicesForTesting(
        [](SharingService::Name name) { return name == SharingService::Name::ComposeEmail; });

    {
        Host host(kScanScreen);
        // The view is a child of host and is deleted with it when the block ends.
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles(
            {QStringLiteral("/home/user/Pictures/Holidays in the mountains 2019 and 2020")},
            1234567);
        session.save(QStringLiteral("noduplicates-one-folder"), &host);
        // Focus from the keyboard on the rescan link.
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
        QApplication::setActiveWindow(&host);
        // Lets the activation settle before any focus it set is cleared.
        QApplication::processEvents();
        // The window's activation may have put the focus there without a ring already.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        // TabFocusReason makes the focus count as keyboard focus.
        view->rescanButton()->setFocus(Qt::TabFocusReason);
        // Delivers the focus change before the host is saved.
        QApplication::processEvents();
        session.save(QStringLiteral("noduplicates-focus-rescan"), &host);
    }
    {
        // Stopped while comparing, before any group was confirmed.
        Host host(kScanScreen);
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles(
            {QStringLiteral("/home/user/Videos")}, 40, true);
        session.save(QStringLiteral("noduplicates-stopped"), &host);
    }
    {
        // Three folders could not be read: the files met are not all the files there are.
        Host host(kScanScreen);
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles(
            {QStringLiteral("/home/user")}, 52340, false, UnreadableItems{3, 0, {}});
        session.save(QStringLiteral("noduplicates-unreadable-folders"), &host);
    }
    {
        // Folders and files that could not be read, named in the line's tool tip.
        Host host(kScanScreen);
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        UnreadableItems unreadable{1, 2, {}};
        unreadable.paths = {"/media/stick/lost+found", "/media/stick/Photos/IMG_0042.jpg",
                            "/media/stick/<b>not bold</b>.txt"};
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles({QStringLiteral("/media/stick")},
                                                               1800, false, unreadable);
        session.save(QStringLiteral("noduplicates-unreadable-files"), &host);
        // label4 is the line whose tool tip names the unreadable paths.
        session.saveToolTip(QStringLiteral("noduplicates-unreadable-tooltip"), view->label4());
    }
    {
        // Two sticks chosen, both in places the skip lists exclude: nothing was compared.
        Host host(kScanScreen);
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        const QStringList sticks{QStringLiteral("/run/media/user/KINGSTON"),
                                 QStringLiteral("/run/media/user/SANDISK")};
        // Both sticks are passed as the chosen folders and again as the skipped list, with 0 files
        // compared.
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles(sticks, 0, false, {}, sticks);
        session.save(QStringLiteral("noduplicates-skipped-folders"), &host);
        session.saveToolTip(QStringLiteral("noduplicates-skipped-tooltip"), view->label4());
    }
    {
        // One of two chosen folders left out; the other compared whole.
        Host host(kScanScreen);
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles(
            {QStringLiteral("/home/user/Documents"), QStringLiteral("/home/user/.cache")}, 1204,
            false, {}, {QStringLiteral("/home/user/.cache")});
        session.save(QStringLiteral("noduplicates-one-folder-skipped"), &host);
    }
    {
        // The only chosen folder left out: it was not scanned.
        Host host(kScanScreen);
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles(
            {QStringLiteral("/home/user/.cache")}, 0, false, {},
            {QStringLiteral("/home/user/.cache")});
        session.save(QStringLiteral("noduplicates-only-folder-skipped"), &host);
    }
    {
        // The user's runtime folder chosen: walked for the desktop's mounts in it alone.
        Host host(kScanScreen);
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        // The runtime folder goes in the sixth argument, with 12 files met.
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles({QStringLiteral("/run/user/1000")},
                                                               12, false, {}, {},
                                                               {QStringLiteral("/run/user/1000")});
        session.save(QStringLiteral("noduplicates-runtime-files-left-out"), &host);
        session.saveToolTip(QStringLiteral("noduplicates-runtime-files-tooltip"), view->label4());
    }
    {
        // Automatic minimal size is turned off so the fixed minimum of 1048576 bytes (1 MiB)
        // applies. Automatic is turned back on after the shot, while the minimum stays set.
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(false);
        Settings::setMinDuplicatesFileSize(1048576);
        Host host(kScanScreen);
        auto* view = new NoDuplicatesVC(&host);
        view->setGeometry(host.rect());
        view->showViewAnimatiedWithFoldersArrayAndScannedFiles(
            {QStringLiteral("/home/user/Documents"), QStringLiteral("/media/backup/Photo archive")},
            1);
        session.save(QStringLiteral("noduplicates-two-folders-minimal-size"), &host);
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(true);
    }
    {
        // The total cleaned size is set before the screen is shown; this removal accounts for
        // 1500000000 bytes.
        Settings::setCleanedFileSize(12400000000);
        Host host(kScanScreen);
        auto* view = new CongratulationsVC(&host);
        view->setGeometry(host.rect());
        view->showViewAnimatiedWithRemovedSizeAndScannedFolders(1500000000, {});
        session.save(QStringLiteral("congratulations-after-removal"), &host);
    }
    {
        // A run that emptied the results while some chosen copies had gone before it.
        Host host(kScanScreen);
        auto* view = new CongratulationsVC(&host);
        view->setGeometry(host.rect());
        view->showViewAnimatiedWithRemovedSizeAndScannedFolders(1500000000, {});
        // The gone count is set after the screen is shown.
        view->setAlreadyGoneCount(3);
        session.save(QStringLiteral("congratulations-copies-already-gone"), &host);
    }
    {
        // Every service is reported available for this shot.
        SharingService::setServicesForTesting([](SharingService::Name) { return true; });
        Host host(kScanScreen);
        auto* view = new CongratulationsVC(&host);
        view->setGeometry(host.rect());
        view->showViewAnimatiedWithRemovedSizeAndScannedFolders(1500000000, {});
        session.save(QStringLiteral("congratulations-every-share-service"), &host);
    }
    {
        Host host(kScanScreen);
        auto* view = new CongratulationsVC(&host);
        view->setGeometry(host.rect());
        // A removed size of 0 with two scanned folders gives the nothing-removed case.
        view->showViewAnimatiedWithRemovedSizeAndScannedFolders(
            0, {QStringLiteral("/home/user/Music"), QStringLiteral("/home/user/Downloads")});
        session.save(QStringLiteral("congratulations-nothing-removed"), &host);
    }
    // nullopt ends the services override for the later shots.
    SharingService::setServicesForTesting(std::nullopt);

    {
        // The interim screen over the window's background, after a scan of three folders of
        // which one has gone since and a removal.
        QTemporaryDir root;
        QStringList folders;
        // Real folders are made under a temporary directory, and the second is removed again so
        // one scanned folder no longer exists.
        for (const char* name : {"Pictures", "Old backups", "Music"}) {
            folders << root.path() + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(folders.last());
        }
        QDir(folders.at(1)).removeRecursively();
        DuplicatesManager& manager = DuplicatesManager::sharedManager();
        manager.setScannedFolders(folders);
        // A fixed finish date keeps the shot the same from run to run.
        manager.setScanFinishDate(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)));
        manager.setFoundSize(4830000000);
        manager.setRemovedSize(1250000000);
        WindowBackgroundView background;
        background.resize(740, 550);
        auto* interim = new InterimScreenVC(&background);
        interim->setGeometry(background.rect());
        interim->loadFolderFromArray(folders);
        session.save(QStringLiteral("interim-after-removal"), &background);
        // After the removed size is cleared, updateInformation is called so the screen shows the
        // manager's state for the nothing-removed shot.
        manager.setRemovedSize(std::nullopt);
        interim->updateInformation();
        session.save(QStringLiteral("interim-nothing-removed"), &background);
        // Clears the scan information set above from the shared manager.
        manager.clearScanBasicInformation();
    }
    {
        // The about window has no parent, so it is deleted by hand after saving.
        auto* about = new AboutWC;
        session.save(QStringLiteral("about"), about);
        delete about;
    }

    // Three values, saved as removal-progress-0, -40 and -100, since int(0.4f * 100) is 40.
    for (float value : {0.0f, 0.4f, 1.0f}) {
        Host host(QSize(260, 25));
        auto* bar = new ProgressBarRemover(&host);
        bar->setGeometry(10, 10, 240, 5);
        bar->setProgress(value);
        // The bar glides toward its value; ticking until it stops saves it at that value rather
        // than mid-glide.
        while (bar->isGliding())
            bar->tick();
        session.save(QStringLiteral("removal-progress-%1").arg(int(value * 100)), &host);
    }
}
