// One download from start to saved file, against a real server on 127.0.0.1:
// what is fetched, what is written, and how every failure ends as the task's
// error text while the old copy stays.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "feeds/DownloadAndConvert.h"
#include "feeds/DownloadJob.h"
#include "support/DataFolder.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/Fetch.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::Reply;

// The copy an earlier download of `source` left.
std::string OldCopy(const std::string& source) {
    // The title "old" is a marker: FeedIsConvertedAndSavedOverTheOldCopy searches the saved file
    // for that word to show that nothing of this text survived the new save.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"rss\" BaseURL=\"" + source +
           "\"><TreeNode Title=\"old\"/></Tree>";
}

// Items are numbered from 0, so the first title is the prefix followed by 0: Rss(3) gives entry0,
// entry1 and entry2. The prefix goes in unescaped and must hold no markup. Rss(0) would give a
// channel without items.
std::string Rss(int items, const std::string& prefix = "entry") {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>";
    for (int i = 0; i < items; ++i) {
        text += "<item><title>" + prefix + std::to_string(i) + "</title><link>http://e.test/" +
                std::to_string(i) + "</link></item>";
    }
    return text + "</channel></rss>";
}

// The header claims utf-8 whatever the body declares. The gb2312 case below relies on that: its
// feed names another encoding than the header, and the feed's own declaration has to win.
Reply Xml(std::string body) { return Reply{200, "text/xml; charset=utf-8", std::move(body)}; }

// GoogleTest builds a new fixture for each test, so the folder, the server and its request counts
// start afresh. The fetch limits do not: they live outside the fixture and have to be put back by
// hand.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // DefaultFetchLimits() gives access to shared state that several tests overwrite. The
        // values are copied before the test body runs and restored in TearDown, which also runs
        // after a fatal assertion, so no later test inherits a tiny size cap or time-out.
        limits = dom::DefaultFetchLimits();
        localFile = dir.File("rss/f.xml");
    }
    void TearDown() override { dom::DefaultFetchLimits() = limits; }

    // A task for `url` whose local file holds an older copy of that source.
    feeds::DownloadJob FeedTask(const std::string& url) {
        feeds::DownloadJob task;
        task.feedUrl = url;
        task.localFile = localFile;
        // Each call rewrites both the file and this member, so a comparison of Saved() with
        // oldCopy refers to the most recent task. Loops depend on this: every round starts from an
        // old copy, not from what the round before saved.
        oldCopy = OldCopy(url);
        dir.Write("rss/f.xml", oldCopy);
        return task;
    }
    feeds::DownloadJob TreeTask(const std::string& url) {
        // Going through FeedTask puts the old copy in place here too. The address then moves from
        // feedUrl to source, and feedUrl is cleared explicitly because a moved-from string has no
        // specified content.
        feeds::DownloadJob task = FeedTask(url);
        task.source = std::move(task.feedUrl);
        task.feedUrl.clear();
        return task;
    }
    // Reads the fixture's path, not the task's. A test that points its task elsewhere can
    // therefore still check that this file was left alone.
    std::string Saved() const { return testsupport::ReadFile(localFile); }
    dom::Document SavedDocument() const {
        dom::Document doc = dom::Document::Create();
        // A function that returns a value cannot use ASSERT_TRUE, so a file that does not load is
        // recorded as a failure while the test goes on with the document as it is.
        EXPECT_TRUE(doc.Load(localFile)) << doc.GetParseError().reason;
        return doc;
    }

    testsupport::TempDir dir;
    // Must stay below dir: members are initialised in declaration order, and this one needs the
    // folder's path.
    testsupport::DataFolder dataFolder{dir.Path()};
    LocalHttpServer server;
    std::string localFile;
    std::string oldCopy;
    dom::FetchLimits limits;
};

TEST_F(DownloadTest, FeedIsConvertedAndSavedOverTheOldCopy) {
    server.Route("/feed", Xml(Rss(3)));
    feeds::DownloadJob task = FeedTask(server.Url("/feed"));
    EXPECT_EQ(feeds::DownloadAndConvert(task), 1);
    EXPECT_EQ(task.errorText, "");
    const dom::Document doc = SavedDocument();
    const dom::Node root = doc.DocumentElement();
    EXPECT_EQ(root.GetAttribute("Type"), "rss");
    EXPECT_EQ(root.GetAttribute("BaseURL"), server.Url("/feed"));
    EXPECT_EQ(root.FirstChild().GetAttribute("Title"), "entry0");
    EXPECT_EQ(Saved().find("old"), std::string::npos);
}

TEST_F(DownloadTest, EncodedRepliesAreDecodedFirst) {
    // 200 items of more than 60 bytes each come to over 12,000 bytes, so the chunked reply arrives
    // in many pieces, and a boundary can fall inside a three-byte Chinese character.
    const std::string feed = Rss(200, "条目");
    const struct {
        const char* what;
        Reply reply;
    } cases[] = {
        {"chunked", Reply::Chunked(feed, 100, "text/xml")},
        {"gzip", Reply::Gzip(feed)},
        {"gb2312 declared by the feed",
         Xml("<?xml version=\"1.0\" encoding=\"gb2312\"?><rss><channel><item><title>\xD6\xD0\xCE\xC4"
             "</title></item></channel></rss>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.Route("/feed", c.reply);
        // The old copy is written again in each round. Without that, the gzip case could pass on
        // the file saved by the chunked case, since both expect the same first title.
        feeds::DownloadJob task = FeedTask(server.Url("/feed"));
        feeds::DownloadAndConvert(task);
        EXPECT_EQ(task.errorText, "");
        const dom::Node first = SavedDocument().DocumentElement().FirstChild();
        ASSERT_TRUE(first);
        // One check serves all three cases: the chunked and gzip feeds start with 条目0, while the
        // gb2312 bytes D6 D0 CE C4 decode to 中文.
        EXPECT_TRUE(first.GetAttribute("Title") == "条目0" || first.GetAttribute("Title") == "中文")
            << first.GetAttribute("Title");
    }
}

TEST_F(DownloadTest, RedirectsAreFollowedUpToTheLimit) {
    server.Route("/feed", Xml(Rss(1)));
    // The two hops use both forms of target, a bare path here and a full URL in the next line. The
    // chain is /r2, then /r1, then /feed.
    server.Redirect("/r1", "/feed", 301);
    server.Redirect("/r2", server.Url("/r1"), 302);
    feeds::DownloadJob task = FeedTask(server.Url("/r2"));
    feeds::DownloadAndConvert(task);
    EXPECT_EQ(task.errorText, "");
    EXPECT_EQ(server.RequestCount("/feed"), 1u);
    // The document keeps the address it was asked for.
    EXPECT_EQ(SavedDocument().DocumentElement().GetAttribute("BaseURL"), server.Url("/r2"));

    // Three redirects allow four requests at most, the first one and three followed, which is the
    // bound checked on /loop below.
    dom::DefaultFetchLimits().maxRedirects = 3;
    server.Redirect("/loop", "/loop");
    feeds::DownloadJob looping = FeedTask(server.Url("/loop"));
    // This path holds no earlier copy, unlike the one FeedTask has just written.
    looping.localFile = dir.File("rss/loop.xml");
    EXPECT_EQ(feeds::DownloadAndConvert(looping), 0);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this prefix. The digits after 0x are left open here.
    EXPECT_EQ(looping.errorText.rfind("加载错误:错误代码 0x", 0), 0u) << looping.errorText;
    EXPECT_LE(server.RequestCount("/loop"), 4u);
}

// A row of the failure table. The path ":closed" is no path on the server but a marker that the
// loop replaces with an address where nothing listens. An empty codeText checks only the fixed
// beginning of the message.
struct FailureCase {
    const char* what;
    std::string path;
    std::string codeText;  // the start of the hex code expected in the message, if any
};

TEST_F(DownloadTest, FailuresBecomeTheErrorTextAndKeepTheOldCopy) {
    // Rss(400) is over 24,000 bytes, far above this cap, while Rss(1) stays well below it. The cap
    // holds for the decoded size as well, as the gzip case shows.
    dom::DefaultFetchLimits().maxBytes = 4000;
    dom::DefaultFetchLimits().lowSpeedSeconds = 1;
    dom::DefaultFetchLimits().totalTimeoutSeconds = 5;
    server.Route("/404", Reply{404, "text/html", "<html><body>gone</body></html>"});
    server.Route("/500", Reply{500, "text/xml", Rss(1)});
    server.Route("/big", Xml(Rss(400)));
    server.Route("/bigchunked", Reply::Chunked(Rss(400), 512, "text/xml"));
    server.Route("/biggzip", Reply::Gzip(Rss(400)));
    // Feeds that are merely broken are repaired (see the conversion tests);
    // text with no element at all cannot be.
    server.Route("/broken", Xml("\x01 this is no XML at all"));
    server.Route("/portal", Xml("<?xml version=\"1.0\"?><html><body>请登录</body></html>"));
    server.Route("/empty", Xml(""));
    // The target exists and is well-formed when the request is made, because FeedTask writes it
    // before each download. A failure therefore comes from refusing the protocol, not from a
    // missing or broken file.
    server.Redirect("/tofile", "file://" + localFile);
    server.Redirect("/toftp", "ftp://127.0.0.1/x");
    const FailureCase cases[] = {
        {"a 404 page is no feed", "/404", "800C0007"},
        {"a server error", "/500", "800C0007"},
        {"over the size cap", "/big", "C00CEFF2"},
        {"over the size cap, chunked", "/bigchunked", "C00CEFF2"},
        {"over the size cap once decoded", "/biggzip", "C00CEFF2"},
        {"not well-formed", "/broken", "C00CE"},
        {"well-formed, but a login page and no feed", "/portal", "C00CEFF4"},
        {"an empty reply", "/empty", "C00CE"},
        {"a redirect to a file URL", "/tofile", ""},
        {"a redirect to another protocol", "/toftp", ""},
        {"nobody listening", ":closed", "800C0005"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string url = c.path == ":closed" ? "http://127.0.0.1:1/feed" : server.Url(c.path);
        feeds::DownloadJob task = FeedTask(url);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(feeds::DownloadAndConvert(task), 0);
        // The bound is four times the total time-out of 5 seconds set above, which leaves room for
        // a slow machine but still catches a hang.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(task.errorText.rfind("加载错误:错误代码 0x" + c.codeText, 0), 0u) << task.errorText;
        // A feed-only item has no source: the message ends with the reason.
        EXPECT_NE(task.errorText.find("原因:"), std::string::npos);
        EXPECT_EQ(Saved(), oldCopy);
    }
}

TEST_F(DownloadTest, StallingServerEndsInAnErrorWithinTheStallTime) {
    dom::DefaultFetchLimits().lowSpeedSeconds = 1;
    // The total time-out is set to twice the 30 seconds allowed below, so the run can pass only if
    // the one-second low-speed limit ends it.
    dom::DefaultFetchLimits().totalTimeoutSeconds = 60;
    server.Route("/stall", Reply::Stall(200));
    feeds::DownloadJob task = FeedTask(server.Url("/stall"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(feeds::DownloadAndConvert(task), 0);
    // libcurl measures speed over a few seconds, so the stall shows after them,
    // long before the total time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // A stalled transfer carries the same code as the "nobody listening" case in the table above.
    EXPECT_EQ(task.errorText.rfind("加载错误:错误代码 0x800C0005", 0), 0u) << task.errorText;
    EXPECT_EQ(Saved(), oldCopy);
}

TEST_F(DownloadTest, TreeDocumentErrorEndsWithItsSource) {
    server.Route("/404", Reply{404, "text/plain", "no"});
    feeds::DownloadJob task = TreeTask(server.Url("/404"));
    feeds::DownloadAndConvert(task);
    // Line and column are 0 because the failure is an HTTP status and not a position in a
    // document.
    EXPECT_EQ(task.errorText.rfind("加载错误:错误代码 0x800C0007 行:0,列:0,原因:", 0), 0u)
        << task.errorText;
    // The address is appended because this task has source set. A task with only feedUrl ends its
    // message with the reason.
    EXPECT_TRUE(task.errorText.ends_with(server.Url("/404"))) << task.errorText;
    EXPECT_EQ(Saved(), oldCopy);
}

TEST_F(DownloadTest, LocalLocationsAreNeverRead) {
    // The file exists and holds a well-formed feed, so reading it would succeed. The error can
    // only come from refusing the location.
    const std::string secret = dir.Write("secret.xml", "<rss><item><title>secret</title></item></rss>");
    // The same file as a URL, as a plain path and with an upper-case scheme, so a check that
    // compares the scheme case-sensitively would not pass.
    const char* kinds[] = {"file://", "", "FILE://"};
    for (const char* prefix : kinds) {
        for (bool asFeed : {true, false}) {
            const std::string location = prefix + secret;
            SCOPED_TRACE(location + (asFeed ? " as a feed" : " as a tree document"));
            feeds::DownloadJob task = asFeed ? FeedTask(location) : TreeTask(location);
            EXPECT_EQ(feeds::DownloadAndConvert(task), 0);
            EXPECT_EQ(task.errorText.rfind("加载错误:错误代码 0x800C000D", 0), 0u) << task.errorText;
            EXPECT_EQ(Saved(), oldCopy);
        }
    }
    // Other protocols and nothing at all fare the same.
    for (const char* location : {"ftp://127.0.0.1/feed", "gopher://127.0.0.1/", "", "relative.xml"}) {
        SCOPED_TRACE(location);
        feeds::DownloadJob task = FeedTask(location);
        EXPECT_EQ(feeds::DownloadAndConvert(task), 0);
        // Only the presence of an error is checked for these locations, not its code.
        EXPECT_NE(task.errorText, "");
    }
}

TEST_F(DownloadTest, CommandLineMayConvertALocalFile) {
    const std::string feed = dir.Write("in/feed.xml", Rss(2));
    for (const std::string& location : {feed, "file://" + feed}) {
        // The copy records a local source by its file URL, however it was named.
        feeds::DownloadJob task = FeedTask("file://" + feed);
        task.feedUrl = location;
        feeds::DownloadOptions options;
        // Local sources have to be allowed explicitly: the calls without options in
        // LocalLocationsAreNeverRead refuse both of these forms.
        options.allowLocalSources = true;
        EXPECT_EQ(feeds::DownloadAndConvert(task, options), 1);
        EXPECT_EQ(task.errorText, "");
        EXPECT_EQ(SavedDocument().DocumentElement().GetAttribute("BaseURL"), "file://" + feed);
    }
}

TEST_F(DownloadTest, RemoteTreeDocumentIsStampedAndMayNameOnlyWebLocations) {
    server.Route("/tree.xml",
                 Xml("<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\" BaseURL=\"http://x/\">"
                     "<TreeNode Title=\"ok\" Href=\"http://a.test/\" NodeSrc=\"sub.xml\"/>"
                     "<TreeNode Title=\"local\" NodeSrc=\"file:///etc/passwd\" Href=\"javascript:alert(1)\"/>"
                     "<TreeNode Title=\"feed\" Rss=\"/etc/feed.xml\"/></Tree>"));
    feeds::DownloadJob task = TreeTask(server.Url("/tree.xml"));
    EXPECT_EQ(feeds::DownloadAndConvert(task), 1);
    EXPECT_EQ(task.errorText, "");
    const dom::Document doc = SavedDocument();
    const dom::Node root = doc.DocumentElement();
    EXPECT_EQ(root.GetAttribute("Type"), "url");
    EXPECT_EQ(root.GetAttribute("BaseURL"), server.Url("/tree.xml"));
    const dom::Node ok = root.FirstChild();
    EXPECT_EQ(ok.GetAttribute("Href"), "http://a.test/");
    // A relative NodeSrc is kept as it is, whereas the absolute path in the third item's Rss is
    // dropped.
    EXPECT_EQ(ok.GetAttribute("NodeSrc"), "sub.xml");
    const dom::Node local = ok.NextSibling();
    // Comparing the whole list of names shows that the file: and javascript: attributes are
    // removed, not just emptied. The item itself stays with its title.
    EXPECT_EQ(local.AttributeNames(), std::vector<std::string>{"Title"});
    const dom::Node feed = local.NextSibling();
    EXPECT_EQ(feed.AttributeNames(), std::vector<std::string>{"Title"});
}

TEST_F(DownloadTest, SaveFailureNamesTheFile) {
    server.Route("/feed", Xml(Rss(1)));
    feeds::DownloadJob task = FeedTask(server.Url("/feed"));
    task.localFile = dir.File("no/such/folder/f.xml");
    // The result is 1 although nothing was saved: it covers fetching and converting, and a failed
    // save shows only in errorText. Three folder levels are missing here; MissingCopyFolderIsMade
    // lacks a single one, which is created.
    EXPECT_EQ(feeds::DownloadAndConvert(task), 1);
    EXPECT_EQ(task.errorText, "保存发生错误，请检查文件路径有否有效！" + task.localFile);
}

TEST_F(DownloadTest, MissingCopyFolderIsMade) {
    server.Route("/feed", Xml(Rss(1)));
    feeds::DownloadJob task = FeedTask(server.Url("/feed"));
    task.localFile = dir.File("url/new.xml");
    EXPECT_EQ(feeds::DownloadAndConvert(task), 1);
    EXPECT_EQ(task.errorText, "");
    EXPECT_FALSE(testsupport::ReadFile(task.localFile).empty());
}

TEST_F(DownloadTest, NoLocalFileMeansNothingIsSaved) {
    server.Route("/feed", Xml(Rss(1)));
    feeds::DownloadJob task = FeedTask(server.Url("/feed"));
    task.localFile.clear();
    EXPECT_EQ(feeds::DownloadAndConvert(task), 1);
    EXPECT_EQ(task.errorText, "");
    // An empty localFile does not fall back to another path: the copy that FeedTask wrote is
    // unchanged.
    EXPECT_EQ(Saved(), oldCopy);
}

}  // namespace
