// Item resolution: the NodeSrc forms against local and web documents and
// document types, where copies are kept, and when they fall due.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/ProgramDirectory.h"

using namespace treedoc;
using testsupport::TempDir;

namespace {

// Serves both as the modification time of the copies and as the base of the present passed to the
// resolver, so ages are exact and do not depend on the real clock.
constexpr std::time_t kFileTime = 1'700'000'000;

// Gives each test its own temporary folder as the program directory, with helpers that put
// documents and copies of a known age into it.
class ResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program directory is a setting shared by the whole process. It has to be read before
        // it is replaced, or TearDown would have nothing to restore.
        m_oldProgramDir = ProgramDirectory();
        SetProgramDirectory(m_dir.Path());
    }
    // Runs before the members are destroyed, so the setting no longer names the temporary folder
    // when m_dir goes.
    void TearDown() override { SetProgramDirectory(m_oldProgramDir); }

    // Writes a document with one item into fav/doc.xml and returns that item.
    dom::Node Item(const std::string& rootAttrs, const std::string& itemAttrs,
                   const std::string& file = "fav/doc.xml") {
        // The attributes are pasted into the XML as they are, so a caller has to escape them
        // itself, for example "&amp;" in an address. A second call with the same file name
        // overwrites the first document.
        const std::string path = m_dir.Write(
            file, "<Tree " + rootAttrs + "><TreeNode " + itemAttrs + "/></Tree>");
        dom::Document doc = dom::Document::Create();
        // An ASSERT would not compile here, because it returns without a value and this method
        // returns a node.
        EXPECT_TRUE(doc.Load(path)) << doc.GetParseError().reason;
        // The variable doc ends here while the tests go on using the node, so they rely on a node
        // keeping hold of the document it came from.
        return doc.DocumentElement().FirstChild();
    }

    // A file whose modification time is kFileTime.
    void Copy(const std::string& relative) {
        // The content goes first, because writing would set the modification time to the present
        // again.
        m_dir.Write(relative, "<Tree/>");
        struct timespec t[2] = {{kFileTime, 0}, {kFileTime, 0}};
        // A failing ASSERT leaves just this helper, not the test that called it.
        ASSERT_EQ(utimensat(AT_FDCWD, m_dir.File(relative).c_str(), t, 0), 0);
    }

    TempDir m_dir;
    std::string m_oldProgramDir;
};

// One item in one document, with what resolving it should give. The status and source are checked
// in each row, the local file where one is named.
struct SourceCase {
    const char* name;
    const char* rootAttrs;
    const char* itemAttrs;
    int status;
    const char* source;     // "P" stands for the program directory, "D" for the document's folder
    const char* localFile;  // same; empty: not checked
};

// Turns the short folder marks in the table into real paths, as the temporary folder is not known
// when the table is built: "P/url/t.xml" becomes that folder followed by "/url/t.xml", and
// "D/t.xml" gets "/fav/t.xml" after it.
std::string Expand(const std::string& pattern, const std::string& p) {
    std::string out = pattern;
    for (auto [key, value] : {std::pair<std::string, std::string>{"P", p},
                              {"D", p + "/fav"}}) {
        // A mark counts when it is the whole first part of the path, so addresses, "C:\data\x.xml"
        // and "unchanged" pass through as they are. Once P is replaced the text starts with a
        // slash, so D cannot match a second time.
        if (out.rfind(key, 0) == 0 && (out.size() == 1 || out[1] == '/')) {
            out = value + out.substr(1);
        }
    }
    return out;
}

// ResolutionTest already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface and not through a second test base.
class ResolveSource : public ResolutionTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ResolveSource, GivesSourceLocalFileAndStatus) {
    const SourceCase& c = GetParam();
    dom::Node node = Item(c.rootAttrs, c.itemAttrs);
    // The starting text shows whether the resolver wrote to a string. An item without source and
    // feed must leave both as they were, while a feed without NodeSrc must set source to an empty
    // string.
    std::string source = "unchanged", localFile = "unchanged", feedUrl;
    // No copy has been written at this point, so items from the web come out as RESOLVE_MISSING,
    // together with the place where their copy belongs.
    const int status = ResolveItemAt(node, source, localFile, feedUrl, kFileTime);
    EXPECT_EQ(status, c.status) << ItemStatusName(status);
    EXPECT_EQ(source, Expand(c.source, m_dir.Path()));
    if (*c.localFile) {
        EXPECT_EQ(localFile, Expand(c.localFile, m_dir.Path()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ResolveSource,
    ::testing::Values(
        SourceCase{"NoSourceNoFeed", "Type=\"fav\"", "Title=\"t\"", RESOLVE_NONE, "unchanged",
                   "unchanged"},
        SourceCase{"RootRelativeInLocalDoc", "Type=\"fav\"", "Title=\"t\" NodeSrc=\"/fav/a.xml\"",
                   RESOLVE_LOCAL, "P/fav/a.xml", ""},
        SourceCase{"RootRelativeWithFileBase", "BaseURL=\"file:///elsewhere/x.xml\"",
                   "Title=\"t\" NodeSrc=\"/fav/a.xml\"", RESOLVE_LOCAL, "P/fav/a.xml", ""},
        SourceCase{"RootRelativeWithWebBase", "BaseURL=\"http://example.com/dir/doc.xml\"",
                   "Title=\"远程\" NodeSrc=\"/fav/a.xml\"", RESOLVE_MISSING,
                   "http://example.com/fav/a.xml", "P/url/远程.xml"},
        SourceCase{"RootRelativeWithShortWebBase", "BaseURL=\"http://ab\"",
                   "Title=\"t\" NodeSrc=\"/a.xml\"", RESOLVE_MISSING, "/a.xml", "P/url/t.xml"},
        SourceCase{"RootRelativeInUrlDocKeepsCopyBeside", "Type=\"url\" BaseURL=\"http://example.com/d/x.xml\"",
                   "Title=\"t\" NodeSrc=\"/a.xml\"", RESOLVE_MISSING, "http://example.com/a.xml",
                   "D/t.xml"},
        SourceCase{"RelativeInLocalDocKeepsForwardSlashes", "Type=\"fav\"",
                   "Title=\"t\" NodeSrc=\"sub/b.xml\"", RESOLVE_LOCAL, "D/sub/b.xml", ""},
        SourceCase{"RelativeWithWebBase", "BaseURL=\"http://example.com/dir/doc.xml\"",
                   "Title=\"t\" NodeSrc=\"sub/b.xml\"", RESOLVE_MISSING,
                   "http://example.com/dir/sub/b.xml", "P/url/t.xml"},
        SourceCase{"AbsoluteDrivePathIsLocal", "", "Title=\"t\" NodeSrc=\"C:\\data\\x.xml\"",
                   RESOLVE_LOCAL, "C:\\data\\x.xml", ""},
        SourceCase{"AbsoluteWithForwardSlashesIsRemote", "", "Title=\"t\" NodeSrc=\"C:/data/x.xml\"",
                   RESOLVE_MISSING, "C:/data/x.xml", "P/url/t.xml"},
        SourceCase{"FileUrlIsLocal", "", "Title=\"t\" NodeSrc=\"file:///srv/trees/x.xml\"",
                   RESOLVE_LOCAL, "file:///srv/trees/x.xml", ""},
        SourceCase{"HttpUrlIsRemote", "", "Title=\"t\" NodeSrc=\"http://example.com/x.xml\"",
                   RESOLVE_MISSING, "http://example.com/x.xml", "P/url/t.xml"},
        SourceCase{"HttpsUrlIsRemoteToo", "", "Title=\"t\" NodeSrc=\"https://example.com/x.xml\"",
                   RESOLVE_MISSING, "https://example.com/x.xml", "P/url/t.xml"},
        SourceCase{"FeedInOrdinaryDocGoesToRss", "", "Title=\"新闻\" Rss=\"http://e.com/f?a=1&amp;b=2\"",
                   RESOLVE_MISSING, "", "P/rss/新闻.xml"},
        SourceCase{"FeedInRssDocStaysBeside", "Type=\"rss\" BaseURL=\"http://e.com/feed\"",
                   "Title=\"t\" Rss=\"http://e.com/f\"", RESOLVE_MISSING, "", "D/t.xml"},
        SourceCase{"FeedWithLocalNodeSrcIsStoredThere", "Type=\"fav\"",
                   "Title=\"t\" Rss=\"http://e.com/f\" NodeSrc=\"/fav/mine.xml\"", RESOLVE_MISSING,
                   "P/fav/mine.xml", "P/fav/mine.xml"},
        SourceCase{"FeedWithRemoteNodeSrcGoesToRss", "",
                   "Title=\"t\" Rss=\"http://e.com/f\" NodeSrc=\"http://e.com/t.xml\"",
                   RESOLVE_MISSING, "http://e.com/t.xml", "P/rss/t.xml"},
        SourceCase{"NoTitleGivesDotXml", "", "Rss=\"http://e.com/f\"", RESOLVE_MISSING, "",
                   "P/rss/.xml"},
        SourceCase{"TitleWithSlashesStaysInItsFolder", "",
                   "Title=\"../../../etc/evil\" Rss=\"http://e.com/f\"", RESOLVE_MISSING, "",
                   "P/rss/.._.._.._etc_evil.xml"},
        SourceCase{"DotDotTitleIsAPlainName", "", "Title=\"..\" Rss=\"http://e.com/f\"",
                   RESOLVE_MISSING, "", "P/rss/...xml"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResolutionTest, FeedUrlIsTheRssAttributeAndNoneLeavesLocationsAlone) {
    // The address is escaped in the XML, and the resolver must return it with a plain "&", ready
    // for a request.
    dom::Node node = Item("", "Title=\"t\" Rss=\"http://e.com/f?a=1&amp;b=2\"");
    std::string source, localFile, feedUrl;
    ResolveItemAt(node, source, localFile, feedUrl, kFileTime);
    EXPECT_EQ(feedUrl, "http://e.com/f?a=1&b=2");

    dom::Node plain = Item("", "Title=\"t\" Href=\"http://e.com\"", "fav/plain.xml");
    // An old value shows that feedUrl is cleared even when there is nothing to resolve. Otherwise
    // a caller that reuses its strings could take the feed of the previous item for this one.
    feedUrl = "stale";
    EXPECT_EQ(ResolveItemAt(plain, source, localFile, feedUrl, kFileTime), RESOLVE_NONE);
    EXPECT_EQ(feedUrl, "");
}

// ageSeconds is how far the present lies after the copy's modification time; a negative value puts
// the file in the future.
struct AgeCase {
    const char* name;
    const char* rootAttrs;
    const char* itemAttrs;
    long long ageSeconds;
    int status;
};

class CopyAge : public ResolutionTest, public ::testing::WithParamInterface<AgeCase> {};

// Resolves twice: the first call finds no copy and tells where one belongs, then a copy is put
// there and the second call judges its age. The table so needs no paths, though feeds in documents
// of different types may keep their copies in different folders.
TEST_P(CopyAge, DueByTheDocumentTypesRule) {
    const AgeCase& c = GetParam();
    dom::Node node = Item(c.rootAttrs, c.itemAttrs);
    std::string source, localFile, feedUrl;
    ASSERT_EQ(ResolveItemAt(node, source, localFile, feedUrl, kFileTime), RESOLVE_MISSING);
    // Copy takes a path relative to the temporary folder, so the folder and the slash after it are
    // cut off: ".../rss/f.xml" becomes "rss/f.xml".
    Copy(localFile.substr(m_dir.Path().size() + 1));
    // The file keeps its time and the present is moved instead, which makes an age exact to the
    // second.
    EXPECT_EQ(ResolveItemAt(node, source, localFile, feedUrl, kFileTime + c.ageSeconds), c.status)
        << "age " << c.ageSeconds;
}

// All in seconds, the unit of ageSeconds.
constexpr long long H = 3600, D = 86400, M = 60;
// This item has a feed address and no NodeSrc, so the type of its document decides when its copy
// is due.
const char* kFeed = "Title=\"f\" Rss=\"http://e.com/f\"";
// With a NodeSrc and no feed address, this item follows the rule for remote documents, even inside
// an "rss" document.
const char* kRemote = "Title=\"r\" NodeSrc=\"http://e.com/r.xml\"";

// The limits are whole units that must be exceeded. At 1 * M + 59 a copy is 119 seconds old, one
// whole minute, and still fresh; at 120 seconds it is two and stale. In an "rss" document 13 * H -
// 1 is twelve whole hours and fresh, one second more is stale. The ages of a day and over catch a
// rule that looks at remainders: 25 hours would leave 1 hour after the day and pass for fresh, and
// 27 hours in a "hot" document would leave 3.
INSTANTIATE_TEST_SUITE_P(
    Rules, CopyAge,
    ::testing::Values(
        // Every rule compares the whole age in whole units: a copy counts as
        // old as it is, not by what is left after its days or hours.
        // Ordinary documents: more than one whole minute.
        AgeCase{"OrdinaryOneMinute", "", kFeed, 1 * M + 59, RESOLVE_FRESH},
        AgeCase{"OrdinaryTwoMinutes", "", kFeed, 2 * M, RESOLVE_STALE},
        AgeCase{"OrdinaryOneHour", "", kFeed, 1 * H, RESOLVE_STALE},
        AgeCase{"OrdinaryThirteenHours", "", kFeed, 13 * H, RESOLVE_STALE},
        AgeCase{"OrdinaryEightDays", "", kFeed, 8 * D, RESOLVE_STALE},
        AgeCase{"FavUsesTheMinutesRule", "Type=\"fav\"", kFeed, 3 * M, RESOLVE_STALE},
        // "rss" documents: more than 12 whole hours.
        AgeCase{"RssTwelveHours", "Type=\"rss\"", kFeed, 12 * H, RESOLVE_FRESH},
        AgeCase{"RssJustUnderThirteenHours", "Type=\"rss\"", kFeed, 13 * H - 1, RESOLVE_FRESH},
        AgeCase{"RssThirteenHours", "Type=\"rss\"", kFeed, 13 * H, RESOLVE_STALE},
        AgeCase{"RssOneDay", "Type=\"rss\"", kFeed, 1 * D, RESOLVE_STALE},
        AgeCase{"RssTwentyFiveHours", "Type=\"rss\"", kFeed, 25 * H, RESOLVE_STALE},
        AgeCase{"RssEightDays", "Type=\"rss\"", kFeed, 8 * D, RESOLVE_STALE},
        // "hot" documents: more than 3 whole hours.
        AgeCase{"HotThreeHours", "Type=\"hot\"", kFeed, 3 * H + 59 * M, RESOLVE_FRESH},
        AgeCase{"HotFourHours", "Type=\"hot\"", kFeed, 4 * H, RESOLVE_STALE},
        AgeCase{"HotOneDay", "Type=\"hot\"", kFeed, 1 * D, RESOLVE_STALE},
        AgeCase{"HotTwentySevenHours", "Type=\"hot\"", kFeed, 27 * H, RESOLVE_STALE},
        // Remote documents: more than 7 whole days, whatever document holds them.
        AgeCase{"RemoteSevenDays", "", kRemote, 7 * D + 23 * H, RESOLVE_FRESH},
        AgeCase{"RemoteEightDays", "", kRemote, 8 * D, RESOLVE_STALE},
        AgeCase{"RemoteThirtyDays", "", kRemote, 30 * D, RESOLVE_STALE},
        AgeCase{"RemoteInRssDocSevenDays", "Type=\"rss\"", kRemote, 7 * D + 13 * H, RESOLVE_FRESH},
        // A file from the future is fresh, however far ahead.
        AgeCase{"FutureFile", "", kFeed, -10 * M, RESOLVE_FRESH},
        AgeCase{"FutureFileRss", "Type=\"rss\"", kFeed, -20 * H, RESOLVE_FRESH},
        AgeCase{"FutureFileHotEightDays", "Type=\"hot\"", kFeed, -8 * D, RESOLVE_FRESH},
        AgeCase{"FutureRemoteEightDays", "", kRemote, -8 * D, RESOLVE_FRESH}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResolutionTest, FeedStoredInAFileUrlFindsItsCopy) {
    Copy("store/mine.xml");
    dom::Node node = Item("", "Title=\"t\" Rss=\"http://e.com/f\" NodeSrc=\"file://" +
                              m_dir.File("store/mine.xml") + "\"");
    std::string source, localFile, feedUrl;
    EXPECT_EQ(ResolveItemAt(node, source, localFile, feedUrl, kFileTime + 30), RESOLVE_FRESH);
    EXPECT_EQ(localFile, "file://" + m_dir.File("store/mine.xml"));
}

// Type names are compared with their case, so "Fav" is not editable although "fav" is. The type is
// reported as written in either case.
TEST_F(ResolutionTest, DocumentInfoTellsEditableTypesExactly) {
    struct {
        const char* rootAttrs;
        bool editable;
        const char* type;
    } cases[] = {{"Type=\"fav\"", true, "fav"}, {"Type=\"hot\"", true, "hot"},
                 {"Type=\"Fav\"", false, "Fav"}, {"Type=\"rss\"", false, "rss"},
                 {"", false, ""}};
    for (const auto& c : cases) {
        dom::Node node = Item(c.rootAttrs, "Title=\"t\"");
        std::string type, base;
        EXPECT_EQ(GetItemDocumentInfo(node, type, base), c.editable) << c.rootAttrs;
        EXPECT_EQ(type, c.type);
        // Without a BaseURL the base is the document's own file, given as a file URL.
        EXPECT_EQ(base, "file://" + m_dir.File("fav/doc.xml"));
    }
    // A BaseURL takes the place of the file's address, and its "&amp;" comes back as a plain "&".
    dom::Node feedEntry = Item("Type=\"rss\" BaseURL=\"http://e.com/feed?x=1&amp;y=2\"", "Title=\"t\"");
    std::string type, base;
    EXPECT_FALSE(GetItemDocumentInfo(feedEntry, type, base));
    EXPECT_EQ(base, "http://e.com/feed?x=1&y=2");
}

TEST_F(ResolutionTest, PathWithSpacesAndChineseRoundTripsThroughResolution) {
    // A program directory and a document folder with spaces and Chinese.
    SetProgramDirectory(m_dir.File("程序 目录"));
    // NodeSrc is relative, so it has to be resolved against the folder of this document, while the
    // feed's copy goes to rss under the new program directory.
    const std::string docPath = m_dir.Write("程序 目录/fav/我的 收藏.xml",
        "<Tree Type=\"fav\"><TreeNode Title=\"子 文档\" NodeSrc=\"子 目录/文档 一.xml\"/>"
        "<TreeNode Title=\"新闻 频道\" Rss=\"http://e.com/f\"/></Tree>");
    // The linked document has to exist, since the resolved source is loaded below.
    m_dir.Write("程序 目录/fav/子 目录/文档 一.xml", "<Tree><TreeNode Title=\"里面\"/></Tree>");
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(docPath));
    dom::Node first = doc.DocumentElement().FirstChild();
    std::string source, localFile, feedUrl;
    ASSERT_EQ(ResolveItem(first, source, localFile, feedUrl), RESOLVE_LOCAL);
    EXPECT_EQ(source, m_dir.File("程序 目录/fav/子 目录/文档 一.xml"));
    dom::Document child = dom::Document::Create();
    // The source goes to Load just as the resolver returned it, which shows that its spaces and
    // Chinese characters name the real file.
    ASSERT_TRUE(child.Load(source)) << child.GetParseError().reason;
    EXPECT_EQ(child.DocumentElement().FirstChild().GetAttribute("Title"), "里面");

    // The feed has no copy yet. Its expected place keeps the space in the title as part of the
    // file name.
    ASSERT_EQ(ResolveItem(first.NextSibling(), source, localFile, feedUrl), RESOLVE_MISSING);
    EXPECT_EQ(localFile, m_dir.File("程序 目录/rss/新闻 频道.xml"));
    // Saves to the address the document reports for itself, then reads the original path with a
    // new document, so a form of the address that Save cannot take back would show up here.
    doc.Save(doc.Url());
    EXPECT_TRUE(dom::Document::Create().Load(docPath));
}

}  // namespace
