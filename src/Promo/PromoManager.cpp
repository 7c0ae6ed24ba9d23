/*
 * Drives the promotional features: the constructor schedules clean-up of panel folders left by
 * earlier runs and, when due, starts the notifications and panel downloads. Fetching, parsing and
 * unpacking run on the global queue; results come back on the main queue through a QPointer, so a
 * manager destroyed meanwhile is skipped. Feeds arrive through fetchDocument, which yields only
 * complete bodies within a byte bound; the notifications feed falls back to the saved copy, then
 * to the application's own. A panel archive is unpacked into a folder of its version that stays on
 * the pending-removal list until the new panel is recorded. A notification built here carries
 * either a link or a bundle ID in userInfo, which processNotification acts on when the user
 * activates it.
 */
#include "PromoManager.h"

#include "ApplicationFacts.h"
#include "Categories/FileSize.h"
#include "Platform/Dispatch.h"
#include "Promo/PromoDownloads.h"
#include "Promo/PromoFolders.h"
#include "Promo/PromoLog.h"
#include "Promo/PromoManagerDefaults.h"
#include "Promo/PromoSettings.h"
#include "Promo/PromoWorkspace.h"
#include "Promo/PromoXML.h"
#include "Promo/RateDialogDefaults.h"
#include "Promo/SSZipArchive.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

// Created on the first call, after the settings are loaded, and never deleted; since the
// constructor may start downloads, that first call is what starts them.
PromoManager& PromoManager::GetInstance() {
    static PromoManager* instance = [] {
        PromoSettings::LoadSorvantaData();
        return new PromoManager(&UserNotificationCenter::defaultCenter());
    }();
    return *instance;
}

PromoManager::PromoManager(UserNotificationCenter* center, QObject* parent)
    : QObject(parent), m_center(center) {
    // As the center's delegate this object receives activations and the question whether to
    // present a notification; the destructor gives the role up only if it still holds it.
    if (m_center)
        m_center->setDelegate(this);
    // A quit during a download must not wait for it: every download is aborted then, and
    // an unpacking under way stops and removes its folder.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &PromoManager::cancelDownloads);
    RateDialogDefaults::notifyRateDialogDataThatAppStarted();
    // Folders an earlier run could not remove, or left halfway through an unpacking: the
    // list is taken now, before this run's own download can add the folder it unpacks into.
    // The panel in force is never among them (a run that ended between recording it and
    // taking it off the list leaves it there).
    QStringList pending = PromoFolders::pendingRemovals();
    // For example, with A and B pending and B in force, B leaves both the list and the stored
    // record, and only A is retried.
    if (const std::optional<QString> inForce = PromoManagerDefaults::getZembrookFolderPath();
        inForce && pending.removeAll(*inForce) > 0)
        PromoFolders::forgetPendingRemoval(*inForce);
    if (!pending.isEmpty())
        Dispatch::globalQueue().async([pending] { PromoFolders::retryPendingRemovals(pending); });
    // The next date is written before the download starts, whatever its outcome: a failed
    // download is not tried again before the next due date.
    if (PromoManagerDefaults::isCanLoadServerDataAboutNotifications() &&
        PromoManagerDefaults::isNeedLoadFromServerDataAboutNotifications()) {
        PromoManagerDefaults::notifyPromoManagerDataThatNotificationsWasUpdated();
        loadNotificationsFromServer();
    }
    if (PromoManagerDefaults::isNeedLoadFromServerDataAboutZembrook()) {
        PromoManagerDefaults::notifyPromoManagerDataThatZembrookWasUpdated();
        loadZembrookFromServer();
    }
}

PromoManager::~PromoManager() {
    if (m_center && m_center->delegate() == this)
        m_center->setDelegate(nullptr);
}

QString PromoManager::getAppName() {
    return QString::fromUtf8(ApplicationFacts::kName);
}

QString PromoManager::getAppVersion() {
    return QString::fromUtf8(ApplicationFacts::kVersion);
}

QString PromoManager::getPromoSiteURL() {
    return QString::fromUtf8(ApplicationFacts::kPromoSiteURL);
}

// Every trailing slash goes, so a site ending in two slashes loses both.
QString PromoManager::getMakerSiteURL() {
    QString site = QString::fromUtf8(ApplicationFacts::kMakerSiteURL);
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

void PromoManager::cancelDownloads() {
    PromoDownloads::cancel();
}

std::optional<QByteArray> PromoManager::fetchDocument(const QUrl& url, qint64 maxBytes) {
    PromoDownloads::Result result = PromoDownloads::fetch(url, maxBytes);
    // Only a refusal for size is logged; any other failure returns nothing silently.
    if (result.outcome == PromoDownloads::Outcome::OverLimit)
        qCWarning(promoLog).noquote() << "download refused:" << url.toDisplayString()
                                      << "is larger than" << maxBytes << "bytes";
    if (result.outcome != PromoDownloads::Outcome::Fetched)
        return std::nullopt;
    return std::move(result.body);
}

std::optional<QByteArray> PromoManager::readLocalFeed(const QString& fileName) {
    const std::optional<QString> path = getLocalPathOfItem(fileName, true);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is checked before reading, and the read itself is still capped, so a file that
    // grows in between cannot pass the bound.
    if (file.size() > PromoSettings::kMaxFeedBytes) {
        qCWarning(promoLog).noquote() << "saved feed" << *path << "refused: larger than"
                                      << PromoSettings::kMaxFeedBytes << "bytes";
        return std::nullopt;
    }
    // An empty or unreadable file still yields an empty array, not nullopt.
    return file.read(PromoSettings::kMaxFeedBytes);
}

std::optional<QByteArray>
PromoManager::loadDataFromURL(const QUrl& url, const QString& localFileName,
                              PromoLoadSource* source,
                              const std::function<bool(const QByteArray&)>& accept) {
    // Reset first, so a caller sees Nothing when neither source answers.
    if (source)
        *source = PromoLoadSourceNothing;
    std::optional<QByteArray> fetched = fetchDocument(url, PromoSettings::kMaxFeedBytes);
    // With no accept function any fetched body counts; a body it rejects falls through to the
    // saved copy. Nothing is saved here.
    if (fetched && (!accept || accept(*fetched))) {
        if (source)
            *source = PromoLoadSourceServer;
        return fetched;
    }
    // An empty name means no saved copy to fall back on, as for the panel descriptor.
    if (localFileName.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> local = readLocalFeed(localFileName);
    if (local && source)
        *source = PromoLoadSourceLocal;
    return local;
}

std::optional<QString>
PromoManager::getLocalPathOfItem(const QString& fileName, bool includeEmbedded,
                                 const std::optional<QString>& notEmbeddedPath) {
    // notEmbeddedPath replaces the support-folder path. With includeEmbedded false the candidate
    // is returned even if absent, which is what saving needs; with it true the candidate must be a
    // file, else the application's embedded copy is used if it exists.
    if (fileName.isEmpty())
        return std::nullopt;
    QString candidate;
    if (notEmbeddedPath) {
        candidate = *notEmbeddedPath;
    } else {
        const QString support = PromoSettings::applicationSupportFolder();
        if (support.isEmpty())
            return std::nullopt;
        candidate = QDir(support).filePath(fileName);
    }
    if (!includeEmbedded)
        return candidate;
    if (QFileInfo(candidate).isFile())
        return candidate;
    const QString embedded = PromoSettings::embeddedResourceFolder() + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(embedded))
        return embedded;
    return std::nullopt;
}

void PromoManager::saveLocalyData(const QByteArray& data, const QString& path) {
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QFileInfo folderInfo(folder);
    // Anything at the folder path that is not a real directory, a symbolic link included, is
    // removed so mkpath can create the directory.
    if (folderInfo.exists() || folderInfo.isSymLink()) {
        if (!folderInfo.isDir() || folderInfo.isSymLink())
            QFile::remove(folder);
    }
    QDir().mkpath(folder);
    // The old file is removed before writing, so a failed write leaves no file at all, not the
    // previous one; failures are not reported to the caller.
    if (info.exists() || info.isSymLink())
        QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(data);
    file.commit();
}

std::optional<QByteArray>
PromoManager::loadNotificationsDataAndSetLoadSource(PromoLoadSource* source) {
    // Only a document with the notifications' own root counts as an answer: an error page or
    // a captive portal's login page never replaces the last good feed.
    return loadDataFromURL(PromoSettings::getNotificationsWebURL(),
                           PromoSettings::getNotificationsLocalFileName(), source,
                           &PromoXML::isNotificationsDocument);
}

void PromoManager::saveLocalyNotificationsData(const QByteArray& data) {
    const std::optional<QString> path =
        getLocalPathOfItem(PromoSettings::getNotificationsLocalFileName(), false);
    if (path)
        saveLocalyData(data, *path);
}

std::optional<QByteArray> PromoManager::loadZembrookDataAndSetLoadSource(PromoLoadSource* source) {
    return loadDataFromURL(PromoSettings::getZembrookXMLWebURL(), QString(), source);
}

std::optional<PromoXML::ChosenNotification> PromoManager::loadNotificationsRecord() {
    // One parse per document, here on the global queue: the server's answer counts only when
    // its root holds the notifications' list (an error page or a captive portal's login page
    // never replaces the last good feed); otherwise the saved copy, else the application's
    // own, is read instead.
    const std::optional<QByteArray> fetched =
        fetchDocument(PromoSettings::getNotificationsWebURL(), PromoSettings::kMaxFeedBytes);
    if (fetched) {
        PromoXML::NotificationsDocument document = PromoXML::readNotificationsDocument(*fetched);
        if (document.isNotificationsDocument) {
            saveLocalyNotificationsData(*fetched);
            return std::move(document.chosen);
        }
    }
    // After a cancel the saved copy is not read either, so nothing is shown.
    if (PromoDownloads::isCancelled())
        return std::nullopt;
    const std::optional<QByteArray> local =
        readLocalFeed(PromoSettings::getNotificationsLocalFileName());
    if (!local)
        return std::nullopt;
    // The saved or embedded copy is not checked for the notifications' root; chooseNotification
    // decides what it yields.
    return PromoXML::chooseNotification(*local);
}

void PromoManager::loadNotificationsFromServer() {
    QPointer<PromoManager> self(this);
    Dispatch::globalQueue().async([self] {
        std::optional<PromoXML::ChosenNotification> chosen = loadNotificationsRecord();
        // The result is moved into the main-queue task, and self is checked there because the
        // manager may be gone by the time it runs.
        Dispatch::mainQueue().async([self, chosen = std::move(chosen)] {
            if (self && chosen)
                self->processReceivedFromServerNotification(chosen->data, chosen->notificationID);
        });
    });
}

void PromoManager::loadZembrookFromServer() {
    QPointer<PromoManager> self(this);
    Dispatch::globalQueue().async([self] {
        const std::optional<QByteArray> data =
            fetchDocument(PromoSettings::getZembrookXMLWebURL(), PromoSettings::kMaxFeedBytes);
        if (!data)
            return;
        std::optional<PromoXML::ZembrookDescriptor> descriptor =
            PromoXML::readZembrookDescriptor(*data);
        if (!descriptor)
            return;
        // The descriptor is copied into the task; the panel's version is compared on the main
        // thread.
        Dispatch::mainQueue().async([self, descriptor = *descriptor] {
            if (self)
                self->updateIfNeededZembrookWithVersion(descriptor.version, descriptor.url,
                                                        descriptor.width, descriptor.height);
        });
    });
}

// Synchronous counterpart of the queued load: it parses and processes on the calling thread.
void PromoManager::parseNotificationsData(const std::optional<QByteArray>& data) {
    if (!data)
        return;
    const std::optional<PromoXML::ChosenNotification> chosen = PromoXML::chooseNotification(*data);
    if (chosen)
        processReceivedFromServerNotification(chosen->data, chosen->notificationID);
}

void PromoManager::parseZembrookData(const QByteArray& data) {
    const std::optional<PromoXML::ZembrookDescriptor> descriptor =
        PromoXML::readZembrookDescriptor(data);
    if (descriptor)
        updateIfNeededZembrookWithVersion(descriptor->version, descriptor->url, descriptor->width,
                                          descriptor->height);
}

void PromoManager::processReceivedFromServerNotification(const QVariantMap& data,
                                                         qint32 notificationID) {
    if (!PromoManagerDefaults::isNeedShowNotificationWithID(notificationID))
        return;
    // The ID is marked as shown before the notification is built, so each ID leads to at most one
    // notification.
    PromoManagerDefaults::notifyPromoManagerDataThatShowedNotificationWithID(notificationID);
    createNotificationUsingNotificationData(data);
}

void PromoManager::createNotificationUsingNotificationData(const QVariantMap& data) {
    const QString bundleID = data.value(PromoXML::NOTIFICATION_BUNDLE_ID()).toString();
    // With an installed application the action button opens it; an empty bundle ID or one not
    // installed gets the link button instead.
    const bool installed = !bundleID.isEmpty() && PromoWorkspace::isApplicationInstalled(bundleID);
    UserNotification notification;
    notification.title = data.value(PromoXML::NOTIFICATION_TITLE()).toString();
    notification.subtitle = data.value(PromoXML::NOTIFICATION_SUB_TITLE()).toString();
    notification.informativeText = data.value(PromoXML::NOTIFICATION_TEXT()).toString();
    notification.hasActionButton = true;
    notification.otherButtonTitle =
        data.value(PromoXML::NOTIFICATION_CANCEL_BUTTON_NAME()).toString();
    if (installed) {
        notification.actionButtonTitle =
            data.value(PromoXML::NOTIFICATION_OPEN_BUNDLE_BUTTON_NAME()).toString();
        notification.userInfo = {{KEY_NEED_OPEN_BUNDLE(), bundleID}};
    } else {
        notification.actionButtonTitle =
            data.value(PromoXML::NOTIFICATION_OK_BUTTON_NAME()).toString();
        notification.userInfo = {
            {KEY_NEED_OPEN_LINK(), data.value(PromoXML::NOTIFICATION_OK_BUTTON_LINK()).toString()}};
    }
    if (m_center)
        m_center->scheduleNotification(notification, 1000);
}

void PromoManager::processNotification(const UserNotification& notification) {
    // Any activation type other than 1 or 2 is ignored.
    if (notification.activationType != 1 && notification.activationType != 2)
        return;
    if (notification.userInfo.isEmpty())
        return;
    // When both keys are present the link wins and the bundle is never opened.
    if (notification.userInfo.contains(KEY_NEED_OPEN_LINK())) {
        // The link comes from the network: only a web address is opened, never a local file
        // or another program's scheme.
        const QUrl url(notification.userInfo.value(KEY_NEED_OPEN_LINK()).toString(),
                       QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            PromoWorkspace::openURL(url);
        return;
    }
    if (notification.userInfo.contains(KEY_NEED_OPEN_BUNDLE())) {
        const QString bundleID = notification.userInfo.value(KEY_NEED_OPEN_BUNDLE()).toString();
        // Checked again at activation, since the application may have been removed after the
        // notification was scheduled.
        if (PromoWorkspace::isApplicationInstalled(bundleID))
            PromoWorkspace::openApplication(bundleID);
    }
}

void PromoManager::showScanCompletedNotificationForSize(quint64 size) {
    // Shown only while the application is not in front; a size of 0 reads as no duplicates, any
    // other replaces the placeholder with the formatted size.
    if (PromoWorkspace::isApplicationInFront())
        return;
    UserNotification notification;
    notification.title = QStringLiteral("Scan Completed");
    notification.informativeText =
        size == 0 ? QStringLiteral("No duplicates found")
                  : QStringLiteral("%@ duplicates found")
                        .replace(QStringLiteral("%@"), FileSize::formatMemoryStringDot1(size));
    if (m_center)
        m_center->deliverNotification(notification);
}

void PromoManager::userNotificationCenterDidActivateNotification(const UserNotification& n) {
    bringMainWindowToFront();
    processNotification(n);
}

void PromoManager::bringMainWindowToFront() {
    QWidget* window = m_mainWindow;
    // Without a recorded main window, the first visible top-level widget of plain window type is
    // used.
    if (!window) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* candidate : windows) {
            if (candidate->windowType() == Qt::Window && !candidate->isHidden()) {
                window = candidate;
                break;
            }
        }
    }
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

bool PromoManager::userNotificationCenterShouldPresentNotification(const UserNotification& n) {
    // A notification with no userInfo, such as the scan-completed one, is not presented when the
    // center asks.
    return !n.userInfo.isEmpty();
}

qint32 PromoManager::getZembrookVersion() const {
    return PromoManagerDefaults::getZembrookVersion();
}

std::optional<QUrl> PromoManager::getZembrookURL() const {
    std::optional<QString> candidate;
    if (const std::optional<QString> folder = PromoManagerDefaults::getZembrookFolderPath())
        candidate = QDir(*folder).filePath(PromoSettings::getZembrookFileNameOfHTML());
    // The html of the panel in force is preferred; if it is not a file, the application's embedded
    // page is used.
    const std::optional<QString> path =
        getLocalPathOfItem(PromoSettings::getZembrookFileNameOfHTML(), true, candidate);
    if (!path)
        return std::nullopt;
    if (path->startsWith(QLatin1Char(':')))
        return QUrl(QStringLiteral("qrc") + *path);
    return QUrl::fromLocalFile(*path);
}

QSizeF PromoManager::getZembrookWindowSize() const {
    return QSizeF(PromoManagerDefaults::getZembrookWindowWidth(),
                  PromoManagerDefaults::getZembrookWindowHeight());
}

QSize PromoManager::clampedZembrookSize(int width, int height, const QSize& available) {
    if (width <= 0 || height <= 0)
        return {};
    // For example, 5000 by 800 on an available 1920 by 1080 gives 1920 by 800; an invalid
    // available size leaves the size as asked.
    if (available.isValid())
        return {std::min(width, available.width()), std::min(height, available.height())};
    return {width, height};
}

QSize PromoManager::availableScreenSize() {
    // A screen is asked for only under a QGuiApplication; otherwise the size is invalid and no
    // clamping happens.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen ? screen->availableGeometry().size() : QSize();
}

void PromoManager::updateIfNeededZembrookWithVersion(qint32 version, const QUrl& url, int width,
                                                     int height) {
    if (!PromoManagerDefaults::isNeedLoadFromServerZembrookWithVersion(version))
        return;
    // The page size comes from the network: never larger than the screen can show, and a
    // size of 0 or less is refused (the application's own size serves).
    const QSize size = clampedZembrookSize(width, height, availableScreenSize());
    if (size.isEmpty()) {
        qCWarning(promoLog) << "panel size refused:" << width << "x" << height;
        width = PromoSettings::getZembrookEmbeddedWidth();
        height = PromoSettings::getZembrookEmbeddedHeight();
    } else {
        width = size.width();
        height = size.height();
    }
    // The size is settled on the main thread; the download and unpacking go to the global queue.
    Dispatch::globalQueue().async([version, url, width, height] {
        downloadAndSaveZembrookWithVersion(version, url, width, height);
    });
}

bool PromoManager::downloadAndSaveZembrookWithVersion(qint32 version, const QUrl& url, int width,
                                                      int height) {
    // When archives must come over https, any other scheme is refused before a folder is made.
    if (PromoSettings::httpsOnlyArchives() && url.scheme().toLower() != QLatin1String("https"))
        return false;
    if (PromoDownloads::isCancelled())
        return false;
    const std::optional<QString> folder =
        PromoFolders::buildLocalPathForFutureZembrookFolderWithVersion(version);
    if (!folder)
        return false;
    // Whatever lies at the path goes first (its removal forgets the path on the removal
    // list); then the path goes on the list until the panel is recorded, so a quit or a crash
    // before that leaves the folder to the next start's clean-up.
    PromoFolders::removeZembrookFolder(*folder);
    PromoFolders::addPendingRemoval(*folder);
    if (!QDir().mkpath(*folder)) {
        PromoFolders::removeZembrookFolder(*folder);
        return false;
    }
    const std::optional<QByteArray> archive = fetchDocument(url, SSZipArchive::kMaxArchiveBytes);
    if (!archive) {
        PromoFolders::removeZembrookFolder(*folder);
        return false;
    }
    const QString archivePath =
        QDir(*folder).filePath(QStringLiteral("tmp_download_v%1").arg(version));
    QSaveFile file(archivePath);
    // A short write counts as a failure as much as a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(*archive) != archive->size() ||
        !file.commit()) {
        PromoFolders::removeZembrookFolder(*folder);
        return false;
    }
    SSZipArchive::Limits limits;
    // The unpacking watches the same flag as the downloads, so a quit stops it midway.
    limits.cancelled = PromoDownloads::cancelledFlag();
    QString failure;
    bool recorded = SSZipArchive::unzipFileAtPath(archivePath, *folder, limits, &failure);
    QFile::remove(archivePath);
    // A cancelled unpacking is not logged as a refused archive.
    if (!recorded && !PromoDownloads::isCancelled())
        qCWarning(promoLog).noquote()
            << "panel archive" << url.toDisplayString() << "refused:" << failure;
    // The folder is recorded only when it was unpacked, no cancel came, and the record was saved;
    // otherwise it is removed, which also takes it off the removal list.
    if (recorded && !PromoDownloads::isCancelled())
        recorded = PromoManagerDefaults::notifyPromoManagerDataToSaveZembrookFolder(
            *folder, version, width, height);
    else
        recorded = false;
    if (recorded)
        PromoFolders::forgetPendingRemoval(*folder);
    else
        PromoFolders::removeZembrookFolder(*folder);
    return recorded;
}
