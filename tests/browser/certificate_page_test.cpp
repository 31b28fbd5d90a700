// Certificate errors against a real HTTPS server whose certificate is made
// as the test starts: our page names the problem and the host, 继续前往 lets
// that host through for the run (and marks the page not secure), 返回 goes
// back, and a second host is still refused.

#include <gtest/gtest.h>

#include <QWebEngineProfile>

#include "browser/CBrowserPage.h"
#include "browser/CQuorinView.h"
#include "browser/PageCertificateErrors.h"
#include "browser/PageWaits.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"
#include "support/TlsServer.h"

namespace {

using namespace testsupport;
using browser::CertificateProblem;

QString PageText(browser::CQuorinView& view) {
    return RunScript(view.page(), QStringLiteral("document.body ? document.body.innerText : ''"))
        .toString();
}

// Opens `url` and waits for our page to stand for it.
bool ShowsErrorPage(browser::CQuorinView& view, const QUrl& url) {
    view.Navigate2(url.toString());
    return WaitUntil([&] {
        return view.Page()->CertificateErrors()->ErrorPageUrl() == url &&
               PageText(view).contains(QStringLiteral("证书"));
    });
}

struct CertificateCase {
    const char* name;
    const char* kind;
    CertificateProblem problem;
    const char* text;
};

class CertificatePage : public ::testing::TestWithParam<CertificateCase> {};

TEST_P(CertificatePage, NamesTheProblemAndTheHost) {
    const CertificateCase& c = GetParam();
    TlsServer server(QString::fromLatin1(c.kind));
    ASSERT_NE(server.Port(), 0);
    RecordingModalUi modalUi;
    // A profile of the test's own: a certificate let through in one test
    // would be let through in the next.
    QWebEngineProfile profile;
    ViewInWindow shown(modalUi, QSize(800, 600), &profile);
    browser::CQuorinView& view = *shown.view;

    const QUrl url = server.Url(QStringLiteral("/page"));
    ASSERT_TRUE(ShowsErrorPage(view, url));
    EXPECT_EQ(view.Page()->CertificateErrors()->ShownProblem(), c.problem);
    const QString text = PageText(view);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.text))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(text.contains(QStringLiteral("返回")));
    EXPECT_TRUE(text.contains(QStringLiteral("继续前往（不安全）")));
    // The address box keeps the address that failed, marked not secure.
    EXPECT_EQ(view.GetLocationURL(), url.toString());
    EXPECT_TRUE(view.Insecure());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CertificatePage,
    ::testing::Values(
        CertificateCase{"SelfSigned", "selfsigned", CertificateProblem::UnknownIssuer, "自签名"},
        CertificateCase{"Expired", "expired", CertificateProblem::Expired, "已过期"},
        CertificateCase{"NotYetValid", "notyet", CertificateProblem::NotYetValid, "尚未生效"},
        CertificateCase{"WrongHost", "wronghost", CertificateProblem::WrongHost, "主机名不符"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CertificateChoice, GoingOnLetsThatHostThroughForTheRunOnly) {
    TlsServer server(QStringLiteral("selfsigned"));
    ASSERT_NE(server.Port(), 0);
    RecordingModalUi modalUi;
    // A profile of the test's own: a certificate let through in one test
    // would be let through in the next.
    QWebEngineProfile profile;
    ViewInWindow shown(modalUi, QSize(800, 600), &profile);
    browser::CQuorinView& view = *shown.view;

    ASSERT_TRUE(ShowsErrorPage(view, server.Url(QStringLiteral("/first"))));
    // The click takes the page away: its outcome is what counts.
    ClickElement(view, QStringLiteral("proceed"));
    ASSERT_TRUE(WaitUntil([&] { return PageText(view) == QStringLiteral("/first"); }));
    EXPECT_TRUE(view.Insecure());
    EXPECT_EQ(view.GetLocationURL(), server.Url(QStringLiteral("/first")).toString());

    // Another page of the same host goes through at once, still not secure.
    EXPECT_EQ(LoadAndWait(view, server.Url(QStringLiteral("/second")).toString()),
              server.Url(QStringLiteral("/second")).toString());
    EXPECT_EQ(PageText(view), QStringLiteral("/second"));
    EXPECT_TRUE(view.Insecure());

    // The same server under another name is another host: refused.
    ASSERT_TRUE(
        ShowsErrorPage(view, server.Url(QStringLiteral("/third"), QStringLiteral("localhost"))));
    EXPECT_TRUE(view.Insecure());
}

TEST(CertificateChoice, BackReturnsToThePageBefore) {
    LocalHttpServer plain;
    plain.Route("/before", {200, "text/html", "<html><body>before</body></html>"});
    TlsServer server(QStringLiteral("expired"));
    ASSERT_NE(server.Port(), 0);
    RecordingModalUi modalUi;
    // A profile of the test's own: a certificate let through in one test
    // would be let through in the next.
    QWebEngineProfile profile;
    ViewInWindow shown(modalUi, QSize(800, 600), &profile);
    browser::CQuorinView& view = *shown.view;

    LoadAndWait(view, QString::fromStdString(plain.Url("/before")));
    EXPECT_FALSE(view.Insecure());
    ASSERT_TRUE(ShowsErrorPage(view, server.Url(QStringLiteral("/page"))));
    ClickElement(view, QStringLiteral("back"));
    ASSERT_TRUE(WaitUntil([&] { return PageText(view) == QStringLiteral("before"); }));
    EXPECT_EQ(view.GetLocationURL(), QString::fromStdString(plain.Url("/before")));
    EXPECT_FALSE(view.Insecure());
}

TEST(CertificateChoice, OurPageShowsAfterALocalPage) {
    // The program starts on a local page, whose own navigations are held
    // back; ours is not one of them.
    TempDir dir;
    const std::string local = dir.Write("start.html", "<html><body>start</body></html>");
    TlsServer server(QStringLiteral("selfsigned"));
    ASSERT_NE(server.Port(), 0);
    RecordingModalUi modalUi;
    // A profile of the test's own: a certificate let through in one test
    // would be let through in the next.
    QWebEngineProfile profile;
    ViewInWindow shown(modalUi, QSize(800, 600), &profile);
    browser::CQuorinView& view = *shown.view;
    LoadAndWait(view, QString::fromStdString(local));
    ASSERT_EQ(PageText(view), QStringLiteral("start"));
    ASSERT_TRUE(ShowsErrorPage(view, server.Url(QStringLiteral("/page"))));
    ClickElement(view, QStringLiteral("proceed"));
    ASSERT_TRUE(WaitUntil([&] { return PageText(view) == QStringLiteral("/page"); }));
}

TEST(CertificateChoice, APictureWithABadCertificateLeavesThePageAlone) {
    TlsServer server(QStringLiteral("selfsigned"));
    ASSERT_NE(server.Port(), 0);
    LocalHttpServer plain;
    plain.Route("/article", {200, "text/html",
                             "<html><body><p>article</p><img src=\"" +
                                 server.Url(QStringLiteral("/pic.png")).toString().toStdString() +
                                 "\" onerror=\"document.title='no picture'\"></body></html>"});
    RecordingModalUi modalUi;
    // A profile of the test's own: a certificate let through in one test
    // would be let through in the next.
    QWebEngineProfile profile;
    ViewInWindow shown(modalUi, QSize(800, 600), &profile);
    browser::CQuorinView& view = *shown.view;
    view.Navigate2(QString::fromStdString(plain.Url("/article")));
    ASSERT_TRUE(WaitUntil([&] { return view.page()->title() == QStringLiteral("no picture"); }));
    testsupport::Pump(200);  // a page of ours would replace the article now
    EXPECT_EQ(PageText(view), QStringLiteral("article"));
    EXPECT_TRUE(view.Page()->CertificateErrors()->ErrorPageUrl().isEmpty());
}

TEST(CertificateChoice, ALinkOfAnotherPageCannotPressOurButtons) {
    TlsServer server(QStringLiteral("selfsigned"));
    ASSERT_NE(server.Port(), 0);
    LocalHttpServer plain;
    RecordingModalUi modalUi;
    // A profile of the test's own: a certificate let through in one test
    // would be let through in the next.
    QWebEngineProfile profile;
    ViewInWindow shown(modalUi, QSize(800, 600), &profile);
    browser::CQuorinView& view = *shown.view;
    ASSERT_TRUE(ShowsErrorPage(view, server.Url(QStringLiteral("/page"))));
    // The real link, with its token, taken from our page...
    const QString proceed =
        RunScript(view.page(), QStringLiteral("document.getElementById('proceed').href"))
            .toString();
    ASSERT_FALSE(proceed.isEmpty());
    // ...is worth nothing once another page stands in the pane.
    plain.Route("/lure", {200, "text/html",
                          ("<html><body><a id=\"go\" href=\"" + proceed.toStdString() +
                           "\">go</a></body></html>")});
    LoadAndWait(view, QString::fromStdString(plain.Url("/lure")));
    ClickElement(view, QStringLiteral("go"));
    ASSERT_TRUE(ShowsErrorPage(view, server.Url(QStringLiteral("/page"))));
}

}  // namespace
