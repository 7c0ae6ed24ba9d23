/*
 * Stands in for the desktop notification service on a D-Bus connection. Each Notify call is
 * appended to posted, and the identifier it returns is the list's new length, so the first
 * notification gets 1 and the third gets 3. GetCapabilities answers whatever capabilities holds at
 * that moment, so a test can change it before the code under test asks. click emits ActionInvoked
 * on the stored connection, the signal a client receives when a user picks one of a notification's
 * actions.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// One recorded Notify call. The replaced id, icon and timeout arguments are not kept.
struct Posted {
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

// Plays org.freedesktop.Notifications: records every Notify call and can click.
class FakeNotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotificationService(const QDBusConnection& connection)
        : m_connection(connection) {}
    QList<Posted> posted;
    // What GetCapabilities answers ("body-markup": the service reads markup in bodies).
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};

    void click(uint identifier, const QString& actionKey) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        // ActionInvoked carries the notification identifier first and the action key second, and
        // receivers read them in that order.
        signal << identifier << actionKey;
        m_connection.send(signal);
    }

public Q_SLOTS:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        posted << Posted{appName, summary, body, actions, hints};
        return static_cast<uint>(posted.size());
    }
    QStringList GetCapabilities() { return capabilities; }

private:
    QDBusConnection m_connection;
};
