// The tree's one column is as wide as its widest caption shown, kept so as
// rows appear, expand and change caption, without the header measuring the
// whole tree on every change.

#include <QHeaderView>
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
