// What may run in the browser pane: a local tree document is shown with
// script off, whatever its descriptions hold, and leaving it for a web page
// gives none of its handlers a moment with script on; its own navigations
// reach only http, https and file locations. Web pages keep their script.

#include <gtest/gtest.h>

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <filesystem>

#include "browser/CBrowserPage.h"
#include "browser/CQuorinView.h"
#include "browser/PageWaits.h"
#include "browser/TreePageFixture.h"
#include "browser/TreePageScheme.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;
using browser::CBrowserPage;
using browser::CQuorinView;

QString FileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)).toString(); }

// Markup a hostile feed puts into a description: an inline script, an image
// whose error handler runs, an svg load handler. Each would mark the page and
// call the server back.
std::string HostileDescription(const LocalHttpServer& server) {
    const std::string beacon = server.Url("/beacon");
    return "<p id=\"text\">headline text</p>"
           "<script>document.documentElement.setAttribute('data-ran','script');"
           "new Image().src='" + beacon + "?script';</script>"
           "<img id=\"bad\" src=\"missing-picture.png\" onerror=\"document.documentElement."
           "setAttribute('data-ran','onerror');new Image().src='" + beacon + "?onerror';\">"
           "<svg id=\"pic\" onload=\"document.documentElement.setAttribute('data-ran','svg');"
           "new Image().src='" + beacon + "?svg';\"></svg>";
}

struct Shown {
    bool styled = false;       // the stylesheet was applied: the page is HTML, not the Tree
    bool markupThrough = false; // the description's markup reached the page unescaped
    QString ran;               // what marked the page, empty when nothing ran
};

Shown Inspect(QWebEnginePage* page) {
    Shown s;
    const QVariantList v =
        RunScript(page, QStringLiteral("[document.documentElement.nodeName.toUpperCase() == 'HTML',"
                                       " !!document.getElementById('bad'),"
                                       " document.documentElement.getAttribute('data-ran') || '']"))
            .toList();
    if (v.size() == 3) {
        s.styled = v[0].toBool();
        s.markupThrough = v[1].toBool();
        s.ran = v[2].toString();
    }
    return s;
}

TEST(BrowserSafety, FeedDescriptionShownThroughStylesheetRunsNoScript) {
    LocalHttpServer server;
    server.Route("/beacon", {200, "image/gif", "GIF89a"});
    TempDir dir;
    const std::string doc = dir.File("feed.xml");

    // With our stylesheets the worst case is what the test fixture does; the
    // data folder's own feed stylesheet is checked too once it exists.
    std::vector<std::string> stylesheets = {std::string(VANTIRO_TEST_FIXTURES) + "/browser/rss.xsl"};
    const std::string shipped = std::string(VANTIRO_SOURCE_DATA_DIR) + "/rss/rss.xsl";
    if (std::filesystem::exists(shipped)) stylesheets.push_back(shipped);

    for (const std::string& xsl : stylesheets) {
        SCOPED_TRACE(xsl);
        WriteFeedDocument(dir, "feed.xml", {{"Entry one", server.Url("/one"), HostileDescription(server)}}, xsl);
        RecordingModalUi modalUi;
        ViewInWindow inWindow(modalUi);
        inWindow.view->SetDataFolder(QString::fromStdString(dir.Path()));
        CQuorinView& view = *inWindow.view;
        EXPECT_EQ(LoadAndWait(view, QString::fromStdString(doc)), FileUrl(doc));
        Pump(300);  // a fair chance for any handler or load still pending
        const Shown shown = Inspect(view.page());
        EXPECT_TRUE(shown.styled) << "the stylesheet was not applied";
        if (xsl.find("fixtures") != std::string::npos) {
            EXPECT_TRUE(shown.markupThrough) << "the fixture should let the markup through";
        }
        EXPECT_EQ(shown.ran, QString());
        EXPECT_EQ(server.RequestCount("/beacon"), 0u);
        EXPECT_FALSE(view.page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    }

    // The fixture is hostile for real: a page with the engine's default
    // settings runs it.
    WriteFeedDocument(dir, "feed.xml", {{"Entry one", server.Url("/one"), HostileDescription(server)}});
    QWebEnginePage plain;
    auto loaded = Record(&plain, &QWebEnginePage::loadFinished);
    plain.load(QUrl::fromLocalFile(QString::fromStdString(doc)));
    ASSERT_TRUE(WaitUntil([&] { return !loaded->isEmpty(); }));
    ASSERT_TRUE(WaitUntil([&] { return !Inspect(&plain).ran.isEmpty(); }))
        << "the hostile markup did not run even with script on";
}

// A feed's pictures are part of its entries: the page loads them from the
// web unless the reader turned remote pictures off.
TEST(BrowserSafety, FeedPagePicturesComeFromTheWebOnlyWhenAllowed) {
    static const char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                               "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                               "\x00\x00\x02\x02D\x01\x00;";
    struct Case {
        const char* name;
        bool showRemoteImages;
        bool pictureShown;
    };
    const Case cases[] = {
        {"remote pictures on", true, true},
        {"remote pictures off", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        server.Route("/pic.gif", {200, "image/gif", std::string(kGif, sizeof kGif - 1)});
        TempDir dir;
        const std::string doc = WriteFeedDocument(
            dir, "feed.xml",
            {{"Entry one", server.Url("/one"), "<p>text</p><img id=\"pic\" src=\"" + server.Url("/pic.gif") + "\">"}},
            std::string(VANTIRO_SOURCE_DATA_DIR) + "/rss/rss.xsl");
        RecordingModalUi modalUi;
        ViewInWindow inWindow(modalUi);
        inWindow.view->SetDataFolder(QString::fromStdString(dir.Path()));
        inWindow.view->SetShowRemoteImages(c.showRemoteImages);
        ASSERT_EQ(LoadAndWait(*inWindow.view, QString::fromStdString(doc)), FileUrl(doc));
        const QString state = QStringLiteral(
            "(() => { const i = document.querySelector('img'); return !i ? 'none' : "
            "!i.complete ? 'loading' : i.naturalWidth > 0 ? 'shown' : 'blocked'; })()");
        QString shown;
        ASSERT_TRUE(WaitUntil([&] {
            shown = RunScript(inWindow.view->page(), state).toString();
            return shown != QStringLiteral("loading");
        }));
        EXPECT_EQ(shown == QStringLiteral("shown"), c.pictureShown) << shown.toStdString();
        EXPECT_EQ(server.RequestCount("/pic.gif"), c.pictureShown ? 1u : 0u);
    }
}

TEST(BrowserSafety, WebPageKeepsItsScript) {
    LocalHttpServer server;
    server.Route("/page", {200, "text/html; charset=utf-8",
                           "<html><head><title>before</title></head><body>"
                           "<script>document.title='set by script';</script></body></html>"});
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    CQuorinView& view = *shown.view;
    QWidget& window = shown.window;
    EXPECT_EQ(LoadAndWait(view, QString::fromStdString(server.Url("/page"))),
              QString::fromStdString(server.Url("/page")));
    EXPECT_TRUE(WaitUntil([&] { return window.windowTitle() == QStringLiteral("set by script-Vantiro"); }))
        << window.windowTitle().toStdString();
    EXPECT_TRUE(view.page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
}

// A local page's handler that fires while the page is being left must not
// find script switched on for the web page that is on its way: the engine
// gives the setting to the document a navigation brings, not to the one
// shown. The handler here is an animation's, firing again and again, and it
// would change the page title.
std::string RestlessDescription() {
    return "<style>@keyframes pulse{from{opacity:1}to{opacity:.8}}</style>"
           "<div id=\"restless\" style=\"animation:pulse 40ms infinite\" "
           "onanimationiteration=\"document.title='handler ran'\">restless</div>";
}

TEST(BrowserSafety, LeavingLocalPageForWebPageGivesItsHandlersNoScript) {
    // The gate outlives the server: its threads may still wait at it.
    Gate pageGate;
    LocalHttpServer server;
    server.Handler("/page", [&](const Request&) {
        pageGate.Wait();
        return Reply{200, "text/html; charset=utf-8",
                     "<html><head><title>web</title></head><body>"
                     "<script>document.title='web script ran';</script></body></html>"};
    });
    TempDir dir;
    const std::string desc =
        RestlessDescription() + "<a id=\"go\" href=\"" + server.Url("/page") + "\">web</a>";
    const std::string doc = WriteFeedDocument(dir, "feed.xml", {{"Entry", server.Url("/page"), desc}});

    // The handler is real: in a view with the engine's defaults it runs.
    {
        QWebEngineView plain;
        plain.resize(400, 300);
        plain.show();
        plain.load(QUrl::fromLocalFile(QString::fromStdString(doc)));
        ASSERT_TRUE(WaitUntil([&] { return plain.title() == QStringLiteral("handler ran"); }))
            << "the animation handler never ran, even with script on";
    }

    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    shown.view->SetDataFolder(QString::fromStdString(dir.Path()));
    CQuorinView& view = *shown.view;
    QWidget& window = shown.window;
    auto titles = Record(view.page(), &QWebEnginePage::titleChanged);
    auto completed = Record(&view, &CQuorinView::documentCompleted);
    ASSERT_EQ(LoadAndWait(view, QString::fromStdString(doc)), FileUrl(doc));

    // The user follows the link; the web page takes its time to come.
    ASSERT_TRUE(ClickElement(view, QStringLiteral("go")));
    // Waiting with the event loop running: the click's navigation is
    // re-issued by the pane from the loop.
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/page") >= 1; }));
    Pump(800);  // the old page's handler would run now, if it still could
    pageGate.Open();

    ASSERT_TRUE(WaitUntil([&] { return window.windowTitle() == QStringLiteral("web script ran-Vantiro"); }))
        << window.windowTitle().toStdString();
    EXPECT_FALSE(titles->contains(QStringLiteral("handler ran")));
    EXPECT_EQ(view.GetLocationURL(), QString::fromStdString(server.Url("/page")));

    // The web page reached from the local page can be loaded again. Its
    // script sets the title before the page has finished loading: let that
    // load's report come first.
    ASSERT_TRUE(WaitUntil([&] { return completed->contains(QString::fromStdString(server.Url("/page"))); }));
    completed->clear();
    const size_t asked = server.RequestCount("/page");
    view.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return !completed->isEmpty(); }));
    EXPECT_EQ(server.RequestCount("/page"), asked + 1);
    EXPECT_TRUE(WaitUntil([&] { return window.windowTitle() == QStringLiteral("web script ran-Vantiro"); }))
        << window.windowTitle().toStdString();

    // Back returns to the local page in one step, with script off again.
    completed->clear();
    view.GoBack();
    ASSERT_TRUE(WaitUntil([&] { return !completed->isEmpty(); }));
    EXPECT_EQ(view.GetLocationURL(), FileUrl(doc));
    EXPECT_FALSE(view.page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));

    // Forward leaves the local page for the web page once more.
    titles->clear();
    window.setWindowTitle(QString());
    view.GoForward();
    ASSERT_TRUE(WaitUntil([&] { return window.windowTitle() == QStringLiteral("web script ran-Vantiro"); }))
        << window.windowTitle().toStdString();
    EXPECT_EQ(view.GetLocationURL(), QString::fromStdString(server.Url("/page")));
    EXPECT_FALSE(titles->contains(QStringLiteral("handler ran")));
}

TEST(BrowserSafety, LocalPageReachesOnlyWebAndFileLocations) {
    LocalHttpServer server;
    server.Route("/popup", {200, "text/html; charset=utf-8",
                            "<html><head><title>popup target</title></head><body>x</body></html>"});
    TempDir dir;
    const std::string other = WriteFeedDocument(dir, "other.xml", {{"Other", "", "<p>other</p>"}});
    const std::string desc =
        "<a id=\"js\" href=\"javascript:document.documentElement.setAttribute('data-ran','js')\">js</a>"
        "<a id=\"mail\" href=\"mailto:someone@127.0.0.1\">mail</a>"
        "<a id=\"app\" href=\"vantiro-test-app:run\">another program</a>"
        "<a id=\"blankapp\" target=\"_blank\" href=\"irc://127.0.0.1/x\">new window</a>"
        "<a id=\"file\" href=\"" + FileUrl(other).toStdString() + "\">file</a>"
        "<a id=\"popup\" target=\"_blank\" href=\"" + server.Url("/popup") + "\">new window, web</a>";
    const std::string doc = WriteFeedDocument(dir, "feed.xml", {{"Entry", "", desc}});

    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    shown.view->SetDataFolder(QString::fromStdString(dir.Path()));
    CQuorinView& view = *shown.view;
    QWidget& window = shown.window;
    ASSERT_EQ(LoadAndWait(view, QString::fromStdString(doc)), FileUrl(doc));
    auto refused = Record(view.Page(), &CBrowserPage::navigationRefused);
    auto click = [&](const char* id) { ASSERT_TRUE(ClickElement(view, QString::fromLatin1(id))) << id; };

    // Schemes the engine would hand to other programs of the desktop.
    click("js");
    click("mail");
    click("app");
    click("blankapp");
    ASSERT_TRUE(WaitUntil([&] { return refused->size() >= 3; })) << refused->size();
    Pump(300);
    EXPECT_EQ(view.GetLocationURL(), FileUrl(doc));
    EXPECT_EQ(Inspect(view.page()).ran, QString());
    QStringList schemes;
    for (const QVariant& url : *refused) schemes << url.toUrl().scheme();
    schemes.sort();
    EXPECT_EQ(schemes, QStringList({"irc", "mailto", "vantiro-test-app"}));

    auto completed = Record(&view, &CQuorinView::documentCompleted);
    click("file");
    ASSERT_TRUE(WaitUntil([&] { return !completed->isEmpty(); }));
    EXPECT_EQ(view.GetLocationURL(), FileUrl(other));

    ASSERT_EQ(LoadAndWait(view, QString::fromStdString(doc)), FileUrl(doc));
    completed->clear();
    click("popup");
    ASSERT_TRUE(WaitUntil([&] {
        return view.GetLocationURL() == QString::fromStdString(server.Url("/popup")) &&
               !completed->isEmpty();
    })) << view.GetLocationURL().toStdString();
    // The web page came with its title, in the one window there is.
    EXPECT_TRUE(WaitUntil([&] { return window.windowTitle() == QStringLiteral("popup target-Vantiro"); }))
        << window.windowTitle().toStdString();
}

// Local pages go nowhere by themselves: a refresh instruction or a form is
// refused, in a local HTML file as in a tree page whose stylesheet lets
// markup through; the reader's own click on a link still works.
// The page's own decisions, in the order the engine asks them, whatever the
// timing: a refresh instruction of a local page that fires while the page is
// still loading is the page's doing (no server redirects a local page); a
// server's redirect of a web page the program opened is not.
TEST(BrowserSafety, ARedirectWhileALocalPageLoadsIsThePagesOwn) {
    struct Probe : CBrowserPage {
        using CBrowserPage::acceptNavigationRequest;
        using CBrowserPage::CBrowserPage;
    };
    TempDir dir;
    const QUrl local = QUrl::fromLocalFile(QString::fromStdString(dir.Write("a.txt", "a")));
    // A local HTML page is shown through our scheme.
    const QUrl ownPage = browser::TreePageUrlOf(
        QUrl::fromLocalFile(QString::fromStdString(dir.Write("a.html", "<p>a</p>"))));
    const QUrl web(QStringLiteral("http://127.0.0.1:9/start"));
    const QUrl elsewhere(QStringLiteral("http://127.0.0.1:9/elsewhere"));
    struct Case {
        const char* name;
        QUrl opened;
        bool redirectAccepted;
    };
    const Case cases[] = {
        {"a local file that redirects while it loads", local, false},
        {"a local page that redirects while it loads", ownPage, false},
        {"a web page the server redirects", web, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWebEngineProfile profile;
        Probe page(&profile, nullptr);
        ASSERT_TRUE(
            page.acceptNavigationRequest(c.opened, QWebEnginePage::NavigationTypeTyped, true));
        EXPECT_EQ(
            page.acceptNavigationRequest(elsewhere, QWebEnginePage::NavigationTypeRedirect, true),
            c.redirectAccepted);
    }
}

TEST(BrowserSafety, LocalPagesNeverNavigateByThemselves) {
    LocalHttpServer server;
    server.Route("/went", {200, "text/html", "<html><head><title>went</title></head><body>w</body></html>"});
    TempDir dir;
    const std::string went = server.Url("/went");
    struct Case {
        const char* name;
        std::string file;   // written into the folder
        std::string body;
        const char* click;  // an element the reader clicks, or empty
    };
    const Case cases[] = {
        {"refresh in a local page", "refresh.html",
         "<html><head><meta http-equiv=\"refresh\" content=\"0;url=" + went + "?refresh\"></head>"
         "<body><p id=\"p\">stay</p></body></html>", ""},
        {"form in a local page", "form.html",
         "<html><body><form action=\"" + went + "\" method=\"get\"><input name=\"q\" value=\"1\">"
         "<button id=\"send\">send</button></form></body></html>", "send"},
        {"refresh through a tree page's stylesheet", "feed.xml", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.body.empty()) {
            path = WriteFeedDocument(dir, c.file,
                                     {{"Entry", "", "<meta http-equiv=\"refresh\" content=\"0;url=" + went +
                                                        "?tree\"><p id=\"p\">stay</p>"}});
        } else {
            path = dir.Write(c.file, c.body);
        }
        RecordingModalUi modalUi;
        ViewInWindow shown(modalUi);
        shown.view->SetDataFolder(QString::fromStdString(dir.Path()));
        CQuorinView& view = *shown.view;
        ASSERT_EQ(LoadAndWait(view, QString::fromStdString(path)), FileUrl(path));
        // A form is stopped by the page's policy before it is sent, so no
        // navigation is asked for and none is refused.
        if (*c.click) {
            ASSERT_TRUE(ClickElement(view, QString::fromLatin1(c.click)));
        }
        Pump(800);  // a refresh of 0 seconds would have gone by now
        EXPECT_EQ(server.RequestCount("/went"), 0u);
        EXPECT_EQ(view.GetLocationURL(), FileUrl(path));
    }

    // A relative link in a tree page names a file beside the document, as
    // the address box and the status bar show it.
    {
        const std::string beside = dir.Write("beside.html", "<html><head><title>beside</title></head></html>");
        const std::string tree =
            WriteFeedDocument(dir, "links.xml", {{"Entry", "", "<a id=\"rel\" href=\"beside.html\">beside</a>"}});
        RecordingModalUi modalUi;
        ViewInWindow shown(modalUi);
        shown.view->SetDataFolder(QString::fromStdString(dir.Path()));
        CQuorinView& view = *shown.view;
        auto status = Record(&view, &CQuorinView::statusTextChanged);
        ASSERT_EQ(LoadAndWait(view, QString::fromStdString(tree)), FileUrl(tree));
        ASSERT_TRUE(ClickElement(view, QStringLiteral("rel")));
        EXPECT_TRUE(WaitUntil([&] { return view.GetLocationURL() == FileUrl(beside); }))
            << view.GetLocationURL().toStdString();
        EXPECT_TRUE(status->contains(FileUrl(beside))) << "the link under the mouse shows as a file";
    }

    // The reader's click on a link of a local page still opens it.
    const std::string linked = dir.Write("link.html", "<html><body><a id=\"go\" href=\"" + went +
                                                          "\">go</a></body></html>");
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    CQuorinView& view = *shown.view;
    ASSERT_EQ(LoadAndWait(view, QString::fromStdString(linked)), FileUrl(linked));
    ASSERT_TRUE(ClickElement(view, QStringLiteral("go")));
    EXPECT_TRUE(WaitUntil([&] { return view.GetLocationURL() == QString::fromStdString(went); }))
        << view.GetLocationURL().toStdString();
}

}  // namespace
