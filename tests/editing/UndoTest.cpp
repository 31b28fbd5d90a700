// 撤消 takes back the last delete, move or change of properties: the files
// hold again, byte for byte, what they held before, and the tree shows the
// item where it was. Edits go back newest first.

#include "EditingFixture.h"

namespace {

using namespace editingtest;

// Sets up two favourites documents, kA and kB, and checks that undo restores both files and the
// tree after an edit. The fixture writes, normalises and loads them, keeping their text as the
// baseline. Each UndoCase supplies one edit, which a single parameterised body performs, undoes
// and compares with that baseline. The tests after it cover several undos in a row, a declined
// delete and a file rewritten on disk.
const char* const kA =
    "<!-- mine -->\n<TreeNode Title=\"F\">\n  <TreeNode Title=\"x\" Href=\"http://x.example/\" "
    "Rss=\"http://x.example/rss\"/>\n  <TreeNode Title=\"y\" Href=\"http://y.example/\"><Desc "
    "Note=\"n\">old words</Desc></TreeNode>\n</TreeNode>\n<TreeNode Title=\"G\"/>";
const char* const kB =
    "<TreeNode Title=\"H\">\n  <TreeNode Title=\"z\"/>\n  <TreeNode Title=\"K\"><TreeNode "
    "Title=\"k1\"/></TreeNode>\n</TreeNode>";

class Undo : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // In the form the program writes, so that "as before" means byte for byte.
        for (const auto& [name, items] : {std::pair{"fav/a.xml", kA}, std::pair{"fav/b.xml", kB}}) {
            const std::string path = dir.Write(name, FavDoc(items));
            dom::Document doc = dom::Document::Create();
            ASSERT_TRUE(doc.Load(path));
            doc.Save(path);
        }
        // Both documents go into the same view, so a move from F to H crosses from one file to the
        // other.
        Load("fav/a.xml");
        Load("fav/b.xml");
        Expand(Find({"F"}));
        Expand(Find({"H"}));
        // Read only after the normalising save; the raw text of kA and kB need not match what the
        // program writes.
        beforeA = dir.Read("fav/a.xml");
        beforeB = dir.Read("fav/b.xml");
        // Each message replaces the one before, so status holds the latest text when a test
        // compares it.
        QObject::connect(&view, &CLeftView::statusTextRequested,
                         [this](const QString& text) { status = text; });
    }

    std::string beforeA, beforeB;
    QString status;
};

// Declared ahead because UndoCase's callback takes an UndoEach, while UndoEach in turn has
// UndoCase as its parameter type.
class UndoEach;

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The field said is the UTF-8 text expected after 已撤消：.
struct UndoCase {
    const char* name;
    std::function<void(UndoEach&)> edit;
    const char* said;
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

// The edits are free lambdas and cannot reach the fixture's protected members, so these public
// methods hand them on.
class UndoEach : public Undo, public ::testing::WithParamInterface<UndoCase> {
public:
    void Select(std::initializer_list<const char*> path) { view.setCurrentItem(Find(path)); }
    CLeftView& View() { return view; }
    QTreeWidgetItem* Item(std::initializer_list<const char*> path) { return Find(path); }
    testsupport::RecordingModalUi& Ui() { return ui; }
};

TEST_P(UndoEach, PutsTheFilesBackByteForByte) {
    GetParam().edit(*this);
    // Guards against an empty pass: an edit that did nothing would also leave both files equal to
    // the baseline. One changed file is enough, since most cases touch a single document.
    ASSERT_TRUE(dir.Read("fav/a.xml") != beforeA || dir.Read("fav/b.xml") != beforeB)
        << "the edit changed nothing";
    ASSERT_TRUE(view.CanUndo());

    view.OnUndo();
    EXPECT_EQ(dir.Read("fav/a.xml"), beforeA);
    EXPECT_EQ(dir.Read("fav/b.xml"), beforeB);
    EXPECT_EQ(Captions(Find({"F"})), QStringList({"x", "y"}));
    EXPECT_EQ(Captions(Find({"H"})), QStringList({"z", "K"}));
    EXPECT_EQ(status, QStringLiteral("已撤消：") + QString::fromUtf8(GetParam().said));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
    // One undo must use up the whole edit, even a move that changed two files.
    EXPECT_FALSE(view.CanUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UndoEach,
    ::testing::Values(
        UndoCase{"DeleteWithADescription",
                 [](UndoEach& t) {
                     t.Select({"F", "y"});
                     t.View().OnRemoveItem();
                 },
                 "删除“y”"},
        UndoCase{"DeleteAFolder",
                 [](UndoEach& t) {
                     t.Select({"H", "K"});
                     t.View().OnRemoveItem();
                 },
                 "删除“K”"},
        UndoCase{"MoveWithinADocument",
                 [](UndoEach& t) {
                     // F's order becomes y, x, so the undo has to restore the position as well as
                     // the entry.
                     ASSERT_TRUE(t.View().MoveItem(
                         t.Item({"F", "x"}), {t.Item({"F", "y"}), CLeftView::DropPlace::After}));
                 },
                 "移动“x”"},
        UndoCase{"MoveIntoAnotherDocument",
                 [](UndoEach& t) {
                     ASSERT_TRUE(t.View().MoveItem(
                         t.Item({"F", "y"}), {t.Item({"H", "z"}), CLeftView::DropPlace::Before}));
                 },
                 "移动“y”"},
        UndoCase{"PropertiesRemovedAndChanged",
                 [](UndoEach& t) {
                     t.Select({"F", "x"});
                     // A new title and description; the address removed.
                     t.Ui().dialogAnswers.push_back(Fill({"新名", "*", "", "", "说明"}));
                     // The dialog's answer must be queued before this call. The expected message
                     // names the item by its old title, x, although the edit renames it.
                     t.View().OnItemProperties();
                 },
                 "修改“x”的属性"},
        UndoCase{"PropertiesOfADescription",
                 [](UndoEach& t) {
                     t.Select({"F", "y"});
                     t.Ui().dialogAnswers.push_back(Fill({"y", "", "", "*", "new words"}));
                     t.View().OnItemProperties();
                 },
                 "修改“y”的属性"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Undo, TakesEditsBackNewestFirst) {
    view.setCurrentItem(Find({"F", "x"}));
    view.OnRemoveItem();
    // The state between the two edits, which shows that the first undo takes back the move alone.
    const std::string afterFirst = dir.Read("fav/a.xml");
    ASSERT_TRUE(view.MoveItem(Find({"F", "y"}), {Find({"G"}), CLeftView::DropPlace::After}));

    view.OnUndo();
    EXPECT_EQ(dir.Read("fav/a.xml"), afterFirst);
    EXPECT_EQ(Captions(Find({"F"})), QStringList({"y"}));
    view.OnUndo();
    EXPECT_EQ(dir.Read("fav/a.xml"), beforeA);
    EXPECT_EQ(Captions(Find({"F"})), QStringList({"x", "y"}));
    EXPECT_EQ(view.SelectedItem(), Find({"F", "x"})) << "the item put back is selected";

    // Nothing left: the status bar says so and nothing changes.
    view.OnUndo();
    EXPECT_EQ(status, QStringLiteral("没有可以撤消的操作。"));
    EXPECT_EQ(dir.Read("fav/a.xml"), beforeA);
}

// A delete answered 否 changes nothing and leaves nothing to take back.
TEST_F(Undo, ADeleteNotConfirmedIsNotRemembered) {
    view.setCurrentItem(Find({"F", "x"}));
    ui.questionAnswers.push_back(false);
    view.OnRemoveItem();
    EXPECT_FALSE(view.CanUndo());
    EXPECT_EQ(dir.Read("fav/a.xml"), beforeA);
}

// The file changed by another program after the edit: taking the edit back
// would write over that change, so it is refused and the file stays.
TEST_F(Undo, IsRefusedWhenTheFileChangedSince) {
    view.setCurrentItem(Find({"F", "x"}));
    view.OnRemoveItem();
    const std::string outside = FavDoc("<TreeNode Title=\"written elsewhere\"/>");
    // Written straight to disk after the delete, so the file no longer holds what that edit left
    // there.
    dir.Write("fav/a.xml", outside);

    view.OnUndo();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("已被其他程序修改")))
        << ui.boxes[0].text.toStdString();
    EXPECT_EQ(dir.Read("fav/a.xml"), outside);
    EXPECT_FALSE(view.CanUndo()) << "no edit of that file can be taken back any more";
}

}  // namespace
