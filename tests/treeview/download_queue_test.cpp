// The download queue: appended tasks one at a time, head tasks at once, the
// limit applied when a download finishes, and results whose item has gone.

#include "download_support.h"
#include "feeds/DownloadDispatcher.h"

namespace {

using treetest::LivingTree;
using treetest::RssFeed;

class DownloadQueue : public LivingTree {
protected:
    // A first root item "Feeds" with feed children f0..f(n-1) at /f0, /f1, ...
    QTreeWidgetItem* FeedTree(int n) {
        std::string children;
        for (int i = 0; i < n; ++i) {
            children += "<TreeNode Title=\"f" + std::to_string(i) + "\" Rss=\"" +
                        server.Url("/f" + std::to_string(i)) + "\"/>";
        }
        WriteIndex("<TreeNode Title=\"Feeds\">" + children + "</TreeNode>");
        return LoadAndExpandFirst();
    }
    CTreeItem* F(QTreeWidgetItem* feeds, int i) { return Child(feeds, "f" + std::to_string(i)); }
};

TEST_F(DownloadQueue, ThreeAppendsRunOneAtATimeInOrder) {
    QTreeWidgetItem* feeds = FeedTree(3);
    treetest::Gate* gate[3];
    for (int i = 0; i < 3; ++i) {
        gate[i] = &GatedFeed("/f" + std::to_string(i), RssFeed(2, "h" + std::to_string(i) + "-"));
    }
    for (int i = 0; i < 3; ++i) Queue(F(feeds, i), feeds::APPLY_HEADLINE);

    EXPECT_EQ(view->TaskQueue().size(), 3u);
    EXPECT_EQ(view->RunningWorkers(), 1);
    EXPECT_EQ(Waiting(), 2);
    ASSERT_FALSE(statusTexts.empty());
    EXPECT_EQ(statusTexts.back(), server.Url("/f0"));
    ASSERT_TRUE(server.WaitForRequests("/f0", 1));
    Spin(100);
    EXPECT_EQ(server.RequestCount("/f1"), 0u);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        gate[i]->Open();
        ASSERT_TRUE(WaitFor([&] { return Label(F(feeds, i)) == "h" + std::to_string(i) + "-0"; }));
        EXPECT_EQ(view->TaskQueue().size(), static_cast<size_t>(2 - i));
        EXPECT_EQ(view->RunningWorkers(), i < 2 ? 1 : 0);
        if (i < 2) {
            ASSERT_TRUE(server.WaitForRequests("/f" + std::to_string(i + 1), 1));
            EXPECT_EQ(statusTexts.back(), server.Url("/f" + std::to_string(i + 1)));
        }
    }
    const std::vector<testsupport::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(requests[i].path, "/f" + std::to_string(i));
}

TEST_F(DownloadQueue, AppendWaitsWhileAHeadTaskRuns) {
    QTreeWidgetItem* feeds = FeedTree(2);
    treetest::Gate& first = GatedFeed("/f0", RssFeed(1, "a"));
    Feed("/f1", RssFeed(1, "b"));
    StartNow(F(feeds, 0), feeds::APPLY_HEADLINE);
    Queue(F(feeds, 1), feeds::APPLY_HEADLINE);
    EXPECT_EQ(view->RunningWorkers(), 1);
    EXPECT_EQ(Waiting(), 1);
    Spin(100);
    EXPECT_EQ(server.RequestCount("/f1"), 0u);
    first.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Label(F(feeds, 1)), "b0");
}

TEST_F(DownloadQueue, HeadTaskStartsEvenWhenFiveRun) {
    QTreeWidgetItem* feeds = FeedTree(7);
    for (int i = 0; i < 7; ++i) GatedFeed("/f" + std::to_string(i), RssFeed(1, "x"));
    for (int i = 0; i < 5; ++i) StartNow(F(feeds, i), feeds::APPLY_HEADLINE);
    EXPECT_EQ(view->RunningWorkers(), 5);
    StartNow(F(feeds, 5), feeds::APPLY_HEADLINE);
    EXPECT_EQ(view->RunningWorkers(), 6);
    EXPECT_TRUE(server.WaitForRequests("/f5", 1));
    // The newest head task is first in the queue.
    EXPECT_EQ(view->TaskQueue().front()->item, F(feeds, 5));
    Queue(F(feeds, 6), feeds::APPLY_HEADLINE);
    EXPECT_EQ(view->RunningWorkers(), 6);
    EXPECT_EQ(view->TaskQueue().back()->worker, nullptr);
}

TEST_F(DownloadQueue, FinishStartsAWaitingTaskOnlyBelowTheLimit) {
    QTreeWidgetItem* feeds = FeedTree(9);
    treetest::Gate* gate[9];
    for (int i = 0; i < 9; ++i) gate[i] = &GatedFeed("/f" + std::to_string(i), RssFeed(1, "y"));
    for (int i = 0; i < 7; ++i) StartNow(F(feeds, i), feeds::APPLY_HEADLINE);
    Queue(F(feeds, 7), feeds::APPLY_HEADLINE);
    Queue(F(feeds, 8), feeds::APPLY_HEADLINE);
    ASSERT_EQ(view->RunningWorkers(), 7);
    ASSERT_EQ(Waiting(), 2);

    // 7 -> 6 and 6 -> 5: still not below five, nothing starts.
    for (int i = 0; i < 2; ++i) {
        gate[i]->Open();
        ASSERT_TRUE(WaitFor([&] { return applied == i + 1; }));
        EXPECT_EQ(view->RunningWorkers(), 6 - i);
        EXPECT_EQ(Waiting(), 2);
    }
    // 5 -> 4: one waiting task starts, the first from the head, and only one.
    gate[2]->Open();
    ASSERT_TRUE(WaitFor([&] { return applied == 3; }));
    EXPECT_EQ(view->RunningWorkers(), 5);
    EXPECT_EQ(Waiting(), 1);
    EXPECT_TRUE(server.WaitForRequests("/f7", 1));
    Spin(100);
    EXPECT_EQ(server.RequestCount("/f8"), 0u);
}

TEST_F(DownloadQueue, TreeDocumentDownloadEmptiesTheStatusPane) {
    WriteIndex("<TreeNode Title=\"R\"><TreeNode Title=\"remote\" NodeSrc=\"" + server.Url("/t.xml") +
               "\"/></TreeNode>");
    Feed("/t.xml", "<Tree><TreeNode Title=\"in\"/></Tree>");
    QTreeWidgetItem* first = LoadAndExpandFirst();
    const Resolved r = Resolve(Child(first, "remote"));
    ASSERT_EQ(r.feedUrl, "");
    statusTexts.push_back("something before");
    view->StartDownloadNow(Child(first, "remote"), r.source, r.localFile, r.feedUrl,
                           feeds::APPLY_AS_CHILDREN);
    EXPECT_EQ(statusTexts.back(), "");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Labels(Child(first, "remote")), std::vector<std::string>{"in"});
}

TEST_F(DownloadQueue, ResultForADeletedItemIsDroppedAndTheQueueGoesOn) {
    QTreeWidgetItem* feeds = FeedTree(3);
    treetest::Gate& gone = GatedFeed("/f0", RssFeed(1, "lost"));
    Feed("/f1", RssFeed(1, "next"));
    Feed("/f2", RssFeed(1, "other"));
    Queue(F(feeds, 0), feeds::APPLY_HEADLINE);
    Queue(F(feeds, 1), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(server.WaitForRequests("/f0", 1));
    delete F(feeds, 0);
    gone.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Label(F(feeds, 1)), "next0");
    EXPECT_EQ(view->RunningWorkers(), 0);
    EXPECT_EQ(view->CompletedDownloads(), 1);
}

TEST_F(DownloadQueue, ResultUnderARemovedAncestorIsDropped) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"Folder\"><TreeNode Title=\"feed\" Rss=\"" +
               server.Url("/deep") + "\"/></TreeNode></TreeNode>");
    treetest::Gate& gate = GatedFeed("/deep", RssFeed(3, "d"));
    QTreeWidgetItem* top = LoadAndExpandFirst();
    QTreeWidgetItem* folder = Child(top, "Folder");
    view->ExpandItem(folder);
    QTreeWidgetItem* feed = Child(folder, "feed");
    ASSERT_TRUE(feed);
    view->ExpandItem(feed);  // missing copy: a head task that rebuilds the children
    ASSERT_EQ(view->TaskQueue().size(), 1u);
    ASSERT_TRUE(server.WaitForRequests("/deep", 1));
    // As the refresh command does with every child of the item it rebuilds.
    view->DeleteAllChildren(top);
    gate.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(top->childCount(), 0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DownloadQueue, ResultForAClosedViewIsFreedWithoutIt) {
    QTreeWidgetItem* feeds = FeedTree(1);
    treetest::Gate& gate = GatedFeed("/f0", RssFeed(1, "z"));
    int handedBack = 0;
    QObject listener;  // the connection ends with the test
    QObject::connect(feeds::DownloadDispatcher::Instance(), &feeds::DownloadDispatcher::taskFinished,
                     &listener, [&handedBack] { ++handedBack; });
    Queue(F(feeds, 0), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(server.WaitForRequests("/f0", 1));
    view.reset();
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return handedBack == 1; }));
    Spin(50);
}

TEST_F(DownloadQueue, RunningCounterNeverGoesBelowZero) {
    FeedTree(1);
    view->OnDownloadDone(nullptr);
    EXPECT_EQ(view->RunningWorkers(), 0);
    EXPECT_EQ(applied, 1);

    // A task that is not in the queue is left alone; the counter still holds.
    auto* stranger = new feeds::DownloadTask;
    stranger->errorText = "x";
    view->OnDownloadDone(stranger);
    EXPECT_EQ(view->RunningWorkers(), 0);
    EXPECT_TRUE(view->TaskQueue().empty());
    EXPECT_EQ(stranger->errorText, "x");
    delete stranger;
}

TEST_F(DownloadQueue, ManyHeadTasksAtOnceAllComeBack) {
    QTreeWidgetItem* feeds = FeedTree(40);
    for (int i = 0; i < 40; ++i) Feed("/f" + std::to_string(i), RssFeed(3, "m" + std::to_string(i) + "-"));
    for (int i = 0; i < 40; ++i) StartNow(F(feeds, i), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(WaitIdle());
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Label(F(feeds, i)), "m" + std::to_string(i) + "-0");
    EXPECT_EQ(view->CompletedDownloads(), 40);
}

}  // namespace
