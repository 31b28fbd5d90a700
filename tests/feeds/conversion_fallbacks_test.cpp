// The fields real feeds use where the usual ones are missing: Media RSS and
// iTunes texts, enclosures, Atom links inside RSS and Atom links written as
// text. Each fills only a gap; where the usual field is there it still wins.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "feeds/ConversionSupport.h"

namespace {

using conversiontest::Convert;
using conversiontest::Entries;
using conversiontest::Load;

// Feeds small hand-written RSS and Atom documents, plus two saved ones, through the converter and
// compares the resulting tree with expected text. In the two entry tables, Rss() or Atom() wraps
// an item snippet in a full document, Entries() converts it, and the whole description is compared
// as one string. Attribute order, description order and entry order therefore all count. The
// channel link and the saved feeds go through Convert() and Load() instead, because they also
// check attributes on the root element.
struct FallbackCase {
    const char* what;
    std::string feed;
    std::string expected;  // Describe() of the converted document
};

// Shared by Rss() and Atom(), so a case can use these three prefixes without declaring them. The
// dc and dcterms prefixes are not bound here, so a case using either must declare it on its own
// item or entry.
constexpr const char* kNamespaces =
    "xmlns:media=\"http://search.yahoo.com/mrss/\" "
    "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\" "
    "xmlns:a10=\"http://www.w3.org/2005/Atom\"";

// The items are pasted in unescaped directly after the channel title, so a caller must pass
// well-formed markup. It may also pass channel-level elements, as the channel link test does with
// a10:link.
std::string Rss(const std::string& items) {
    return std::string("<rss version=\"2.0\" ") + kNamespaces + "><channel><title>T</title>" +
           items + "</channel></rss>";
}

// Atom is the default namespace here, so entry, title and link need no prefix. The feed gets no
// title of its own.
std::string Atom(const std::string& entries) {
    return std::string("<feed xmlns=\"http://www.w3.org/2005/Atom\" ") + kNamespaces + ">" +
           entries + "</feed>";
}

// Most cases pair an item that lacks the usual field with one that has it, so both the filling and
// the precedence are checked. Position in the item does not decide: in the date case a10:updated
// stands before dc:date, yet 2024-08-01 is expected.
TEST(ConvertFallbacks, RssEntriesFillGapsFromOtherFields) {
    // Descriptions are expected as HTML. The itunes:summary parses to the text "a < b" and is
    // escaped again to "a &lt; b", while media:description with type html yields the markup
    // <b>x</b> unchanged. A link with rel="self" fills nothing, hence the bare TreeNode[], and a
    // guid without isPermaLink counts as a link and beats the enclosure. Dates are trimmed but
    // otherwise kept as written.
    const FallbackCase cases[] = {
        {"media:title names an entry without title",
         Rss("<item><media:title> Clip </media:title></item>"
             "<item><title>own</title><media:title>media</media:title></item>"),
         "TreeNode[Title=Clip]\nTreeNode[Title=own]\n"},
        {"itunes:summary and media:description are text, kept beside a description of their length",
         Rss("<item><itunes:summary>a &lt; b</itunes:summary></item>"
             "<item><media:description type=\"html\">&lt;b&gt;x&lt;/b&gt;</media:description>"
             "</item><item><description>d</description><itunes:summary>s</itunes:summary></item>"),
         "TreeNode[{Desc:a &lt; b}]\nTreeNode[{Desc:<b>x</b>}]\nTreeNode[{Desc:d}{Desc:s}]\n"},
        {"the enclosure is the link only where no link or permalink guid is",
         Rss("<item><title>e</title><enclosure url=\"/ep1.mp3\" type=\"audio/mpeg\"/></item>"
             "<item><guid>http://e.test/g</guid><enclosure url=\"http://e.test/2.mp3\"/></item>"
             "<item><link>http://e.test/l</link><media:content url=\"http://e.test/v\"/></item>"
             "<item><media:content url=\"http://e.test/v.mp4\"/></item>"),
         "TreeNode[Title=e Href=http://feeds.test/ep1.mp3]\nTreeNode[Href=http://e.test/g]\n"
         "TreeNode[Href=http://e.test/l]\nTreeNode[Href=http://e.test/v.mp4]\n"},
        {"an Atom link in RSS: alternate only, and after link and guid",
         Rss("<item><a10:link href=\"http://e.test/a\"/></item>"
             "<item><a10:link rel=\"self\" href=\"http://e.test/self\"/></item>"
             "<item><link>http://e.test/own</link><a10:link href=\"http://e.test/a\"/></item>"
             "<item><a10:link href=\"http://e.test/a\"/><enclosure url=\"http://e.test/m\"/>"
             "</item>"),
         "TreeNode[Href=http://e.test/a]\nTreeNode[]\nTreeNode[Href=http://e.test/own]\n"
         "TreeNode[Href=http://e.test/a]\n"},
        {"dates under other names: dcterms, atom; pubDate and dc:date still win",
         Rss("<item xmlns:dcterms=\"http://purl.org/dc/terms/\"><dcterms:modified> 2024-06-01 "
             "</dcterms:modified><a10:updated>2024-06-02</a10:updated></item>"
             "<item><a10:published>2024-07-01</a10:published></item>"
             "<item xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><a10:updated>x</a10:updated>"
             "<dc:date>2024-08-01</dc:date></item>"
             "<item><pubDate>Mon, 02 Sep 2024</pubDate><a10:updated>y</a10:updated></item>"),
         "TreeNode[Date=2024-06-01]\nTreeNode[Date=2024-07-01]\nTreeNode[Date=2024-08-01]\n"
         "TreeNode[Date=Mon, 02 Sep 2024]\n"},
        {"media:group's children stand for the entry's",
         Rss("<item><media:group><media:title>G</media:title><media:content "
             "url=\"http://e.test/g.mp4\"/><media:description>about</media:description>"
             "</media:group></item>"),
         "TreeNode[Title=G Href=http://e.test/g.mp4{Desc:about}]\n"},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Entries(c.feed), c.expected);
    }
}

TEST(ConvertFallbacks, AtomEntriesFillGapsFromOtherFields) {
    // In the first case's second entry the self link comes first but is passed over, and "/2" from
    // the alternate link is used. An entry with its own title and link keeps them, yet the group's
    // description is still added after the summary, giving {Desc:s}{Desc:d}. In the last entry
    // updated beats dcterms:issued although it comes later.
    const FallbackCase cases[] = {
        {"a link with its address as text, with and without rel",
         Atom("<entry><title>t</title><link> http://e.test/1 </link></entry>"
              "<entry><link rel=\"self\">http://e.test/self</link>"
              "<link rel=\"alternate\">/2</link></entry>"),
         "TreeNode[Title=t Href=http://e.test/1]\nTreeNode[Href=http://feeds.test/2]\n"},
        {"media:group gives title, description and link where the entry has none",
         Atom("<entry><media:group><media:title>V</media:title><media:content "
              "url=\"http://e.test/v\"/><media:description>d &amp; e</media:description>"
              "</media:group></entry>"
              "<entry><title>own</title><link href=\"http://e.test/own\"/><summary>s</summary>"
              "<media:group><media:title>V</media:title><media:content url=\"http://e.test/v\"/>"
              "<media:description>d</media:description></media:group></entry>"),
         "TreeNode[Title=V Href=http://e.test/v{Desc:d &amp; e}]\n"
         "TreeNode[Title=own Href=http://e.test/own{Desc:s}{Desc:d}]\n"},
        {"dc:date and dcterms dates where Atom's own are missing",
         Atom("<entry xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:date>2024-01-01</dc:date>"
              "</entry><entry xmlns:dcterms=\"http://purl.org/dc/terms/\"><dcterms:issued>"
              "2024-02-02</dcterms:issued><updated>2024-03-03</updated></entry>"),
         "TreeNode[Date=2024-01-01]\nTreeNode[Date=2024-03-03]\n"},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Entries(c.feed, "http://feeds.test/atom"), c.expected);
    }
}

// The channel's link ends up as Href on the root element, which Entries() output does not show, so
// this test loads the document and reads the attribute directly.
TEST(ConvertFallbacks, ChannelLinkFromAtomLinkOrText) {
    struct ChannelCase {
        const char* what;
        std::string feed;
        const char* href;
    };
    // Order is set against the expected result on purpose. The self link precedes the usable one
    // and must be skipped, and in the second case the a10:link precedes RSS's own link but must
    // still lose to it.
    const ChannelCase cases[] = {
        {"a10:link where RSS has no link",
         Rss("<a10:link rel=\"self\" href=\"http://e.test/rss\"/>"
             "<a10:link href=\"http://e.test/\"/>"),
         "http://e.test/"},
        {"RSS's own link wins over an earlier atom:link",
         Rss("<a10:link href=\"http://e.test/atom\"/><link>http://e.test/own</link>"),
         "http://e.test/own"},
        {"Atom feed link as text", Atom("<link>http://e.test/site</link>"), "http://e.test/site"},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.what);
        const feeds::ConvertedFeed converted = Convert(c.feed);
        // A failed conversion ends the whole test here, later cases included, since there would be
        // no document to load; the converter's error text is printed with the failure.
        ASSERT_TRUE(converted.ok) << converted.error;
        EXPECT_EQ(Load(converted).DocumentElement().GetAttribute("Href"), c.href);
    }
}

std::string ReadFixture(const char* name) {
    // Binary mode hands the converter the exact bytes on disk, with no newline translation. A
    // missing file raises no error here: the result is an empty string, which the converter
    // refuses, so the test fails at its check of converted.ok.
    std::ifstream in(std::filesystem::path(VANTIRO_TEST_FIXTURES) / "feeds" / "real" / name,
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(ConvertFallbacks, RealFeeds) {
    struct RealCase {
        const char* file;
        // An empty string means that reading Href from the root must give nothing.
        const char* channelHref;
        std::string firstEntry;
    };
    const RealCase cases[] = {
        {"feedjira-a10.xml", "http://www.example.com/",
         "TreeNode[Title=Title 5 Date=Thu, 14 May 2020 10:00:18 Z "
         "Href=http://www.example.com/5{Desc:Description 5}]"},
        {"feed-rs-youtube.xml", "",
         "TreeNode[Title=Navigating with Quantum Entanglement "
         "Href=https://www.youtube.com/watch?v=0A1ouV7iD8o Date=2020-12-22T19:15:01+00:00"
         "{Desc:Check Out Weathered on PBS Terra "
         "https://www.youtube.com/watch?v=znSN7ZFIaOg&amp;ab_channel=PBSTerra}]"},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.file);
        const feeds::ConvertedFeed converted = Convert(ReadFixture(c.file), "http://feeds.test/f");
        ASSERT_TRUE(converted.ok) << converted.error;
        const dom::Document doc = Load(converted);
        EXPECT_EQ(doc.DocumentElement().GetAttribute("Href"), c.channelHref);
        const std::string described = conversiontest::Describe(doc);
        // Only the first entry is compared. Everything before the first newline is kept, so
        // firstEntry must not end in "\n", unlike the expected strings in the tables above. If
        // there is no newline, find() returns npos and substr() keeps the whole text.
        EXPECT_EQ(described.substr(0, described.find('\n')), c.firstEntry);
    }
}

}  // namespace
