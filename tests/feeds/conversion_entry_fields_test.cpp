// What a copy keeps of a whole entry in every feed format: the fuller of its
// texts first and the other beside it, its files, picture, authors and
// categories, with relative addresses made absolute and XHTML kept as markup.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "feeds/ConversionSupport.h"
#include "feeds/FeedCorpusCheck.h"

namespace {

using conversiontest::Convert;
using conversiontest::DescribeWhole;
using conversiontest::Load;

// Converts feeds held as strings or fixture files and compares what the copy keeps of their
// entries, written out as text. Most tests are tables of EntryCase: Rss() or Atom() wraps the
// entries in a feed, and ExpectWhole() converts it and compares the whole description, so the
// order of texts, files and categories counts as much as their values. Two tests call Convert()
// themselves to pass smaller limits. The last one reads feeds from disk and compares a shorter
// summary of the first entry.
struct EntryCase {
    const char* what;
    std::string feed;
    // In these tables an entry is one line, TreeNode[attributes{child}{child}], and values the
    // entry lacks are left out. A feed of two entries gives two lines.
    std::string expected;  // DescribeWhole() of the converted document
};

void ExpectWhole(const EntryCase* begin, const EntryCase* end,
                 const std::string& url = "http://feeds.test/feed") {
    for (const EntryCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->what);
        const feeds::ConvertedFeed converted = Convert(c->feed, url);
        // A failed ASSERT returns from this function, so the rows after a feed that does not
        // convert are not run. A wrong description below is only recorded, and the loop goes on.
        ASSERT_TRUE(converted.ok) << converted.error;
        EXPECT_EQ(DescribeWhole(Load(converted)), c->expected);
    }
}

// The pieces join into one run of attributes with a blank between them and none at the end,
// because Rss() closes the tag right after it.
constexpr const char* kRssNamespaces =
    "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:media=\"http://search.yahoo.com/mrss/\" "
    "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"";

// channelAttributes go inside the channel tag, which lets a row give all its items a common
// xml:base. The first piece is made a std::string because two character pointers cannot be added.
std::string Rss(const std::string& items, const std::string& channelAttributes = {}) {
    return std::string("<rss version=\"2.0\" ") + kRssNamespaces + "><channel " +
           channelAttributes + "><title>T</title>" + items + "</channel></rss>";
}

// Only the Atom and media namespaces are declared here, so entries that use another module's
// prefix would do so undeclared. feedAttributes go on the root element and reach every entry.
std::string Atom(const std::string& entries, const std::string& feedAttributes = {}) {
    return "<feed xmlns=\"http://www.w3.org/2005/Atom\" "
           "xmlns:media=\"http://search.yahoo.com/mrss/\" " +
           feedAttributes + "><title>A</title>" + entries + "</feed>";
}

// One entry per format with nearly everything an entry can carry, so that a field lost in one
// reader shows up beside the same field kept in the others.
TEST(EntryFields, EachFormatKeepsTheWholeEntry) {
    const EntryCase cases[] = {
        {"RSS 2.0 podcast episode: the full text, its teaser, the audio, picture, names, tags",
         Rss("<item><title>Ep 7</title><link>http://pod.test/7</link>"
             "<description>A short teaser</description>"
             "<content:encoded><![CDATA[<p>The long show notes.</p>]]></content:encoded>"
             "<author>host@pod.test (Lisa McCoy)</author><dc:creator>Lisa McCoy</dc:creator>"
             "<itunes:author>Guest Two</itunes:author>"
             "<enclosure url=\"http://pod.test/7.m4a\" length=\"36030594\" type=\"audio/x-m4a\"/>"
             "<itunes:image href=\"http://pod.test/7.jpg\"/>"
             "<category>Kids &amp; Family</category><dc:subject>Parenting</dc:subject>"
             "<category>Parenting</category></item>"),
         "TreeNode[Title=Ep 7 Href=http://pod.test/7 Author=Lisa McCoy, Guest Two "
         "Image=http://pod.test/7.jpg{Desc:<p>The long show notes.</p>}{Desc:A short teaser}"
         "{Enclosure Href=http://pod.test/7.m4a Type=audio/x-m4a Length=36030594}"
         "{Category Term=Kids & Family}{Category Term=Parenting}]\n"},
        {"Atom 1.0: content and summary, enclosure links, people, category label or term",
         Atom("<entry><title>Post</title><link href=\"http://a.test/p\"/>"
              "<summary>What the post is about</summary>"
              "<content type=\"html\">&lt;p&gt;The post itself, at length.&lt;/p&gt;</content>"
              "<author><name>Mark</name><email>m@a.test</email></author>"
              "<author><name>Sam</name></author><contributor><name>Joe</name></contributor>"
              "<link rel=\"enclosure\" type=\"audio/mpeg\" length=\"1337\" href=\"/a.mp3\"/>"
              "<category term=\"tech\" label=\"Technology\"/><category term=\"rust\"/>"
              "<media:thumbnail url=\"http://a.test/t.jpg\"/></entry>"),
         "TreeNode[Title=Post Href=http://a.test/p Author=Mark, Sam, Joe Image=http://a.test/t.jpg"
         "{Desc:<p>The post itself, at length.</p>}{Desc:What the post is about}"
         "{Enclosure Href=http://feeds.test/a.mp3 Type=audio/mpeg Length=1337}"
         "{Category Term=Technology}{Category Term=rust}]\n"},
        {"RSS 1.0: description and content:encoded, dc:creator and dc:subject",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns=\"http://purl.org/rss/1.0/\" "
         "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>R</title></channel>"
         "<item rdf:about=\"http://r.test/1\"><title>One</title><link>http://r.test/1</link>"
         "<description>Teaser of one</description>"
         "<content:encoded>&lt;p&gt;Teaser of one, and the rest of it.&lt;/p&gt;</content:encoded>"
         "<dc:creator>Simon St.Laurent (mailto:simonstl@simonstl.com)</dc:creator>"
         "<dc:subject>XML</dc:subject></item></rdf:RDF>",
         "TreeNode[Title=One Href=http://r.test/1 Author=Simon St.Laurent"
         "{Desc:<p>Teaser of one, and the rest of it.</p>}{Category Term=XML}]\n"},
        {"JSON Feed 1.1: content and summary, attachments, tags, authors, image",
         R"({"version":"https://jsonfeed.org/version/1.1","title":"J","items":[
             {"id":"1","url":"https://j.test/1","content_html":"<p>The full <b>text</b>, at length</p>",
              "summary":"A summary of its own","image":"/cover.png",
              "authors":[{"name":"Ann","url":"https://j.test/ann"},{"name":"Bo"}],
              "tags":["news","news","tech"],
              "attachments":[{"url":"https://j.test/1.mp3","mime_type":"audio/mpeg",
                              "size_in_bytes":4096,"duration_in_seconds":60},
                             {"url":"https://j.test/1.mp3","mime_type":"audio/mpeg"},
                             {"url":"ftp://j.test/1.ogg"}]},
             {"id":"2","author":{"name":"Old Style"},"content_text":"only text"}]})",
         "TreeNode[Href=https://j.test/1 Author=Ann, Bo Image=http://feeds.test/cover.png"
         "{Desc:<p>The full <b>text</b>, at length</p>}{Desc:A summary of its own}"
         "{Enclosure Href=https://j.test/1.mp3 Type=audio/mpeg Length=4096}"
         "{Category Term=news}{Category Term=tech}]\n"
         "TreeNode[Author=Old Style{Desc:only text}]\n"},
    };
    ExpectWhole(std::begin(cases), std::end(cases));
}

// Two rules meet here: the text that says more goes first, whichever element it came from, and the
// other is kept only if it is not already contained in the first.
TEST(EntryFields, TheFullerTextComesFirstAndTheOtherOnlyWhereItAddsSomething) {
    // Texts are compared by their words, without markup, runs of spaces or a closing ellipsis.
    // "Automatically resolving and installing […]" is therefore held by the article, although a
    // line break splits the same words there. "<b>Same</b>   words" equals "<p>Same words</p>", so
    // one Desc remains. "See it." holds words the longer description lacks, so it stays as the
    // second. A text with a picture and no words still beats an empty one. In the last row both
    // say "The cloud. Weather: rain.", and the one with the link is kept.
    const EntryCase cases[] = {
        {"an empty description never beats a filled content",
         Rss("<item><description></description>"
             "<content:encoded>&lt;p&gt;the article&lt;/p&gt;</content:encoded></item>"),
         "TreeNode[{Desc:<p>the article</p>}]\n"},
        {"a teaser that ends in an ellipsis is held by the article",
         Rss("<item><description>Automatically resolving and installing [&#8230;]</description>"
             "<content:encoded>&lt;p&gt;Automatically resolving and\n  installing dependencies is "
             "one of the core features.&lt;/p&gt;</content:encoded></item>"),
         "TreeNode[{Desc:<p>Automatically resolving and\n  installing dependencies is one of the "
         "core features.</p>}]\n"},
        {"the same words in other markup and spacing are the same text",
         Rss("<item><description>&lt;b&gt;Same&lt;/b&gt;   words</description>"
             "<content:encoded>&lt;p&gt;Same words&lt;/p&gt;&lt;img src=\"http://i.test/a.png\"&gt;"
             "</content:encoded></item>"),
         "TreeNode[Image=http://i.test/a.png{Desc:<p>Same words</p><img "
         "src=\"http://i.test/a.png\">}]\n"},
        {"a description fuller than the content comes first",
         Rss("<item><description>Everyone wants good compression. A closer look.</description>"
             "<content:encoded>&lt;p&gt;See it.&lt;/p&gt;</content:encoded></item>"),
         "TreeNode[{Desc:Everyone wants good compression. A closer look.}{Desc:<p>See it.</p>}]\n"},
        {"an Atom summary fuller than its content comes first",
         Atom("<entry><summary>blah blah blah</summary><content>tiny</content></entry>"),
         "TreeNode[{Desc:blah blah blah}{Desc:tiny}]\n"},
        {"a picture alone outweighs an empty summary",
         Atom("<entry><summary></summary><content type=\"html\">&lt;img "
              "src=\"http://i.test/p.jpg\"&gt;</content></entry>"),
         "TreeNode[Image=http://i.test/p.jpg{Desc:<img src=\"http://i.test/p.jpg\">}]\n"},
        {"itunes:summary holding HTML is HTML; the description with its words adds nothing",
         Rss("<item><description>&lt;p&gt;The cloud.&lt;/p&gt; &lt;p&gt;Weather: "
             "rain.&lt;/p&gt;</description><itunes:summary>The cloud. Weather: &lt;a "
             "href=\"http://w.test/\"&gt;rain&lt;/a&gt;.</itunes:summary></item>"),
         "TreeNode[{Desc:The cloud. Weather: <a href=\"http://w.test/\">rain</a>.}]\n"},
    };
    ExpectWhole(std::begin(cases), std::end(cases));
}

TEST(EntryFields, TheFullerTextIsCutAtTheLimit) {
    feeds::FeedLimits limits;
    // The 40 x's are cut to 16 and the ellipsis is added after them, so the stored text is a
    // little longer than the limit. The 5 bytes of "short" pass whole and stay in second place.
    limits.maxDescriptionBytes = 16;
    const feeds::ConvertedFeed converted =
        Convert(Rss("<item><description>short</description><content:encoded>" +
                    std::string(40, 'x') + "</content:encoded></item>"),
                "http://feeds.test/feed", "", limits);
    ASSERT_TRUE(converted.ok) << converted.error;
    EXPECT_EQ(DescribeWhole(Load(converted)),
              "TreeNode[{Desc:" + std::string(16, 'x') + "…}{Desc:short}]\n");
}

TEST(EntryFields, TheBylineIsHeldToATitlesLength) {
    feeds::FeedLimits limits;
    // The limit covers the joined names. "Ann, Bob" has 8 characters; adding ", Carol" would make
    // 15, so Carol is left out whole instead of being cut, and Dave does not fit either. A single
    // name that is too long is cut, since nothing else would remain: "Bartholomew Longname" keeps
    // 10 characters and gets an ellipsis.
    limits.maxTitleChars = 10;
    const feeds::ConvertedFeed converted =
        Convert(Rss("<item><author>Ann</author><author>Bob</author><author>Carol</author>"
                    "<author>Dave</author></item><item><author>Bartholomew Longname</author>"
                    "</item>"),
                "http://feeds.test/feed", "", limits);
    ASSERT_TRUE(converted.ok) << converted.error;
    EXPECT_EQ(DescribeWhole(Load(converted)),
              "TreeNode[Author=Ann, Bob]\nTreeNode[Author=Bartholome…]\n");
}

// An entry has one picture but may have many files. The picture comes from itunes:image before
// media:thumbnail, whatever their order in the feed; failing a named picture, an image enclosure
// or the first usable image in the text stands in. An image enclosure stays in the list of files
// as well, while a media:content that is a picture does not.
TEST(EntryFields, FilesAndPictures) {
    // Rows without a link show that the first file's address becomes the entry's Href. In the row
    // with the inline data: image, that one is passed over and pics/one.jpg is joined to the
    // entry's link. A repeated file keeps what its first mention said: a.mp3 has no Length,
    // because "unknown" is no number and the later fileSize of 10 is not borrowed. Blanks around a
    // type or length are trimmed, so " 42 " gives 42. An ftp, javascript or file address makes
    // neither a file nor a picture, but the text that holds one is kept as it was.
    const EntryCase cases[] = {
        {"media:content is a picture by its medium or type, else a file with its fileSize",
         Rss("<item><link>http://e.test/1</link>"
             "<media:content url=\"http://e.test/a.jpg\" medium=\"image\"/>"
             "<media:content url=\"http://e.test/b.webm\" type=\"video/webm\" fileSize=\"99\"/>"
             "</item><item><link>http://e.test/2</link>"
             "<media:content url=\"http://e.test/c.png\" type=\"image/png\"/></item>"),
         "TreeNode[Href=http://e.test/1 Image=http://e.test/a.jpg"
         "{Enclosure Href=http://e.test/b.webm Type=video/webm Length=99}]\n"
         "TreeNode[Href=http://e.test/2 Image=http://e.test/c.png]\n"},
        {"itunes:image wins over media:thumbnail, wherever each stands",
         Rss("<item><media:thumbnail url=\"http://e.test/thumb.jpg\"/>"
             "<itunes:image href=\"http://e.test/episode.jpg\"/></item>"),
         "TreeNode[Image=http://e.test/episode.jpg]\n"},
        {"a video's media:group gives its thumbnail and file",
         Atom("<entry><title>V</title><link href=\"http://y.test/v\"/><media:group>"
              "<media:content url=\"http://y.test/v.swf\" type=\"application/x-shockwave-flash\"/>"
              "<media:thumbnail url=\"http://y.test/v.jpg\" width=\"480\"/>"
              "</media:group></entry>"),
         "TreeNode[Title=V Href=http://y.test/v Image=http://y.test/v.jpg"
         "{Enclosure Href=http://y.test/v.swf Type=application/x-shockwave-flash}]\n"},
        {"without a named picture the text's first image stands in, resolved",
         Rss("<item><link>http://blog.test/2024/post/</link><description>&lt;p&gt;x&lt;img "
             "src='data:image/gif;base64,R0lGOD'&gt;&lt;img src=\"pics/one.jpg\"&gt;&lt;img "
             "src=\"two.jpg\"&gt;</description></item>"),
         "TreeNode[Href=http://blog.test/2024/post/ Image=http://blog.test/2024/post/pics/one.jpg"
         "{Desc:<p>x<img src='data:image/gif;base64,R0lGOD'><img "
         "src=\"http://blog.test/2024/post/pics/one.jpg\"><img "
         "src=\"http://blog.test/2024/post/two.jpg\">}]\n"},
        {"a picture sent as an enclosure is the picture where nothing else names one",
         Rss("<item><enclosure url=\"http://e.test/photo.jpg\" type=\"image/jpeg\" "
             "length=\"0\"/></item><item><enclosure url=\"http://e.test/p.jpg\" "
             "type=\"image/jpeg\"/><media:thumbnail url=\"http://e.test/t.jpg\"/></item>"),
         "TreeNode[Href=http://e.test/photo.jpg Image=http://e.test/photo.jpg"
         "{Enclosure Href=http://e.test/photo.jpg Type=image/jpeg Length=0}]\n"
         "TreeNode[Href=http://e.test/p.jpg Image=http://e.test/t.jpg"
         "{Enclosure Href=http://e.test/p.jpg Type=image/jpeg}]\n"},
        {"a thumbnail inside a video's media:content is the entry's picture",
         Rss("<item><media:content medium=\"video\"><media:player url=\"http://v.test/p\"/>"
             "<media:thumbnail url=\"http://v.test/t.jpg\"/></media:content></item>"),
         "TreeNode[Image=http://v.test/t.jpg]\n"},
        {"addresses that are no web address are no file and no picture",
         Rss("<item><enclosure url=\"ftp://e.test/a.mp3\" type=\"audio/mpeg\"/>"
             "<enclosure url=\"javascript:alert(1)\"/><itunes:image href=\"file:///etc/x.png\"/>"
             "<description>&lt;img src=\"javascript:alert(1)\"&gt;</description></item>"),
         "TreeNode[{Desc:<img src=\"javascript:alert(1)\">}]\n"},
        {"a repeated file is kept once; a length that is no number is left out",
         Rss("<item><enclosure url=\"http://e.test/a.mp3\" type=\" audio/mpeg \" "
             "length=\"unknown\"/><media:content url=\"http://e.test/a.mp3\" fileSize=\"10\"/>"
             "<enclosure url=\"http://e.test/b.mp3\" length=\" 42 \"/></item>"),
         "TreeNode[Href=http://e.test/a.mp3{Enclosure Href=http://e.test/a.mp3 Type=audio/mpeg}"
         "{Enclosure Href=http://e.test/b.mp3 Length=42}]\n"},
        {"relative files and pictures resolve against xml:base, else the feed's address",
         Rss("<item xml:base=\"http://cdn.test/ep/\"><enclosure url=\"1.mp3\"/>"
             "<itunes:image href=\"1.jpg\"/></item>"
             "<item><enclosure url=\"/images/me.png\"/></item>"),
         "TreeNode[Href=http://cdn.test/ep/1.mp3 Image=http://cdn.test/ep/1.jpg"
         "{Enclosure Href=http://cdn.test/ep/1.mp3}]\n"
         "TreeNode[Href=http://feeds.test/images/me.png"
         "{Enclosure Href=http://feeds.test/images/me.png}]\n"},
    };
    ExpectWhole(std::begin(cases), std::end(cases));
}

// Elements are recognised by their usual prefix even when the feed never declares it, where a
// strict namespace reading would refuse the document or miss them.
TEST(EntryFields, ModulePrefixesFeedsForgetToDeclare) {
    // In the first row the picture named by itunes:image wins over the one inside the text, and
    // the video gives the entry its Href. The second row declares its prefixes; there
    // dc:description serves as the text, and rdf:about is not taken for a link, so no Href
    // appears.
    const EntryCase cases[] = {
        {"content:, dc:, itunes: and media: without their declarations",
         "<rss version=\"2.0\"><channel><item><dc:creator>Ann</dc:creator>"
         "<content:encoded><![CDATA[<img src=\"http://e.test/c.png\">]]></content:encoded>"
         "<itunes:image href=\"http://e.test/i.png\"/>"
         "<media:content url=\"http://e.test/v.mp4\" type=\"video/mp4\"/></item></channel></rss>",
         "TreeNode[Href=http://e.test/v.mp4 Author=Ann Image=http://e.test/i.png"
         "{Desc:<img src=\"http://e.test/c.png\">}{Enclosure Href=http://e.test/v.mp4 "
         "Type=video/mp4}]\n"},
        {"dc:description is one of the entry's texts",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
         "<item rdf:about=\"http://r.test/1\"><title>t</title>"
         "<dc:description>XML is placing increasingly heavy loads</dc:description></item>"
         "</rdf:RDF>",
         "TreeNode[Title=t{Desc:XML is placing increasingly heavy loads}]\n"},
    };
    ExpectWhole(std::begin(cases), std::end(cases));
}

// Names and categories are cleaned first and compared afterwards; the other way round, two
// spellings of one name would both be kept.
TEST(EntryFields, NamesAndCategoriesAreTextKeptOnce) {
    const EntryCase cases[] = {
        {"RSS author forms, spaces collapsed, repeats dropped, markup left as text",
         Rss("<item><author>jo@e.test (Jo  Doe)</author><author>Ann &lt;ann@e.test&gt;</author>"
             "<dc:creator>Jo Doe</dc:creator><dc:creator>a &amp; &lt;b&gt;</dc:creator>"
             "<category>  </category><category>one\n two</category><category>one two</category>"
             "</item>"),
         "TreeNode[Author=Jo Doe, Ann, a & <b>{Category Term=one two}]\n"},
        {"an Atom person without a name adds nobody; a category without term or label nothing",
         Atom("<entry><author><email>x@e.test</email></author><author><name> </name></author>"
              "<category scheme=\"s\"/><category term=\"t &amp; u\"/></entry>"),
         "TreeNode[{Category Term=t & u}]\n"},
    };
    ExpectWhole(std::begin(cases), std::end(cases));
}

// The base is looked for from the inside out: xml:base on the text, on the entry, on the feed,
// then the entry's link, and last the address the feed came from.
TEST(EntryFields, RelativeAddressesInTextsResolveAgainstTheNearestBase) {
    const EntryCase cases[] = {
        {"xml:base on the description itself",
         Rss("<item><link>http://e.test/post/</link><description xml:base=\"http://b.test/d/\">"
             "&lt;a href=\"x.html\"&gt;x&lt;/a&gt;</description></item>"),
         "TreeNode[Href=http://e.test/post/{Desc:<a href=\"http://b.test/d/x.html\">x</a>}]\n"},
        {"xml:base on the item, relative to the feed's",
         Rss("<item xml:base=\"post/\"><link>http://e.test/elsewhere</link>"
             "<description>&lt;img src=\"../i.png\"&gt;</description></item>",
             "xml:base=\"http://b.test/blog/\""),
         "TreeNode[Href=http://e.test/elsewhere Image=http://b.test/blog/i.png"
         "{Desc:<img src=\"http://b.test/blog/i.png\">}]\n"},
        {"without xml:base, the entry's link",
         Rss("<item><link>http://e.test/2024/05/post.html</link>"
             "<description>&lt;a href=\"next.html\"&gt;n&lt;/a&gt; &lt;a "
             "href=\"/about\"&gt;a&lt;/a&gt;</description></item>"),
         "TreeNode[Href=http://e.test/2024/05/post.html{Desc:<a "
         "href=\"http://e.test/2024/05/next.html\">n</a> <a "
         "href=\"http://e.test/about\">a</a>}]\n"},
        {"without xml:base or link, the feed's address",
         Rss("<item><description>&lt;img src=\"//cdn.test/p.png\"&gt;&lt;a "
             "href=\"x\"&gt;x&lt;/a&gt;</description></item>"),
         "TreeNode[Image=http://cdn.test/p.png{Desc:<img src=\"http://cdn.test/p.png\"><a "
         "href=\"http://feeds.test/x\">x</a>}]\n"},
        {"Atom content: its own xml:base; the summary: the feed's; a picture without words kept",
         Atom("<entry><summary type=\"html\">&lt;a href=\"s.html\"&gt;the summary "
              "here&lt;/a&gt;</summary><content type=\"html\" "
              "xml:base=\"https://numi.st/post/2022/travel-uke/\">&lt;p&gt;&lt;img "
              "src=\"IMG_1232.jpeg\" /&gt;&lt;/p&gt;</content></entry>",
              "xml:base=\"http://b.test/\""),
         "TreeNode[{Desc:<a href=\"http://b.test/s.html\">the summary here</a>}"
         "{Desc:<p><img src=\"https://numi.st/post/2022/travel-uke/IMG_1232.jpeg\" /></p>}]\n"},
    };
    ExpectWhole(std::begin(cases), std::end(cases));
}

// What decides is whether the text element has child elements. If it has, they are written out
// again as markup; if it holds only text, that text is already the HTML and must not be escaped a
// second time.
TEST(EntryFields, XhtmlIsKeptAsMarkup) {
    const EntryCase cases[] = {
        {"an RSS description holding elements",
         Rss("<item><description>submitted by <a href=\"/u/benjaab123\">benjaab123</a> to "
             "<a href=\"https://www.reddit.com/r/space/\">space</a><br/>"
             "<span><a href=\"/c\">[959 comments]</a></span></description></item>"),
         "TreeNode[{Desc:submitted by <a href=\"http://feeds.test/u/benjaab123\">benjaab123</a> "
         "to <a href=\"https://www.reddit.com/r/space/\">space</a><br/><span><a "
         "href=\"http://feeds.test/c\">[959 comments]</a></span>}]\n"},
        {"XHTML text stays text: its < and & are escaped, the namespace declaration goes",
         Rss("<item><description><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>1 &lt; 2 "
             "&amp;&amp; <![CDATA[<b>]]></p></div></description></item>"),
         "TreeNode[{Desc:<div><p>1 &lt; 2 &amp;&amp; &lt;b&gt;</p></div>}]\n"},
        {"content:encoded holding elements",
         Rss("<item><content:encoded><p>Full <em>text</em></p></content:encoded></item>"),
         "TreeNode[{Desc:<p>Full <em>text</em></p>}]\n"},
        {"Atom type=xhtml, its div kept",
         Atom("<entry><content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
              "<p>Hi <a href=\"x\">x</a></p></div></content></entry>"),
         "TreeNode[{Desc:<div><p>Hi <a href=\"http://feeds.test/x\">x</a></p></div>}]\n"},
        {"a description that is only text stays the HTML it holds",
         Rss("<item><description>&lt;p&gt;escaped&lt;/p&gt; &amp;amp;</description></item>"),
         "TreeNode[{Desc:<p>escaped</p> &amp;}]\n"},
    };
    ExpectWhole(std::begin(cases), std::end(cases));
}

// Real feeds from public feed parsers' suites (tests/fixtures/feeds/entries
// and the corpus): what the first entry keeps beyond its title and link.
TEST(EntryFields, RealFeedsKeepTheirMediaNamesAndTags) {
    namespace fs = std::filesystem;
    // The fixtures' root is a macro set when the tests are built, so the working folder does not
    // matter.
    const fs::path fixtures = fs::path(VANTIRO_TEST_FIXTURES) / "feeds";
    struct RealCase {
        const char* file;
        // A value the entry lacks leaves its place empty instead of being skipped:
        // "Author=|Image=|Desc×0|" is an entry with no names, picture or text.
        std::string expected;  // the first entry's extras, see Extras()
    } const cases[] = {
        {"corpus/feed-rs/rss2/rss_2.0_anchorfm.xml",
         "Author=Lisa McCoy|Image=https://d3t3ozftmdmh3i.cloudfront.net/production/"
         "podcast_uploaded/23591441/23591441-1649013735716-25c2d16df92e8.jpg|Desc×1|"
         "Enclosure audio/x-m4a 36030594|"},
        {"entries/feed-rs/rss_2.0_nightvale.xml",
         "Author=Night Vale Presents|Image=https://f.prxu.org/126/"
         "c6d43512-3eb0-41bc-9092-393412cae641/images/13851a89-c4ee-4f9d-b98b-00a238b94bdc/"
         "nightvalelogo_web4.jpg|Desc×1|Enclosure audio/mpeg 38749539|"},
        {"entries/feed-rs/rss_2.0_ch9.xml",
         "Author=Scott Hanselman, Rob Caron|Image=https://sec.ch9.ms/ch9/3724/"
         "8609074c-2b7b-41ae-9345-f49973543724/azfr663_100.jpg|Desc×1|Enclosure video/mp4 1|"
         "Enclosure audio/mp3 13878646|Enclosure video/mp4 20450133|Enclosure video/mp4 "
         "126659374|Enclosure video/mp4 49241848|Enclosure  1|Category Azure|Category "
         "Kubernetes|Category aft|"},
        {"entries/feed-rs/rss_2.0_example_4.xml",
         "Author=admin|Image=http://www.earthquakenewstoday.com/wp-content/uploads/35_20.jpg|"
         "Desc×2|Category Earthquake breaking news|Category Minor World Earthquakes Magnitude "
         "-3.9|Category Spárti|"},
        {"entries/feed-rs/rss_2.0_relurl_2.xml", "Author=|Image=|Desc×2|Enclosure  |"},
        {"entries/feed-rs/rss_1.0_example_2.xml",
         "Author=Simon St.Laurent|Image=|Desc×1|Category XML|"},
        {"entries/feed-rs/atom_example_1.xml",
         "Author=Mark Pilgrim, Sam Ruby, Joe Gregorio|Image=|Desc×1|Enclosure audio/mpeg 1337|"},
        {"entries/feed-rs/atom_example_reddit.xml",
         "Author=/u/llogiq|Image=|Desc×1|Category r/rust|"},
        {"entries/feed-rs/atom_xml_base.xml",
         "Author=Not Blank|Image=https://numi.st/post/2022/travel-uke/IMG_1232.jpeg|Desc×1|"},
        {"entries/feed-rs/jsonfeed_elastic_1.1.json",
         "Author=Fake Author 2, Chris Churilo, Fake Author 1|Image=|Desc×1|Category "
         "InfluxDB|Category Community|Category Elasticsearch|Category Time Series Database|"},
        {"entries/feedparser/entry_link_rel_enclosure_map_enclosure_length.xml",
         "Author=|Image=|Desc×0|Enclosure video/mpeg4 42301|"},
        {"entries/feedparser/entry_category_label.xml",
         "Author=|Image=|Desc×0|Category Atom 1.0 tests|"},
        {"real/feed-rs-youtube.xml",
         "Author=PBS Space Time|Image=https://i1.ytimg.com/vi/0A1ouV7iD8o/hqdefault.jpg|Desc×1|"
         "Enclosure application/x-shockwave-flash |"},
    };
    // Writes the entry in a fixed order, whatever the order of its children: names, picture,
    // number of texts, then files and categories as they stand in the tree. Texts are only
    // counted, so a row does not have to repeat an article.
    const auto extras = [](const dom::Node& n) {
        std::string out =
            "Author=" + n.GetAttribute("Author") + "|Image=" + n.GetAttribute("Image") + "|";
        int descs = 0;
        // Collected apart because the number of texts, which is printed before it, is known only
        // after the loop.
        std::string rest;
        for (dom::Node c = n.FirstChild(); c; c = c.NextSibling()) {
            if (c.Name() == "Desc") ++descs;
            // Type and length are both written with a blank between them even when one is missing.
            // A file with length 1 and no type reads "Enclosure  1|", and one with neither reads
            // "Enclosure  |".
            if (c.Name() == "Enclosure")
                rest +=
                    "Enclosure " + c.GetAttribute("Type") + " " + c.GetAttribute("Length") + "|";
            if (c.Name() == "Category") rest += "Category " + c.GetAttribute("Term") + "|";
        }
        return out + "Desc×" + std::to_string(descs) + "|" + rest;
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = corpuscheck::ReadAll(fixtures / c.file);
        // Stops at a fixture that gave no bytes, so that it is not mistaken for a feed the
        // converter refused. Like the other ASSERTs in this loop, it ends the whole test, and the
        // rows after it are not tried.
        ASSERT_FALSE(bytes.empty());
        // All the fixtures are converted as if they came from this one address. It matters only
        // for relative addresses in a feed that names no nearer base.
        const feeds::ConvertedFeed converted = Convert(bytes, "https://kryogenix.org/feed.xml");
        ASSERT_TRUE(converted.ok) << converted.error;
        const dom::Document doc = Load(converted);
        const dom::Node first = doc.DocumentElement().FirstChild();
        // A feed can convert and still have no entries; that is caught here, before the first
        // entry is described.
        ASSERT_TRUE(first);
        EXPECT_EQ(extras(first), c.expected);
    }
}

}  // namespace
