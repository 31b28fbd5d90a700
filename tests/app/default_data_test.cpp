// The default data the program installs: every document loads through our own
// DOM, the tree it describes works as the program reads it (a first item of
// feeds whose copies get distinct file names, favourites that resolve to
// editable documents), and each document finds its stylesheet beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/TreeFormat.h"

namespace {

namespace fs = std::filesystem;
using treedoc::GetNodeAttribute;

// The data folder compiled in through a macro. Every path in these tests is built on it, so they
// read the default files themselves and write only to temporary folders.
const std::string kData = VANTIRO_SOURCE_DATA_DIR;

// A failed load is recorded with the parser's message but does not stop the test, because the
// document has to be returned either way. Tests that go on to use the root therefore assert
// DocumentElement() themselves first.
dom::Document LoadData(const std::string& relative) {
    dom::Document doc = dom::Document::Create();
    EXPECT_TRUE(doc.Load(kData + "/" + relative))
        << relative << ": " << treedoc::FormatParseError(doc.GetParseError());
    return doc;
}

// Collects direct children in document order, so index 0 is the first item shown. Text, comments
// and Desc elements are skipped, and deeper items stay out.
std::vector<dom::Node> TreeNodeChildren(const dom::Node& parent) {
    std::vector<dom::Node> items;
    for (dom::Node n = parent.FirstChild(); n; n = n.NextSibling()) {
        if (n.IsElement() && n.Name() == treedoc::kTreeNodeElement) {
            items.push_back(n);
        }
    }
    return items;
}

// Walks depth first, an item before its own children. The node passed in is not visited itself, so
// callers hand over the root element and get only the items.
void ForEachTreeNode(const dom::Node& parent, const std::function<void(const dom::Node&)>& visit) {
    for (const dom::Node& item : TreeNodeChildren(parent)) {
        visit(item);
        ForEachTreeNode(item, visit);
    }
}

// Returns paths relative to the data folder, such as "fav/hot.xml", and the extension to match
// includes its dot. Sorting gives a fixed order, since directory iteration promises none.
std::vector<std::string> DataFiles(const std::string& extension) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kData)) {
        if (entry.is_regular_file() && entry.path().extension() == extension) {
            files.push_back(fs::relative(entry.path(), kData).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool IsWeb(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

TEST(DefaultData, EveryDocumentLoadsAsATreeInUtf8) {
    std::vector<std::string> documents = DataFiles(".xml");
    // Without this, a wrong folder would give an empty list and the loop below would pass having
    // checked nothing.
    ASSERT_FALSE(documents.empty());
    for (const std::string& relative : documents) {
        SCOPED_TRACE(relative);
        dom::Document doc = LoadData(relative);
        ASSERT_TRUE(doc.DocumentElement());
        EXPECT_EQ(doc.DocumentElement().Name(), treedoc::kTreeElement);
        EXPECT_FALSE(TreeNodeChildren(doc.DocumentElement()).empty());
        std::string text = testsupport::ReadFile(kData + "/" + relative);
        // The raw bytes are compared, not the parsed document: a byte order mark, single quotes or
        // another spelling of the encoding fails here although the parser might accept it.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    }
}

TEST(DefaultData, StylesheetsAreWellFormedAndNeverUnescapeOutput) {
    for (const std::string& relative : DataFiles(".xsl")) {
        SCOPED_TRACE(relative);
        dom::Document doc = LoadData(relative);
        ASSERT_TRUE(doc.DocumentElement());
        EXPECT_EQ(doc.DocumentElement().Name(), "xsl:stylesheet");
        // Unescaped output would let a feed's markup run inside a local page.
        EXPECT_EQ(testsupport::ReadFile(kData + "/" + relative).find("disable-output-escaping"),
                  std::string::npos);
    }
}

TEST(DefaultData, EveryDocumentFindsTheStylesheetItNamesBesideIt) {
    // Expects type before href, both in double quotes, and captures the href. The raw string needs
    // its own delimiter because the pattern itself contains a closing bracket followed by a quote.
    const std::regex pi(R"re(<\?xml-stylesheet\s+type="text/xsl"\s+href="([^"]+)"\s*\?>)re");
    for (const std::string& relative : DataFiles(".xml")) {
        SCOPED_TRACE(relative);
        std::string text = testsupport::ReadFile(kData + "/" + relative);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(text, match, pi));
        std::string href = match[1];
        EXPECT_EQ(href.find('/'), std::string::npos) << "a bare file name, resolved beside the document";
        // For "fav/hot.xml" naming "fav.xsl" this looks at fav/fav.xsl under the data folder. For
        // "index.xml" the parent path is empty and the sheet is sought at the top level.
        EXPECT_TRUE(fs::is_regular_file(fs::path(kData) / fs::path(relative).parent_path() / href));
    }
}

TEST(DefaultData, StylesheetCopiesInEveryFolderAreTheSame) {
    // New favourites, converted feeds and remote copies are written into these
    // folders and name their stylesheet by bare file name.
    for (const char* sheet : {"fav.xsl", "rss.xsl"}) {
        std::string original = testsupport::ReadFile(kData + "/" + sheet);
        ASSERT_FALSE(original.empty()) << sheet;
        for (const char* folder : {"fav", "rss", "url"}) {
            // Comparing inside EXPECT_TRUE keeps a mismatch to the short message below, where
            // EXPECT_EQ would print both stylesheets in full.
            EXPECT_TRUE(testsupport::ReadFile(kData + "/" + folder + "/" + sheet) == original)
                << folder << "/" << sheet << " differs from the top-level copy";
        }
    }
}

TEST(DefaultData, IndexIsAnOrdinaryDocumentWhoseFirstItemHoldsFeeds) {
    dom::Document index = LoadData("index.xml");
    dom::Node root = index.DocumentElement();
    ASSERT_TRUE(root);
    // The favourites documents carry a Type of "fav" or "hot" on their root, and a later test
    // takes that as the mark of an editable document. The index must have none.
    EXPECT_FALSE(root.HasAttribute(treedoc::kAttrType));

    std::vector<dom::Node> top = TreeNodeChildren(root);
    ASSERT_GE(top.size(), 3u);
    dom::Node news = top[0];
    // Inline children count only when the first child is a TreeNode.
    ASSERT_TRUE(treedoc::FirstChildIsNamed(news, treedoc::kTreeNodeElement));

    std::vector<dom::Node> feeds = TreeNodeChildren(news);
    ASSERT_GE(feeds.size(), 5u);
    std::set<std::string> fileNames;
    for (const dom::Node& feed : feeds) {
        std::string title = GetNodeAttribute(feed, treedoc::kAttrTitle);
        SCOPED_TRACE(title);
        EXPECT_TRUE(IsWeb(GetNodeAttribute(feed, treedoc::kAttrRss)));
        EXPECT_TRUE(GetNodeAttribute(feed, treedoc::kAttrNodeSrc).empty());
        // The converted copy is rss/<Title>.xml: the title must make a file
        // name, and two feeds must not share one.
        EXPECT_FALSE(title.empty());
        // A slash in the title would also point the copy into another folder.
        EXPECT_EQ(title.find_first_of("/\\:*?\"<>|"), std::string::npos);
        EXPECT_NE(title, ".");
        EXPECT_NE(title, "..");
        // insert() reports false in second when the name is already in the set, so the later of
        // two equal titles is the one that fails.
        EXPECT_TRUE(fileNames.insert(title + ".xml").second) << "two feeds share a local file";
        // No children yet: the start-up caption rule would read them.
        EXPECT_FALSE(feed.HasChildNodes());
    }
}

TEST(DefaultData, FavouriteItemsNameEditableDocumentsThatExist) {
    dom::Document index = LoadData("index.xml");
    // A set, so a document named by several items is loaded and checked once.
    std::set<std::string> sources;
    ForEachTreeNode(index.DocumentElement(), [&](const dom::Node& item) {
        std::string src = GetNodeAttribute(item, treedoc::kAttrNodeSrc);
        if (!src.empty()) {
            sources.insert(src);
        }
    });
    ASSERT_TRUE(sources.count("/fav/hot.xml"));
    for (const std::string& src : sources) {
        SCOPED_TRACE(src);
        ASSERT_EQ(src.rfind("/fav/", 0), 0u) << "root-relative, under the favourites folder";
        // Drops the leading slash: "/fav/hot.xml" becomes "fav/hot.xml", which LoadData joins to
        // the data folder. The assertion above guarantees that the slash is there.
        dom::Document fav = LoadData(src.substr(1));
        ASSERT_TRUE(fav.DocumentElement());
        std::string type = GetNodeAttribute(fav.DocumentElement(), treedoc::kAttrType);
        EXPECT_TRUE(type == "fav" || type == "hot") << "not editable: " << type;
    }
    dom::Document hot = LoadData("fav/hot.xml");
    EXPECT_EQ(GetNodeAttribute(hot.DocumentElement(), treedoc::kAttrType), "hot");
}

TEST(DefaultData, EveryItemIsWellFormedForTheTree) {
    for (const std::string& relative : DataFiles(".xml")) {
        dom::Document doc = LoadData(relative);
        ForEachTreeNode(doc.DocumentElement(), [&](const dom::Node& item) {
            std::string title = GetNodeAttribute(item, treedoc::kAttrTitle);
            SCOPED_TRACE(relative + ": " + title);
            EXPECT_FALSE(title.empty());
            std::string href = GetNodeAttribute(item, treedoc::kAttrHref);
            if (!href.empty()) {
                // Stricter than the feed addresses, which may also be plain http. An item without
                // an Href is judged by the folder rule below instead.
                EXPECT_EQ(href.rfind("https://", 0), 0u);
            }
            // A Desc in first place would hide inline children from the tree.
            if (!TreeNodeChildren(item).empty()) {
                EXPECT_TRUE(treedoc::FirstChildIsNamed(item, treedoc::kTreeNodeElement));
            }
            // An item must be good for something: a leaf has an address and no inline items, a
            // folder gets children from inline items, a NodeSrc document or an Rss feed. One with
            // nothing but a title fails both.
            bool leaf = !href.empty() && TreeNodeChildren(item).empty();
            bool folder = !TreeNodeChildren(item).empty() ||
                          !GetNodeAttribute(item, treedoc::kAttrNodeSrc).empty() ||
                          !GetNodeAttribute(item, treedoc::kAttrRss).empty();
            EXPECT_TRUE(leaf || folder) << "an item that neither opens nor expands";
        });
    }
}

TEST(DefaultData, StartPageSurvivesASaveAndReload) {
    // The start page is editable; what the program writes back must read the same.
    testsupport::TempDir dir;
    dom::Document hot = LoadData("fav/hot.xml");
    // The copy goes to a temporary folder, so the save cannot overwrite the default data.
    std::string path = dir.File("hot.xml");
    hot.Save(path);
    dom::Document again = dom::Document::Create();
    ASSERT_TRUE(again.Load(path));
    // Equal serialisations show that nothing was lost or altered on the way through the file,
    // whatever its exact bytes are.
    EXPECT_EQ(again.Serialize(), hot.Serialize());
    // The stylesheet instruction stands outside the root element, so a save that wrote only the
    // tree would lose it and the page would have no sheet to be shown with.
    EXPECT_NE(testsupport::ReadFile(path).find("href=\"fav.xsl\""), std::string::npos);
}

}  // namespace
