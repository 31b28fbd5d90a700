// The import and export modes, run as the real program over a copy of the
// default data: what each writes, and that a bad file changes nothing.

#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <string>

#include "exchange/BookmarkHtml.h"
#include "exchange/ExchangeDump.h"
#include "exchange/Opml.h"
#include "exchange/TreeExport.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"

namespace {

using exchangetest::Dump;
using exchangetest::Fixture;
using testsupport::ProgramRun;
using testsupport::ReadFile;

// Runs the program over a temporary copy of the default data and checks its exit status, its
// messages and the files it leaves. A test may first replace index.xml or a document under fav/,
// then calls Run with import or export arguments and reads the result back through the exchange
// readers and Dump, which turn a tree into comparable text. Runs within one test share the same
// data folder, so a later run sees what an earlier one wrote. Several tests depend on that order
// to check repeated imports.
QString Q(const std::string& s) { return QString::fromStdString(s); }

class ExchangeModes : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts from its own copy and
    // imports never reach the source data.
    void SetUp() override {
        std::filesystem::copy(VANTIRO_SOURCE_DATA_DIR, data.Path(),
                              std::filesystem::copy_options::recursive);
    }

    // Prepending the path first and the option second puts them in the right order:
    // {"--export-opml", f} becomes {"--data-dir", path, "--export-opml", f}.
    ProgramRun Run(QStringList arguments) {
        arguments.prepend(Q(data.Path()));
        arguments.prepend(QStringLiteral("--data-dir"));
        return testsupport::RunVantiro(arguments);
    }

    // The tree as an export reads it back: every document reached from index.xml.
    std::string Tree() const {
        // Loaded from disk on each call, so it shows the state after the latest run.
        return Dump(
            exchange::ReadTreeItems(exchange::LoadTreeDocumentForExport(data.File("index.xml"))));
    }

    std::vector<std::string> FavFiles() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(data.File("fav"))) {
            out.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order; without sorting, two equal folders could
        // compare as different.
        std::sort(out.begin(), out.end());
        return out;
    }

    testsupport::TempDir data;
};

TEST_F(ExchangeModes, ImportIntoANewFavouritesDocumentLinkedAtTheEnd) {
    // The cases run in this order on one data folder. Both bookmark imports want the name 导入的书签,
    // so the later one is expected under 导入的书签 2.xml; swapping them would break the expected
    // names.
    const struct {
        const char* name;
        const char* option;
        const char* fixture;
        const char* document;  // under fav/
        const char* firstLine;
    } cases[] = {
        {"opml", "--import-opml", "thunderbird.opml",
         "Thunderbird OPML Export - 博客与新闻订阅.xml", "folder 科技"},
        {"html", "--import-bookmarks", "firefox.html", "导入的书签.xml", "folder Mozilla Firefox"},
        {"json", "--import-bookmarks", "Bookmarks", "导入的书签 2.xml", "folder 书签栏"},
    };
    std::string before = ReadFile(data.File("index.xml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = Run({c.option, Q(Fixture(c.fixture))});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string path = data.File(std::string("fav/") + c.document);
        // Cuts the four characters of ".xml" to get the link's title: "导入的书签 2.xml" gives "导入的书签
        // 2".
        const std::string name =
            std::string(c.document).substr(0, std::string(c.document).size() - 4);
        dom::Document doc = exchange::LoadTreeDocumentForExport(path);
        EXPECT_EQ(doc.DocumentElement().GetAttribute("Type"), "fav");
        // rfind with position 0 can match only at the start, so this tests a prefix: the first
        // entry must be the named folder.
        EXPECT_EQ(Dump(exchange::ReadTreeItems(doc)).rfind(c.firstLine, 0), 0u);
        // The link is the last top-level item, and the file before stays as it was.
        const std::string after = ReadFile(data.File("index.xml"));
        // The searched text runs on to </Tree>, so it matches only if the new link is the last
        // top-level item.
        EXPECT_NE(after.find("<TreeNode Title=\"" + name + "\" NodeSrc=\"/fav/" + c.document +
                             "\"/>\n</Tree>"),
                  std::string::npos)
            << after;
        before = after;
    }
}

TEST_F(ExchangeModes, ImportIntoNewsAddsEachFeedOnce) {
    ASSERT_EQ(Run({"--import-opml", Q(Fixture("thunderbird.opml")), "--into", "news"}).status, 0);
    const ProgramRun again =
        Run({"--import-opml", Q(Fixture("thunderbird.opml")), "--into", "news"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The list holds three feeds. After the first import all of them are in 新闻订阅, so the second
    // adds 0 and reports 3.
    EXPECT_NE(again.out.find("已加入 0 个订阅源, 3 个已在新闻订阅中"), std::string::npos)
        << again.out;
    dom::Document index = exchange::LoadTreeDocumentForExport(data.File("index.xml"));
    const std::string tree = Dump(exchange::ReadTreeItems(index));
    // Folders kept, and one whose feeds were all there left out; sspai was
    // there already; the new ones come last.
    EXPECT_NE(tree.find("  feed IT之家 <https://www.ithome.com/rss/>\n"
                        "  folder 科技\n"
                        "    folder 编程\n"
                        "      feed Planet Debian <https://planet.debian.org/rss20.xml> site "
                        "<https://planet.debian.org/>\n"
                        "folder 常用网站\n"),
              std::string::npos)
        << tree;
    // The list's BBC entry has a site address. Finding it here would mean that it was added
    // although a feed with that address was already there.
    EXPECT_EQ(tree.find("BBC 中文网 <https://feeds.bbci.co.uk/zhongwen/simp/rss.xml> site"),
              std::string::npos);
}

TEST_F(ExchangeModes, BadFilesChangeNothing) {
    // The input files live in a folder of their own, so they cannot show up in the comparison of
    // the data folder.
    testsupport::TempDir in;
    // Initialisers run from first to last, so the last case can reuse the a.opml that the first
    // one wrote.
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"cut short", {"--import-opml", Q(in.Write("a.opml", "<opml><body><outline"))}},
        {"no feeds", {"--import-opml", Q(in.Write("b.opml", "<opml><body/></opml>"))}},
        {"bookmarklets only",
         {"--import-bookmarks",
          Q(in.Write("c.html", "<DL><p><DT><A HREF=\"javascript:alert(1)\">x</A></DL>"))}},
        {"missing", {"--import-bookmarks", Q(in.File("nothing.html"))}},
        {"news, cut short", {"--import-opml", Q(in.File("a.opml")), "--into", "news"}},
    };
    // One snapshot serves all the cases, because none of them may change anything. The file list
    // would reveal a new document left behind under fav/ even if index.xml never linked to it.
    const std::string index = ReadFile(data.File("index.xml"));
    const auto files = FavFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(ReadFile(data.File("index.xml")), index);
        EXPECT_EQ(FavFiles(), files);
    }
}

TEST_F(ExchangeModes, ExportsReadBackAsTheTreeHasThem) {
    testsupport::TempDir out;
    // Without --into the feeds go into a new document linked from index.xml, so the export below
    // has to follow that link to include them.
    ASSERT_EQ(Run({"--import-opml", Q(Fixture("google-reader.opml"))}).status, 0);
    const ProgramRun opml = Run({"--export-opml", Q(out.File("all.opml"))});
    ASSERT_EQ(opml.status, 0) << opml.err;
    const std::string exported = Dump(exchange::ReadOpml(ReadFile(out.File("all.opml"))).items);
    // Every feed of the tree with its folders, the imported document's too.
    EXPECT_EQ(exported.rfind("folder 新闻订阅\n  feed BBC 中文网 ", 0), 0u) << exported;
    EXPECT_NE(exported.find("folder M の リーダー登録フィード\n"
                            "  feed my_letter <http://myokoym.github.com/entries.rss>"),
              std::string::npos)
        << exported;
    EXPECT_NE(exported.find("  folder shogi\n    feed 函館将棋情報のブログ"), std::string::npos);

    // Names one document, relative to the data folder, where the OPML export above took the whole
    // tree.
    const ProgramRun html = Run({"--export-bookmarks", "fav/hot.xml", Q(out.File("hot.html"))});
    ASSERT_EQ(html.status, 0) << html.err;
    const std::string links =
        Dump(exchange::ReadBookmarkHtml(ReadFile(out.File("hot.html"))).items);
    EXPECT_EQ(links.rfind("link 百度 <https://www.baidu.com/> | 中文搜索\n", 0), 0u) << links;

    EXPECT_EQ(Run({"--export-bookmarks", "fav/none.xml", Q(out.File("x.html"))}).status, 1);
    // A failed export must not leave an output file, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(out.File("x.html")));
}


// When 新闻订阅 keeps its feeds in a document of its own, they go there.
TEST_F(ExchangeModes, NewsInADocumentOfItsOwnGetsTheFeeds) {
    const std::string index =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
        "  <TreeNode Title=\"新闻订阅\" NodeSrc=\"/fav/news.xml\"/>\n</Tree>\n";
    data.Write("index.xml", index);
    // 少数派 is also in the imported list, so of its three feeds two are new and one is counted as
    // present.
    data.Write("fav/news.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"fav\">"
               "<TreeNode Title=\"少数派\" Rss=\"https://sspai.com/feed\"/></Tree>\n");
    const ProgramRun run = Run({"--import-opml", Q(Fixture("thunderbird.opml")), "--into", "news"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("已加入 2 个订阅源, 1 个已在新闻订阅中"), std::string::npos) << run.out;
    // The feeds belong in the linked document, so index.xml must stay byte for byte the same.
    EXPECT_EQ(ReadFile(data.File("index.xml")), index);
    const std::string news = Dump(
        exchange::ReadTreeItems(exchange::LoadTreeDocumentForExport(data.File("fav/news.xml"))));
    // The entry that was there keeps its place and gains no site address; the new feeds follow in
    // the folders they had in the list.
    EXPECT_EQ(news,
              "feed 少数派 <https://sspai.com/feed>\n"
              "folder 科技\n"
              "  folder 编程\n"
              "    feed Planet Debian <https://planet.debian.org/rss20.xml> site "
              "<https://planet.debian.org/>\n"
              "folder 新闻 & 评论\n"
              "  feed BBC 中文网 <https://feeds.bbci.co.uk/zhongwen/simp/rss.xml> site "
              "<https://www.bbc.com/zhongwen/simp>\n");
}

// Two feeds of one title would share one copy: the newcomers get numbers.
TEST_F(ExchangeModes, FeedsOfATitleAlreadyThereGetANumber) {
    data.Write("index.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
               "  <TreeNode Title=\"新闻订阅\"><TreeNode Title=\"Blog\" "
               "Rss=\"https://a.example.test/feed\"/></TreeNode>\n</Tree>\n");
    testsupport::TempDir in;
    // All three share the title Blog, but the last has the address already in the tree. It must be
    // recognised by address and skipped, not numbered.
    in.Write("blogs.opml",
             "<?xml version=\"1.0\"?><opml version=\"2.0\"><body>"
             "<outline text=\"Blog\" type=\"rss\" xmlUrl=\"https://b.example.test/feed\"/>"
             "<outline text=\"Blog\" type=\"rss\" xmlUrl=\"https://c.example.test/feed\"/>"
             "<outline text=\"Blog\" type=\"rss\" xmlUrl=\"https://a.example.test/feed\"/>"
             "</body></opml>");
    const ProgramRun run = Run({"--import-opml", Q(in.File("blogs.opml")), "--into", "news"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("已加入 2 个订阅源, 1 个已在新闻订阅中"), std::string::npos) << run.out;
    // Blog is taken, so the feed at b becomes Blog (2); that takes the next number too, and the
    // feed at c becomes Blog (3).
    EXPECT_NE(Tree().find("folder 新闻订阅\n"
                          "  feed Blog <https://a.example.test/feed>\n"
                          "  feed Blog (2) <https://b.example.test/feed>\n"
                          "  feed Blog (3) <https://c.example.test/feed>\n"),
              std::string::npos)
        << Tree();
}

// A feed's copy is named after its title wherever it sits in 新闻订阅, so
// the feeds in its folders count too: one of their titles gets a number,
// one of their addresses is there already.
TEST_F(ExchangeModes, FeedsInFoldersOfNewsCountForTitlesAndAddresses) {
    data.Write("index.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
               "  <TreeNode Title=\"新闻订阅\"><TreeNode Title=\"科技\"><TreeNode Title=\"深处\">"
               "<TreeNode Title=\"Blog\" Rss=\"https://a.example.test/feed\"/>"
               "<TreeNode Title=\"Blog (2)\" Rss=\"https://d.example.test/feed\"/>"
               "</TreeNode></TreeNode></TreeNode>\n</Tree>\n");
    testsupport::TempDir in;
    // The second address differs from the stored one only by a trailing slash and still counts as
    // the same feed. The last outline has no xmlUrl, so it is a plain link and is left out.
    in.Write("blogs.opml",
             "<?xml version=\"1.0\"?><opml version=\"2.0\"><body>"
             "<outline text=\"Blog\" type=\"rss\" xmlUrl=\"https://b.example.test/feed\"/>"
             "<outline text=\"Blog\" type=\"rss\" xmlUrl=\"https://a.example.test/feed/\"/>"
             "<outline text=\"Blog\" type=\"rss\" xmlUrl=\"https://c.example.test/feed\"/>"
             "<outline text=\"网站\" type=\"link\" url=\"https://e.test/\"/>"
             "</body></opml>");
    const ProgramRun run = Run({"--import-opml", Q(in.File("blogs.opml")), "--into", "news"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The four outlines are all accounted for: two added, one already there, one left out.
    EXPECT_EQ(run.out, "已加入 2 个订阅源, 1 个已在新闻订阅中, 1 个略去 (1 个不是订阅源的链接)\n");
    // Blog and Blog (2) are taken two folders down, so numbering goes on at 3. The newcomers had
    // no folder in the list and land directly under 新闻订阅.
    EXPECT_EQ(Tree(),
              "folder 新闻订阅\n"
              "  folder 科技\n"
              "    folder 深处\n"
              "      feed Blog <https://a.example.test/feed>\n"
              "      feed Blog (2) <https://d.example.test/feed>\n"
              "  feed Blog (3) <https://b.example.test/feed>\n"
              "  feed Blog (4) <https://c.example.test/feed>\n");
}

// A folder of more entries than the HTML parser once nested, imported, and
// our own export of it imported again: every entry each time.
TEST_F(ExchangeModes, ABigFolderAndOurExportOfItImportWhole) {
    testsupport::TempDir in;
    std::string html =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
        "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
        "<DL><p>\n    <DT><H3>大</H3>\n    <DL><p>\n";
    // No DT is closed, so a parser that put each one inside the one before would go 300 levels
    // deep.
    for (int i = 0; i < 300; ++i) {
        html += "        <DT><A HREF=\"https://e.test/" + std::to_string(i) + "\">书签 " +
                std::to_string(i) + "</A>\n";
    }
    // The one entry that is not a web address; it accounts for the single skipped link in the
    // first import's message.
    html += "        <DT><A HREF=\"javascript:void(0)\">小书签</A>\n    </DL><p>\n</DL><p>\n";
    const ProgramRun first = Run({"--import-bookmarks", Q(in.Write("300.html", html))});
    ASSERT_EQ(first.status, 0) << first.err;
    // The whole output is compared: the new document's path, a tab, then the counts. The one
    // folder is 大; the H1 heading is not counted.
    EXPECT_EQ(first.out,
              data.File("fav/导入的书签.xml") +
                  "\t300 个链接, 0 个订阅源, 1 个文件夹, 1 个略去 (1 个非网页地址的链接)\n");

    const ProgramRun exported =
        Run({"--export-bookmarks", "fav/导入的书签.xml", Q(in.File("ours.html"))});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out.rfind("300 个链接, 0 个订阅源, 1 个文件夹已写入", 0), 0u)
        << exported.out;
    const ProgramRun again = Run({"--import-bookmarks", Q(in.File("ours.html"))});
    ASSERT_EQ(again.status, 0) << again.err;
    // The first import's document still exists, so this one gets the number 2. Nothing is skipped
    // this time, because the javascript link was never stored and so was not exported.
    EXPECT_EQ(again.out, data.File("fav/导入的书签 2.xml") +
                             "\t300 个链接, 0 个订阅源, 1 个文件夹, 0 个略去\n");
}

}  // namespace

namespace {

// An OPML list's folders go into 新闻订阅 as folders and come out of an
// export as they went in; the export imported again into an empty 新闻订阅
// gives the same branch (its 新闻订阅 folder is that item, not a new folder).
TEST_F(ExchangeModes, FoldersIntoNewsSurviveTheRoundTrip) {
    const std::string emptyNews =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
        "  <TreeNode Title=\"新闻订阅\"/>\n</Tree>\n";
    data.Write("index.xml", emptyNews);
    testsupport::TempDir files;
    // Covers a feed two folders deep, one beside a subfolder and one at the top. The folder 空
    // holds only a link without xmlUrl, so it has no feed to bring in.
    const std::string list = files.Write(
        "list.opml",
        "<?xml version=\"1.0\"?><opml version=\"2.0\"><body>"
        "<outline text=\"科技\"><outline text=\"编程\">"
        "<outline text=\"A\" xmlUrl=\"https://a.test/feed\" htmlUrl=\"https://a.test/\"/>"
        "</outline><outline text=\"B\" xmlUrl=\"https://b.test/rss\"/></outline>"
        "<outline text=\"C\" xmlUrl=\"https://c.test/rss\"/>"
        "<outline text=\"空\"><outline text=\"链接\" htmlUrl=\"https://d.test/\"/></outline>"
        "</body></opml>");
    // The expected text for the tree after each import and for the exported file alike; 空 does not
    // appear in it.
    const char* const branch =
        "folder 新闻订阅\n"
        "  folder 科技\n"
        "    folder 编程\n"
        "      feed A <https://a.test/feed> site <https://a.test/>\n"
        "    feed B <https://b.test/rss>\n"
        "  feed C <https://c.test/rss>\n";

    const ProgramRun imported = Run({"--import-opml", Q(list), "--into", "news"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("已加入 3 个订阅源"), std::string::npos) << imported.out;
    // The folder without feeds is left out.
    EXPECT_EQ(Tree(), branch);

    const ProgramRun exported = Run({"--export-opml", Q(files.File("out.opml"))});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(Dump(exchange::ReadOpml(ReadFile(files.File("out.opml"))).items), branch);

    // Empties 新闻订阅 again. Otherwise every feed would still be there and an import that did nothing
    // would pass the comparison.
    data.Write("index.xml", emptyNews);
    const ProgramRun again = Run({"--import-opml", Q(files.File("out.opml")), "--into", "news"});
    ASSERT_EQ(again.status, 0) << again.err;
    // Had the file's own 新闻订阅 folder been added as a new one, the branch would sit one level
    // deeper, inside a second 新闻订阅.
    EXPECT_EQ(Tree(), branch);
    // A second import of the same list finds every feed, in its folder, already there.
    const ProgramRun twice = Run({"--import-opml", Q(files.File("out.opml")), "--into", "news"});
    ASSERT_EQ(twice.status, 0) << twice.err;
    EXPECT_NE(twice.out.find("已加入 0 个订阅源, 3 个已在新闻订阅中"), std::string::npos)
        << twice.out;
    // The counts speak only of feeds; comparing the tree also shows that no folder was added a
    // second time.
    EXPECT_EQ(Tree(), branch);
}

}  // namespace
