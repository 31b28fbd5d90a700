// The page's own questions (alert, confirm, prompt) in Chinese boxes titled
// after the site, printing to a PDF that keeps its text, zoom remembered per
// site across two lifetimes of the pane, Save As starting in the download
// folder: real pages on 127.0.0.1.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

#include "browser/CQuorinView.h"
#include "browser/PageDialog.h"
#include "browser/PageWaits.h"
#include "browser/SiteZoom.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using browser::CQuorinView;
using browser::PageDialog;
using namespace testsupport;

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(PageDialogs, AlertConfirmAndPromptAskThroughTheSeamTitledAfterTheSite) {
    LocalHttpServer server;
    server.Route("/ask", {200, "text/html; charset=utf-8",
                          "<html><head><title>ask</title></head><body>ask</body></html>"});
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    ASSERT_EQ(LoadAndWait(*shown.view, Q(server.Url("/ask"))), Q(server.Url("/ask")));

    struct Case {
        const char* name;
        const char* script;  // runs in the page; its value is the page's answer
        PageDialog::Kind kind;
        int answer;
        const char* typed;  // for the prompt
        const char* expected;
    };
    const Case cases[] = {
        {"alert", "alert('<b>你好</b>'); 'done'", PageDialog::Kind::Alert, QDialog::Accepted, "",
         "done"},
        {"confirm accepted", "String(confirm('继续吗？'))", PageDialog::Kind::Confirm,
         QDialog::Accepted, "", "true"},
        {"confirm refused", "String(confirm('继续吗？'))", PageDialog::Kind::Confirm,
         QDialog::Rejected, "", "false"},
        {"prompt answered", "String(prompt('名字', '默认'))", PageDialog::Kind::Prompt,
         QDialog::Accepted, "小明", "小明"},
        {"prompt cancelled", "String(prompt('名字', '默认'))", PageDialog::Kind::Prompt,
         QDialog::Rejected, "", "null"},
    };
    for (const Case& c : cases) {
        QString title, message, field;
        int kind = -1;
        modalUi.dialogAnswers.push_back([&](QDialog& dialog) {
            auto* page = qobject_cast<PageDialog*>(&dialog);
            if (!page) return int(QDialog::Rejected);
            title = page->windowTitle();
            message = page->Message()->text();
            kind = int(page->DialogKind());
            if (page->Field()) {
                field = page->Field()->text();
                page->Field()->setText(QString::fromUtf8(c.typed));
            }
            return c.answer;
        });
        QVariant result;
        bool done = false;
        shown.view->page()->runJavaScript(QString::fromUtf8(c.script), [&](const QVariant& v) {
            result = v;
            done = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return done; })) << c.name;
        EXPECT_EQ(title, QStringLiteral("来自 127.0.0.1 的消息")) << c.name;
        EXPECT_EQ(kind, int(c.kind)) << c.name;
        EXPECT_EQ(result.toString().toStdString(), c.expected) << c.name;
        if (c.kind == PageDialog::Kind::Prompt) {
            EXPECT_EQ(field, QStringLiteral("默认")) << c.name;
        }
        if (c.kind == PageDialog::Kind::Alert) {
            EXPECT_EQ(message, QStringLiteral("<b>你好</b>")) << "shown as text";
        }
    }
    EXPECT_EQ(PageDialog::TitleFor(QUrl()), QStringLiteral("来自网页的消息"));
}

// The text of a PDF, by poppler's pdftotext; empty when it is not there.
QString PdfText(const QString& pdf) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return QString();
    QProcess run;
    run.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

TEST(Printing, PrintToAFileWritesASmallPdfWhoseTextCanBeRead) {
    LocalHttpServer server;
    server.Route("/short", {200, "text/html; charset=utf-8",
                            "<html><head><title>短页</title></head><body><h1>Printed heading</h1>"
                            "<p>Apple pear plum 苹果</p></body></html>"});
    TempDir dir;
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    CQuorinView& view = *shown.view;
    ASSERT_EQ(LoadAndWait(view, Q(server.Url("/short"))), Q(server.Url("/short")));
    QStringList messages;
    QObject::connect(&view, &CQuorinView::message, [&](const QString& m) { messages << m; });
    auto written = Record(&view, &CQuorinView::printedToFile);

    const QString pdf = Q(dir.File("打印 的页.pdf"));
    modalUi.dialogAnswers.push_back([&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print) return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    view.OnFilePrint();
    ASSERT_TRUE(WaitUntil([&] { return !written->isEmpty(); }));
    EXPECT_EQ(written->first().toString(), pdf);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("已打印到 %1").arg(pdf));

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // A page of text with its fonts, not a page-sized picture (those were
    // megabytes).
    EXPECT_LT(bytes.size(), 200 * 1024) << bytes.size();
    const QString text = PdfText(pdf);
    if (text.isEmpty()) {
        // Without poppler: the page still carries text-showing operators and a font.
        EXPECT_TRUE(bytes.contains("/Font")) << "no font: the text was drawn as pictures";
    } else {
        EXPECT_TRUE(text.contains(QStringLiteral("Printed heading"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("苹果"))) << text.toStdString();
    }
}

TEST(SiteZoom, ZoomIsRememberedPerHostAcrossTwoLifetimesOfThePane) {
    LocalHttpServer server;
    server.Route("/a", {200, "text/html", "<html><body>a</body></html>"});
    server.Route("/b", {200, "text/html", "<html><body>b</body></html>"});
    TempDir dir;
    const QString ini = Q(dir.File("settings.ini"));
    // The same server under two host names: 127.0.0.1 and localhost.
    const QString onIp = Q(server.Url("/a"));
    const QString onName = QStringLiteral("http://localhost:%1/b").arg(server.Port());
    RecordingModalUi modalUi;
    {
        QSettings settings(ini, QSettings::IniFormat);
        ViewInWindow shown(modalUi);
        auto* zoom = new browser::SiteZoom(settings, shown.view);
        auto percents = Record(zoom, &browser::SiteZoom::zoomShown);
        LoadAndWait(*shown.view, onIp);
        shown.view->OnZoom(4);
        EXPECT_EQ(percents->last().toInt(), 150);
        LoadAndWait(*shown.view, onName);
        EXPECT_DOUBLE_EQ(shown.view->zoomFactor(), 1.0) << "another host keeps its own size";
        EXPECT_EQ(percents->last().toInt(), 100);
        shown.view->OnZoom(1);
    }
    QSettings settings(ini, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Zoom/127.0.0.1")).toInt(), 150);
    EXPECT_EQ(settings.value(QStringLiteral("Zoom/localhost")).toInt(), 88);
    ViewInWindow shown(modalUi);
    auto* zoom = new browser::SiteZoom(settings, shown.view);
    LoadAndWait(*shown.view, onIp);
    EXPECT_EQ(zoom->ShownPercent(), 150);
    LoadAndWait(*shown.view, onName);
    EXPECT_EQ(zoom->ShownPercent(), 88);
    // Back to the normal size: forgotten, not stored as 100.
    shown.view->OnZoom(2);
    EXPECT_FALSE(settings.contains(QStringLiteral("Zoom/localhost")));
}

TEST(SaveAs, StartsInTheDownloadFolder) {
    LocalHttpServer server;
    server.Route("/doc.html", {200, "text/html", "<html><body>d</body></html>"});
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    LoadAndWait(*shown.view, Q(server.Url("/doc.html")));
    modalUi.fileAnswers.push_back(QString());  // cancelled
    shown.view->OnFileSaveAs();
    ASSERT_FALSE(modalUi.suggestedPaths.empty());
    // In the download folder, under the page's name, or "doc (1).html" and
    // so on when an earlier test left a doc.html there.
    const QFileInfo proposed(modalUi.suggestedPaths.back());
    EXPECT_EQ(proposed.absolutePath(),
              QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    EXPECT_TRUE(proposed.fileName().startsWith(QStringLiteral("doc")) &&
                proposed.fileName().endsWith(QStringLiteral(".html")))
        << proposed.fileName().toStdString();
    EXPECT_FALSE(proposed.exists()) << "a free name is proposed";
}

}  // namespace
