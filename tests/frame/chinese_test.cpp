// Chinese throughout: Qt's own buttons, the dates, what the web engine asks
// servers for and the engine's own error pages. The engine takes its
// language once, when it starts, so the checks run in a process of their
// own that sets the language first, as the program does.

#include <QDate>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QWebEngineProfile>

#include "ChildRun.h"
#include "app/CQuorinApp.h"
#include "browser/PageWaits.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"

namespace {

using testsupport::WaitUntil;

bool HasChinese(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    }
    return false;
}

TEST(Chinese, QtTheEngineAndDatesSpeakChinese) {
    frametest::RunChildTest(QStringLiteral("ChineseChild.*"), {});
}

TEST(ChineseChild, EverythingAfterTheSetUp) {
    if (!frametest::RunningAsChild()) GTEST_SKIP() << "run by Chinese.QtTheEngineAndDatesSpeakChinese";
    EXPECT_EQ(app::CQuorinApp::SetUpChinese(), 2) << "Qt's zh_CN catalogues were not all found";

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));

    EXPECT_TRUE(QLocale().toString(QDate(2026, 12, 22), QLocale::LongFormat)
                    .startsWith(QStringLiteral("2026年12月22日")))
        << QLocale().toString(QDate(2026, 12, 22), QLocale::LongFormat).toStdString();

    testsupport::LocalHttpServer server;
    server.Route("/page", {200, "text/html", "<html><body>p</body></html>"});
    testsupport::RecordingModalUi ui;
    testsupport::ViewInWindow shown(ui);
    testsupport::LoadAndWait(*shown.view, QString::fromStdString(server.Url("/page")));
    ASSERT_GE(server.RequestCount("/page"), 1u);
    EXPECT_EQ(server.Requests().front().Header("Accept-Language"), app::CQuorinApp::kAcceptLanguage);

    // The engine's own error page for a port nobody listens on.
    testsupport::LoadAndWait(*shown.view, QStringLiteral("http://127.0.0.1:9/"));
    QString text;
    ASSERT_TRUE(WaitUntil([&] {
        text = testsupport::RunScript(shown.view->page(), QStringLiteral("document.body ? document.body.innerText : ''"))
                   .toString();
        return !text.isEmpty();
    }));
    EXPECT_TRUE(HasChinese(text)) << text.toStdString();
}

}  // namespace
