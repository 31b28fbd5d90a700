// Remote tree documents as a download saves them, served by a real server
// on 127.0.0.1: cut down to what a tree document may hold, bounded in items,
// and refused, with the old copy kept, whenever they are not tree documents.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feeds/DownloadAndConvert.h"
#include "feeds/RemoteTree.h"
#include "support/DataFolder.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::Reply;

// The copy an earlier download of `source` left.
std::string OldCopy(const std::string& source) {
    // The title "old" sets this text apart from the test bodies below. The refusal test compares
    // the whole file with it, byte for byte.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"url\" BaseURL=\"" + source +
           "\"><TreeNode Title=\"old\"/></Tree>";
}

Reply Xml(std::string body) { return Reply{200, "text/xml; charset=utf-8", std::move(body)}; }

// Each step adds two TreeNode elements, an item and its child, so Items(10) holds 20. In document
// order their titles run t0, c0, t1, c1 and so on.
std::string Items(int count) {
    std::string text = "<?xml version=\"1.0\"?><Tree>";
    for (int i = 0; i < count; ++i) {
        text += "<TreeNode Title=\"t" + std::to_string(i) + "\"><TreeNode Title=\"c" +
                std::to_string(i) + "\"/></TreeNode>";
    }
    return text + "</Tree>";
}

class RemoteTreeTest : public ::testing::Test {
protected:
    void SetUp() override { localFile = dir.File("url/r.xml"); }
    // The limits are shared by the whole process. The member saved took its copy when the fixture
    // was built, before a test could change maxItems, and this puts it back.
    void TearDown() override { feeds::DefaultRemoteTreeLimits() = saved; }

    // Setting source and not feedUrl makes this a tree document download. The return value is
    // dropped; callers judge the outcome by errorText and the other fields of the returned job. No
    // old copy is written first.
    feeds::DownloadJob Download(const std::string& path) {
        feeds::DownloadJob task;
        task.source = server.Url(path);
        task.localFile = localFile;
        feeds::DownloadAndConvert(task);
        return task;
    }
    dom::Document Saved() const {
        dom::Document doc = dom::Document::Create();
        EXPECT_TRUE(doc.Load(localFile)) << doc.GetParseError().reason;
        return doc;
    }

    testsupport::TempDir dir;
    testsupport::DataFolder dataFolder{dir.Path()};
    LocalHttpServer server;
    std::string localFile;
    feeds::RemoteTreeLimits saved = feeds::DefaultRemoteTreeLimits();
};

TEST_F(RemoteTreeTest, KeepsOnlyTreeNodeAndDescWithTheirKnownAttributes) {
    server.Route("/tree.xml", Xml(testsupport::ReadFile(VANTIRO_TEST_FIXTURES "/remote/hostile_tree.xml")));
    const feeds::DownloadJob task = Download("/tree.xml");
    // Fatal, because the checks below would have no saved file to read after a failed download.
    ASSERT_EQ(task.errorText, "");
    const std::string text = testsupport::ReadFile(localFile);
    // The data folder's stylesheet and no other instruction, markup or comment.
    EXPECT_NE(text.find("<?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\" ?>"), std::string::npos) << text;
    // The raw text is searched, so a leftover is caught wherever it sits. The search is
    // case-sensitive, which is why "Style" can be on the list although the expected xml-stylesheet
    // instruction contains "style".
    for (const char* gone : {"attacker", "steal", "php", "late.xsl", "comment", "script", "alert",
                             "onload", "Style", "Extra", "Group", "prefixed", "inside an unknown",
                             "file:", "javascript", "elsewhere", "xmlns", "<b>"}) {
        EXPECT_EQ(text.find(gone), std::string::npos) << gone << " in " << text;
    }

    const dom::Document doc = Saved();
    const dom::Node root = doc.DocumentElement();
    // The exact list also shows that Omitted, ETag and LastModified are absent: they are written
    // only when items were left out or the reply carried validators.
    EXPECT_EQ(root.AttributeNames(), (std::vector<std::string>{"Type", "BaseURL"}));
    EXPECT_EQ(root.GetAttribute("Type"), "url");
    EXPECT_EQ(root.GetAttribute("BaseURL"), server.Url("/tree.xml"));

    const dom::Node site = root.FirstChild();
    EXPECT_EQ(site.AttributeNames(), (std::vector<std::string>{"Title", "Href"}));
    EXPECT_EQ(site.GetAttribute("Title"), "站点");
    const dom::Node desc = site.FirstChild();
    EXPECT_EQ(desc.Name(), "Desc");
    EXPECT_EQ(desc.AttributeNames(), (std::vector<std::string>{"Title", "Href", "Date"}));
    // Markup inside the description is flattened: the words stay and the elements around them go.
    EXPECT_EQ(desc.Text(), "说明 粗体 文字");
    const dom::Node child = desc.NextSibling();
    EXPECT_EQ(child.GetAttribute("NodeSrc"), "sub.xml");
    EXPECT_EQ(child.GetAttribute("Img"), "rss");
    EXPECT_FALSE(child.NextSibling());

    const dom::Node local = site.NextSibling();
    EXPECT_EQ(local.AttributeNames(), std::vector<std::string>{"Title"});
    const dom::Node escaped = local.NextSibling();
    // The escapes have to survive both parsing and saving. Written out unescaped, the & and <
    // would make the saved file unreadable.
    EXPECT_EQ(escaped.GetAttribute("Title"), "a & b < c");
    EXPECT_FALSE(escaped.NextSibling());

    // The job carries the first item's title and description itself, matching what was saved, so a
    // caller need not read the file again.
    ASSERT_TRUE(task.firstEntry.has_value());
    EXPECT_EQ(task.firstEntry->title, "站点");
    EXPECT_EQ(task.firstEntry->description, "说明 粗体 文字");
}

TEST_F(RemoteTreeTest, WhatIsNoTreeDocumentIsRefusedAndTheOldCopyStays) {
    const struct {
        const char* what;
        std::string body;
        std::string codeAndReason;  // the start of the message after "加载错误:错误代码 0x"
    } cases[] = {
        {"another root", "<?xml version=\"1.0\"?><tree Type=\"fav\"><TreeNode/></tree>",
         "C00CEFF6 行:0,列:0,原因:不是树文档"},
        {"a feed", "<rss version=\"2.0\"><channel><item><title>x</title></item></channel></rss>",
         "C00CEFF6 行:0,列:0,原因:不是树文档"},
        {"a prefixed Tree", "<x:Tree xmlns:x=\"urn:x\"><TreeNode/></x:Tree>", "C00CEFF6"},
        {"a captive portal page", "<html><body><form>log in</form></body></html>", "C00CEFF6"},
        {"not well-formed", "<Tree><TreeNode Title=\"a\"></Tree>", "C00CE"},
        {"cut short", "<Tree><TreeNode Title=\"a\"/><TreeNo", "C00CE"},
        {"empty", "", "C00CE"},
        {"entities", "<!DOCTYPE Tree [<!ENTITY a \"aaaa\">]><Tree><TreeNode Title=\"&a;\"/></Tree>",
         "C00CEFF1"},
        {"an undeclared entity", "<Tree><TreeNode Title=\"&nbsp;\"/></Tree>", "C00CE"},
    };
    const std::string oldCopy = OldCopy(server.Url("/bad.xml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so the comparison at the end of the round tests this
        // download alone and not what an earlier case left.
        dir.Write("url/r.xml", oldCopy);
        server.Route("/bad.xml", Xml(c.body));
        feeds::DownloadJob task;
        task.source = server.Url("/bad.xml");
        task.localFile = localFile;
        EXPECT_EQ(feeds::DownloadAndConvert(task), 0);
        // Rows that give only C00CE accept any code beginning that way, as the exact parse error
        // is not the point. Rows with all eight digits pin the reason for the refusal.
        EXPECT_EQ(task.errorText.rfind("加载错误:错误代码 0x" + c.codeAndReason, 0), 0u) << task.errorText;
        EXPECT_TRUE(task.errorText.ends_with(server.Url("/bad.xml"))) << task.errorText;
        EXPECT_EQ(testsupport::ReadFile(localFile), oldCopy);
    }
}

TEST_F(RemoteTreeTest, KeepsAtMostTheItemLimitAndCountsTheRest) {
    feeds::DefaultRemoteTreeLimits().maxItems = 5;
    server.Route("/many.xml", Xml(Items(10)));  // 20 items: 10 with one child each
    const feeds::DownloadJob task = Download("/many.xml");
    ASSERT_EQ(task.errorText, "");
    // 20 items less the 5 allowed leaves 15. The number is reported twice, on the job and as the
    // root's Omitted attribute.
    EXPECT_EQ(task.omittedEntries, 15u);
    EXPECT_EQ(Saved().DocumentElement().GetAttribute("Omitted"), "15");
    std::vector<std::string> kept;
    for (const dom::Node& n : Saved().GetElementsByTagName("TreeNode")) kept.push_back(n.GetAttribute("Title"));
    // Document order: an item, then its child.
    EXPECT_EQ(kept, (std::vector<std::string>{"t0", "c0", "t1", "c1", "t2"}));

    feeds::DefaultRemoteTreeLimits().maxItems = 100000;
    const feeds::DownloadJob all = Download("/many.xml");
    EXPECT_EQ(all.omittedEntries, 0u);
    // With nothing left out the attribute is missing altogether, not "0". The second download also
    // replaced the file of the first, so no old count lingers.
    EXPECT_FALSE(Saved().DocumentElement().HasAttribute("Omitted"));
    EXPECT_EQ(Saved().GetElementsByTagName("TreeNode").size(), 20u);
}

TEST_F(RemoteTreeTest, ValidatorsOfTheReplyAreKeptOnTheRoot) {
    server.Route("/tree.xml", Reply{200, "text/xml", Items(1),
                                    {{"ETag", "W/\"abc\""}, {"Last-Modified", "Mon, 21 Dec 2026 10:00:00 GMT"}}});
    ASSERT_EQ(Download("/tree.xml").errorText, "");
    const dom::Node root = Saved().DocumentElement();
    // The tag is kept exactly as sent, with its weak prefix W/ and its quotation marks, which must
    // survive being stored in a quoted attribute. The Last-Modified header loses its hyphen as an
    // attribute name.
    EXPECT_EQ(root.GetAttribute("ETag"), "W/\"abc\"");
    EXPECT_EQ(root.GetAttribute("LastModified"), "Mon, 21 Dec 2026 10:00:00 GMT");
}

}  // namespace
