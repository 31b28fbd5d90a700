// A click on an item's caption: what it opens, and when it expands instead.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "download_support.h"

namespace {

using treetest::LivingTree;
using treetest::RssCopy;
using treetest::RssFeed;

// Builds one branch with a child for each kind of item, then sends clicks and reads what came of
// them. Addresses opened are collected in navigations, while the view's task queue and the
// server's request counts tell whether a download was started. SetUp writes the index, the copies
// and their ages first and expands the root last, so the tests start with the children of top in
// place.
class Click : public LivingTree {
protected:
    QTreeWidgetItem* top = nullptr;
    void SetUp() override {
        LivingTree::SetUp();
        WriteIndex("<TreeNode Title=\"Top\">"
                   "<TreeNode Title=\"folder\" NodeSrc=\"/fav/a.xml\"/>"
                   "<TreeNode Title=\"feed with copy\" Rss=\"" + server.Url("/c") + "\"/>"
                   "<TreeNode Title=\"feed due\" Rss=\"" + server.Url("/d") + "\"/>"
                   "<TreeNode Title=\"feed without copy\" Rss=\"" + server.Url("/n") + "\"/>"
                   "<TreeNode Title=\"page\" Href=\"http://page.test/\"/>"
                   "<TreeNode Title=\"nothing\"/>"
                   "<TreeNode Title=\"remote\" NodeSrc=\"" + server.Url("/t.xml") + "\" Href=\"http://r.test/\"/>"
                   "</TreeNode>");
        dir.Write("fav/a.xml", "<Tree Type=\"fav\"><TreeNode Title=\"a1\"/></Tree>");
        // A copy is found by its item's title, so this file name has to equal the Title in the
        // index; the address /c plays no part in it.
        dir.Write("rss/feed with copy.xml", RssCopy(1, "c"));
        dir.Write("rss/feed due.xml", RssCopy(1, "d"));
        // Old enough to be due but still whole, so a click is expected to show it as it stands.
        dir.SetAge("rss/feed due.xml", 10 * 60);
        Feed("/n", RssFeed(2, "n"));
        top = LoadAndExpandFirst();
    }
};

struct ClickCase {
    const char* title;
    const char* opens;  // relative to the data folder when it starts with "@", empty: nothing
};

TEST_F(Click, CaptionOpensWhatTheItemShows) {
    const ClickCase cases[] = {
        {"folder", "@/fav/a.xml"},
        {"feed with copy", "@/rss/feed with copy.xml"},
        {"feed due", "@/rss/feed due.xml"},
        {"page", "http://page.test/"},
        {"nothing", ""},
        {"remote", "http://r.test/"},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The list grows with each click; emptied here, it lets the comparison below demand
        // exactly one address, or none, for this case.
        navigations.clear();
        ClickCaption(Child(top, c.title));
        std::string expected = c.opens;
        // The data folder is known only at run time: "@/fav/a.xml" becomes its path followed by
        // /fav/a.xml.
        if (!expected.empty() && expected[0] == '@') expected = dir.Path() + expected.substr(1);
        EXPECT_EQ(navigations, expected.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{expected});
        EXPECT_FALSE(Child(top, c.title)->isExpanded());
        EXPECT_TRUE(view->TaskQueue().empty()) << "a click never downloads a copy it can show";
    }
    // Gives a request sent in spite of the empty queue time to reach the server before the count
    // is read.
    Spin(50);
    EXPECT_EQ(server.RequestCount("/d"), 0u);
}

TEST_F(Click, FeedWithoutCopyExpandsAndDownloadsThenOpensTheCopy) {
    QTreeWidgetItem* feed = Child(top, "feed without copy");
    ClickCaption(feed);
    EXPECT_TRUE(navigations.empty());
    EXPECT_TRUE(feed->isExpanded());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Labels(feed), (std::vector<std::string>{"n0", "n1"}));
    // The second click finds the copy fresh and opens it.
    ClickCaption(feed);
    EXPECT_EQ(navigations, std::vector<std::string>{dir.Path() + "/rss/feed without copy.xml"});
    // An entry opens its link.
    ClickCaption(feed->child(1));
    EXPECT_EQ(navigations.back(), "http://e.test/n1");
    // One request for three clicks: opening the copy and opening an entry ask the feed's server
    // for nothing.
    EXPECT_EQ(server.RequestCount("/n"), 1u);
}

TEST_F(Click, IconAndEmptySpaceAreIgnored) {
    QTreeWidgetItem* page = Child(top, "page");
    view->show();
    const QRect rect = view->visualItemRect(page);
    // The icon's place depends on style and indentation, so the row is probed along its middle
    // until HitTest reports the icon, and that point is clicked.
    for (int x = rect.left(); x < rect.right(); ++x) {
        const TreeHit hit = view->HitTest(QPoint(x, rect.center().y()));
        if (hit.part == TreeHitPart::Icon) {
            SendClick(QPoint(x, rect.center().y()));
            break;
        }
    }
    SendClick(QPoint(view->viewport()->width() - 2, rect.center().y()));
    SendClick(QPoint(5, view->viewport()->height() - 2));
    EXPECT_TRUE(navigations.empty());
}

}  // namespace

namespace {

// A feed given to a plain item in its properties comes with its branch's next
// load (a refresh here), not with the next click.
TEST_F(Click, FeedAddedToAPlainItemWaitsForTheBranchToLoadAgain) {
    dir.Write("fav/mine.xml", "<Tree Type=\"fav\"><TreeNode Title=\"plain\"/></Tree>");
    ASSERT_TRUE(view->LoadTreeDocument(dir.File("fav/mine.xml"), nullptr));
    // Loading without a parent adds to the top level, after the root that SetUp loaded, so the new
    // item is the last one.
    QTreeWidgetItem* plain = view->topLevelItem(view->topLevelItemCount() - 1);
    ASSERT_EQ(Label(plain), "plain");
    Feed("/added", RssFeed(2, "a"));

    view->setCurrentItem(plain);
    // Queued before OnItemProperties because the dialog is answered inside that call.
    ui.dialogAnswers.push_back([&](QDialog& d) {
        d.findChild<QLineEdit*>("edit1003")->setText(QString::fromStdString(server.Url("/added")));
        d.findChild<QPushButton*>("button1")->click();
        return d.result();
    });
    view->OnItemProperties();
    // The address is on the node already, so the clicks below stay without effect although the
    // feed is known.
    ASSERT_EQ(treedoc::GetNodeAttribute(CLeftView::ItemNode(plain), "Rss"), server.Url("/added"));

    ClickCaption(plain);
    ClickCaption(plain);
    EXPECT_TRUE(view->TaskQueue().empty());
    EXPECT_EQ(view->RunningWorkers(), 0);
    EXPECT_EQ(plain->childCount(), 0);
    EXPECT_TRUE(navigations.empty());

    view->OnRefresh();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Labels(plain), (std::vector<std::string>{"a0", "a1"}));
    EXPECT_EQ(server.RequestCount("/added"), 1u);
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
