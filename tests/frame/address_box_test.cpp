// The address box as people expect it: addresses are opened, words are
// searched for, typed addresses outlive the run, and the home page is the
// user's to choose.

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "FrameFixture.h"
#include "frame/TypedAddress.h"
#include "support/LocalHttpServer.h"

namespace {

using namespace frametest;
using testsupport::LoadAndWait;
using testsupport::Pump;
using testsupport::WaitUntil;

// The %s sits in the middle with "&from=box" after it, so the rows below show that the words go in
// place and that the rest of the address stays. It also makes encoding matter: an unescaped & or #
// in the words would cut the query short, so "a&b=c#d" has to arrive as a%26b%3Dc%23d.
const QString kSearch = QStringLiteral("http://127.0.0.1:9/find?words=%s&from=box");

// Works on the two functions directly, without a frame or a server: what is checked is the URL
// they return, and nothing is requested.
TEST(TypedAddress, TextIsOpenedAsAnAddressOrSearchedFor) {
    testsupport::TempDir dir;
    // Gives the row "a file of the data folder" a real file to name. That row is relative and is
    // resolved against `work`, while the /tmp rows are absolute and do not depend on this
    // directory.
    dir.Write("fav/本地.xml", "<Tree/>");
    const QString work = Q(dir.Path());
    struct Case {
        const char* name;
        QString typed;
        QString opened;  // empty: nothing is asked for
    };
    // Neighbouring rows mark the borders between address and search. "example.com" is opened but
    // "example.com news" is searched for; "example.com" followed by U+3000 is opened, but with
    // U+3000 and an x after it, it is searched for. A change to the rules for spaces, dots or
    // colons should be checked against both sides of such a pair.
    const Case cases[] = {
        {"empty: nothing", "", ""},
        {"a bare host gets https and a root", "example.com", "https://example.com/"},
        {"a host with a path", "example.com/a/b?x=1", "https://example.com/a/b?x=1"},
        {"a Chinese host", "例子.中国", "https://xn--fsqu00a.xn--fiqs8s/"},
        {"a full address as written", "http://example.com/x", "http://example.com/x"},
        {"another scheme with //", "ftp://example.com/f", "ftp://example.com/f"},
        {"about:blank", "about:blank", "about:blank"},
        {"localhost with a port is plain http", "localhost:8080/x", "http://localhost:8080/x"},
        {"an IP address is plain http", "127.0.0.1:9/page", "http://127.0.0.1:9/page"},
        {"an IPv6 address", "[::1]:8080", "http://[::1]:8080/"},
        {"an absolute path is a local file", "/tmp/本地 文件.html",
         QUrl::fromLocalFile("/tmp/本地 文件.html").toString()},
        {"a file of the data folder", "fav/本地.xml",
         QUrl::fromLocalFile(work + "/fav/本地.xml").toString()},
        {"one word is searched", "vantiro", "http://127.0.0.1:9/find?words=vantiro&from=box"},
        {"words with a space are searched", "example.com news",
         "http://127.0.0.1:9/find?words=example.com%20news&from=box"},
        {"Chinese words are searched, encoded", "天气 预报",
         "http://127.0.0.1:9/find?words=%E5%A4%A9%E6%B0%94%20%E9%A2%84%E6%8A%A5&from=box"},
        {"an ideographic space makes words", "example.com\u3000x",
         "http://127.0.0.1:9/find?words=example.com%E3%80%80x&from=box"},
        {"a word with a colon that is no scheme", "note:buy",
         "http://127.0.0.1:9/find?words=note%3Abuy&from=box"},
        {"search syntax is kept as words", "a&b=c#d",
         "http://127.0.0.1:9/find?words=a%26b%3Dc%23d&from=box"},
        {"a dot at the end is not a host", "end.", "http://127.0.0.1:9/find?words=end.&from=box"},
        // What a Chinese input method leaves around an address is no part of it.
        {"an ideographic space after a host", "example.com\u3000", "https://example.com/"},
        {"ideographic and plain spaces around", "\u3000 vantiro.org ", "https://vantiro.org/"},
        {"no-break and typographic spaces", "\u00A0\u2002example.com/a\u200A\u00A0",
         "https://example.com/a"},
        {"zero-width space, word joiner and byte order mark", "\uFEFF\u200Bexample.com\u2060",
         "https://example.com/"},
        {"a full address with an ideographic space", "http://example.com/x\u3000",
         "http://example.com/x"},
        {"a local file with an ideographic space", "\u3000/tmp/本地.html\u3000",
         QUrl::fromLocalFile("/tmp/本地.html").toString()},
        {"only white space is nothing", "\u3000\u200B\u00A0", ""},
        {"words with an inner ideographic space around spaces", "\u3000天气\u3000预报\u3000",
         "http://127.0.0.1:9/find?words=%E5%A4%A9%E6%B0%94%E3%80%80%E9%A2%84%E6%8A%A5&from=box"},
        {"an inner no-break space makes words", "example.com\u00A0news",
         "http://127.0.0.1:9/find?words=example.com%C2%A0news&from=box"},
    };
    for (const Case& c : cases) {
        // All rows share one EXPECT line, so the row's name has to be put into the failure message
        // to tell which one failed.
        SCOPED_TRACE(c.name);
        const QUrl url = frame::InterpretTypedAddress(c.typed, kSearch, work);
        // Both sides are brought to the fully encoded form, so a Chinese file name written plainly
        // in the table equals its percent-encoded form. An empty `opened` makes an empty QUrl,
        // whose text is "", so such a row passes when the function returns an empty URL.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QUrl(c.opened).toString(QUrl::FullyEncoded));
    }
    // A search address without "%s" takes the words at its end.
    EXPECT_EQ(frame::SearchUrlFor(QStringLiteral("a b"), QStringLiteral("http://127.0.0.1:9/?q="))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:9/?q=a%20b"));
    // Without a setting a well-known engine is asked, over https.
    const QUrl fallback = frame::SearchUrlFor(QStringLiteral("x"), QString());
    // The engine's name is left open: https and some host are enough, so choosing another default
    // engine does not break the test.
    EXPECT_EQ(fallback.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(fallback.host().isEmpty());
}

// Adds a local server to the frame. TearDown destroys the frame before the fixture's members go,
// so the server outlives the browser that talks to it.
class AddressBox : public FrameTest {
protected:
    // Enters text as a user does: it fills the edit field, then triggers the frame's action 1. The
    // page loads later, in the event loop, so a test that needs the request must wait with
    // Requested.
    void Go(const QString& text) {
        mainFrame->AddressBox()->setEditText(text);
        Action(1)->trigger();
    }
    // Runs the event loop until the server has seen `count` requests for `path`.
    bool Requested(const std::string& path, size_t count) {
        // The count is a total since the server started, not since the last Go, and is a lower
        // limit. A second visit to a path therefore waits for 2.
        return WaitUntil([&] { return server.RequestCount(path) >= count; });
    }
    testsupport::LocalHttpServer server;
};

TEST_F(AddressBox, WordsReachTheSearchOfTheSettingAndAddressesTheirHost) {
    server.Route("/find", {200, "text/html", "<html><body>results</body></html>"});
    server.Route("/", {200, "text/html", "<html><body>home</body></html>"});
    // The key stands before any section of the ini text, where QSettings finds it under its plain
    // name.
    MakeFrame("SearchUrl=" + server.Url("/find?q=%s") + "\n");

    Go(QStringLiteral("  天气 预报  "));
    ASSERT_TRUE(Requested("/find", 1));
    // The two spaces on either side are gone, while the one between the words is sent as %20.
    EXPECT_EQ(server.Requests().back().query, "q=%E5%A4%A9%E6%B0%94%20%E9%A2%84%E6%8A%A5");
    // The history keeps what was typed, not the search address.
    EXPECT_EQ(History(mainFrame->AddressBox()), QStringList({QStringLiteral("天气 预报")}));

    // A host and port without a scheme is opened, not searched for.
    Go(Q("127.0.0.1:" + std::to_string(server.Port()) + "/"));
    ASSERT_TRUE(Requested("/", 1));
    // Still the one search from before: the host with its port did not go to the search address as
    // well.
    EXPECT_EQ(server.RequestCount("/find"), 1u);

    // The load must be over before the next check, or its late requests and URL change would be
    // taken for an effect of the empty text.
    ASSERT_TRUE(
        WaitUntil([&] { return Browser()->url().path() == "/" && !mainFrame->PageLoading(); }));

    // The empty text asks for nothing.
    auto pages = [&] { return server.RequestCount("/") + server.RequestCount("/find"); };
    const size_t before = pages();
    const QUrl shown = Browser()->url();
    Go(QString());
    // There is no event to wait for when nothing should happen, so the loop runs for a while to
    // let an unwanted request show itself.
    Pump(100);
    EXPECT_EQ(pages(), before);
    EXPECT_EQ(Browser()->url(), shown);
}

// An input method's full-width space after an address: the page opens, and
// the history keeps the address without it.
TEST_F(AddressBox, AnAddressWithAnIdeographicSpaceAroundIsOpened) {
    server.Route("/find", {200, "text/html", "<html><body>results</body></html>"});
    server.Route("/page", {200, "text/html", "<html><body>page</body></html>"});
    MakeFrame("SearchUrl=" + server.Url("/find?q=%s") + "\n");
    const QString address = Q("127.0.0.1:" + std::to_string(server.Port()) + "/page");
    Go(QStringLiteral("\u3000") + address + QStringLiteral("\u3000\u200B"));
    ASSERT_TRUE(Requested("/page", 1));
    // Checked once the page's own request has arrived, so the choice between opening and searching
    // has been made by then.
    EXPECT_EQ(server.RequestCount("/find"), 0u);
    EXPECT_EQ(History(mainFrame->AddressBox()), QStringList({address}));
}

TEST_F(AddressBox, TypedAddressesAreRememberedNewestFirstUpToTwentyFive) {
    // Starts with one remembered address, "old", which the thirty typed below must push out.
    // Nothing here waits for a page, so remembering an address must not depend on its loading.
    MakeFrame("SearchUrl=http://127.0.0.1:9/s?q=%s\n[TypedUrls]\nurl1=http://127.0.0.1:9/old\n");
    const std::string tooLong = "http://127.0.0.1:9/" + std::string(260, 'x');
    Go(Q(tooLong));
    for (int i = 1; i <= 30; ++i) Go(QStringLiteral("http://127.0.0.1:9/p%1").arg(i));
    Go(QStringLiteral("HTTP://127.0.0.1:9/P3/"));  // already held: nothing new
    Go(QString());                                 // an empty entry is not written

    // Written as it is read back: url1 the newest, at most 25, no gap.
    mainFrame.reset();
    // The frame works on a reference to these settings, so it goes first. Destroying the QSettings
    // then writes pending changes to the file, which makes it complete for the read that follows.
    settings.reset();
    // MakeFrame writes the settings file anew from its argument, so a restart has to hand the old
    // content back in; without the argument the new frame would start with empty settings.
    MakeFrame(testsupport::ReadFile(settingsPath));
    QStringList wanted;
    // p30 down to p6 makes 25 entries. The P3 entry differs from p3 in case and a final slash and
    // must count as the same, or it would stand at the top and push out p6. Since p3 is itself
    // older than the 25 written, it has to be found in the running box's list.
    for (int i = 30; i >= 6; --i) wanted << QStringLiteral("http://127.0.0.1:9/p%1").arg(i);
    EXPECT_EQ(History(mainFrame->AddressBox()), wanted);

    // Cleared: gone now and at the next start; the text being typed stays.
    mainFrame->AddressBox()->setEditText(QStringLiteral("half typed"));
    Action(frame::ID_CLEAR_TYPED_URLS)->trigger();
    EXPECT_EQ(mainFrame->AddressBox()->count(), 0);
    EXPECT_EQ(mainFrame->AddressBox()->currentText(), QStringLiteral("half typed"));
    mainFrame.reset();
    settings.reset();
    const std::string after = testsupport::ReadFile(settingsPath);
    // The name of the section itself must be gone from the file, not just its entries.
    EXPECT_EQ(after.find("TypedUrls"), std::string::npos) << after;
    EXPECT_NE(after.find("SearchUrl"), std::string::npos) << "other settings were lost";
    MakeFrame(after);
    EXPECT_EQ(mainFrame->AddressBox()->count(), 0);

    // What the settings file must quote or escape comes back as typed.
    const QStringList awkward = {QStringLiteral("http://127.0.0.1:9/q?a=1,2&b=%E4%B8%AD;c=\"x\""),
                                 QStringLiteral("天气 预报")};
    // A comma, a semicolon and quotes have a meaning of their own in an ini file: an unquoted
    // comma, for instance, makes QSettings read a list instead of one text.
    for (const QString& text : awkward) Go(text);
    mainFrame.reset();
    settings.reset();
    MakeFrame(testsupport::ReadFile(settingsPath));
    // The second text was typed last, so it comes first.
    EXPECT_EQ(History(mainFrame->AddressBox()), QStringList({awkward[1], awkward[0]}));
}

TEST_F(AddressBox, HomeIsTheHotPageUntilThePageShownIsMadeHome) {
    server.Route("/mine",
                 {200, "text/html", "<html><head><title>Mine</title></head><body>m</body></html>"});
    // The page that Home opens while no other has been chosen; it is looked for under the program
    // directory, which MakeFrame sets to `dir`.
    dir.Write("fav/hot.xml", "<?xml version=\"1.0\"?><Tree Type=\"hot\"/>");
    MakeFrame();
    QComboBox* box = mainFrame->AddressBox();
    // Recording starts before the action is triggered, so that a quick completion is not missed.
    auto completed = testsupport::Record(Browser(), &browser::CQuorinView::documentCompleted);

    Action(frame::ID_GO_HOME)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !completed->isEmpty(); }));
    EXPECT_EQ(QUrl(box->currentText()), QUrl::fromLocalFile(Q(dir.File("fav/hot.xml"))));

    ASSERT_EQ(LoadAndWait(*Browser(), Q(server.Url("/mine"))), Q(server.Url("/mine")));
    Action(frame::ID_SET_HOME_PAGE)->trigger();
    EXPECT_EQ(mainFrame->HomePageUrl(), Q(server.Url("/mine")));

    // Kept for the next run.
    mainFrame.reset();
    settings.reset();
    // `box` and `completed` belong to the frame just destroyed, so from here the address box is
    // asked for again and the recording is made anew.
    MakeFrame(testsupport::ReadFile(settingsPath));
    EXPECT_EQ(mainFrame->HomePageUrl(), Q(server.Url("/mine")));
    completed = testsupport::Record(Browser(), &browser::CQuorinView::documentCompleted);
    Action(frame::ID_GO_HOME)->trigger();
    // The first request came from LoadAndWait above, the second has to come from Home.
    ASSERT_TRUE(Requested("/mine", 2));
    // The server sees the request before the page is complete, so the address box is read after
    // the completion too.
    ASSERT_TRUE(WaitUntil([&] { return !completed->isEmpty(); }));
    EXPECT_EQ(mainFrame->AddressBox()->currentText(), Q(server.Url("/mine")));
}

}  // namespace
