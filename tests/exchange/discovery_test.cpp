// Finding the feed behind an address, over pages and feeds served on
// 127.0.0.1: announced feeds, relative links, none announced.

#include <gtest/gtest.h>

#include "exchange/FeedDiscovery.h"
#include "exchange/FeedLookup.h"
#include "support/FeedTexts.h"
#include "support/LocalHttpServer.h"

namespace {

using testsupport::ChannelRss;
using testsupport::Reply;

// Tests how a typed address becomes a list of feeds, from the whole lookup down to its helpers.
// The Discovery fixture serves pages and feeds from a local server, and its two tests pass
// addresses through LookUpFeeds: one compares the resulting addresses, the other the error text.
// The other tests call AnnouncedFeeds, PageTitle, WithTypedScheme and IdentifyFeed on strings,
// with no server. The Atom, JSON and page texts below are used by both sides, so changing one
// affects the lookup tests as well as the identity test.
const char* const kAtom =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
    "<title>原子频道</title><link rel=\"self\" href=\"http://e.test/atom\"/>"
    "<link href=\"http://e.test/\"/><entry><title>一</title></entry></feed>";

// The empty items array does not stop this from being recognised as a feed; the identity test sets
// it against {"version": 1}, which is not one.
const char* const kJsonFeed =
    "{\"version\": \"https://jsonfeed.org/version/1.1\", \"title\": \"JSON 频道\", "
    "\"home_page_url\": \"https://e.test/json/\", \"items\": []}";

// A page that announces three feeds (one twice, one by a relative address,
// one by a root-relative one) among links that are not feeds.
const char* const kPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>某博客</title>"
    "<link rel=\"stylesheet\" href=\"/style.css\">"
    "<link rel=\"alternate\" hreflang=\"en\" href=\"/en/\">"
    "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"文章\" href=\"feeds/posts.xml\">"
    "<link rel=\"Alternate\" type=\"application/atom+xml\" href=\"/atom\">"
    "<link rel=\"alternate\" type=\"application/feed+json\" title=\"JSON\" href=\"/feed.json\">"
    "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"feeds/posts.xml\">"
    "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"javascript:alert(1)\">"
    "</head><body><p>正文</p></body></html>";

// GoogleTest builds a new fixture object for each TEST_F, so both tests start with their own
// server, routes and request counts, and a route removed in one is still there in the other.
class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash matters: against /blog/ the page's relative feeds/posts.xml resolves
        // to /blog/feeds/posts.xml, but against /blog it would become /feeds/posts.xml.
        server.Route("/blog/", Reply{200, "text/html; charset=utf-8", kPage});
        server.Route("/blog/feeds/posts.xml",
                     Reply{200, "application/rss+xml", ChannelRss("文章频道", "http://e.test/")});
        server.Route("/atom", Reply{200, "application/atom+xml", kAtom});
        server.Route("/feed.json", Reply{200, "application/feed+json", kJsonFeed});
        server.Route("/plain/",
                     Reply{200, "text/html", "<html><head><title>无</title></head></html>"});
        server.Route("/feed", Reply{200, "text/xml", ChannelRss("常规位置", "http://e.test/")});
        // XML does not predefine &mdash;, so a strict parser rejects this body. The lookup must
        // still answer with this address instead of falling back to /feed.
        server.Route("/broken.xml", Reply{200, "application/rss+xml",
                                          "<rss version=\"2.0\"><channel><title>坏了的</title>"
                                          "<item><title>A &mdash; B</title></item></channel></rss>"});
    }
    testsupport::LocalHttpServer server;
};

// Of the blog page's seven links three remain, in page order: the stylesheet and the untyped
// language link are not feeds, the second posts.xml is a duplicate, and the javascript: address is
// not on the web. The value of rel matches in either case, as "Alternate" shows.
TEST_F(Discovery, AddressesLeadToTheirFeeds) {
    const std::string blog = server.Url("/blog/");
    const struct {
        const char* name;
        std::string address;
        std::vector<std::string> urls;
    } cases[] = {
        {"announced, resolved, each once, web only",
         blog,
         {server.Url("/blog/feeds/posts.xml"), server.Url("/atom"), server.Url("/feed.json")}},
        {"a feed itself", server.Url("/atom"), {server.Url("/atom")}},
        {"a local server typed without a scheme, as the address box reads it",
         "127.0.0.1:" + std::to_string(server.Port()) + "/atom",
         {server.Url("/atom")}},
        {"none announced: the usual place", server.Url("/plain/"), {server.Url("/feed")}},
        {"a feed that is not well-formed is itself, not the site's usual place",
         server.Url("/broken.xml"), {server.Url("/broken.xml")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const exchange::FeedLookup lookup =
            exchange::LookUpFeeds(c.address, dom::DefaultFetchLimits());
        std::vector<std::string> urls;
        for (const auto& choice : lookup.choices) urls.push_back(choice.url);
        // Comparing whole vectors makes order and duplicates count, not just membership.
        EXPECT_EQ(urls, c.urls) << lookup.error;
    }
    // The usual places are asked only when the page announces nothing.
    EXPECT_EQ(server.RequestCount("/feed"), 1u);
}

TEST_F(Discovery, NothingToSubscribeToSaysWhy) {
    // With this route in place the /plain/ row would find a feed and have no error to report.
    server.RemoveRoute("/feed");
    const struct {
        const char* name;
        std::string address;
        const char* reasonPart;
    } cases[] = {
        {"no feed anywhere", server.Url("/plain/"), "没有提供新闻源"},
        {"not found", server.Url("/gone"), "无法打开"},
        {"not a web address", "file:///etc/passwd", "只能订阅 http 或 https"},
        {"a bookmarklet", "javascript:alert(1)", "只能订阅 http 或 https"},
        {"a local server typed without a scheme, where nothing listens", "localhost:1/feed",
         "无法打开 http://localhost:1/feed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const exchange::FeedLookup lookup =
            exchange::LookUpFeeds(c.address, dom::DefaultFetchLimits());
        EXPECT_TRUE(lookup.choices.empty());
        EXPECT_NE(lookup.error.find(c.reasonPart), std::string::npos) << lookup.error;
    }
}

// A page is read for its head only: every feed it announces however many,
// its <base>, its title; links hidden deep in the body are no announcement,
// and a page of elements nested without end is read to where it stops.
TEST(AnnouncedFeeds, ManyLinksABaseAndElementsNestedWithoutEnd) {
    std::string page = "<html><head><title> 很多源 </title><base href=\"https://e.test/feeds/\">";
    // The 3000 links hold 2000 distinct addresses: i = 2000 announces 0.xml again, titled "源
    // 2000". The first announcement is kept, so the front entry still reads "源 0" and the back one
    // is 1999.xml.
    for (int i = 0; i < 3000; ++i) {
        page += "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"" +
                std::to_string(i % 2000) + ".xml\" title=\"源 " + std::to_string(i) + "\">";
    }
    page += "</head><body>";
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<div>";
    page += deep + "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/deep.xml\">";
    for (int i = 0; i < 100000; ++i) page += "<span>";
    page += "</body></html>";

    const std::vector<exchange::FeedLink> feeds =
        exchange::AnnouncedFeeds(page, "https://e.test/page");
    ASSERT_EQ(feeds.size(), 2000u);
    EXPECT_EQ(feeds.front().url, "https://e.test/feeds/0.xml");
    EXPECT_EQ(feeds.front().title, "源 0");
    EXPECT_EQ(feeds.back().url, "https://e.test/feeds/1999.xml");
    EXPECT_EQ(exchange::PageTitle(page), "很多源");
}

// What people type: a site's name means its https address; a machine of
// their own (localhost, an IP address) usually serves plain http.
TEST(FeedAddress, TypedWithoutASchemeReadsAsTheAddressBoxReadsIt) {
    // Both localhost:8080/rss and javascript:alert(1) have a colon after a word, yet only the
    // first gets a scheme, so a port has to be told from a scheme. 1.2.3.4.example.com begins like
    // an IPv4 address but is a name, hence https. The host keeps its letter case as typed.
    const struct {
        const char* typed;
        const char* url;
    } cases[] = {
        {"sspai.com/feed", "https://sspai.com/feed"},
        {"Example.COM", "https://Example.COM"},
        {"localhost:8080/rss", "http://localhost:8080/rss"},
        {"LOCALHOST/rss", "http://LOCALHOST/rss"},
        {"192.168.1.5/feed.xml", "http://192.168.1.5/feed.xml"},
        {"127.0.0.1:1/feed?x=1", "http://127.0.0.1:1/feed?x=1"},
        {"[::1]:8080/feed", "http://[::1]:8080/feed"},
        {"1.2.3.4.example.com/feed", "https://1.2.3.4.example.com/feed"},
        {"http://sspai.com/feed", "http://sspai.com/feed"},
        {"javascript:alert(1)", "javascript:alert(1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(exchange::WithTypedScheme(c.typed), c.url);
    }
}

TEST(FeedIdentity, TitlesAndSitesOfEachFormat) {
    const struct {
        const char* name;
        std::string bytes;
        bool isFeed;
        const char* title;
        // Empty when the feed names no site, or names one that is not a web address.
        const char* site;
    } cases[] = {
        {"rss", ChannelRss("频道", "https://e.test/"), true, "频道", "https://e.test/"},
        {"rdf",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns=\"http://purl.org/rss/1.0/\"><channel><title>RDF</title><link>http://e.test/r</"
         "link>"
         "</channel></rdf:RDF>",
         true, "RDF", "http://e.test/r"},
        {"atom", kAtom, true, "原子频道", "http://e.test/"},
        {"json feed", kJsonFeed, true, "JSON 频道", "https://e.test/json/"},
        {"site not on the web", ChannelRss("x", "javascript:alert(1)"), true, "x", ""},
        // Feeds every reader reads although they are not well-formed XML.
        {"an HTML entity in the feed",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>"
         "<title>咖啡馆</title><link>https://e.test/</link><item><title>Caf&eacute;</title>"
         "</item></channel></rss>",
         true, "咖啡馆", "https://e.test/"},
        {"a raw ampersand in an entry",
         "<rss version=\"2.0\"><channel><title>猫和老鼠</title><item><title>Tom & Jerry"
         "</title></item></channel></rss>",
         true, "猫和老鼠", ""},
        // Undeclared GBK: the title cannot be read without guessing; the feed
        // is still a feed.
        {"a broken feed in an undeclared encoding",
         "<rss version=\"2.0\"><channel><title>\xD6\xD0\xCE\xC4</title><item><title>&nbsp;"
         "</title></item></channel></rss>",
         true, "", ""},
        // Read by the converter, as the feed's copy would be.
        {"a server's warning before the declaration",
         "<br />\n<b>Warning</b>:  Cannot modify header information in <b>feed.php</b><br />\n"
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
         "<title>警告之后</title><link>https://e.test/w</link><item><title>一</title></item>"
         "</channel></rss>",
         true, "警告之后", "https://e.test/w"},
        {"an Atom feed with a prefixed root",
         "<a:feed xmlns:a=\"http://www.w3.org/2005/Atom\"><a:title>前缀</a:title>"
         "<a:link href=\"https://e.test/p\"/><a:entry><a:title>一</a:title></a:entry></a:feed>",
         true, "前缀", "https://e.test/p"},
        {"html page", kPage, false, "", ""},
        {"other json", "{\"version\": 1}", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes alone decide, without address or content type; a page that announces feeds is
        // not a feed itself.
        const exchange::FeedIdentity identity = exchange::IdentifyFeed(c.bytes);
        EXPECT_EQ(identity.isFeed, c.isFeed);
        EXPECT_EQ(identity.title, c.title);
        EXPECT_EQ(identity.site, c.site);
    }
}

}  // namespace
