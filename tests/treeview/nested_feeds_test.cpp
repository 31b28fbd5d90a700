// Feeds in folders of 新闻订阅, at any depth, get their headlines as its own
// feeds do: at start-up (the caption a feed recorded, the download of a due
// or missing one), from the 30-minute timer and for a refresh handed over
// by a second start; the folders keep their own captions and stay closed.

#include "download_support.h"

namespace {

using treetest::LivingTree;
using treetest::RssCopy;
using treetest::RssFeed;

class NestedFeeds : public LivingTree {
protected:
    void SetUp() override {
        LivingTree::SetUp();
        WriteIndex(
            "<TreeNode Title=\"新闻订阅\">"
            "<TreeNode Title=\"直\" Rss=\"" +
            server.Url("/direct") +
            "\"/>"
            "<TreeNode Title=\"夹\">"
            "<TreeNode Title=\"深\" Rss=\"" +
            server.Url("/deep") +
            "\"/>"
            "<TreeNode Title=\"更深\">"
            "<TreeNode Title=\"最深\" Rss=\"" +
            server.Url("/deepest") +
            "\"/>"
            "<TreeNode Title=\"记录\" Rss=\"" +
            server.Url("/recorded") +
            "\">"
            "<Desc Title=\"记录的头条\">x</Desc></TreeNode>"
            "</TreeNode></TreeNode></TreeNode>"
            "<TreeNode Title=\"别处\"><TreeNode Title=\"不订\" Rss=\"" +
            server.Url("/elsewhere") + "\"/></TreeNode>");
        // Fresh: no download at start-up, the recorded headline as its caption.
        dir.Write("rss/记录.xml", RssCopy(1, "r", server.Url("/recorded")));
        Feed("/direct", RssFeed(1, "直头条"));
        Feed("/deep", RssFeed(1, "深头条"));
        Feed("/deepest", RssFeed(1, "最深头条"));
        Feed("/recorded", RssFeed(1, "不该下载"));
        Feed("/elsewhere", RssFeed(1, "不该下载"));
    }

    QTreeWidgetItem* Folder() { return Child(view->FirstRootItem(), "夹"); }
    QTreeWidgetItem* Inner() { return Child(Folder(), "更深"); }
};

TEST_F(NestedFeeds, StartUpGivesEveryFeedOfTheFirstItemItsHeadline) {
    view->OnInitialUpdate();
    QTreeWidgetItem* news = view->FirstRootItem();
    ASSERT_TRUE(news && Folder() && Inner());
    ASSERT_EQ(view->TaskQueue().size(), 3u);
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Labels(news), (std::vector<std::string>{"直头条0", "夹"}));
    EXPECT_FALSE(Folder()->isExpanded()) << "a folder is filled, not opened";
    EXPECT_EQ(Labels(Folder()), (std::vector<std::string>{"深头条0", "更深"}));
    EXPECT_EQ(Labels(Inner()), (std::vector<std::string>{"最深头条0", "记录的头条"}));
    EXPECT_EQ(server.RequestCount("/recorded"), 0u);
    EXPECT_EQ(server.RequestCount("/elsewhere"), 0u) << "only the first item's feeds";
    // Opening a folder later shows the same items, loaded once.
    view->ExpandItem(Folder());
    EXPECT_EQ(Labels(Folder()), (std::vector<std::string>{"深头条0", "更深"}));

    view->DestroyWindow();
    const std::string saved = dir.Read("index.xml");
    for (const char* headline : {"直头条0", "深头条0", "最深头条0"}) {
        EXPECT_NE(saved.find(std::string("<Desc Title=\"") + headline + "\""), std::string::npos)
            << headline << "\n"
            << saved;
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(NestedFeeds, TheTimerAndAHandedOverRefreshReachFeedsInFolders) {
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitIdle());
    for (const char* copy : {"rss/直.xml", "rss/深.xml", "rss/最深.xml"}) dir.SetAge(copy, 3 * 60);

    view->OnTimer(REFRESH_TIMER_ID);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.RequestCount("/direct"), 2u);
    EXPECT_EQ(server.RequestCount("/deep"), 2u);
    EXPECT_EQ(server.RequestCount("/deepest"), 2u);
    EXPECT_EQ(server.RequestCount("/recorded"), 0u);

    // A second start's --refresh runs the window's own pass.
    dir.SetAge("rss/最深.xml", 3 * 60);
    const std::vector<uint64_t> covered = view->QueueDueHeadlines();
    ASSERT_EQ(covered.size(), 1u);
    EXPECT_EQ(covered.front(), Child(Inner(), "最深")->Serial());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.RequestCount("/deepest"), 3u);
}

}  // namespace
