// Which items are the subscriptions: the first top-level item of the data
// folder's index.xml and what stands inside it, at any depth, and no other
// item, however alike its document looks; and the items that get headlines
// through inline folders.

#include "treedoc/Subscriptions.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/ProgramDirectory.h"

using namespace treedoc;
using testsupport::TempDir;

namespace {

const char* const kIndex =
    "<?xml version=\"1.0\"?><Tree><!-- note -->"
    "<TreeNode Title=\"新闻订阅\"><Desc>about</Desc>"
    "<TreeNode Title=\"直\" Rss=\"http://e.test/a\"/>"
    "<TreeNode Title=\"夹\"><TreeNode Title=\"深\" Rss=\"http://e.test/b\"/>"
    "<TreeNode Title=\"空夹\"/>"
    "<TreeNode Title=\"源夹\" NodeSrc=\"/fav/x.xml\"><TreeNode Title=\"源里\"/></TreeNode>"
    "</TreeNode></TreeNode>"
    "<TreeNode Title=\"别处\"><TreeNode Title=\"页\" Href=\"http://e.test/\"/></TreeNode>"
    "</Tree>";

class Subscriptions : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldProgramDir = ProgramDirectory();
        SetProgramDirectory(m_dir.Path());
    }
    void TearDown() override { SetProgramDirectory(m_oldProgramDir); }

    dom::Document Load(const std::string& relative, const std::string& text) {
        dom::Document doc = dom::Document::Create();
        EXPECT_TRUE(doc.Load(m_dir.Write(relative, text))) << doc.GetParseError().reason;
        return doc;
    }

    // The TreeNode reached by titles from the root.
    static dom::Node At(const dom::Document& doc, std::initializer_list<const char*> titles) {
        dom::Node at = doc.DocumentElement();
        for (const char* title : titles) {
            dom::Node next;
            for (dom::Node n = at.FirstChild(); n && !next; n = n.NextSibling()) {
                if (n.IsElement() && n.GetAttribute("Title") == title) next = n;
            }
            if (!next) return {};
            at = next;
        }
        return at;
    }

    TempDir m_dir;
    std::string m_oldProgramDir;
};

TEST_F(Subscriptions, InsideTheFirstItemOfTheDataFoldersIndexOnly) {
    const dom::Document index = Load("index.xml", kIndex);
    const dom::Document elsewhere = Load("other/index.xml", kIndex);
    const struct {
        const char* name;
        dom::Node node;
        bool item;    // IsSubscriptionsItem
        bool inside;  // IsInSubscriptions, and so editable
    } cases[] = {
        {"the first item", At(index, {"新闻订阅"}), true, false},
        {"a feed in it", At(index, {"新闻订阅", "直"}), false, true},
        {"a folder in it", At(index, {"新闻订阅", "夹"}), false, true},
        {"a feed in a folder", At(index, {"新闻订阅", "夹", "深"}), false, true},
        {"another top-level item", At(index, {"别处"}), false, false},
        {"an item of another top-level item", At(index, {"别处", "页"}), false, false},
        {"the same document elsewhere", At(elsewhere, {"新闻订阅", "直"}), false, false},
        {"its first item elsewhere", At(elsewhere, {"新闻订阅"}), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.node);
        EXPECT_EQ(IsSubscriptionsItem(c.node), c.item);
        EXPECT_EQ(IsInSubscriptions(c.node), c.inside);
        std::string type, base;
        EXPECT_EQ(GetItemDocumentInfo(c.node, type, base), c.inside);
        EXPECT_EQ(type, "");
    }
    // Taken out of its document, an item is no one's.
    dom::Node feed = At(index, {"新闻订阅", "直"});
    At(index, {"新闻订阅"}).RemoveChild(feed);
    EXPECT_FALSE(IsInSubscriptions(feed));
}

TEST_F(Subscriptions, HeadlineItemsComeThroughInlineFoldersAtAnyDepth) {
    const dom::Document index = Load("index.xml", kIndex);
    std::vector<std::string> titles;
    for (const dom::Node& n : ItemsThroughFolders(At(index, {"新闻订阅"}).FirstChild())) {
        titles.push_back(n.GetAttribute("Title"));
    }
    // An empty folder and one whose items live in a document stay items themselves.
    EXPECT_EQ(titles, (std::vector<std::string>{"直", "深", "空夹", "源夹"}));
}

}  // namespace
