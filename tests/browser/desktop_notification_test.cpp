// A page's notification, once allowed, reaches the desktop: a session bus
// of the test's own (dbus-daemon) with a notification service of the
// test's own on it, which records what it is sent.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "browser/CQuorinView.h"
#include "browser/PageWaits.h"
#include "browser/PermissionBar.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;

// What the desktop's notification daemon offers, as far as the program uses
// it: Notify, whose summary and body it records.
class FakeNotificationService : public QDBusVirtualObject {
public:
    QStringList shown;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != u"Notify") return false;
        const QVariantList args = message.arguments();
        if (args.size() != 8) return false;
        shown << args[0].toString() + u'|' + args[3].toString() + u'|' + args[4].toString();
        connection.send(message.createReply(QVariant::fromValue(uint(shown.size()))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

TEST(DesktopNotification, AnAllowedNotificationReachesTheDesktopService) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    TempDir dir;
    QProcess bus;
    const QString address =
        QStringLiteral("unix:path=%1/bus").arg(QString::fromStdString(dir.Path()));
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--address=") + address});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(QString::fromStdString(dir.File("bus"))); }));
    // The session bus is made once per process, on first use: this test
    // must be that use (ctest runs each test in a process of its own).
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        bus.kill();
        bus.waitForFinished();
        GTEST_SKIP() << "this process met its session bus before";
    }
    FakeNotificationService service;
    ASSERT_TRUE(
        session.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    ASSERT_TRUE(session.registerService(QStringLiteral("org.freedesktop.Notifications")));

    LocalHttpServer server;
    server.Route("/notify",
                 {200, "text/html; charset=utf-8",
                  "<html><body><script>Notification.requestPermission().then(function(r){"
                  "if(r==='granted')new Notification('新邮件',{body:'您有一封<b>信</b>'});});"
                  "</script></body></html>"});
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    auto statusTexts = Record(shown.view, &browser::CQuorinView::notificationText);
    shown.view->Navigate2(QString::fromStdString(server.Url("/notify")));
    browser::PermissionBar* bar = shown.view->PermissionQuestions();
    ASSERT_TRUE(WaitUntil([&] { return bar->isVisible(); }));
    QTest::mouseClick(bar->AllowButton(), Qt::LeftButton);

    ASSERT_TRUE(WaitUntil([&] { return !service.shown.isEmpty(); }));
    // The page's text is plain text on the desktop, and says whose it is.
    EXPECT_EQ(service.shown.first(),
              QStringLiteral("Vantiro|新邮件|您有一封&lt;b&gt;信&lt;/b&gt;\n— 127.0.0.1"));
    EXPECT_TRUE(statusTexts->isEmpty());

    session.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    session.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    bus.kill();
    bus.waitForFinished();
}

}  // namespace
