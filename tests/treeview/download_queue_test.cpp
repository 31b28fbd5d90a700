// The download queue: appended tasks side by side up to the limits, head
// tasks at once, finishes starting what waits, and results whose item has gone.

#include "download_support.h"
#include "feeds/DownloadDispatcher.h"

namespace {

using treetest::LivingTree;
using treetest::RssFeed;

class DownloadQueue : public LivingTree {
protected:
    // Narrow limits (five in all, two per server) keep these cases small; the
    // queue's own tests hold its defaults.
    void SetUp() override {
        LivingTree::SetUp();
        view->SetDownloadLimits({5, 2});
    }

    // A first root item "Feeds" with feed children f0..f(n-1) at /f0, /f1, ...
    // on the main server.
    QTreeWidgetItem* FeedTree(int n) {
        return FeedTreeOn(n, [this](int) -> testsupport::LocalHttpServer& { return server; });
    }
    // The same, with feed i served by serverOf(i).
    QTreeWidgetItem* FeedTreeOn(int n,
                                const std::function<testsupport::LocalHttpServer&(int)>& serverOf) {
        std::string children;
        for (int i = 0; i < n; ++i) {
            children += "<TreeNode Title=\"f" + std::to_string(i) + "\" Rss=\"" +
                        serverOf(i).Url("/f" + std::to_string(i)) + "\"/>";
        }
        WriteIndex("<TreeNode Title=\"Feeds\">" + children + "</TreeNode>");
        return LoadAndExpandFirst();
    }
    // Feed i on a server of its own.
    QTreeWidgetItem* FeedTreeOnOwnServers(int n) {
        while (static_cast<int>(servers.size()) < n) servers.emplace_back();
        return FeedTreeOn(n, [this](int i) -> testsupport::LocalHttpServer& { return servers[i]; });
    }
    CTreeItem* F(QTreeWidgetItem* feeds, int i) { return Child(feeds, "f" + std::to_string(i)); }
    bool Started(QTreeWidgetItem* item) const {
        for (const feeds::DownloadTask* task : view->TaskQueue()) {
            if (task->item == item) return task->worker != nullptr;
        }
        return false;
    }

    std::deque<testsupport::LocalHttpServer> servers;
};

TEST_F(DownloadQueue, AppendsRunSideBySideUpToTheLimitAndFinishesStartTheNextInOrder) {
    QTreeWidgetItem* feeds = FeedTreeOnOwnServers(8);
    treetest::Gate* gate[8];
    for (int i = 0; i < 8; ++i) {
        gate[i] = &GatedFeedOn(servers[i], "/f" + std::to_string(i),
                               RssFeed(2, "h" + std::to_string(i) + "-"));
    }
    for (int i = 0; i < 8; ++i) Queue(F(feeds, i), feeds::APPLY_HEADLINE);

    EXPECT_EQ(view->TaskQueue().size(), 8u);
    EXPECT_EQ(view->RunningWorkers(), 5);
    EXPECT_EQ(Waiting(), 3);
    // Each start shows its feed.
    ASSERT_EQ(statusTexts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(statusTexts[i], servers[i].Url("/f" + std::to_string(i)));
        ASSERT_TRUE(servers[i].WaitForRequests("/f" + std::to_string(i), 1));
        EXPECT_TRUE(Started(F(feeds, i)));
    }
    EXPECT_FALSE(Started(F(feeds, 5)));

    // The fourth finishes first: it is applied at once, and the first waiting
    // task in queue order takes its place.
    gate[3]->Open();
    ASSERT_TRUE(WaitFor([&] { return Label(F(feeds, 3)) == "h3-0"; }));
    EXPECT_EQ(view->RunningWorkers(), 5);
    EXPECT_TRUE(Started(F(feeds, 5)));
    EXPECT_FALSE(Started(F(feeds, 6)));
    EXPECT_EQ(Label(F(feeds, 0)), "f0") << "the others are still on their way";
    ASSERT_TRUE(servers[5].WaitForRequests("/f5", 1));
    EXPECT_EQ(statusTexts.back(), "正在下载 5 个，等待 2 个");

    for (int i = 0; i < 8; ++i) gate[i]->Open();
    ASSERT_TRUE(WaitIdle());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Label(F(feeds, i)), "h" + std::to_string(i) + "-0");
    EXPECT_EQ(statusTexts.back(), "") << "the status pane empties with the queue";
}

TEST_F(DownloadQueue, NoMoreThanTwoAtOnceFromOneServer) {
    servers.emplace_back();
    // f0..f3 on the main server, f4 on another one.
    QTreeWidgetItem* feeds = FeedTreeOn(
        5, [this](int i) -> testsupport::LocalHttpServer& { return i < 4 ? server : servers[0]; });
    treetest::Gate* gate[4];
    for (int i = 0; i < 4; ++i) gate[i] = &GatedFeed("/f" + std::to_string(i), RssFeed(1, "s"));
    servers[0].Route("/f4", testsupport::Reply{200, "text/xml", RssFeed(1, "other")});
    for (int i = 0; i < 5; ++i) Queue(F(feeds, i), feeds::APPLY_HEADLINE);

    // The waiting tasks of a busy server let a task for another one pass.
    EXPECT_EQ(view->RunningWorkers(), 3);
    EXPECT_TRUE(Started(F(feeds, 0)));
    EXPECT_TRUE(Started(F(feeds, 1)));
    EXPECT_FALSE(Started(F(feeds, 2)));
    EXPECT_FALSE(Started(F(feeds, 3)));
    // A started worker may not have sent its request yet; the order of the
    // server's requests is only checked once the first two are in.
    ASSERT_TRUE(server.WaitForRequests("/f0", 1));
    ASSERT_TRUE(server.WaitForRequests("/f1", 1));
    ASSERT_TRUE(WaitFor([&] { return Label(F(feeds, 4)) == "other0"; }));
    EXPECT_EQ(server.RequestCount("/f2"), 0u);
    EXPECT_EQ(view->RunningWorkers(), 2) << "the server's two, and no third";

    gate[1]->Open();
    ASSERT_TRUE(WaitFor([&] { return Label(F(feeds, 1)) == "s0"; }));
    EXPECT_TRUE(Started(F(feeds, 2)));
    EXPECT_FALSE(Started(F(feeds, 3)));
    ASSERT_TRUE(server.WaitForRequests("/f2", 1));
    for (int i = 0; i < 4; ++i) gate[i]->Open();
    ASSERT_TRUE(WaitIdle());
    const std::vector<testsupport::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3].path, "/f3") << "waiting tasks start in queue order";
}

TEST_F(DownloadQueue, SlowFeedDoesNotHoldTheOthers) {
    // One server answers one feed slowly (its reply stays open); the others on
    // it, and on a second server, are applied while it is still on its way.
    servers.emplace_back();
    QTreeWidgetItem* feeds = FeedTreeOn(8, [this](int i) -> testsupport::LocalHttpServer& {
        return i % 2 == 0 ? server : servers[0];
    });
    treetest::Gate& slow = GatedFeed("/f0", RssFeed(1, "slow"));
    for (int i = 1; i < 8; ++i) {
        testsupport::LocalHttpServer& on = i % 2 == 0 ? server : servers[0];
        on.Route("/f" + std::to_string(i),
                 testsupport::Reply::Slow(RssFeed(3, "q" + std::to_string(i) + "-"), 20000));
    }
    for (int i = 0; i < 8; ++i) Queue(F(feeds, i), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(WaitFor([&] { return view->TaskQueue().size() == 1u; }));
    EXPECT_TRUE(Started(F(feeds, 0)));
    EXPECT_EQ(Label(F(feeds, 0)), "f0");
    for (int i = 1; i < 8; ++i) EXPECT_EQ(Label(F(feeds, i)), "q" + std::to_string(i) + "-0");
    EXPECT_EQ(statusTexts.back(), "正在下载 1 个");
    slow.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Label(F(feeds, 0)), "slow0");
}

TEST_F(DownloadQueue, AppendStartsBesideARunningHeadTask) {
    QTreeWidgetItem* feeds = FeedTree(2);
    treetest::Gate& first = GatedFeed("/f0", RssFeed(1, "a"));
    Feed("/f1", RssFeed(1, "b"));
    StartNow(F(feeds, 0), feeds::APPLY_HEADLINE);
    Queue(F(feeds, 1), feeds::APPLY_HEADLINE);
    EXPECT_EQ(view->RunningWorkers(), 2);
    EXPECT_EQ(Waiting(), 0);
    ASSERT_TRUE(WaitFor([&] { return Label(F(feeds, 1)) == "b0"; }));
    EXPECT_EQ(view->RunningWorkers(), 1);
    first.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Label(F(feeds, 0)), "a0");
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

TEST_F(DownloadQueue, FinishStartsWaitingTasksOnlyBelowTheLimit) {
    // Seven head tasks on the main server, three waiting ones on servers of
    // their own, so only the limit on all workers holds them.
    for (int i = 0; i < 3; ++i) servers.emplace_back();
    QTreeWidgetItem* feeds = FeedTreeOn(10, [this](int i) -> testsupport::LocalHttpServer& {
        return i < 7 ? server : servers[i - 7];
    });
    treetest::Gate* gate[7];
    for (int i = 0; i < 7; ++i) gate[i] = &GatedFeed("/f" + std::to_string(i), RssFeed(1, "y"));
    for (int i = 7; i < 10; ++i)
        GatedFeedOn(servers[i - 7], "/f" + std::to_string(i), RssFeed(1, "w"));
    for (int i = 0; i < 7; ++i) StartNow(F(feeds, i), feeds::APPLY_HEADLINE);
    for (int i = 7; i < 10; ++i) Queue(F(feeds, i), feeds::APPLY_HEADLINE);
    ASSERT_EQ(view->RunningWorkers(), 7);
    ASSERT_EQ(Waiting(), 3);

    // 7 -> 6 and 6 -> 5: still not below five, nothing starts.
    for (int i = 0; i < 2; ++i) {
        gate[i]->Open();
        ASSERT_TRUE(WaitFor([&] { return applied == i + 1; }));
        EXPECT_EQ(view->RunningWorkers(), 6 - i);
        EXPECT_EQ(Waiting(), 3);
    }
    // 5 -> 4: the first waiting task from the head starts, and only it.
    gate[2]->Open();
    ASSERT_TRUE(WaitFor([&] { return applied == 3; }));
    EXPECT_EQ(view->RunningWorkers(), 5);
    EXPECT_EQ(Waiting(), 2);
    EXPECT_TRUE(Started(F(feeds, 7)));
    EXPECT_TRUE(servers[0].WaitForRequests("/f7", 1));
    // Two finish while five run: both free places are taken, in order.
    gate[3]->Open();
    gate[4]->Open();
    ASSERT_TRUE(WaitFor([&] { return applied == 5; }));
    EXPECT_EQ(view->RunningWorkers(), 5);
    EXPECT_EQ(Waiting(), 0);
    EXPECT_TRUE(servers[2].WaitForRequests("/f9", 1));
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
    stranger->job.errorText = "x";
    view->OnDownloadDone(stranger);
    EXPECT_EQ(view->RunningWorkers(), 0);
    EXPECT_TRUE(view->TaskQueue().empty());
    EXPECT_EQ(stranger->job.errorText, "x");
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

#if !defined(QT_NO_DEBUG) || defined(QT_FORCE_ASSERTS)
TEST(DownloadThreads, HandingBackFromTheUiThreadStopsAtOnce) {
    // It would wait for itself for ever; the check makes it a loud failure.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    feeds::DownloadTask task;
    EXPECT_DEATH(feeds::DownloadDispatcher::Instance()->HandBack(&task), "UI thread");
}
#endif

}  // namespace
