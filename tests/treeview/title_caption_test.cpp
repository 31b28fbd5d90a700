// Captions and tooltips show titles and headlines cleaned: no control
// characters, no bidirectional overrides, line breaks as spaces; the node
// keeps what its document says.

#include <QListWidget>
#include <string>
#include <vector>

#include "download_support.h"
#include "treeview/SubscribeDialogs.h"

namespace {

using treetest::LivingTree;

// Checks the cleaned text at four places it can enter: a title in the tree document, a headline
// from a fetched feed, a text set directly on an item, and the names a page gives its feeds. The
// tree tests write an index, load it into the view and compare captions, and where it matters
// tooltips, with exact strings. The dialog test needs no tree and reads the list widget instead.
class TitleCaptions : public LivingTree {
protected:
    static std::string ToolTip(QTreeWidgetItem* item) {
        return item->data(0, Qt::ToolTipRole).toString().toStdString();
    }
};

struct CaptionCase {
    const char* name;
    // Pasted unescaped into an XML attribute, so character references are decoded by the parser
    // and a raw quote or ampersand would break the document.
    const char* title;  // as the document writes it
    const char* caption;
};

// Row order matters: row i is compared with child i, and the check of the unchanged title takes
// the override row by its index, 1. Newline and tab are written as references because an XML
// parser turns literal ones in an attribute into spaces before any cleaning.
const CaptionCase kCaptions[] = {
    {"a Chinese title is untouched", "新闻 频道", "新闻 频道"},
    {"a right-to-left override", "报告&#x202E;gpj.exe", "报告gpj.exe"},
    {"an isolate", "a&#x2067;b&#x2069;c", "abc"},
    {"next line (U+0085) and another C1 control", "上&#x85;下&#x9B;", "上 下"},
    {"delete", "a&#x7F;b", "ab"},
    {"a newline and a tab written as references", "一&#10;二&#9;三", "一 二 三"},
};

TEST_F(TitleCaptions, TitlesAreShownCleanedInCaptionsAndTooltips) {
    std::string items;
    for (const CaptionCase& c : kCaptions) {
        items +=
            std::string("<TreeNode Title=\"") + c.title + "\" Rss=\"" + server.Url("/f") + "\"/>";
    }
    WriteIndex("<TreeNode Title=\"Top\">" + items + "</TreeNode>");
    QTreeWidgetItem* top = LoadAndExpandFirst();
    ASSERT_EQ(top->childCount(), static_cast<int>(std::size(kCaptions)));
    for (int i = 0; i < top->childCount(); ++i) {
        const CaptionCase& c = kCaptions[i];
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* item = top->child(i);
        EXPECT_EQ(Label(item), c.caption);
        // The feed's own title, and no headline: the caption is that title.
        const std::string tip = ToolTip(item);
        // A match at position 0 means the tooltip starts with this line; the closing newline rules
        // out leftover characters, as in "标题: abc\n" for the isolate row.
        EXPECT_EQ(tip.rfind(std::string("标题: ") + c.caption + "\n", 0), 0u) << tip;
        EXPECT_EQ(tip.find("最新: "), std::string::npos) << tip;
    }
    // The document is not changed by what is shown.
    EXPECT_EQ(treedoc::GetNodeAttribute(CLeftView::ItemNode(top->child(1)), "Title"),
              "报告\u202Egpj.exe");
}

TEST_F(TitleCaptions, AHeadlineFromAFeedIsShownCleaned) {
    WriteIndex("<TreeNode Title=\"Top\"><TreeNode Title=\"news\" Rss=\"" + server.Url("/news") +
               "\"/></TreeNode>");
    Feed("/news",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><item>"
         "<title>头条&#x202E;txt.exe&#x85;续</title><link>http://e.test/1</link></item>"
         "</channel></rss>");
    QTreeWidgetItem* top = LoadAndExpandFirst();
    Queue(Child(top, "news"), feeds::APPLY_HEADLINE);
    ASSERT_TRUE(WaitIdle());
    // Still found as "news" though its caption is now the headline, so the lookup does not go by
    // the caption.
    CTreeItem* news = Child(top, "news");
    ASSERT_TRUE(news);
    EXPECT_EQ(Label(news), "头条txt.exe 续");
    EXPECT_NE(ToolTip(news).find("最新: 头条txt.exe 续\n"), std::string::npos) << ToolTip(news);
}

TEST_F(TitleCaptions, TextsSetOnAnItemAreCleanedToo) {
    WriteIndex("<TreeNode Title=\"Top\"/>");
    EXPECT_TRUE(view->LoadTreeDocument("index.xml", nullptr));
    QTreeWidgetItem* top = view->FirstRootItem();
    // Only the bell, the escape character and the override go; the printable "[0m" after the
    // escape stays.
    CLeftView::SetItemText(top, "铃\a声\x1B[0m\u202E");
    EXPECT_EQ(Label(top), "铃声[0m");
}

// A page that announces feeds names them itself.
TEST_F(TitleCaptions, TheFeedsAPageAnnouncesAreOfferedWithCleanedTitles) {
    const CFeedChoiceDialog dialog(
        {QString::fromUtf8("频道\u202Egpj.exe\u0085说明"), QString()},
        {QStringLiteral("http://127.0.0.1/a"), QStringLiteral("http://127.0.0.1/b")});
    const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("feeds"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().toStdString(), "频道gpj.exe 说明\nhttp://127.0.0.1/a");
    // The null title is replaced by the feed's address, which therefore appears on both lines.
    EXPECT_EQ(list->item(1)->text().toStdString(), "http://127.0.0.1/b\nhttp://127.0.0.1/b");
}

}  // namespace
