// Feed dialects and reply details that real servers send: CDF channels,
// RSS 2.0 under UserLand's prefixed namespace, Atom text of unusual types,
// and a Content-Location header that moves the base of relative links.

#include <gtest/gtest.h>

#include <string>

#include "feeds/ConversionSupport.h"
#include "feeds/FeedValues.h"

namespace {

using conversiontest::Convert;
using conversiontest::Describe;
using conversiontest::Entries;
using conversiontest::Load;

// Converts small feeds written inline and compares the result as text: Entries gives one TreeNode
// line per entry, in the form Describe produces. Tests that need the root's attributes or a
// Content-Location value go through Convert or ConvertFeed instead, and assert ok before they Load
// the result. The last test calls HtmlAsText directly, without a feed around it.
struct DialectCase {
    const char* what;
    std::string feed;
    std::string expected;  // Describe() of the converted document
};

TEST(ConvertDialects, EntriesAsTheirAuthorsMeantThem) {
    // In the CDF case, /a.html resolves against the feed's address at feeds.test, not against the
    // channel's HREF, and the item of the nested CHANNEL follows as an ordinary second entry. In
    // the Atom case, aGk= decodes to "hi", while "test" is also well-formed base64 but decodes to
    // the bytes B5 EB 2D, which are not UTF-8 text, so it stays as written.
    const DialectCase cases[] = {
        {"CDF: HREF and LASTMOD of ITEM, its TITLE and ABSTRACT",
         "<CHANNEL HREF=\"http://cdf.test/\"><TITLE>C</TITLE>"
         "<ITEM HREF=\"/a.html\" LASTMOD=\"1998-11-05T22:12\"><TITLE>A</TITLE>"
         "<ABSTRACT>about a</ABSTRACT></ITEM><CHANNEL><ITEM HREF=\"b.html\"/></CHANNEL></CHANNEL>",
         "TreeNode[Title=A Href=http://feeds.test/a.html Date=1998-11-05T22:12{Desc:about a}]\n"
         "TreeNode[Href=http://feeds.test/b.html]\n"},
        {"RSS 2.0 with UserLand's namespace as a prefix",
         "<r:rss version=\"2.0\" xmlns:r=\"http://backend.userland.com/rss2\"><r:channel>"
         "<r:item><r:title>T</r:title><r:link>http://e.test/1</r:link>"
         "<r:description>d</r:description></r:item></r:channel></r:rss>",
         "TreeNode[Title=T Href=http://e.test/1{Desc:d}]\n"},
        {"Atom text of an unknown type: base64 when it decodes to text, else as written",
         "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title "
         "type=\"application/x-custom\">test</title></entry><entry><title "
         "type=\"application/x-custom\">aGk=</title></entry><entry><title "
         "type=\"custom\">plain</title></entry></feed>",
         "TreeNode[Title=test]\nTreeNode[Title=hi]\nTreeNode[Title=plain]\n"},
        {"an XHTML title loses its script; escaped markup in it stays text",
         "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title type=\"xhtml\"><div "
         "xmlns=\"http://www.w3.org/1999/xhtml\">safe<script>alert(1)</script> title</div>"
         "</title></entry><entry><title type=\"xhtml\"><div "
         "xmlns=\"http://www.w3.org/1999/xhtml\">&lt;p&gt;x&lt;/p&gt;</div></title></entry></feed>",
         "TreeNode[Title=safe title]\nTreeNode[Title=<p>x</p>]\n"},
    };
    for (const DialectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole string is compared, newlines included, so a missing, extra or reordered entry
        // fails as surely as a wrong field.
        EXPECT_EQ(Entries(c.feed), c.expected);
    }
}

TEST(ConvertDialects, CdfChannelTitleAndLink) {
    const feeds::ConvertedFeed converted =
        Convert("<CHANNEL HREF=\"http://cdf.test/\"><TITLE>Channel</TITLE></CHANNEL>");
    // Stops here on a refused feed and shows its error, before Load is given a result that holds
    // no usable document.
    ASSERT_TRUE(converted.ok) << converted.error;
    const dom::Node root = Load(converted).DocumentElement();
    EXPECT_EQ(root.GetAttribute("Title"), "Channel");
    // The channel's own HREF becomes the root's Href, even though the channel has no items.
    EXPECT_EQ(root.GetAttribute("Href"), "http://cdf.test/");
}

TEST(ConvertDialects, ContentLocationIsTheBaseOfRelativeLinks) {
    struct LocationCase {
        const char* what;
        const char* contentLocation;
        const char* expected;
    };
    const LocationCase cases[] = {
        {"absolute", "http://example.com/news/", "TreeNode[Href=http://example.com/news/a]\n"},
        {"relative to the feed's address", "/moved/", "TreeNode[Href=http://feeds.test/moved/a]\n"},
        {"not on the web: ignored", "file:///etc/", "TreeNode[Href=http://feeds.test/a]\n"},
        {"none", "", "TreeNode[Href=http://feeds.test/a]\n"},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh source for each case, filled by hand because contentLocation has to be set along
        // with the bytes and the address.
        feeds::FeedSource source;
        source.bytes = conversiontest::Rss2("<item><link>a</link></item>");
        source.url = "http://feeds.test/rss";
        source.contentLocation = c.contentLocation;
        const feeds::ConvertedFeed converted = feeds::ConvertFeed(source);
        ASSERT_TRUE(converted.ok) << converted.error;
        const dom::Document doc = Load(converted);
        EXPECT_EQ(Describe(doc), c.expected);
        // The copy still names where it came from.
        EXPECT_EQ(doc.DocumentElement().GetAttribute("BaseURL"), "http://feeds.test/rss");
    }
}

TEST(HtmlAsText, ALessThanThatOpensNoTagIsText) {
    // Tags are recognised before entities are decoded, so "&lt;!DOCTYPE ~" comes out as literal
    // text instead of being dropped as markup. An unclosed comment swallows the rest of the input,
    // whereas "<i" with no closing bracket is kept as text.
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"&lt;!DOCTYPE ~", "<!DOCTYPE ~"},
        {"a < b", "a < b"},
        {"safe<!-- unclosed", "safe"},
        {"<b>x</b> &amp; <i", "x & <i"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(feeds::HtmlAsText(c.html), c.text);
    }
}

}  // namespace
