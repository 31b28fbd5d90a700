// A feed's relative links, downloaded from a real server on 127.0.0.1: the
// reply's Content-Location header, absolute or relative to where redirects
// ended, is where they start from; the copy still names the feed's address.

#include <gtest/gtest.h>

#include <string>

#include "feeds/DownloadAndConvert.h"
#include "feeds/DownloadJob.h"
#include "support/DataFolder.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::Reply;

// Serves one feed, whose only link is the relative a.html, under paths that differ in their
// Content-Location header and redirects, then downloads and converts each into a file. The saved
// tree's first entry shows which base the link was joined to, and its root shows which address the
// copy names.
const char* const kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>T</title>"
    "<item><title>a</title><link>a.html</link></item></channel></rss>";

Reply FeedWithLocation(const std::string& location) {
    Reply reply{200, "application/rss+xml", kFeed};
    // An empty location leaves the header out instead of sending it blank.
    if (!location.empty()) reply.headers.push_back({"Content-Location", location});
    return reply;
}

TEST(DownloadedFeedLinks, ContentLocationIsTheirBase) {
    testsupport::TempDir dir;
    testsupport::DataFolder dataFolder(dir.Path());
    LocalHttpServer server;
    server.Route("/absolute", FeedWithLocation("http://example.com/news/feed.xml"));
    server.Route("/relative", FeedWithLocation("/archive/2024/feed.xml"));
    server.Route("/none", FeedWithLocation(""));
    server.Route("/moved", Reply::Redirect("/new/place"));
    // The base is found in two steps: /moved ends at /new/place, so sub/feed.xml means
    // /new/sub/feed.xml, and a.html becomes /new/sub/a.html.
    server.Route("/new/place", FeedWithLocation("sub/feed.xml"));
    struct Case {
        const char* path;
        std::string link;
    };
    const Case cases[] = {
        {"/absolute", "http://example.com/news/a.html"},
        {"/relative", server.Url("/archive/2024/a.html")},
        {"/none", server.Url("/a.html")},
        {"/moved", server.Url("/new/sub/a.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        feeds::DownloadJob task;
        task.feedUrl = server.Url(c.path);
        // The path brings its own slash, so /none is saved as rss/none.xml and no case reads
        // another's copy.
        task.localFile = dir.Write(std::string("rss") + c.path + ".xml", "");
        ASSERT_EQ(feeds::DownloadAndConvert(task), 1) << task.errorText;
        dom::Document doc = dom::Document::Create();
        ASSERT_TRUE(doc.Load(task.localFile)) << doc.GetParseError().reason;
        const dom::Node root = doc.DocumentElement();
        EXPECT_EQ(root.FirstChild().GetAttribute("Href"), c.link);
        // For /moved this is still the address asked for, not /new/place.
        EXPECT_EQ(root.GetAttribute("BaseURL"), server.Url(c.path));
    }
}

}  // namespace
