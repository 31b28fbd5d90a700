// 刷新 on a folder: every feed inside it, at any depth, is asked for once,
// fresh or not; what the items show (headlines, the mark of a failed
// download) stays until each result arrives, and a result captions its item
// at once.

#include <gtest/gtest.h>

#include <atomic>

#include "treeview/download_support.h"

namespace {

using treetest::RssCopy;
using treetest::RssFeed;

class FolderRefresh : public treetest::LivingTree {
protected:
    void SetUp() override {
        LivingTree::SetUp();
        // Each feed answers with its "first" entries until the test lets
        // the "second" ones through its gate.
        for (const char* path : {"/a", "/c", "/d"}) Serve(path);
        server.Route("/dead", testsupport::Reply{404, "text/plain", "gone"});
        WriteIndex(
            "<TreeNode Title=\"新闻订阅\">"
            "<TreeNode Title=\"A\" Rss=\"" +
            server.Url("/a") +
            "\"/>"
            "<TreeNode Title=\"Dead\" Rss=\"" +
            server.Url("/dead") +
            "\"/>"
            "<TreeNode Title=\"nested\"><TreeNode Title=\"C\" Rss=\"" +
            server.Url("/c") + "\"/><TreeNode Title=\"deeper\"><TreeNode Title=\"D\" Rss=\"" +
            server.Url("/d") +
            "\"/></TreeNode></TreeNode>"
            "</TreeNode><TreeNode Title=\"other\"/>");
        // C's copy is fresh: a refresh asks for it all the same.
        dir.Write("rss/C.xml", RssCopy(1, "kept", server.Url("/c")));
        view->OnInitialUpdate();
        ASSERT_TRUE(WaitIdle());
        news = view->FirstRootItem();
    }

    void Serve(const std::string& path) {
        server.Handler(path, [this, path](const testsupport::Request&) {
            if (second) {
                gate.Wait();
                return testsupport::Reply{200, "text/xml; charset=utf-8",
                                          RssFeed(2, "second" + path.substr(1))};
            }
            return testsupport::Reply{200, "text/xml; charset=utf-8",
                                      RssFeed(2, "first" + path.substr(1))};
        });
    }

    size_t Asked(const char* path) const { return server.RequestCount(path); }

    testsupport::ReplyGate gate;
    std::atomic<bool> second{false};
    QTreeWidgetItem* news = nullptr;
};

TEST_F(FolderRefresh, AsksEveryFeedInsideOnceAndKeepsWhatIsShownUntilEachResult) {
    CTreeItem* a = Child(news, "A");
    CTreeItem* dead = Child(news, "Dead");
    ASSERT_TRUE(a && dead);
    ASSERT_EQ(Label(a), "firsta0");
    ASSERT_TRUE(dead->DownloadFailed());
    const size_t before[] = {Asked("/a"), Asked("/dead"), Asked("/c"), Asked("/d")};

    second = true;
    view->setCurrentItem(news);
    view->OnRefresh();
    // Asked again while the first requests still wait: nothing is queued twice.
    view->OnRefresh();
    EXPECT_EQ(view->TaskQueue().size(), 4u);
    ASSERT_TRUE(server.WaitForRequests("/dead", before[1] + 1));

    // Nothing cleared up front: the headline and the mark stay.
    EXPECT_EQ(Label(a), "firsta0");
    EXPECT_TRUE(dead->DownloadFailed());
    EXPECT_EQ(Child(news, "A"), a) << "the folder's items are kept, not made again";

    gate.Open();
    ASSERT_TRUE(WaitIdle());
    const size_t after[] = {Asked("/a"), Asked("/dead"), Asked("/c"), Asked("/d")};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i] + 1) << "feed " << i;

    EXPECT_EQ(Label(a), "seconda0");
    EXPECT_TRUE(a->ToolTipText().contains(QStringLiteral("最新: seconda0")))
        << a->ToolTipText().toStdString();
    EXPECT_TRUE(dead->DownloadFailed()) << "a dead feed still shows that it failed";
    CTreeItem* nested = Child(news, "nested");
    ASSERT_TRUE(nested);
    CTreeItem* c = Child(nested, "C");
    CTreeItem* d = Child(Child(nested, "deeper"), "D");
    ASSERT_TRUE(c && d);
    EXPECT_EQ(Label(c), "secondc0");
    EXPECT_EQ(Label(d), "secondd0");
    EXPECT_TRUE(ui.boxes.empty());
}

// A feed refreshed alone shows its entries and, at once, its new headline.
TEST_F(FolderRefresh, OneFeedRefreshedAloneIsCaptionedWithItsNewHeadline) {
    CTreeItem* a = Child(news, "A");
    ASSERT_EQ(Label(a), "firsta0");
    second = true;
    gate.Open();
    view->setCurrentItem(a);
    view->OnRefresh();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Labels(a), (std::vector<std::string>{"seconda0", "seconda1"}));
    EXPECT_EQ(Label(a), "seconda0");
    EXPECT_TRUE(a->ToolTipText().contains(QStringLiteral("最新: seconda0")))
        << a->ToolTipText().toStdString();
}

}  // namespace
