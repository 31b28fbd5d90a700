// The readers of other programs' files, over files in the shapes real feed
// readers and browsers write, and over broken and hostile ones.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "exchange/BookmarkHtml.h"
#include "exchange/ChromiumBookmarks.h"
#include "exchange/ExchangeDump.h"
#include "exchange/Opml.h"
#include "exchange/TreeExport.h"
#include "exchange/TreeImport.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/Fetch.h"

namespace {

using exchange::ExchangeError;
using exchange::ImportResult;
using exchangetest::Dump;
using exchangetest::Fixture;

using Reader = std::function<ImportResult(const std::string&)>;

// Runs the OPML and bookmark readers over fixture files and strings, and checks the writers by
// reading their output back. Two parameterised suites hold the table rows: one compares the title,
// dumped tree and omitted count of each file, the other expects an ExchangeError whose message
// holds a given fragment. The later tests cover the size cap, round trips, title shortening, text
// made fit for XML and headlines kept out of exports. Both readers are held as one std::function
// type so that a row can name either; kBookmarks takes HTML and JSON alike.
const Reader kOpml = exchange::ReadOpml;
const Reader kBookmarks = exchange::ReadBookmarkFile;

// The reader gets the contents of the named fixture file. The expected tree is in Dump's text
// form, indented two spaces per folder level, and dropped is the total of entries left out, empty
// folders included.
struct FileCase {
    const char* name;
    const char* file;
    Reader reader;
    const char* title;
    const char* tree;
    int dropped;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// FileCase; without it a failing row would be printed as raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class RealFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(RealFiles, GiveTheirFoldersTitlesAndWebAddresses) {
    const FileCase& c = GetParam();
    const ImportResult result = c.reader(exchange::ReadImportFile(Fixture(c.file)));
    EXPECT_EQ(result.title, c.title);
    EXPECT_EQ(Dump(result.items), c.tree);
    // The count is checked beside the tree so that entries do not vanish unreported:
    // thunderbird.opml gives 2, one for the file: feed and one for the empty folder.
    EXPECT_EQ(result.omitted.Total(), c.dropped);
}

// The lambda at the end makes each row's name part of its test's name, so names must be unique
// within the suite and hold no spaces or punctuation. The Chromium JSON row expects an empty
// title, unlike the HTML and OPML rows.
INSTANTIATE_TEST_SUITE_P(
    Exchange, RealFiles,
    ::testing::Values(
        // Flat; empty titles fall back to the feed address; references decoded.
        FileCase{"NewsboatFlat", "newsboat.opml", kOpml, "newsboat - Exported Feeds",
                 "feed https://www.solidot.org/index.rss <https://www.solidot.org/index.rss>\n"
                 "feed 少数派 <https://sspai.com/feed>\n"
                 "feed http://example.com/a&b.xml <http://example.com/a&b.xml>\n",
                 0},
        FileCase{"GoogleReaderNested", "google-reader.opml", kOpml, "M の リーダー登録フィード",
                 "feed my_letter <http://myokoym.github.com/entries.rss> site "
                 "<http://myokoym.github.com/>\n"
                 "feed Rubygems | Latest Versions for mister_fairy "
                 "<https://rubygems.org/gems/mister_fairy/versions.atom> site "
                 "<https://rubygems.org/gems>\n"
                 "folder shogi\n"
                 "  feed 函館将棋情報のブログ <http://blogs.yahoo.co.jp/mi807258/rss.xml> site "
                 "<http://rd.yahoo.co.jp/rss/l/blog/myblog/rss2/url/*http://blogs.yahoo.co.jp/"
                 "mi807258>\n",
                 0},
        // Private attributes ignored; the file: feed and the empty folder left out.
        FileCase{"ThunderbirdPrivateAttributes", "thunderbird.opml", kOpml,
                 "Thunderbird OPML Export - 博客与新闻订阅",
                 "folder 科技\n"
                 "  folder 编程\n"
                 "    feed 少数派 <https://sspai.com/feed> site <https://sspai.com/>\n"
                 "    feed Planet Debian <https://planet.debian.org/rss20.xml> site "
                 "<https://planet.debian.org/>\n"
                 "folder 新闻 & 评论\n"
                 "  feed BBC 中文网 <https://feeds.bbci.co.uk/zhongwen/simp/rss.xml> site "
                 "<https://www.bbc.com/zhongwen/simp>\n",
                 2},
        // place: and javascript: left out, with the bookmarklet's description;
        // separators are nothing; the empty folder goes.
        FileCase{"FirefoxHtml", "firefox.html", kBookmarks, "书签菜单",
                 "folder Mozilla Firefox\n"
                 "  link 帮助和教程 <https://support.mozilla.org/zh-CN/products/firefox>\n"
                 "  link 关于我们 <https://www.mozilla.org/zh-CN/about/>\n"
                 "folder 书签工具栏 | 添加书签到此文件夹，即可在书签工具栏中显示\n"
                 "  link 维基百科 & 中文 "
                 "<https://zh.wikipedia.org/wiki/Wikipedia:%E9%A6%96%E9%A1%B5> | 自由的百科全书\n"
                 "  folder 新闻\n"
                 "    feed Solidot <https://www.solidot.org/index.rss> site "
                 "<https://www.solidot.org/>\n"
                 "    link 澎湃新闻 <https://www.thepaper.cn/>\n",
                 3},
        FileCase{"ChromiumHtml", "chromium.html", kBookmarks, "Bookmarks",
                 "folder 书签栏\n"
                 "  link 百度一下，你就知道 <https://www.baidu.com/>\n"
                 "  folder 工作\n"
                 "    link GitHub <https://github.com/>\n"
                 "    link 搜索 <示例> <https://example.com/search?q=a&lang=zh>\n"
                 "link Debian <https://www.debian.org/>\n",
                 2},
        // Roots in file order of their keys; the empty root is not a folder.
        FileCase{"ChromiumJson", "Bookmarks", kBookmarks, "",
                 "folder 书签栏\n"
                 "  link 哔哩哔哩 <https://www.bilibili.com/>\n"
                 "  folder 开发\n"
                 "    link Qt 文档 <https://doc.qt.io/>\n"
                 "    folder 参考\n"
                 "      link https://cppreference.com/ <https://cppreference.com/>\n"
                 "folder 其他书签\n"
                 "  link 知乎 <https://www.zhihu.com/>\n",
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeats open and close as whole strings around inner: "<b>", "</b>", 2 and "x" give
// "<b><b>x</b></b>". When open holds several tags, close must list theirs in reverse order, or the
// result is not properly nested.
std::string Nested(const std::string& open, const std::string& close, int depth,
                   const std::string& inner) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += open;
    out += inner;
    for (int i = 0; i < depth; ++i) out += close;
    return out;
}

// The bytes go straight to the reader, with no file in between.
struct HostileCase {
    const char* name;
    Reader reader;
    std::string bytes;
    const char* reasonPart;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, AreRefusedWithAReason) {
    const HostileCase& c = GetParam();
    try {
        c.reader(c.bytes);
        // In its default mode FAIL records the failure and returns without throwing, so the
        // handler below does not see it. An exception of another type is not caught here, and
        // GoogleTest reports it as a failure.
        FAIL() << "accepted";
    } catch (const ExchangeError& error) {
        EXPECT_NE(std::string(error.what()).find(c.reasonPart), std::string::npos) << error.what();
    }
}

// Each entity repeats the one before it: a is 10 characters, b ten times that, and so on up to e.
// Expanded in full, the title would run to tens of thousands of characters from a few hundred
// bytes of input. The reader must refuse the document, not import such a title.
const std::string kLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY a \"aaaaaaaaaa\">"
    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">"
    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
    "<opml><body><outline title=\"&e;\" xmlUrl=\"https://e.test/\"/></body></opml>";

// The two rows with folders too deep put a valid feed or bookmark under 80 levels, so the refusal
// is due to depth and not to a lack of content. In JsonTooDeep each of the 500 repeats opens an
// object and an array, making 1000 levels of well-formed JSON.
INSTANTIATE_TEST_SUITE_P(
    Exchange, HostileFiles,
    ::testing::Values(
        HostileCase{"OpmlCutShort", kOpml, "<opml version=\"2.0\"><body><outline text=\"a\"",
                    "OPML"},
        HostileCase{"OpmlOfAnotherRoot", kOpml, "<rss><channel/></rss>", "opml"},
        HostileCase{"OpmlWithoutBody", kOpml, "<opml><head/></opml>", "body"},
        HostileCase{"OpmlDeclaringEntities", kOpml, kLaughs, "OPML"},
        HostileCase{"OpmlFoldersTooDeep", kOpml,
                    "<opml><body>" +
                        Nested("<outline text=\"f\">", "</outline>", 80,
                               "<outline xmlUrl=\"https://e.test/\"/>") +
                        "</body></opml>",
                    "嵌套过深"},
        HostileCase{"HtmlThatIsNoBookmarkFile", kBookmarks, "<html><body><p>hi</p></body></html>",
                    "不是书签文件"},
        HostileCase{"HtmlFoldersTooDeep", kBookmarks,
                    "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p>" +
                        Nested("<DT><H3>f</H3><DL><p>", "</DL><p>", 80,
                               "<DT><A HREF=\"https://e.test/\">x</A>") +
                        "</DL>",
                    "嵌套过深"},
        HostileCase{"JsonCutShort", kBookmarks, "{\"roots\": {\"bookmark_bar\": {", "JSON"},
        HostileCase{"JsonWithoutRoots", kBookmarks, "{\"version\": 1}", "roots"},
        HostileCase{"JsonTooDeep", kBookmarks,
                    "{\"roots\":" + Nested("{\"a\":[", "]}", 500, "") + "}", "嵌套过深"}),
    [](const auto& info) { return std::string(info.param.name); });

// However deep the elements that are no bookmarks go, the reader ends, and
// finds nothing to import in them.
TEST(BookmarkHtml, DeepNestingOfOtherElementsEnds) {
    // The bookmark comes after 200,000 nested elements. Two outcomes are accepted: the reader gets
    // past them and returns at most that one bookmark, or it refuses the file for its depth. A
    // crash or an unexpected message fails the test.
    const std::string bytes = "<DL>" + Nested("<div><p>", "</p></div>", 100000, "") +
                              "<DT><A HREF=\"https://e.test/\">x</A></DL>";
    try {
        const ImportResult result = exchange::ReadBookmarkHtml(bytes);
        EXPECT_LE(result.items.size(), 1u);
    } catch (const ExchangeError& error) {
        EXPECT_NE(std::string(error.what()).find("嵌套过深"), std::string::npos) << error.what();
    }
}

TEST(ImportFile, OverTheDownloadCapIsRefused) {
    testsupport::TempDir dir;
    // 4096 spaces and the 7 bytes of <opml/> make 4103 bytes, well over the cap of 1024 set below.
    const std::string path = dir.Write("big.opml", std::string(4096, ' ') + "<opml/>");
    // Taken by reference, so the change reaches ReadImportFile, which is passed no limits;
    // maxBytes must be put back or later tests in the process would run with the small cap. A
    // failing EXPECT_THROW does not leave the test, so the restoring line is still reached.
    dom::FetchLimits& limits = dom::DefaultFetchLimits();
    const size_t saved = limits.maxBytes;
    limits.maxBytes = 1024;
    EXPECT_THROW(exchange::ReadImportFile(path), ExchangeError);
    limits.maxBytes = saved;
    // The same file now passes, so its size was the cause. Its content is not judged at this
    // point: ReadOpml is what refuses an opml element without a body.
    EXPECT_NO_THROW(exchange::ReadImportFile(path));
    EXPECT_THROW(exchange::ReadImportFile(dir.File("missing.opml")), ExchangeError);
    EXPECT_THROW(exchange::ReadImportFile(dir.Path()), ExchangeError);
}

// What we write, we and the usual readers read back: titles with Chinese,
// quotes, "&" and "<" in them, addresses with queries.
TEST(Writers, RoundTripEveryCharacter) {
    // The items cover a folder, a feed with a page, a link without a feed, and a feed without a
    // page. GitHub has no feedUrl, so it is missing from the OPML result but present in the HTML
    // one.
    std::vector<exchange::ExchangeItem> items(2);
    items[0].folder = true;
    items[0].title = "科技 & \"新闻\" <精选>";
    items[0].children.resize(2);
    items[0].children[0].title = "少数派";
    items[0].children[0].feedUrl = "https://sspai.com/feed?a=1&b=2";
    items[0].children[0].href = "https://sspai.com/";
    items[0].children[1].title = "GitHub";
    items[0].children[1].href = "https://github.com/?q=<x>";
    items[1].title = "Solidot 奇客";
    items[1].feedUrl = "https://www.solidot.org/index.rss";

    const ImportResult opml = exchange::ReadOpml(exchange::WriteOpml("我的订阅", items));
    EXPECT_EQ(opml.title, "我的订阅");
    // OPML holds feeds only.
    EXPECT_EQ(Dump(opml.items),
              "folder 科技 & \"新闻\" <精选>\n"
              "  feed 少数派 <https://sspai.com/feed?a=1&b=2> site <https://sspai.com/>\n"
              "feed Solidot 奇客 <https://www.solidot.org/index.rss>\n");

    // Solidot has no href, so after the trip through HTML its feed address comes back as its site
    // too; through OPML the site stays empty.
    const ImportResult html =
        exchange::ReadBookmarkHtml(exchange::WriteBookmarkHtml("书签", items));
    EXPECT_EQ(html.title, "书签");
    EXPECT_EQ(Dump(html.items),
              "folder 科技 & \"新闻\" <精选>\n"
              "  feed 少数派 <https://sspai.com/feed?a=1&b=2> site <https://sspai.com/>\n"
              "  link GitHub <https://github.com/?q=<x>>\n"
              "feed Solidot 奇客 <https://www.solidot.org/index.rss> site "
              "<https://www.solidot.org/index.rss>\n");
}


// A feed's title names the file of its downloaded copy; a file name holds
// 255 bytes. Feeds and imports give titles of any length.
TEST(FileTitle, IsOneLineAndShortEnoughForAFileName) {
    // The character takes 3 bytes in UTF-8, so the title is 600 bytes long. Cut to 80 characters
    // it is 240 bytes, which leaves 15 of the 255 for the rest of the name. The ASCII row is cut
    // to 80 as well, so the limit counts characters, not bytes.
    std::string longChinese;
    for (int i = 0; i < 200; ++i) longChinese += "新";
    const struct {
        const char* name;
        std::string title;
        std::string expected;
    } cases[] = {
        {"short", "少数派", "少数派"},
        {"lines and runs of space", "  第一行\n\t第二行   三 ", "第一行 第二行 三"},
        {"long chinese, cut between characters", longChinese, longChinese.substr(0, 80 * 3)},
        {"long ascii", std::string(300, 'a'), std::string(80, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange::FileTitle(c.title), c.expected);
    }
    // ReadOpml applies the same cut, so an imported title is already short enough.
    const std::string opml = "<opml><body><outline text=\"" + longChinese +
                             "\" xmlUrl=\"https://e.test/f\"/></body></opml>";
    const ImportResult result = exchange::ReadOpml(opml);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].title, longChinese.substr(0, 80 * 3));
}


// Other programs' files may hold characters an XML document may not (control
// characters, broken UTF-8, U+FFFF). What an import writes must load again.
TEST(ImportedDocument, LoadsAgainWhateverTheFileHeld) {
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows:
    // "\x02b" would be the single character 0x2B, a plus sign. The lone \xC3 starts a two-byte
    // sequence that never ends, and \xEF\xBF\xBF is U+FFFF.
    const std::string html = std::string("<DL><DT><A HREF=\"https://e.test/a\x02") +
                             "b\">标题\x01\x1F 与 \xEF\xBF\xBF 结束</A><DD>坏\xC3 字节</DL>";
    const std::string json =
        "{\"roots\": {\"bookmark_bar\": {\"type\": \"folder\", \"name\": \"栏\\u0007\", "
        "\"children\": [{\"type\": \"url\", \"name\": \"x\\u0000y\", "
        "\"url\": \"https://e.test/\"}]}}}";
    for (const std::string& bytes : {html, json}) {
        const ImportResult result = exchange::ReadBookmarkFile(bytes);
        ASSERT_FALSE(result.items.empty());
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir.File("fav"));
        const exchange::ImportedDocument written =
            exchange::WriteImportedDocument(dir.Path(), "导入\x03的书签", result.items);
        // The title passed in is made fit for XML too: its \x03 is dropped.
        EXPECT_EQ(written.title, "导入的书签");
        dom::Document doc = dom::Document::Create();
        ASSERT_TRUE(doc.Load(written.path)) << doc.GetParseError().reason;
    }
    // Two treatments show in one string: \x01 and U+FFFE are removed, while the broken byte \xC3
    // becomes U+FFFD, the replacement character. The tab stays, since XML allows it. The split
    // literal keeps \x01 from taking in the b.
    EXPECT_EQ(exchange::XmlSafeText("a\x01"
                                    "b\xC3z\xEF\xBF\xBE\t"),
              "ab\xEF\xBF\xBDz\t");
}

}  // namespace

namespace {

// A feed item's first description is where the tree records the feed's
// latest headline; that is the feed's news, not something the user wrote
// about the feed, and other readers would show it as the feed's description.
TEST(TreeExport, RecordedHeadlinesAreNotTheFeedsDescription) {
    testsupport::TempDir data;
    // The first feed's Desc carries a title, address, copy and date, as a recorded headline does,
    // and must leave no trace in the dump. The plain Desc of the second feed and that of the link
    // are the user's own words and come out after the bar.
    const std::string index = data.Write(
        "index.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"新闻订阅\">"
        "<TreeNode Title=\"有头条\" Rss=\"https://e.test/a.xml\"><Desc Title=\"今天的头条\" "
        "Href=\"https://e.test/1\" NodeSrc=\"/rss/有头条.xml\" Date=\"Tue, 22 Dec 2026 08:30:00 GMT\">"
        "&lt;p&gt;头条正文&lt;/p&gt;&lt;script&gt;x()&lt;/script&gt;</Desc></TreeNode>"
        "<TreeNode Title=\"自己写的\" Rss=\"https://e.test/b.xml\"><Desc>我常看的源</Desc></TreeNode>"
        "<TreeNode Title=\"链接\" Href=\"https://e.test/\"><Desc>一个网站</Desc></TreeNode>"
        "</TreeNode></Tree>");
    EXPECT_EQ(Dump(exchange::ReadTreeItems(exchange::LoadTreeDocumentForExport(index))),
              "folder 新闻订阅\n"
              "  feed 有头条 <https://e.test/a.xml>\n"
              "  feed 自己写的 <https://e.test/b.xml> | 我常看的源\n"
              "  link 链接 <https://e.test/> | 一个网站\n");
}

}  // namespace
