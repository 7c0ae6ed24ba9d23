/*
 * Sends desktop notifications to the freedesktop notification service over D-Bus and hands the
 * service's signals back to a delegate. deliverNotification first lets the delegate veto a
 * notification while the application is in front. On first use it asks the service once for its
 * capabilities, and notifications wait in m_waiting until the answer says whether bodies take
 * markup; after that they post at once. post calls Notify asynchronously and files the returned id
 * in m_sent. The ActionInvoked, ActivationToken and NotificationClosed signals look that id up,
 * and a close drops both the notification and its token.
 */
#include "Promo/UserNotificationCenter.h"

#include "Promo/PromoManager.h"
#include "Promo/PromoWorkspace.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ShownText.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Action keys: "default" is a click on the body in the notification protocol.
const QString kBodyAction = QStringLiteral("default");
// Keys for the two buttons; onActionInvoked reports only kActionButton, so a click on the other
// button reaches no delegate.
const QString kActionButton = QStringLiteral("action");
const QString kOtherButton = QStringLiteral("other");

} // namespace

UserNotificationCenter& UserNotificationCenter::defaultCenter() {
    // Created on the first call and never deleted, so the returned reference stays valid for the
    // rest of the run.
    static UserNotificationCenter* center =
        new UserNotificationCenter(QDBusConnection::sessionBus());
    return *center;
}

UserNotificationCenter::UserNotificationCenter(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
    // Signals are subscribed only on a live connection; without one, deliverNotification also
    // returns early, so nothing is sent or received.
    if (m_connection.isConnected()) {
        m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                             SLOT(onActionInvoked(uint, QString)));
        m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"),
                             this, SLOT(onNotificationClosed(uint, uint)));
        m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                             SLOT(onActivationToken(uint, QString)));
    }
}

UserNotificationCenter::~UserNotificationCenter() {
    if (m_connection.isConnected()) {
        m_connection.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                SLOT(onActionInvoked(uint, QString)));
        m_connection.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"),
                                this, SLOT(onNotificationClosed(uint, uint)));
        m_connection.disconnect(kService, kPath, kInterface, QStringLiteral("ActivationToken"),
                                this, SLOT(onActivationToken(uint, QString)));
    }
}

void UserNotificationCenter::scheduleNotification(const UserNotification& notification,
                                                  int delayMs) {
    // The notification is captured by value, so the caller's object may be gone before the
    // delivery runs.
    AnimationClock::instance().after(delayMs, this,
                                     [this, notification] { deliverNotification(notification); });
}

void UserNotificationCenter::deliverNotification(const UserNotification& notification) {
    if (!m_connection.isConnected())
        return;
    // The delegate is asked only while the application is in front; in the background, or with no
    // delegate set, the notification always goes on.
    if (PromoWorkspace::isApplicationInFront() && m_delegate &&
        !m_delegate->userNotificationCenterShouldPresentNotification(notification))
        return;
    if (m_bodyMarkup) {
        post(notification, *m_bodyMarkup);
        return;
    }
    m_waiting << notification;
    // Only the first notification before the answer starts the query; any that arrive meanwhile
    // join m_waiting and go out with it.
    if (m_askingCapabilities)
        return;
    // Services that read markup in bodies say so; a feed's text or a name in a body is then
    // escaped, and elsewhere it goes as it is.
    m_askingCapabilities = true;
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<QStringList> reply = *finished;
                finished->deleteLater();
                m_askingCapabilities = false;
                // A failed query counts as no markup, and the answer is kept, so the service is
                // never asked again.
                m_bodyMarkup =
                    !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
                // Taking the queue by exchange leaves m_waiting empty for later notifications,
                // which use the cached answer.
                const QList<UserNotification> waiting = std::exchange(m_waiting, {});
                for (const UserNotification& notification : waiting)
                    post(notification, *m_bodyMarkup);
            });
}

void UserNotificationCenter::post(const UserNotification& notification, bool bodyMarkup) {
    // A click on the body always comes back (for a notification without buttons it brings the
    // window back); the buttons come as further actions.
    QStringList actions{kBodyAction, QString()};
    // The other button is only offered beside an action button. For example, titles "Open" and ""
    // give default, "", action, Open.
    if (notification.hasActionButton) {
        actions << kActionButton << notification.actionButtonTitle;
        if (!notification.otherButtonTitle.isEmpty())
            actions << kOtherButton << notification.otherButtonTitle;
    }
    // The service has no subtitle: it leads the body.
    QString body = notification.informativeText;
    // For example, subtitle "New" and text "3 found" give the body "New\n3 found".
    if (!notification.subtitle.isEmpty())
        body = notification.subtitle + QLatin1Char('\n') + body;
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Notify's arguments are app name, replaced id (0 for a new one), icon, summary, body,
    // actions, hints, and an expiry of -1, which is the service's default.
    call << PromoManager::getAppName() << uint(0) << QString() << notification.title
         << ShownText::notificationBody(body, bodyMarkup) << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                finished->deleteLater();
                if (reply.isError())
                    return;
                // An id is recorded only when the reply arrives, so a signal for it that comes
                // earlier finds nothing in m_sent and is ignored.
                m_sent.insert(reply.value(), notification);
                if (m_delegate)
                    m_delegate->userNotificationCenterDidDeliverNotification(notification);
            });
}

void UserNotificationCenter::onActionInvoked(uint identifier, const QString& actionKey) {
    const auto it = m_sent.constFind(identifier);
    if (it == m_sent.constEnd())
        return;
    UserNotification activated = *it;
    // On Wayland a window may take the focus only with the token of the user's click; the
    // platform reads it from the environment when the window next asks to be activated.
    const QString token = m_activationTokens.take(identifier);
    if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    // The key maps to activationType as the struct defines it: 1 for a body click, 2 for the
    // action button.
    if (actionKey == kBodyAction)
        activated.activationType = 1;
    else if (actionKey == kActionButton)
        activated.activationType = 2;
    else
        return;
    if (m_delegate)
        m_delegate->userNotificationCenterDidActivateNotification(activated);
}

void UserNotificationCenter::onActivationToken(uint identifier, const QString& token) {
    // Tokens for ids this centre did not send are dropped. A stored token stays until its action
    // is invoked or its notification closes.
    if (m_sent.contains(identifier))
        m_activationTokens.insert(identifier, token);
}

void UserNotificationCenter::onNotificationClosed(uint identifier, uint) {
    // The close reason is not used; every close forgets the notification, so pendingCount falls by
    // one.
    m_sent.remove(identifier);
    m_activationTokens.remove(identifier);
}
