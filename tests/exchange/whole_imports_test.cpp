// Imports keep every entry of a big folder, in each format we read and in
// what we write ourselves, and say what they left out.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/BookmarkHtml.h"
#include "exchange/ChromiumBookmarks.h"
#include "exchange/ExchangeDump.h"
#include "exchange/Opml.h"

namespace {

using exchange::ExchangeItem;
using exchange::ImportResult;

// A folder "大文件夹" of `count` entries in the shape Firefox exports it
// (header, CSP meta, ADD_DATE and ICON_URI attributes, never a closed <DT>).
std::string FirefoxFolder(int count) {
    std::string out =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n     It will be read and overwritten.\n"
        "     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\"\n      content=\"default-src 'self'; "
        "script-src 'none'; img-src data: *; object-src 'none'\"></meta>\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>书签菜单</H1>\n\n<DL><p>\n"
        "    <DT><H3 ADD_DATE=\"1703221200\" LAST_MODIFIED=\"1703224800\">大文件夹</H3>\n"
        "    <DL><p>\n";
    for (int i = 0; i < count; ++i) {
        out += "        <DT><A HREF=\"https://e.test/" + std::to_string(i) +
               "\" ADD_DATE=\"1703221200\" ICON_URI=\"https://e.test/favicon.ico\">书签 " +
               std::to_string(i) + "</A>\n";
        if (i % 50 == 0) out += "        <DD>第 " + std::to_string(i) + " 个的说明\n";
    }
    return out + "    </DL><p>\n</DL>\n";
}

std::string ChromiumFolder(int count) {
    std::string out =
        "{\"checksum\": \"0\", \"roots\": {\"bookmark_bar\": {\"children\": [{\"children\": [";
    for (int i = 0; i < count; ++i) {
        if (i) out += ",";
        out += "{\"date_added\": \"13349694000000000\", \"id\": \"" + std::to_string(i + 10) +
               "\", \"name\": \"书签 " + std::to_string(i) +
               "\", \"type\": \"url\", \"url\": \"https://e.test/" + std::to_string(i) + "\"}";
    }
    return out +
           "], \"name\": \"大文件夹\", \"type\": \"folder\"}], \"name\": \"书签栏\", \"type\": "
           "\"folder\"}}, \"version\": 1}";
}

std::string OpmlFolder(int count) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head><title>订阅"
        "</title></head><body><outline text=\"大文件夹\" title=\"大文件夹\">\n";
    for (int i = 0; i < count; ++i) {
        out += "<outline type=\"rss\" text=\"源 " + std::to_string(i) +
               "\" xmlUrl=\"https://e.test/" + std::to_string(i) +
               ".xml\" htmlUrl=\"https://e.test/\"/>\n";
    }
    return out + "</outline></body></opml>\n";
}

// The entries of the one folder called 大文件夹, wherever it is.
const ExchangeItem* BigFolder(const std::vector<ExchangeItem>& items) {
    for (const ExchangeItem& item : items) {
        if (item.folder && item.title == "大文件夹") return &item;
        if (const ExchangeItem* inner = BigFolder(item.children)) return inner;
    }
    return nullptr;
}

struct BigCase {
    const char* name;
    std::function<std::string(int)> file;
    std::function<ImportResult(const std::string&)> reader;
    // Writes what was read in our own format, for reading back.
    std::function<std::string(const std::vector<ExchangeItem>&)> writer;
};
void PrintTo(const BigCase& c, std::ostream* os) { *os << c.name; }

class BigFolders : public ::testing::TestWithParam<BigCase> {};

// 253 was where the HTML parser stopped nesting the unclosed <DT>s and
// silently ended the file.
TEST_P(BigFolders, KeepEveryEntryAndReadBackWhatWeWrote) {
    const BigCase& c = GetParam();
    for (int count : {252, 253, 254, 300, 20000}) {
        SCOPED_TRACE(count);
        const ImportResult result = c.reader(c.file(count));
        const ExchangeItem* folder = BigFolder(result.items);
        ASSERT_NE(folder, nullptr);
        ASSERT_EQ(folder->children.size(), static_cast<size_t>(count));
        EXPECT_EQ(folder->children.back().title.substr(folder->children.back().title.find(' ')),
                  " " + std::to_string(count - 1));
        EXPECT_EQ(result.omitted.Total(), 0);

        const ImportResult again = c.reader(c.writer(result.items));
        EXPECT_EQ(exchangetest::Dump(again.items), exchangetest::Dump(result.items));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, BigFolders,
    ::testing::Values(
        BigCase{"FirefoxHtml", FirefoxFolder, exchange::ReadBookmarkFile,
                [](const auto& items) { return exchange::WriteBookmarkHtml("书签", items); }},
        BigCase{"ChromiumJson", ChromiumFolder, exchange::ReadBookmarkFile,
                [](const auto& items) { return exchange::WriteBookmarkHtml("书签", items); }},
        BigCase{"Opml", OpmlFolder, exchange::ReadOpml,
                [](const auto& items) { return exchange::WriteOpml("订阅", items); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Descriptions stay with their bookmarks in a big folder too.
TEST(BookmarkHtml, DescriptionsOfABigFolderStayWithTheirEntries) {
    const ImportResult result = exchange::ReadBookmarkHtml(FirefoxFolder(300));
    const ExchangeItem* folder = BigFolder(result.items);
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->children.size(), 300u);
    EXPECT_EQ(folder->children[250].description, "第 250 个的说明");
    EXPECT_EQ(folder->children[251].description, "");
}

struct OmittedCase {
    const char* name;
    std::function<ImportResult(const std::string&)> reader;
    std::string bytes;
    exchange::Omitted omitted;
    const char* summary;
    const char* kept;  // Dump of what was kept
};
void PrintTo(const OmittedCase& c, std::ostream* os) { *os << c.name; }

class LeftOut : public ::testing::TestWithParam<OmittedCase> {};

TEST_P(LeftOut, IsCountedByWhatItWas) {
    const OmittedCase& c = GetParam();
    const ImportResult result = c.reader(c.bytes);
    EXPECT_EQ(result.omitted.links, c.omitted.links);
    EXPECT_EQ(result.omitted.feeds, c.omitted.feeds);
    EXPECT_EQ(result.omitted.emptyFolders, c.omitted.emptyFolders);
    EXPECT_EQ(exchange::OmittedSummary(result.omitted), c.summary);
    EXPECT_EQ(exchangetest::Dump(result.items), c.kept);
}

const char* const kHtmlHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";

INSTANTIATE_TEST_SUITE_P(
    Exchange, LeftOut,
    ::testing::Values(
        OmittedCase{"NothingLeftOut",
                    exchange::ReadBookmarkFile,
                    std::string(kHtmlHead) + "<DT><A HREF=\"https://e.test/\">网</A>\n</DL>",
                    {},
                    "0 个略去",
                    "link 网 <https://e.test/>\n"},
        OmittedCase{"BookmarkletsAndPlaces",
                    exchange::ReadBookmarkFile,
                    std::string(kHtmlHead) +
                        "<DT><A HREF=\"javascript:alert(1)\">小书签</A>\n<DD>不属于任何项\n"
                        "<DT><A HREF=\"place:sort=8\">最近</A>\n"
                        "<DT><A HREF=\"file:///etc/passwd\">本地</A>\n"
                        "<DT><A HREF=\"https://e.test/\">网</A>\n</DL>",
                    {3, 0, 0, 0},
                    "3 个略去 (3 个非网页地址的链接)",
                    "link 网 <https://e.test/>\n"},
        // A live bookmark whose feed is not on the web, and the folder it emptied.
        OmittedCase{"FeedAndTheFolderItEmptied",
                    exchange::ReadBookmarkFile,
                    std::string(kHtmlHead) +
                        "<DT><H3>源</H3>\n<DL><p>\n"
                        "<DT><A FEEDURL=\"file:///tmp/f.xml\">本地源</A>\n</DL><p>\n"
                        "<DT><H3>空</H3>\n<DL><p>\n</DL><p>\n"
                        "<DT><A HREF=\"https://e.test/\">网</A>\n</DL>",
                    {0, 1, 2, 0},
                    "3 个略去 (1 个非网页地址的订阅源, 2 个空文件夹)",
                    "link 网 <https://e.test/>\n"},
        OmittedCase{"ChromiumPagesOfItsOwn",
                    exchange::ReadBookmarkFile,
                    "{\"roots\": {\"bookmark_bar\": {\"type\": \"folder\", \"name\": \"栏\", "
                    "\"children\": [{\"type\": \"url\", \"name\": \"设置\", \"url\": "
                    "\"chrome://settings/\"}, {\"type\": \"folder\", \"name\": \"空\", "
                    "\"children\": []}, {\"type\": \"url\", \"name\": \"网\", \"url\": "
                    "\"https://e.test/\"}]}}}",
                    {1, 0, 1, 0},
                    "2 个略去 (1 个非网页地址的链接, 1 个空文件夹)",
                    "folder 栏\n  link 网 <https://e.test/>\n"},
        OmittedCase{"OpmlOfEveryKind",
                    exchange::ReadOpml,
                    "<opml version=\"2.0\"><body>"
                    "<outline text=\"本地\" xmlUrl=\"file:///tmp/f.xml\"/>"
                    "<outline text=\"ftp\" xmlUrl=\"ftp://e.test/f.xml\"/>"
                    "<outline text=\"只有字\"/>"
                    "<outline text=\"组\"><outline text=\"坏\" xmlUrl=\"javascript:x\"/></outline>"
                    "<outline text=\"源\" xmlUrl=\"https://e.test/f.xml\"/>"
                    "</body></opml>",
                    {1, 3, 1, 0},
                    "5 个略去 (1 个非网页地址的链接, 3 个非网页地址的订阅源, 1 个空文件夹)",
                    "feed 源 <https://e.test/f.xml>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tags written in any case, unquoted and single-quoted values, references
// in addresses and titles, and a title whose closing tag is missing.
TEST(BookmarkHtml, ReadsWhatHandWrittenFilesHold) {
    const std::string bytes =
        "<dl><p><dt><h3>文件夹 &lt;一&gt;</h3><dl>"
        "<dt><a href=https://e.test/a?x=1&amp;y=2>未加引号</a>"
        "<dt><A HREF='https://e.test/b'>单引号 &#x4E2D;&#25991;&nbsp;x</A>"
        "<dt><a href=\"https://e.test/c\">没有结束标签\n"
        "<dt><a href=\"https://e.test/d\" title=\"a > b\">属性里的 &gt;</a>"
        "</dl></dl>";
    const ImportResult result = exchange::ReadBookmarkHtml(bytes);
    EXPECT_EQ(exchangetest::Dump(result.items),
              "folder 文件夹 <一>\n"
              "  link 未加引号 <https://e.test/a?x=1&y=2>\n"
              "  link 单引号 中文\xC2\xA0x <https://e.test/b>\n"
              "  link 没有结束标签 <https://e.test/c>\n"
              "  link 属性里的 > <https://e.test/d>\n");
}

// A file in a legacy encoding that says so in its META is read in it.
TEST(BookmarkHtml, ALegacyEncodingNamedByTheMetaIsDecoded) {
    const std::string bytes =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
        "CONTENT=\"text/html; charset=GBK\">\n<DL><p>\n<DT><A HREF=\"https://e.test/\">"
        "\xD6\xD0\xCE\xC4</A>\n</DL>";
    EXPECT_EQ(exchangetest::Dump(exchange::ReadBookmarkHtml(bytes).items),
              "link 中文 <https://e.test/>\n");
}

}  // namespace
