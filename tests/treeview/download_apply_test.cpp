// Applying a finished download by its mode: children, under the first
// child, headline; errors on the placeholder; the periodic headline save.

#include <filesystem>
#include <map>

#include "download_support.h"

namespace {

using treetest::LivingTree;
using treetest::RssCopy;
using treetest::RssFeed;

// Drives downloads through a real tree view and checks what each result leaves in the item, its
// node and the files on disk. A test writes an index whose nodes point at the local server, loads
// it, and starts work by expanding, refreshing, or calling Queue or StartNow with a chosen mode.
// Results are handed back through the event loop, so checks made before WaitIdle see the state
// before the download is applied. A gated reply keeps that state in place even while events run.
// Routes and local copies must be set up before the step that starts the download.
class ApplyDownload : public LivingTree {};

TEST_F(ApplyDownload, MissingCopyLoadsAsChildrenReplacingThePlaceholder) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"news\" Rss=\"" + server.Url("/news") +
               "\"/></TreeNode>");
    treetest::Gate& gate = GatedFeed("/news", RssFeed(3, "n"));
    QTreeWidgetItem* news = Child(LoadAndExpandFirst(), "news");
    view->ExpandItem(news);
    EXPECT_EQ(Labels(news), std::vector<std::string>{"正在加载中..."});
    ASSERT_EQ(view->TaskQueue().size(), 1u);
    EXPECT_EQ(view->TaskQueue().front()->mode, feeds::APPLY_AS_CHILDREN);
    // The copy is named after the node's Title, not the URL: other tests here serve /news-stale or
    // /gone and still use rss/news.xml.
    EXPECT_EQ(view->TaskQueue().front()->job.localFile, dir.Path() + "/rss/news.xml");

    // Collapsing and expanding again starts nothing more.
    news->setExpanded(false);
    view->ExpandItem(news);
    EXPECT_EQ(view->TaskQueue().size(), 1u);

    gate.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Labels(news), (std::vector<std::string>{"n0", "n1", "n2"}));
    // Counted after everything has finished, so a second request from the repeated expansion would
    // show up here even if its task had already left the queue.
    EXPECT_EQ(server.RequestCount("/news"), 1u);
    EXPECT_EQ(treedoc::GetNodeAttribute(CLeftView::ItemNode(news->child(0)), "Href"),
              "http://e.test/n0");
}

TEST_F(ApplyDownload, DueCopyShowsOldEntriesUntilTheNewOnesReplaceThem) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"news\" Rss=\"" + server.Url("/news") +
               "\"/></TreeNode>");
    // The copy carries the feed's own URL as its source, which marks it as one that a download may
    // replace.
    dir.Write("rss/news.xml", RssCopy(2, "old", server.Url("/news")));
    // A copy just written counts as fresh and would be shown without any download, so it has to be
    // aged first.
    dir.SetAge("rss/news.xml", 5 * 60);
    treetest::Gate& gate = GatedFeed("/news", RssFeed(3, "new"));
    QTreeWidgetItem* news = Child(LoadAndExpandFirst(), "news");
    ASSERT_EQ(Resolve(news).status, treedoc::RESOLVE_STALE);
    view->ExpandItem(news);
    // The update placeholder goes in at index 0, ahead of the old entries. It is therefore the
    // "first child" that the mode checked below refers to.
    EXPECT_EQ(Labels(news), (std::vector<std::string>{"正在更新中...", "old0", "old1"}));
    ASSERT_EQ(view->TaskQueue().size(), 1u);
    EXPECT_EQ(view->TaskQueue().front()->mode, feeds::APPLY_UNDER_FIRST_CHILD);

    gate.Open();
    ASSERT_TRUE(WaitIdle());
    // The feed's entries once, in its order: no stale ones beside them and
    // nothing nested under the update placeholder.
    EXPECT_EQ(Labels(news), (std::vector<std::string>{"new0", "new1", "new2"}));
    for (int i = 0; i < news->childCount(); ++i) EXPECT_EQ(news->child(i)->childCount(), 0);
}

TEST_F(ApplyDownload, DueCopyWithAnEmptyNewFeedShowsNoEntries) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"news\" Rss=\"" + server.Url("/news") +
               "\"/></TreeNode>");
    dir.Write("rss/news.xml", RssCopy(1, "old", server.Url("/news")));
    dir.SetAge("rss/news.xml", 5 * 60);
    Feed("/news", RssFeed(0, ""));
    QTreeWidgetItem* news = Child(LoadAndExpandFirst(), "news");
    view->ExpandItem(news);
    ASSERT_TRUE(WaitIdle());
    // Both the placeholder and old0 must go, although the feed brings nothing to put in their
    // place.
    EXPECT_EQ(news->childCount(), 0);
}

struct TwiceCase {
    const char* what;
    bool staleCopy;  // else no copy yet
};

TEST_F(ApplyDownload, TwoTasksForOneItemLoadTheEntriesOnce) {
    // Expanding starts a download; a refresh before it ends starts another.
    const TwiceCase cases[] = {{"stale copy", true}, {"missing copy", false}};
    for (const TwiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        view->clear();
        // Each case has its own path, because the server's request count carries on through the
        // loop. With a shared path, the first case's two requests would already satisfy the second
        // case's wait.
        const std::string path = std::string("/news-") + (c.staleCopy ? "stale" : "missing");
        WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"news\" Rss=\"" + server.Url(path) +
                   "\"/></TreeNode>");
        // The first case leaves a newly downloaded copy behind, and the missing-copy case would
        // find it. On the first pass there is nothing to remove, which is not an error.
        std::filesystem::remove(dir.File("rss/news.xml"));
        if (c.staleCopy) {
            dir.Write("rss/news.xml", RssCopy(2, "old", server.Url(path)));
            dir.SetAge("rss/news.xml", 5 * 60);
        }
        treetest::Gate& gate = GatedFeed(path, RssFeed(3, "new"));
        QTreeWidgetItem* news = Child(LoadAndExpandFirst(), "news");
        view->ExpandItem(news);
        // The refresh works on the current item, so the feed must be selected first.
        view->setCurrentItem(news);
        view->OnRefresh();
        ASSERT_EQ(view->TaskQueue().size(), 2u);
        // One gate holds both replies. Opening it only after both requests are in ensures that two
        // downloads really overlap, instead of the second starting after the first was applied.
        ASSERT_TRUE(server.WaitForRequests(path, 2));
        gate.Open();
        ASSERT_TRUE(WaitIdle());
        // Whichever result comes second must replace the first one's entries: three labels, not
        // six.
        EXPECT_EQ(Labels(news), (std::vector<std::string>{"new0", "new1", "new2"}));
        EXPECT_TRUE(ui.boxes.empty());
    }
}

struct ErrorCase {
    const char* what;
    bool expandedBefore;  // with a fresh copy loaded as real children
    int mode;
    // Checked before the download starts, so the error text seen later is known to have replaced
    // this label.
    const char* firstLabelBefore;
};

TEST_F(ApplyDownload, ErrorsShowAsTheFirstChildsLabel) {
    const ErrorCase cases[] = {
        {"placeholder of a missing copy", false, feeds::APPLY_AS_CHILDREN, "正在加载中..."},
        {"placeholder of a headline update", false, feeds::APPLY_HEADLINE, "正在加载中..."},
        {"first real child of an expanded item", true, feeds::APPLY_HEADLINE, "c0"},
        {"updating placeholder", true, feeds::APPLY_UNDER_FIRST_CHILD, "c0"},
    };
    server.Route("/gone", testsupport::Reply{404, "text/html", "<html/>"});
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        view->clear();
        WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"news\" Rss=\"" + server.Url("/gone") +
                   "\"/></TreeNode>");
        // The copy is on disk in each case. What varies is whether the item was expanded and which
        // mode is passed straight to StartNow.
        dir.Write("rss/news.xml", RssCopy(2, "c", server.Url("/gone")));
        QTreeWidgetItem* news = Child(LoadAndExpandFirst(), "news");
        if (c.expandedBefore) {
            view->ExpandItem(news);  // fresh copy: real children, no download
            ASSERT_TRUE(view->TaskQueue().empty());
        }
        EXPECT_EQ(Label(news->child(0)), c.firstLabelBefore);
        const int childrenBefore = news->childCount();
        StartNow(news, c.mode);
        ASSERT_TRUE(WaitIdle());
        // A result of 0 from rfind with start 0 means the label begins with this text; whatever
        // follows the code is left open.
        EXPECT_EQ(Label(news->child(0)).rfind("加载错误:错误代码 0x800C0007", 0), 0u)
            << Label(news->child(0));
        // The error overwrites a label and neither adds nor removes a child: an unexpanded item
        // keeps its one placeholder, an expanded one its two entries.
        EXPECT_EQ(news->childCount(), childrenBefore);
        EXPECT_EQ(Label(news), "news");
        // A failed download must leave the earlier copy as it was, byte for byte.
        EXPECT_EQ(testsupport::ReadFile(dir.File("rss/news.xml")),
                  RssCopy(2, "c", server.Url("/gone")));
    }
}

TEST_F(ApplyDownload, HeadlineIsRecordedOnTheItemAndItsDesc) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"news\" Rss=\"" + server.Url("/news") +
               "\"/><TreeNode Title=\"mine\" Rss=\"" + server.Url("/mine") +
               "\"><Desc>我的说明</Desc></TreeNode></TreeNode>");
    Feed("/news", RssFeed(2, "n"));
    Feed("/mine", RssFeed(1, "m"));
    QTreeWidgetItem* top = LoadAndExpandFirst();
    Queue(Child(top, "news"), feeds::APPLY_HEADLINE);
    Queue(Child(top, "mine"), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(WaitIdle());

    // Child still finds the item because the node keeps its own Title "news". Only the caption
    // becomes n0, and the headline's title is stored on the Desc.
    CTreeItem* news = Child(top, "news");
    EXPECT_EQ(Label(news), "n0");
    const dom::Node desc = news->Node().FirstChild();
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc.Name(), "Desc");
    EXPECT_EQ(desc.Text(), "about n0");
    EXPECT_EQ(desc.GetAttribute("Title"), "n0");
    EXPECT_EQ(desc.GetAttribute("Href"), "http://e.test/n0");
    EXPECT_EQ(desc.GetAttribute("Date"), "day 0");
    EXPECT_EQ(desc.GetAttribute("NodeSrc"), dir.Path() + "/rss/news.xml");
    // The placeholder stays: the item was never expanded.
    EXPECT_EQ(Labels(news), std::vector<std::string>{"正在加载中..."});

    CTreeItem* mine = Child(top, "mine");
    EXPECT_EQ(Label(mine), "m0");
    // An existing Desc keeps its text and only gains the headline's attributes; no second Desc is
    // added beside it.
    EXPECT_EQ(mine->Node().FirstChild().Text(), "我的说明");
    EXPECT_EQ(mine->Node().FirstChild().GetAttribute("Title"), "m0");
    EXPECT_FALSE(mine->Node().FirstChild().NextSibling());
}

TEST_F(ApplyDownload, HeadlineOfAnEmptyFeedEmptiesTheCaption) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"empty\" Rss=\"" + server.Url("/e") +
               "\"/></TreeNode>");
    Feed("/e", RssFeed(0, ""));
    QTreeWidgetItem* top = LoadAndExpandFirst();
    Queue(Child(top, "empty"), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(WaitIdle());
    CTreeItem* item = Child(top, "empty");
    // With no first entry there is no headline, and the caption does not fall back to the node's
    // Title.
    EXPECT_EQ(Label(item), "");
    const dom::Node desc = item->Node().FirstChild();
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc.Name(), "Desc");
    EXPECT_EQ(desc.Text(), "");
    // Only the copy's location is known; the entry's fields stay unset.
    EXPECT_EQ(desc.AttributeNames(), std::vector<std::string>{"NodeSrc"});
}

TEST_F(ApplyDownload, HeadlineDocumentIsSavedOnTheFirstAndEleventhUpdate) {
    std::string children;
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        children += "<TreeNode Title=\"f" + n + "\" Rss=\"" + server.Url("/f" + n) + "\"/>";
        Feed("/f" + n, RssFeed(1, "head" + n + "-"));
    }
    WriteIndex("<TreeNode Title=\"Feeds\">" + children + "</TreeNode>");
    QTreeWidgetItem* feeds = LoadAndExpandFirst();
    // Entry 0 is the file before any update, so snapshots[k] is the file as it stood when the k-th
    // download was reported. Twenty feeds give 21 entries.
    std::vector<std::string> snapshots{testsupport::ReadFile(dir.File("index.xml"))};
    QObject::connect(view.get(), &CLeftView::downloadApplied,
                     [&] { snapshots.push_back(testsupport::ReadFile(dir.File("index.xml"))); });
    for (int i = 0; i < 20; ++i) Queue(Child(feeds, "f" + std::to_string(i)), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(snapshots.size(), 21u);
    std::vector<int> writes;
    for (size_t k = 1; k < snapshots.size(); ++k) {
        // A save shows as a difference from the previous snapshot. This works because each update
        // adds a Desc, so a later save cannot equal an earlier one.
        if (snapshots[k] != snapshots[k - 1]) writes.push_back(static_cast<int>(k));
    }
    EXPECT_EQ(writes, (std::vector<int>{1, 11}));
    // Downloads finish in any order; what is written is what was applied.
    const auto headlines = [](const std::string& text) {
        int n = 0;
        // The trailing space matches only opening tags that have attributes, so closing tags are
        // not counted.
        for (size_t at = text.find("<Desc "); at != std::string::npos;
             at = text.find("<Desc ", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(headlines(snapshots[1]), 1);
    // The second save also holds updates 2 to 10, which until then were only in memory.
    EXPECT_EQ(headlines(snapshots[11]), 11);
    EXPECT_EQ(view->CompletedDownloads(), 20);
}

TEST_F(ApplyDownload, FailedHeadlineIsNotCounted) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"bad\" Rss=\"" + server.Url("/bad") +
               "\"/><TreeNode Title=\"good\" Rss=\"" + server.Url("/good") + "\"/></TreeNode>");
    server.Route("/bad", testsupport::Reply{500, "text/plain", "no"});
    Feed("/good", RssFeed(1, "g"));
    QTreeWidgetItem* top = LoadAndExpandFirst();
    const std::string before = testsupport::ReadFile(dir.File("index.xml"));
    Queue(Child(top, "bad"), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(view->CompletedDownloads(), 0);
    // The failure neither raises the counter nor uses up the save due on the first update, so the
    // good feed below is still written at once.
    EXPECT_EQ(testsupport::ReadFile(dir.File("index.xml")), before);
    Queue(Child(top, "good"), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(view->CompletedDownloads(), 1);
    EXPECT_NE(testsupport::ReadFile(dir.File("index.xml")).find("g0"), std::string::npos);
}

TEST_F(ApplyDownload, LoadErrorBoxDuringApplyLetsOtherResultsInSafely) {
    // Two results whose saved files are spoiled before they are applied: each
    // shows a load error box, and the second arrives while the first box is up.
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"a\" Rss=\"" + server.Url("/a") +
               "\"/><TreeNode Title=\"b\" Rss=\"" + server.Url("/b") + "\"/></TreeNode>");
    Feed("/a", RssFeed(1, "a"));
    Feed("/b", RssFeed(1, "b"));
    QTreeWidgetItem* top = LoadAndExpandFirst();
    int nested = 0;
    ui.whileBoxShown = [&] {
        ++nested;
        // Running events while the box is up lets the second result arrive in the middle of
        // applying the first.
        Spin(200);
    };
    StartNow(Child(top, "a"), feeds::APPLY_AS_CHILDREN);
    StartNow(Child(top, "b"), feeds::APPLY_AS_CHILDREN);
    // Both workers have saved and wait to hand back; spoil the files meanwhile.
    const auto saved = [&](const char* name) {
        return testsupport::ReadFile(dir.File(std::string("rss/") + name + ".xml")).find("<Tree") !=
               std::string::npos;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(saved("a") && saved("b")) && std::chrono::steady_clock::now() < end) {
        // A plain sleep, not WaitFor: running the event loop here would apply the results before
        // their files are spoiled. The deadline keeps a stuck worker from hanging the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The root element is never closed, so the file is not well-formed XML and loading it fails.
    dir.Write("rss/a.xml", "<Tree>");
    dir.Write("rss/b.xml", "<Tree>");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(view->RunningWorkers(), 0);
    EXPECT_EQ(Child(top, "a")->childCount(), 0);
    EXPECT_EQ(Child(top, "b")->childCount(), 0);
}

TEST_F(ApplyDownload, EachResultIsReportedOnItsItemForMarking) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"good\" Rss=\"" + server.Url("/good") +
               "\"/><TreeNode Title=\"gone\" Rss=\"" + server.Url("/gone") +
               "\"/><TreeNode Title=\"dropped\" Rss=\"" + server.Url("/dropped") +
               "\"/></TreeNode>");
    Feed("/good", RssFeed(1, "g"));
    server.Route("/gone", testsupport::Reply{404, "text/html", "<html/>"});
    treetest::Gate& gate = GatedFeed("/dropped", RssFeed(1, "d"));
    QTreeWidgetItem* top = LoadAndExpandFirst();
    std::map<std::string, std::string> reported;
    QObject::connect(view.get(), &CLeftView::itemDownloadFinished,
                     [&](CTreeItem* item, const QString& error) {
                         // Keyed by the node's Title, since a headline changes the caption. An
                         // empty error string means success.
                         reported[treedoc::GetNodeAttribute(item->Node(), "Title")] =
                             error.isEmpty() ? "ok" : error.toStdString();
                     });
    // The order matters: "dropped" comes last so that it waits behind the other two.
    for (const char* title : {"good", "gone", "dropped"}) {
        Queue(Child(top, title), feeds::APPLY_HEADLINE);
    }
    // The third task from the server starts once one of the others is applied.
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount("/dropped") == 1; }));
    delete Child(top, "dropped");  // its result has no item to mark
    gate.Open();
    ASSERT_TRUE(WaitIdle());
    // Two reports for three tasks: the deleted item's result is dropped without a signal.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported["good"], "ok");
    EXPECT_EQ(reported["gone"].rfind("加载错误:", 0), 0u) << reported["gone"];
}

}  // namespace
