// Reading the newest entry of a saved copy and recording it on the feed
// item's Desc element.

#include <gtest/gtest.h>

#include "feeds/Headline.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"

namespace {

using feeds::FirstEntry;

// One document and what reading it must give. In the expected entry, "keep" stands for a field
// that was not written.
struct ReadCase {
    const char* what;
    const char* document;  // nullptr: no file at all
    // This is 1 in every row, even without a file, so the result does not tell whether an entry
    // was found. Only the outputs do.
    int result;
    FirstEntry expected;
};

TEST(ReadFirstEntry, ReadsTheFirstTreeNodeOrLeavesTheOutputs) {
    const ReadCase cases[] = {
        {"a converted feed",
         "<Tree Type=\"rss\"><TreeNode Title=\"t1\" Href=\"h1\" Date=\"d1\"><Desc>x1</Desc>"
         "</TreeNode><TreeNode Title=\"t2\"/></Tree>",
         1, {"t1", "h1", "x1", "d1"}},
        {"a Desc that is not first is no description",
         "<Tree><TreeNode Title=\"t\"><TreeNode/><Desc>no</Desc></TreeNode></Tree>", 1,
         {"t", "", "", ""}},
        {"a comment before the first entry is skipped",
         "<Tree><!-- made by hand --><TreeNode Title=\"t\"/></Tree>", 1, {"t", "", "", ""}},
        {"no entry", "<Tree Type=\"rss\" BaseURL=\"http://x/\"/>", 1, {"keep", "keep", "keep", "keep"}},
        {"a root that is not Tree", "<rss><TreeNode Title=\"t\"/></rss>", 1,
         {"keep", "keep", "keep", "keep"}},
        {"not well-formed", "<Tree><TreeNode>", 1, {"keep", "keep", "keep", "keep"}},
        {"no file", nullptr, 1, {"keep", "keep", "keep", "keep"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path =
            c.document ? dir.Write("rss/f.xml", c.document) : dir.File("rss/none.xml");
        // The filler separates "left alone" from "set to empty". An entry with only a title turns
        // the other three fields into empty strings, while a document without a usable entry
        // leaves all four at "keep".
        FirstEntry entry{"keep", "keep", "keep", "keep"};
        EXPECT_EQ(feeds::ReadFirstEntry(path, entry), c.result);
        EXPECT_EQ(entry.title, c.expected.title);
        EXPECT_EQ(entry.href, c.expected.href);
        EXPECT_EQ(entry.description, c.expected.description);
        EXPECT_EQ(entry.date, c.expected.date);
    }
}

// Replaces the caller's document, so that it stays alive while the returned node is in use. The
// item must follow the root's start tag directly, since the root's first child is what comes back.
dom::Node FeedNode(dom::Document& doc, const std::string& text) {
    doc = dom::Document::Create();
    EXPECT_TRUE(doc.LoadXml(text));
    return doc.DocumentElement().FirstChild();
}

TEST(ApplyHeadline, NodeWithoutChildrenGainsADescHoldingTheEntry) {
    dom::Document doc;
    dom::Node node = FeedNode(doc, "<Tree><TreeNode Title=\"F\" Rss=\"http://a/rss\"/></Tree>");
    EXPECT_EQ(feeds::ApplyHeadline(node, {"t", "http://a/1", "about t", "Mon"}, "/d/rss/F.xml"), 1);
    const dom::Node desc = node.FirstChild();
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc.Name(), "Desc");
    EXPECT_EQ(desc.Text(), "about t");
    // The list is compared in order, so this also fixes the sequence in which the attributes are
    // added. NodeSrc holds the path given as the last argument, not anything from the entry.
    EXPECT_EQ(desc.AttributeNames(),
              (std::vector<std::string>{"Title", "Href", "NodeSrc", "Date"}));
    EXPECT_EQ(desc.GetAttribute("Title"), "t");
    EXPECT_EQ(desc.GetAttribute("Href"), "http://a/1");
    EXPECT_EQ(desc.GetAttribute("NodeSrc"), "/d/rss/F.xml");
    EXPECT_EQ(desc.GetAttribute("Date"), "Mon");
    EXPECT_FALSE(desc.NextSibling());
}

// The item's own description is written once into the user's document: a
// short text as it is, a whole article as a plain teaser.
TEST(ApplyHeadline, ALongArticleBecomesAPlainTeaserOfTheItem) {
    struct Case {
        const char* name;
        std::string description;
        std::string expected;
    };
    std::string article = "<p>";
    // Each round adds four visible characters, two of them inside a b element, so the article has
    // 1,200 characters of text besides its tags.
    for (int i = 0; i < 300; ++i) article += "新闻<b>正文</b>";
    article += "</p>";
    std::string teaser;
    // 50 rounds of four characters make the 200 that are kept. They are counted as characters, not
    // bytes: in UTF-8 this text takes 600 bytes. The tags are gone, whereas the short text in the
    // first case keeps its own.
    for (int i = 0; i < 50; ++i) teaser += "新闻正文";
    const Case cases[] = {
        {"a short text stays as it is", "<p>about <b>t</b></p>", "<p>about <b>t</b></p>"},
        {"an article is cut to 200 characters of its text", article, teaser + "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dom::Document doc;
        dom::Node node = FeedNode(doc, "<Tree><TreeNode Title=\"F\" Rss=\"http://a/rss\"/></Tree>");
        feeds::ApplyHeadline(node, {"t", "http://a/1", c.description, "Mon"}, "/d/rss/F.xml");
        EXPECT_EQ(node.FirstChild().Text(), c.expected);
    }
}

TEST(ApplyHeadline, ExistingDescKeepsItsTextAndGetsTheAttributesReplaced) {
    dom::Document doc;
    // The Desc starts without a NodeSrc, so the call has to add one attribute as well as replace
    // others.
    dom::Node node = FeedNode(doc,
                              "<Tree><TreeNode Title=\"F\"><Desc Title=\"old\" Href=\"old\" "
                              "Date=\"old\">用户写的</Desc></TreeNode></Tree>");
    feeds::ApplyHeadline(node, {"new", "", "feed text", "d2"}, "/f.xml");
    const dom::Node desc = node.FirstChild();
    // The entry brought "feed text", but a description that is already there belongs to the user
    // and is not overwritten.
    EXPECT_EQ(desc.Text(), "用户写的");
    EXPECT_EQ(desc.GetAttribute("Title"), "new");
    EXPECT_EQ(desc.GetAttribute("Href"), "old") << "an empty value leaves the old one";
    EXPECT_EQ(desc.GetAttribute("NodeSrc"), "/f.xml");
    EXPECT_EQ(desc.GetAttribute("Date"), "d2");
    EXPECT_FALSE(desc.NextSibling());
}

TEST(ApplyHeadline, EmptyEntrySetsNothingButStillMakesTheDesc) {
    dom::Document doc;
    dom::Node node = FeedNode(doc, "<Tree><TreeNode Title=\"F\"/></Tree>");
    // Every field of the entry is empty and so is the path, so not even NodeSrc is written.
    feeds::ApplyHeadline(node, {}, "");
    const dom::Node desc = node.FirstChild();
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc.Name(), "Desc");
    EXPECT_EQ(desc.Text(), "");
    EXPECT_TRUE(desc.AttributeNames().empty());
}

TEST(ApplyHeadline, NodeWithOtherFirstChildGetsOneDescNotOnePerUpdate) {
    dom::Document doc;
    dom::Node node = FeedNode(
        doc, "<Tree><TreeNode Title=\"F\" Rss=\"http://a/\"><TreeNode Title=\"inline\"/>"
             "</TreeNode></Tree>");
    // The first round has to insert a Desc ahead of the inline child. The second and third must
    // find and reuse it, or the count below would be 3.
    for (int i = 0; i < 3; ++i) {
        feeds::ApplyHeadline(node, {"t" + std::to_string(i), "", "d", ""}, "/f.xml");
    }
    int descs = 0;
    for (dom::Node c = node.FirstChild(); c; c = c.NextSibling()) {
        if (c.Name() == "Desc") ++descs;
    }
    EXPECT_EQ(descs, 1);
    // The position matters as much as the count: ReadFirstEntry, too, takes a Desc for a
    // description only when it is the first child.
    EXPECT_EQ(node.FirstChild().Name(), "Desc");
    // The title comes from the last round, where i is 2, so later updates did reach the Desc made
    // by the first.
    EXPECT_EQ(node.FirstChild().GetAttribute("Title"), "t2");
    EXPECT_EQ(node.FirstChild().NextSibling().GetAttribute("Title"), "inline");
}

}  // namespace
