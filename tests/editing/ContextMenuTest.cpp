// The tree items' context menu: which entries each kind of document offers,
// what a right click selects, and the copied item's lifecycle as the menu shows it.

#include "EditingFixture.h"
#include "editing/ItemContextMenu.h"

namespace {

using namespace editingtest;

// Drives a real tree view with right clicks and reads back the popup menu that comes up, comparing
// it with lists of command numbers in which 0 stands for a separator. The parameterized tests load
// a small document, click one spot and check the selection as well as the menu. The copied-item
// tests go on to run commands, either from the open menu or directly on the view, and look at the
// tree, the copied item and the saved file. Reading a menu also closes it, so a test has to
// right-click again before it can choose an entry.
const std::vector<int> kAllEntries = {32775, 32799, 32800, 0, 32798, 32777, 32792, 32840, 0, 32784};
// The full list without 32798, the paste entry; both separators stay where they were.
const std::vector<int> kAllButPaste = {32775, 32799, 32800, 0, 32777, 32792, 32840, 0, 32784};
// New, cut, paste and delete are gone, which leaves copy (32799) alone before the first separator.
// The list is the same whether or not an item has been copied.
const std::vector<int> kReadOnlyEntries = {32799, 0, 32792, 32840, 0, 32784};

// The attribute text goes in directly after "<Tree", so it has to bring its own leading space. An
// empty string gives a root without a Type attribute, while " Type=\"\"" gives one whose Type is
// present but empty; the cases below try both.
std::string DocWithType(const char* typeAttribute) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree") + typeAttribute +
           ">\n<TreeNode Title=\"A\" Href=\"http://a.example/\"/>\n"
           "<TreeNode Title=\"B\" Href=\"http://b.example/\"/>\n</Tree>\n";
}

struct MenuCase {
    const char* name;
    const char* typeAttribute;  // as written on the Tree root
    // When set, item B is copied before the right click on A.
    bool copied;
    std::vector<int> expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuEntries : public EditingTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuEntries, DependOnTheDocumentTypeAndTheCopiedItem) {
    const MenuCase& c = GetParam();
    dir.Write("docs/d.xml", DocWithType(c.typeAttribute));
    Load("docs/d.xml");
    if (c.copied) {
        // B is copied and left current while the click goes to A, so the last check also shows
        // that the right click moved the current item.
        view.setCurrentItem(Find({"B"}));
        view.OnCopyItem();
    }
    RightClickLabel(Find({"A"}));
    // Comparing whole vectors covers the order and the separators too, not just which entries are
    // present.
    EXPECT_EQ(OpenMenuCommands(), c.expected);
    EXPECT_EQ(view.currentItem(), Find({"A"}));
}

// Only "fav" and "hot" give the editing entries, and only there does a copied item change the
// menu. "Fav" gets the read-only list, so the type is compared with regard to case.
INSTANTIATE_TEST_SUITE_P(
    ByDocument, MenuEntries,
    ::testing::Values(MenuCase{"FavouritesCopied", " Type=\"fav\"", true, kAllEntries},
                      MenuCase{"Favourites", " Type=\"fav\"", false, kAllButPaste},
                      MenuCase{"HotListCopied", " Type=\"hot\"", true, kAllEntries},
                      MenuCase{"HotList", " Type=\"hot\"", false, kAllButPaste},
                      MenuCase{"FeedDocumentCopied", " Type=\"rss\"", true, kReadOnlyEntries},
                      MenuCase{"FeedDocument", " Type=\"rss\"", false, kReadOnlyEntries},
                      MenuCase{"RemoteCopyCopied", " Type=\"url\"", true, kReadOnlyEntries},
                      MenuCase{"OrdinaryCopied", "", true, kReadOnlyEntries},
                      MenuCase{"Ordinary", "", false, kReadOnlyEntries},
                      MenuCase{"TypeInOtherCase", " Type=\"Fav\"", true, kReadOnlyEntries},
                      MenuCase{"EmptyType", " Type=\"\"", true, kReadOnlyEntries}),
    [](const auto& info) { return std::string(info.param.name); });

// B is copied first so that the paste text is in the list too. Separators add no text, so the ten
// positions of the full menu give eight strings here.
TEST_F(EditingTest, MenuEntriesCarryTheirTexts) {
    dir.Write("fav/a.xml", DocWithType(" Type=\"fav\""));
    Load("fav/a.xml");
    view.setCurrentItem(Find({"B"}));
    view.OnCopyItem();
    RightClickLabel(Find({"A"}));
    QStringList texts;
    OpenMenuCommands(&texts);
    EXPECT_EQ(texts, QStringList({"新建项目(&N)", "复制项目(&C)", "剪切项目(&T)", "粘贴项目(&H)",
                                  "删除项目(&D)", "刷新(&R)", "订阅(&B)...", "属性(&P)"}));
}

TEST(ItemContextMenuBuilder, KeepsBothSeparatorsEvenWhenEntriesAroundThemGo) {
    // The builder is called without a view or a document, and the unique_ptr deletes the menu when
    // the test ends.
    std::unique_ptr<QMenu> menu(editing::BuildItemContextMenu(false, false, nullptr));
    std::vector<int> commands;
    for (QAction* action : menu->actions()) {
        commands.push_back(action->isSeparator() ? 0 : action->data().toInt());
    }
    EXPECT_EQ(commands, kReadOnlyEntries);
    // QMenu collapses neighbouring separators on screen by default, yet they stay in its action
    // list. The comparison above could not notice that, so the property is checked by itself.
    EXPECT_FALSE(menu->separatorsCollapsible());
}

// ---------------------------------------------------------------------------
// What a right click selects, and when it shows the menu.

enum class Spot { Label, Icon, Indent, Button, RightOfLabel, BelowLastItem, PlaceholderLabel };

struct ClickCase {
    const char* name;
    Spot spot;
    const char* expectSelected;  // caption, or null for no selection
    // Whether a context menu must be up after the click.
    bool menu;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class RightClick : public EditingTest, public ::testing::WithParamInterface<ClickCase> {};

// Each case picks a point for its spot, sends the right click there and then checks the current
// item, the selection and the popup. The leaf has no children; the folder names a document in
// NodeSrc and so has a placeholder child to open.
TEST_P(RightClick, SelectsWhatIsUnderTheCursorAndOpensTheMenuOnlyOnALabel) {
    const ClickCase& c = GetParam();
    dir.Write("fav/a.xml", FavDoc("<TreeNode Title=\"Leaf\" Href=\"http://a.example/\"/>"
                                  "<TreeNode Title=\"Folder\" NodeSrc=\"/fav/sub.xml\"/>"));
    Load("fav/a.xml");
    QTreeWidgetItem* leaf = Find({"Leaf"});
    QTreeWidgetItem* folder = Find({"Folder"});
    // Something else is selected before the click.
    view.setCurrentItem(c.spot == Spot::BelowLastItem ? leaf : folder);

    QPoint point;
    switch (c.spot) {
        case Spot::Label:
            point = PointOn(leaf, TreeHitPart::Label);
            break;
        case Spot::Icon:
            point = PointOn(leaf, TreeHitPart::Icon);
            break;
        case Spot::Indent:
            point = PointOn(leaf, TreeHitPart::Indent);
            break;
        // This case needs the folder, because a childless leaf has no expand button to hit.
        case Spot::Button:
            point = PointOn(folder, TreeHitPart::Button);
            break;
        case Spot::RightOfLabel:
            point = PointOn(leaf, TreeHitPart::RightOfLabel);
            break;
        case Spot::BelowLastItem: {
            const QRect last = view.visualItemRect(folder);
            point = QPoint(last.left() + 20, last.bottom() + 30);
            // Guards the case itself: if a row were under this point, the checks below would be
            // about a click on an item.
            ASSERT_EQ(view.HitTest(point).item, nullptr);
            break;
        }
        case Spot::PlaceholderLabel:
            // Its branch counts as loaded, so expanding only shows the placeholder.
            CLeftView::AsTreeItem(folder)->SetExpandedOnce(true);
            // PointOn expands the folder to bring the placeholder into view. The flag set above
            // keeps that from loading /fav/sub.xml, a file this test never writes.
            point = PointOn(folder->child(0), TreeHitPart::Label);
            view.setCurrentItem(leaf);
            break;
    }
    view.OnItemRightClick(point);

    if (c.expectSelected) {
        ASSERT_NE(view.currentItem(), nullptr);
        EXPECT_EQ(view.currentItem()->text(0), QString::fromUtf8(c.expectSelected));
        EXPECT_TRUE(view.currentItem()->isSelected());
    } else {
        // Qt keeps the current item and the selection separately, so a click on empty space has to
        // be seen to clear both.
        EXPECT_EQ(view.currentItem(), nullptr);
        EXPECT_TRUE(view.selectedItems().isEmpty());
    }
    EXPECT_EQ(MenuIsUp(), c.menu);
    // Called for its side effect: it closes a menu that is up, so none is left open for the next
    // case, and it does nothing when there is none.
    OpenMenuCommands();
    EXPECT_TRUE(ui.boxes.empty());
}

// The placeholder is the one label that gets selected without a menu.
INSTANTIATE_TEST_SUITE_P(
    Rules, RightClick,
    ::testing::Values(ClickCase{"OnLabel", Spot::Label, "Leaf", true},
                      ClickCase{"OnIcon", Spot::Icon, "Leaf", false},
                      ClickCase{"OnIndentation", Spot::Indent, "Leaf", false},
                      ClickCase{"OnButton", Spot::Button, "Folder", false},
                      ClickCase{"RightOfLabel", Spot::RightOfLabel, "Leaf", false},
                      ClickCase{"BelowTheLastItem", Spot::BelowLastItem, nullptr, false},
                      ClickCase{"OnPlaceholder", Spot::PlaceholderLabel, "正在加载中...", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Choosing from the menu runs the command; the paste entry follows the copy.

class CopiedItemLifecycle : public EditingTest {
protected:
    // Builds Top with the children Mid and Other, and Leaf inside Mid. Top has to be expanded
    // before Mid, since a branch's items are loaded on first expansion and Find would return null
    // for Mid until then.
    void SetUp() override {
        EditingTest::SetUp();
        dir.Write("fav/a.xml",
                  FavDoc("<TreeNode Title=\"Top\">"
                         "<TreeNode Title=\"Mid\"><TreeNode Title=\"Leaf\" Href=\"http://l/\"/>"
                         "</TreeNode><TreeNode Title=\"Other\" Href=\"http://o/\"/></TreeNode>"));
        Load("fav/a.xml");
        Expand(Find({"Top"}));
        Expand(Find({"Top", "Mid"}));
    }

    // Leaves the menu closed and `item` current, so a caller that wants to paste must right-click
    // again.
    bool PasteOfferedOn(QTreeWidgetItem* item) {
        RightClickLabel(item);
        const std::vector<int> commands = OpenMenuCommands();
        return std::find(commands.begin(), commands.end(), 32798) != commands.end();
    }

    // Counts in the file on disk, so it shows what was saved and not just what the tree displays.
    // It takes the first top-level node, which must exist.
    size_t SavedTopChildren() {
        return TreeNodes(TreeNodes(Saved("fav/a.xml").DocumentElement())[0]).size();
    }
};

TEST_F(CopiedItemLifecycle, CopyFromTheMenuOffersOnePaste) {
    QTreeWidgetItem* leaf = Find({"Top", "Mid", "Leaf"});
    RightClickLabel(leaf);
    ASSERT_TRUE(ChooseFromMenu(32799));
    EXPECT_EQ(view.CopiedItem(), leaf);

    QTreeWidgetItem* other = Find({"Top", "Other"});
    ASSERT_TRUE(PasteOfferedOn(other));
    RightClickLabel(other);
    ASSERT_TRUE(ChooseFromMenu(32798));
    // The pasted Leaf lands directly before Other, the item that was clicked.
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"Mid", "Leaf", "Other"}));
    // One paste uses up the copy, so the next menu no longer offers the entry.
    EXPECT_EQ(view.CopiedItem(), nullptr);
    EXPECT_FALSE(PasteOfferedOn(other));
    EXPECT_EQ(Find({"Top", "Mid", "Leaf"}), leaf) << "a paste never moves the copied item";
}

// The same current item is copied and then deleted.
TEST_F(CopiedItemLifecycle, DeletingTheCopiedItemWithdrawsThePaste) {
    QTreeWidgetItem* other = Find({"Top", "Other"});
    view.setCurrentItem(other);
    view.OnCopyItem();
    view.OnRemoveItem();
    EXPECT_EQ(view.CopiedItem(), nullptr);
    EXPECT_FALSE(PasteOfferedOn(Find({"Top", "Mid"})));
}

// Leaf goes away as part of Mid without being deleted by name, so the view has to drop its pointer
// to the copied item for whole subtrees as well.
TEST_F(CopiedItemLifecycle, DeletingAnAncestorOfTheCopiedItemWithdrawsThePaste) {
    view.setCurrentItem(Find({"Top", "Mid", "Leaf"}));
    view.OnCopyItem();
    view.setCurrentItem(Find({"Top", "Mid"}));
    view.OnRemoveItem();
    ASSERT_EQ(Find({"Top", "Mid"}), nullptr);
    EXPECT_EQ(view.CopiedItem(), nullptr);
    QTreeWidgetItem* other = Find({"Top", "Other"});
    EXPECT_FALSE(PasteOfferedOn(other));
    view.setCurrentItem(other);
    // Bypasses the menu, to show that the command itself does nothing once the copy is gone, and
    // not only that its entry is hidden.
    view.OnPasteItem();
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"Other"}));
    EXPECT_EQ(SavedTopChildren(), 1u);
}

TEST_F(CopiedItemLifecycle, ReloadingTheBranchOfTheCopiedItemWithdrawsThePaste) {
    view.setCurrentItem(Find({"Top", "Mid", "Leaf"}));
    view.OnCopyItem();
    // A refresh deletes a branch's items before loading it again.
    view.DeleteAllChildren(Find({"Top"}));
    EXPECT_EQ(view.CopiedItem(), nullptr);
    view.setCurrentItem(Find({"Top"}));
    view.OnPasteItem();
    // A paste goes in beside the current item, so a leftover copy would show up here next to Top.
    EXPECT_EQ(TopCaptions(), QStringList({"Top"}));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(CopiedItemLifecycle, PasteWithNothingCopiedDoesNothingSilently) {
    const std::string before = dir.Read("fav/a.xml");
    view.setCurrentItem(Find({"Top", "Other"}));
    view.OnPasteItem();
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"Mid", "Other"}));
    // The full text is compared, so even a save that kept the same items but changed the
    // formatting would fail.
    EXPECT_EQ(dir.Read("fav/a.xml"), before);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(CopiedItemLifecycle, PropertiesFromTheMenuOpensTheDialogOnThatItem) {
    QTreeWidgetItem* other = Find({"Top", "Other"});
    QString shownTitle;
    // The answer is queued before the menu is used, because ChooseFromMenu processes events and
    // the dialog runs inside that call. It reads the title field while the dialog exists and
    // returns Rejected, so nothing is applied.
    ui.dialogAnswers.push_back([&](QDialog& d) {
        shownTitle = d.findChild<QLineEdit*>("edit1000")->text();
        return int(QDialog::Rejected);
    });
    RightClickLabel(other);
    ASSERT_TRUE(ChooseFromMenu(32784));
    EXPECT_EQ(ui.dialogRuns, 1);
    EXPECT_EQ(shownTitle, "Other");
}

}  // namespace
