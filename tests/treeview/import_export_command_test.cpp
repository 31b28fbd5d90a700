// 文件 → 导入 and 导出 on a living tree: files chosen through the modal seam,
// feeds served on 127.0.0.1, documents read back from disk.

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/BookmarkHtml.h"
#include "exchange/ExchangeItem.h"
#include "exchange/Opml.h"
#include "treeview/ExchangeTexts.h"
#include "treeview/download_support.h"

namespace {

using testsupport::Reply;

// The headline is pasted in unescaped, so it must hold no `&` or `<`. One item per feed means one
// possible headline, so a changed caption shows which feed was fetched.
std::string Rss(const std::string& headline) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss "
           "version=\"2.0\"><channel><title>t</title>"
           "<item><title>" +
           headline + "</title><link>http://e.test/1</link></item></channel></rss>";
}

// Each test queues the path a file dialog will answer in `ui.fileAnswers`, runs one menu command
// directly, then checks the message boxes collected in `ui.boxes`, the captions in the tree and
// the files on disk.
class ImportExport : public treetest::LivingTree {
protected:
    // The base SetUp comes first because the routes and files below use its server and directory.
    // Everything must be in place before OnInitialUpdate, which loads index.xml.
    void SetUp() override {
        LivingTree::SetUp();
        server.Route("/old", Reply{200, "text/xml", Rss("旧头条")});
        server.Route("/one", Reply{200, "text/xml", Rss("一号头条")});
        server.Route("/two", Reply{200, "text/xml", Rss("二号头条")});
        // Two kinds of top item: 新闻订阅 holds its feed inside index.xml, while 收藏 points through
        // NodeSrc to a document of its own.
        dir.Write("index.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
                  "  <TreeNode Title=\"新闻订阅\">\n"
                  "    <TreeNode Title=\"旧\" Rss=\"" +
                      server.Url("/old") +
                      "\"/>\n"
                      "  </TreeNode>\n"
                      "  <TreeNode Title=\"收藏\" NodeSrc=\"/fav/a.xml\"/>\n</Tree>\n");
        dir.Write(
            "fav/a.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\">"
            "<TreeNode Title=\"百度\" Href=\"https://www.baidu.com/\"><Desc>搜索</Desc></TreeNode>"
            "<TreeNode Title=\"文件夹\"><TreeNode Title=\"知乎\" Href=\"https://www.zhihu.com/\"/>"
            "</TreeNode></Tree>");
        // A fresh copy of the feed already listed, so that start-up does not download it and its
        // caption stays 旧 rather than turning into 旧头条.
        dir.Write("rss/旧.xml", treetest::RssCopy(1, "old"));
        view->OnInitialUpdate();
        ASSERT_TRUE(WaitIdle());
        in = dir.Write(
            "in/list.opml",
            "<?xml version=\"1.0\"?><opml version=\"2.0\"><head><title>我的列表</title></head>"
            "<body><outline text=\"组\"><outline text=\"一号\" xmlUrl=\"" +
                server.Url("/one") + "\"/><outline text=\"旧的\" xmlUrl=\"" + server.Url("/old") +
                "\"/></outline><outline text=\"二号\" xmlUrl=\"" + server.Url("/two") +
                "\" htmlUrl=\"" + server.Url("/") +
                "\"/><outline text=\"坏\" xmlUrl=\"file:///etc/x\"/>"
                "</body></opml>");
    }

    // Direct children only, in tree order; a nested folder shows up as its own caption.
    QStringList Captions(QTreeWidgetItem* parent) const {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i) out << parent->child(i)->text(0);
        return out;
    }
    // Qt keeps the top-level items as children of the invisible root, so the same helper serves
    // for them.
    QStringList TopCaptions() const { return Captions(view->invisibleRootItem()); }

    // Path of the OPML file that SetUp writes. It has four outlines with an address: /one inside
    // the folder 组, /old which the tree already has, /two with a web page, and a file: address.
    std::string in;
};

TEST_F(ImportExport, OpmlIntoNewsAddsNewFeedsAndFetchesTheirHeadlines) {
    // The answer has to be queued before the command runs, since the command asks for its file
    // while it runs.
    ui.fileAnswers.push_back(QString::fromStdString(in));
    view->OnImportOpml(true);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // Of the four addresses, /one and /two are new and make the 2, /old makes the 1 already there,
    // and the file: address is in neither count.
    EXPECT_TRUE(ui.boxes[0].text.contains("已导入 2 个新闻源")) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains("1 个已经在其中")) << ui.boxes[0].text.toStdString();
    // Read before the waits below: the elements looked for close themselves, and a recorded
    // headline would put a Desc element inside them.
    const std::string saved = dir.Read("index.xml");
    EXPECT_NE(saved.find("<TreeNode Title=\"一号\" Rss=\"" + server.Url("/one") + "\"/>"),
              std::string::npos)
        << saved;
    // The outline's htmlUrl arrives as Href, ahead of Rss; 一号 had none and gets no Href at all.
    EXPECT_NE(saved.find("<TreeNode Title=\"二号\" Href=\"" + server.Url("/") + "\" Rss=\"" +
                         server.Url("/two") + "\"/>"),
              std::string::npos)
        << saved;
    // The feed already there is not fetched again: its copy is fresh.
    ASSERT_TRUE(server.WaitForRequests("/two", 1));
    // A request reaching the server does not mean its headline is in the tree yet, so the captions
    // are read only once the downloads are done.
    ASSERT_TRUE(WaitIdle());
    // The OPML's folder stays a folder, its feed's headline in it.
    QTreeWidgetItem* news = view->FirstRootItem();
    // 二号 now shows its headline. 旧 would read 旧头条 had it been fetched, because that is what the
    // server offers at /old.
    ASSERT_EQ(Captions(news), QStringList({"旧", "组", "二号头条"}));
    EXPECT_EQ(Captions(news->child(1)), QStringList({"一号头条"}));
}

TEST_F(ImportExport, BookmarksBecomeANewDocumentAtTheEndOfTheTree) {
    // The macro is joined to the literal after it at compile time, so it must itself be a string
    // literal.
    ui.fileAnswers.push_back(QStringLiteral(VANTIRO_TEST_FIXTURES "/exchange/chromium.html"));
    view->OnImportBookmarks();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains("2 个略去 (2 个非网页地址的链接)"))
        << ui.boxes[0].text.toStdString();
    EXPECT_EQ(TopCaptions(), QStringList({"新闻订阅", "收藏", "导入的书签"}));
    // The new document's title also serves as its file name under fav/.
    EXPECT_NE(dir.Read("index.xml")
                  .find("<TreeNode Title=\"导入的书签\" NodeSrc=\"/fav/导入的书签.xml\"/>"),
              std::string::npos);
    QTreeWidgetItem* imported = view->topLevelItem(2);
    view->ExpandItem(imported);
    EXPECT_EQ(Captions(imported), QStringList({"书签栏", "Debian"}));
    view->ExpandItem(imported->child(0));
    EXPECT_EQ(Captions(imported->child(0)), QStringList({"百度一下，你就知道", "工作"}));
}

TEST_F(ImportExport, BadFilesAndCancelChangeNothing) {
    // Taken after start-up has settled, so any later difference comes from a command.
    const std::string index = dir.Read("index.xml");
    const struct {
        const char* name;
        // A null string stands for a cancelled dialog, which must end without a warning.
        QString answer;
        // Only commands without parameters fit this pointer, which is why the broken OPML file is
        // tried after the loop: OnImportOpml takes a bool.
        void (CLeftView::*command)();
        bool warned;
    } cases[] = {
        {"cancelled", QString(), &CLeftView::OnImportBookmarks, false},
        {"broken", QString::fromStdString(dir.Write("in/bad.html", "{\"roots\": [")),
         &CLeftView::OnImportBookmarks, true},
        {"only bookmarklets",
         QString::fromStdString(
             dir.Write("in/js.html", "<DL><DT><A HREF=\"javascript:x\">x</A></DL>")),
         &CLeftView::OnImportBookmarks, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes add up over the test, so each case starts its count from zero.
        ui.boxes.clear();
        ui.fileAnswers.push_back(c.answer);
        (view.get()->*c.command)();
        EXPECT_EQ(ui.boxes.size(), c.warned ? 1u : 0u);
        EXPECT_EQ(dir.Read("index.xml"), index);
        EXPECT_EQ(TopCaptions(), QStringList({"新闻订阅", "收藏"}));
        // A failed import must not leave a document behind that index.xml does not refer to.
        EXPECT_FALSE(std::filesystem::exists(dir.File("fav/导入的书签.xml")));
    }
    ui.boxes.clear();
    ui.fileAnswers.push_back(QString::fromStdString(dir.Write("in/bad.opml", "<opml><body>")));
    view->OnImportOpml(true);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(dir.Read("index.xml"), index);
}

TEST_F(ImportExport, ExportsWriteWhatTheTreeHolds) {
    ui.fileAnswers.push_back(QString::fromStdString(dir.File("out/feeds.opml")));
    std::filesystem::create_directories(dir.File("out"));
    view->OnExportOpml();
    // Read back with the program's own reader, so this checks what survives the round trip, not
    // the exact text.
    const exchange::ImportResult opml = exchange::ReadOpml(dir.Read("out/feeds.opml"));
    // 收藏 holds no feeds and is left out, leaving one item from a tree of two.
    ASSERT_EQ(opml.items.size(), 1u);
    EXPECT_EQ(opml.items[0].title, "新闻订阅");
    ASSERT_EQ(opml.items[0].children.size(), 1u);
    EXPECT_EQ(opml.items[0].children[0].feedUrl, server.Url("/old"));

    // The document of the selected item, as a bookmark file.
    QTreeWidgetItem* favourites = view->topLevelItem(1);
    view->ExpandItem(favourites);
    // With no selection flag given, this selects the item as well as making it current, and the
    // selection decides which document is exported.
    view->setCurrentItem(favourites->child(0));
    ui.fileAnswers.push_back(QString::fromStdString(dir.File("out/a.html")));
    view->OnExportBookmarks();
    const exchange::ImportResult html = exchange::ReadBookmarkHtml(dir.Read("out/a.html"));
    ASSERT_EQ(html.items.size(), 2u);
    EXPECT_EQ(html.items[0].title, "百度");
    EXPECT_EQ(html.items[0].description, "搜索");
    EXPECT_TRUE(html.items[1].folder);
    ASSERT_EQ(html.items[1].children.size(), 1u);
    EXPECT_EQ(html.items[1].children[0].href, "https://www.zhihu.com/");
}

// The keyboard's current item and the selection can differ (a click on empty
// space clears the selection and leaves the current item): the export is of
// the selected item's document, and asks for one when nothing is selected.
TEST_F(ImportExport, BookmarkExportTakesTheSelectedItemNotTheCurrentOne) {
    QTreeWidgetItem* news = view->topLevelItem(0);
    QTreeWidgetItem* favourites = view->topLevelItem(1);
    view->ExpandItem(favourites);
    view->setCurrentItem(favourites->child(0));
    // NoUpdate moves the current item alone, leaving the selection in 收藏.
    view->setCurrentItem(news, 0, QItemSelectionModel::NoUpdate);
    // These two asserts secure the premise: if both were the same item, the export below would
    // prove nothing.
    ASSERT_EQ(view->currentItem(), news);
    ASSERT_EQ(view->SelectedItem(), favourites->child(0));
    std::filesystem::create_directories(dir.File("out"));
    ui.fileAnswers.push_back(QString::fromStdString(dir.File("out/a.html")));
    view->OnExportBookmarks();
    const exchange::ImportResult html = exchange::ReadBookmarkHtml(dir.Read("out/a.html"));
    ASSERT_EQ(html.items.size(), 2u) << "the favourites document, not index.xml";
    // index.xml has two top-level items as well, so it is the title that tells the documents
    // apart.
    EXPECT_EQ(html.items[0].title, "百度");

    view->clearSelection();
    ASSERT_EQ(view->currentItem(), news);
    ui.boxes.clear();
    // This answer is a probe: it should still be in the queue afterwards.
    ui.fileAnswers.push_back(QString::fromStdString(dir.File("out/b.html")));
    view->OnExportBookmarks();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, testsupport::ShownBox::Warning);
    EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8(treeview::kMsgSelectDocument));
    // The first export used up its own answer, so the one left is b.html, never taken.
    EXPECT_EQ(ui.fileAnswers.size(), 1u) << "no file was asked for";
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/b.html")));
}

}  // namespace
