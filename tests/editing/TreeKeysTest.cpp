// The tree's own keys, pressed as real key events: Ctrl+C / Ctrl+V copy and
// paste an item, Ctrl+X / Ctrl+V move it, Ctrl+Z takes the move back, F5
// refreshes, Ctrl+D adds the page shown to a chosen favourites folder, and a
// new item asked for on a feed's entry offers a folder in 新闻订阅.

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "EditingFixture.h"
#include "editing/ItemContextMenu.h"

namespace {

using namespace editingtest;

class TreeKeys : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        const std::string path = dir.Write(
            "fav/a.xml", FavDoc("<TreeNode Title=\"F\"><TreeNode Title=\"x\" Href=\"http://x/\"/>"
                                "<TreeNode Title=\"y\" Href=\"http://y/\"/></TreeNode>"
                                "<TreeNode Title=\"G\"><TreeNode Title=\"g\"/></TreeNode>"));
        // In the program's own form, so "as before" is byte for byte.
        dom::Document doc = dom::Document::Create();
        ASSERT_TRUE(doc.Load(path));
        doc.Save(path);
        Load("fav/a.xml");
        Expand(Find({"F"}));
        Expand(Find({"G"}));
        view.setFocus();
        before = dir.Read("fav/a.xml");
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&view, key, modifiers);
    }
    std::string before;
};

TEST_F(TreeKeys, CopyAndPasteMakeACopyBeforeTheTarget) {
    view.setCurrentItem(Find({"F", "x"}));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(view.CopiedItem(), Find({"F", "x"}));
    view.setCurrentItem(Find({"G", "g"}));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Captions(Find({"G"})), QStringList({"x", "g"}));
    EXPECT_EQ(Captions(Find({"F"})), QStringList({"x", "y"}));
    EXPECT_EQ(Titles(TreeNodes(SavedNode("fav/a.xml", {"G"}))),
              (std::vector<std::string>{"x", "g"}));
}

TEST_F(TreeKeys, CutMovesOnPasteAndUndoTakesTheMoveBack) {
    view.setCurrentItem(Find({"F", "x"}));
    Key(Qt::Key_X, Qt::ControlModifier);
    // Only marked: nothing leaves before the paste.
    EXPECT_TRUE(view.CutPending());
    EXPECT_EQ(dir.Read("fav/a.xml"), before);
    view.setCurrentItem(Find({"G", "g"}));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Captions(Find({"F"})), QStringList({"y"}));
    EXPECT_EQ(Captions(Find({"G"})), QStringList({"x", "g"}));
    EXPECT_EQ(Titles(TreeNodes(SavedNode("fav/a.xml", {"F"}))), std::vector<std::string>{"y"});
    EXPECT_FALSE(view.CutPending());

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dir.Read("fav/a.xml"), before);
    EXPECT_EQ(Captions(Find({"F"})), QStringList({"x", "y"}));
    EXPECT_EQ(Captions(Find({"G"})), QStringList({"g"}));
}

TEST_F(TreeKeys, DeleteAsksAndCtrlZBringsTheItemBack) {
    view.setCurrentItem(Find({"F", "y"}));
    ui.questionAnswers.push_back(true);
    Key(Qt::Key_Delete);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(Captions(Find({"F"})), QStringList({"x"}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dir.Read("fav/a.xml"), before);
    EXPECT_EQ(Captions(Find({"F"})), QStringList({"x", "y"}));
}

TEST_F(TreeKeys, F5RefreshesTheSelectedItem) {
    // An item with neither a source nor items of its own keeps the placeholder.
    view.setCurrentItem(Find({"F", "x"}));
    Key(Qt::Key_F5);
    EXPECT_EQ(Captions(Find({"F", "x"})), QStringList({"正在加载中..."}));
}

TEST_F(TreeKeys, CtrlDAddsThePageToTheChosenFolder) {
    view.SetPageSource([] {
        return CLeftView::PageShown{QStringLiteral("http://page.example/a"),
                                    QStringLiteral("页面标题")};
    });
    QString proposed;
    QStringList folders;
    ui.dialogAnswers.push_back([&](QDialog& d) {
        proposed = d.findChild<QLineEdit*>("title")->text();
        auto* folder = d.findChild<QComboBox*>("folder");
        for (int i = 0; i < folder->count(); ++i) folders << folder->itemText(i);
        folder->setCurrentIndex(folders.indexOf(QStringLiteral("G")));
        d.findChild<QLineEdit*>("title")->setText(QStringLiteral("改过的标题"));
        d.findChild<QPushButton*>("ok")->click();
        return d.result();
    });
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(proposed, QStringLiteral("页面标题"));
    // Items without an address are folders; links are not.
    EXPECT_EQ(folders, QStringList({"F", "G", "G / g"}));
    EXPECT_EQ(Captions(Find({"G"})), QStringList({"g", "改过的标题"}));
    const dom::Node added = SavedNode("fav/a.xml", {"G", "改过的标题"});
    ASSERT_TRUE(added);
    EXPECT_EQ(added.GetAttribute("Href"), "http://page.example/a");
    EXPECT_TRUE(ui.boxes.empty());
}

// Nothing can go beside a feed that stands where the tree is not edited (a
// feed of 新闻订阅 itself takes a new item beside it): a folder in 新闻订阅
// is offered instead of the "invalid category" message.
TEST_F(EditingTest, NewItemOnAFeedOffersAFolderInTheNews) {
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree><TreeNode "
              "Title=\"新闻订阅\"><TreeNode Title=\"feed\" "
              "Rss=\"http://127.0.0.1:9/rss\"/></TreeNode><TreeNode Title=\"别处\"><TreeNode "
              "Title=\"other\" Rss=\"http://127.0.0.1:9/other\"/></TreeNode></Tree>\n");
    Load("index.xml");
    Expand(view.topLevelItem(0));
    Expand(view.topLevelItem(1));
    view.setCurrentItem(Find({"别处", "other"}));
    ui.dialogAnswers.push_back([](QDialog& d) {
        d.findChild<QLineEdit*>("name")->setText(QStringLiteral("科技"));
        d.findChild<QPushButton*>("ok")->click();
        return d.result();
    });
    view.OnNewItem();
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
    EXPECT_EQ(Captions(view.topLevelItem(0)), QStringList({"feed", "科技"}));
    EXPECT_TRUE(SavedNode("index.xml", {"新闻订阅", "科技"}));
}

// 新闻订阅 itself takes a new folder: its menu offers 新建项目, which asks
// for the folder's name, even while it holds no feed yet.
TEST_F(EditingTest, TheNewsItemItselfTakesANewFolder) {
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree><TreeNode "
              "Title=\"新闻订阅\"/><TreeNode Title=\"别处\"/></Tree>\n");
    Load("index.xml");
    view.setCurrentItem(view.topLevelItem(0));
    ui.dialogAnswers.push_back([](QDialog& d) {
        d.findChild<QLineEdit*>("name")->setText(QStringLiteral("科技"));
        d.findChild<QPushButton*>("ok")->click();
        return d.result();
    });
    view.OnNewItem();
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(SavedNode("index.xml", {"新闻订阅", "科技"}));

    std::unique_ptr<QMenu> menu(editing::BuildItemContextMenu(false, false, nullptr, true));
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("新建项目(&N)"))) << texts.join(",").toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("删除项目(&D)")));
}

}  // namespace
