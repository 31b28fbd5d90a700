// Delete asks first, through the modal seam: 是 deletes and saves, 否 leaves
// tree and file as they were. A folder's question says how many items go
// with it.

#include "EditingFixture.h"

namespace {

using namespace editingtest;

// Deletes one item from a favourites file and compares the recorded question, the captions in the
// tree and the titles on disk with what the answer calls for. The file is loaded as the branch of
// an item in an index document, so the items to delete are not at the top level, where deletion is
// not offered. Folder holds x, y and, inside y, z.
const char* const kItems =
    "<TreeNode Title=\"A\" Href=\"http://a.example/\"/>\n"
    "<TreeNode Title=\"Folder\"><TreeNode Title=\"x\"/><TreeNode Title=\"y\">"
    "<TreeNode Title=\"z\"/></TreeNode></TreeNode>\n"
    "<TreeNode Title=\"B\" Href=\"http://b.example/\"/>";

struct DeleteCase {
    const char* name;
    const char* title;
    bool answer;
    const char* question;
    std::vector<std::string> titlesAfter;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteConfirmation : public EditingTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteConfirmation, AsksAndActsOnTheAnswer) {
    const DeleteCase& c = GetParam();
    dir.Write("fav/a.xml", FavDoc(kItems));
    QTreeWidgetItem* top = nullptr;
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree><TreeNode "
              "Title=\"Fav\" NodeSrc=\"/fav/a.xml\"/></Tree>\n");
    Load("index.xml");
    top = view.topLevelItem(0);
    // The first expansion loads fav/a.xml under the item.
    Expand(top);
    const std::string before = dir.Read("fav/a.xml");

    view.setCurrentItem(Find({"Fav", c.title}));
    // Queued beforehand, because the question is asked and answered inside OnRemoveItem.
    ui.questionAnswers.push_back(c.answer);
    view.OnRemoveItem();

    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].text.toStdString(), c.question);
    EXPECT_EQ(ui.questions[0].caption, ui::kAppName);
    EXPECT_TRUE(ui.boxes.empty());
    // An empty path makes SavedNode return the Tree root, so these are the file's top-level
    // titles.
    EXPECT_EQ(Titles(TreeNodes(SavedNode("fav/a.xml", {}))), c.titlesAfter);
    QStringList shown;
    for (int i = 0; i < top->childCount(); ++i) shown << top->child(i)->text(0);
    QStringList expected;
    for (const std::string& t : c.titlesAfter) expected << QString::fromStdString(t);
    EXPECT_EQ(shown, expected);
    // After a refusal the file must be unchanged byte for byte; equal titles alone would not rule
    // out a rewrite.
    if (!c.answer) {
        EXPECT_EQ(dir.Read("fav/a.xml"), before);
    }
}

// The folder's count takes in every level below it: x, y and the nested z make 3.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeleteConfirmation,
    ::testing::Values(
        DeleteCase{"ItemYes", "A", true, "确定删除“A”吗？", {"Folder", "B"}},
        DeleteCase{"ItemNo", "A", false, "确定删除“A”吗？", {"A", "Folder", "B"}},
        DeleteCase{
            "FolderYes", "Folder", true, "确定删除“Folder”及其中的 3 个项目吗？", {"A", "B"}},
        DeleteCase{"FolderNo",
                   "Folder",
                   false,
                   "确定删除“Folder”及其中的 3 个项目吗？",
                   {"A", "Folder", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What cannot be deleted is not asked about.
TEST_F(EditingTest, NothingIsAskedWhereNothingCanBeDeleted) {
    // Loaded without an index document this time, which puts A at the top level.
    dir.Write("fav/a.xml", FavDoc(kItems));
    Load("fav/a.xml");
    view.setCurrentItem(Find({"A"}));  // a top-level item
    view.OnRemoveItem();
    view.clearSelection();
    view.OnRemoveItem();  // nothing selected
    EXPECT_TRUE(ui.questions.empty());
}

}  // namespace
