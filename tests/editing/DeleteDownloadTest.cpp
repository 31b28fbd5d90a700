// Delete while downloads are on their way: the real queue, real workers and a
// loopback server whose feed replies are held until the test lets them go.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "EditingFixture.h"
#include "feeds/DownloadTask.h"
#include "support/LocalHttpServer.h"
#include "support/ReplyGate.h"
#include "treedoc/ItemResolution.h"

namespace {

using namespace editingtest;

// Checks when an item may be deleted while feeds are being fetched: an item with its own running
// or waiting download is refused with this message, while its siblings and a parent folder can go.
// Handlers on the local server block on a gate, so a test can hold a download in progress, try the
// deletion and then open the gate to let the result arrive. WaitIdle then runs the event loop
// until the queue and the workers are done, after which the tree and the saved file are compared.
const char* const kDownloading = "当前项目下载中,请稍后删除!";

const char* const kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>"
    "<item><title>Entry</title><link>http://e.example/1</link></item></channel></rss>";

using Gate = testsupport::ReplyGate;

class DeleteWhileDownloading : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        for (Gate* gate : {&feedGate, &otherGate}) {
            const std::string path = gate == &feedGate ? "/feed" : "/other";
            // The handler captures the gate's address and blocks in Wait, so the gate must outlive
            // any request still being served.
            server.Handler(path, [gate](const testsupport::Request&) {
                gate->Wait();
                return testsupport::Reply{200, "text/xml; charset=utf-8", kFeed};
            });
        }
        std::filesystem::create_directories(dir.File("rss"));
        // Feed and Inner feed share the address /feed, so one gate and one request count cover
        // both; Other has its own.
        dir.Write("fav/links.xml",
                  FavDoc("<TreeNode Title=\"Top\">"
                         "<TreeNode Title=\"Feed\" Rss=\"" +
                         server.Url("/feed") +
                         "\"/>"
                         "<TreeNode Title=\"Other\" Rss=\"" +
                         server.Url("/other") +
                         "\"/>"
                         "<TreeNode Title=\"Folder\"><TreeNode Title=\"Inner feed\" Rss=\"" +
                         server.Url("/feed") +
                         "\"/></TreeNode>"
                         "</TreeNode>"));
        Load("fav/links.xml");
        Expand(Find({"Top"}));
    }

    // The gates open first, because a held reply would keep its worker busy until WaitIdle gave up
    // after 20 seconds. The server stops only when no worker needs it any more.
    void TearDown() override {
        feedGate.Open();
        otherGate.Open();
        EXPECT_TRUE(WaitIdle());
        server.Stop();
    }

    // Puts a headline task for the item at the tail of the queue.
    void Queue(QTreeWidgetItem* item) {
        std::string source, localFile, feedUrl;
        treedoc::ResolveItem(CLeftView::ItemNode(item), source, localFile, feedUrl);
        view.QueueDownload(item, source, localFile, feedUrl, feeds::APPLY_HEADLINE);
    }

    // Polls while processing events, so that work posted to this thread can be handled between
    // checks. The queue and the workers are both checked, since an empty queue can still leave a
    // download running. Returns false after 20 seconds instead of hanging.
    bool WaitIdle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!view.TaskQueue().empty() || view.RunningWorkers() != 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::vector<std::string> SavedUnderTop() {
        return Titles(TreeNodes(SavedNode("fav/links.xml", {"Top"})));
    }

    // Declared before the server, so they are destroyed after it and its handlers do not outlast
    // them.
    Gate feedGate;
    Gate otherGate;
    testsupport::LocalHttpServer server;
};

enum class TaskState { Running, Waiting };

struct DownloadCase {
    const char* name;
    TaskState state;
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class DeleteRefusedWhileDownloading : public DeleteWhileDownloading,
                                      public ::testing::WithParamInterface<DownloadCase> {};

// The deletion is tried twice: first with the download held, when tree and file must stay as they
// are, and again after it has finished, when the item must go.
TEST_P(DeleteRefusedWhileDownloading, UntilTheDownloadHasBeenApplied) {
    QTreeWidgetItem* feed = Find({"Top", "Feed"});
    if (GetParam().state == TaskState::Running) {
        Expand(feed);  // starts its download at once
        // Once the request has arrived and its reply is held, the download is certain to be
        // running.
        ASSERT_TRUE(server.WaitForRequests("/feed", 1));
    } else {
        // Two downloads from one server hold it (with a limit of two per
        // server); a third from there waits.
        view.SetDownloadLimits({5, 2});
        Queue(Find({"Top", "Other"}));
        Queue(Find({"Top", "Other"}));
        Queue(feed);
        // Both places must be taken before the count of 0 for /feed means that its task is
        // waiting.
        ASSERT_TRUE(server.WaitForRequests("/other", 2));
        EXPECT_EQ(server.RequestCount("/feed"), 0u) << "the feed's task should still wait";
    }
    const std::string before = dir.Read("fav/links.xml");

    view.setCurrentItem(feed);
    view.OnRemoveItem();
    ASSERT_EQ(Messages(), std::vector<QString>({QString::fromUtf8(kDownloading)}));
    EXPECT_EQ(ui.boxes[0].caption, "Vantiro");
    EXPECT_EQ(Find({"Top", "Feed"}), feed);
    EXPECT_EQ(dir.Read("fav/links.xml"), before);

    // Taken while the item exists. The serial still finds it if its caption changes, and after the
    // deletion it can be looked up without touching the old pointer.
    const uint64_t serial = CLeftView::AsTreeItem(feed)->Serial();
    otherGate.Open();
    feedGate.Open();
    ASSERT_TRUE(WaitIdle());
    // A headline download may have renamed it; it is the same item.
    ASSERT_EQ(view.FindLiveItem(serial), feed);
    // Drops the refusal recorded above, so that the later check speaks only for the second
    // attempt.
    ui.boxes.clear();
    view.setCurrentItem(feed);
    view.OnRemoveItem();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(view.FindLiveItem(serial), nullptr);
    EXPECT_EQ(Find({"Top"})->childCount(), 2);
    EXPECT_EQ(SavedUnderTop(), std::vector<std::string>({"Other", "Folder"}));
}

INSTANTIATE_TEST_SUITE_P(Tasks, DeleteRefusedWhileDownloading,
                         ::testing::Values(DownloadCase{"Running", TaskState::Running},
                                           DownloadCase{"Waiting", TaskState::Waiting}),
                         [](const auto& info) { return std::string(info.param.name); });

// The placeholder sits under a feed that is downloading, so both refusals could apply; only the
// placeholder's message may appear.
TEST_F(DeleteWhileDownloading, PlaceholderCheckComesFirst) {
    QTreeWidgetItem* feed = Find({"Top", "Feed"});
    Expand(feed);
    ASSERT_TRUE(server.WaitForRequests("/feed", 1));
    view.setCurrentItem(feed->child(0));
    view.OnRemoveItem();
    EXPECT_EQ(Messages(), std::vector<QString>({QString::fromUtf8("系统属性标志，删除无效!")}));
}

// A running download blocks its own item, not the siblings in the same file.
TEST_F(DeleteWhileDownloading, OtherItemsCanBeDeletedMeanwhile) {
    Expand(Find({"Top", "Feed"}));
    ASSERT_TRUE(server.WaitForRequests("/feed", 1));
    view.setCurrentItem(Find({"Top", "Other"}));
    view.OnRemoveItem();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(SavedUnderTop(), std::vector<std::string>({"Feed", "Folder"}));
}

TEST_F(DeleteWhileDownloading, FolderWhoseChildDownloadsGoesAndTheLateResultIsDropped) {
    QTreeWidgetItem* folder = Find({"Top", "Folder"});
    Expand(folder);
    // Folder is expanded first so that its child exists; expanding the child then starts the
    // download.
    Expand(Find({"Top", "Folder", "Inner feed"}));
    ASSERT_TRUE(server.WaitForRequests("/feed", 1));
    view.setCurrentItem(folder);
    view.OnRemoveItem();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"Feed", "Other"}));
    // The reply is let go only after the folder has been deleted, so its result arrives for an
    // item that no longer exists. It must add nothing to the tree or the file and show no message.
    feedGate.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"Feed", "Other"}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(SavedUnderTop(), std::vector<std::string>({"Feed", "Other"}));
}

}  // namespace
