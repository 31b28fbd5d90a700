/*
 * Passes web notifications on to the desktop over D-Bus, or to a fallback callback.
 * InstallNotificationPresenter gives the profile a handler that reports each notification to its
 * page as shown, looks for the desktop's service and picks the route. The bus is asked every time,
 * so a service that starts or stops while the program runs is noticed.
 */
#include "browser/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <memory>

namespace browser {

namespace {

bool DesktopHasNotifications() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
}

void SendToDesktop(const QWebEngineNotification& notification) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The body is the page's text: say whose it is, and keep it plain (the
    // desktop may read markup in it).
    const QString body = notification.message().toHtmlEscaped() + QStringLiteral("\n— ") +
                         notification.origin().host().toHtmlEscaped();
    // D-Bus matches arguments by exact type, hence quint32 and qint32. The 0 replaces no earlier
    // notification, and -1 leaves the display time to the desktop.
    call << QStringLiteral("Vantiro") << quint32(0) << QStringLiteral("web-browser")
         << notification.title() << body << QStringList() << QVariantMap() << qint32(-1);
    // NoBlock sends the call without waiting for a reply, so a slow desktop does not hold up the
    // interface.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

}  // namespace

void InstallNotificationPresenter(QWebEngineProfile* profile, NotificationFallback fallback) {
    profile->setNotificationPresenter(
        [fallback = std::move(fallback)](std::unique_ptr<QWebEngineNotification> notification) {
            notification->show();
            if (DesktopHasNotifications()) {
                SendToDesktop(*notification);
            } else if (fallback) {
                fallback(notification->title(), notification->message());
            }
        });
}

}  // namespace browser
