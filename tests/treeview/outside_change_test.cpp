// Documents that another program changes while the window runs: the tree
// shows the change, our own saves are not taken for one, and no save of the
// tree writes over one (the tree's version goes beside the file instead).

#include <filesystem>

#include "download_support.h"

namespace {

using treetest::LivingTree;
using treetest::RssFeed;

const char* const kIndex =
    "<TreeNode Title=\"Feeds\"><TreeNode Title=\"plain\" Href=\"http://p.test/\"/></TreeNode>"
    "<TreeNode Title=\"我的收藏夹\" NodeSrc=\"/fav/favorites.xml\" Img=\"fav\"/>";

std::string FavouritesText(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"fav\">" + items + "</Tree>";
}
std::string Link(const std::string& title) {
    return "<TreeNode Title=\"" + title + "\" Href=\"http://" + title + ".test/\"/>";
}
const std::string kAB = Link("a") + Link("b");

// The document's text with one more item at the end of its root.
std::string WithItem(std::string text, const std::string& title) {
    const size_t end = text.rfind("</Tree>");
    EXPECT_NE(end, std::string::npos) << text;
    return text.insert(end, Link(title));
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

enum class Writer { ByRename, InPlace };

class OutsideChange : public LivingTree {
protected:
    void SetUp() override {
        LivingTree::SetUp();
        QObject::connect(&view->LoadedDocuments(), &treeview::LoadedDocumentWatcher::changedOnDisk,
                         [this] { ++noticed; });
        QObject::connect(&view->LoadedDocuments(), &treeview::LoadedDocumentWatcher::checked,
                         [this] { ++checks; });
        QObject::connect(view.get(), &CLeftView::documentReloaded, [this] { ++reloads; });
    }

    // Another program writes `relative`: as most editors and our own saves
    // do (a new file renamed over it), or rewriting the file where it is.
    void WriteOutside(const std::string& relative, const std::string& text,
                      Writer writer = Writer::ByRename) {
        if (writer == Writer::InPlace) {
            dir.Write(relative, text);
            return;
        }
        dir.Write(relative + ".outside-tmp", text);
        std::filesystem::rename(dir.File(relative + ".outside-tmp"), dir.File(relative));
    }

    // index.xml loaded, its favourites branch open and "b" selected.
    QTreeWidgetItem* StartWithFavouritesOpen() {
        WriteIndex(kIndex);
        dir.Write("fav/favorites.xml", FavouritesText(kAB));
        view->OnInitialUpdate();
        QTreeWidgetItem* fav = view->topLevelItem(1);
        view->ExpandItem(fav);
        EXPECT_EQ(Labels(fav), (std::vector<std::string>{"a", "b"}));
        view->setCurrentItem(Child(fav, "b"));
        return fav;
    }
    QTreeWidgetItem* Favourites() const { return view->topLevelItem(1); }
    std::string Selected() const {
        QTreeWidgetItem* item = view->SelectedItem();
        return item ? Label(item) : std::string("<none>");
    }
    std::string BesideCopy(const std::string& relative) const {
        return dir.File(std::filesystem::path(relative).replace_extension().string() +
                        " (未保存的更改).xml");
    }

    int noticed = 0;
    int checks = 0;
    int reloads = 0;
};

// ------------------------------------------------------------ shown in the tree

struct ShownCase {
    const char* name;
    bool index;  // index.xml's top level, else the favourites document
    Writer writer;
};

class OutsideChangeShown : public OutsideChange, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(OutsideChangeShown, TheBranchShowsWhatTheFileHoldsNowAndKeepsWhatWasOpen) {
    const ShownCase c = GetParam();
    StartWithFavouritesOpen();
    const std::string relative = c.index ? "index.xml" : "fav/favorites.xml";
    const std::string outside = WithItem(dir.Read(relative), "外来");
    WriteOutside(relative, outside, c.writer);

    QTreeWidgetItem* shown = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        shown = c.index ? view->topLevelItem(2) : Child(Favourites(), "外来");
        return shown != nullptr;
    }));
    EXPECT_EQ(Label(shown), "外来");
    EXPECT_EQ(view->topLevelItemCount(), c.index ? 3 : 2);
    // What was open and selected still is, in the rebuilt items too.
    EXPECT_TRUE(view->FirstRootItem()->isExpanded());
    EXPECT_TRUE(Favourites()->isExpanded());
    EXPECT_EQ(Labels(Favourites()), c.index ? (std::vector<std::string>{"a", "b"})
                                            : (std::vector<std::string>{"a", "b", "外来"}));
    EXPECT_EQ(Selected(), "b");
    // Nothing written back over it, nothing to tell.
    EXPECT_EQ(dir.Read(relative), outside);
    EXPECT_TRUE(ui.boxes.empty());

    // The watch follows a replaced file: a second change shows too.
    WriteOutside(relative, WithItem(dir.Read(relative), "再来"), c.writer);
    ASSERT_TRUE(WaitFor([&] {
        return c.index ? view->topLevelItemCount() == 4 : Child(Favourites(), "再来") != nullptr;
    }));
}

INSTANTIATE_TEST_SUITE_P(Documents, OutsideChangeShown,
                         ::testing::Values(ShownCase{"IndexByRename", true, Writer::ByRename},
                                           ShownCase{"IndexInPlace", true, Writer::InPlace},
                                           ShownCase{"FavouritesByRename", false, Writer::ByRename},
                                           ShownCase{"FavouritesInPlace", false, Writer::InPlace}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ our own saves

TEST_F(OutsideChange, OwnSavesAreNotTakenForAnotherProgramsChange) {
    QTreeWidgetItem* fav = StartWithFavouritesOpen();
    const uint64_t b = CLeftView::AsTreeItem(Child(fav, "b"))->Serial();
    view->setCurrentItem(Child(fav, "a"));
    view->OnRemoveItem();
    ASSERT_TRUE(WaitFor([&] { return checks > 0; }));
    EXPECT_EQ(noticed, 0);
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(view->FindLiveItem(b));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(Contains(dir.Read("fav/favorites.xml"), "\"a\""));
    EXPECT_FALSE(std::filesystem::exists(BesideCopy("fav/favorites.xml")));

    // And a change that follows our save is still seen.
    WriteOutside("fav/favorites.xml", WithItem(dir.Read("fav/favorites.xml"), "c"));
    ASSERT_TRUE(WaitFor([&] { return Child(Favourites(), "c") != nullptr; }));
}

// ------------------------------------------------------------ both changed

// The user edits a document whose file another program has just changed
// (before the tree has seen it): the file stays, the tree's version goes
// beside it, the user is told, and the tree then shows the file.
TEST_F(OutsideChange, AnEditSavedOverAnOutsideChangeGoesBesideTheFile) {
    QTreeWidgetItem* fav = StartWithFavouritesOpen();
    const std::string outside = FavouritesText(kAB + Link("c"));
    WriteOutside("fav/favorites.xml", outside, Writer::InPlace);
    view->setCurrentItem(Child(fav, "a"));
    view->OnRemoveItem();

    EXPECT_EQ(dir.Read("fav/favorites.xml"), outside);
    const std::string beside = testsupport::ReadFile(BesideCopy("fav/favorites.xml"));
    EXPECT_TRUE(Contains(beside, "\"b\"")) << beside;
    EXPECT_FALSE(Contains(beside, "\"a\"")) << beside;
    EXPECT_FALSE(Contains(beside, "\"c\"")) << beside;
    ASSERT_TRUE(WaitFor([&] { return !ui.boxes.empty(); }));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, testsupport::ShownBox::Warning);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("已被其他程序修改")))
        << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("favorites (未保存的更改).xml")));
    ASSERT_TRUE(WaitFor([&] { return Labels(Favourites()).size() == 3; }));
    EXPECT_EQ(Labels(Favourites()), (std::vector<std::string>{"a", "b", "c"}));

    // A second clash never replaces the first copy.
    WriteOutside("fav/favorites.xml", FavouritesText(Link("d")), Writer::InPlace);
    view->setCurrentItem(Child(Favourites(), "b"));
    view->OnRemoveItem();
    EXPECT_EQ(testsupport::ReadFile(BesideCopy("fav/favorites.xml")), beside);
    EXPECT_TRUE(std::filesystem::exists(dir.File("fav/favorites (未保存的更改 2).xml")));
    EXPECT_EQ(dir.Read("fav/favorites.xml"), FavouritesText(Link("d")));
}

// A change whose save failed stays in the tree; when another program then
// writes the file, the change goes beside it and the branch shows the file.
TEST_F(OutsideChange, AChangeWhoseSaveFailedIsKeptBesideWhenAnotherProgramWritesTheFile) {
    QTreeWidgetItem* fav = StartWithFavouritesOpen();
    std::filesystem::remove_all(dir.File("fav"));
    view->setCurrentItem(Child(fav, "a"));
    view->OnRemoveItem();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("保存")))
        << ui.boxes[0].text.toStdString();
    EXPECT_EQ(Labels(Favourites()), std::vector<std::string>{"b"});
    // The folder's going is seen first, so the one made again is a new folder.
    ASSERT_TRUE(WaitFor([&] { return checks > 0; }));

    WriteOutside("fav/favorites.xml", FavouritesText(Link("x")));
    ASSERT_TRUE(WaitFor([&] { return Labels(Favourites()) == std::vector<std::string>{"x"}; }));
    const std::string beside = testsupport::ReadFile(BesideCopy("fav/favorites.xml"));
    EXPECT_TRUE(Contains(beside, "\"b\"")) << beside;
    EXPECT_FALSE(Contains(beside, "\"a\"")) << beside;
    EXPECT_EQ(dir.Read("fav/favorites.xml"), FavouritesText(Link("x")));
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(ui.boxes[1].text.contains(QStringLiteral("favorites (未保存的更改).xml")));
}

TEST_F(OutsideChange, AMoveOverAnOutsideChangeIsRefusedAndMovesNothing) {
    QTreeWidgetItem* fav = StartWithFavouritesOpen();
    const std::string outside = FavouritesText(kAB + Link("c"));
    WriteOutside("fav/favorites.xml", outside);
    ASSERT_FALSE(view->MoveItem(Child(fav, "a"), {Child(fav, "b"), CLeftView::DropPlace::After}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("项目没有移动")));
    EXPECT_EQ(dir.Read("fav/favorites.xml"), outside);
    EXPECT_FALSE(std::filesystem::exists(BesideCopy("fav/favorites.xml")));
    ASSERT_TRUE(WaitFor([&] { return Labels(Favourites()).size() == 3; }));
}

// The common case: headline summaries recorded in memory (saved only on the
// 1st, 11th... headline and at close) while another program adds an item to
// index.xml. The item stays, and so do the headlines.
struct HeadlineCase {
    const char* name;
    bool waitForReload;  // the tree shows the change before it closes
};

class OutsideChangeWithHeadlines : public OutsideChange,
                                   public ::testing::WithParamInterface<HeadlineCase> {};

TEST_P(OutsideChangeWithHeadlines, ClosingKeepsTheOutsideItemAndTheHeadlines) {
    WriteIndex(
        "<TreeNode Title=\"Feeds\">"
        "<TreeNode Title=\"one\" Rss=\"" +
        server.Url("/1") +
        "\"/>"
        "<TreeNode Title=\"two\" Rss=\"" +
        server.Url("/2") +
        "\"/>"
        "</TreeNode>");
    Feed("/1", RssFeed(1, "A"));
    treetest::Gate& second = GatedFeed("/2", RssFeed(1, "B"));
    view->OnInitialUpdate();
    QTreeWidgetItem* feeds = view->FirstRootItem();
    // The first headline is written at once, the second only at close.
    ASSERT_TRUE(WaitFor([&] { return Contains(dir.Read("index.xml"), "Title=\"A0\""); }));
    second.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Label(Child(feeds, "two")), "B0");
    ASSERT_FALSE(Contains(dir.Read("index.xml"), "Title=\"B0\""));

    WriteOutside("index.xml", WithItem(dir.Read("index.xml"), "外来"));
    if (GetParam().waitForReload) {
        ASSERT_TRUE(WaitFor([&] { return view->topLevelItemCount() == 2; }));
        // The rebuilt first branch shows the headlines, the unsaved one too.
        EXPECT_EQ(Labels(view->FirstRootItem()), (std::vector<std::string>{"A0", "B0"}));
    }
    view->DestroyWindow();

    const std::string saved = dir.Read("index.xml");
    EXPECT_TRUE(Contains(saved, "外来")) << saved;
    EXPECT_TRUE(Contains(saved, "Title=\"A0\"")) << saved;
    EXPECT_TRUE(Contains(saved, "Title=\"B0\"")) << saved;
    EXPECT_FALSE(std::filesystem::exists(BesideCopy("index.xml")));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(server.RequestCount("/1"), 1u);
    EXPECT_EQ(server.RequestCount("/2"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Close, OutsideChangeWithHeadlines,
                         ::testing::Values(HeadlineCase{"AfterTheTreeShowedIt", true},
                                           HeadlineCase{"BeforeTheTreeSawIt", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A headline download still running when index.xml is loaded again lands on
// the new item of its feed, and is not started a second time.
TEST_F(OutsideChange, AHeadlineOnItsWayWhenTheIndexIsReloadedReachesTheNewItem) {
    WriteIndex("<TreeNode Title=\"Feeds\"><TreeNode Title=\"one\" Rss=\"" + server.Url("/1") +
               "\"/></TreeNode>");
    treetest::Gate& gate = GatedFeed("/1", RssFeed(1, "A"));
    view->OnInitialUpdate();
    ASSERT_EQ(view->TaskQueue().size(), 1u);
    WriteOutside("index.xml", WithItem(dir.Read("index.xml"), "外来"));
    ASSERT_TRUE(WaitFor([&] { return view->topLevelItemCount() == 2; }));
    EXPECT_EQ(view->TaskQueue().size(), 1u);
    gate.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Label(Child(view->FirstRootItem(), "one")), "A0");
    EXPECT_EQ(server.RequestCount("/1"), 1u);
    const std::string saved = dir.Read("index.xml");
    EXPECT_TRUE(Contains(saved, "外来")) << saved;
    EXPECT_TRUE(Contains(saved, "Title=\"A0\"")) << saved;
}

// ------------------------------------------------------------ torn writes

// A file caught half written is not applied: the items stay, nothing is
// written over it, and the finished write shows.
TEST_F(OutsideChange, AHalfWrittenFileIsNotAppliedAndLosesNothing) {
    StartWithFavouritesOpen();
    const std::string whole = FavouritesText(kAB + Link("c"));
    const std::string torn = whole.substr(0, whole.size() / 2);
    WriteOutside("fav/favorites.xml", torn, Writer::InPlace);
    ASSERT_TRUE(WaitFor([&] { return noticed > 0; }));
    EXPECT_EQ(Labels(Favourites()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Selected(), "b");
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(ui.boxes.empty());

    // An edit meanwhile goes beside the torn file, never over it.
    view->setCurrentItem(Child(Favourites(), "a"));
    view->OnRemoveItem();
    EXPECT_EQ(dir.Read("fav/favorites.xml"), torn);
    EXPECT_TRUE(Contains(testsupport::ReadFile(BesideCopy("fav/favorites.xml")), "\"b\""));
    ASSERT_TRUE(WaitFor([&] { return !ui.boxes.empty(); }));

    WriteOutside("fav/favorites.xml", whole, Writer::InPlace);
    ASSERT_TRUE(WaitFor([&] { return Labels(Favourites()).size() == 3; }));
    EXPECT_EQ(Labels(Favourites()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(OutsideChange, ClosingLeavesAHalfWrittenIndexAlone) {
    WriteIndex(kIndex);
    view->OnInitialUpdate();
    const std::string torn = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"F";
    WriteOutside("index.xml", torn, Writer::InPlace);
    ASSERT_TRUE(WaitFor([&] { return noticed > 0; }));
    EXPECT_EQ(view->topLevelItemCount(), 2);
    view->DestroyWindow();
    EXPECT_EQ(dir.Read("index.xml"), torn);
    EXPECT_FALSE(std::filesystem::exists(BesideCopy("index.xml")));
}

// With headlines owed and the file torn at close, the tree's version goes
// beside it, and the status bar says so (a box would hold the closing window).
TEST_F(OutsideChange, ClosingWithHeadlinesOverAHalfWrittenIndexWritesThemBeside) {
    WriteIndex(
        "<TreeNode Title=\"Feeds\">"
        "<TreeNode Title=\"one\" Rss=\"" +
        server.Url("/1") +
        "\"/>"
        "<TreeNode Title=\"two\" Rss=\"" +
        server.Url("/2") +
        "\"/>"
        "</TreeNode>");
    Feed("/1", RssFeed(1, "A"));
    treetest::Gate& second = GatedFeed("/2", RssFeed(1, "B"));
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitFor([&] { return Contains(dir.Read("index.xml"), "Title=\"A0\""); }));
    second.Open();
    ASSERT_TRUE(WaitIdle());
    const std::string torn = dir.Read("index.xml").substr(0, 60);
    WriteOutside("index.xml", torn, Writer::InPlace);
    view->DestroyWindow();

    EXPECT_EQ(dir.Read("index.xml"), torn);
    EXPECT_TRUE(Contains(testsupport::ReadFile(BesideCopy("index.xml")), "Title=\"B0\""));
    ASSERT_FALSE(statusTexts.empty());
    EXPECT_TRUE(Contains(statusTexts.back(), "index (未保存的更改).xml")) << statusTexts.back();
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
