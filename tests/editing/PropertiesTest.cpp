// The properties command: what the dialog shows, and how each text is written
// back onto the item's element and saved.

#include <filesystem>
#include <map>

#include "EditingFixture.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TitleText.h"

namespace {

using namespace editingtest;

// Compared in full with the one message box of the Parent test, so the wording here and the
// command's own text have to change together.
const char* const kNotStored = "该项目含有子项目，无法为它保存描述；其余属性已保存。";

// Sets the given boxes (1000 to 1004) to the given texts, optionally clicks a
// storage button, then OK.
testsupport::RecordingModalUi::DialogAnswer Edit(std::map<int, std::string> boxes, int radio = 0) {
    // Boxes and radio are captured by value because the answer runs later, when the command opens
    // its dialog; by then the arguments of Edit are gone. The map hands the boxes out in ascending
    // id order, so a title (1000) is typed before any other box, whatever order a test lists them
    // in.
    return [boxes, radio](QDialog& d) {
        for (const auto& [id, text] : boxes) {
            const QString value = QString::fromStdString(text);
            // The description is the one multi-line box and needs its own widget class; the others
            // are line edits. Widgets are found by object name, built from the id: 1001 gives
            // "edit1001". An id therefore has to belong to a box that the dialog really has, as
            // the pointer is used at once.
            if (id == 1004) {
                d.findChild<QPlainTextEdit*>("edit1004")->setPlainText(value);
            } else {
                d.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id))->setText(value);
            }
        }
        // Clicked after the texts are typed, so whatever the button puts into a box comes last. 0
        // stands for no click, which leaves the storage choice as the dialog opened with it.
        if (radio) d.findChild<QRadioButton*>(QStringLiteral("radio%1").arg(radio))->click();
        d.findChild<QPushButton*>("button1")->click();
        // Reports the result the dialog set for itself when button1 was clicked, not a fixed
        // Accepted, so a refused OK would reach the command as a refusal.
        return d.result();
    };
}

// Base for the tests that share one favourites document. Each test edits an item through EditItem,
// then compares the view's element, the file read again with SavedItem, or both.
class Properties : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // Four starting states: Item has every attribute the dialog edits plus two it does not
        // show, Bare has a title and nothing else, Described already has a Desc with attributes,
        // and Parent has a child item. Item has to stay first, because PropertyTexts reads it back
        // by position.
        dir.Write("fav/links.xml",
                  FavDoc("<TreeNode Title=\"Item\" Href=\"http://item.example/\" "
                         "NodeSrc=\"/fav/sub.xml\" Rss=\"http://127.0.0.1:9/rss\" Date=\"昨天\" "
                         "Img=\"fav\"/>"
                         "<TreeNode Title=\"Bare\"/>"
                         "<TreeNode Title=\"Described\">"
                         "<Desc Title=\"newest\" Href=\"http://newest.example/\">旧描述</Desc>"
                         "</TreeNode>"
                         "<TreeNode Title=\"Parent\" Href=\"http://parent.example/\">"
                         "<TreeNode Title=\"Kid\"/></TreeNode>"));
        Load("fav/links.xml");
    }

    // Queues the answer before running the command, because the dialog takes it while
    // OnItemProperties is still running; the checks may follow as soon as this returns. A title
    // that is not found stops here, before an answer is queued that no dialog would take. The
    // fatal assertion leaves this helper only, and the calling test goes on.
    void EditItem(const char* title, testsupport::RecordingModalUi::DialogAnswer answer) {
        view.setCurrentItem(Find({title}));
        ASSERT_NE(view.currentItem(), nullptr) << title;
        ui.dialogAnswers.push_back(std::move(answer));
        view.OnItemProperties();
    }

    // Looks in the saved file, by the title as saved: after a rename the new title has to be
    // passed, as in SavedItem("Renamed").
    dom::Node SavedItem(const char* title) { return SavedNode("fav/links.xml", {title}); }
};

// ---------------------------------------------------------------------------
// Each property: "*", an emptied box, a new text.

enum class Expect { Removed, Unchanged, Set };

// One text typed into one box. The attribute is the one that box is stored in, and the remaining
// boxes stay as the dialog filled them.
struct PropertyCase {
    const char* name;
    int box;
    const char* attribute;
    // With Expect::Set this is also the expected value, compared exactly, so blanks have to
    // survive: " *" is stored with its leading blank.
    std::string typed;
    Expect expect;
};

// Found by GoogleTest through argument-dependent lookup; a failing case is then reported by its
// name instead of a dump of the struct's bytes.
void PrintTo(const PropertyCase& c, std::ostream* os) { *os << c.name; }

class PropertyTexts : public Properties, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(PropertyTexts, AreWrittenByTheStarAndEmptyRules) {
    const PropertyCase& c = GetParam();
    // Has to be read ahead of the edit, since the Unchanged cases compare with it afterwards.
    const std::string before = CLeftView::ItemNode(Find({"Item"})).GetAttribute(c.attribute);
    EditItem("Item", Edit({{c.box, c.typed}}));
    EXPECT_TRUE(ui.boxes.empty());

    // Taken by position and not by title, because two of the cases change the title itself.
    const dom::Node saved = TreeNodes(Saved("fav/links.xml").DocumentElement()).at(0);
    // The same checks run on the element the view holds and on the one parsed from the file, so a
    // change made in memory but not saved fails, and so does the reverse.
    for (const dom::Node& node : {CLeftView::ItemNode(view.topLevelItem(0)), saved}) {
        switch (c.expect) {
            case Expect::Removed:
                EXPECT_FALSE(node.HasAttribute(c.attribute));
                break;
            case Expect::Unchanged:
                EXPECT_EQ(node.GetAttribute(c.attribute), before);
                break;
            case Expect::Set:
                EXPECT_EQ(node.GetAttribute(c.attribute), c.typed);
                break;
        }
        // What the dialog does not show is left alone.
        EXPECT_EQ(node.GetAttribute("Date"), "昨天");
        EXPECT_EQ(node.GetAttribute("Img"), "fav");
        // Setting an attribute must keep its place: a Title that was removed and added again would
        // end up behind Date and Img.
        EXPECT_EQ(node.AttributeNames().front(), "Title");
    }
}

// A lone star removes Href, NodeSrc or Rss, and an empty box keeps the old value. The star counts
// only as the whole text: "**" and " *" are stored as typed. For the title a star is ordinary
// text, so TitleStarIsATitle expects Set. The address with an ampersand also checks that escaping
// on save and parsing on load cancel out.
INSTANTIATE_TEST_SUITE_P(
    Rules, PropertyTexts,
    ::testing::Values(
        PropertyCase{"HrefStarRemoves", 1001, "Href", "*", Expect::Removed},
        PropertyCase{"HrefEmptyKeeps", 1001, "Href", "", Expect::Unchanged},
        PropertyCase{"HrefNewText", 1001, "Href", "http://new.example/?a=1&b=2", Expect::Set},
        PropertyCase{"HrefTwoStarsIsText", 1001, "Href", "**", Expect::Set},
        PropertyCase{"HrefStarWithBlankIsText", 1001, "Href", " *", Expect::Set},
        PropertyCase{"NodeSrcStarRemoves", 1002, "NodeSrc", "*", Expect::Removed},
        PropertyCase{"NodeSrcEmptyKeeps", 1002, "NodeSrc", "", Expect::Unchanged},
        PropertyCase{"NodeSrcAsTyped", 1002, "NodeSrc", "其他/文件 名.xml", Expect::Set},
        PropertyCase{"RssStarRemoves", 1003, "Rss", "*", Expect::Removed},
        PropertyCase{"RssEmptyKeeps", 1003, "Rss", "", Expect::Unchanged},
        PropertyCase{"RssNewText", 1003, "Rss", "http://127.0.0.1:9/other", Expect::Set},
        PropertyCase{"TitleStarIsATitle", 1000, "Title", "*", Expect::Set},
        PropertyCase{"TitleNewText", 1000, "Title", "新 标题", Expect::Set}),
    [](const auto& info) { return std::string(info.param.name); });

// Removing what is not there must neither fail nor leave an empty attribute behind; the full list
// of names, just Title, proves both for three boxes at once.
TEST_F(Properties, StarOnAnAbsentAttributeChangesNothing) {
    EditItem("Bare", Edit({{1001, "*"}, {1002, "*"}, {1003, "*"}}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(SavedItem("Bare").AttributeNames(), std::vector<std::string>({"Title"}));
}

// NodeSrc is removed in the same edit so that the item is resolved through its Rss. The copy is
// then looked for under rss by title: "Renamed" gives rss/Renamed.xml. No such file is needed
// here, as only the path is compared.
TEST_F(Properties, TitleChangeShowsAtOnceAndMovesTheCopyItIsLookedFor) {
    EditItem("Item", Edit({{1000, "Renamed"}, {1002, "*"}}));
    QTreeWidgetItem* item = view.currentItem();
    EXPECT_EQ(item->text(0), "Renamed");
    EXPECT_EQ(SavedItem("Renamed").GetAttribute("Href"), "http://item.example/");
    EXPECT_EQ(CLeftView::AsTreeItem(item)->Image(), IMG_FAV) << "only the text follows";
    EXPECT_EQ(item->childCount(), 1) << "the placeholder stays until the branch is loaded again";
    std::string source, localFile, feedUrl;
    treedoc::ResolveItem(CLeftView::ItemNode(item), source, localFile, feedUrl);
    EXPECT_EQ(localFile, dir.File("rss/Renamed.xml"));
}

// ---------------------------------------------------------------------------
// The description.

TEST_F(Properties, DescriptionOnAChildlessItemBecomesItsOnlyChild) {
    // Bare has no Desc, so one has to be created. The line break in the text checks that a
    // description of several lines comes back whole after saving and parsing.
    EditItem("Bare", Edit({{1004, "新的\n描述"}}));
    const dom::Node saved = SavedItem("Bare");
    EXPECT_EQ(ChildNames(saved), std::vector<std::string>({"Desc"}));
    EXPECT_EQ(saved.FirstChild().Text(), "新的\n描述");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Properties, DescriptionReplacesTheTextOfAFirstDescAndKeepsItsAttributes) {
    QString shown;
    // Reads the box before typing into it, then hands over to an ordinary Edit answer, which is
    // built and called on the spot. Capturing shown by reference works because EditItem runs the
    // answer before it returns.
    EditItem("Described", [&](QDialog& d) {
        shown = d.findChild<QPlainTextEdit*>("edit1004")->toPlainText();
        return Edit({{1004, "新描述"}})(d);
    });
    EXPECT_EQ(shown, QString::fromUtf8("旧描述"));
    const dom::Node saved = SavedItem("Described");
    EXPECT_EQ(ChildNames(saved), std::vector<std::string>({"Desc"}));
    EXPECT_EQ(saved.FirstChild().Text(), "新描述");
    // The text is replaced inside the existing element. A command that swapped in a fresh Desc
    // would pass the text check above and lose these two attributes.
    EXPECT_EQ(saved.FirstChild().GetAttribute("Title"), "newest");
    EXPECT_EQ(saved.FirstChild().GetAttribute("Href"), "http://newest.example/");
}

// The star rule of the attributes does not hold for a description. The two edits build on each
// other: the empty box leaves 旧描述 in place, then "*" replaces it as plain text.
TEST_F(Properties, DescriptionStarIsStoredAndEmptyKeepsTheOldOne) {
    EditItem("Described", Edit({{1004, ""}}));
    EXPECT_EQ(SavedItem("Described").FirstChild().Text(), "旧描述");
    EditItem("Described", Edit({{1004, "*"}}));
    EXPECT_EQ(SavedItem("Described").FirstChild().Text(), "*");
}

// One edit with two outcomes: the title is saved while the description is turned down with a
// message. Since ChildNames still gives a single TreeNode, no Desc was slipped in beside Kid.
TEST_F(Properties, DescriptionForAnItemWithChildItemsIsNotStoredAndSaysSo) {
    EditItem("Parent", Edit({{1000, "Parent renamed"}, {1004, "说明"}}));
    // Fatal on purpose: the next line reads boxes[0], which exists only if exactly this one
    // message was shown.
    ASSERT_EQ(Messages(), std::vector<QString>({QString::fromUtf8(kNotStored)}));
    EXPECT_EQ(ui.boxes[0].caption, "Vantiro");
    const dom::Node saved = SavedItem("Parent renamed");
    ASSERT_TRUE(saved) << "the other properties are saved";
    EXPECT_EQ(ChildNames(saved), std::vector<std::string>({"TreeNode"}));
    EXPECT_EQ(Titles(TreeNodes(saved)), std::vector<std::string>({"Kid"}));
    EXPECT_EQ(view.currentItem()->text(0), "Parent renamed");
}

// ---------------------------------------------------------------------------
// What the command leaves alone.

TEST_F(Properties, StorageButtonsMoveNothing) {
    const QStringList before = TopCaptions();
    // No text is typed, so any difference in the file would come from the click on 1006 alone.
    EditItem("Bare", Edit({}, 1006));
    EXPECT_EQ(SavedItem("Bare").AttributeNames(), std::vector<std::string>({"Title"}));
    // The separate-file button proposes a name in the box, and what the box
    // shows is stored; but no file is made and the item stays where it is.
    EditItem("Bare", Edit({}, 1007));
    EXPECT_EQ(TopCaptions(), before);
    EXPECT_TRUE(ChildNames(SavedItem("Bare")).empty());
    // The proposed name is made of the folder links.xml lies in and the item's title: fav and Bare
    // give /fav/Bare.xml.
    EXPECT_EQ(SavedItem("Bare").GetAttribute("NodeSrc"), "/fav/Bare.xml");
    EXPECT_FALSE(std::filesystem::exists(dir.File("fav/Bare.xml")));
    EXPECT_EQ(Find({"Bare"})->childCount(), 0);
}

// Only the saved attribute changes. The item keeps the page image and gets no placeholder child,
// although it now has a feed address.
TEST_F(Properties, NewFeedOnAPlainItemChangesNeitherImageNorPlaceholder) {
    EditItem("Bare", Edit({{1003, "http://127.0.0.1:9/feed"}}));
    QTreeWidgetItem* bare = Find({"Bare"});
    EXPECT_EQ(CLeftView::AsTreeItem(bare)->Image(), IMG_PAGE);
    EXPECT_EQ(bare->childCount(), 0);
    EXPECT_EQ(SavedItem("Bare").GetAttribute("Rss"), "http://127.0.0.1:9/feed");
}

TEST_F(Properties, DialogShowsTheItemAsItIs) {
    std::map<int, QString> shown;
    QString caption;
    // Each flag starts as the opposite of what is expected below, so the test fails if the answer
    // is never run or does not reach the widgets.
    bool asChildEnabled = true, fileEnabled = false, okEnabled = false;
    EditItem("Item", [&](QDialog& d) {
        for (int id : {1000, 1001, 1002, 1003}) {
            shown[id] = d.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id))->text();
        }
        caption = d.windowTitle();
        asChildEnabled = d.findChild<QRadioButton*>("radio1006")->isEnabled();
        fileEnabled = d.findChild<QLineEdit*>("edit1002")->isEnabled();
        okEnabled = d.findChild<QPushButton*>("button1")->isEnabled();
        // Closes the dialog as cancelled without a click, so this test looks at the boxes and
        // writes nothing.
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(shown[1000], "Item");
    EXPECT_EQ(shown[1001], "http://item.example/");
    EXPECT_EQ(shown[1002], "/fav/sub.xml");
    EXPECT_EQ(shown[1003], "http://127.0.0.1:9/rss");
    EXPECT_EQ(caption, QString::fromStdString("file://" + dir.File("fav/links.xml")));
    EXPECT_FALSE(asChildEnabled);
    EXPECT_TRUE(fileEnabled);
    EXPECT_TRUE(okEnabled);
}

TEST_F(Properties, ItemOfAFeedDocumentIsOnlyShown) {
    // The ampersand in BaseURL is escaped in the file; the window title is expected to show the
    // decoded address, not the raw XML text.
    dir.Write("rss/feed.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?><Tree Type=\"rss\" "
              "BaseURL=\"http://127.0.0.1:9/rss?a=1&amp;b=2\"><TreeNode Title=\"Entry\" "
              "Href=\"http://e.example/\"><Desc>正文</Desc></TreeNode></Tree>");
    Load("rss/feed.xml");
    // Read after the load, so the comparison at the end covers the command and not anything that
    // loading may have done.
    const std::string before = dir.Read("rss/feed.xml");
    QString caption;
    bool okEnabled = true;
    EditItem("Entry", [&](QDialog& d) {
        caption = d.windowTitle();
        okEnabled = d.findChild<QPushButton*>("button1")->isEnabled();
        d.findChild<QLineEdit*>("edit1000")->setText("changed");
        // Qt ignores click() on a disabled button, so the dialog stays open here and the click on
        // button2 is what closes it. The title typed before must then appear neither in the tree
        // nor in the file.
        d.findChild<QPushButton*>("button1")->click();
        d.findChild<QPushButton*>("button2")->click();
        return d.result();
    });
    EXPECT_EQ(caption, "http://127.0.0.1:9/rss?a=1&b=2");
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(Find({"Entry"})->text(0), "Entry");
    EXPECT_EQ(dir.Read("rss/feed.xml"), before);
    EXPECT_TRUE(ui.boxes.empty());
}

// The star would remove Href if it were applied, so the check on the live element shows that
// typing alone changes nothing before OK. The file is compared as a whole.
TEST_F(Properties, CancelChangesNothing) {
    const std::string before = dir.Read("fav/links.xml");
    EditItem("Item", [](QDialog& d) {
        d.findChild<QLineEdit*>("edit1001")->setText("*");
        d.findChild<QPushButton*>("button2")->click();
        return d.result();
    });
    EXPECT_EQ(dir.Read("fav/links.xml"), before);
    EXPECT_TRUE(CLeftView::ItemNode(Find({"Item"})).HasAttribute("Href"));
}

// No answer is queued, because no dialog may open. Both ways of having no real item are tried in a
// row, and dialogRuns covers them together.
TEST_F(Properties, NothingSelectedOrAPlaceholderOpensNothing) {
    view.setCurrentItem(nullptr);
    view.OnItemProperties();
    view.setCurrentItem(ShownPlaceholder(Find({"Item"})));
    view.OnItemProperties();
    EXPECT_EQ(ui.dialogRuns, 0);
    EXPECT_TRUE(ui.boxes.empty());
}

// The answer empties the branch while the dialog is still open and then presses OK, so the command
// comes back to an item that is gone. It must notice this before writing and say so once. The
// compared file is fav/sub.xml, since Child belongs to that document and not to links.xml.
TEST_F(Properties, ItemRemovedWhileTheDialogIsOpenIsNotWritten) {
    dir.Write("fav/sub.xml", FavDoc("<TreeNode Title=\"Child\"/>"));
    LoadUnder("fav/sub.xml", Find({"Item"}));
    const std::string before = dir.Read("fav/sub.xml");
    view.setCurrentItem(Find({"Item", "Child"}));
    ui.dialogAnswers.push_back([this](QDialog& d) {
        view.DeleteAllChildren(Find({"Item"}));
        return Edit({{1000, "Changed"}})(d);
    });
    view.OnItemProperties();
    EXPECT_EQ(dir.Read("fav/sub.xml"), before);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8("该项目已从树中移除，修改未保存。"));
}

TEST_F(Properties, ChangesSurviveARestart) {
    EditItem("Item", Edit({{1000, "标题二"}, {1001, "*"}, {1004, "描述"}}));
    // The second view has its own UI recorder and loads from disk, so it can only show what was
    // really saved: a new title, a removed Href and a description on an item that had none.
    testsupport::RecordingModalUi otherUi;
    CLeftView restarted(otherUi);
    ASSERT_TRUE(restarted.LoadTreeDocument(dir.File("fav/links.xml"), nullptr));
    QTreeWidgetItem* first = restarted.topLevelItem(0);
    EXPECT_EQ(first->text(0), QString::fromUtf8("标题二"));
    const dom::Node node = CLeftView::ItemNode(first);
    EXPECT_FALSE(node.HasAttribute("Href"));
    EXPECT_EQ(CLeftView::GetNodeDescription(node), "描述");
}

}  // namespace

// ---------------------------------------------------------------------------
// OK without typing gives every property back exactly as the item had it,
// whatever the widgets would make of the text.

struct UntouchedCase {
    const char* name;
    std::string attributes;  // of the one item, as written in the file
    std::string desc;        // content of its Desc, as written; none when empty
};

// Prints the name alone; the texts of one case run to 100000 characters and would bury a failure
// message.
void PrintTo(const UntouchedCase& c, std::ostream* os) { *os << c.name; }

// Each case writes its own document, so this builds on EditingTest and not on Properties. The
// names of editingtest are still visible here because the using directive above sits in an unnamed
// namespace, whose names reach the enclosing scope.
class UntouchedProperties : public EditingTest,
                            public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(UntouchedProperties, ComeBackExactlyAsTheItemHadThem) {
    const UntouchedCase& c = GetParam();
    const std::string desc = c.desc.empty() ? "" : "<Desc>" + c.desc + "</Desc>";
    dir.Write("fav/one.xml", FavDoc("<TreeNode " + c.attributes + ">" + desc + "</TreeNode>"));
    Load("fav/one.xml");
    // The expected values are parsed from the file and not taken from the case's text, so
    // character references and XML line-end rules have been applied to both sides of the
    // comparison.
    const dom::Document before = Saved("fav/one.xml");
    const dom::Node original = TreeNodes(before.DocumentElement()).at(0);

    view.setCurrentItem(view.topLevelItem(0));
    ui.dialogAnswers.push_back([](QDialog& d) {
        d.findChild<QPushButton*>("button1")->click();
        return d.result();
    });
    view.OnItemProperties();
    EXPECT_TRUE(ui.boxes.empty());

    const dom::Node saved = TreeNodes(Saved("fav/one.xml").DocumentElement()).at(0);
    for (const char* attribute : {"Title", "Href", "NodeSrc", "Rss"}) {
        EXPECT_EQ(saved.GetAttribute(attribute), original.GetAttribute(attribute)) << attribute;
        // Checked beside the value to tell an attribute that was absent from one that was written
        // back empty.
        EXPECT_EQ(saved.HasAttribute(attribute), original.HasAttribute(attribute)) << attribute;
    }
    EXPECT_EQ(treedoc::GetNodeDescription(saved), treedoc::GetNodeDescription(original));
    // The caption shows the title as every caption does: line breaks as spaces.
    EXPECT_EQ(view.topLevelItem(0)->text(0).toStdString(),
              treedoc::CleanTitle(original.GetAttribute("Title")));
}

// The parentheses matter: with braces, the count and the character would be taken as a list of two
// characters.
std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Each case holds text that Qt's widgets do not give back as it was. A QLineEdit holds 32767
// characters by default, so even 33000 would be cut; line breaks and tabs do not suit a single
// line; and QPlainTextEdit returns a no-break space as a blank and a paragraph separator as a line
// break. Writing back the box's text unconditionally would fail here.
INSTANTIATE_TEST_SUITE_P(
    Texts, UntouchedProperties,
    ::testing::Values(
        UntouchedCase{"ValuesLongerThanALineEditHolds",
                      "Title=\"" + Repeat('t', 33000) + "\" Href=\"http://127.0.0.1:9/" +
                          Repeat('h', 40000) + "\" NodeSrc=\"/fav/" + Repeat('n', 33000) +
                          ".xml\" Rss=\"http://127.0.0.1:9/" + Repeat('r', 70000) + "\"",
                      Repeat('d', 100000)},
        UntouchedCase{"LineBreaksAndTabsInAttributes",
                      "Title=\"上&#10;下\" Href=\"http://127.0.0.1:9/a&#9;b\"", ""},
        UntouchedCase{"DescriptionLineEndsAndSpecialSpaces", "Title=\"描述\"",
                      "一&#13;\n二\xC2\xA0三&#x2029;四&#13;五"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A new title takes the item's downloaded copy with it.

struct CopyRenameCase {
    const char* name;
    std::string item;     // the one item of fav/one.xml, titled "Old"
    const char* oldCopy;  // its copy, relative to the data folder
    const char* newCopy;  // where the copy of "New" is looked for
    std::map<int, std::string> typed;
    bool takenBefore;  // a file already has the new name
    // True when the file at oldCopy is expected at newCopy afterwards. When false, it has to stay
    // where it was with its content unchanged.
    bool moves;
};

void PrintTo(const CopyRenameCase& c, std::ostream* os) { *os << c.name; }

class CopyFollowsTheTitle : public EditingTest,
                            public ::testing::WithParamInterface<CopyRenameCase> {};

TEST_P(CopyFollowsTheTitle, OnlyWhenTheCopyIsTheItemsAndTheNameIsFree) {
    const CopyRenameCase& c = GetParam();
    dir.Write("fav/one.xml", FavDoc(c.item));
    // The two contents differ so that the checks can tell which file lies at the new name: the
    // moved copy, or the one that was there before.
    const std::string copy = "<Tree Type=\"rss\"><TreeNode Title=\"entry\"/></Tree>";
    const std::string other = "<Tree Type=\"rss\"><TreeNode Title=\"someone else's\"/></Tree>";
    dir.Write(c.oldCopy, copy);
    if (c.takenBefore) dir.Write(c.newCopy, other);
    Load("fav/one.xml");
    QTreeWidgetItem* item = view.topLevelItem(0);
    std::vector<std::string> statusTexts;
    // Connected after the load and before the command, so the list holds the texts of the command
    // and none from loading.
    QObject::connect(&view, &CLeftView::statusTextRequested,
                     [&](const QString& text) { statusTexts.push_back(text.toStdString()); });

    view.setCurrentItem(item);
    ui.dialogAnswers.push_back(Edit(c.typed));
    view.OnItemProperties();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(item->text(0), "New");

    std::string source, localFile, feedUrl;
    // Resolved again from the edited element, which shows where the item now looks for its copy.
    // After a move that must be the new path, with the copy still counted as fresh.
    const int status = treedoc::ResolveItem(CLeftView::ItemNode(item), source, localFile, feedUrl);
    if (c.moves) {
        EXPECT_FALSE(std::filesystem::exists(dir.File(c.oldCopy)));
        EXPECT_EQ(dir.Read(c.newCopy), copy);
        EXPECT_EQ(localFile, dir.File(c.newCopy));
        EXPECT_EQ(status, treedoc::RESOLVE_FRESH);
        EXPECT_TRUE(statusTexts.empty());
    } else {
        EXPECT_EQ(dir.Read(c.oldCopy), copy);
        // When the name was free, an empty read stands for no file there: nothing was moved or
        // copied. When it was taken, the other file must not be overwritten.
        EXPECT_EQ(dir.Read(c.newCopy), c.takenBefore ? other : "");
    }
    if (c.takenBefore) {
        ASSERT_EQ(statusTexts.size(), 1u);
        // The text has to name the copy that was left behind, by its full path.
        EXPECT_NE(statusTexts[0].find(dir.File(c.oldCopy)), std::string::npos) << statusTexts[0];
    }
    EXPECT_EQ(SavedNode("fav/one.xml", {"New"}).GetAttribute("Title"), "New");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFollowsTheTitle,
    ::testing::Values(
        CopyRenameCase{"FeedCopy",
                       "<TreeNode Title=\"Old\" Rss=\"http://127.0.0.1:9/f\"/>",
                       "rss/Old.xml",
                       "rss/New.xml",
                       {{1000, "New"}},
                       false,
                       true},
        CopyRenameCase{"WebDocumentCopy",
                       "<TreeNode Title=\"Old\" NodeSrc=\"http://127.0.0.1:9/t.xml\"/>",
                       "url/Old.xml",
                       "url/New.xml",
                       {{1000, "New"}},
                       false,
                       true},
        CopyRenameCase{"NewNameTaken",
                       "<TreeNode Title=\"Old\" Rss=\"http://127.0.0.1:9/f\"/>",
                       "rss/Old.xml",
                       "rss/New.xml",
                       {{1000, "New"}},
                       true,
                       false},
        CopyRenameCase{"FeedChangedToo",
                       "<TreeNode Title=\"Old\" Rss=\"http://127.0.0.1:9/f\"/>",
                       "rss/Old.xml",
                       "rss/New.xml",
                       {{1000, "New"}, {1003, "http://127.0.0.1:9/other"}},
                       false,
                       false},
        CopyRenameCase{
            "CopyNamedByItsNodeSrc",
            "<TreeNode Title=\"Old\" Rss=\"http://127.0.0.1:9/f\" NodeSrc=\"/fav/kept.xml\"/>",
            "fav/kept.xml",
            "fav/New.xml",
            {{1000, "New"}},
            false,
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// The headline record names the copy by its full path; it follows the copy.
TEST_F(EditingTest, RecordedCopyPathFollowsTheRenamedCopy) {
    dir.Write("rss/Old.xml", "<Tree Type=\"rss\"/>");
    // The Desc holds the copy's full path in the test folder, so the document has to be put
    // together at run time.
    dir.Write("fav/one.xml",
              FavDoc("<TreeNode Title=\"Old\" Rss=\"http://127.0.0.1:9/f\"><Desc Title=\"头条\" "
                     "NodeSrc=\"" +
                     dir.File("rss/Old.xml") + "\">正文</Desc></TreeNode>"));
    Load("fav/one.xml");
    view.setCurrentItem(view.topLevelItem(0));
    ui.dialogAnswers.push_back(Edit({{1000, "New"}}));
    view.OnItemProperties();
    const dom::Node desc = SavedNode("fav/one.xml", {"New"}).FirstChild();
    // Only the path inside the record changes, from rss/Old.xml to rss/New.xml; the headline and
    // its text have to come through the rename untouched.
    EXPECT_EQ(desc.GetAttribute("NodeSrc"), dir.File("rss/New.xml"));
    EXPECT_EQ(desc.GetAttribute("Title"), "头条");
    EXPECT_EQ(desc.Text(), "正文");
    EXPECT_TRUE(std::filesystem::exists(dir.File("rss/New.xml")));
}
