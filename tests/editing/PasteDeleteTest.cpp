// Copy, paste and delete over real documents in a temporary program directory.

#include <filesystem>
#include <fstream>

#include "EditingFixture.h"
#include "editing/NodeEditing.h"
#include "treedoc/ItemResolution.h"

namespace {

using namespace editingtest;
namespace fs = std::filesystem;

// Gathers the status and the three output strings of treedoc::ResolveItem in one value, so that
// two resolutions can be compared field by field.
struct Resolved {
    int status;
    std::string source, localFile, feedUrl;
};

Resolved Resolve(const dom::Node& node) {
    Resolved r;
    r.status = treedoc::ResolveItem(node, r.source, r.localFile, r.feedUrl);
    return r;
}

// Fixture for the copy and paste tests. It loads fav/links.xml, whose top-level items get their
// content in different ways: inline children, a root-relative or relative NodeSrc, a file or web
// URL, a feed, or a feed with its own NodeSrc. The tests copy one of them and paste onto
// Top/Target. Target starts as the sole child of Top, so a single successful paste leaves exactly
// two children there.
class Paste : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        dir.Write("fav/links.xml",
                  FavDoc("<TreeNode Title=\"Top\">"
                         "<TreeNode Title=\"Target\" Href=\"http://target.example/\"/>"
                         "</TreeNode>"
                         "<TreeNode Title=\"News\" NodeSrc=\"/fav/news.xml\"/>"
                         "<TreeNode Title=\"Folder\" Href=\"http://folder.example/\">"
                         "<TreeNode Title=\"Inner\"/><TreeNode Title=\"Inner2\"/></TreeNode>"
                         "<TreeNode Title=\"Feed\" Rss=\"http://127.0.0.1:9/rss?a=1&amp;b=2\">"
                         "<Desc Title=\"newest\">订阅说明</Desc></TreeNode>"
                         "<TreeNode Title=\"Stored feed\" NodeSrc=\"/rss/stored.xml\" "
                         "Rss=\"http://127.0.0.1:9/stored\"/>"
                         "<TreeNode Title=\"Absolute\" NodeSrc=\"file:///srv/shared/a.xml\"/>"
                         "<TreeNode Title=\"Remote\" NodeSrc=\"http://127.0.0.1:9/tree.xml\"/>"
                         "<TreeNode Title=\"Nested\" NodeSrc=\"sub dir/子.xml\"/>"));
        dir.Write("fav/news.xml", FavDoc("<TreeNode Title=\"Headline\"/>"));
        Load("fav/links.xml");
        // The tests reach Target by walking down from Top, so this branch has to be open before
        // they start.
        Expand(Find({"Top"}));
    }

    void TearDown() override {
        std::error_code ec;
        // The sibling folder lies beside the program directory and not inside it, so it needs its
        // own removal. Few tests create it, and the error_code overload keeps a missing folder
        // from throwing.
        fs::remove_all(sibling, ec);
    }

    // Copies `source`, pastes onto Top/Target; returns the saved copy.
    dom::Node CopyAndPaste(QTreeWidgetItem* source) {
        // Copy and paste both act on the current item. The source therefore has to be selected
        // before OnCopyItem, and the target after it but before OnPasteItem.
        view.setCurrentItem(source);
        view.OnCopyItem();
        view.setCurrentItem(Find({"Top", "Target"}));
        view.OnPasteItem();
        EXPECT_TRUE(ui.boxes.empty());
        // The result is read back from the saved file and not from the tree, so a paste that
        // changed the view without saving would fail here.
        const std::vector<dom::Node> saved = TreeNodes(SavedNode("fav/links.xml", {"Top"}));
        EXPECT_EQ(saved.size(), 2u);
        // A fatal assertion cannot be used in a function that returns a value. On a wrong count an
        // empty node goes back instead, and the caller's ASSERT_TRUE(copy) ends the test. Index 0
        // is the copy because a paste lands before the target.
        return saved.size() == 2 ? saved[0] : dom::Node();
    }

    // A folder whose name begins with the program directory's own name.
    std::string sibling = dir.Path() + "-sibling";
};

// One kind of item to copy. The attributes are the exact list expected on the copy, in order. The
// source and the expected NodeSrc are functions because the tree and the temporary path exist only
// once the fixture is running.
struct PasteCase {
    const char* name;
    // Takes the base fixture because PasteKinds is declared later and itself needs this struct.
    // The case lambdas cast the reference back down, which holds as long as PasteKinds is the one
    // suite that uses these cases.
    std::function<QTreeWidgetItem*(Paste&)> source;
    std::vector<std::string> attributes;
    std::function<std::string(Paste&)> nodeSrc;
};

// GoogleTest picks up this overload and prints the case name in its output, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

// The case lambdas are not members of the fixture and cannot reach its protected parts, such as
// sibling. The public methods here open up just what they need.
class PasteKinds : public Paste, public ::testing::WithParamInterface<PasteCase> {
public:
    QTreeWidgetItem* Item(std::initializer_list<const char*> path) { return Find(path); }
    QTreeWidgetItem* LoadOutside(const std::string& folder, const std::string& content) {
        fs::create_directories(folder);
        const std::string path = folder + "/doc.xml";
        {
            // The inner scope closes the stream, which flushes the text to disk before
            // LoadTreeDocument reads the file.
            std::ofstream out(path);
            out << content;
        }
        EXPECT_TRUE(view.LoadTreeDocument(path, nullptr));
        // Loading with a null parent appends the document's items at the top level. The last one
        // is the wanted item because the documents passed in hold a single item each.
        return view.topLevelItem(view.topLevelItemCount() - 1);
    }
    std::string Dir() const { return dir.Path(); }
    std::string Sibling() const { return sibling; }
};

TEST_P(PasteKinds, CopyShowsTheSameChildrenBeforeTheTarget) {
    const PasteCase& c = GetParam();
    QTreeWidgetItem* source = c.source(*this);
    ASSERT_NE(source, nullptr);
    const dom::Node original = CLeftView::ItemNode(source);
    // Text of the whole source document before the paste, for the last check of this test.
    const std::string before = original.OwnerDocument().Serialize();
    const dom::Node copy = CopyAndPaste(source);
    ASSERT_TRUE(copy);

    // The whole list is compared, so an extra attribute fails as much as a missing one. The feed
    // entry shows it: its Date must not reach the copy, which has just Title and Href.
    EXPECT_EQ(copy.AttributeNames(), c.attributes);
    EXPECT_EQ(copy.GetAttribute("Title"), original.GetAttribute("Title"));
    EXPECT_EQ(copy.GetAttribute("Href"), original.GetAttribute("Href"));
    EXPECT_EQ(copy.GetAttribute("Rss"), original.GetAttribute("Rss"));
    // A relative NodeSrc has to be rewritten, since the copy may stand in a document in another
    // folder. "sub dir/子.xml" in fav/links.xml becomes "/fav/sub dir/子.xml", while "away.xml" from
    // the sibling folder becomes a full file URL.
    EXPECT_EQ(copy.GetAttribute("NodeSrc"), c.nodeSrc(*this));
    // The description comes along as text; inline items never do.
    const std::string desc = CLeftView::GetNodeDescription(original);
    EXPECT_EQ(ChildNames(copy),
              desc.empty() ? std::vector<std::string>() : std::vector<std::string>({"Desc"}));
    EXPECT_EQ(CLeftView::GetNodeDescription(copy), desc);
    if (!desc.empty()) {
        // The Desc of the Feed item carries Title="newest" in the source. The copy takes over its
        // text but not that attribute.
        EXPECT_TRUE(copy.FirstChild().AttributeNames().empty());
    }

    // Resolved where it now stands, the copy leads to the same file or feed
    // (a file URL and a plain path name the same file).
    const dom::Node pasted = CLeftView::ItemNode(Find({"Top"})->child(0));
    const Resolved a = Resolve(original), b = Resolve(pasted);
    EXPECT_EQ(b.status, a.status);
    // The two sources may be spelled differently, one as a file URL and the other as a plain path,
    // so both go through DisplayPath before they are compared.
    EXPECT_EQ(editing::DisplayPath(b.source), editing::DisplayPath(a.source));
    EXPECT_EQ(b.feedUrl, a.feedUrl);
    if (!a.feedUrl.empty()) {
        EXPECT_EQ(b.localFile, a.localFile);
    }

    // In the tree: directly before the target, a folder image, the copied item untouched.
    QTreeWidgetItem* item = Find({"Top"})->child(0);
    EXPECT_EQ(Captions(Find({"Top"}))[1], "Target");
    EXPECT_EQ(item->text(0), QString::fromStdString(original.GetAttribute("Title")));
    EXPECT_EQ(CLeftView::AsTreeItem(item)->Image(), IMG_FOLDER);
    EXPECT_EQ(CLeftView::AsTreeItem(item)->SelectedImage(), IMG_FOLDER_OPEN);
    // Compares two truth values to cover both situations. When source and target share a document,
    // as with News, the paste must have changed its text, so both sides are false. When the source
    // came from another document, that text must be unchanged, so both sides are true.
    EXPECT_EQ(original.OwnerDocument().Serialize() == before,
              original.OwnerDocument() != pasted.OwnerDocument());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PasteKinds,
    ::testing::Values(
        PasteCase{"RootRelativeDocument",
                  [](Paste& t) { return static_cast<PasteKinds&>(t).Item({"News"}); },
                  {"Title", "NodeSrc"},
                  [](Paste&) { return std::string("/fav/news.xml"); }},
        PasteCase{"RelativeWithSpacesAndChinese",
                  [](Paste& t) { return static_cast<PasteKinds&>(t).Item({"Nested"}); },
                  {"Title", "NodeSrc"},
                  [](Paste&) { return std::string("/fav/sub dir/子.xml"); }},
        PasteCase{"InlineChildren",
                  [](Paste& t) { return static_cast<PasteKinds&>(t).Item({"Folder"}); },
                  {"Title", "Href"},
                  [](Paste&) { return std::string(); }},
        PasteCase{"Feed",
                  [](Paste& t) { return static_cast<PasteKinds&>(t).Item({"Feed"}); },
                  {"Title", "Rss"},
                  [](Paste&) { return std::string(); }},
        PasteCase{"FeedStoredInALocalFile",
                  [](Paste& t) { return static_cast<PasteKinds&>(t).Item({"Stored feed"}); },
                  {"Title", "NodeSrc", "Rss"},
                  [](Paste&) { return std::string("/rss/stored.xml"); }},
        PasteCase{"AbsoluteFileUrl",
                  [](Paste& t) { return static_cast<PasteKinds&>(t).Item({"Absolute"}); },
                  {"Title", "NodeSrc"},
                  [](Paste&) { return std::string("file:///srv/shared/a.xml"); }},
        PasteCase{"WebDocument",
                  [](Paste& t) { return static_cast<PasteKinds&>(t).Item({"Remote"}); },
                  {"Title", "NodeSrc"},
                  [](Paste&) { return std::string("http://127.0.0.1:9/tree.xml"); }},
        PasteCase{"LocalDocumentOutsideTheProgramDirectory",
                  [](Paste& t) {
                      // The outside document is loaded next to fav/links.xml, so in this case the
                      // source and the target belong to different documents.
                      auto& self = static_cast<PasteKinds&>(t);
                      return self.LoadOutside(
                          self.Sibling(),
                          FavDoc("<TreeNode Title=\"Away\" NodeSrc=\"away.xml\"/>"));
                  },
                  {"Title", "NodeSrc"},
                  [](Paste& t) {
                      return "file://" + static_cast<PasteKinds&>(t).Sibling() + "/away.xml";
                  }},
        PasteCase{"EntryOfAFeedDocument",
                  [](Paste& t) {
                      auto& self = static_cast<PasteKinds&>(t);
                      // This document lies in the program directory's rss folder. Its description
                      // holds escaped markup, "&lt;b&gt;", which has to come through the copy and
                      // the save as the same text.
                      return self.LoadOutside(
                          self.Dir() + "/rss",
                          FavDoc("<TreeNode Title=\"Entry\" Href=\"http://e.example/1\" "
                                 "Date=\"Mon, 01 Jan 2024\"><Desc>正文 &lt;b&gt;</Desc>"
                                 "</TreeNode>",
                                 "rss"));
                  },
                  {"Title", "Href"},
                  [](Paste&) { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Paste, NodeSrcUnderTheProgramDirectoryBecomesRootRelativeOnlyAtAFolderBoundary) {
    EXPECT_EQ(editing::PastedNodeSrc(dir.Path() + "/fav/a.xml", dir.Path()), "/fav/a.xml");
    // The path starts with the same characters as the program directory, but the next character is
    // "2" and not a slash. It lies in a different folder, so a plain prefix test would cut it
    // wrongly; it has to stay a full file URL.
    EXPECT_EQ(editing::PastedNodeSrc(dir.Path() + "2/a.xml", dir.Path()),
              "file://" + dir.Path() + "2/a.xml");
    // With "/" as the program directory, the directory itself ends in the separator. Cutting off
    // its whole length would give "x/a.xml", so the leading slash has to be kept.
    EXPECT_EQ(editing::PastedNodeSrc("/x/a.xml", "/"), "/x/a.xml");
    EXPECT_EQ(editing::PastedNodeSrc("http://h/x.xml", dir.Path()), "http://h/x.xml");
}

TEST_F(Paste, OneCopyAllowsOnePaste) {
    view.setCurrentItem(Find({"News"}));
    view.OnCopyItem();
    view.setCurrentItem(Find({"Top", "Target"}));
    view.OnPasteItem();
    // The first paste uses up the copied item, so this second call finds nothing to insert and
    // News appears once.
    view.OnPasteItem();
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"News", "Target"}));
    EXPECT_EQ(TreeNodes(SavedNode("fav/links.xml", {"Top"})).size(), 2u);
}

TEST_F(Paste, ReadsThePropertiesAsTheyAreAtThePaste) {
    QTreeWidgetItem* news = Find({"News"});
    view.setCurrentItem(news);
    view.OnCopyItem();
    // Changes the element directly, without the properties command. The pasted caption can then be
    // "Renamed" only if the copy command remembered the item and its attributes were read at the
    // paste.
    CLeftView::ItemNode(news).SetAttribute("Title", "Renamed");
    view.setCurrentItem(Find({"Top", "Target"}));
    view.OnPasteItem();
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"Renamed", "Target"}));
}

TEST_F(Paste, OntoAPlaceholderDoesNothingAndUsesUpTheCopy) {
    const std::string before = dir.Read("fav/links.xml");
    view.setCurrentItem(Find({"Folder"}));
    view.OnCopyItem();
    view.setCurrentItem(ShownPlaceholder(Find({"News"})));
    view.OnPasteItem();
    // The copied item is given up even though nothing was inserted, so a later paste onto a proper
    // target would do nothing either.
    EXPECT_EQ(view.CopiedItem(), nullptr);
    EXPECT_EQ(dir.Read("fav/links.xml"), before);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Paste, CopyOfAPlaceholderPastesNothing) {
    const std::string before = dir.Read("fav/links.xml");
    view.setCurrentItem(ShownPlaceholder(Find({"News"})));
    // Copying a placeholder leaves nothing to paste, so the valid target chosen next stays alone
    // under Top.
    view.OnCopyItem();
    view.setCurrentItem(Find({"Top", "Target"}));
    view.OnPasteItem();
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"Target"}));
    EXPECT_EQ(dir.Read("fav/links.xml"), before);
}

// ---------------------------------------------------------------------------
// Delete.

class Delete : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // Top holds a plain item, a branch with a child, and another plain item, so removals can
        // be checked at the front and in the middle. Deep points to a file of its own, which must
        // outlive the removal of its branch.
        dir.Write("fav/links.xml",
                  FavDoc("<TreeNode Title=\"Top\">"
                         "<TreeNode Title=\"First\" Href=\"http://first.example/\"/>"
                         "<TreeNode Title=\"Branch\">"
                         "<TreeNode Title=\"Deep\" NodeSrc=\"/fav/deep.xml\"/></TreeNode>"
                         "<TreeNode Title=\"Last\"/>"
                         "</TreeNode>"
                         "<TreeNode Title=\"Second top\"/>"));
        dir.Write("fav/deep.xml", FavDoc("<TreeNode Title=\"Far\"/>"));
        Load("fav/links.xml");
        Expand(Find({"Top"}));
        // Has to follow the expansion of Top, because the lookup of Branch goes through Top's
        // child items.
        Expand(Find({"Top", "Branch"}));
    }

    // Titles below Top as the file has them, to be held against the captions in the tree.
    std::vector<std::string> SavedUnderTop() {
        return Titles(TreeNodes(SavedNode("fav/links.xml", {"Top"})));
    }
};

TEST_F(Delete, FirstChildOfATopLevelItemGoesFromTreeAndFile) {
    view.setCurrentItem(Find({"Top", "First"}));
    view.OnRemoveItem();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"Branch", "Last"}));
    EXPECT_EQ(SavedUnderTop(), std::vector<std::string>({"Branch", "Last"}));
}

TEST_F(Delete, ItemWithAChildTreeTakesItAllButLeavesSeparateFiles) {
    QTreeWidgetItem* deep = Find({"Top", "Branch", "Deep"});
    // The tree item is gone after the removal and its pointer must not be used again. The serial
    // number can still be looked up, and FindLiveItem then has to give null.
    const uint64_t deepSerial = CLeftView::AsTreeItem(deep)->Serial();
    const dom::Node deepNode = CLeftView::ItemNode(deep);
    view.setCurrentItem(Find({"Top", "Branch"}));
    view.OnRemoveItem();
    EXPECT_EQ(Captions(Find({"Top"})), QStringList({"First", "Last"}));
    EXPECT_EQ(view.FindLiveItem(deepSerial), nullptr);
    EXPECT_EQ(SavedUnderTop(), std::vector<std::string>({"First", "Last"}));
    EXPECT_TRUE(fs::exists(dir.File("fav/deep.xml")));
    // Deep still hangs under Branch, because the subtree is detached in one piece. It is Branch
    // that no longer has a parent.
    EXPECT_FALSE(deepNode.ParentNode().ParentNode()) << "the subtree left the document";
}

TEST_F(Delete, ItemOfADocumentBelowSavesThatDocument) {
    // Expanding it loads its own document below.
    Expand(Find({"Top", "Branch", "Deep"}));
    // Read after the expansion, so the comparison at the end covers the removal alone.
    const std::string parentFile = dir.Read("fav/links.xml");
    view.setCurrentItem(Find({"Top", "Branch", "Deep", "Far"}));
    view.OnRemoveItem();
    // Far is a top-level item of its own document but not of the tree.
    EXPECT_EQ(Captions(Find({"Top", "Branch", "Deep"})), QStringList());
    EXPECT_TRUE(TreeNodes(Saved("fav/deep.xml").DocumentElement()).empty());
    EXPECT_EQ(dir.Read("fav/links.xml"), parentFile);
}

TEST_F(Delete, TopLevelItemStaysWithoutAWord) {
    const std::string before = dir.Read("fav/links.xml");
    view.setCurrentItem(Find({"Second top"}));
    view.OnRemoveItem();
    // Unlike a placeholder or an empty selection, which bring up a message, a top-level item is
    // refused silently.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(TopCaptions(), QStringList({"Top", "Second top"}));
    EXPECT_EQ(dir.Read("fav/links.xml"), before);
}

TEST_F(Delete, TopLevelItemThatWasCopiedIsNoLongerCopied) {
    view.setCurrentItem(Find({"Second top"}));
    view.OnCopyItem();
    // The item is not removed, yet the attempt still clears the copy.
    view.OnRemoveItem();
    EXPECT_EQ(view.CopiedItem(), nullptr);
    EXPECT_EQ(TopCaptions(), QStringList({"Top", "Second top"}));
}

// When placeholder is false, the case runs with no current item at all.
struct SystemItemCase {
    const char* name;
    bool placeholder;
};

void PrintTo(const SystemItemCase& c, std::ostream* os) { *os << c.name; }

class DeleteSystemItem : public Delete, public ::testing::WithParamInterface<SystemItemCase> {};

TEST_P(DeleteSystemItem, IsRefusedWithTheSystemItemMessage) {
    const std::string before = dir.Read("fav/links.xml");
    // Fetched in both cases, also when it is not selected, so the branch looks the same for the
    // caption check at the end.
    QTreeWidgetItem* placeholder = ShownPlaceholder(Find({"Top", "Branch", "Deep"}));
    view.setCurrentItem(GetParam().placeholder ? placeholder : nullptr);
    view.OnRemoveItem();
    // Fatal on purpose: the next line reads ui.boxes[0], which exists only if a message was shown.
    ASSERT_EQ(Messages(), std::vector<QString>({QString::fromUtf8("系统属性标志，删除无效!")}));
    EXPECT_EQ(ui.boxes[0].caption, "Vantiro");
    EXPECT_EQ(Captions(Find({"Top", "Branch", "Deep"})), QStringList({"正在加载中..."}));
    EXPECT_EQ(dir.Read("fav/links.xml"), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteSystemItem,
                         ::testing::Values(SystemItemCase{"Placeholder", true},
                                           SystemItemCase{"NothingSelected", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Delete, NewAndDeletedItemsSurviveARestart) {
    view.setCurrentItem(Find({"Top", "Last"}));
    // The answer must be queued before OnNewItem, because the dialog runs inside that call.
    ui.dialogAnswers.push_back(Fill(Typed{.title = "Added", .href = "http://added.example/"}));
    view.OnNewItem();
    view.setCurrentItem(Find({"Top", "First"}));
    view.OnRemoveItem();

    testsupport::RecordingModalUi otherUi;
    // A second view with its own interface object shares no state with the first. What it shows
    // can come only from the saved file.
    CLeftView restarted(otherUi);
    ASSERT_TRUE(restarted.LoadTreeDocument(dir.File("fav/links.xml"), nullptr));
    QTreeWidgetItem* top = restarted.topLevelItem(0);
    // Opens the branch by hand: the child standing in for the unopened content goes first, then
    // the items are built from the elements. Without the first step its caption would appear in
    // the list below.
    restarted.DeleteFirstChild(top);
    restarted.InsertNodeItems(CLeftView::ItemNode(top).FirstChild(), top);
    // Added comes before Last because the new item was made while Last was the current item.
    EXPECT_EQ(Captions(top), QStringList({"Branch", "Added", "Last"}));
}

}  // namespace
