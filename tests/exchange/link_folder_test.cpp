// An item that opens a page and has children (豆瓣 with its sub-pages), out
// to a bookmark file and back: browsers see a folder whose first bookmark is
// the page, and our own import gives the item back with its link.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/BookmarkHtml.h"
#include "exchange/ExchangeDump.h"
#include "exchange/TreeExport.h"
#include "exchange/TreeImport.h"
#include "treedoc/Dom.h"

namespace {

using exchangetest::Dump;

dom::Document TreeOf(const std::string& items) {
    dom::Document doc = dom::Document::Create();
    EXPECT_TRUE(doc.LoadXml("<?xml version=\"1.0\"?><Tree Type=\"fav\">" + items + "</Tree>"));
    return doc;
}

std::string Unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        for (size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + 1)) {
            text.replace(at, std::string(entity).size(), plain);
        }
    }
    return text;
}

// What an importer that reads the file line by line, as Chromium's does,
// makes of it: "<DT><H3" opens a folder, "<DT><A HREF=" is a bookmark,
// "</DL>" closes the folder. Attributes other than HREF are not kept.
std::string LineByLineView(const std::string& html) {
    std::string out;
    int depth = -1;  // the file's own top <DL> is level 0
    size_t start = 0;
    while (start < html.size()) {
        size_t end = html.find('\n', start);
        if (end == std::string::npos) end = html.size();
        std::string line = html.substr(start, end - start);
        start = end + 1;
        line.erase(0, line.find_first_not_of(' '));
        const std::string indent(static_cast<size_t>(std::max(depth, 0)) * 2, ' ');
        if (line.rfind("<DL>", 0) == 0) {
            ++depth;
        } else if (line.rfind("</DL>", 0) == 0) {
            --depth;
        } else if (line.rfind("<DT><H3", 0) == 0) {
            const size_t open = line.find('>', 4) + 1;
            out +=
                indent + "folder " + Unescaped(line.substr(open, line.find("</H3>") - open)) + "\n";
        } else if (line.rfind("<DT><A HREF=\"", 0) == 0) {
            const size_t hrefStart = 13;
            const size_t hrefEnd = line.find('"', hrefStart);
            const size_t open = line.find('>', hrefEnd) + 1;
            out += indent + "link " + Unescaped(line.substr(open, line.find("</A>") - open)) +
                   " <" + Unescaped(line.substr(hrefStart, hrefEnd - hrefStart)) + ">\n";
        }
    }
    return out;
}

TEST(LinkWithChildren, KeepsItsLinkThroughABookmarkFile) {
    const struct {
        const char* name;
        std::string tree;
        std::string browsersSee;
        std::string weRead;  // what our import reads back (and the tree exports again)
    } cases[] = {
        {"a link with children",
         "<TreeNode Title=\"豆瓣\" Href=\"https://www.douban.com/\"><Desc>书影音</Desc>"
         "<TreeNode Title=\"读书\" Href=\"https://book.douban.com/\"/>"
         "<TreeNode Title=\"电影\" Href=\"https://movie.douban.com/\"/></TreeNode>"
         "<TreeNode Title=\"高德地图\" Href=\"https://www.amap.com/\"/>",
         "folder 豆瓣\n"
         "  link 豆瓣 <https://www.douban.com/>\n"
         "  link 读书 <https://book.douban.com/>\n"
         "  link 电影 <https://movie.douban.com/>\n"
         "link 高德地图 <https://www.amap.com/>\n",
         "folder 豆瓣 <https://www.douban.com/> | 书影音\n"
         "  link 读书 <https://book.douban.com/>\n"
         "  link 电影 <https://movie.douban.com/>\n"
         "link 高德地图 <https://www.amap.com/>\n"},
        {"nested, with a plain folder between, and a title to escape",
         "<TreeNode Title=\"A &amp; B\" Href=\"https://a.example/?x=1&amp;y=2\">"
         "<TreeNode Title=\"文件夹\"><TreeNode Title=\"内\" Href=\"https://in.example/\">"
         "<TreeNode Title=\"深\" Href=\"https://deep.example/\"/></TreeNode></TreeNode>"
         "</TreeNode>",
         "folder A & B\n"
         "  link A & B <https://a.example/?x=1&y=2>\n"
         "  folder 文件夹\n"
         "    folder 内\n"
         "      link 内 <https://in.example/>\n"
         "      link 深 <https://deep.example/>\n",
         "folder A & B <https://a.example/?x=1&y=2>\n"
         "  folder 文件夹\n"
         "    folder 内 <https://in.example/>\n"
         "      link 深 <https://deep.example/>\n"},
        {"children that are no web pages: the link alone comes back",
         "<TreeNode Title=\"豆瓣\" Href=\"https://www.douban.com/\">"
         "<TreeNode Title=\"书签小工具\" Href=\"javascript:alert(1)\"/></TreeNode>",
         "folder 豆瓣\n"
         "  link 豆瓣 <https://www.douban.com/>\n",
         "link 豆瓣 <https://www.douban.com/>\n"},
        {"a folder without a link stays one",
         "<TreeNode Title=\"常用\"><TreeNode Title=\"常用网址\" Href=\"https://a.example/\"/>"
         "</TreeNode>",
         "folder 常用\n"
         "  link 常用网址 <https://a.example/>\n",
         "folder 常用\n"
         "  link 常用网址 <https://a.example/>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html =
            exchange::WriteBookmarkHtml("书签", exchange::ReadTreeItems(TreeOf(c.tree)));
        EXPECT_EQ(LineByLineView(html), c.browsersSee) << html;
        const exchange::ImportResult read = exchange::ReadBookmarkHtml(html);
        EXPECT_EQ(Dump(read.items), c.weRead);

        // Imported into a document of ours: the item opens its page again and
        // keeps its children, and exports as it did before.
        dom::Document imported = TreeOf("");
        exchange::AppendTreeNodes(imported.DocumentElement(), read.items);
        EXPECT_EQ(Dump(exchange::ReadTreeItems(imported)), c.weRead);
    }

    // The item's own node, as the tree shows it.
    dom::Document imported = TreeOf("");
    exchange::AppendTreeNodes(
        imported.DocumentElement(),
        exchange::ReadBookmarkHtml(
            exchange::WriteBookmarkHtml("书签", exchange::ReadTreeItems(TreeOf(cases[0].tree))))
            .items);
    const std::string xml = imported.Serialize();
    EXPECT_NE(xml.find("<TreeNode Title=\"豆瓣\" Href=\"https://www.douban.com/\">\n"
                       "    <Desc>书影音</Desc>\n"
                       "    <TreeNode Title=\"读书\""),
              std::string::npos)
        << xml;
}

// A browser's own folder whose first bookmark has the folder's title is read
// as an item that opens that page: the one case such a file cannot tell apart.
TEST(LinkWithChildren, BrowsersFolderWithAFirstBookmarkOfItsTitle) {
    const std::string html =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
        "<DT><H3 ADD_DATE=\"1\">新闻</H3>\n<DL><p>\n"
        "<DT><A HREF=\"https://news.example/\">新闻</A>\n"
        "<DT><A HREF=\"https://news.example/world\">国际</A>\n</DL><p>\n"
        "<DT><H3>工具</H3>\n<DL><p>\n"
        "<DT><A HREF=\"https://tools.example/\">工具箱</A>\n</DL><p>\n"
        "</DL><p>\n";
    EXPECT_EQ(Dump(exchange::ReadBookmarkHtml(html).items),
              "folder 新闻 <https://news.example/>\n"
              "  link 国际 <https://news.example/world>\n"
              "folder 工具\n"
              "  link 工具箱 <https://tools.example/>\n");
}

}  // namespace
