// The permission bar on real pages: what a page asks for waits on the bar,
// 允许 and 拒绝 (clicked) reach the page, 记住 keeps the answer for the
// origin in the settings (asked no more, until it is revoked), and
// fullscreen is entered once allowed and left again.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <vector>

#include "browser/CQuorinView.h"
#include "browser/PageWaits.h"
#include "browser/PermissionBar.h"
#include "browser/SitePermissions.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;
using browser::PermissionBar;
using browser::SiteFeature;

// Each page asks as it loads and writes the answer into its title. Without
// a position source, an allowed location request ends in its own timeout,
// which is not a refusal. Camera and microphone cannot be asked for here:
// with no device the engine refuses before it asks.
const char* const kNotificationPage =
    "<html><head><title>waiting</title></head><body><script>"
    "Notification.requestPermission().then(function(r){document.title=r;});"
    "</script></body></html>";
const char* const kLocationPage =
    "<html><head><title>waiting</title></head><body><script>"
    "navigator.geolocation.getCurrentPosition(function(){document.title='granted';},"
    "function(e){document.title=e.code===1?'denied':'granted';},{timeout:1000});"
    "</script></body></html>";
QString Title(browser::CQuorinView& view) { return view.page()->title(); }

// A pane on its own window, with answers kept in a settings file of its own.
class PermissionTest : public ::testing::Test {
protected:
    PermissionTest() { shown.view->SetSitePermissions(&permissions); }

    PermissionBar& Bar() { return *shown.view->PermissionQuestions(); }
    bool WaitForQuestion() {
        return WaitUntil([&] { return Bar().isVisible(); });
    }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    LocalHttpServer server;
    TempDir dir;
    QSettings settings{QString::fromStdString(dir.File("Vantiro.conf")), QSettings::IniFormat};
    browser::SitePermissions permissions{&settings};
    RecordingModalUi modalUi;
    ViewInWindow shown{modalUi};
};

struct AskCase {
    const char* name;
    const char* page;
    SiteFeature feature;
    const char* question;  // part of the bar's text
    const char* allowed;   // the page's answer once allowed
    const char* denied;
};

class PermissionAsk : public PermissionTest, public ::testing::WithParamInterface<AskCase> {};

// What fullScreenChanged said, in order (compared as values: a recorded
// argument's variant need not be of the very type the test writes).
std::vector<bool> FullScreenChanges(const QVariantList& recorded) {
    std::vector<bool> said;
    for (const QVariant& value : recorded) said.push_back(value.toBool());
    return said;
}

TEST_P(PermissionAsk, AllowAndDenyReachThePageAndRememberKeepsTheAnswer) {
    const AskCase& c = GetParam();
    server.Route("/ask", {200, "text/html; charset=utf-8", c.page});
    const QString url = QString::fromStdString(server.Url("/ask"));
    const QUrl origin(QString::fromStdString(server.BaseUrl()));

    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "allow" : "deny");
        shown.view->Navigate2(url);
        ASSERT_TRUE(WaitForQuestion());
        EXPECT_TRUE(Bar().Question().contains(QString::fromUtf8(c.question)))
            << Bar().Question().toStdString();
        EXPECT_EQ(Title(*shown.view), QStringLiteral("waiting"));  // the page waits on the bar
        Click(allow ? Bar().AllowButton() : Bar().DenyButton());
        const QString wanted = QString::fromUtf8(allow ? c.allowed : c.denied);
        EXPECT_TRUE(WaitUntil([&] { return Title(*shown.view) == wanted; }))
            << Title(*shown.view).toStdString();
        EXPECT_FALSE(Bar().isVisible());
        EXPECT_FALSE(permissions.Remembered(origin, c.feature).has_value());
    }

    // Remembered: kept in the settings, and the next load is answered at once.
    shown.view->Navigate2(url);
    ASSERT_TRUE(WaitForQuestion());
    QTest::mouseClick(Bar().RememberBox(), Qt::LeftButton);
    ASSERT_TRUE(Bar().RememberBox()->isChecked());
    Click(Bar().AllowButton());
    ASSERT_TRUE(WaitUntil([&] { return Title(*shown.view) == QString::fromUtf8(c.allowed); }));
    EXPECT_EQ(permissions.Remembered(origin, c.feature), std::optional<bool>(true));
    settings.sync();
    EXPECT_TRUE(dir.Read("Vantiro.conf").find("[Permissions]") != std::string::npos);

    LoadAndWait(*shown.view, QStringLiteral("about:blank"));
    shown.view->Navigate2(url);
    ASSERT_TRUE(WaitUntil([&] { return Title(*shown.view) == QString::fromUtf8(c.allowed); }));
    EXPECT_FALSE(Bar().isVisible());

    // Revoked: asked again.
    permissions.Forget(origin, c.feature);
    LoadAndWait(*shown.view, QStringLiteral("about:blank"));
    shown.view->Navigate2(url);
    ASSERT_TRUE(WaitForQuestion());
    Click(Bar().DenyButton());
    EXPECT_TRUE(WaitUntil([&] { return Title(*shown.view) == QString::fromUtf8(c.denied); }));
}

INSTANTIATE_TEST_SUITE_P(Features, PermissionAsk,
                         ::testing::Values(AskCase{"Notifications", kNotificationPage,
                                                   SiteFeature::Notifications, "显示通知",
                                                   "granted", "denied"},
                                           AskCase{"Location", kLocationPage, SiteFeature::Location,
                                                   "位置", "granted", "denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PermissionTest, FullscreenIsAskedEnteredAndLeft) {
    server.Route(
        "/video",
        {200, "text/html",
         "<html><body><button id=\"full\" style=\"width:200px;height:50px\" "
         "onclick=\"document.documentElement.requestFullscreen().then(function(){"
         "document.title='full';},function(){document.title='refused';})\">full</button>"
         "<script>document.addEventListener('fullscreenchange',function(){"
         "if(!document.fullscreenElement)document.title='left';});</script></body></html>"});
    auto changes = Record(shown.view, &browser::CQuorinView::fullScreenChanged);
    LoadAndWait(*shown.view, QString::fromStdString(server.Url("/video")));

    // Refused: the page is let out at once (it is told it left), the pane
    // stays where it was, and the page may ask again.
    ASSERT_TRUE(ClickElement(*shown.view, QStringLiteral("full")));
    ASSERT_TRUE(WaitForQuestion());
    EXPECT_TRUE(Bar().Question().contains(QStringLiteral("全屏")));
    Click(Bar().DenyButton());
    ASSERT_TRUE(WaitUntil([&] { return Title(*shown.view) == QStringLiteral("left"); }));
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_TRUE(changes->isEmpty());
    EXPECT_FALSE(shown.view->IsFullScreen());

    // Allowed: in, and Escape takes it out again.
    ASSERT_TRUE(ClickElement(*shown.view, QStringLiteral("full")));
    ASSERT_TRUE(WaitForQuestion());
    Click(Bar().AllowButton());
    ASSERT_TRUE(WaitUntil([&] { return Title(*shown.view) == QStringLiteral("full"); }));
    ASSERT_EQ(FullScreenChanges(*changes), (std::vector<bool>{true}));
    EXPECT_TRUE(shown.view->IsFullScreen());

    // Stop, the frame's Esc (its own test presses the key), leaves it.
    shown.view->Stop();
    ASSERT_TRUE(WaitUntil([&] { return Title(*shown.view) == QStringLiteral("left"); }));
    EXPECT_EQ(FullScreenChanges(*changes), (std::vector<bool>{true, false}));
    EXPECT_FALSE(shown.view->IsFullScreen());
}

TEST_F(PermissionTest, ANotificationWithoutADesktopServiceReachesTheStatusText) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))) {
        GTEST_SKIP() << "a desktop notification service is running: it shows the notification";
    }
    server.Route("/notify",
                 {200, "text/html; charset=utf-8",
                  "<html><body><script>Notification.requestPermission().then(function(r){"
                  "if(r==='granted')new Notification('新邮件',{body:'您有一封信'});});"
                  "</script></body></html>"});
    auto texts = Record(shown.view, &browser::CQuorinView::notificationText);
    shown.view->Navigate2(QString::fromStdString(server.Url("/notify")));
    ASSERT_TRUE(WaitForQuestion());
    Click(Bar().AllowButton());
    ASSERT_TRUE(WaitUntil([&] { return !texts->isEmpty(); }));
    const QString text = texts->first().toString();
    EXPECT_TRUE(text.contains(QStringLiteral("新邮件")) &&
                text.contains(QStringLiteral("您有一封信")))
        << text.toStdString();
}

TEST_F(PermissionTest, AQuestionGoesWithThePageThatAskedIt) {
    server.Route("/ask", {200, "text/html; charset=utf-8", kNotificationPage});
    LoadAndWait(*shown.view, QString::fromStdString(server.Url("/ask")));
    ASSERT_TRUE(WaitForQuestion());
    LoadAndWait(*shown.view, QStringLiteral("about:blank"));
    EXPECT_FALSE(Bar().isVisible());
}

}  // namespace
