// 新闻订阅, the first item of index.xml, managed like a favourites document:
// its feeds and folders deleted (with the copies that are theirs), renamed,
// given a new address, moved by drag and drop, pasted and made, each saved to
// index.xml and read back from the file; index.xml's other items stay fixed.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <filesystem>
#include <functional>
#include <memory>

#include "editing/EditingFixture.h"
#include "editing/ItemCommandIds.h"
#include "editing/ReadOnlyFile.h"

namespace {

using namespace editingtest;
using Place = CLeftView::DropPlace;
using editing::ID_ITEM_DELETE;
using editing::ID_ITEM_NEW;

// Both strings go into the XML unescaped, so they must not hold markup characters. Two calls with
// the same path describe the same feed, which is how 丁 and 丁二 come to share one.
std::string Feed(const char* title, const char* path) {
    return std::string("<TreeNode Title=\"") + title + "\" Rss=\"http://127.0.0.1:9/" + path +
           "\"/>";
}

// The starting index.xml. 丁 lies in the folder and 丁二 beside it, both reading feed "d", so that
// one can be deleted while the other still needs the copy. A change to the first item has to be
// repeated in kOutline0 and in the expected outlines. The menu test compares the file with this
// text byte for byte.
const std::string kIndex =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
    "  <TreeNode Title=\"新闻订阅\">" +
    Feed("甲", "a") + Feed("乙", "b") + "<TreeNode Title=\"文件夹\">" + Feed("丙", "c") +
    Feed("丁", "d") + "</TreeNode>" + Feed("丁二", "d") +
    "</TreeNode>\n"
    "  <TreeNode Title=\"收藏\" NodeSrc=\"/fav/a.xml\"/>\n"
    "  <TreeNode Title=\"别处\"><TreeNode Title=\"页\" Href=\"http://e.test/\"/></TreeNode>\n"
    "</Tree>\n";

// The outline of 新闻订阅 as kIndex has it, expected by the cases that must leave it alone.
const char* const kOutline0 = "甲,乙,文件夹(丙,丁),丁二";

// A copy a download of `path` saved; without a path, one a person made.
std::string Copy(const char* path) {
    // The address is put together just as Feed does it for Rss, so Copy("a") carries the address
    // of Feed(title, "a") and can be recognised as that feed's download.
    const std::string base =
        path ? std::string(" BaseURL=\"http://127.0.0.1:9/") + path + "\"" : std::string();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"rss\"" + base +
           "><TreeNode Title=\"条目\"/></Tree>\n";
}

// Every delete case goes through this whole list, so a copy added in SetUp has to be added here to
// be watched.
const char* const kCopies[] = {"rss/甲.xml", "rss/乙.xml", "rss/丙.xml", "rss/丁.xml",
                               "rss/己.xml"};

// What a file holds under a node, as "title(child,child)".
std::string Outline(const dom::Node& parent) {
    // The parent's own title is left out; its children are joined by commas and each one's
    // children follow in parentheses. For the starting folder the inner call gives "丙,丁" and the
    // outer one "文件夹(丙,丁)". An item without child items gets no parentheses, so an empty folder
    // looks like a feed.
    std::string out;
    for (dom::Node n = parent.HasChildNodes() ? parent.FirstChild() : dom::Node(); n;
         n = n.NextSibling()) {
        // Passes over the whitespace between elements, which index.xml has, and over elements
        // other than items.
        if (!n.IsElement() || n.Name() != "TreeNode") continue;
        if (!out.empty()) out += ",";
        out += n.GetAttribute("Title");
        const std::string inner = Outline(n);
        if (!inner.empty()) out += "(" + inner + ")";
    }
    return out;
}

class SubscriptionsEdit : public EditingTest {
protected:
    // The files are written before the load. The branches are opened afterwards, outer before
    // inner, so that the tests can find items by path; 己 and 链接 come from fav/a.xml and belong to
    // 收藏.
    void SetUp() override {
        EditingTest::SetUp();
        dir.Write("index.xml", kIndex);
        dir.Write("fav/a.xml",
                  FavDoc(Feed("己", "f") + "<TreeNode Title=\"链接\" Href=\"http://e.test/l\"/>"));
        dir.Write("rss/甲.xml", Copy("a"));
        // Without BaseURL this counts as a document a person made, even though 乙 is a feed whose
        // copy would have this very name.
        dir.Write("rss/乙.xml", Copy(nullptr));
        dir.Write("rss/丙.xml", Copy("c"));
        dir.Write("rss/丁.xml", Copy("d"));
        dir.Write("rss/己.xml", Copy("f"));
        Load("index.xml");
        Expand(Find({"新闻订阅"}));
        Expand(Find({"新闻订阅", "文件夹"}));
        Expand(Find({"收藏"}));
    }

    // 新闻订阅 as index.xml holds it now.
    std::string SavedNews() { return Outline(SavedNode("index.xml", {"新闻订阅"})); }
    std::string SavedFavourites() { return Outline(Saved("fav/a.xml").DocumentElement()); }
    bool Exists(const char* relative) const { return std::filesystem::exists(dir.File(relative)); }

    void Select(std::initializer_list<const char*> path) {
        QTreeWidgetItem* item = Find(path);
        ASSERT_NE(item, nullptr);
        view.setCurrentItem(item);
    }

    // A point on the target's row where a drop means `place`, asked of the view.
    QPoint PointFor(QTreeWidgetItem* item, Place place) {
        // Scrolls the row into view and lets pending layout run before measuring it, since the
        // rectangle is in viewport coordinates. It then tries each pixel row from top to bottom
        // until the view itself names the wanted item and place. The heights of the drop zones are
        // thus not repeated here. If no point fits, the test is marked as failed and the row's
        // centre is returned so that it can go on.
        view.scrollToItem(item);
        QApplication::processEvents();
        const QRect row = view.visualItemRect(item);
        for (int y = row.top(); y <= row.bottom(); ++y) {
            const QPoint p(row.left() + 4, y);
            const CLeftView::DropTarget t = view.DropTargetAt(p);
            if (t.item == item && t.place == place) return p;
        }
        ADD_FAILURE() << "no point for that place";
        return row.center();
    }

    // Drags and drops through the view's own events, as the platform would.
    bool DragAndDrop(std::initializer_list<const char*> from,
                     std::initializer_list<const char*> onto, Place place) {
        QTreeWidgetItem* dragged = Find(from);
        QTreeWidgetItem* target = Find(onto);
        if (!dragged || !target) return false;
        const QPoint pos = PointFor(target, place);
        // The caller owns the data, and the events keep a bare pointer to it, so it has to outlive
        // all three of them.
        std::unique_ptr<QMimeData> data(view.DragData(dragged));
        QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        // A platform sends no drop where the last move was refused, so none is sent here either.
        if (!move.isAccepted()) return false;
        QDropEvent drop(QPointF(pos), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &drop);
        // Lets work that the drop has queued finish, so that the caller sees the tree and the
        // files in their final state.
        QApplication::processEvents();
        return drop.isAccepted();
    }
};

// ---------------------------------------------------------------- delete

struct DeleteCase {
    const char* name;
    std::vector<const char*> path;
    const char* news;                  // 新闻订阅 in index.xml after
    const char* favourites;            // fav/a.xml after
    // Paths as written in kCopies. A copy that is not listed must still exist after the delete, so
    // an empty list means that no copy may go.
    std::vector<const char*> removed;  // copies gone; the others stay
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteFromNews : public SubscriptionsEdit,
                       public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteFromNews, SavedAndOnlyTheFeedsOwnUnusedCopyGoes) {
    const DeleteCase& c = GetParam();
    // The path comes from the case as a vector, which Find, taking an initializer list, cannot
    // accept.
    QTreeWidgetItem* item = FindAlong(c.path);
    ASSERT_NE(item, nullptr);
    view.setCurrentItem(item);
    // Delete where the context menu offers it, as the key does.
    RightClickLabel(item);
    const std::vector<int> commands = OpenMenuCommands();
    ASSERT_NE(std::find(commands.begin(), commands.end(), ID_ITEM_DELETE), commands.end());
    view.OnRemoveItem();

    // The text after << is evaluated only when the check fails, which is when boxes[0] exists.
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
    EXPECT_EQ(FindAlong(c.path), nullptr);
    EXPECT_EQ(SavedNews(), c.news);
    EXPECT_EQ(SavedFavourites(), c.favourites);
    for (const char* copy : kCopies) {
        // One side is turned into a std::string so that the characters are compared; two const
        // char pointers would be compared by address.
        const bool gone = std::find_if(c.removed.begin(), c.removed.end(), [&](const char* r) {
                              return std::string(r) == copy;
                          }) != c.removed.end();
        // Works in both directions: a listed copy has to be gone and an unlisted one has to be
        // there.
        EXPECT_EQ(Exists(copy), !gone) << copy;
    }
}

// A copy goes only if it is the feed's own download and no other item reads that feed. Deleting
// the folder removes 丙 and 丁 together, yet only rss/丙.xml goes, because 丁二 still reads the feed of
// 丁. The copy of 己 stays as well, since that feed is deleted from favourites and not from 新闻订阅.
INSTANTIATE_TEST_SUITE_P(
    News, DeleteFromNews,
    ::testing::Values(DeleteCase{"AFeedTakesItsOwnCopy",
                                 {"新闻订阅", "甲"},
                                 "乙,文件夹(丙,丁),丁二",
                                 "己,链接",
                                 {"rss/甲.xml"}},
                      DeleteCase{"AHandMadeDocumentAtTheCopysPathStays",
                                 {"新闻订阅", "乙"},
                                 "甲,文件夹(丙,丁),丁二",
                                 "己,链接",
                                 {}},
                      // 丁二 reads the same feed: the copy is still in use.
                      DeleteCase{"ACopyAnotherItemStillReadsStays",
                                 {"新闻订阅", "文件夹", "丁"},
                                 "甲,乙,文件夹(丙),丁二",
                                 "己,链接",
                                 {}},
                      DeleteCase{"AFolderTakesTheCopiesOfItsFeeds",
                                 {"新闻订阅", "文件夹"},
                                 "甲,乙,丁二",
                                 "己,链接",
                                 {"rss/丙.xml"}},
                      DeleteCase{
                          "AFeedOfFavouritesLeavesItsCopy", {"收藏", "己"}, kOutline0, "链接", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A delete whose save fails leaves the feed in the file, and its copy with it.
TEST_F(SubscriptionsEdit, AnUnsubscribeThatCannotBeSavedKeepsTheCopy) {
    const std::string before = dir.Read("index.xml");
    {
        // The inner block limits how long the file is read-only: leaving it, by the skip as well,
        // restores the file before the checks and before the folder is removed.
        ReadOnlyFile readOnly(dir.File("index.xml"));
        if (!readOnly.Made()) GTEST_SKIP() << "no read-only files here";
        Select({"新闻订阅", "甲"});
        view.OnRemoveItem();
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(dir.Read("index.xml"), before);
    EXPECT_TRUE(Exists("rss/甲.xml"));
}

// ---------------------------------------------------------------- moves and new items

class EditNews;

struct EditCase {
    const char* name;
    // Takes the fixture by reference, for which the forward declaration above is enough; the class
    // can then name EditCase as its parameter type.
    std::function<void(EditNews&)> edit;
    const char* news;        // 新闻订阅 in index.xml after
    const char* favourites;  // fav/a.xml after
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// The edits are lambdas outside the class and cannot reach protected members such as DragAndDrop
// and Select, so these public ones pass the calls on.
class EditNews : public SubscriptionsEdit, public ::testing::WithParamInterface<EditCase> {
public:
    bool Drag(std::initializer_list<const char*> from, std::initializer_list<const char*> onto,
              Place place) {
        return DragAndDrop(from, onto, place);
    }
    void Choose(std::initializer_list<const char*> path) { Select(path); }
    CLeftView& View() { return view; }
    testsupport::RecordingModalUi& Ui() { return ui; }
};

TEST_P(EditNews, SavedToIndexAndShownAsANewStartShowsIt) {
    const EditCase& c = GetParam();
    // Runs the case's whole edit, including its own expectations, before anything is compared.
    c.edit(*this);
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
    EXPECT_EQ(SavedNews(), c.news);
    EXPECT_EQ(SavedFavourites(), c.favourites);
    // The tree shows what the file holds.
    CLeftView restarted(ui);
    ASSERT_TRUE(restarted.LoadTreeDocument(dir.File("index.xml"), nullptr));
    // A new view shows the branch collapsed, so it is opened before its captions are compared with
    // those of the edited tree. The comparison covers 新闻订阅, the first item.
    restarted.ExpandItem(restarted.topLevelItem(0));
    QApplication::processEvents();
    EXPECT_EQ(Captions(view.topLevelItem(0)), Captions(restarted.topLevelItem(0)));
}

// The outlines show where things land. A drop into a folder goes to its end, so 乙 comes after 丁,
// and a drop before 甲 puts 丙 first. Dragging 己 out of favourites changes both files: it is added
// to one and missing from the other. Pasting and making a new folder both insert ahead of the
// selected item.
INSTANTIATE_TEST_SUITE_P(
    News, EditNews,
    ::testing::Values(
        EditCase{"DragAFeedIntoAFolder",
                 [](EditNews& e) {
                     EXPECT_TRUE(e.Drag({"新闻订阅", "乙"}, {"新闻订阅", "文件夹"}, Place::Into));
                 },
                 "甲,文件夹(丙,丁,乙),丁二", "己,链接"},
        EditCase{"DragAFeedOutOfAFolder",
                 [](EditNews& e) {
                     EXPECT_TRUE(
                         e.Drag({"新闻订阅", "文件夹", "丙"}, {"新闻订阅", "甲"}, Place::Before));
                 },
                 "丙,甲,乙,文件夹(丁),丁二", "己,链接"},
        EditCase{"DragAFeedOfFavouritesInto新闻订阅",
                 [](EditNews& e) {
                     EXPECT_TRUE(e.Drag({"收藏", "己"}, {"新闻订阅"}, Place::Into));
                 },
                 "甲,乙,文件夹(丙,丁),丁二,己", "链接"},
        EditCase{"NothingDropsBesideIndexsOtherItems",
                 [](EditNews& e) {
                     EXPECT_FALSE(e.Drag({"新闻订阅", "甲"}, {"别处", "页"}, Place::Before));
                     EXPECT_FALSE(e.Drag({"新闻订阅", "甲"}, {"新闻订阅"}, Place::Before));
                 },
                 kOutline0, "己,链接"},
        EditCase{"CopyAndPasteIntoAFolder",
                 [](EditNews& e) {
                     // The selection changes between the two commands: 甲 is what gets copied, 丙
                     // marks the place. 甲 also stays where it was, so the expected outline has it
                     // twice.
                     e.Choose({"新闻订阅", "甲"});
                     e.View().OnCopyItem();
                     e.Choose({"新闻订阅", "文件夹", "丙"});
                     e.View().OnPasteItem();
                 },
                 "甲,乙,文件夹(甲,丙,丁),丁二", "己,链接"},
        EditCase{"NewFolder",
                 [](EditNews& e) {
                     e.Choose({"新闻订阅", "乙"});
                     e.Ui().dialogAnswers.push_back(Fill({"新文件夹"}));
                     e.View().OnNewItem();
                     EXPECT_EQ(e.Ui().dialogRuns, 1);
                 },
                 "甲,新文件夹,乙,文件夹(丙,丁),丁二", "己,链接"}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names are ASCII.
        const std::string chinese = "新闻订阅";
        // Replaces the first occurrence, counted in bytes: the four characters take twelve in
        // UTF-8. "DragAFeedOfFavouritesInto新闻订阅" becomes "DragAFeedOfFavouritesIntoNews".
        if (const size_t at = name.find(chinese); at != std::string::npos) {
            name.replace(at, chinese.size(), "News");
        }
        return name;
    });

// ---------------------------------------------------------------- properties

TEST_F(SubscriptionsEdit, PropertiesRenameAndReaddressAFeedInAFolder) {
    // The steps build on each other and run on the same feed: the first changes the title and
    // keeps the address, the second keeps the new title and changes the address from c to c2.
    // Reordering them would change what each one tests.
    const struct {
        const char* name;
        Typed typed;
        const char* title;
        const char* rss;
    } cases[] = {
        {"rename", {"丙新", "", "", "http://127.0.0.1:9/c"}, "丙新", "http://127.0.0.1:9/c"},
        {"new address", {"丙新", "", "", "http://127.0.0.1:9/c2"}, "丙新", "http://127.0.0.1:9/c2"},
    };
    // The title under which the feed can be found at the moment; each step passes its own on to
    // the next.
    const char* shown = "丙";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select({"新闻订阅", "文件夹", shown});
        ui.dialogAnswers.push_back(Fill(c.typed));
        view.OnItemProperties();
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
        const dom::Node saved = SavedNode("index.xml", {"新闻订阅", "文件夹", c.title});
        ASSERT_TRUE(saved) << SavedNews();
        EXPECT_EQ(saved.GetAttribute("Rss"), c.rss);
        EXPECT_NE(Find({"新闻订阅", "文件夹", c.title}), nullptr);
        shown = c.title;
    }
}

// What the context menu offers: editing inside 新闻订阅, its folders too;
// index.xml's other items only copy, refresh and properties.
TEST_F(SubscriptionsEdit, MenuOffersEditingInsideNewsOnly) {
    // Two flags are needed because 新闻订阅 itself offers New without Delete; in the other rows the
    // two agree.
    const struct {
        const char* name;
        std::vector<const char*> path;
        bool editable;
        bool offersNew;  // 新闻订阅 itself takes new folders, and is not deleted
    } cases[] = {
        {"a feed", {"新闻订阅", "甲"}, true, true},
        {"a folder", {"新闻订阅", "文件夹"}, true, true},
        {"a feed in a folder", {"新闻订阅", "文件夹", "丙"}, true, true},
        {"新闻订阅 itself", {"新闻订阅"}, false, true},
        {"another item of index.xml", {"别处"}, false, false},
    };
    Expand(Find({"别处"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu has to be opened on the row first, as the commands are read from the open menu.
        RightClickLabel(FindAlong(c.path));
        const std::vector<int> commands = OpenMenuCommands();
        auto offered = [&](int command) {
            return std::find(commands.begin(), commands.end(), command) != commands.end();
        };
        EXPECT_EQ(offered(ID_ITEM_NEW), c.offersNew);
        EXPECT_EQ(offered(ID_ITEM_DELETE), c.editable);
    }
    // And the file does not change for looking.
    EXPECT_EQ(dir.Read("index.xml"), kIndex);
}

}  // namespace
