// The tree's one column is as wide as its widest caption shown, kept so as
// rows appear, expand and change caption, without the header measuring the
// whole tree on every change.

#include <QHeaderView>

#include "download_support.h"

namespace {

using treetest::LivingTree;
using treetest::RssFeed;

class ColumnWidth : public LivingTree {
protected:
    int Column() const { return view->header()->sectionSize(0); }
    // What Qt itself measures over every row shown.
    int Widest() const {
        return static_cast<const QAbstractItemView*>(view.get())->sizeHintForColumn(0);
    }
};

TEST_F(ColumnWidth, FollowsTheWidestCaptionShown) {
    const std::string longCaption(60, 'W');
    WriteIndex(
        "<TreeNode Title=\"Top\"><TreeNode Title=\"a\"/>"
        "<TreeNode Title=\"folder\"><TreeNode Title=\"inner caption that is long\"/>"
        "<TreeNode Title=\"sub\"><TreeNode Title=\"" +
        longCaption +
        "\"/></TreeNode>"
        "</TreeNode></TreeNode><TreeNode Title=\"second\"/>");
    QTreeWidgetItem* top = LoadAndExpandFirst();
    view->show();
    EXPECT_EQ(Column(), Widest()) << "after the first load and expansion";

    QTreeWidgetItem* folder = Child(top, "folder");
    const int beforeFolder = Column();
    view->ExpandItem(folder);
    EXPECT_GT(Column(), beforeFolder);
    EXPECT_EQ(Column(), Widest()) << "after a folder opens";

    // Rows that appear under a closed item do not count until it opens.
    QTreeWidgetItem* sub = Child(folder, "sub");
    const int beforeSub = Column();
    EXPECT_EQ(Column(), Widest());
    view->ExpandItem(sub);
    EXPECT_GT(Column(), beforeSub);
    EXPECT_EQ(Column(), Widest()) << "after a deeper level opens";

    // A new caption wider than all: the column widens to it.
    CLeftView::SetItemText(Child(view->invisibleRootItem(), "second"), longCaption + longCaption);
    EXPECT_EQ(Column(), Widest()) << "after a caption grows";

    // A narrower caption leaves the width as it is.
    const int wide = Column();
    CLeftView::SetItemText(Child(view->invisibleRootItem(), "second"), "x");
    EXPECT_EQ(Column(), wide);
    EXPECT_GE(Column(), Widest());
}

TEST_F(ColumnWidth, HeadlinesAndDownloadedEntriesWidenIt) {
    const std::string wideHeadline(80, 'H');
    WriteIndex("<TreeNode Title=\"Feeds\"><TreeNode Title=\"f\" Rss=\"" + server.Url("/f") +
               "\"/><TreeNode Title=\"g\" Rss=\"" + server.Url("/g") + "\"/></TreeNode>");
    Feed("/f", RssFeed(1, wideHeadline));
    Feed("/g", RssFeed(2, std::string(120, 'E')));
    QTreeWidgetItem* feeds = LoadAndExpandFirst();
    view->show();
    Queue(Child(feeds, "f"), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Label(Child(feeds, "f")), wideHeadline + "0");
    EXPECT_EQ(Column(), Widest()) << "after a headline";

    const int beforeEntries = Column();
    view->ExpandItem(Child(feeds, "g"));  // no copy yet: the entries come by download
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Child(feeds, "g")->childCount(), 2);
    EXPECT_GT(Column(), beforeEntries);
    EXPECT_EQ(Column(), Widest()) << "after downloaded entries appear";
}

}  // namespace
