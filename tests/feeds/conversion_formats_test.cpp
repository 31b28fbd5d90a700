// Every feed format a user meets, through the converter's bytes-in entry
// point: RSS with the fields feeds put where the old rules look for nothing,
// Atom 1.0 and 0.3, JSON Feed, and documents that are no feed at all.

#include <gtest/gtest.h>

#include <string>

#include "feeds/ConversionSupport.h"

namespace {

using conversiontest::Convert;
using conversiontest::Entries;
using conversiontest::Load;
using conversiontest::Rss2;

// Runs whole feeds through the converter, format by format, and checks the entries, the channel
// details on the root, and the refusals. The RSS, Atom 1.0 and JSON entry tests are tables of this
// type, mostly handed to ExpectEntries(), which compares the complete description of the result as
// one string. Tests that need the root element, the error text or the returned first entry call
// the converter themselves and inspect the ConvertedFeed. The feed URL matters throughout, because
// relative links are resolved against it.
struct FormatCase {
    const char* what;
    std::string feed;
    std::string expected;  // Describe() of the converted document
};

// Takes a half-open range, so tables of different lengths can share it through std::begin and
// std::end. One URL serves the whole table; a case with relative links must expect addresses built
// from that URL.
void ExpectEntries(const FormatCase* begin, const FormatCase* end, const std::string& url) {
    for (const FormatCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->what);
        EXPECT_EQ(Entries(c->feed, url), c->expected);
    }
}

// These declarations are passed to Rss2With() by the tables' cases that use the prefix. A prefix
// that is not bound would make the feed malformed in namespace terms and test something else.
constexpr const char* kContentNs = "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"";
constexpr const char* kDcNs = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

// Serves cases that need extra namespaces on the root; those without any use Rss2(). Both
// arguments are inserted as they are, so the items must already be escaped.
std::string Rss2With(const std::string& namespaces, const std::string& items) {
    return "<rss version=\"2.0\" " + namespaces + "><channel><title>T</title>" + items +
           "</channel></rss>";
}

// Covers where a title, date, link or description may come from in RSS, and which source wins when
// several are present.
TEST(ConvertRss, FieldsFromWhereFeedsPutThem) {
    const FormatCase cases[] = {
        {"dc:date gives the date only where there is no pubDate",
         Rss2With(kDcNs,
                  "<item><title>a</title><dc:date>2024-05-01T10:00:00Z</dc:date></item>"
                  "<item><pubDate>Wed, 01 May 2024</pubDate><dc:date>2024-05-01</dc:date></item>"),
         "TreeNode[Title=a Date=2024-05-01T10:00:00Z]\nTreeNode[Date=Wed, 01 May 2024]\n"},
        {"content:encoded: the fuller text first, the description kept beside it",
         Rss2With(kContentNs,
                  "<item><content:encoded><![CDATA[<p>full</p>]]></content:encoded></item>"
                  "<item><description>short</description><content:encoded>long</content:encoded></"
                  "item>"),
         "TreeNode[{Desc:<p>full</p>}]\nTreeNode[{Desc:short}{Desc:long}]\n"},
        {"a permalink guid gives the link only where there is none",
         Rss2("<item><title>g</title><guid>http://e.test/p/1</guid></item>"
              "<item><guid isPermaLink=\"false\">http://e.test/p/2</guid></item>"
              "<item><guid>tag:e.test,2024:3</guid></item>"
              "<item><link>http://e.test/l</link><guid>http://e.test/g</guid></item>"),
         "TreeNode[Title=g "
         "Href=http://e.test/p/1]\nTreeNode[]\nTreeNode[]\nTreeNode[Href=http://e.test/l]\n"},
        {"links are trimmed and resolved against the feed's URL",
         Rss2("<item><link>\n   http://e.test/a   \n</link></item><item><link>/root/b</link></item>"
              "<item><link>c.html</link></item><item><link>//other.test/d</link></item>"),
         "TreeNode[Href=http://e.test/a]\nTreeNode[Href=http://feeds.test/root/b]\n"
         "TreeNode[Href=http://feeds.test/c.html]\nTreeNode[Href=http://other.test/d]\n"},
        {"xml:base on the channel and on the link itself",
         "<rss version=\"2.0\"><channel "
         "xml:base=\"https://base.test/news/\"><item><link>x.html</link></item>"
         "<item><link xml:base=\"/other/\">y.html</link></item></channel></rss>",
         "TreeNode[Href=https://base.test/news/x.html]\nTreeNode[Href=https://base.test/other/"
         "y.html]\n"},
        {"an HTML entity under the Netscape DOCTYPE is its character",
         "<?xml version=\"1.0\"?><!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS "
         "0.91//EN\" "
         "\"http://my.netscape.com/publish/formats/rss-0.91.dtd\"><rss version=\"0.91\"><channel>"
         "<item><title>Und tsch&uuml;ss &amp; bis bald&hellip;</title></item></channel></rss>",
         "TreeNode[Title=Und tschüss & bis bald…]\n"},
        {"blank text between elements in a description is layout; alone it is content",
         Rss2("<item><description>\n  <p>x</p>\n</description><title> </title></item>"),
         "TreeNode[Title= {Desc:<p>x</p>}]\n"},
    };
    ExpectEntries(std::begin(cases), std::end(cases), "http://feeds.test/rss");
}

// A link with another scheme costs the entry its Href but not the entry itself, so a node is still
// expected for each item.
TEST(ConvertRss, EntryLinksMustBeOnTheWeb) {
    const FormatCase cases[] = {
        {"file", Rss2("<item><title>t</title><link>file:///etc/passwd</link></item>"),
         "TreeNode[Title=t]\n"},
        {"javascript", Rss2("<item><link>javascript:alert(1)</link></item>"), "TreeNode[]\n"},
        {"data", Rss2("<item><link>data:text/html,&lt;script&gt;x&lt;/script&gt;</link></item>"),
         "TreeNode[]\n"},
        {"javascript with blanks and case", Rss2("<item><link>  JavaScript:x</link></item>"),
         "TreeNode[]\n"},
        {"a bad link gives way to a permalink guid",
         Rss2("<item><link>javascript:x</link><guid>https://e.test/ok</guid></item>"),
         "TreeNode[Href=https://e.test/ok]\n"},
        {"relative to a local feed is local too", Rss2("<item><link>x.html</link></item>"),
         "TreeNode[]\n"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Entries(c.feed, "file:///home/u/feed.xml"), c.expected);
    }
}

// Leaves the feed element open, so each case that starts with it must end in </feed>. The xml:base
// case writes its own root because it needs an attribute there.
constexpr const char* kAtomHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">";

// Expected entries follow feed order, while the choice of link, date and first description does
// not depend on which element comes first within an entry.
TEST(ConvertAtom, Atom10EntriesInFeedOrder) {
    // In the first case a link without rel counts as alternate and beats the earlier self link,
    // published beats the earlier updated, and content precedes summary although both are two
    // characters long. With no alternate at all, the first link is taken, even an enclosure. An
    // html title is decoded twice: the XML gives "A &amp; B <i>c</i>", and reading that as HTML
    // gives "A & B c". Content with a src attribute yields no description.
    const FormatCase cases[] = {
        {"title, alternate link, published date; content and summary of one length",
         std::string(kAtomHead) +
             "<title>Site</title><entry><title>One</title><link rel=\"self\" "
             "href=\"http://a.test/self\"/>"
             "<link href=\"http://a.test/1\"/><updated>2024-02-02T00:00:00Z</updated>"
             "<published>2024-01-01T00:00:00Z</published><summary>s1</summary><content>c1</"
             "content></entry>"
             "<entry><title>Two</title><link rel=\"alternate\" href=\"/2\"/></entry></feed>",
         "TreeNode[Title=One Href=http://a.test/1 Date=2024-01-01T00:00:00Z{Desc:c1}{Desc:s1}]\n"
         "TreeNode[Title=Two Href=http://feeds.test/2]\n"},
        {"no alternate link: the first link; updated as the date; content as the description",
         std::string(kAtomHead) +
             "<entry><link rel=\"enclosure\" href=\"http://a.test/m.mp3\"/><link rel=\"related\" "
             "href=\"http://a.test/r\"/><updated>2024-03-03</updated><content "
             "type=\"html\">&lt;b&gt;x&lt;/b&gt;"
             "</content></entry></feed>",
         "TreeNode[Href=http://a.test/m.mp3 Date=2024-03-03{Desc:<b>x</b>}]\n"},
        {"titles of every type become text",
         std::string(kAtomHead) +
             "<entry><title type=\"html\">A &amp;amp; B &lt;i&gt;c&lt;/i&gt;</title></entry>"
             "<entry><title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">x "
             "<b>y</b></div></title></entry>"
             "<entry><title type=\"text\">  a &lt; b  </title></entry></feed>",
         "TreeNode[Title=A & B c]\nTreeNode[Title=x y]\nTreeNode[Title=a < b]\n"},
        {"text and xhtml descriptions become HTML",
         std::string(kAtomHead) + "<entry><summary>1 &lt; 2 &amp; 3</summary></entry>"
                                  "<entry><content type=\"xhtml\"><div "
                                  "xmlns=\"http://www.w3.org/1999/xhtml\"><p class=\"a\">"
                                  "Hi <br/>there</p></div></content></entry></feed>",
         "TreeNode[{Desc:1 &lt; 2 &amp; 3}]\nTreeNode[{Desc:<div><p class=\"a\">Hi "
         "<br/>there</p></div>}]\n"},
        {"xml:base resolves links",
         "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://b.test/blog/\"><entry "
         "xml:base=\"posts/\">"
         "<link href=\"1.html\"/></entry><entry><link href=\"../x\"/></entry></feed>",
         "TreeNode[Href=http://b.test/blog/posts/1.html]\nTreeNode[Href=http://b.test/x]\n"},
        {"out-of-line content and foreign elements are left out",
         std::string(kAtomHead) +
             "<entry xmlns:m=\"http://search.yahoo.com/mrss/\"><m:title>no</m:title><content "
             "src=\"http://a.test/c\"/>"
             "<title>yes</title></entry></feed>",
         "TreeNode[Title=yes]\n"},
    };
    ExpectEntries(std::begin(cases), std::end(cases), "http://feeds.test/atom");
}

// The older format has its own namespace, date names and content modes. Here issued is expected
// over modified although modified comes first, and content is decoded according to its mode, so
// the base64 entry must come out as plain "hi".
TEST(ConvertAtom, Atom03) {
    const std::string feed =
        "<?xml version=\"1.0\"?><feed version=\"0.3\" "
        "xmlns=\"http://purl.org/atom/ns#\"><title>Old</title>"
        "<link rel=\"alternate\" type=\"text/html\" href=\"http://old.test/\"/>"
        "<entry><title>E</title><link rel=\"alternate\" type=\"text/html\" "
        "href=\"http://old.test/e\"/>"
        "<modified>2004-01-02T00:00:00Z</modified><issued>2004-01-01T00:00:00Z</issued>"
        "<content type=\"text/html\" mode=\"escaped\">&lt;p&gt;hi&lt;/p&gt;</content></entry>"
        "<entry><title>B</title><content type=\"text/plain\" "
        "mode=\"base64\">aGk=</content></entry></feed>";
    const feeds::ConvertedFeed converted = Convert(feed);
    ASSERT_TRUE(converted.ok) << converted.error;
    const dom::Document doc = Load(converted);
    // This text covers the entries only. The channel's title and link are attributes of the root
    // and are checked separately below.
    EXPECT_EQ(conversiontest::Describe(doc),
              "TreeNode[Title=E Href=http://old.test/e Date=2004-01-01T00:00:00Z{Desc:<p>hi</p>}]\n"
              "TreeNode[Title=B{Desc:hi}]\n");
    EXPECT_EQ(doc.DocumentElement().GetAttribute("Title"), "Old");
    EXPECT_EQ(doc.DocumentElement().GetAttribute("Href"), "http://old.test/");
}

// JSON items must give the same tree shape as XML entries, with content_html kept as markup and
// content_text escaped, so "a < b" is expected as "a &lt; b".
TEST(ConvertJsonFeed, ItemsBecomeEntries) {
    const FormatCase cases[] = {
        {"JSON Feed 1.1 with every field",
         R"({"version":"https://jsonfeed.org/version/1.1","title":"J","home_page_url":"https://j.test/",
             "items":[{"id":"1","title":"One","url":"https://j.test/1","date_published":"2024-01-01T00:00:00Z",
                       "content_html":"<p>one</p>","summary":"s"},
                      {"id":"2","external_url":"/ext","date_modified":"2024-02-02","content_text":"a < b"},
                      {"id":"3","summary":"only a summary","tags":["x","y"],"authors":[{"name":"n","url":"u"}]}]})",
         "TreeNode[Title=One Href=https://j.test/1 "
         "Date=2024-01-01T00:00:00Z{Desc:<p>one</p>}{Desc:s}]\n"
         "TreeNode[Href=http://feeds.test/ext Date=2024-02-02{Desc:a &lt; b}]\n"
         "TreeNode[{Desc:only a summary}]\n"},
        {"JSON Feed 1.0, a link that is not on the web",
         R"({"version":"https://jsonfeed.org/version/1","items":[{"title":"x","url":"javascript:void 0"}]})",
         "TreeNode[Title=x]\n"},
        {"the published date wins over the modified one, in either order",
         R"({"version":"https://jsonfeed.org/version/1.1","items":[{"date_modified":"M","date_published":"P"}]})",
         "TreeNode[Date=P]\n"},
        {"no items at all", R"({"version":"https://jsonfeed.org/version/1.1","title":"empty"})",
         ""},
    };
    ExpectEntries(std::begin(cases), std::end(cases), "http://feeds.test/feed.json");
}

TEST(ConvertJsonFeed, ChannelTitleAndLinkGoOnTheRoot) {
    // The blanks around the title are deliberate: the root must carry the trimmed text.
    const feeds::ConvertedFeed converted = Convert(
        R"({"version":"https://jsonfeed.org/version/1.1","title":" 日志 ","home_page_url":"https://j.test/"})");
    ASSERT_TRUE(converted.ok) << converted.error;
    const dom::Node root = Load(converted).DocumentElement();
    EXPECT_EQ(root.GetAttribute("Title"), "日志");
    EXPECT_EQ(root.GetAttribute("Href"), "https://j.test/");
}

struct RefusedCase {
    const char* what;
    std::string bytes;
    // Only the beginning of the message is fixed, so details after it may vary without breaking
    // the test.
    std::string reasonStart;
};

TEST(ConvertFeed, WhatIsNoFeedIsRefused) {
    // The cases fall into separate stages of refusal. Empty and blank input are caught as empty,
    // text without markup is no XML, and documents that do parse but have the wrong root or JSON
    // shape are no feed. Truncated JSON is reported as a JSON error, not as bad XML.
    const RefusedCase cases[] = {
        {"a captive portal's login page",
         "<!DOCTYPE html><html><head><title>Login</title></head><body>"
         "<form><input name=u></form></body></html>",
         "不是订阅源"},
        {"well-formed XHTML",
         "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>",
         "不是订阅源"},
        {"a tree document", "<?xml version=\"1.0\"?><Tree><TreeNode Title=\"x\"/></Tree>",
         "不是订阅源"},
        {"other JSON", R"({"error":"not found"})", "不是订阅源"},
        {"a JSON array", "[1,2,3]", "不是订阅源"},
        {"nothing", "", "订阅源是空的"},
        {"blank", " \r\n\t ", "订阅源是空的"},
        {"plain text", "Service Unavailable", "不是 XML 文档"},
        {"broken JSON", R"({"version":"https://jsonfeed.org/version/1.1","items":[)",
         "JSON 格式错误"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const feeds::ConvertedFeed converted = Convert(c.bytes);
        EXPECT_FALSE(converted.ok);
        // rfind with position 0 can match only at the very start, so this is a prefix test that
        // does not search the rest of the message.
        EXPECT_EQ(converted.error.rfind(c.reasonStart, 0), 0u) << converted.error;
        // A refusal must leave no partial document behind for a caller to pick up.
        EXPECT_TRUE(converted.document.empty());
    }
}

// Fills a FeedSource by hand because the etag and last-modified values are fields of the source,
// which the other tests here leave unset.
TEST(ConvertFeed, RootCarriesChannelAndReplyDetails) {
    feeds::FeedSource source;
    source.bytes =
        "<rss><channel><title> 新闻 </title><link>http://site.test/</link>"
        "<image><title>logo</title><link>http://img.test/</link></image>"
        "<item><title>a</title></item></channel></rss>";
    source.url = "http://feeds.test/rss";
    source.etag = "\"abc\"";
    source.lastModified = "Wed, 01 May 2024 10:00:00 GMT";
    const feeds::ConvertedFeed converted = feeds::ConvertFeed(source);
    ASSERT_TRUE(converted.ok) << converted.error;
    const dom::Node root = Load(converted).DocumentElement();
    // Comparing the whole vector fixes both the set and the order of the attributes, so adding one
    // to the root breaks this test. It also proves that a feed needing no repair gets no Repaired
    // attribute. Only the name Updated is checked, not its value.
    EXPECT_EQ(root.AttributeNames(), (std::vector<std::string>{"Type", "BaseURL", "Title", "Href",
                                                               "Updated", "ETag", "LastModified"}));
    EXPECT_EQ(root.GetAttribute("Title"), "新闻");
    EXPECT_EQ(root.GetAttribute("Href"), "http://site.test/");
    // The quotes belong to the ETag value and must survive being written to the document and read
    // back.
    EXPECT_EQ(root.GetAttribute("ETag"), "\"abc\"");
    EXPECT_EQ(root.GetAttribute("LastModified"), "Wed, 01 May 2024 10:00:00 GMT");
    EXPECT_EQ(converted.first.title, "a");
    EXPECT_FALSE(converted.repaired);
}

TEST(ConvertFeed, FirstEntryIsHandedBackAsWritten) {
    // The second description and the second item are there to show that later values do not
    // overwrite the first entry's.
    const feeds::ConvertedFeed converted = Convert(Rss2(
        "<item><title>头条</title><link>/a</link><pubDate>p</pubDate><description>d1</description>"
        "<description>d2</description></item><item><title>second</title></item>"));
    ASSERT_TRUE(converted.ok);
    EXPECT_EQ(converted.first.title, "头条");
    EXPECT_EQ(converted.first.href, "http://feeds.test/a");
    EXPECT_EQ(converted.first.date, "p");
    EXPECT_EQ(converted.first.description, "d1");
    // Counts all converted entries, not only the one handed back.
    EXPECT_EQ(converted.entryCount, 2u);
}

}  // namespace
