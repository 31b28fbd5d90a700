// The new-item command: where the new item goes in the tree and in the saved
// file, what the file holds, and the separate favourites file of mode 3.

#include <sys/stat.h>

#include <filesystem>

#include "EditingFixture.h"
#include "treedoc/ItemResolution.h"

namespace {

using namespace editingtest;
using Path = std::vector<const char*>;

// Runs the new-item command with scripted dialog answers and compares the tree with the XML read
// back from disk. The NewItem fixture loads a document with an opened folder Top and a leaf Plain;
// a test selects an item, then RunNew queues the answer and runs the command, in that order.
// Parameterised suites cover the storage modes, the refusals, and the separate file of mode 3,
// which may be created, already exist, fail or not be wanted. SeparateFileFailure starts from the
// bare EditingTest instead, because it needs a directory that has no fav folder yet.
const char* const kInvalid = "您当前选择的是一个无效类别，请重新选择!";
const char* const kCreateFailed = "创建文件失败，请检查路径和文件名有否有效";

// Two levels in one document allow an insert before a first child, between siblings, under a leaf
// and at the top level. Captions are unique because tests find items by title.
const std::string kLinks = FavDoc(
    "<TreeNode Title=\"Top\">"
    "<TreeNode Title=\"First\" Href=\"http://first.example/\"/>"
    "<TreeNode Title=\"Second\" Href=\"http://second.example/\"/>"
    "</TreeNode>"
    "<TreeNode Title=\"Plain\" Href=\"http://plain.example/\"/>");

class NewItem : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        dir.Write("fav/links.xml", kLinks);
        Load("fav/links.xml");
        // Replaces the placeholder under Top with First and Second, so that paths such as Top,
        // Second can be found and selected.
        Expand(Find({"Top"}));
    }

    QTreeWidgetItem* FindPath(const Path& path) const { return FindAlong(path); }

    // Loads the file afresh on each call and walks down one title at a time. An empty path gives
    // the root element, and a title that is not found gives a null node, which callers test before
    // use. The inner loop does not stop at a match, so with duplicate titles the last one counts.
    dom::Node SavedAt(const Path& path) {
        dom::Node at = Saved("fav/links.xml").DocumentElement();
        for (const char* title : path) {
            dom::Node next;
            for (const dom::Node& n : TreeNodes(at)) {
                if (n.GetAttribute(treedoc::kAttrTitle) == title) next = n;
            }
            if (!next) return {};
            at = next;
        }
        return at;
    }

    void RunNew(const Typed& typed) {
        ui.dialogAnswers.push_back(Fill(typed));
        view.OnNewItem();
    }
};

// ---------------------------------------------------------------------------
// The three storage modes, with and without a description.

struct ModeCase {
    const char* name;
    Path select;
    Typed typed;
    Path parent;  // where the new item is expected, in the tree and in the file
    // Captions of all children of the parent, in order. The same list is compared with the titles
    // in the file, so it covers both.
    QStringList captionsAfter;
    int image;
    std::vector<std::string> attributes;  // of the saved element, in order
    bool placeholder;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class NewItemModes : public NewItem, public ::testing::WithParamInterface<ModeCase> {};

// Every case types the title New, so the created item is found by adding that title to the parent
// path.
TEST_P(NewItemModes, PutTheItemInTheTreeAndTheSavedFile) {
    const ModeCase& c = GetParam();
    QTreeWidgetItem* selected = FindPath(c.select);
    ASSERT_NE(selected, nullptr);
    view.setCurrentItem(selected);
    RunNew(c.typed);

    // The streamed part is evaluated only when the check fails, that is when there is at least one
    // message, so index 0 is valid there.
    EXPECT_TRUE(ui.boxes.empty()) << Messages()[0].toStdString();
    EXPECT_EQ(view.currentItem(), selected) << "the selection stays";
    // For the top-level cases the path is empty, and the lookup must still return an item whose
    // children are the top-level items.
    QTreeWidgetItem* parent = FindPath(c.parent);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(Captions(parent), c.captionsAfter);

    // Builds the path in a lambda called on the spot: parent Top becomes Top, New, and an empty
    // parent becomes just New.
    QTreeWidgetItem* created = FindPath([&] {
        Path p = c.parent;
        p.push_back("New");
        return p;
    }());
    ASSERT_NE(created, nullptr);
    CTreeItem* item = CLeftView::AsTreeItem(created);
    EXPECT_EQ(item->Image(), c.image);
    // The selected image is the open folder in all modes, even for items whose normal image is a
    // page.
    EXPECT_EQ(item->SelectedImage(), IMG_FOLDER_OPEN);
    EXPECT_FALSE(created->isExpanded());
    // A placeholder is a lone child that holds no node. The count is tested first, so child(0) is
    // not touched on an item without children.
    EXPECT_EQ(created->childCount() == 1 && !CLeftView::ItemNode(created->child(0)), c.placeholder);

    // The file on disk, read back as XML.
    std::vector<std::string> savedTitles;
    for (const QString& caption : c.captionsAfter) savedTitles.push_back(caption.toStdString());
    EXPECT_EQ(Titles(TreeNodes(SavedAt(c.parent))), savedTitles);
    Path newPath = c.parent;
    newPath.push_back("New");
    const dom::Node saved = SavedAt(newPath);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.AttributeNames(), c.attributes);
    // Also holds for cases without an address: their attribute list has no Href, and the lookup
    // must then give an empty string.
    EXPECT_EQ(saved.GetAttribute("Href"), c.typed.href);
    if (c.typed.desc.empty()) {
        // An empty description must leave no Desc element behind, not an empty one.
        EXPECT_TRUE(ChildNames(saved).empty());
    } else {
        EXPECT_EQ(ChildNames(saved), std::vector<std::string>({"Desc"}));
        // The text contains a line break, an ampersand and angle brackets, so this fails if
        // escaping on save or reading back changes any of them.
        EXPECT_EQ(saved.FirstChild().Text(), c.typed.desc);
        EXPECT_TRUE(saved.FirstChild().AttributeNames().empty());
    }
    // The tree item holds the very node that was saved.
    EXPECT_EQ(CLeftView::ItemNode(created).OwnerDocument().Url(),
              "file://" + dir.File("fav/links.xml"));
}

// Leaves the mode at its default, which the AtPosition cases rely on to insert before the selected
// item.
const Typed kNew{.title = "New", .href = "http://new.example/"};
// Takes its argument by value, as InMode does, so the shared kNew stays unchanged and the two
// calls can be nested.
Typed WithDesc(Typed t) {
    t.desc = "第一行\n第二行 & <标记>";
    return t;
}
Typed InMode(Typed t, int mode) {
    t.mode = mode;
    return t;
}
const std::vector<std::string> kTitleHref = {"Title", "Href"};

// In position mode the item goes before the selection: with Second selected, Top ends up as First,
// New, Second. In child mode it goes to the end: with Top selected, the result is First, Second,
// New. Mode 3 places the item as position mode does. The image follows the mode and not the
// attributes: AllFourAttributesInOrder has a NodeSrc and a feed but keeps the page image, while
// child and file modes give a folder.
INSTANTIATE_TEST_SUITE_P(
    Modes, NewItemModes,
    ::testing::Values(
        ModeCase{"AtPosition",
                 {"Top", "Second"},
                 kNew,
                 {"Top"},
                 {"First", "New", "Second"},
                 IMG_PAGE,
                 kTitleHref,
                 false},
        ModeCase{"AtPositionWithDescription",
                 {"Top", "Second"},
                 WithDesc(kNew),
                 {"Top"},
                 {"First", "New", "Second"},
                 IMG_PAGE,
                 kTitleHref,
                 false},
        ModeCase{"AtPositionBeforeAFirstChild",
                 {"Top", "First"},
                 kNew,
                 {"Top"},
                 {"New", "First", "Second"},
                 IMG_PAGE,
                 kTitleHref,
                 false},
        ModeCase{"AtPositionAtTheTopLevel",
                 {"Plain"},
                 kNew,
                 {},
                 {"Top", "New", "Plain"},
                 IMG_PAGE,
                 kTitleHref,
                 false},
        ModeCase{"AtPositionBeforeTheFirstTopLevelItem",
                 {"Top"},
                 kNew,
                 {},
                 {"New", "Top", "Plain"},
                 IMG_PAGE,
                 kTitleHref,
                 false},
        ModeCase{"AsChild",
                 {"Top", "Second"},
                 InMode(kNew, SAVE_AS_CHILD),
                 {"Top", "Second"},
                 {"New"},
                 IMG_FOLDER,
                 kTitleHref,
                 false},
        ModeCase{"AsChildWithDescription",
                 {"Top", "Second"},
                 InMode(WithDesc(kNew), SAVE_AS_CHILD),
                 {"Top", "Second"},
                 {"New"},
                 IMG_FOLDER,
                 kTitleHref,
                 false},
        ModeCase{"AsChildOfALoadedFolder",
                 {"Top"},
                 InMode(kNew, SAVE_AS_CHILD),
                 {"Top"},
                 {"First", "Second", "New"},
                 IMG_FOLDER,
                 kTitleHref,
                 false},
        ModeCase{"AllFourAttributesInOrder",
                 {"Plain"},
                 Typed{.title = "New",
                       .href = "http://new.example/",
                       .fileName = "/fav/never-created.xml",
                       .rss = "http://127.0.0.1:9/feed"},
                 {},
                 {"Top", "New", "Plain"},
                 IMG_PAGE,
                 {"Title", "Href", "NodeSrc", "Rss"},
                 true},
        ModeCase{"AsFile",
                 {"Top", "Second"},
                 Typed{.title = "New", .mode = SAVE_AS_FILE, .keepProposal = true},
                 {"Top"},
                 {"First", "New", "Second"},
                 IMG_FOLDER,
                 {"Title", "NodeSrc"},
                 true},
        ModeCase{"AsFileWithDescription",
                 {"Top", "Second"},
                 Typed{.title = "New", .desc = "关于", .mode = SAVE_AS_FILE, .keepProposal = true},
                 {"Top"},
                 {"First", "New", "Second"},
                 IMG_FOLDER,
                 {"Title", "NodeSrc"},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewItem, FileNameLeftInTheDisabledBoxIsStillWrittenButNoFileIsMade) {
    view.setCurrentItem(Find({"Plain"}));
    Typed typed{.title = "New", .fileName = "/fav/left.xml"};
    typed.mode = SAVE_AS_CHILD;
    RunNew(typed);
    // In child mode the typed name still becomes NodeSrc, so the new item refers to a document
    // that does not exist.
    EXPECT_EQ(SavedNode("fav/links.xml", {"Plain", "New"}).GetAttribute("NodeSrc"),
              "/fav/left.xml");
    EXPECT_FALSE(std::filesystem::exists(dir.File("fav/left.xml")));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(NewItem, TwoChildrenOfALeafKeepTheirOrder) {
    view.setCurrentItem(Find({"Plain"}));
    RunNew(InMode(Typed{.title = "One"}, SAVE_AS_CHILD));
    // The selection stays on Plain after the first run, so the second one adds to the same parent
    // without selecting it again.
    RunNew(InMode(Typed{.title = "Two"}, SAVE_AS_CHILD));
    EXPECT_EQ(Captions(Find({"Plain"})), QStringList({"One", "Two"}));
    EXPECT_EQ(Titles(TreeNodes(SavedNode("fav/links.xml", {"Plain"}))),
              std::vector<std::string>({"One", "Two"}));
}

TEST_F(NewItem, ChildOfAFolderNotLoadedYetAppearsOnceWithItsSiblings) {
    dir.Write("fav/more.xml",
              FavDoc("<TreeNode Title=\"Closed\"><TreeNode Title=\"Inside\"/></TreeNode>"));
    // Loading a second document adds its items to the same tree, behind Top and Plain.
    Load("fav/more.xml");
    QTreeWidgetItem* closed = Find({"Closed"});
    ASSERT_EQ(Captions(closed), QStringList({"正在加载中..."}));
    view.setCurrentItem(closed);
    RunNew(InMode(Typed{.title = "New"}, SAVE_AS_CHILD));
    // The add has to replace the placeholder with the children from the document. Merely appending
    // an item would leave the loading caption in front of New and could show New twice once the
    // folder is opened.
    EXPECT_EQ(Captions(closed), QStringList({"Inside", "New"}));
    EXPECT_EQ(CLeftView::AsTreeItem(Find({"Closed", "New"}))->Image(), IMG_FOLDER);
    EXPECT_FALSE(closed->isExpanded());
    // Opening it later shows the same children, each once.
    closed->setExpanded(true);
    QApplication::processEvents();
    EXPECT_EQ(Captions(closed), QStringList({"Inside", "New"}));
    EXPECT_EQ(Titles(TreeNodes(SavedNode("fav/more.xml", {"Closed"}))),
              std::vector<std::string>({"Inside", "New"}));
}

TEST_F(NewItem, SurvivesARestart) {
    view.setCurrentItem(Find({"Top", "Second"}));
    RunNew(WithDesc(kNew));
    testsupport::RecordingModalUi otherUi;
    CLeftView restarted(otherUi);
    ASSERT_TRUE(restarted.LoadTreeDocument(dir.File("fav/links.xml"), nullptr));
    QTreeWidgetItem* top = restarted.topLevelItem(0);
    // Opens Top by hand: the placeholder from the fresh load is removed first, since it would
    // otherwise stand before First, and then the items are built from the inline nodes.
    restarted.DeleteFirstChild(top);
    restarted.InsertNodeItems(CLeftView::ItemNode(top).FirstChild(), top);
    EXPECT_EQ(Captions(top), QStringList({"First", "New", "Second"}));
    // Index 1 is the new item, between First and Second.
    EXPECT_EQ(CLeftView::GetNodeDescription(CLeftView::ItemNode(top->child(1))),
              WithDesc(kNew).desc);
}

// ---------------------------------------------------------------------------
// When the command refuses, nothing changes.

class NewItemRefusals;

// Holds only a reference to the fixture in its function type, so the forward declaration is
// enough; the fixture itself needs this struct complete as its parameter.
struct RefusalCase {
    const char* name;
    std::function<void(NewItemRefusals&)> select;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The case lambdas live outside the class and cannot reach the protected members of the fixture,
// so these public wrappers expose just what they need.
class NewItemRefusals : public NewItem, public ::testing::WithParamInterface<RefusalCase> {
public:
    void Select(QTreeWidgetItem* item) { view.setCurrentItem(item); }
    QTreeWidgetItem* Item(std::initializer_list<const char*> path) { return Find(path); }
    QTreeWidgetItem* TopLevel(int index) { return view.topLevelItem(index); }
    QTreeWidgetItem* PlaceholderOf(QTreeWidgetItem* item) { return ShownPlaceholder(item); }
    void WriteAndLoad(const std::string& relative, const std::string& content) {
        dir.Write(relative, content);
        Load(relative);
    }
};

TEST_P(NewItemRefusals, ShowTheInvalidCategoryMessageBeforeAnyDialog) {
    const std::string before = dir.Read("fav/links.xml");
    GetParam().select(*this);
    // Queued although no dialog is expected: if the command did open one, it would be answered and
    // show up as a run count of 1.
    ui.dialogAnswers.push_back(Fill(kNew));
    view.OnNewItem();
    EXPECT_EQ(ui.dialogRuns, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Vantiro");
    EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8(kInvalid));
    EXPECT_EQ(dir.Read("fav/links.xml"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, NewItemRefusals,
    ::testing::Values(
        RefusalCase{"NothingSelected", [](NewItemRefusals& t) { t.Select(nullptr); }},
        RefusalCase{"PlaceholderSelected",
                    [](NewItemRefusals& t) {
                        // A second copy of the document: its Top still has its placeholder.
                        t.WriteAndLoad("fav/again.xml", kLinks);
                        // The first copy supplies indexes 0 (Top) and 1 (Plain), so index 2 is Top
                        // of the second copy, which has not been expanded.
                        t.Select(t.PlaceholderOf(t.TopLevel(2)));
                    }},
        RefusalCase{"ItemOfAnOrdinaryDocument",
                    [](NewItemRefusals& t) {
                        // The root element has no Type, so the item belongs to an ordinary
                        // document. That its NodeSrc names a favourites file does not help,
                        // because the new item would have to be written into index.xml itself.
                        t.WriteAndLoad("index.xml",
                                       "<Tree><TreeNode Title=\"Root\" NodeSrc=\"/fav/links.xml\"/>"
                                       "</Tree>");
                        t.Select(t.Item({"Root"}));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewItem, CancelledDialogChangesNothing) {
    const std::string before = dir.Read("fav/links.xml");
    view.setCurrentItem(Find({"Top", "Second"}));
    ui.dialogAnswers.push_back([](QDialog& d) {
        // A title is typed before cancelling, so the test also shows that entered text is dropped.
        d.findChild<QLineEdit*>("edit1000")->setText("New");
        d.findChild<QPushButton*>("button2")->click();
        return d.result();
    });
    view.OnNewItem();
    EXPECT_EQ(ui.dialogRuns, 1);
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"First", "Second"}));
    EXPECT_EQ(dir.Read("fav/links.xml"), before);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(NewItem, DialogOpensAsANewItemOverTheDocument) {
    view.setCurrentItem(Find({"Top", "Second"}));
    QString caption;
    bool okEnabled = false;
    // The values are taken while the dialog is open and before anything is typed, so the OK button
    // must be enabled even with an untouched title. The casts depend on the command opening a
    // CDlgTreePro.
    ui.dialogAnswers.push_back([&](QDialog& d) {
        caption = d.windowTitle();
        okEnabled = d.findChild<QPushButton*>("button1")->isEnabled();
        EXPECT_EQ(static_cast<CDlgTreePro&>(d).m_strDocType, "fav");
        EXPECT_EQ(static_cast<CDlgTreePro&>(d).m_strDocLocation,
                  "file://" + dir.File("fav/links.xml"));
        // Closes the dialog without a button click; the rejected result keeps the command from
        // adding an item.
        return int(QDialog::Rejected);
    });
    view.OnNewItem();
    EXPECT_EQ(caption, QString::fromUtf8("新建一个项目"));
    EXPECT_TRUE(okEnabled);
}

TEST_F(NewItem, ItemRemovedWhileTheDialogIsOpenIsNotUsed) {
    const std::string before = dir.Read("fav/links.xml");
    view.setCurrentItem(Find({"Top", "Second"}));
    ui.dialogAnswers.push_back([this](QDialog& d) {
        // What a refresh or a finished download may do meanwhile.
        view.DeleteAllChildren(Find({"Top"}));
        // The dialog is still confirmed with OK, so the command must notice afterwards that the
        // item it started from is gone, instead of inserting next to a deleted one.
        return Fill(kNew)(d);
    });
    view.OnNewItem();
    EXPECT_EQ(Captions(Find({"Top"})), QStringList());
    // Taking items out of the tree does not delete them from the document, so the file must still
    // hold First and Second.
    EXPECT_EQ(dir.Read("fav/links.xml"), before);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8("该项目已从树中移除，修改未保存。"));
}

// ---------------------------------------------------------------------------
// Mode 3: the separate favourites file.

TEST_F(NewItem, SeparateFileIsMadeFromTheFavouritesTemplate) {
    view.setCurrentItem(Find({"Top", "Second"}));
    // keepProposal leaves the file name the dialog derives from the title: Links becomes
    // /fav/Links.xml.
    RunNew(Typed{.title = "Links", .mode = SAVE_AS_FILE, .keepProposal = true});
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(SavedNode("fav/links.xml", {"Top", "Links"}).GetAttribute("NodeSrc"),
              "/fav/Links.xml");

    const std::string text = dir.Read("fav/Links.xml");
    // Searching backwards from position 0 can match only at the very start, so this requires the
    // XML declaration to come first.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\" ?>"),
              std::string::npos)
        << text;
    const dom::Node root = Saved("fav/Links.xml").DocumentElement();
    EXPECT_EQ(root.Name(), "Tree");
    EXPECT_EQ(root.GetAttribute("Type"), "fav");
    EXPECT_EQ(Titles(TreeNodes(root)), std::vector<std::string>({"新建收藏夹"}));

    // The new item's children come from that file.
    QTreeWidgetItem* links = Find({"Top", "Links"});
    std::string source, localFile, feedUrl;
    // Fills source with the location that the load below uses; a local result means no download is
    // needed.
    ASSERT_EQ(treedoc::ResolveItem(CLeftView::ItemNode(links), source, localFile, feedUrl),
              treedoc::RESOLVE_LOCAL);
    // The placeholder has to go before the load, or it would remain beside the item from the new
    // file.
    view.DeleteFirstChild(links);
    ASSERT_TRUE(view.LoadTreeDocument(source, links));
    EXPECT_EQ(Captions(links), QStringList({"新建收藏夹"}));
}

TEST_F(NewItem, SeparateFileWithSpacesAndChineseInItsName) {
    view.setCurrentItem(Find({"Plain"}));
    RunNew(Typed{.title = "新闻 链接", .mode = SAVE_AS_FILE, .keepProposal = true});
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("fav/新闻 链接.xml")));
    // The name is stored as typed, with its space and Chinese characters and without percent
    // encoding, and matches the file name on disk.
    EXPECT_EQ(SavedNode("fav/links.xml", {"新闻 链接"}).GetAttribute("NodeSrc"),
              "/fav/新闻 链接.xml");
}

TEST_F(NewItem, SeparateFileNamedRelativeGoesBesideTheDocument) {
    view.setCurrentItem(Find({"Plain"}));
    RunNew(Typed{.title = "Near", .fileName = "near.xml", .mode = SAVE_AS_FILE});
    EXPECT_TRUE(ui.boxes.empty());
    // A bare name is resolved against the folder of fav/links.xml, so the file appears in fav and
    // not in the program directory.
    EXPECT_EQ(Titles(TreeNodes(Saved("fav/near.xml").DocumentElement())),
              std::vector<std::string>({"新建收藏夹"}));
}

struct ExistingCase {
    const char* name;
    // A function and not a string, because the file URL contains the temporary directory, which is
    // known only when the test runs.
    std::function<std::string(const testsupport::TempDir&)> fileName;  // as typed
    bool throughLink;  // fav/Links.xml is a link to the user's file elsewhere
};

void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.name; }

class ExistingSeparateFile : public NewItem, public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(ExistingSeparateFile, IsKeptAndUsed) {
    const ExistingCase& c = GetParam();
    const std::string mine = FavDoc("<TreeNode Title=\"Mine\" Href=\"http://mine.example/\"/>");
    // real is the path where the content actually lives: fav/Links.xml itself, or the file behind
    // the link.
    std::string real = dir.Write(c.throughLink ? "elsewhere/mine.xml" : "fav/Links.xml", mine);
    if (c.throughLink) std::filesystem::create_symlink(real, dir.File("fav/Links.xml"));
    const std::string typed = c.fileName(dir);
    view.setCurrentItem(Find({"Plain"}));
    RunNew(Typed{.title = "Links", .fileName = typed, .mode = SAVE_AS_FILE});
    EXPECT_TRUE(ui.boxes.empty());
    // If the template were written over an existing file, the user's item Mine would be lost.
    EXPECT_EQ(testsupport::ReadFile(real), mine);
    // Replacing the link with a regular file would leave the target's content intact and pass the
    // check above, so the link itself is checked too.
    EXPECT_EQ(std::filesystem::is_symlink(dir.File("fav/Links.xml")), c.throughLink);
    EXPECT_EQ(SavedNode("fav/links.xml", {"Links"}).GetAttribute("NodeSrc"), typed);
}

INSTANTIATE_TEST_SUITE_P(
    NamedAs, ExistingSeparateFile,
    ::testing::Values(
        ExistingCase{"RootRelative", [](const testsupport::TempDir&) { return "/fav/Links.xml"; },
                     false},
        ExistingCase{
            "FileUrl",
            [](const testsupport::TempDir& d) { return "file://" + d.File("fav/Links.xml"); },
            false},
        ExistingCase{"RelativeToTheDocument",
                     [](const testsupport::TempDir&) { return "Links.xml"; }, false},
        ExistingCase{"ThroughALink", [](const testsupport::TempDir&) { return "/fav/Links.xml"; },
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewItem, SeparateFileNamedByFileUrlIsCreated) {
    view.setCurrentItem(Find({"Plain"}));
    // The URL contains a plain space, and the file must be created under exactly that name.
    const std::string url = "file://" + dir.File("fav/By url.xml");
    RunNew(Typed{.title = "New", .fileName = url, .mode = SAVE_AS_FILE});
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Titles(TreeNodes(Saved("fav/By url.xml").DocumentElement())),
              std::vector<std::string>({"新建收藏夹"}));
}

struct FileFailureCase {
    const char* name;
    // Runs after hot.xml is written and before it is loaded, to set up what stands in the way of
    // the new file.
    std::function<void(testsupport::TempDir&)> prepare;
};

void PrintTo(const FileFailureCase& c, std::ostream* os) { *os << c.name; }

class SeparateFileFailure : public EditingTest,
                            public ::testing::WithParamInterface<FileFailureCase> {};

TEST_P(SeparateFileFailure, AddsTheItemAnywayAndSaysTheFileFailed) {
    // A hot list at the top of the program directory; no fav folder yet.
    dir.Write("hot.xml", FavDoc("<TreeNode Title=\"Hot\" Href=\"http://hot.example/\"/>", "hot"));
    GetParam().prepare(dir);
    Load("hot.xml");
    view.setCurrentItem(Find({"Hot"}));
    ui.dialogAnswers.push_back(
        Fill(Typed{.title = "Links", .mode = SAVE_AS_FILE, .keepProposal = true}));
    view.OnNewItem();
    // Comparing the whole list requires exactly one box, so an extra message about the item itself
    // would fail as well.
    ASSERT_EQ(Messages(), std::vector<QString>({QString::fromUtf8(kCreateFailed)}));
    EXPECT_EQ(ui.boxes[0].caption, "Vantiro");
    EXPECT_EQ(TopCaptions(), QStringList({"Links", "Hot"}));
    // The item is kept and saved in hot.xml with its NodeSrc, even though the file it names could
    // not be created.
    EXPECT_EQ(SavedNode("hot.xml", {"Links"}).GetAttribute("NodeSrc"), "/fav/Links.xml");
}

INSTANTIATE_TEST_SUITE_P(Cases, SeparateFileFailure,
                         ::testing::Values(FileFailureCase{"FavFolderMissing",
                                                           [](testsupport::TempDir& d) {
                                                               // Changes nothing; it only confirms that the fixture
                                                               // has not made the folder whose absence causes the
                                                               // failure.
                                                               EXPECT_FALSE(std::filesystem::exists(
                                                                   d.File("fav")));
                                                           }},
                                           FileFailureCase{"FolderInTheWay",
                                                           [](testsupport::TempDir& d) {
                                                               // A directory that already has the file's name makes
                                                               // creating the file fail although fav exists.
                                                               std::filesystem::create_directories(
                                                                   d.File("fav/Links.xml"));
                                                           }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditingTest, SeparateFileFailureCreatesNoFolder) {
    dir.Write("hot.xml", FavDoc("<TreeNode Title=\"Hot\"/>", "hot"));
    Load("hot.xml");
    view.setCurrentItem(Find({"Hot"}));
    ui.dialogAnswers.push_back(
        Fill(Typed{.title = "Links", .mode = SAVE_AS_FILE, .keepProposal = true}));
    view.OnNewItem();
    // The failed attempt must not leave an empty fav folder behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("fav")));
}

struct NoFileCase {
    const char* name;
    Typed typed;
    const char* nodeSrc;  // expected on the saved element ("" for none)
};

void PrintTo(const NoFileCase& c, std::ostream* os) { *os << c.name; }

class SeparateFileNotLocal : public NewItem, public ::testing::WithParamInterface<NoFileCase> {};

TEST_P(SeparateFileNotLocal, MakesNoFileAndSaysNothing) {
    const NoFileCase& c = GetParam();
    view.setCurrentItem(Find({"Plain"}));
    // Counts all entries in fav, so a file created under any name is noticed, not just one with
    // the expected name.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.File("fav")),
                                      std::filesystem::directory_iterator());
    RunNew(c.typed);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(SavedNode("fav/links.xml", {"New"}).GetAttribute("NodeSrc"), c.nodeSrc);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("fav")),
                            std::filesystem::directory_iterator()),
              before);
}

// Three reasons to make no file in mode 3: the name is a web address, the item has a feed, or the
// name is empty. With a feed the proposed /fav/New.xml is still written as NodeSrc. NameCleared
// leaves keepProposal off and gives no name, so the box ends up empty and no NodeSrc is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeparateFileNotLocal,
    ::testing::Values(NoFileCase{"WebAddress",
                                 Typed{.title = "New",
                                       .fileName = "http://127.0.0.1:9/tree.xml",
                                       .mode = SAVE_AS_FILE},
                                 "http://127.0.0.1:9/tree.xml"},
                      NoFileCase{"WithAFeed",
                                 Typed{.title = "New",
                                       .rss = "http://127.0.0.1:9/rss",
                                       .mode = SAVE_AS_FILE,
                                       .keepProposal = true},
                                 "/fav/New.xml"},
                      NoFileCase{"NameCleared", Typed{.title = "New", .mode = SAVE_AS_FILE}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
