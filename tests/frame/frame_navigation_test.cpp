// The address history, Go and Enter, the current address and the tree's
// navigation entry point, the typed-URL list, open file, and the frame's
// navigation commands.

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>

#include "FrameFixture.h"
#include "browser/NavigationSafety.h"
#include "frame/CAddressBar.h"
#include "support/LocalHttpServer.h"
#include "treeview/CLeftView.h"

namespace {

using namespace frametest;
using testsupport::LoadAndWait;
using testsupport::Pump;
using testsupport::Record;
using testsupport::WaitUntil;

// A port nothing listens on: the browser shows its error page at once.
const QString kDead = QStringLiteral("http://127.0.0.1:9");

// Each test starts a real frame, drives it through actions, key events or signals, and reads back
// what the window and the browser then hold. Three things are kept apart: the text in the field,
// the list under it, and the current address, which Go leaves to the load but the tree's entry
// point sets at once. Navigation is asynchronous, so an expected URL is waited for with WaitUntil,
// while an unwanted one is ruled out by pumping events for a while and comparing with the URL
// noted before. Table tests build a new frame for each case.
class FrameNavigation : public FrameTest {};

// A held address matches without regard to Latin case or a final slash: typed /x finds /X/, so
// nothing is added, and the held entry keeps its spelling and its place in the list. The browser
// still gets the text as typed, not the held form.
TEST_F(FrameNavigation, GoRecordsEachAddressOnceWhateverItsCaseOrTrailingSlash) {
    struct Case {
        const char* name;
        QStringList before;
        QString typed;
        QStringList after;
        QString navigated;  // what the browser is given; empty: nothing
    };
    const QString a = kDead + "/a";
    const Case cases[] = {
        {"new address on top, exactly as typed",
         {a},
         kDead + "/New",
         {kDead + "/New", a},
         kDead + "/New"},
        {"held in capitals with a slash",
         {kDead + "/X/"},
         kDead + "/x",
         {kDead + "/X/"},
         kDead + "/x"},
        {"held without the slash, typed with it",
         {kDead + "/x"},
         kDead + "/X/",
         {kDead + "/x"},
         kDead + "/X/"},
        {"held further down the list",
         {"one", "two", kDead + "/deep"},
         kDead.toUpper() + "/DEEP",
         {"one", "two", kDead + "/deep"},
         kDead.toUpper() + "/DEEP"},
        {"spaces around are removed", {}, "  " + kDead + "/y  ", {kDead + "/y"}, kDead + "/y"},
        {"tabs and line breaks around are removed",
         {},
         "\t" + kDead + "/z\r\n",
         {kDead + "/z"},
         kDead + "/z"},
        // A Chinese input method's full-width space is white space too.
        {"an ideographic space around is removed",
         {},
         QStringLiteral("\u3000") + kDead + "/w\u3000",
         {kDead + "/w"},
         kDead + "/w"},
        {"an inner ideographic space makes words",
         {},
         kDead + QStringLiteral("/\u3000w"),
         {kDead + QStringLiteral("/\u3000w")},
         kDead + "/s?q=http%3A%2F%2F127.0.0.1%3A9%2F%E3%80%80w"},
        {"only Latin letters ignore case",
         {kDead + "/\u00C4"},
         kDead + "/\u00E4",
         {kDead + "/\u00E4", kDead + "/\u00C4"},
         kDead + "/\u00E4"},
        {"empty text: an empty entry the first time", {a}, "", {"", a}, ""},
        {"empty text again: nothing more", {"", a}, "", {"", a}, ""},
        {"blank text is the empty text", {a}, "   ", {"", a}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search address uses the dead port as well, so text taken for search words still ends
        // at a URL the test can wait for. The typed text replaces %s in percent-encoded form: the
        // inner U+3000 arrives as %E3%80%80.
        MakeFrame("SearchUrl=" + kDead.toStdString() + "/s?q=%s\n");
        QComboBox* box = mainFrame->AddressBox();
        box->addItems(c.before);
        // Set after the entries, not before: a QComboBox that receives entries while empty makes
        // the first one current and shows it in the field, which would overwrite the typed text.
        box->setEditText(c.typed);
        const QUrl shownBefore = Browser()->url();
        Action(1)->trigger();
        EXPECT_EQ(History(box), c.after);
        // The field keeps the text as navigated: trimmed of white space around.
        QString shown = c.typed;
        while (!shown.isEmpty() && shown.front().isSpace()) shown.remove(0, 1);
        while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
        EXPECT_EQ(box->currentText(), shown);
        if (!c.navigated.isEmpty()) {
            // Compared as URLs, not as text: in the capitals case QUrl lowers the scheme, while
            // the path stays /DEEP.
            EXPECT_TRUE(WaitUntil([&] { return Browser()->url() == browser::LocationToUrl(c.navigated); }))
                << Browser()->url().toString().toStdString();
        } else if (c.typed.trimmed().isEmpty()) {
            // Nothing can be waited for when no navigation is expected, so events run for a moment
            // to let a wrong one show itself.
            Pump(50);
            EXPECT_EQ(Browser()->url(), shownBefore);
        }
        // Go never changes the current address; the load does.
        EXPECT_EQ(mainFrame->CurrentAddress(), QString());
        // An editable QComboBox hands the focus to its line edit, so either widget may be the one
        // that holds it.
        EXPECT_TRUE(mainFrame->AddressBox()->hasFocus() ||
                    QApplication::focusWidget() == mainFrame->AddressBox()->lineEdit());
        // The old frame is destroyed before the next case builds its own. The box pointer goes
        // with it, which is why it is fetched again in each round.
        mainFrame.reset();
    }
}

TEST_F(FrameNavigation, EnterIsGoAndPickingFromTheListOnlyFillsTheField) {
    MakeFrame();
    QComboBox* box = mainFrame->AddressBox();
    box->addItems({kDead + "/first", kDead + "/second"});
    // Adding entries to the empty box has put the first one in the field; clearing it makes sure
    // the text checked below comes from the pick.
    box->setEditText(QString());
    const QUrl before = Browser()->url();

    box->setCurrentIndex(1);
    EXPECT_EQ(box->currentText(), kDead + "/second");
    Pump(100);
    EXPECT_EQ(Browser()->url(), before) << "picking an entry navigated";

    box->lineEdit()->setText(kDead + "/typed");
    // Sent straight to the line edit, where typing takes place. sendEvent returns only after the
    // key is handled, so the list can be checked at once; only the browser's URL needs a wait.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box->lineEdit(), &enter);
    EXPECT_EQ(History(box), QStringList({kDead + "/typed", kDead + "/first", kDead + "/second"}));
    EXPECT_TRUE(WaitUntil([&] { return Browser()->url() == QUrl(kDead + "/typed"); }));
}

TEST_F(FrameNavigation, AddressBoxShowsWhereTheBrowserIsAfterEachLoad) {
    testsupport::LocalHttpServer server;
    server.Route("/page", {200, "text/html", "<html><head><title>P</title></head><body>p</body></html>"});
    server.Redirect("/old", "/page");
    MakeFrame();
    QComboBox* box = mainFrame->AddressBox();
    box->setEditText(Q(server.Url("/old")));
    // Recording starts before Go, so that a quick load cannot finish unnoticed.
    auto completed = Record(Browser(), &browser::CQuorinView::documentCompleted);
    Action(1)->trigger();
    // Not before the load: the field keeps what was typed.
    EXPECT_EQ(box->currentText(), Q(server.Url("/old")));
    ASSERT_TRUE(WaitUntil([&] { return !completed->isEmpty(); }));
    EXPECT_EQ(box->currentText(), Q(server.Url("/page")));
    EXPECT_EQ(mainFrame->CurrentAddress(), Q(server.Url("/page")));
    // Only the typed /old is in the list; /page, reached through the redirect, shows in the field
    // but is not added.
    EXPECT_EQ(History(box), QStringList({Q(server.Url("/old"))}));
    // The title is waited for separately, since it need not be in place when the document
    // completes.
    EXPECT_TRUE(WaitUntil([&] { return mainFrame->windowTitle() == QStringLiteral("P-Vantiro"); }));
}

// The comparison here is exact, unlike the one for the history list: /current/ and /Current both
// count as new addresses against /Current/. Refused schemes leave the current address and the
// browser as they were, even when capitals, leading spaces or a tab inside the scheme disguise
// them.
TEST_F(FrameNavigation, NavigateToOpensOnlyWhatIsNotTheCurrentAddress) {
    struct Case {
        const char* name;
        QString url;
        bool opens;
    };
    const QString current = kDead + "/Current/";
    const Case cases[] = {
        {"the current address exactly", current, false},
        {"differs in letter case", kDead + "/current/", true},
        {"differs by the trailing slash", kDead + "/Current", true},
        {"javascript", "javascript:alert(1)", false},
        {"javascript in capitals after spaces", "  JAVASCRIPT:alert(1)", false},
        {"javascript split by a tab", "java\tscript:alert(1)", false},
        {"data", "data:text/html,<b>x</b>", false},
        {"another program's scheme", "mailto:someone@127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFrame();
        // Gives the frame a current address to compare with; a new frame has none, and the first
        // case would then have nothing to be equal to.
        mainFrame->SetAddress(current);
        EXPECT_EQ(mainFrame->AddressBox()->currentText(), current);
        const QUrl before = Browser()->url();
        emit mainFrame->LeftView()->navigateRequested(c.url);  // as a tree item click does
        if (c.opens) {
            // Checked without a wait: the address and the field change while the signal is being
            // handled, before the page loads.
            EXPECT_EQ(mainFrame->CurrentAddress(), c.url);
            EXPECT_EQ(mainFrame->AddressBox()->currentText(), c.url);
            EXPECT_TRUE(WaitUntil([&] { return Browser()->url() == QUrl(c.url); }));
        } else {
            Pump(100);
            EXPECT_EQ(mainFrame->CurrentAddress(), current);
            EXPECT_EQ(Browser()->url(), before);
        }
        mainFrame.reset();
    }
    // A refused address says so in the status bar.
    MakeFrame();
    // Called directly this time, to show that the refusal message comes from the entry point
    // itself and quotes the refused address.
    mainFrame->NavigateTo(QStringLiteral("javascript:alert(1)"));
    EXPECT_TRUE(mainFrame->MessagePaneText().contains(QStringLiteral("javascript:alert(1)")));
}

// Reading starts at url1 and ends at the first missing number or at the first value over 259
// bytes. An empty value is different: it is passed over and reading goes on, so url1, an empty
// url2 and url3 give two entries.
TEST_F(FrameNavigation, TypedUrlListIsReadUpToItsFirstGap) {
    // The count works out as 259 - 16 = 243 letters, less the one cut off by substr, so 242; with
    // the 17 bytes of the prefix that makes 259, the longest value taken. One more byte, the y
    // added in a case below, ends the list.
    const std::string long259(259 - 16, 'x');
    const std::string url259 = "http://127.0.0.1/" + long259.substr(1);  // 259 bytes
    ASSERT_EQ(url259.size(), 259u);
    // Well under the limit if characters were counted, but over it in UTF-8, so this value tells
    // the two ways of counting apart.
    std::string chinese;  // 87 characters of three bytes: 261 bytes
    for (int i = 0; i < 87; ++i) chinese += "中";
    struct Case {
        const char* name;
        std::string ini;
        QStringList history;
    };
    const Case cases[] = {
        {"in number order, url1 on top", "[TypedUrls]\nurl1=http://a/\nurl2=http://b/\nurl3=http://c/\n",
         {"http://a/", "http://b/", "http://c/"}},
        {"stops at the first gap", "[TypedUrls]\nurl1=http://a/\nurl2=http://b/\nurl4=http://d/\n",
         {"http://a/", "http://b/"}},
        {"no url1, nothing", "[TypedUrls]\nurl2=http://b/\n", {}},
        {"an empty value adds nothing; later ones follow", "[TypedUrls]\nurl1=http://a/\nurl2=\nurl3=http://c/\n",
         {"http://a/", "http://c/"}},
        {"259 bytes are taken", "[TypedUrls]\nurl1=" + url259 + "\n", {Q(url259)}},
        {"longer values end the list", "[TypedUrls]\nurl1=http://a/\nurl2=" + url259 + "y\nurl3=http://c/\n",
         {"http://a/"}},
        {"the limit counts bytes, not characters", "[TypedUrls]\nurl1=http://a/\nurl2=" + chinese + "\n",
         {"http://a/"}},
        {"commas belong to the address", "[TypedUrls]\nurl1=http://a/?x=1,2,3\n", {"http://a/?x=1,2,3"}},
        {"no list at all", "[Other]\nurl1=http://a/\n", {}},
        {"no settings file content", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFrame(c.ini);
        EXPECT_EQ(History(mainFrame->AddressBox()), c.history);
        // A filled list must not put its first entry in the field, which is what a QComboBox does
        // by itself when entries are added to an empty one.
        EXPECT_EQ(mainFrame->AddressBox()->currentText(), QString());
        mainFrame.reset();
        // Frame and settings are both gone before the file is read, so anything either writes on
        // its way out would show up in the comparison.
        settings.reset();
        // The list is read, never written.
        EXPECT_EQ(testsupport::ReadFile(settingsPath), c.ini);
    }
}

TEST_F(FrameNavigation, OpenFileShowsTheChosenFile) {
    MakeFrame();
    // A name with Chinese characters and a space checks that the path survives the way from the
    // dialog to the browser and back to the address box.
    const std::string file = dir.Write("本地 文件.html", "<html><head><title>Opened</title></head><body>o</body></html>");

    // Cancelled: nothing happens.
    const QUrl before = Browser()->url();
    Action(57601)->trigger();
    // An assertion that stops the test, because the next check reads element 0.
    ASSERT_EQ(ui.fileDialogFilters.size(), 1u);
    EXPECT_EQ(ui.fileDialogFilters[0],
              QStringLiteral("HTML 文件 (*.htm *.html);;XML 文件 (*.xml);;文本文件 (*.txt);;"
                             "GIF 图片 (*.gif);;JPEG 图片 (*.jpg *.jpeg);;AU 音频 (*.au);;"
                             "AIFF 音频 (*.aif *.aiff);;XBM 图片 (*.xbm);;所有文件 (*)"));
    Pump(100);
    EXPECT_EQ(Browser()->url(), before);

    // The answer is queued before the command runs, for the dialog to return; the first time the
    // queue was empty, which counted as cancelling.
    ui.fileAnswers.push_back(Q(file));
    auto completed = Record(Browser(), &browser::CQuorinView::documentCompleted);
    Action(57601)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !completed->isEmpty(); }));
    // The box shows the URL form of the path, as QUrl::toString writes it, not the path the dialog
    // returned.
    const QString location = QUrl::fromLocalFile(Q(file)).toString();
    EXPECT_EQ(mainFrame->AddressBox()->currentText(), location);
    EXPECT_EQ(mainFrame->CurrentAddress(), location);
}

TEST_F(FrameNavigation, HomeWebSiteBackForwardAndStop) {
    testsupport::LocalHttpServer server;
    server.Route("/", {200, "text/html", "<html><head><title>Home</title></head><body>h</body></html>"});
    server.Route("/site/", {200, "text/html", "<html><head><title>Site</title></head><body>s</body></html>"});
    MakeFrame("HomePage=" + server.Url("/") + "\nWebSite=" + server.Url("/site/") + "\n");
    EXPECT_EQ(mainFrame->HomePageUrl(), Q(server.Url("/")));
    EXPECT_EQ(mainFrame->WebSiteUrl(), Q(server.Url("/site/")));
    QComboBox* box = mainFrame->AddressBox();
    auto completed = Record(Browser(), &browser::CQuorinView::documentCompleted);

    struct Step {
        int command;
        std::string expected;
    };
    // The order matters: back and forward only have somewhere to go because home and the web site
    // were loaded first.
    const Step steps[] = {
        {32794, server.Url("/")},       // home
        {32824, server.Url("/site/")},  // product web site
        {32789, server.Url("/")},       // back
        {32796, server.Url("/site/")},  // forward
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        // The recorder keeps adding to one list through all steps, so a new load is recognised by
        // the count growing past its value from before the command.
        const qsizetype n = completed->size();
        const QString shownBefore = box->currentText();
        Action(s.command)->trigger();
        // The address box follows the load, not the command.
        EXPECT_EQ(box->currentText(), shownBefore);
        ASSERT_TRUE(WaitUntil([&] { return completed->size() > n; }));
        EXPECT_EQ(box->currentText(), Q(s.expected));
    }
    // These are the frame's commands: available whichever pane is active
    // (stop while a page loads, see the loading feedback tests).
    mainFrame->ActivatePane(frame::Pane::Tree);
    // Forward counts as enabled although the last step left the browser on the newest page: these
    // actions do not follow whether there is a page to go to.
    for (int id : {32794, 32824, 32789, 32796}) EXPECT_TRUE(Action(id)->isEnabled()) << id;
    EXPECT_TRUE(box->count() == 0) << "navigation commands do not touch the history";
}

TEST_F(FrameNavigation, DefaultHomeIsTheDataFoldersHotPageAndWebSiteAWebRoot) {
    MakeFrame();
    // With no HomePage setting the home page is a file below the data folder. Comparing as QUrl
    // keeps differences in spelling, such as percent-encoding, out of the check.
    EXPECT_EQ(QUrl(mainFrame->HomePageUrl()),
              QUrl::fromLocalFile(Q(dir.Path()) + QStringLiteral("/fav/hot.xml")));
    const QUrl site(mainFrame->WebSiteUrl());
    // Only the shape of the built-in address is fixed here (web scheme, a host, root path), so the
    // site itself can change without touching the test.
    EXPECT_TRUE(site.scheme() == "https" || site.scheme() == "http") << site.toString().toStdString();
    EXPECT_FALSE(site.host().isEmpty());
    EXPECT_EQ(site.path(), QStringLiteral("/"));
}

}  // namespace
