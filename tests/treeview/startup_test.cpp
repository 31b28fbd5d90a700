// Start-up: the first item expanded, headline tasks for due or missing feed
// children, captions from what the nodes recorded, the timer; and the save
// when the window closes.

#include <QApplication>
#include <filesystem>

#include "download_support.h"
#include "support/WindowActivation.h"

namespace {

using treetest::LivingTree;
using treetest::RssCopy;
using treetest::RssFeed;

// Runs OnInitialUpdate on a prepared data folder and checks the tree, the task queue, the status
// texts and the timer it leaves behind; the closing tests go on to DestroyWindow and compare the
// files on disk. Files have to be written before OnInitialUpdate, which reads them. Message boxes
// are collected in ui.boxes, so a test can require one or rule them out.
class Startup : public LivingTree {};

TEST_F(Startup, FirstItemExpandedHeadlinesQueuedCaptionsRecorded) {
    WriteIndex("<TreeNode Title=\"Feeds\">"
               "<TreeNode Title=\"missing\" Rss=\"" + server.Url("/m") + "\"/>"
               "<TreeNode Title=\"fresh\" Rss=\"" + server.Url("/f") + "\"/>"
               "<TreeNode Title=\"due\" Rss=\"" + server.Url("/d") + "\"/>"
               "<TreeNode Title=\"recorded\" Rss=\"" + server.Url("/r") + "\">"
               "<Desc Title=\"Recorded headline\">x</Desc></TreeNode>"
               "<TreeNode Title=\"inline\"><TreeNode Title=\"one\"/><TreeNode Title=\"two\"/></TreeNode>"
               "<TreeNode Title=\"remote\" NodeSrc=\"" + server.Url("/t.xml") + "\"/>"
               "<TreeNode Title=\"plain\" Href=\"http://p.test/\"/>"
               "</TreeNode><TreeNode Title=\"Second root\" NodeSrc=\"/fav/none.xml\"/>");
    // Copies are named after the node's Title, not the caption shown: the item displayed as
    // "Recorded headline" still has its copy in rss/recorded.xml.
    dir.Write("rss/fresh.xml", RssCopy(1, "f", server.Url("/f")));
    dir.Write("rss/recorded.xml", RssCopy(1, "r", server.Url("/r")));
    dir.Write("rss/due.xml", RssCopy(1, "d", server.Url("/d")));
    dir.SetAge("rss/due.xml", 3 * 60);
    // Holding this reply fixes the order of the two headline updates, on which the check of the
    // saved file depends.
    treetest::Gate& gate = GatedFeed("/m", RssFeed(1, "M"));
    Feed("/d", RssFeed(1, "D"));

    view->OnInitialUpdate();
    QTreeWidgetItem* feeds = view->FirstRootItem();
    ASSERT_TRUE(feeds);
    EXPECT_TRUE(feeds->isExpanded());
    EXPECT_EQ(view->topLevelItemCount(), 2);
    EXPECT_FALSE(view->topLevelItem(1)->isExpanded());
    // Only "recorded" differs from its Title: its Desc carries a headline, which is shown without
    // a download. The due feed keeps its Title until its reply arrives.
    EXPECT_EQ(Labels(feeds),
              (std::vector<std::string>{"missing", "fresh", "due", "Recorded headline", "inline",
                                        "remote", "plain"}));
    // Only the due and the missing feed: not fresh copies, not remote documents.
    ASSERT_EQ(view->TaskQueue().size(), 2u);
    // Tasks are queued in child order, so "missing" comes before "due" although it will finish
    // last.
    EXPECT_EQ(view->TaskQueue().front()->item, Child(feeds, "missing"));
    EXPECT_EQ(view->TaskQueue().back()->item, Child(feeds, "due"));
    for (const feeds::DownloadTask* task : view->TaskQueue()) {
        EXPECT_EQ(task->mode, feeds::APPLY_HEADLINE);
    }
    // Both start at once, as two downloads from one server may.
    EXPECT_EQ(view->RunningWorkers(), 2);
    // Each download reports its address when it starts, in queue order.
    EXPECT_EQ(statusTexts, (std::vector<std::string>{server.Url("/m"), server.Url("/d")}));

    QTimer* timer = view->findChild<QTimer*>("refreshTimer");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    // 30 * 60 * 1000 milliseconds, that is, half an hour.
    EXPECT_EQ(timer->interval(), 1800000);

    // The gate stays shut until "D0" is on screen; opened earlier, either feed could be the first
    // to update and so the one that is saved.
    ASSERT_TRUE(WaitFor([&] { return Label(Child(feeds, "due")) == "D0"; }));
    gate.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Label(Child(feeds, "missing")), "M0");
    // The first headline update (the due feed's: the missing one was held)
    // wrote the document back; the second did not.
    const std::string saved = testsupport::ReadFile(dir.File("index.xml"));
    EXPECT_NE(saved.find("Title=\"D0\""), std::string::npos) << saved;
    // "M0" is shown in the tree, as checked above, but at this point exists only in memory.
    EXPECT_EQ(saved.find("Title=\"M0\""), std::string::npos) << saved;
    EXPECT_EQ(server.RequestCount("/f"), 0u);
    EXPECT_EQ(server.RequestCount("/t.xml"), 0u);
    EXPECT_TRUE(ui.boxes.empty());
}

// The tree has the focus at start-up, and with it Qt's current item, but the
// user has selected nothing: refresh and New act on no item.
TEST_F(Startup, NothingIsSelectedSoRefreshAndNewTouchNoItem) {
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\">"
              "<TreeNode Title=\"Feeds\"><TreeNode Title=\"recorded\" Rss=\"" +
                  server.Url("/r") +
                  "\"><Desc Title=\"Recorded headline\">x</Desc></TreeNode></TreeNode></Tree>");
    // A copy just written is not due, so start-up queues nothing and the empty queue below speaks
    // for the refresh alone.
    dir.Write("rss/recorded.xml", RssCopy(1, "r"));
    const std::string indexBefore = dir.Read("index.xml");

    view->OnInitialUpdate();
    view->show();
    ASSERT_TRUE(testsupport::ActivateWindow(view.get()));
    // Qt makes the first item current when the view receives keyboard focus, without selecting it.
    // That needs a shown and active window, hence the steps before this one.
    view->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(WaitFor([&] { return view->currentItem() != nullptr; }));
    EXPECT_EQ(view->currentItem(), view->FirstRootItem());
    EXPECT_TRUE(view->selectedItems().isEmpty());
    // SelectedItem must not fall back on currentItem, or the commands below would act on the first
    // root.
    EXPECT_EQ(view->SelectedItem(), nullptr);

    QTreeWidgetItem* feeds = view->FirstRootItem();
    view->OnRefresh();
    // Still the recorded caption and no placeholder, so the children were not rebuilt.
    EXPECT_EQ(Labels(feeds), std::vector<std::string>{"Recorded headline"});
    EXPECT_TRUE(view->TaskQueue().empty());

    view->OnNewItem();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.toStdString(), "您当前选择的是一个无效类别，请重新选择!");
    // The box replaces the dialog: New stops before asking for anything.
    EXPECT_EQ(ui.dialogRuns, 0);
    EXPECT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(dir.Read("index.xml"), indexBefore);
    EXPECT_EQ(server.RequestCount("/r"), 0u);
}

// A failed load must not end start-up early, as the timer is set up all the same.
TEST_F(Startup, MissingIndexShowsTheLoadBoxAndStillStartsTheTimer) {
    view->OnInitialUpdate();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption.toStdString(), "加载文件:index.xml");
    EXPECT_EQ(view->topLevelItemCount(), 0);
    QTimer* timer = view->findChild<QTimer*>("refreshTimer");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(view->TaskQueue().empty());
}

TEST_F(Startup, ClosingSavesTheDocumentHoldingTheFirstItemsChildren) {
    // The first item's children live in a document of their own.
    WriteIndex("<TreeNode Title=\"Feeds\" NodeSrc=\"/fav/feeds.xml\"/>");
    dir.Write("fav/feeds.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\"><TreeNode Title=\"a\"/></Tree>");
    // Taken before start-up, so the comparison at the end covers both opening and closing.
    const std::string indexBefore = testsupport::ReadFile(dir.File("index.xml"));
    view->OnInitialUpdate();
    QTreeWidgetItem* first = view->FirstRootItem();
    ASSERT_EQ(first->childCount(), 1);
    dom::Node node = CLeftView::ItemNode(first->child(0));
    // Changes the document in memory only; the file still has the old item until the window
    // closes.
    node.SetAttribute("Href", "http://changed.test/");
    view->DestroyWindow();
    EXPECT_NE(testsupport::ReadFile(dir.File("fav/feeds.xml")).find("http://changed.test/"),
              std::string::npos);
    // The save goes to the document that owns the first item's children, here fav/feeds.xml, and
    // leaves the index that merely refers to it untouched.
    EXPECT_EQ(testsupport::ReadFile(dir.File("index.xml")), indexBefore);
}

TEST_F(Startup, ClosingGoesOnWhenTheSaveFails) {
    WriteIndex("<TreeNode Title=\"Feeds\" NodeSrc=\"/fav/feeds.xml\"/>");
    dir.Write("fav/feeds.xml", "<Tree Type=\"fav\"><TreeNode Title=\"a\"/></Tree>");
    view->OnInitialUpdate();
    // Removed after loading, so the document is in memory but its folder is gone when closing
    // tries to write it.
    std::filesystem::remove_all(dir.File("fav"));
    view->DestroyWindow();  // must not throw
    // The save does not create the missing folder again, and the failure raises no message box
    // either.
    EXPECT_FALSE(std::filesystem::exists(dir.File("fav/feeds.xml")));
    EXPECT_TRUE(ui.boxes.empty());
}

// An empty index gives no first item, and so no children whose document could be saved; closing
// has to cope with that.
TEST_F(Startup, ClosingWithoutItemsSavesNothing) {
    WriteIndex("");
    view->OnInitialUpdate();
    view->DestroyWindow();
    EXPECT_EQ(view->topLevelItemCount(), 0);
}

}  // namespace
