// The 30-minute pass over the first item's children, and the refresh command.

#include "download_support.h"

namespace {

using treetest::LivingTree;
using treetest::RssCopy;
using treetest::RssFeed;

// Drives the view's refresh paths against a scripted local server: OnTimer and the real timer
// queue headline tasks, and OnRefresh rebuilds the current item's children. The tests write
// index.xml and any copies before loading, because the view reads those files from the data
// folder. Gates hold server replies, so the queue can be inspected while downloads are still
// running; opening them and calling WaitIdle lets the results reach the labels.
class Refresh : public LivingTree {};

TEST_F(Refresh, TimerQueuesHeadlinesOfDueAndMissingChildrenOnly) {
    // Two per server, so that the waiting tasks show.
    view->SetDownloadLimits({5, 2});
    WriteIndex("<TreeNode Title=\"Feeds\">"
               "<TreeNode Title=\"fresh\" Rss=\"" + server.Url("/fresh") + "\"/>"
               "<TreeNode Title=\"due\" Rss=\"" + server.Url("/due") + "\"/>"
               "<TreeNode Title=\"fresh2\" Rss=\"" + server.Url("/fresh2") + "\"/>"
               "<TreeNode Title=\"missing\" Rss=\"" + server.Url("/missing") + "\"/>"
               "<TreeNode Title=\"fresh3\" Rss=\"" + server.Url("/fresh3") + "\"/>"
               "<TreeNode Title=\"local\" NodeSrc=\"/fav/a.xml\"/>"
               "<TreeNode Title=\"none\" Href=\"http://x.test/\"/>"
               "<TreeNode Title=\"remote\" NodeSrc=\"" + server.Url("/t.xml") + "\"/>"
               "</TreeNode>");
    for (const char* name : {"fresh", "fresh2", "fresh3", "due"}) {
        dir.Write(std::string("rss/") + name + ".xml",
                  RssCopy(1, name, server.Url(std::string("/") + name)));
    }
    // The other copies were only just written, so this ageing alone is what makes "due" differ
    // from the three fresh feeds.
    dir.SetAge("rss/due.xml", 2 * 60 + 5);
    dir.Write("fav/a.xml", "<Tree/>");
    // Both downloads that start are held: one that finished would leave a
    // fresh copy behind, and the second tick would rightly skip it.
    treetest::Gate& dueGate = GatedFeed("/due", RssFeed(1, "D"));
    treetest::Gate& missingGate = GatedFeed("/missing", RssFeed(1, "M"));
    // Not gated: with two downloads held, this task cannot start until a gate opens.
    Feed("/t.xml", "<Tree><TreeNode Title=\"T\"/></Tree>");
    QTreeWidgetItem* feeds = LoadAndExpandFirst();

    view->OnTimer(REFRESH_TIMER_ID);
    // Running tasks stay in TaskQueue until they finish, so these 3 are the 2 running and the 1
    // waiting checked below.
    ASSERT_EQ(view->TaskQueue().size(), 3u);
    std::vector<QTreeWidgetItem*> queued;
    for (const feeds::DownloadTask* task : view->TaskQueue()) {
        EXPECT_EQ(task->mode, feeds::APPLY_HEADLINE);
        queued.push_back(task->item);
    }
    // Tasks follow the order of the children. Left out are the three fresh feeds, "local" with its
    // file on disk, and "none", which has only an Href. The timer does take the remote tree
    // document, which the start-up pass leaves alone.
    EXPECT_EQ(queued, (std::vector<QTreeWidgetItem*>{Child(feeds, "due"), Child(feeds, "missing"),
                                                     Child(feeds, "remote")}));
    // Two at once from the one server; the third waits its turn.
    EXPECT_EQ(view->RunningWorkers(), 2);
    EXPECT_EQ(Waiting(), 1);

    // Another tick while they wait queues them again.
    view->OnTimer(REFRESH_TIMER_ID);
    // 3 + 3 = 6: a tick does not look for tasks already queued or running for the same item.
    EXPECT_EQ(view->TaskQueue().size(), 6u);
    // Other timers do nothing.
    view->OnTimer(REFRESH_TIMER_ID + 1);
    EXPECT_EQ(view->TaskQueue().size(), 6u);

    // The gates open only after the counts are checked, since finished tasks would leave the
    // queue.
    dueGate.Open();
    missingGate.Open();
    ASSERT_TRUE(WaitIdle());
    // RssFeed numbers its titles from 0 after the given prefix, so the first item of RssFeed(1,
    // "D") is "D0".
    EXPECT_EQ(Label(Child(feeds, "due")), "D0");
    EXPECT_EQ(Label(Child(feeds, "missing")), "M0");
    // A remote tree document's headline is its first item.
    EXPECT_EQ(Label(Child(feeds, "remote")), "T");
    EXPECT_EQ(server.RequestCount("/fresh"), 0u);
}

TEST_F(Refresh, TimerFiresRefreshFeeds) {
    WriteIndex("<TreeNode Title=\"Feeds\"><TreeNode Title=\"m\" Rss=\"" + server.Url("/m") +
               "\"/></TreeNode>");
    Feed("/m", RssFeed(1, "tick"));
    view->OnInitialUpdate();  // queues "m", whose copy is missing
    ASSERT_TRUE(WaitIdle());
    QTimer* timer = view->findChild<QTimer*>("refreshTimer");
    ASSERT_TRUE(timer);
    // The start-up download left a fresh copy, which a tick would skip; ageing it makes the feed
    // due again.
    dir.SetAge("rss/m.xml", 5 * 60);
    // Read after WaitIdle, so that the start-up request is already counted and only a tick can
    // raise the number.
    const size_t before = server.RequestCount("/m");
    // Changing the interval of a running QTimer restarts it, so the first tick comes after about
    // 10 ms instead of half an hour.
    timer->setInterval(10);
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount("/m") > before; }));
    // Stopped before waiting: a tick during a download queues the feed again, which could keep the
    // view from becoming idle.
    timer->stop();
    ASSERT_TRUE(WaitIdle());
}

// One item to refresh. With downloads set, the placeholder and a single task are expected before
// labelsAfter; otherwise labelsAfter must hold as soon as OnRefresh returns.
struct CommandCase {
    const char* title;
    const char* labelsAfter;  // joined with "|"
    bool downloads;
};

// Puts the separator before every label but the first: {"i1", "i2"} gives "i1|i2", and an empty
// list gives an empty string.
std::string Joined(const std::vector<std::string>& labels) {
    std::string out;
    for (const std::string& label : labels) out += (out.empty() ? "" : "|") + label;
    return out;
}

TEST_F(Refresh, CommandRebuildsTheSelectedItemsChildren) {
    WriteIndex("<TreeNode Title=\"Top\">"
               "<TreeNode Title=\"feed\" Rss=\"" + server.Url("/feed") + "\"/>"
               "<TreeNode Title=\"local\" NodeSrc=\"/fav/a.xml\"/>"
               "<TreeNode Title=\"inline\"><Desc>hides the children</Desc><TreeNode Title=\"i1\"/>"
               "<TreeNode Title=\"i2\"/></TreeNode>"
               "<TreeNode Title=\"empty\"/>"
               "</TreeNode>");
    dir.Write("rss/feed.xml", RssCopy(2, "stored", server.Url("/feed")));
    dir.Write("fav/a.xml", "<Tree Type=\"fav\"><TreeNode Title=\"before\"/></Tree>");
    Feed("/feed", RssFeed(3, "fetched"));
    QTreeWidgetItem* top = LoadAndExpandFirst();
    // Expanded first, so that the command has loaded children to replace rather than a first load
    // to do.
    view->ExpandItem(Child(top, "feed"));
    view->ExpandItem(Child(top, "local"));
    ASSERT_EQ(Labels(Child(top, "feed")), (std::vector<std::string>{"stored0", "stored1"}));
    // The document changed on disk since it was shown.
    dir.Write("fav/a.xml", "<Tree Type=\"fav\"><TreeNode Title=\"after1\"/><TreeNode Title=\"after2\"/></Tree>");

    // "feed" goes from 2 stored items to 3 fetched ones and "local" from 1 to 2. "empty" has
    // nothing to load and ends with the placeholder alone.
    const CommandCase cases[] = {
        {"feed", "fetched0|fetched1|fetched2", true},
        {"local", "after1|after2", false},
        {"inline", "i1|i2", false},
        {"empty", "正在加载中...", false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.title);
        QTreeWidgetItem* item = Child(top, c.title);
        // setCurrentItem also selects the item, and the command acts on the selection.
        view->setCurrentItem(item);
        view->OnRefresh();
        if (c.downloads) {
            // Checked before WaitIdle: the old children are gone at once, while the fetched ones
            // arrive only when events are handled.
            EXPECT_EQ(Labels(item), std::vector<std::string>{"正在加载中..."});
            ASSERT_EQ(view->TaskQueue().size(), 1u);
            EXPECT_EQ(view->TaskQueue().front()->mode, feeds::APPLY_AS_CHILDREN);
            ASSERT_TRUE(WaitIdle());
        }
        EXPECT_EQ(Joined(Labels(item)), c.labelsAfter);
        // A later expansion does not load the children a second time.
        item->setExpanded(false);
        view->ExpandItem(item);
        EXPECT_EQ(Joined(Labels(item)), c.labelsAfter);
    }
    // The one request is the command's. Neither the expansion before it, served from the fresh
    // copy, nor the one after it asked the server.
    EXPECT_EQ(server.RequestCount("/feed"), 1u);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Refresh, PlaceholderOfTheCommandLooksLikeAnUpdate) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"empty\"/></TreeNode>");
    QTreeWidgetItem* item = Child(LoadAndExpandFirst(), "empty");
    view->setCurrentItem(item);
    view->OnRefresh();
    CTreeItem* placeholder = CLeftView::AsTreeItem(item->child(0));
    ASSERT_TRUE(placeholder);
    // Having no node is what tells a placeholder from a real item.
    EXPECT_FALSE(placeholder->Node());
    EXPECT_EQ(placeholder->Image(), IMG_UPDATE);
    EXPECT_EQ(placeholder->SelectedImage(), IMG_FOLDER_OPEN);
}

// Only the hot document's item is held back here: a folder with a "fav" document is rebuilt even
// while a download runs, as RefreshingAnAncestorDropsTheRunningChildDownload shows.
TEST_F(Refresh, HotDocumentWaitsWhileDownloadsRun) {
    WriteIndex("<TreeNode Title=\"Top\" NodeSrc=\"/fav/hot.xml\"/>"
               "<TreeNode Title=\"Feeds\"><TreeNode Title=\"slow\" Rss=\"" + server.Url("/slow") +
               "\"/></TreeNode>");
    dir.Write("fav/hot.xml", "<Tree Type=\"hot\"><TreeNode Title=\"h\" Rss=\"" + server.Url("/h") +
                                 "\"/></Tree>");
    treetest::Gate& gate = GatedFeed("/slow", RssFeed(1, "s"));
    Feed("/h", RssFeed(2, "hot"));
    QTreeWidgetItem* top = LoadAndExpandFirst();
    QTreeWidgetItem* hot = Child(top, "h");
    ASSERT_TRUE(hot);
    // Queued by hand to keep one worker busy; the gate holds it until the refused refresh has been
    // checked.
    Queue(Child(view->topLevelItem(1), "slow"), feeds::APPLY_HEADLINE);
    ASSERT_EQ(view->RunningWorkers(), 1);

    view->setCurrentItem(hot);
    view->OnRefresh();
    EXPECT_EQ(Labels(hot), std::vector<std::string>{"正在加载中..."}) << "unchanged";
    // This is the telling check: an accepted refresh would show the same placeholder text, but
    // would add a second task beside the one for "slow".
    EXPECT_EQ(view->TaskQueue().size(), 1u);

    gate.Open();
    ASSERT_TRUE(WaitIdle());
    // The current item is still "h", so the same command now goes through and loads both hot
    // items.
    view->OnRefresh();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Labels(hot), (std::vector<std::string>{"hot0", "hot1"}));
}

TEST_F(Refresh, NothingSelectedDoesNothing) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"a\"/></TreeNode>");
    QTreeWidgetItem* top = LoadAndExpandFirst();
    view->setCurrentItem(nullptr);
    view->OnRefresh();
    EXPECT_EQ(Labels(top), std::vector<std::string>{"a"});
    // A placeholder (no node) selected does nothing either.
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"f\" Rss=\"http://127.0.0.1:1/\"/></TreeNode>");
    // Drops the first tree, so that the second index is loaded into an empty view.
    view->clear();
    QTreeWidgetItem* f = Child(LoadAndExpandFirst(), "f");
    // "f" has no copy and was not expanded, so its only child is the placeholder.
    view->setCurrentItem(f->child(0));
    view->OnRefresh();
    EXPECT_TRUE(view->TaskQueue().empty());
}

// An ancestor whose items come from a document of its own is made again
// from that file (a folder of inline items keeps its items: see
// FolderRefresh).
TEST_F(Refresh, RefreshingAnAncestorDropsTheRunningChildDownload) {
    WriteIndex(
        "<TreeNode Title=\"Top\"><TreeNode Title=\"folder\" NodeSrc=\"/fav/f.xml\"/></TreeNode>");
    dir.Write("fav/f.xml", "<Tree Type=\"fav\"><TreeNode Title=\"feed\" Rss=\"" +
                               server.Url("/feed") + "\"/></Tree>");
    treetest::Gate& gate = GatedFeed("/feed", RssFeed(2, "x"));
    QTreeWidgetItem* folder = Child(LoadAndExpandFirst(), "folder");
    view->ExpandItem(folder);
    view->ExpandItem(Child(folder, "feed"));
    // Makes sure the download is really under way before its item is removed; otherwise the test
    // could pass without a running task to drop.
    ASSERT_TRUE(server.WaitForRequests("/feed", 1));
    view->setCurrentItem(folder);
    view->OnRefresh();  // the feed item goes and a new one comes
    // Opened after the rebuild, so the reply arrives when the item that asked for it no longer
    // exists.
    gate.Open();
    ASSERT_TRUE(WaitIdle());
    // Looked up again because the rebuild replaced the earlier item, and a pointer to that one
    // would be stale.
    QTreeWidgetItem* again = Child(folder, "feed");
    ASSERT_TRUE(again);
    // The new item has the same title and address, yet gets neither "x0" nor "x1": a download
    // belongs to the item that started it, not to the feed's address.
    EXPECT_EQ(Labels(again), std::vector<std::string>{"正在加载中..."});
}

}  // namespace
