// 撤消 never writes over another program's change of a document the window
// watches: refused whether the window has shown the new file already or not
// yet, and the file keeps what the other program wrote. Undo of a document
// that nobody else touched still works on the watched copy.

#include <gtest/gtest.h>

#include "treeview/download_support.h"

namespace {

class UndoWatched : public treetest::LivingTree {
protected:
    void SetUp() override {
        LivingTree::SetUp();
        WriteIndex(
            "<TreeNode Title=\"新闻订阅\"/><TreeNode Title=\"Fav\" NodeSrc=\"/fav/a.xml\"/>");
        dir.Write("fav/a.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"fav\">"
                  "<TreeNode Title=\"F\"><TreeNode Title=\"x\"/><TreeNode "
                  "Title=\"y\"/></TreeNode></Tree>\n");
        view->OnInitialUpdate();
        fav = view->topLevelItem(1);
        view->ExpandItem(fav);
        folder = Child(fav, "F");
        ASSERT_TRUE(folder);
        view->ExpandItem(folder);
        view->setCurrentItem(Child(folder, "x"));
        view->OnRemoveItem();
        ASSERT_EQ(Labels(folder), std::vector<std::string>{"y"});
    }
    QTreeWidgetItem* fav = nullptr;
    QTreeWidgetItem* folder = nullptr;
};

TEST_F(UndoWatched, PutsTheItemBackWhenNothingElseChangedTheFile) {
    const std::string deleted = dir.Read("fav/a.xml");
    EXPECT_EQ(deleted.find("\"x\""), std::string::npos);
    view->OnUndo();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Labels(folder), (std::vector<std::string>{"x", "y"}));
    EXPECT_NE(dir.Read("fav/a.xml").find("Title=\"x\""), std::string::npos);
}

class UndoAfterOutsideChange : public UndoWatched, public ::testing::WithParamInterface<bool> {};

TEST_P(UndoAfterOutsideChange, IsRefusedAndTheFileKeepsTheChange) {
    const bool shownAgain = GetParam();
    const std::string outside =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"fav\"><TreeNode "
        "Title=\"elsewhere\"/></Tree>\n";
    bool reloaded = false;
    QObject::connect(view.get(), &CLeftView::documentReloaded,
                     [&reloaded](const QString&) { reloaded = true; });
    dir.Write("fav/a.xml", outside);
    if (shownAgain) {
        ASSERT_TRUE(WaitFor([&reloaded] { return reloaded; }));
    }

    view->OnUndo();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("已被其他程序修改")))
        << ui.boxes[0].text.toStdString();
    EXPECT_EQ(dir.Read("fav/a.xml"), outside);
    EXPECT_FALSE(view->CanUndo());
    // The branch shows what the file holds.
    ASSERT_TRUE(WaitFor(
        [&] { return Labels(view->topLevelItem(1)) == std::vector<std::string>{"elsewhere"}; }));
    EXPECT_EQ(dir.Read("fav/a.xml"), outside);
}

INSTANTIATE_TEST_SUITE_P(Watched, UndoAfterOutsideChange, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "AfterTheBranchShowedIt"
                                                           : "BeforeTheWindowNoticed");
                         });

}  // namespace
