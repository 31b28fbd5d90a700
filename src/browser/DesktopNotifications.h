#pragma once
// Pages' notifications (the Notification API, once the user allowed it) as
// the desktop's own: sent to org.freedesktop.Notifications on the session
// bus. Without a session bus (a bare X session, a test) they are handed to
// `fallback`, which shows them in the status bar.

#include <QString>
#include <functional>

class QWebEngineProfile;

namespace browser {

using NotificationFallback = std::function<void(const QString& title, const QString& message)>;

void InstallNotificationPresenter(QWebEngineProfile* profile, NotificationFallback fallback);

}  // namespace browser
