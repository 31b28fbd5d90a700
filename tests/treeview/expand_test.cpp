// First expansion of an item, by where its children come from.

#include "download_support.h"

namespace {

using treetest::LivingTree;
using treetest::RssCopy;

// Each test writes an index with one "Top" item, opens it with LoadAndExpandFirst(), picks the
// child by title and expands that child. The labels that replace its placeholder show where the
// children came from: inline nodes, a local NodeSrc document, a feed copy under rss/ or a
// download. Load errors are collected in ui.boxes, and anything fetched from the server can be
// checked only after WaitIdle().
class Expand : public LivingTree {};

TEST_F(Expand, LocalDocumentReplacesThePlaceholder) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"local\" NodeSrc=\"/fav/a.xml\"/></TreeNode>");
    dir.Write("fav/a.xml", "<Tree Type=\"fav\"><TreeNode Title=\"a1\"/><TreeNode Title=\"a2\"/></Tree>");
    QTreeWidgetItem* local = Child(LoadAndExpandFirst(), "local");
    // Expanding Top creates the item but does not read its document; the single placeholder child
    // stands in until the item itself is expanded.
    EXPECT_EQ(Labels(local), std::vector<std::string>{"正在加载中..."});
    view->ExpandItem(local);
    EXPECT_EQ(Labels(local), (std::vector<std::string>{"a1", "a2"}));
    // An empty queue shows that the local document was read inside ExpandItem() and that no
    // download was queued.
    EXPECT_TRUE(view->TaskQueue().empty());
    // Only the first expansion loads.
    local->setExpanded(false);
    // A second load would add a1 and a2 again, so the count would no longer be 2.
    view->ExpandItem(local);
    EXPECT_EQ(local->childCount(), 2);
}

TEST_F(Expand, FreshCopyLoadsWithoutADownload) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"news\" Rss=\"" + server.Url("/news") +
               "\"/></TreeNode>");
    dir.Write("rss/news.xml", RssCopy(3, "c"));
    QTreeWidgetItem* news = Child(LoadAndExpandFirst(), "news");
    view->ExpandItem(news);
    EXPECT_EQ(Labels(news), (std::vector<std::string>{"c0", "c1", "c2"}));
    EXPECT_TRUE(view->TaskQueue().empty());
    // Lets the event loop run, so that a request started by mistake has time to reach the server
    // before the count is read.
    Spin(50);
    EXPECT_EQ(server.RequestCount("/news"), 0u);
}

TEST_F(Expand, InlineChildrenReplaceThePlaceholder) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"folder\"><TreeNode Title=\"x\"/>"
               "<!-- note --><TreeNode Title=\"y\"><TreeNode Title=\"deep\"/></TreeNode></TreeNode></TreeNode>");
    QTreeWidgetItem* folder = Child(LoadAndExpandFirst(), "folder");
    view->ExpandItem(folder);
    EXPECT_EQ(Labels(folder), (std::vector<std::string>{"x", "y"}));
    // One expansion builds one level: y gets its own placeholder, and "deep" is not created yet.
    EXPECT_EQ(Labels(Child(folder, "y")), std::vector<std::string>{"正在加载中..."});
}

TEST_F(Expand, InlineChildrenBehindADescShowOnTheFirstExpansion) {
    WriteIndex(
        "<TreeNode Title=\"Top\"><TreeNode Title=\"described\"><Desc>说明</Desc>"
        "<TreeNode Title=\"x\"/><TreeNode Title=\"y\"/></TreeNode></TreeNode>");
    QTreeWidgetItem* described = Child(LoadAndExpandFirst(), "described");
    EXPECT_EQ(Labels(described), std::vector<std::string>{"正在加载中..."});
    view->ExpandItem(described);
    EXPECT_EQ(Labels(described), (std::vector<std::string>{"x", "y"}));
}

TEST_F(Expand, MissingLocalDocumentShowsTheLoadErrorAndNoChildren) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"broken\" NodeSrc=\"/fav/none.xml\"/></TreeNode>");
    QTreeWidgetItem* broken = Child(LoadAndExpandFirst(), "broken");
    view->ExpandItem(broken);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption.toStdString(), "加载文件:" + dir.Path() + "/fav/none.xml");
    // The placeholder is gone although nothing was loaded to take its place.
    EXPECT_EQ(broken->childCount(), 0);
}

TEST_F(Expand, DueCopyThatCannotBeReadKeepsThePlaceholder) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"news\" Rss=\"" + server.Url("/news") +
               "\"/></TreeNode>");
    // The unclosed root makes the copy unreadable, the changed age makes it due, and the 404 makes
    // the download that follows fail as well.
    dir.Write("rss/news.xml", "<Tree>");
    dir.SetAge("rss/news.xml", 5 * 60);
    server.Route("/news", testsupport::Reply{404, "text/plain", "no"});
    QTreeWidgetItem* news = Child(LoadAndExpandFirst(), "news");
    view->ExpandItem(news);
    // The box comes from the unreadable copy; the placeholder stays and now announces the update.
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(Labels(news), std::vector<std::string>{"正在更新中..."});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Labels(news).size(), 1u);
    // rfind() with position 0 returns 0 only if the label starts with the prefix. The failed
    // download rewrites the one remaining child.
    EXPECT_EQ(Label(news->child(0)).rfind("加载错误:", 0), 0u);
}

TEST_F(Expand, RemoteTreeDocumentIsDownloadedStampedAndShown) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"remote\" NodeSrc=\"" +
               server.Url("/dir/t.xml") + "\"/></TreeNode>");
    Feed("/dir/t.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\">"
                       "<TreeNode Title=\"sub\" NodeSrc=\"sub.xml\"/>"
                       "<TreeNode Title=\"evil\" NodeSrc=\"file:///etc/hosts\" Href=\"javascript:1\"/></Tree>");
    Feed("/dir/sub.xml", "<Tree><TreeNode Title=\"deep\"/></Tree>");
    QTreeWidgetItem* remote = Child(LoadAndExpandFirst(), "remote");
    view->ExpandItem(remote);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Labels(remote), (std::vector<std::string>{"sub", "evil"}));
    const std::string copy = testsupport::ReadFile(dir.File("url/remote.xml"));
    // The server sent Type="fav", so "url" in the saved copy proves that the root was stamped
    // before it was written.
    EXPECT_NE(copy.find("Type=\"url\""), std::string::npos) << copy;
    EXPECT_EQ(copy.find("/etc/hosts"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("javascript"), std::string::npos) << copy;
    // The evil item is now a plain item that opens nothing.
    CTreeItem* evil = Child(remote, "evil");
    EXPECT_EQ(Resolve(evil).status, treedoc::RESOLVE_NONE);
    // Its relative sibling resolves to the web and downloads from there.
    CTreeItem* sub = Child(remote, "sub");
    EXPECT_EQ(Resolve(sub).source, server.Url("/dir/sub.xml"));
    view->ExpandItem(sub);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Labels(sub), std::vector<std::string>{"deep"});
}

}  // namespace
