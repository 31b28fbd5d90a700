// Turning feeds into tree documents: which entry children become what, in
// which order, and what the document around them looks like.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feeds/ConversionSupport.h"
#include "feeds/FeedConversion.h"
#include "treedoc/Dom.h"

namespace {

using conversiontest::Convert;
using conversiontest::Describe;
using conversiontest::Entries;
using conversiontest::Load;
using conversiontest::Rss2;
using feeds::EntryField;

// One element name, spelled as it might stand in a feed (prefix included), and the field it must
// map to. None means the child gives the entry nothing under that name.
struct NameCase {
    const char* name;
    EntryField field;
};

TEST(EntryChildNames, MatchByCaseInsensitivePrefixOfFixedLength) {
    // Title, date and description names need just their first 5, 5 and 11 characters to match,
    // whatever the letter case: "titleX" and "pubDazzle" pass, "titl" and "pubD" are one character
    // short. "link" is the exception and must match in full, so "links" and "linked" give None.
    // Comparison starts at the first character, so a namespace prefix such as "media:" defeats it.
    // "dc:date" is None here as well; its use as a date in the RSS 1.0 conversion below is
    // therefore decided outside this function.
    const NameCase cases[] = {
        {"title", EntryField::Title},        {"Title", EntryField::Title},
        {"TITLE", EntryField::Title},        {"titleX", EntryField::Title},
        {"titles", EntryField::Title},       {"titl", EntryField::None},
        {"media:title", EntryField::None},   {"link", EntryField::Href},
        {"LINK", EntryField::Href},          {"Link", EntryField::Href},
        {"links", EntryField::None},         {"lin", EntryField::None},
        {"linked", EntryField::None},        {"atom:link", EntryField::None},
        {"pubDate", EntryField::Date},       {"pubdate", EntryField::Date},
        {"PUBDATE", EntryField::Date},       {"pubDa", EntryField::Date},
        {"pubDazzle", EntryField::Date},     {"pubD", EntryField::None},
        {"description", EntryField::Desc},   {"DESCRIPTION", EntryField::Desc},
        {"description2", EntryField::Desc},  {"descriptio", EntryField::None},
        {"desc", EntryField::None},          {"dc:date", EntryField::None},
        {"content:encoded", EntryField::None}, {"guid", EntryField::None},
        {"author", EntryField::None},        {"category", EntryField::None},
        {"#text", EntryField::None},         {"#cdata-section", EntryField::None},
        {"#comment", EntryField::None},      {"", EntryField::None},
    };
    // EXPECT rather than ASSERT lets one run report every name that maps wrongly, which shows at
    // once whether a prefix length or the case folding has changed.
    for (const NameCase& c : cases) {
        EXPECT_EQ(feeds::MatchEntryChild(c.name), c.field) << "name \"" << c.name << "\"";
    }
}

// A feed and the entries it must produce. In the expected text each entry takes one line: its
// attributes inside the brackets in document order, then a {Desc:...} group per Desc child. An
// empty expected string means that no entry was produced.
struct ConversionCase {
    const char* what;
    std::string feed;
    std::string expected;  // Describe() of the converted document
};

TEST(ConvertFeed, EntriesBecomeTreeNodes) {
    // Several rows turn on a detail of the input. An entry's own children are read one level deep:
    // the item nested in item 2 becomes a sibling entry with Title=3 and does not overwrite
    // Title=2. The text inside a title is gathered at any depth, so a, b and c join to "abc". A
    // repeated title replaces the single attribute, while a repeated description adds another
    // Desc. Decoding once turns &amp;amp; into &amp; and leaves it there; a second pass would give
    // a bare &.
    const ConversionCase cases[] = {
        {"RSS 2.0: attributes in the entry's own order, one Desc per description",
         Rss2("<item><link>http://a/1</link><title>One</title><pubDate>Mon, 01 Jan 2024 "
              "10:00:00 GMT</pubDate><description>d1</description><guid>g</guid></item>"
              "<item><title>Two</title></item>"),
         "TreeNode[Href=http://a/1 Title=One Date=Mon, 01 Jan 2024 10:00:00 GMT{Desc:d1}]\n"
         "TreeNode[Title=Two]\n"},
        {"RSS 1.0: items beside the channel; dc:date stands in for the missing pubDate",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
         "<channel rdf:about=\"x\"><title>C</title><items/></channel>"
         "<item rdf:about=\"http://b/1\"><title>B1</title><link>http://b/1</link>"
         "<dc:date>2024-01-01</dc:date><description>x</description></item>"
         "<item rdf:about=\"http://b/2\"><title>B2</title></item></rdf:RDF>",
         "TreeNode[Title=B1 Href=http://b/1 Date=2024-01-01{Desc:x}]\nTreeNode[Title=B2]\n"},
        {"RSS 0.91: items inside the channel",
         "<rss version=\"0.91\"><channel><title>C</title><item><title>Old</title>"
         "<link>http://c/1</link><description>d</description></item></channel></rss>",
         "TreeNode[Title=Old Href=http://c/1{Desc:d}]\n"},
        {"no items: the root and nothing else", Rss2(""), ""},
        {"an entry with nothing recognised is an empty TreeNode",
         Rss2("<item><guid>1</guid><author>a</author><category>c</category></item>"),
         "TreeNode[]\n"},
        {"the later of two titles wins; two descriptions give two Desc in order",
         Rss2("<item><title>first</title><description>A</description><title>second</title>"
              "<description>B</description></item>"),
         "TreeNode[Title=second{Desc:A}{Desc:B}]\n"},
        {"letter case and longer names; a relative link is resolved against the feed",
         Rss2("<item><TITLE>t</TITLE><Link>l</Link><PUBDATE>p</PUBDATE>"
              "<description2>d2</description2><links>no</links><lin>no</lin>"
              "<dc:date xmlns:dc=\"urn:dc\">no</dc:date>"
              "<content:encoded xmlns:content=\"urn:c\">no</content:encoded></item>"),
         "TreeNode[Title=t Href=http://feeds.test/l Date=p{Desc:d2}]\n"},
        {"CDATA stays text, markup included",
         Rss2("<item><title><![CDATA[A & B <i>]]></title>"
              "<description><![CDATA[<p>粗 <b>体</b></p>]]></description></item>"),
         "TreeNode[Title=A & B <i>{Desc:<p>粗 <b>体</b></p>}]\n"},
        {"escaped markup and character references are decoded once",
         Rss2("<item><title>&lt;b&gt;x&lt;/b&gt; &amp;amp; &#x4E2D;&#25991;</title>"
              "<description>&lt;img src=http://i.test/x&gt;</description></item>"),
         "TreeNode[Title=<b>x</b> &amp; 中文{Desc:<img src=http://i.test/x>}]\n"},
        {"the text of nested elements is concatenated",
         Rss2("<item><title>a<span>b</span>c</title></item>"), "TreeNode[Title=abc]\n"},
        {"dates are copied as they stand",
         Rss2("<item><pubDate>  明天 , not a date </pubDate></item>"),
         "TreeNode[Date=  明天 , not a date ]\n"},
        {"an item element anywhere below the root counts, in document order",
         "<feed><item><title>1</title></item><group><item><title>2</title>"
         "<item><title>3</title></item></item></group></feed>",
         "TreeNode[Title=1]\nTreeNode[Title=2]\nTreeNode[Title=3]\n"},
        {"only the exact tag name item", Rss2("<Item><title>no</title></Item><entry/>"), ""},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const feeds::ConvertedFeed converted = Convert(c.feed);
        // A failed conversion ends the whole test here, because ASSERT returns from it: the rows
        // after the failing one are not tried. The converter's own error text is printed with the
        // row's description.
        ASSERT_TRUE(converted.ok) << converted.error;
        // The entries are compared on the loaded tree, not on the raw string, so a mismatch there
        // concerns content; the spelling of the document is checked separately afterwards.
        const dom::Document tree = Load(converted);
        EXPECT_EQ(Describe(tree), c.expected);
        // Written exactly as the DOM service saves the same document, so a
        // copy reads and compares as copies always have.
        EXPECT_EQ(converted.document, tree.Serialize());
    }
}

TEST(ConvertFeed, DocumentStartsWithTheTemplateAndNamesItsFeed) {
    const feeds::ConvertedFeed converted =
        Convert(Rss2("<item><title>x</title></item>"), "https://news.test/feed.xml");
    const dom::Document tree = Load(converted);
    const dom::Node root = tree.DocumentElement();
    EXPECT_EQ(root.Name(), "Tree");
    // Type and BaseURL first, as the template has them; then the channel's
    // title and the time of the conversion for the page.
    EXPECT_EQ(root.AttributeNames(),
              (std::vector<std::string>{"Type", "BaseURL", "Title", "Updated"}));
    EXPECT_EQ(root.GetAttribute("Type"), "rss");
    EXPECT_EQ(root.GetAttribute("BaseURL"), "https://news.test/feed.xml");
    // The entry in this feed is titled "x", so "T" on the root shows that the title was taken from
    // the channel and not from the first item.
    EXPECT_EQ(root.GetAttribute("Title"), "T");
    // The value changes with the clock, so only its length is compared: 20 characters, as in
    // 2026-01-01T00:00:00Z. A change of format, such as added fractions of a second, would fail
    // here.
    EXPECT_EQ(root.GetAttribute("Updated").size(), std::string("2026-01-01T00:00:00Z").size());
    const std::string& text = converted.document;
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // "begins with this text". The prefix runs on into the root's first attribute, which fixes the
    // line breaks and the order of the two processing lines too.
    EXPECT_EQ(
        text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<?xml-stylesheet type=\"text/xsl\" href=\"rss.xsl\" ?>\n<Tree Type=\"rss\" ",
                   0),
        0u)
        << text;
}

// A feed address handed to the converter unescaped, with the reason its characters are awkward
// inside an XML attribute.
struct UrlCase {
    const char* what;
    const char* url;
};

TEST(ConvertFeed, BaseUrlReadsBackAsTheFeedUrl) {
    // Each address must come back character for character, with neither XML nor URL rewriting left
    // in it. The one holding &amp;&lt; has to be escaped again when written, since copying it
    // unchanged would read back as &<. The spaces and Chinese characters must not turn into
    // percent escapes either.
    const UrlCase cases[] = {
        {"plain", "http://a.test/rss.xml"},
        {"a query with &", "http://a.test/rss?a=1&b=2&c"},
        {"something that looks like an entity", "http://a.test/?q=&amp;&lt;"},
        {"Chinese and spaces", "http://a.test/新闻 频道?x=中"},
        {"a double quote, which would end the attribute", "http://a.test/?q=\"x\""},
        {"markup that would add an item", "http://a.test/?\"><TreeNode Href=\"javascript:x\"/><x a=\""},
        {"a less-than sign", "http://a.test/?a<b"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.what);
        const feeds::ConvertedFeed converted =
            Convert(Rss2("<item><title>x</title></item>"), c.url);
        ASSERT_TRUE(converted.ok) << converted.error;
        const dom::Document tree = Load(converted);
        EXPECT_EQ(tree.DocumentElement().GetAttribute("BaseURL"), c.url);
        // Exactly one entry must remain. If the quote and angle bracket in the markup row were
        // written raw, they would close BaseURL and the rest of the address would become a second
        // TreeNode.
        EXPECT_EQ(Describe(tree), "TreeNode[Title=x]\n");
    }
}

TEST(ConvertFeed, AmpersandIsEscapedOnceInTheDocument) {
    // BaseURL sits on the root, so a feed without items is enough to check it.
    const feeds::ConvertedFeed converted = Convert(Rss2(""), "http://a.test/?a=1&b=2");
    // This looks at the raw text because a parsed value no longer shows how it was escaped.
    // Escaping twice would leave &amp;amp; in the document and the search would find nothing.
    EXPECT_NE(converted.document.find("BaseURL=\"http://a.test/?a=1&amp;b=2\""), std::string::npos);
}

TEST(ConvertFeed, ManyEntriesKeepTheirOrder) {
    std::string items;
    for (int i = 0; i < 20000; ++i) {
        // Each title is the item's index, so the loop below can tell a lost, repeated or swapped
        // entry by its number.
        items += "<item><title>" + std::to_string(i) + "</title></item>";
    }
    feeds::FeedLimits limits;
    // The limit equals the number of items, which tests its boundary: the 20000th entry must still
    // be converted and nothing counted as omitted.
    limits.maxEntries = 20000;
    const feeds::ConvertedFeed converted =
        Convert(Rss2(items), "http://feeds.test/rss", "", limits);
    const dom::Document tree = Load(converted);
    int expected = 0;
    for (dom::Node n = tree.DocumentElement().FirstChild(); n; n = n.NextSibling()) {
        // ASSERT stops at the first wrong title. One lost entry shifts all those after it and
        // would otherwise print thousands of failures.
        ASSERT_EQ(n.GetAttribute("Title"), std::to_string(expected));
        ++expected;
    }
    // The loop alone would pass on a document that ends early or has no entries at all; this count
    // rules that out.
    EXPECT_EQ(expected, 20000);
    EXPECT_EQ(converted.entryCount, 20000u);
    EXPECT_EQ(converted.omittedCount, 0u);
}

// ------------------------------------------------------------ stamping

TEST(StampTreeSource, TreeRootGetsBaseUrlAndTypeReplacingOldValues) {
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.LoadXml("<Tree Type=\"fav\" BaseURL=\"http://old/\" Other=\"k\">"
                            "<TreeNode Title=\"a\"/></Tree>"));
    // The address comes before the type in the arguments. The document is changed in place, and 1
    // reports that its root was a Tree.
    EXPECT_EQ(feeds::StampTreeSource(doc, "http://new.test/x.xml", "url"), 1);
    const dom::Node root = doc.DocumentElement();
    EXPECT_EQ(root.GetAttribute("Type"), "url");
    EXPECT_EQ(root.GetAttribute("BaseURL"), "http://new.test/x.xml");
    EXPECT_EQ(root.GetAttribute("Other"), "k");
    EXPECT_EQ(root.FirstChild().GetAttribute("Title"), "a");
}

TEST(StampTreeSource, EmptyValuesAreNotWritten) {
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.LoadXml("<Tree/>"));
    // The result is 1 although nothing is written: it tells whether the root is a Tree, not
    // whether an attribute changed.
    EXPECT_EQ(feeds::StampTreeSource(doc, "", ""), 1);
    EXPECT_TRUE(doc.DocumentElement().AttributeNames().empty());
}

TEST(StampTreeSource, OtherRootsAreLeftAlone) {
    // The root's name must be exactly Tree. A different letter case or a longer name does not
    // count, unlike the prefix matching used for entry children.
    for (const char* text : {"<tree Type=\"fav\"/>", "<rss/>", "<TreeX/>"}) {
        SCOPED_TRACE(text);
        dom::Document doc = dom::Document::Create();
        ASSERT_TRUE(doc.LoadXml(text));
        // Comparing two serializations, rather than the result with the input text, keeps
        // differences in how the DOM writes a document out of the check.
        const std::string before = doc.Serialize();
        EXPECT_EQ(feeds::StampTreeSource(doc, "http://x/", "url"), 0);
        EXPECT_EQ(doc.Serialize(), before);
    }
}

// ------------------------------------------------------------ remote locations

struct LocationCase {
    const char* attribute;
    const char* value;
    bool kept;
};

TEST(RestrictToWebLocations, OnlyWebLocationsSurviveInARemoteDocument) {
    // Href and Rss must be http or https addresses; the letter case of the scheme and a leading
    // space do not matter. NodeSrc may also be a path without a scheme: "/fav/a.xml" stays there,
    // while "/etc/passwd" as an Href goes. A colon after a leading name is enough to refuse a
    // NodeSrc that is no web address, which covers drive letters like "C:" and "中文:x.xml". Empty
    // values stay for all three attributes.
    const LocationCase cases[] = {
        {"Href", "http://a.test/", true},
        {"Href", "HTTPS://a.test/", true},
        {"Href", " http://a.test/", true},
        {"Href", "javascript:alert(1)", false},
        {"Href", "file:///etc/passwd", false},
        {"Href", "/etc/passwd", false},
        {"Href", "page.html", false},
        {"Href", "ftp://a.test/", false},
        {"Href", "", true},
        {"Rss", "http://a.test/rss", true},
        {"Rss", "", true},
        {"Rss", "file:///home/u/feed.xml", false},
        {"Rss", "feed.xml", false},
        {"NodeSrc", "http://a.test/t.xml", true},
        {"NodeSrc", "/fav/a.xml", true},
        {"NodeSrc", "sub/b.xml", true},
        {"NodeSrc", "file:///etc/x.xml", false},
        {"NodeSrc", "C:\\data\\x.xml", false},
        {"NodeSrc", "c:/data/x.xml", false},
        {"NodeSrc", "ftp://a.test/x.xml", false},
        {"NodeSrc", "中文:x.xml", false},
        // Item resolution reads these as absolute local files (no "//", so
        // no web location); a downloaded document must not keep them.
        {"NodeSrc", "https:x.xml", false},
        {"NodeSrc", "HTTPS:/etc/x.xml", false},
        {"NodeSrc", "", true},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=\"" + c.value + "\"");
        dom::Document doc = dom::Document::Create();
        ASSERT_TRUE(doc.LoadXml("<Tree><TreeNode Title=\"p\"><TreeNode Title=\"c\"/></TreeNode></Tree>"));
        // The attribute goes on a node two levels below the root, so a pass over just the top
        // entries would fail the rows that expect removal.
        dom::Node inner = doc.DocumentElement().FirstChild().FirstChild();
        inner.SetAttribute(c.attribute, c.value);
        const int removed = feeds::RestrictToWebLocations(doc);
        // Presence is tested instead of the value, because an empty value is itself one of the
        // kept cases.
        EXPECT_EQ(inner.HasAttribute(c.attribute), c.kept);
        // The return value counts removed attributes. Along with the Title check, it shows that
        // the node keeps everything else.
        EXPECT_EQ(removed, c.kept ? 0 : 1);
        EXPECT_EQ(inner.GetAttribute("Title"), "c");
    }
}

TEST(RestrictToWebLocations, DescAttributesAreCheckedToo) {
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.LoadXml("<Tree><TreeNode Title=\"f\" Rss=\"http://a/rss\"><Desc Title=\"t\" "
                            "Href=\"javascript:x\" NodeSrc=\"file:///etc/passwd\">text</Desc>"
                            "</TreeNode></Tree>"));
    // Both attributes sit on the same Desc and count separately. The total of 2 also means that
    // the web address in the parent's Rss was left in place.
    EXPECT_EQ(feeds::RestrictToWebLocations(doc), 2);
    const dom::Node desc = doc.DocumentElement().FirstChild().FirstChild();
    // Just the offending attributes go: the Desc element stays, with its Title and its text.
    EXPECT_EQ(desc.AttributeNames(), std::vector<std::string>{"Title"});
    EXPECT_EQ(desc.Text(), "text");
}

}  // namespace
