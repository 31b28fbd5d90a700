// A document never opens inside itself: an item whose children would come
// from the document that holds it, or holds one of its ancestors, shows an
// error item instead of the same items again at every level.

#include "download_support.h"

namespace {

using treetest::LivingTree;

class DocumentCycle : public LivingTree {
protected:
    static bool IsCycleError(QTreeWidgetItem* item) {
        return item && !CLeftView::ItemNode(item) &&
               Label(item).rfind("加载错误:文档不能在它自己之中打开: ", 0) == 0;
    }
};

struct LocalCycleCase {
    const char* what;
    const char* index;              // index.xml's items
    const char* a;                  // fav/a.xml, or nullptr
    const char* b;                  // fav/b.xml, or nullptr
    std::vector<std::string> path;  // titles to expand, the last one loops
};

TEST_F(DocumentCycle, LocalDocumentsThatLoadThemselvesEndInAnErrorItem) {
    const LocalCycleCase cases[] = {
        {"the top document as its own child",
         "<TreeNode Title=\"Top\"><TreeNode Title=\"self\" NodeSrc=\"/index.xml\"/></TreeNode>",
         nullptr,
         nullptr,
         {"Top", "self"}},
        {"a document that names itself",
         "<TreeNode Title=\"Top\"><TreeNode Title=\"a\" NodeSrc=\"/fav/a.xml\"/></TreeNode>",
         "<Tree Type=\"fav\"><TreeNode Title=\"again\" NodeSrc=\"/fav/../fav/a.xml\"/></Tree>",
         nullptr,
         {"Top", "a", "again"}},
        {"two documents that name each other",
         "<TreeNode Title=\"Top\"><TreeNode Title=\"a\" NodeSrc=\"/fav/a.xml\"/></TreeNode>",
         "<Tree Type=\"fav\"><TreeNode Title=\"to b\" NodeSrc=\"/fav/b.xml\"/></Tree>",
         "<Tree Type=\"fav\"><TreeNode Title=\"back to a\" NodeSrc=\"/fav/a.xml\"/></Tree>",
         {"Top", "a", "to b", "back to a"}},
        {"a file URL back to the top",
         "<TreeNode Title=\"Top\"><TreeNode Title=\"a\" NodeSrc=\"/fav/a.xml\"/></TreeNode>",
         "<Tree Type=\"fav\"><TreeNode Title=\"home\" NodeSrc=\"file://INDEX\"/></Tree>",
         nullptr,
         {"Top", "a", "home"}},
    };
    for (const LocalCycleCase& c : cases) {
        SCOPED_TRACE(c.what);
        view->clear();
        WriteIndex(c.index);
        auto withIndex = [this](std::string text) {
            const size_t at = text.find("INDEX");
            if (at != std::string::npos) text.replace(at, 5, dir.File("index.xml"));
            return text;
        };
        if (c.a) dir.Write("fav/a.xml", withIndex(c.a));
        if (c.b) dir.Write("fav/b.xml", withIndex(c.b));
        ASSERT_TRUE(view->LoadTreeDocument("index.xml", nullptr));
        QTreeWidgetItem* item = view->invisibleRootItem();
        for (const std::string& title : c.path) {
            item = Child(item, title);
            ASSERT_TRUE(item) << title;
            view->ExpandItem(item);
        }
        ASSERT_EQ(item->childCount(), 1);
        EXPECT_TRUE(IsCycleError(item->child(0))) << Label(item->child(0));
        EXPECT_TRUE(ui.boxes.empty());
    }
}

TEST_F(DocumentCycle, SameTitleAndAddressInADownloadedDocumentEndsInAnErrorItem) {
    // The remote document holds an item named like its own copy, pointing at
    // the same document: opening it would show the copy again and again.
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"loop\" NodeSrc=\"" +
               server.Url("/loop.xml") + "\"/></TreeNode>");
    Feed("/loop.xml",
         "<Tree><TreeNode Title=\"loop\" NodeSrc=\"loop.xml\"/>"
         "<TreeNode Title=\"other\"/></Tree>");
    QTreeWidgetItem* loop = Child(LoadAndExpandFirst(), "loop");
    view->ExpandItem(loop);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Labels(loop), (std::vector<std::string>{"loop", "other"}));
    QTreeWidgetItem* inner = Child(loop, "loop");
    view->ExpandItem(inner);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(inner->childCount(), 1);
    EXPECT_TRUE(IsCycleError(inner->child(0))) << Label(inner->child(0));
    EXPECT_EQ(server.RequestCount("/loop.xml"), 1u);
}

}  // namespace
