// Chinese throughout: Qt's own buttons, the dates, what the web engine asks
// servers for and the engine's own error pages. The engine takes its
// language once, when it starts, so the checks run in a process of their
// own that sets the language first, as the program does.

#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QWebEngineProfile>

#include "ChildRun.h"
#include "app/CQuorinApp.h"
#include "browser/PageWaits.h"
#include "frame/CMainFrame.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"
#include "treedoc/ProgramDirectory.h"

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

TEST(ChineseChild, EverythingAfterTheStart) {
    if (!frametest::RunningAsChild())
        GTEST_SKIP() << "run by Chinese.QtTheEngineAndDatesSpeakChinese";
    testsupport::TempDir dir;
    dir.Write("index.xml", "<?xml version=\"1.0\"?><Tree/>");
    dir.Write("fav/hot.xml", "<?xml version=\"1.0\"?><Tree Type=\"hot\"/>");
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.Path()));
    treedoc::SetProgramDirectory(dir.Path());
    QSettings settings(QString::fromStdString(dir.File("settings.ini")), QSettings::IniFormat);
    testsupport::RecordingModalUi ui;

    // The program's own start: the language is set before the first page.
    app::CQuorinApp application(ui, settings);
    ASSERT_TRUE(application.InitInstance()) << application.StartupError().toStdString();
    EXPECT_EQ(app::CQuorinApp::SetUpChinese(), 2) << "Qt's zh_CN catalogues were not all found";

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Close);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));

    // Qt's own file dialog (the one used where the desktop offers none):
    // its labels and its columns. (Its sizes read "20.00 KiB": Qt 6.4 takes
    // the unit from its locale data, which no catalogue translates.)
    QFileDialog files(nullptr, QString(), QString::fromStdString(dir.Path()));
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (QLabel* label : files.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("查找范围："))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("文件类型："))) << labels.join(u'|').toStdString();
    QFileSystemModel model;
    QStringList columns;
    for (int c = 0; c < model.columnCount(); ++c) {
        columns << model.headerData(c, Qt::Horizontal).toString();
    }
    for (const QString& column : columns) EXPECT_TRUE(HasChinese(column)) << column.toStdString();

    EXPECT_TRUE(QLocale()
                    .toString(QDate(2026, 12, 22), QLocale::LongFormat)
                    .startsWith(QStringLiteral("2026年12月22日")))
        << QLocale().toString(QDate(2026, 12, 22), QLocale::LongFormat).toStdString();

    testsupport::LocalHttpServer server;
    server.Route("/page", {200, "text/html", "<html><body>p</body></html>"});
    browser::CQuorinView* view = application.MainFrame()->BrowserView();
    testsupport::LoadAndWait(*view, QString::fromStdString(server.Url("/page")));
    ASSERT_GE(server.RequestCount("/page"), 1u);
    EXPECT_EQ(server.Requests().front().Header("Accept-Language"),
              app::CQuorinApp::kAcceptLanguage);

    // The engine's own error page for a port nobody listens on.
    testsupport::LoadAndWait(*view, QStringLiteral("http://127.0.0.1:9/"));
    QString text;
    ASSERT_TRUE(WaitUntil([&] {
        text = testsupport::RunScript(
                   view->page(), QStringLiteral("document.body ? document.body.innerText : ''"))
                   .toString();
        return !text.isEmpty();
    }));
    EXPECT_TRUE(HasChinese(text)) << text.toStdString();
    QDir::setCurrent(oldCwd);
}

}  // namespace
