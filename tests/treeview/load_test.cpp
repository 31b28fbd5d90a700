// Loading tree documents into the navigation tree: items, images,
// placeholders, node ownership, and the two failure boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QRegularExpression>

#include "support/RecordingModalUi.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treeview/CLeftView.h"

using testsupport::RecordingModalUi;
using testsupport::TempDir;

namespace {

// Feeds small XML documents to CLeftView and checks the items, images and placeholders that
// result. Write() puts a document on disk and returns its path, and LoadTreeDocument() adds its
// items under a parent, or at the top level if the parent is null. Failures show up as a false
// result and a box recorded in m_ui. m_ui must stay declared before m_view, which is constructed
// from it and destroyed first. The image table and the mouse and keyboard tests extend this
// fixture.
class LoadTest : public ::testing::Test {
protected:
    std::string Write(const std::string& body, const std::string& name = "doc.xml") {
        return m_dir.Write(name, body);
    }
    // A null item yields a text that can be compared, so a missing item makes the test fail
    // instead of crash.
    QString Text(QTreeWidgetItem* item) { return item ? item->text(0) : QStringLiteral("<none>"); }

    TempDir m_dir;
    RecordingModalUi m_ui;
    CLeftView m_view{m_ui};
};

TEST_F(LoadTest, MissingFileShowsTheParseErrorBoxAndInsertsNothing) {
    const std::string path = m_dir.File("没有 这个.xml");
    // This item was there before the load and must be the only one left afterwards.
    m_view.addTopLevelItem(new QTreeWidgetItem(QStringList{"existing"}));
    EXPECT_FALSE(m_view.LoadTreeDocument(path, nullptr));
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0].kind, testsupport::ShownBox::Warning);
    EXPECT_EQ(m_ui.boxes[0].caption, QString::fromStdString("加载文件:" + path));
    // The file could not be opened, so there is no position to report and line and column are both
    // 0.
    EXPECT_TRUE(m_ui.boxes[0].text.startsWith("错误代码 0x800C0006 行:0,列:0,原因:"))
        << m_ui.boxes[0].text.toStdString();
    EXPECT_TRUE(m_ui.boxes[0].text.contains(QString::fromStdString(path)));
    EXPECT_EQ(m_view.topLevelItemCount(), 1);
}

TEST_F(LoadTest, MalformedFileShowsCodeLineAndColumnAsUpperCaseHex) {
    const std::string path = Write("<Tree>\n  <TreeNode Title=\"a\">\n</Tree>\n");
    QTreeWidgetItem* parent = new QTreeWidgetItem(QStringList{"parent"});
    m_view.addTopLevelItem(parent);
    parent->addChild(new QTreeWidgetItem(QStringList{"old child"}));
    EXPECT_FALSE(m_view.LoadTreeDocument(path, parent));
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    const QString text = m_ui.boxes[0].text;
    // The last three hex digits, the column and the reason are left open, so the test does not
    // depend on the exact parser error.
    EXPECT_TRUE(QRegularExpression("^错误代码 0xC00CE[0-9A-F]{3} 行:3,列:\\d+,原因:.+$")
                    .match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(parent->childCount(), 1);
}

// The result tells whether the document could be parsed, not whether it produced items. Element
// names are case-sensitive: a "tree" root and a "treenode" child are both passed over without a
// box.
TEST_F(LoadTest, DocumentsThatLoadButHoldNoItems) {
    struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"TreeWithoutChildren", "<Tree/>"},
        {"LowerCaseRoot", "<tree><TreeNode Title=\"a\"/></tree>"},
        {"OtherRoot", "<rss><TreeNode Title=\"a\"/></rss>"},
        {"OnlyOtherNodes", "<Tree><!-- c --><?pi x?><Item Title=\"a\"/><treenode Title=\"b\"/></Tree>"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(m_view.LoadTreeDocument(Write(c.body), nullptr)) << c.name;
        // No case adds an item, so the next one starts from an empty tree again.
        EXPECT_EQ(m_view.topLevelItemCount(), 0) << c.name;
    }
    EXPECT_TRUE(m_ui.boxes.empty());
}

TEST_F(LoadTest, ItemsAppendAfterExistingChildrenInDocumentOrderSkippingOtherNodes) {
    QTreeWidgetItem* parent = new QTreeWidgetItem(QStringList{"parent"});
    m_view.addTopLevelItem(parent);
    parent->addChild(new QTreeWidgetItem(QStringList{"first"}));
    const std::string path = Write(
        "<Tree><!-- note --><TreeNode Title=\"一\"/><Other Title=\"x\"/><?pi?>"
        "<TreeNode Title=\"二\"/>text<TreeNode/></Tree>");
    ASSERT_TRUE(m_view.LoadTreeDocument(path, parent));
    // One existing child plus three TreeNode elements; the comment, the Other element, the
    // processing instruction and the text produce nothing.
    ASSERT_EQ(parent->childCount(), 4);
    EXPECT_EQ(Text(parent->child(1)), "一");
    EXPECT_EQ(Text(parent->child(2)), "二");
    EXPECT_EQ(Text(parent->child(3)), "");  // no Title: empty caption
    // The item leads back to its own XML node, not just to a copy of the caption.
    EXPECT_EQ(CLeftView::ItemNode(parent->child(2)).GetAttribute("Title"), "二");
}

// One row of the table below: the XML of a single item, the two images it must get, and whether it
// must have a placeholder child.
struct ImageCase {
    const char* name;
    const char* item;
    int image;
    int selectedImage;
    bool placeholder;
};

// Adds the table row as a parameter, so each row runs as a separate test with a new view.
class LoadImages : public LoadTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(LoadImages, ImagesAndPlaceholderFollowTheItemsContent) {
    const ImageCase& c = GetParam();
    ASSERT_TRUE(m_view.LoadTreeDocument(Write(std::string("<Tree>") + c.item + "</Tree>"), nullptr));
    ASSERT_EQ(m_view.topLevelItemCount(), 1);
    CTreeItem* item = CLeftView::AsTreeItem(m_view.topLevelItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Image(), c.image);
    EXPECT_EQ(item->SelectedImage(), c.selectedImage);
    // The placeholder is the only child right after loading, even if the XML already holds inline
    // children.
    ASSERT_EQ(item->childCount(), c.placeholder ? 1 : 0);
    if (c.placeholder) {
        CTreeItem* placeholder = CLeftView::AsTreeItem(item->child(0));
        EXPECT_EQ(placeholder->text(0), "正在加载中...");
        // A placeholder has no XML node, which sets it apart from items that came from a document.
        EXPECT_FALSE(placeholder->Node());
        EXPECT_EQ(placeholder->Image(), IMG_UPDATE);
        // The placeholder has its own normal image but takes over the selected image of its
        // parent.
        EXPECT_EQ(placeholder->SelectedImage(), c.selectedImage);
    }
}

// Rss decides before NodeSrc, and NodeSrc before inline children; an item with none of them is a
// page. The presence of an attribute is enough, so Rss="" still makes a feed. A known Img value
// replaces both images but not the placeholder rule: "rss" with a NodeSrc shows IMG_FEED_DOC and
// still gets a placeholder. Img is case-sensitive, so "Hot" has no effect. The row names become
// test names and must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadImages,
    ::testing::Values(
        ImageCase{"Plain", "<TreeNode Title=\"a\" Href=\"http://e.com\"/>", IMG_PAGE,
                  IMG_FOLDER_OPEN, false},
        ImageCase{"Feed", "<TreeNode Rss=\"http://e.com/f\"/>", IMG_FEED, IMG_FOLDER_OPEN, true},
        ImageCase{"EmptyRssStillAFeed", "<TreeNode Rss=\"\"/>", IMG_FEED, IMG_FOLDER_OPEN, true},
        ImageCase{"EmptyNodeSrcStillAFolder", "<TreeNode NodeSrc=\"\"/>", IMG_FOLDER,
                  IMG_FOLDER_OPEN, true},
        ImageCase{"FeedWinsOverNodeSrc", "<TreeNode NodeSrc=\"/a.xml\" Rss=\"x\"/>", IMG_FEED,
                  IMG_FOLDER_OPEN, true},
        ImageCase{"InlineChildren", "<TreeNode><TreeNode/></TreeNode>", IMG_FOLDER, IMG_FOLDER_OPEN,
                  true},
        ImageCase{"InlineChildrenBehindADesc", "<TreeNode><Desc>d</Desc><TreeNode/></TreeNode>",
                  IMG_FOLDER, IMG_FOLDER_OPEN, true},
        ImageCase{"InlineChildrenBehindAComment", "<TreeNode><!-- mine --><TreeNode/></TreeNode>",
                  IMG_FOLDER, IMG_FOLDER_OPEN, true},
        ImageCase{"DescAloneIsNoChild", "<TreeNode><Desc>d</Desc></TreeNode>", IMG_PAGE,
                  IMG_FOLDER_OPEN, false},
        ImageCase{"ImgHot", "<TreeNode Img=\"hot\"/>", IMG_HOT, IMG_HOT, false},
        ImageCase{"ImgRss", "<TreeNode Img=\"rss\" NodeSrc=\"/a.xml\"/>", IMG_FEED_DOC,
                  IMG_FEED_DOC, true},
        ImageCase{"ImgUrl", "<TreeNode Img=\"url\"/>", IMG_REMOTE, IMG_REMOTE, false},
        ImageCase{"ImgFav", "<TreeNode Img=\"fav\"/>", IMG_FAV, IMG_FAV, false},
        ImageCase{"ImgUpd", "<TreeNode Img=\"upd\"/>", IMG_FAV, IMG_UPDATE, false},
        ImageCase{"ImgOtherCase", "<TreeNode Img=\"Hot\"/>", IMG_PAGE, IMG_FOLDER_OPEN, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Inserting a single item follows other rules than loading a document: here an empty Rss or
// NodeSrc does not count as a source.
TEST_F(LoadTest, InsertNodeItemCountsOnlyNonEmptySourcesAndPlacesTheItem) {
    ASSERT_TRUE(m_view.LoadTreeDocument(
        Write("<Tree><TreeNode Title=\"a\"/><TreeNode Title=\"b\"/></Tree>"), nullptr));
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.LoadXml("<Tree><TreeNode Rss=\"\" NodeSrc=\"\"/><TreeNode Rss=\"x\"/></Tree>"));
    dom::Node emptyRss = doc.DocumentElement().FirstChild();
    QTreeWidgetItem* a = m_view.topLevelItem(0);
    // With no item to follow, the new one goes to the front, not to the end.
    CTreeItem* first = m_view.InsertNodeItem(emptyRss, "新", IMG_PAGE, IMG_FOLDER_OPEN, nullptr, nullptr);
    EXPECT_EQ(m_view.topLevelItem(0), first);
    EXPECT_EQ(first->childCount(), 0);
    CTreeItem* afterA = m_view.InsertNodeItem(emptyRss.NextSibling(), "feed", IMG_FOLDER,
                                              IMG_FOLDER_OPEN, nullptr, a);
    // The order is now 新, a, feed, b, so the item placed after a has index 2.
    EXPECT_EQ(m_view.topLevelItem(2), afterA);
    ASSERT_EQ(afterA->childCount(), 1);
    // The placeholder uses the normal image passed to InsertNodeItem(), where loading a document
    // would give it IMG_UPDATE.
    EXPECT_EQ(CLeftView::AsTreeItem(afterA->child(0))->Image(), IMG_FOLDER);
}

TEST_F(LoadTest, DeletingItemsReleasesEveryNodeAndTheDocument) {
    // The count is global, so the test compares with the value found at the start instead of with
    // zero.
    const long before = dom::LiveDocumentCount();
    ASSERT_TRUE(m_view.LoadTreeDocument(
        Write("<Tree><TreeNode Title=\"a\"><TreeNode Title=\"b\"/></TreeNode><TreeNode Title=\"c\"/></Tree>"),
        nullptr));
    // All items of one load share a single document.
    EXPECT_EQ(dom::LiveDocumentCount(), before + 1);
    // Expand-like: put b's item under a by hand, as expansion would.
    QTreeWidgetItem* a = m_view.topLevelItem(0);
    // The placeholder has to go first, so that b becomes child 0 of a.
    m_view.DeleteFirstChild(a);
    ASSERT_TRUE(m_view.InsertNodeItems(CLeftView::ItemNode(a).FirstChild(), a));
    // The serial number is kept because the pointer to b is useless once a is deleted.
    const uint64_t bSerial = CLeftView::AsTreeItem(a->child(0))->Serial();
    // Deleting a QTreeWidgetItem also deletes its children and takes it out of the tree, so b goes
    // along with a.
    delete a;
    EXPECT_EQ(m_view.FindLiveItem(bSerial), nullptr);
    EXPECT_EQ(dom::LiveDocumentCount(), before + 1);  // c still holds it
    m_view.clear();
    // With c gone no item refers to the document any more, and it is released.
    EXPECT_EQ(dom::LiveDocumentCount(), before);
}

// Guards against loading that recurses from sibling to sibling or slows down sharply as the list
// grows.
TEST_F(LoadTest, TwoHundredThousandSiblingsLoad) {
    std::string body = "<Tree>";
    // Reserves 40 bytes per item; the longest entry, "item 199999", takes 31 characters, so the
    // string does not have to grow on the way.
    body.reserve(200000 * 40);
    for (int i = 0; i < 200000; ++i) body += "<TreeNode Title=\"item " + std::to_string(i) + "\"/>";
    body += "</Tree>";
    ASSERT_TRUE(m_view.LoadTreeDocument(Write(body), nullptr));
    ASSERT_EQ(m_view.topLevelItemCount(), 200000);
    EXPECT_EQ(m_view.topLevelItem(199999)->text(0), "item 199999");
}

// An absent attribute and an empty one both read as "", so callers of GetNodeAttribute() cannot
// tell them apart. A description is found when Desc is the first child; the second item has its
// Desc behind a TreeNode and gives "".
TEST(NodeReading, AttributeAndDescriptionReadOnlyWhatIsThere) {
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.LoadXml(
        "<Tree><TreeNode Title=\"\" Href=\"h\"><Desc>描述</Desc></TreeNode>"
        "<TreeNode><TreeNode/><Desc>second</Desc></TreeNode><TreeNode>text</TreeNode></Tree>"));
    dom::Node first = doc.DocumentElement().FirstChild();
    EXPECT_EQ(CLeftView::GetNodeAttribute(first, "Title"), "");
    EXPECT_EQ(CLeftView::GetNodeAttribute(first, "Rss"), "");
    EXPECT_EQ(CLeftView::GetNodeAttribute(first, "Href"), "h");
    EXPECT_EQ(CLeftView::GetNodeDescription(first), "描述");
    EXPECT_EQ(CLeftView::GetNodeDescription(first.NextSibling()), "");
    EXPECT_EQ(CLeftView::GetNodeDescription(first.NextSibling().NextSibling()), "");
    // A text node has no attribute collection.
    EXPECT_EQ(CLeftView::GetNodeAttribute(first.NextSibling().NextSibling().FirstChild(), "Title"), "");
}

}  // namespace

namespace {

// Shows the view at a fixed size, since rows, labels and icons have positions to test only once
// they are laid out. The two captions differ in length, so the right edge of the label differs
// from row to row.
class HitTestTest : public LoadTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_view.LoadTreeDocument(
            Write("<Tree Type=\"fav\"><TreeNode Title=\"a\"/><TreeNode Title=\"一个相当长的标题\"/></Tree>"),
            nullptr));
        m_view.resize(400, 300);
        m_view.show();
        // Lets the show and layout events run before a test asks for rectangles.
        QApplication::processEvents();
    }
};

TEST_F(HitTestTest, TellsLabelIconRightOfLabelAndEmptySpaceApart) {
    for (int row = 0; row < 2; ++row) {
        QTreeWidgetItem* item = m_view.topLevelItem(row);
        QRect icon;
        // Returns the rectangle of the caption and fills in that of the icon through the pointer.
        const QRect label = m_view.LabelRect(item, &icon);
        ASSERT_TRUE(label.isValid());
        EXPECT_EQ(m_view.HitTest(label.center()).part, TreeHitPart::Label) << row;
        EXPECT_EQ(m_view.HitTest(label.center()).item, item);
        EXPECT_EQ(m_view.HitTest(icon.center()).part, TreeHitPart::Icon) << row;
        // A point 40 pixels past the caption, at the same height, still belongs to the row but not
        // to the label.
        EXPECT_EQ(m_view.HitTest(QPoint(label.right() + 40, label.center().y())).part,
                  TreeHitPart::RightOfLabel) << row;
    }
    const QRect last = m_view.visualItemRect(m_view.topLevelItem(1));
    // A point 30 pixels below the last row hits no item at all.
    const TreeHit below = m_view.HitTest(QPoint(last.center().x(), last.bottom() + 30));
    EXPECT_EQ(below.part, TreeHitPart::Nowhere);
    EXPECT_EQ(below.item, nullptr);
}

TEST_F(HitTestTest, KeyboardMenuOpensForAShortCaption) {
    QTreeWidgetItem* shortCaption = m_view.topLevelItem(0);
    // With the default selection mode this also selects the item, and the keyboard menu is meant
    // for that item.
    m_view.setCurrentItem(shortCaption);
    const QPoint farRight(390, 5);
    // The event position is far to the right of the one-letter caption. A menu that went by this
    // position, as for a mouse click, would find no label there.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, farRight, m_view.viewport()->mapToGlobal(farRight));
    QCoreApplication::sendEvent(m_view.viewport(), &event);
    QApplication::processEvents();
    // The lookup works because sendEvent() returns while the menu is still open; a menu that ran
    // its own loop would hold up the test.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "no context menu for the selected item";
    // Closes the menu so that it does not stay open into the next test.
    popup->close();
}

}  // namespace
