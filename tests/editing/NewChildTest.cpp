// "存为子项" goes where the selected item's children come from: its inline
// children (also behind a description), the end of the editable local
// document its NodeSrc names, or nowhere when its children are downloaded.
// Whatever is added is there again after a restart.

#include <filesystem>

#include "EditingFixture.h"
#include "treedoc/ItemResolution.h"

namespace {

using namespace editingtest;

// Adds items in child mode to parents whose children come from different places, then checks the
// tree, the document that should have changed, and a second tree built from the files alone.
// AddChild drives the command through a queued dialog answer. CaptionsAfterRestart shares nothing
// but the disk with the first tree, so it shows that what was displayed was also saved. The
// refusal cases reuse the same items and compare file contents before and after, with a single
// message box as the only effect.
const char* const kFromDownload =
    "该项目的子项目来自下载，无法在其下新建子项目；请选择“当前位置”或“独立文件”。";

class NewChild : public EditingTest {
protected:
    // Each top-level item has a different source of children. gone.xml is named by an item but
    // never written, and the web addresses point at the local machine, so no outside network is
    // involved.
    void SetUp() override {
        EditingTest::SetUp();
        dir.Write("fav/links.xml",
                  FavDoc("<TreeNode Title=\"Described\"><Desc>说明</Desc>"
                         "<TreeNode Title=\"Old\"/></TreeNode>"
                         "<TreeNode Title=\"Folder\" NodeSrc=\"/fav/kids.xml\"/>"
                         "<TreeNode Title=\"Emptied\" NodeSrc=\"/fav/emptied.xml\"/>"
                         "<TreeNode Title=\"Feed\" Rss=\"http://127.0.0.1:9/feed\"/>"
                         "<TreeNode Title=\"Remote\" NodeSrc=\"http://127.0.0.1:9/t.xml\"/>"
                         "<TreeNode Title=\"Ordinary\" NodeSrc=\"/fav/ordinary.xml\"/>"
                         "<TreeNode Title=\"Gone\" NodeSrc=\"/fav/gone.xml\"/>"));
        dir.Write("fav/kids.xml", FavDoc("<TreeNode Title=\"Kid\"/>"));
        dir.Write("fav/emptied.xml", FavDoc(""));
        // The second argument gives this document another type than the default used for the files
        // above; that makes it the readable but not editable case.
        dir.Write("fav/ordinary.xml", FavDoc("<TreeNode Title=\"O\"/>", "other"));
        Load("fav/links.xml");
    }

    void AddChild(QTreeWidgetItem* parent, const std::string& title) {
        view.setCurrentItem(parent);
        ui.dialogAnswers.push_back(Fill(Typed{.title = title, .mode = SAVE_AS_CHILD}));
        view.OnNewItem();
    }

    // The captions under `title` once a fresh tree has loaded the document
    // and expanded that item, as the next start would.
    QStringList CaptionsAfterRestart(const char* title) {
        // A separate recorder keeps boxes from the second tree out of the counts the tests check
        // on ui.
        testsupport::RecordingModalUi otherUi;
        CLeftView restarted(otherUi);
        EXPECT_TRUE(restarted.LoadTreeDocument(dir.File("fav/links.xml"), nullptr));
        for (int i = 0; i < restarted.topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = restarted.topLevelItem(i);
            if (item->text(0) != QString::fromUtf8(title)) continue;
            restarted.ExpandItem(item);
            // Runs work queued by the expansion, so the captions are not read while a placeholder
            // may still be there.
            QApplication::processEvents();
            EXPECT_TRUE(otherUi.boxes.empty());
            return Captions(item);
        }
        // The function returns a value, so a fatal ASSERT cannot be used; the failure is recorded
        // and an empty list returned.
        ADD_FAILURE() << "no item " << title;
        return {};
    }
};

TEST_F(NewChild, BehindADescriptionGoesAfterTheInlineChildrenAndShowsAfterARestart) {
    AddChild(Find({"Described"}), "New");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Captions(Find({"Described"})), QStringList({"Old", "New"}));
    const dom::Node saved = SavedNode("fav/links.xml", {"Described"});
    // The description stays the first child and the new element follows the last inline item, not
    // the Desc.
    EXPECT_EQ(ChildNames(saved), std::vector<std::string>({"Desc", "TreeNode", "TreeNode"}));
    EXPECT_EQ(treedoc::GetNodeDescription(saved), "说明");
    EXPECT_EQ(CaptionsAfterRestart("Described"), QStringList({"Old", "New"}));
}

TEST_F(NewChild, OfAFolderNotOpenedYetGoesToTheEndOfItsDocument) {
    QTreeWidgetItem* folder = Find({"Folder"});
    AddChild(folder, "New");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Titles(TreeNodes(Saved("fav/kids.xml").DocumentElement())),
              std::vector<std::string>({"Kid", "New"}));
    // The item in links.xml only refers to kids.xml; a child written here as well would be a
    // second source for the same branch.
    EXPECT_TRUE(ChildNames(SavedNode("fav/links.xml", {"Folder"})).empty());
    // The branch shows it when it loads the document, once.
    EXPECT_EQ(Captions(folder), QStringList({"正在加载中..."}));
    Expand(folder);
    EXPECT_EQ(Captions(folder), QStringList({"Kid", "New"}));
    EXPECT_EQ(CaptionsAfterRestart("Folder"), QStringList({"Kid", "New"}));
}

TEST_F(NewChild, OfAnOpenFolderChangesTheDocumentItsItemsShow) {
    QTreeWidgetItem* folder = Find({"Folder"});
    Expand(folder);
    // The branch already holds nodes of a loaded kids.xml, and the command has to change that same
    // document. With a second copy, deleting Kid below would save the old one, which never had
    // New, and the file would end up empty instead of holding New.
    AddChild(folder, "New");
    EXPECT_EQ(Captions(folder), QStringList({"Kid", "New"}));
    // One document in memory: deleting the old item keeps the new one.
    view.setCurrentItem(Find({"Folder", "Kid"}));
    view.OnRemoveItem();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Titles(TreeNodes(Saved("fav/kids.xml").DocumentElement())),
              std::vector<std::string>({"New"}));
    EXPECT_EQ(CaptionsAfterRestart("Folder"), QStringList({"New"}));
}

TEST_F(NewChild, FillsASeparateDocumentWhoseLastItemWasDeleted) {
    QTreeWidgetItem* emptied = Find({"Emptied"});
    Expand(emptied);
    // An opened branch without items has no placeholder left, so the first add starts from zero
    // children and the second must go behind it.
    ASSERT_EQ(emptied->childCount(), 0);
    AddChild(emptied, "One");
    AddChild(emptied, "Two");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Captions(emptied), QStringList({"One", "Two"}));
    EXPECT_EQ(Titles(TreeNodes(Saved("fav/emptied.xml").DocumentElement())),
              std::vector<std::string>({"One", "Two"}));
    EXPECT_EQ(CaptionsAfterRestart("Emptied"), QStringList({"One", "Two"}));
}

struct RefusedCase {
    const char* name;
    const char* parent;
    const char* message;  // the start of the box's text
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// NewChild already brings in the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class NewChildRefused : public NewChild, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(NewChildRefused, SaysWhyAndChangesNothing) {
    const RefusedCase& c = GetParam();
    const std::string links = dir.Read("fav/links.xml");
    const std::string ordinary = dir.Read("fav/ordinary.xml");
    QTreeWidgetItem* parent = Find({c.parent});
    // Counted before the command, so a placeholder, if the item has one, is included on both sides
    // of the comparison.
    const int children = parent->childCount();
    AddChild(parent, "New");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Vantiro");
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QString::fromUtf8(c.message)))
        << ui.boxes[0].text.toStdString();
    EXPECT_EQ(dir.Read("fav/links.xml"), links);
    EXPECT_EQ(dir.Read("fav/ordinary.xml"), ordinary);
    // Adding under an item whose document is missing must not create that document.
    EXPECT_FALSE(std::filesystem::exists(dir.File("fav/gone.xml")));
    EXPECT_EQ(parent->childCount(), children);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewChildRefused,
    ::testing::Values(RefusedCase{"ChildrenFromAFeed", "Feed", kFromDownload},
                      RefusedCase{"ChildrenFromTheWeb", "Remote", kFromDownload},
                      RefusedCase{"DocumentNotEditable", "Ordinary",
                                  "该项目的子项目所在的文档不可编辑"},
                      RefusedCase{"DocumentMissing", "Gone", "无法读取该项目的子项目所在的文档"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
