// Moving items by drag and drop, through the view's own drag events, over
// real documents: within a document, across documents, into folders, and
// the places an item may not go. Every file is read back after each move,
// and a new view over the same files shows the same tree.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <filesystem>
#include <map>
#include <memory>

#include "editing/EditingFixture.h"
#include "editing/ReadOnlyFile.h"

namespace {

using namespace editingtest;
using Place = CLeftView::DropPlace;

// 新闻订阅 holds its child N1 inline; the other three items only name a document in NodeSrc, so what
// stands under them comes from the fav files written in SetUp. The tests address these items by
// title, so a title changed here must change in the case paths too.
const char* const kIndex =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
    "  <TreeNode Title=\"新闻订阅\"><TreeNode Title=\"N1\" Href=\"http://e.test/n\"/></TreeNode>\n"
    "  <TreeNode Title=\"收藏\" NodeSrc=\"/fav/a.xml\"/>\n"
    "  <TreeNode Title=\"另一个\" NodeSrc=\"/fav/b.xml\"/>\n"
    "  <TreeNode Title=\"频道\" NodeSrc=\"/fav/c.xml\"/>\n"
    "</Tree>\n";

// What each file holds, as "title(child,child)" lists.
std::string Outline(const dom::Node& parent) {
    std::string out;
    // FirstChild is asked for only when there are children; a childless parent starts from an
    // empty node, which ends the loop at once and gives "".
    for (dom::Node n = parent.HasChildNodes() ? parent.FirstChild() : dom::Node(); n;
         n = n.NextSibling()) {
        // Whitespace text and elements such as Desc are passed over, so the outline depends on
        // titles, order and nesting but not on how the file is laid out.
        if (!n.IsElement() || n.Name() != "TreeNode") continue;
        if (!out.empty()) out += ",";
        out += n.GetAttribute("Title");
        const std::string inner = Outline(n);
        // Parentheses appear only around a non-empty list. A folder that lost its last child
        // therefore reads like a plain item: moving F1 out turns "文件夹(F1)" into "文件夹".
        if (!inner.empty()) out += "(" + inner + ")";
    }
    return out;
}

// One row of the move table. The two paths are titles from the top level down, and the outlines in
// a and b are compared exactly, so each row states the full result for both files even where
// nothing changes.
struct MoveCase {
    const char* name;
    std::vector<const char*> dragged;
    std::vector<const char*> target;
    Place place;
    // Compared with the answer to the move event, not with the outcome of saving: ReadOnlyTarget
    // expects true here and still leaves both files as they were.
    bool accepted;        // the drag is taken over that place
    bool readOnlyA;       // fav/a.xml cannot be written
    bool readOnlyB;       // fav/b.xml cannot be written
    const char* a;        // fav/a.xml after
    const char* b;        // fav/b.xml after
    // The test reads the first character to tell "" from a text, so this must never be nullptr.
    const char* message;  // part of the box shown, or "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MoveCase. Failure output then shows the case name instead of the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// The outlines of fav/a.xml and fav/b.xml as SetUp writes them, used wherever a file must come out
// unchanged. They have to be kept in step with the XML in DragDrop::SetUp.
const char* const kA0 = "A1,A2,文件夹(F1),A3";
const char* const kB0 = "B1,B2";

// Drags and drops through the view's own events.
class DropTest : public EditingTest {
protected:
    // A point on the target's row where a drop means `place`, asked of the view.
    QPoint PointFor(QTreeWidgetItem* item, Place place) {
        // visualItemRect answers in viewport coordinates for the current scroll position, so the
        // row is scrolled into view and pending events are run before it is measured.
        view.scrollToItem(item);
        QApplication::processEvents();
        const QRect row = view.visualItemRect(item);
        // QRect::bottom() is the last pixel inside the row, hence <=. A row with top 40 and height
        // 20 is tried at 40 to 59. Searching this way keeps the tests free of any assumption about
        // how the view divides a row into before, into and after.
        for (int y = row.top(); y <= row.bottom(); ++y) {
            const QPoint p(row.left() + 4, y);
            const CLeftView::DropTarget t = view.DropTargetAt(p);
            // Both parts must match, because the view decides which item a point belongs to as
            // well as the place.
            if (t.item == item && t.place == place) return p;
        }
        // ADD_FAILURE records the failure without leaving the function, which an ASSERT could not
        // do here since a point has to be returned. The test goes on with the middle of the row.
        ADD_FAILURE() << "no point for that place";
        return row.center();
    }

    // Drags `dragged` over the point and drops it, as the platform's drag
    // would: enter, move, drop. Returns whether the move event was accepted.
    bool DragAndDrop(QTreeWidgetItem* dragged, const QPoint& pos) {
        // The three events hold only a plain pointer to this data, so the owner is declared before
        // them and outlives them all.
        std::unique_ptr<QMimeData> data(view.DragData(dragged));
        QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // Drag events of an item view arrive at its viewport, and positions are relative to it.
        // sendEvent delivers synchronously, so the answer can be read from the event as soon as
        // the call returns.
        QApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        // A refused move ends the drag without a drop event, so a refused case never reaches the
        // view's drop handling.
        if (!move.isAccepted()) return false;
        QDropEvent drop(QPointF(pos), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &drop);
        // Once the move was accepted the drop must be too, even when a file then turns out to be
        // read-only; that failure is reported by a message box instead.
        EXPECT_TRUE(drop.isAccepted());
        // Runs whatever the drop left in the event queue, so callers look at the files and the
        // tree after it.
        QApplication::processEvents();
        return true;
    }
};

// Gives every MoveCase the same four files and the same opened branches, so a row of the table has
// to name only the move and its result.
class DragDrop : public DropTest, public ::testing::WithParamInterface<MoveCase> {
protected:
    void SetUp() override {
        DropTest::SetUp();
        dir.Write("index.xml", kIndex);
        // A1 carries an Href and a description so the test can check that both arrive with it in
        // another file. A3 has an Rss attribute, which makes Shown print it without opening it or
        // listing what is under it.
        dir.Write(
            "fav/a.xml",
            FavDoc("<TreeNode Title=\"A1\" Href=\"http://e.test/1\"><Desc>一</Desc></TreeNode>"
                   "<TreeNode Title=\"A2\" Href=\"http://e.test/2\"/>"
                   "<TreeNode Title=\"文件夹\"><TreeNode Title=\"F1\" Href=\"http://e.test/f\"/>"
                   "</TreeNode><TreeNode Title=\"A3\" Rss=\"http://127.0.0.1:9/a3\"/>"));
        dir.Write("fav/b.xml", FavDoc("<TreeNode Title=\"B1\" Href=\"http://e.test/b1\"/>"
                                      "<TreeNode Title=\"B2\" Href=\"http://e.test/b2\"/>"));
        // The "rss" argument sets this document apart from a and b: the case
        // OntoANotEditableDocument relies on C1 refusing drops.
        dir.Write("fav/c.xml", FavDoc("<TreeNode Title=\"C1\" Href=\"http://e.test/c\"/>", "rss"));
        Load("index.xml");
        // 收藏 is opened before 文件夹, since that folder comes from fav/a.xml. 另一个 is left closed on
        // purpose: IntoADocumentNotLoadedYet needs it that way, and Path opens it for the cases
        // that go inside.
        Expand(Find({"新闻订阅"}));
        Expand(Find({"收藏"}));
        Expand(Find({"收藏", "文件夹"}));
        Expand(Find({"频道"}));
    }

    // Finds an item by its titles, opening 另一个 first if the path leads inside. {"另一个", "B2"} opens
    // it, {"另一个"} does not, and the ExpandedOnce check keeps a second lookup from opening it
    // again.
    QTreeWidgetItem* Path(const std::vector<const char*>& titles) {
        // Reaching into 另一个 loads it; a drop onto 另一个 itself leaves it as it is.
        if (titles.size() > 1 && std::string(titles[0]) == "另一个" &&
            !CLeftView::AsTreeItem(Find({"另一个"}))->ExpandedOnce()) {
            Expand(Find({"另一个"}));
        }
        return FindAlong(titles);
    }

    // The whole tree as a view shows it with every document branch open.
    static std::string Shown(CLeftView& v, QTreeWidgetItem* parent, int depth = 0) {
        std::string out;
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* item = parent->child(i);
            const dom::Node node = CLeftView::ItemNode(item);
            // Rows with no document node behind them are left out, so the text lists only what
            // comes from the files.
            if (!node) continue;
            CTreeItem* treeItem = CLeftView::AsTreeItem(item);
            // A branch is opened before the recursion below counts its children, because opening
            // can replace them. Feeds are not opened, as their entries are not part of the tree
            // documents.
            if (node.GetAttribute("Rss").empty() && !treeItem->ExpandedOnce() &&
                item->childCount() > 0) {
                v.ExpandItem(item);
                QApplication::processEvents();
            }
            // Two spaces per level make nesting part of the comparison: 收藏 stands at the margin,
            // 文件夹 after two spaces and F1 after four.
            out += std::string(depth * 2, ' ') + item->text(0).toStdString() + "\n";
            if (node.GetAttribute("Rss").empty()) out += Shown(v, item, depth + 1);
        }
        return out;
    }

    std::string FileOutline(const char* relative) {
        return Outline(Saved(relative).DocumentElement());
    }
};

TEST_P(DragDrop, MovesWhereAllowedAndKeepsEveryFileWhole) {
    const MoveCase& c = GetParam();
    // The index and fav/c.xml are kept as raw text and compared byte for byte, because no case may
    // write to them. The files a and b may be rewritten by a move, so they are compared by
    // outline.
    const std::string index = dir.Read("index.xml");
    const std::string cBefore = dir.Read("fav/c.xml");
    QTreeWidgetItem* dragged = Path(c.dragged);
    QTreeWidgetItem* target = Path(c.target);
    ASSERT_TRUE(dragged && target);
    // The point is worked out after both Path calls, since opening 另一个 adds rows and could move
    // the target.
    const QPoint at = PointFor(target, c.place);

    bool accepted = false;
    {
        // The guards live only inside this block, so they are gone before the files are read back
        // and before the second view loads them.
        std::unique_ptr<ReadOnlyFile> roA, roB;
        if (c.readOnlyA) roA = std::make_unique<ReadOnlyFile>(dir.File("fav/a.xml"));
        if (c.readOnlyB) roB = std::make_unique<ReadOnlyFile>(dir.File("fav/b.xml"));
        // Without a file that really refuses writing, the read-only cases would prove nothing, so
        // they are skipped. GTEST_SKIP returns from the test, and the guards are released on the
        // way out.
        if ((roA && !roA->Made()) || (roB && !roB->Made()))
            GTEST_SKIP() << "no read-only files here";
        accepted = DragAndDrop(dragged, at);
    }
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(FileOutline("fav/a.xml"), c.a);
    EXPECT_EQ(FileOutline("fav/b.xml"), c.b);
    EXPECT_EQ(dir.Read("fav/c.xml"), cBefore);
    EXPECT_EQ(dir.Read("index.xml"), index);
    if (*c.message) {
        // ASSERT, not EXPECT, because the next check indexes the first box.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes[0].text.contains(QString::fromUtf8(c.message)))
            << ui.boxes[0].text.toStdString();
    } else {
        // The streamed text is evaluated only when the check fails, and then there is a box to
        // read.
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
    }
    // The description and the attributes travel with the item.
    if (std::string(c.a).find("A1") == std::string::npos ||
        std::string(c.b).find("A1") != std::string::npos) {
        // Reached only when A1 has left fav/a.xml or stands in fav/b.xml. If it cannot be found,
        // the outline checks above have already reported that, and the attribute checks are passed
        // over.
        dom::Node a1 = SavedNode("fav/b.xml", {"A1"});
        if (a1) {
            EXPECT_EQ(a1.GetAttribute("Href"), "http://e.test/1");
            EXPECT_EQ(treedoc::GetNodeDescription(a1), "一");
        }
    }

    // What this view shows is what a new start shows.
    const std::string shown = Shown(view, view.invisibleRootItem());
    // The second view reads the files afresh, so any difference means the first view and the disk
    // disagree. In ReadOnlyTarget this shows that the view does not keep a move it could not save;
    // in ReadOnlySource both views must show B1 twice.
    CLeftView restarted(ui);
    ASSERT_TRUE(restarted.LoadTreeDocument(dir.File("index.xml"), nullptr));
    EXPECT_EQ(Shown(restarted, restarted.invisibleRootItem()), shown);
}

// After the place, each row gives accepted, readOnlyA and readOnlyB in that order. An item dropped
// into a folder lands at its end: A1 dropped into 文件夹 gives "文件夹(F1,A1)". The names become parts
// of test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tree, DragDrop,
    ::testing::Values(MoveCase{"SameDocumentBefore",
                               {"收藏", "A3"},
                               {"收藏", "A1"},
                               Place::Before,
                               true,
                               false,
                               false,
                               "A3,A1,A2,文件夹(F1)",
                               kB0,
                               ""},
                      MoveCase{"SameDocumentAfter",
                               {"收藏", "A1"},
                               {"收藏", "A2"},
                               Place::After,
                               true,
                               false,
                               false,
                               "A2,A1,文件夹(F1),A3",
                               kB0,
                               ""},
                      MoveCase{"SameDocumentIntoFolder",
                               {"收藏", "A1"},
                               {"收藏", "文件夹"},
                               Place::Into,
                               true,
                               false,
                               false,
                               "A2,文件夹(F1,A1),A3",
                               kB0,
                               ""},
                      MoveCase{"OutOfAFolder",
                               {"收藏", "文件夹", "F1"},
                               {"收藏", "A1"},
                               Place::Before,
                               true,
                               false,
                               false,
                               "F1,A1,A2,文件夹,A3",
                               kB0,
                               ""},
                      MoveCase{"AcrossDocumentsBefore",
                               {"收藏", "A1"},
                               {"另一个", "B2"},
                               Place::Before,
                               true,
                               false,
                               false,
                               "A2,文件夹(F1),A3",
                               "B1,A1,B2",
                               ""},
                      MoveCase{"AFolderAcrossDocuments",
                               {"收藏", "文件夹"},
                               {"另一个", "B1"},
                               Place::Before,
                               true,
                               false,
                               false,
                               "A1,A2,A3",
                               "文件夹(F1),B1,B2",
                               ""},
                      // 另一个 stands in index.xml, which is not editable, but its own
                      // document is: the item goes to that document's end.
                      MoveCase{"IntoADocumentNotLoadedYet",
                               {"收藏", "A1"},
                               {"另一个"},
                               Place::Into,
                               true,
                               false,
                               false,
                               "A2,文件夹(F1),A3",
                               "B1,B2,A1",
                               ""},
                      MoveCase{"IntoItself",
                               {"收藏", "文件夹"},
                               {"收藏", "文件夹"},
                               Place::Into,
                               false,
                               false,
                               false,
                               kA0,
                               kB0,
                               ""},
                      MoveCase{"IntoItsOwnBranch",
                               {"收藏", "文件夹"},
                               {"收藏", "文件夹", "F1"},
                               Place::Before,
                               false,
                               false,
                               false,
                               kA0,
                               kB0,
                               ""},
                      MoveCase{"OntoANotEditableDocument",
                               {"收藏", "A1"},
                               {"频道", "C1"},
                               Place::Before,
                               false,
                               false,
                               false,
                               kA0,
                               kB0,
                               ""},
                      // index.xml's own items outside 新闻订阅 stay where they are.
                      MoveCase{"OntoIndex",
                               {"收藏", "A1"},
                               {"收藏"},
                               Place::Before,
                               false,
                               false,
                               false,
                               kA0,
                               kB0,
                               ""},
                      MoveCase{"AnItemOfIndexStays",
                               {"另一个"},
                               {"收藏", "A1"},
                               Place::Before,
                               false,
                               false,
                               false,
                               kA0,
                               kB0,
                               ""},
                      MoveCase{"ReadOnlyTarget",
                               {"收藏", "A1"},
                               {"另一个", "B1"},
                               Place::Before,
                               true,
                               false,
                               true,
                               kA0,
                               kB0,
                               "文件保持原样"},
                      // The target is saved first: when the source cannot be, the item is
                      // in both, never in neither.
                      MoveCase{"ReadOnlySource",
                               {"另一个", "B1"},
                               {"收藏", "文件夹"},
                               Place::Into,
                               true,
                               false,
                               true,
                               "A1,A2,文件夹(F1,B1),A3",
                               kB0,
                               "两处"},
                      MoveCase{"ReadOnlyWithinOneDocument",
                               {"收藏", "A3"},
                               {"收藏", "A1"},
                               Place::Before,
                               true,
                               true,
                               false,
                               kA0,
                               kB0,
                               "文件保持原样"}),
    [](const auto& info) { return std::string(info.param.name); });

// A drop never has two documents include each other, by any length of
// chain: the drag shows it cannot land there and every file stays as it was.
// index.xml holds 收藏 (fav/a.xml), 另一个 (fav/b.xml) and 第三 (fav/d.xml).
struct CycleCase {
    const char* name;
    // The items in a and d are the inside of the document; SetUp wraps them with FavDoc.
    const char* a;  // fav/a.xml's items
    const char* d;  // fav/d.xml's items
    // An empty string means the file is not written at all. It must not be nullptr, since SetUp
    // reads its first character.
    const char* e;  // fav/e.xml, a document no item of index.xml shows
    std::vector<const char*> dragged;
    std::vector<const char*> target;
    Place place;
    // Decides both the expected answer of the drag and which checks follow: a refusal compares all
    // the files, a move looks for the title in this one.
    const char* into;  // the file the item lands in, or nullptr when refused
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

// The contents of fav/d.xml in every case, each item being one thing to drag or drop on. The links
// to a are spelled in two ways: "/fav/a.xml" from the top, and "../fav/a.xml" from the folder of
// d.xml, which leads up and back into fav. Both must be seen as the same file.
const char* const kBackToA =
    "<TreeNode Title=\"回A\" NodeSrc=\"/fav/a.xml\"/>"
    "<TreeNode Title=\"夹\"><TreeNode Title=\"普通\" Href=\"http://e.test/p\"/>"
    "<TreeNode Title=\"深处回A\" NodeSrc=\"../fav/a.xml\"/></TreeNode>"
    "<TreeNode Title=\"首页\" NodeSrc=\"/index.xml\"/>"
    "<TreeNode Title=\"空夹\"/>";
// With this in a, document a includes b. Dropping a link to a into b would close the loop b, a, b.
const char* const kAToB = "<TreeNode Title=\"到B\" NodeSrc=\"/fav/b.xml\"/>";
const char* const kAToE = "<TreeNode Title=\"到E\" NodeSrc=\"/fav/e.xml\"/>";
// Relative to fav/e.xml, so it names fav/b.xml. Together with kAToE, a link to a dropped into b
// would close the longer loop b, a, e, b.
const char* const kEToB = "<TreeNode Title=\"到B\" NodeSrc=\"b.xml\"/>";
// A document a that includes nothing, so a link to it can go into b without leading back.
const char* const kAPlain = "<TreeNode Title=\"A1\" Href=\"http://e.test/1\"/>";

// Builds the set of documents from the case itself, so that the same drag can be allowed or
// refused depending only on what the files include.
class DropCycle : public DropTest, public ::testing::WithParamInterface<CycleCase> {
protected:
    void SetUp() override {
        DropTest::SetUp();
        const CycleCase& c = GetParam();
        dir.Write("index.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
                  "  <TreeNode Title=\"收藏\" NodeSrc=\"/fav/a.xml\"/>\n"
                  "  <TreeNode Title=\"另一个\" NodeSrc=\"/fav/b.xml\"/>\n"
                  "  <TreeNode Title=\"第三\" NodeSrc=\"/fav/d.xml\"/>\n</Tree>\n");
        dir.Write("fav/a.xml", FavDoc(c.a));
        dir.Write("fav/b.xml", FavDoc("<TreeNode Title=\"B1\" Href=\"http://e.test/b1\"/>"));
        dir.Write("fav/d.xml", FavDoc(c.d));
        // Left out when the case has no use for it; Files() then reports it as "".
        if (*c.e) dir.Write("fav/e.xml", FavDoc(c.e));
        Load("index.xml");
        // Opens the branches the cases drag from, parents first. 另一个 stays closed so that
        // IntoADocumentNotLoadedYet meets a document the view has not opened.
        Expand(Find({"收藏"}));
        Expand(Find({"第三"}));
        Expand(Find({"第三", "夹"}));
    }

    // Takes the text of every file a case can involve. A missing file gets an entry too, so two
    // snapshots have the same keys and a file that gains content shows up as a difference.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> out;
        for (const char* name : {"index.xml", "fav/a.xml", "fav/b.xml", "fav/d.xml", "fav/e.xml"}) {
            out[name] = std::filesystem::exists(dir.File(name)) ? dir.Read(name) : "";
        }
        return out;
    }
};

TEST_P(DropCycle, RefusedWhenTheTargetWouldIncludeItself) {
    const CycleCase& c = GetParam();
    // B1 can be found only once its document is loaded. A path that stops at 另一个 leaves it closed.
    if (c.target.size() > 1 && std::string(c.target[0]) == "另一个") Expand(Find({"另一个"}));
    QTreeWidgetItem* dragged = FindAlong(c.dragged);
    QTreeWidgetItem* target = FindAlong(c.target);
    ASSERT_TRUE(dragged && target);
    // Asks the view directly for its reason before anything is dragged. The events say only yes or
    // no, and a refusal for some other reason must not pass for a detected loop.
    const QString why = [&] {
        QString text;
        view.CanDrop(dragged, {target, c.place}, &text);
        return text;
    }();
    const auto before = Files();
    // The title is copied before the drag, so the item pointer is not needed once the drop may
    // have rebuilt the tree.
    const std::string title = dragged->text(0).toStdString();

    // PointFor is an argument, so the point is found before DragAndDrop sends its first event.
    EXPECT_EQ(DragAndDrop(dragged, PointFor(target, c.place)), c.into != nullptr)
        << why.toStdString();
    EXPECT_TRUE(ui.boxes.empty());
    if (!c.into) {
        // Nothing may be written on a refusal, neither the target nor the document the item came
        // from.
        EXPECT_EQ(Files(), before);
        EXPECT_TRUE(why.contains(QStringLiteral("互相包含"))) << why.toStdString();
        return;
    }
    // The opening quote keeps longer titles from matching: Title="回A" is not found in
    // Title="深处回A".
    EXPECT_NE(dir.Read(c.into).find("Title=\"" + title + "\""), std::string::npos)
        << dir.Read(c.into);
    // Moves between the fav documents leave the index untouched. at() is used because before is
    // const, and operator[] would have to be able to add a key.
    EXPECT_EQ(dir.Read("index.xml"), before.at("index.xml"));
}

// A drop is refused when following NodeSrc from the dragged item, or from anything inside it,
// leads back to the target's document. The top document counts as well: 首页 dropped into a would
// give index, a, index. In WithinItsOwnDocument the link to a is already in d, so moving it inside
// d adds no new inclusion.
INSTANTIATE_TEST_SUITE_P(
    Documents, DropCycle,
    ::testing::Values(CycleCase{"AnItemNamingAIntoB",
                                kAToB,
                                kBackToA,
                                "",
                                {"第三", "回A"},
                                {"另一个", "B1"},
                                Place::Before,
                                nullptr},
                      CycleCase{"AFolderWithAnItemNamingADeepInside",
                                kAToB,
                                kBackToA,
                                "",
                                {"第三", "夹"},
                                {"另一个", "B1"},
                                Place::After,
                                nullptr},
                      CycleCase{"AChainThroughADocumentNotShown",
                                kAToE,
                                kBackToA,
                                kEToB,
                                {"第三", "回A"},
                                {"另一个", "B1"},
                                Place::Before,
                                nullptr},
                      CycleCase{"IntoADocumentNotLoadedYet",
                                kAToB,
                                kBackToA,
                                "",
                                {"第三", "回A"},
                                {"另一个"},
                                Place::Into,
                                nullptr},
                      CycleCase{"AnItemNamingTheTopDocument",
                                kAPlain,
                                kBackToA,
                                "",
                                {"第三", "首页"},
                                {"收藏", "A1"},
                                Place::Before,
                                nullptr},
                      // What breaks no rule still moves.
                      CycleCase{"ANamedDocumentThatDoesNotLeadBack",
                                kAPlain,
                                kBackToA,
                                "",
                                {"第三", "回A"},
                                {"另一个", "B1"},
                                Place::Before,
                                "fav/b.xml"},
                      CycleCase{"AChainThatEndsElsewhere",
                                kAToE,
                                kBackToA,
                                "<TreeNode Title=\"别处\" NodeSrc=\"/fav/none.xml\"/>",
                                {"第三", "回A"},
                                {"另一个", "B1"},
                                Place::Before,
                                "fav/b.xml"},
                      CycleCase{"AnOrdinaryItemBesideTheLoop",
                                kAToB,
                                kBackToA,
                                "",
                                {"第三", "夹", "普通"},
                                {"另一个", "B1"},
                                Place::Before,
                                "fav/b.xml"},
                      CycleCase{"WithinItsOwnDocument",
                                kAToB,
                                kBackToA,
                                "",
                                {"第三", "回A"},
                                {"第三", "空夹"},
                                Place::Into,
                                "fav/d.xml"}),
    [](const auto& info) { return std::string(info.param.name); });

// Drags from elsewhere (another window, another program) are never taken.
TEST_F(EditingTest, ForeignDragsAreRefused) {
    dir.Write("fav/a.xml", FavDoc("<TreeNode Title=\"A1\"/><TreeNode Title=\"A2\"/>"));
    Load("fav/a.xml");
    QMimeData foreign;
    // The data has a tree item format and a text equal to a real title. Neither may be enough,
    // since the data was not made by this view's DragData.
    foreign.setData("application/x-vantiro-tree-item", "1:2:3");
    foreign.setText("A1");
    // The point lies on an existing row, so the refusal cannot come from there being no item under
    // it.
    const QPoint pos = view.visualItemRect(Find({"A2"})).center();
    QDragEnterEvent enter(pos, Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Asked separately from the event, so that foreign data is not turned into an item by a direct
    // lookup either.
    EXPECT_EQ(view.DraggedItem(&foreign), nullptr);
}

}  // namespace
