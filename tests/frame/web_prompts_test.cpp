// The frame's side of sign-in, certificates, permissions and fullscreen: no
// password reaches the address box, its history or any file; the address
// box marks a page that is not secure; 网站权限 lists and revokes what the
// bar remembered; a page in fullscreen has the screen to itself until
// Escape.

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "browser/CSitePermissionsDialog.h"
#include "browser/PermissionBar.h"
#include "browser/SitePermissions.h"
#include "frame/CAddressBar.h"
#include "frame/CommandIds.h"
#include "frame/FrameFixture.h"
#include "frame/TypedAddress.h"
#include "support/LocalHttpServer.h"
#include "support/TlsServer.h"
#include "treeview/CLeftView.h"

namespace {

using namespace frametest;
using testsupport::LocalHttpServer;
using testsupport::Reply;
using testsupport::Request;
using testsupport::WaitUntil;

QString PageText(browser::CQuorinView* view) {
    return testsupport::RunScript(view->page(),
                                  QStringLiteral("document.body ? document.body.innerText : ''"))
        .toString();
}

// Files under `folder` whose bytes hold `secret`.
QStringList FilesHolding(const QString& folder, const QByteArray& secret) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret)) {
            found << file.fileName();
        }
    }
    return found;
}

struct RememberedCase {
    const char* typed;
    const char* remembered;
};

TEST(RememberedAddress, DropsUserAndPasswordAndKeepsTheRest) {
    const RememberedCase cases[] = {
        {"http://alice:s3cret@example.com/a?b=1#c", "http://example.com/a?b=1#c"},
        {"https://alice@example.com:8443/", "https://example.com:8443/"},
        {"  example.com/path ", "example.com/path"},
        {"天气 预报", "天气 预报"},
    };
    for (const RememberedCase& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const QUrl url = frame::InterpretTypedAddress(typed, QString(), QString());
        EXPECT_EQ(frame::RememberedAddress(typed, url), QString::fromUtf8(c.remembered)) << c.typed;
    }
}

class WebPrompts : public FrameTest {
protected:
    void Go(const QString& text) {
        mainFrame->AddressBox()->setEditText(text);
        Action(frame::ID_GO)->trigger();
    }
    LocalHttpServer server;
};

TEST_F(WebPrompts, NoPasswordIsShownOrWrittenAnywhere) {
    server.Handler("/secret", [](const Request& request) {
        const std::string auth = request.Header("Authorization");
        // "alice:s3cret" and "bob:hunter2" in base64.
        if (auth == "Basic YWxpY2U6czNjcmV0" || auth == "Basic Ym9iOmh1bnRlcjI=") {
            return Reply{200, "text/html", "<html><body>inside</body></html>"};
        }
        return Reply{401,
                     "text/html",
                     "<html><body>denied</body></html>",
                     {{"WWW-Authenticate", "Basic realm=\"Vault\""}}};
    });
    MakeFrame();
    browser::CQuorinView* view = Browser();

    // Typed into the address box.
    const QString plain = Q(server.Url("/secret"));
    Go(QStringLiteral("http://alice:s3cret@127.0.0.1:%1/secret").arg(server.Port()));
    ASSERT_TRUE(WaitUntil([&] { return PageText(view) == QStringLiteral("inside"); }));
    ASSERT_TRUE(WaitUntil([&] { return mainFrame->AddressBox()->currentText() == plain; }));
    EXPECT_EQ(History(mainFrame->AddressBox()), QStringList({plain}));
    EXPECT_TRUE(ui.credentialPrompts.empty());

    // Given to the dialog (another server name, so the engine asks).
    ui.credentialAnswers.push_back(
        ui::Credentials{QStringLiteral("bob"), QStringLiteral("hunter2")});
    const QString other = QStringLiteral("http://localhost:%1/secret").arg(server.Port());
    Go(other);
    ASSERT_TRUE(WaitUntil([&] {
        return PageText(view) == QStringLiteral("inside") &&
               view->url().host() == QStringLiteral("localhost");
    }));
    EXPECT_EQ(ui.credentialPrompts.size(), 1u);

    mainFrame->close();
    TearDown();
    for (const QByteArray& secret : {QByteArray("s3cret"), QByteArray("hunter2")}) {
        EXPECT_EQ(FilesHolding(Q(dir.Path()), secret), QStringList()) << secret.constData();
        EXPECT_EQ(FilesHolding(qEnvironmentVariable("HOME"), secret), QStringList())
            << secret.constData();
    }
}

TEST_F(WebPrompts, TheAddressBoxMarksAPageThatIsNotSecure) {
    testsupport::TlsServer tls(QStringLiteral("selfsigned"));
    ASSERT_NE(tls.Port(), 0);
    server.Route("/plain", {200, "text/html", "<html><body>plain</body></html>"});
    MakeFrame();
    QLabel* marker = mainFrame->AddressBar()->InsecureMarker();
    EXPECT_FALSE(marker->isVisible());

    const QString failing = tls.Url(QStringLiteral("/page")).toString();
    Go(failing);
    ASSERT_TRUE(WaitUntil([&] { return marker->isVisible(); }));
    EXPECT_EQ(marker->text(), QStringLiteral("不安全"));
    ASSERT_TRUE(WaitUntil([&] { return mainFrame->AddressBox()->currentText() == failing; }));

    Go(Q(server.Url("/plain")));
    ASSERT_TRUE(WaitUntil([&] { return PageText(Browser()) == QStringLiteral("plain"); }));
    EXPECT_FALSE(marker->isVisible());
}

TEST_F(WebPrompts, SitePermissionsListsAndRevokes) {
    MakeFrame();
    browser::SitePermissions* permissions = mainFrame->SitePermissions();
    const QUrl kept(QStringLiteral("https://maps.example.com"));
    const QUrl revoked(QStringLiteral("http://127.0.0.1:8080"));
    permissions->Remember(kept, browser::SiteFeature::Location, true);
    permissions->Remember(revoked, browser::SiteFeature::Notifications, false);

    QStringList rows;
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        auto& box = dynamic_cast<browser::CSitePermissionsDialog&>(dialog);
        QTreeWidget* list = box.List();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows << item->text(0) + u' ' + item->text(1) + u' ' + item->text(2);
            if (item->text(0) == revoked.toString()) list->setCurrentItem(list->topLevelItem(i));
        }
        QTest::mouseClick(box.RevokeButton(), Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    Action(frame::ID_SITE_PERMISSIONS)->trigger();
    rows.sort();
    EXPECT_EQ(rows, QStringList({QStringLiteral("http://127.0.0.1:8080 显示通知 拒绝"),
                                 QStringLiteral("https://maps.example.com 使用您的位置 允许")}));

    // Kept in the settings file, the revoked one gone from it.
    settings->sync();
    QSettings reread(Q(settingsPath), QSettings::IniFormat);
    browser::SitePermissions fromFile(&reread);
    EXPECT_EQ(fromFile.Remembered(kept, browser::SiteFeature::Location), std::optional<bool>(true));
    EXPECT_FALSE(fromFile.Remembered(revoked, browser::SiteFeature::Notifications).has_value());
}

TEST_F(WebPrompts, FullscreenHidesEverythingButThePageUntilEscape) {
    server.Route("/video", {200, "text/html",
                            "<html><body><button id=\"full\" style=\"width:200px;height:50px\" "
                            "onclick=\"document.documentElement.requestFullscreen()\">full</button>"
                            "</body></html>"});
    MakeFrame();
    browser::CQuorinView* view = Browser();
    testsupport::LoadAndWait(*view, Q(server.Url("/video")));
    const QList<QWidget*> bars = {mainFrame->menuBar(), mainFrame->MainToolBar(),
                                  mainFrame->AddressBar(), mainFrame->statusBar(),
                                  mainFrame->LeftView()};
    for (QWidget* bar : bars) ASSERT_TRUE(bar->isVisible());

    ASSERT_TRUE(testsupport::ClickElement(*view, QStringLiteral("full")));
    browser::PermissionBar* question = view->PermissionQuestions();
    ASSERT_TRUE(WaitUntil([&] { return question->isVisible(); }));
    QTest::mouseClick(question->AllowButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return view->IsFullScreen(); }));
    EXPECT_TRUE(mainFrame->windowState() & Qt::WindowFullScreen);
    for (QWidget* bar : bars) EXPECT_FALSE(bar->isVisible()) << bar->metaObject()->className();
    EXPECT_TRUE(view->isVisible());

    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !view->IsFullScreen(); }));
    EXPECT_FALSE(mainFrame->windowState() & Qt::WindowFullScreen);
    for (QWidget* bar : bars) EXPECT_TRUE(bar->isVisible()) << bar->metaObject()->className();

    // Closed while in fullscreen: the next window starts as it was before.
    // The page learns it has left fullscreen a little after the window does;
    // a request before that would be no new request.
    ASSERT_TRUE(WaitUntil([&] {
        return testsupport::RunScript(view->page(),
                                      QStringLiteral("document.fullscreenElement === null"))
            .toBool();
    }));
    ASSERT_TRUE(testsupport::ClickElement(*view, QStringLiteral("full")));
    ASSERT_TRUE(WaitUntil([&] { return question->isVisible(); }));
    QTest::mouseClick(question->AllowButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return view->IsFullScreen(); }));
    mainFrame->close();
    mainFrame = std::make_unique<frame::CMainFrame>(ui, *settings);
    mainFrame->show();
    EXPECT_FALSE(mainFrame->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(mainFrame->MainToolBar()->isVisible());
    EXPECT_TRUE(mainFrame->AddressBar()->isVisible());
    EXPECT_TRUE(mainFrame->statusBar()->isVisible());
    EXPECT_TRUE(mainFrame->LeftView()->isVisible());
}

}  // namespace
