// The window and what servers say about a feed's address: a permanent move
// rewrites the item's Rss in its own document (not in a downloaded copy), a
// feed that is gone or asked for a wait is left alone by the start-up pass
// and the timer, shows why, and is tried again when the user refreshes it.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "download_support.h"
#include "feeds/FeedHolds.h"
#include "treedoc/Fetch.h"
#include "treeview/CTreeItem.h"

namespace {

using testsupport::Reply;
using treetest::LivingTree;
using treetest::RssFeed;

class ServerStatus : public LivingTree {
protected:
    // index.xml with one feed under the first item.
    void WriteFeedIndex(const std::string& path) {
        WriteIndex("<TreeNode Title=\"订阅\"><TreeNode Title=\"甲\" Rss=\"" + server.Url(path) +
                   "\"/></TreeNode>");
    }
    // A window started on the data folder, its start-up downloads done.
    CTreeItem* StartWindow() {
        view = std::make_unique<CLeftView>(ui);
        view->OnInitialUpdate();
        EXPECT_TRUE(WaitIdle());
        return Child(view->FirstRootItem(), "甲");
    }
    void Refresh(CTreeItem* item) {
        view->setCurrentItem(item);
        view->OnRefresh();
        EXPECT_TRUE(WaitIdle());
    }
    static std::string ToolTip(CTreeItem* item) {
        return item->data(0, Qt::ToolTipRole).toString().toStdString();
    }
};

TEST_F(ServerStatus, PermanentMoveIsWrittenToTheUsersDocumentAndTheCopy) {
    server.Redirect("/feed", "/new", 301);
    Feed("/new", RssFeed(1, "新"));
    WriteFeedIndex("/feed");
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitIdle());
    CTreeItem* item = Child(view->FirstRootItem(), "甲");
    ASSERT_TRUE(item);
    EXPECT_EQ(treedoc::GetNodeAttribute(item->Node(), treedoc::kAttrRss), server.Url("/new"));
    EXPECT_NE(dir.Read("index.xml").find("Rss=\"" + server.Url("/new") + "\""), std::string::npos)
        << "saved";
    EXPECT_NE(dir.Read("rss/甲.xml").find("BaseURL=\"" + server.Url("/new") + "\""),
              std::string::npos);

    // The timer's next pass asks the new address only, and finds the copy its own.
    dir.SetAge("rss/甲.xml", 24 * 60 * 60);
    view->OnTimer(REFRESH_TIMER_ID);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.RequestCount("/feed"), 1u);
    EXPECT_EQ(server.RequestCount("/new"), 2u);
    EXPECT_FALSE(item->DownloadFailed()) << ToolTip(item);
}

TEST_F(ServerStatus, TemporaryRedirectLeavesTheAddress) {
    server.Redirect("/feed", "/new", 307);
    Feed("/new", RssFeed(1, "新"));
    WriteFeedIndex("/feed");
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitIdle());
    CTreeItem* item = Child(view->FirstRootItem(), "甲");
    EXPECT_EQ(treedoc::GetNodeAttribute(item->Node(), treedoc::kAttrRss), server.Url("/feed"));
    EXPECT_NE(dir.Read("rss/甲.xml").find("BaseURL=\"" + server.Url("/feed") + "\""),
              std::string::npos);
}

// An item of a downloaded document is that download's: the next download of
// the document would put the old address back. Its feed's copy keeps the
// address asked, so that copy stays the item's own.
TEST_F(ServerStatus, PermanentMoveIsNotWrittenIntoADownloadedCopy) {
    server.Redirect("/feed", "/new", 308);
    Feed("/new", RssFeed(1, "新"));
    const std::string remote = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree BaseURL=\"" +
                               server.Url("/tree.xml") + "\"><TreeNode Title=\"甲\" Rss=\"" +
                               server.Url("/feed") + "\"/></Tree>";
    dir.Write("url/远程.xml", remote);
    WriteIndex("<TreeNode Title=\"远程\" NodeSrc=\"url/远程.xml\"/>");
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.RequestCount("/new"), 1u);
    EXPECT_EQ(dir.Read("url/远程.xml").find(server.Url("/new")), std::string::npos);
    EXPECT_NE(dir.Read("rss/甲.xml").find("BaseURL=\"" + server.Url("/feed") + "\""),
              std::string::npos);
}

TEST_F(ServerStatus, GoneFeedIsMarkedLeftAloneAndTriedAgainOnRefresh) {
    server.Route("/feed", Reply{410, "text/plain", "gone"});
    WriteFeedIndex("/feed");
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitIdle());
    CTreeItem* item = Child(view->FirstRootItem(), "甲");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->DownloadFailed());
    EXPECT_NE(ToolTip(item).find("订阅源已不存在"), std::string::npos) << ToolTip(item);
    EXPECT_EQ(server.RequestCount("/feed"), 1u);

    view->OnTimer(REFRESH_TIMER_ID);
    EXPECT_TRUE(view->TaskQueue().empty()) << "the timer leaves a gone feed alone";

    // The next start does not ask either, and shows why from the start.
    item = StartWindow();
    ASSERT_TRUE(item);
    EXPECT_EQ(server.RequestCount("/feed"), 1u);
    EXPECT_TRUE(item->DownloadFailed());
    EXPECT_NE(ToolTip(item).find("订阅源已不存在"), std::string::npos) << ToolTip(item);

    // 刷新 tries once more; the feed is back, so the mark and the hold go.
    Feed("/feed", RssFeed(2, "回来"));
    Refresh(item);
    EXPECT_EQ(server.RequestCount("/feed"), 2u);
    EXPECT_FALSE(item->DownloadFailed()) << ToolTip(item);
    EXPECT_EQ(feeds::HoldOf(server.Url("/feed")).kind, feeds::FeedHold::Kind::None);
    EXPECT_EQ(Labels(item), (std::vector<std::string>{"回来0", "回来1"}));
}

TEST_F(ServerStatus, OpeningAHeldFeedShowsItsCopyWithoutAsking) {
    server.Route("/feed", Reply{429, "text/plain", "busy", {{"Retry-After", "3600"}}});
    WriteFeedIndex("/feed");
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(server.RequestCount("/feed"), 1u);
    dir.Write("rss/甲.xml", treetest::RssCopy(2, "旧", server.Url("/feed")));
    dir.SetAge("rss/甲.xml", 24 * 60 * 60);

    CTreeItem* item = StartWindow();
    ASSERT_TRUE(item);
    view->ExpandItem(item);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.RequestCount("/feed"), 1u);
    EXPECT_EQ(Labels(item), (std::vector<std::string>{"旧0", "旧1"}));
}

TEST_F(ServerStatus, BusyFeedWaitsForTheTimeItAskedButARefreshTriesAnyway) {
    // An HTTP date, as servers write it.
    const QString inAnHour =
        QLocale::c().toString(QDateTime::currentDateTimeUtc().addSecs(3600),
                              QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    server.Route("/feed",
                 Reply{503, "text/plain", "busy", {{"Retry-After", inAnHour.toStdString()}}});
    WriteFeedIndex("/feed");
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitIdle());
    CTreeItem* item = Child(view->FirstRootItem(), "甲");
    EXPECT_NE(ToolTip(item).find("之后再试"), std::string::npos) << ToolTip(item);
    const feeds::FeedHold hold = feeds::HoldOf(server.Url("/feed"));
    EXPECT_EQ(hold.kind, feeds::FeedHold::Kind::Wait);

    view->OnTimer(REFRESH_TIMER_ID);
    EXPECT_TRUE(view->TaskQueue().empty());
    item = StartWindow();
    EXPECT_EQ(server.RequestCount("/feed"), 1u);

    Refresh(item);
    EXPECT_EQ(server.RequestCount("/feed"), 2u) << "the user's refresh asks anyway";
}

TEST_F(ServerStatus, ServerThatNeverAnswersSaysSo) {
    struct QuickStall {
        dom::FetchLimits saved = dom::DefaultFetchLimits();
        QuickStall() { dom::DefaultFetchLimits().lowSpeedSeconds = 1; }
        ~QuickStall() { dom::DefaultFetchLimits() = saved; }
    } quickStall;
    server.Route("/feed", Reply::Silent());
    WriteFeedIndex("/feed");
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitIdle());
    CTreeItem* item = Child(view->FirstRootItem(), "甲");
    EXPECT_NE(ToolTip(item).find("服务器没有响应"), std::string::npos) << ToolTip(item);
    EXPECT_EQ(feeds::HoldOf(server.Url("/feed")).kind, feeds::FeedHold::Kind::None)
        << "a silent server is asked again next time";
}

}  // namespace
