// The tree's one column is as wide as its widest caption shown, kept so as
// rows appear, expand and change caption, without the header measuring the
// whole tree on every change.

#include <QHeaderView>
#include <algorithm>
#include <functional>
#include <vector>

#include "download_support.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using treetest::LivingTree;
using treetest::RssFeed;

class ColumnWidth : public LivingTree {
protected:
    int Column() const { return view->header()->sectionSize(0); }
    // What Qt itself measures over every row shown (over a long list, only
    // the thousand rows around those on screen).
    int Widest() const {
        return static_cast<const QAbstractItemView*>(view.get())->sizeHintForColumn(0);
    }
    // Every shown row measured by the delegate, each with its indentation.
    int MeasureEveryShownRow(const QModelIndex& parent = {}, int level = 1) const {
        const QAbstractItemModel* rows = view->model();
        int widest = 0;
        for (int row = 0; row < rows->rowCount(parent); ++row) {
            const QModelIndex index = rows->index(row, 0, parent);
            widest = std::max(widest,
                              view->sizeHintForIndex(index).width() + level * view->indentation());
            if (view->isExpanded(index)) {
                widest = std::max(widest, MeasureEveryShownRow(index, level + 1));
            }
        }
        return widest;
    }
    bool Settled() {
        return WaitFor([this] { return view->ColumnWidthSettled(); });
    }
    // `count` items, the one at `widestAt` with a caption wider than the rest.
    static std::string LongList(int count, int widestAt) {
        std::string body;
        for (int i = 0; i < count; ++i) {
            const std::string title =
                i == widestAt ? std::string(90, 'W') : "条目 " + std::to_string(i);
            body += "<TreeNode Title=\"" + title + "\"/>";
        }
        return body;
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

// A long list shows before all its rows are measured; the rest are measured
// while the loop is idle, after which the column fits the widest of them all.
TEST_F(ColumnWidth, ALongListFitsItsWidestRowOnceMeasured) {
    struct {
        const char* name;
        bool inAFolder;
        int widestAt;
    } cases[] = {
        {"TopLevelWidestNearTheEnd", false, 4990},
        {"TopLevelWidestFirst", false, 0},
        {"FolderWidestNearTheEnd", true, 4990},
    };
    for (const auto& c : cases) {
        view->clear();
        view->header()->resizeSection(0, 0);
        if (c.inAFolder) {
            WriteIndex("<TreeNode Title=\"Top\">" + LongList(5000, c.widestAt) + "</TreeNode>");
            LoadAndExpandFirst();
        } else {
            WriteIndex(LongList(5000, c.widestAt));
            ASSERT_TRUE(view->LoadTreeDocument("index.xml", nullptr));
        }
        view->show();
        ASSERT_TRUE(Settled()) << c.name;
        EXPECT_EQ(Column(), MeasureEveryShownRow()) << c.name;
    }
}

// Rows that go or come before the rows still waiting to be measured move
// those rows; none of them is left out.
TEST_F(ColumnWidth, RowsMovedWhileWaitingAreStillMeasured) {
    struct {
        const char* name;
        int widestAt;
        std::function<void(CLeftView&)> change;
    } cases[] = {
        {"RowsDeletedAbove", 2500,
         [](CLeftView& v) {
             for (int i = 0; i < 1000; ++i) delete v.topLevelItem(0);
         }},
        {"RowsInsertedAbove", 4999,
         [](CLeftView& v) {
             QList<QTreeWidgetItem*> items;
             for (int i = 0; i < 500; ++i) items.append(new QTreeWidgetItem(QStringList{"n"}));
             v.insertTopLevelItems(0, items);
         }},
    };
    for (const auto& c : cases) {
        view->clear();
        view->header()->resizeSection(0, 0);
        WriteIndex(LongList(5000, c.widestAt));
        ASSERT_TRUE(view->LoadTreeDocument("index.xml", nullptr));
        ASSERT_FALSE(view->ColumnWidthSettled()) << c.name << ": nothing left to measure later";
        c.change(*view);
        view->show();
        ASSERT_TRUE(Settled()) << c.name;
        EXPECT_EQ(Column(), MeasureEveryShownRow()) << c.name;
    }
}

// A row keeps the width of its text, measured once; a new caption, given
// while its folder was closed, counts when the folder opens again.
TEST_F(ColumnWidth, ACaptionChangedWhileClosedCountsWhenItsFolderOpens) {
    const std::string wide(70, 'M');
    for (const bool inOpenSubfolder : {false, true}) {
        SCOPED_TRACE(inOpenSubfolder ? "in an open subfolder" : "a direct child");
        view->clear();
        view->header()->resizeSection(0, 0);
        WriteIndex(
            "<TreeNode Title=\"Top\"><TreeNode Title=\"a\"/><TreeNode Title=\"second\"/>"
            "<TreeNode Title=\"sub\"><TreeNode Title=\"x\"/></TreeNode></TreeNode>");
        QTreeWidgetItem* top = LoadAndExpandFirst();
        QTreeWidgetItem* sub = Child(top, "sub");
        view->ExpandItem(sub);
        view->show();
        ASSERT_EQ(Column(), MeasureEveryShownRow());
        top->setExpanded(false);
        CLeftView::SetItemText(inOpenSubfolder ? Child(sub, "x") : Child(top, "a"), wide);
        const int closed = Column();
        view->ExpandItem(top);
        EXPECT_GT(Column(), closed);
        EXPECT_EQ(Column(), MeasureEveryShownRow());
    }
}

// The column never narrows while the tree lives: a row that goes away
// leaves the width, so the rows and the scroll bar stay where they were.
TEST_F(ColumnWidth, KeepsItsWidthWhenTheWidestRowGoes) {
    struct {
        const char* name;
        std::function<void(QTreeWidgetItem* top, QTreeWidgetItem* widest)> remove;
    } cases[] = {
        {"Deleted", [](QTreeWidgetItem*, QTreeWidgetItem* widest) { delete widest; }},
        {"FolderClosed", [](QTreeWidgetItem* top, QTreeWidgetItem*) { top->setExpanded(false); }},
    };
    for (const auto& c : cases) {
        view->clear();
        view->header()->resizeSection(0, 0);
        WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"a\"/><TreeNode Title=\"" +
                   std::string(70, 'W') + "\"/></TreeNode>");
        QTreeWidgetItem* top = LoadAndExpandFirst();
        view->show();
        const int wide = Column();
        ASSERT_EQ(wide, MeasureEveryShownRow()) << c.name;
        c.remove(top, top->child(1));
        EXPECT_EQ(Column(), wide) << c.name;
        EXPECT_GT(Column(), MeasureEveryShownRow()) << c.name;
    }
}

// A caption among rows of one letter repeated 1 to 40 times: whatever its
// width, some rung of the ladder lies just below or above it.
std::vector<std::string> Ladder(const std::string& caption) {
    std::vector<std::string> titles{caption};
    for (int n = 1; n <= 40; ++n) titles.push_back(std::string(static_cast<size_t>(n), 'x'));
    return titles;
}

// A long list of siblings is measured by comparing texts, with only the
// widest text of each icon measured in full: captions where the width of the
// text and the width the row takes part ways.
TEST(ColumnWidthOfSiblings, EqualsAFullMeasureOfEveryRow) {
    struct {
        const char* name;
        std::vector<std::string> titles;  // attribute values, XML-escaped
    } cases[] = {
        {"ManyNarrowLettersAgainstFewWide", {"iiiiiiiiiiiiiiiiiiii", "WWWWWWWWWWWW", "mmmm"}},
        {"SpacesAtTheEndTakeNoRoom", {"abcdef                         ", "abcdefgh"}},
        {"TabsGoToStops", Ladder("a&#9;&#9;b")},
        {"CaptionOnTwoLines", Ladder("a caption&#10;on two lines")},
        {"MixedScriptsMarksAndEmoji",
         {"条目 一二三四五", "Ünïcödé é́́", "مرحبا بالعالم", "👍👍👍", "ﬀﬁﬂ ffi"}},
        {"DigitsOfEqualWidth", {"条目 11111", "条目 00000", "条目 1", "条目 99999"}},
        {"EmptyCaptions", {"", "", "x"}},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        testsupport::RecordingModalUi modalUi;
        CLeftView view(modalUi);
        std::string body = "<Tree>";
        for (const std::string& title : c.titles) body += "<TreeNode Title=\"" + title + "\"/>";
        // Rows of another icon compete on their own.
        body += "<TreeNode Title=\"feed\" Rss=\"http://127.0.0.1:9/f\"/></Tree>";
        ASSERT_TRUE(view.LoadTreeDocument(dir.Write("doc.xml", body), nullptr)) << c.name;
        view.show();
        EXPECT_EQ(view.header()->sectionSize(0),
                  static_cast<const QAbstractItemView&>(view).sizeHintForColumn(0))
            << c.name;
    }
}

}  // namespace
