// A hand-made document that declares an internal entity, edited through the
// tree: captions and the properties dialog show the entity's text, an edit of
// another property keeps the reference, a new title replaces it, and a paste
// into a document without the declaration writes the text.

#include <map>

#include "EditingFixture.h"

namespace {

using namespace editingtest;

class EntityItems : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        dir.Write(
            "fav/links.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<!DOCTYPE Tree [<!ENTITY co \"公司\">]>\n"
            "<Tree Type=\"fav\">\n"
            "<TreeNode Title=\"&co;订阅\" Href=\"http://127.0.0.1:9/a\"><Desc>&co;的说明</Desc>"
            "</TreeNode>\n"
            "<TreeNode Title=\"Other\" NodeSrc=\"/fav/other.xml\"/>\n"
            "</Tree>\n");
        dir.Write("fav/other.xml", FavDoc("<TreeNode Title=\"Target\"/>"));
        Load("fav/links.xml");
    }

    // Opens the properties of the first item, sets the line edit `box` when
    // given, and clicks OK; returns what the dialog showed.
    std::map<int, QString> EditFirst(int box = 0, const std::string& typed = {}) {
        std::map<int, QString> shown;
        view.setCurrentItem(view.topLevelItem(0));
        ui.dialogAnswers.push_back([&shown, box, typed](QDialog& d) {
            for (int id : {1000, 1001}) {
                shown[id] = d.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id))->text();
            }
            shown[1004] = d.findChild<QPlainTextEdit*>("edit1004")->toPlainText();
            if (box) {
                d.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(box))
                    ->setText(QString::fromStdString(typed));
            }
            d.findChild<QPushButton*>("button1")->click();
            return d.result();
        });
        view.OnItemProperties();
        EXPECT_TRUE(ui.boxes.empty());
        return shown;
    }

    std::string OnDisk(const std::string& relative) const { return dir.Read(relative); }
};

TEST_F(EntityItems, CaptionAndDialogShowTheTextAndAnotherEditKeepsTheReference) {
    EXPECT_NE(Find({"公司订阅"}), nullptr);
    const std::map<int, QString> shown = EditFirst(1001, "http://127.0.0.1:9/b");
    EXPECT_EQ(shown.at(1000), "公司订阅");
    EXPECT_EQ(shown.at(1004), "公司的说明");

    const std::string saved = OnDisk("fav/links.xml");
    EXPECT_NE(saved.find("<!ENTITY co \"公司\">"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Title=\"&co;订阅\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Href=\"http://127.0.0.1:9/b\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Desc>&co;的说明</Desc>"), std::string::npos) << saved;
}

TEST_F(EntityItems, ANewTitleIsWhatWasTyped) {
    EditFirst(1000, "新标题");
    EXPECT_NE(Find({"新标题"}), nullptr);
    const std::string saved = OnDisk("fav/links.xml");
    EXPECT_NE(saved.find("Title=\"新标题\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Desc>&co;的说明</Desc>"), std::string::npos) << saved;
}

TEST_F(EntityItems, PasteIntoADocumentWithoutTheDeclarationWritesTheText) {
    Expand(Find({"Other"}));
    view.setCurrentItem(Find({"公司订阅"}));
    view.OnCopyItem();
    view.setCurrentItem(Find({"Other", "Target"}));
    view.OnPasteItem();
    EXPECT_TRUE(ui.boxes.empty());

    const std::string saved = OnDisk("fav/other.xml");
    EXPECT_NE(saved.find("Title=\"公司订阅\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Desc>公司的说明</Desc>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("&co;"), std::string::npos) << saved;
    EXPECT_EQ(Titles(TreeNodes(Saved("fav/other.xml").DocumentElement())),
              (std::vector<std::string>{"公司订阅", "Target"}));
}

}  // namespace
