// The copy written while the feed is read: byte for byte what the converter
// wrote when it made the whole text first (kept in fixtures/feeds/written),
// the root's start tag right when only the feed's end settles it (entries
// over the limit, a late channel title), a feed that fails midway leaves the
// old copy and no new file, and a full disk fails cleanly.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "feeds/DownloadAndConvert.h"
#include "feeds/DownloadedCopy.h"
#include "feeds/FeedConverter.h"
#include "feeds/FeedTexts.h"
#include "support/DataFolder.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/DomFiles.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

const std::string kFixtures = std::string(VANTIRO_TEST_FIXTURES) + "/feeds/";

// The moment a copy was made is the one thing two conversions differ in.
std::string WithoutUpdated(const std::string& document) {
    static const std::regex updated(" Updated=\"[^\"]*\"");
    return std::regex_replace(document, updated, " Updated=\"\"");
}

// The names in `folder`, sorted: what a failed save must not add to.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Converts into a new file at `path` and commits it.
feeds::ConvertedFeed ConvertToFile(const feeds::FeedSource& source, const feeds::FeedLimits& limits,
                                   const std::string& path) {
    feeds::CopyWriter copy(path, feeds::CopyFolder::LastOfTypedPath);
    feeds::ConvertedFeed converted = feeds::ConvertFeed(source, limits, copy);
    if (converted.ok) copy.Commit();
    return converted;
}

TEST(StreamedCopy, IsWhatTheWholeTextWriterWroteForEachFixtureFeed) {
    // Each expected copy was written by the converter that made the whole
    // text first, from the feed of the same path, as if served from
    // http://feeds.test/PATH with the validators below; ".first2" copies
    // kept two entries.
    const std::string written = kFixtures + "written/";
    TempDir dir;
    int index = 0;
    for (const auto& entry : fs::recursive_directory_iterator(written)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".tree") continue;
        std::string feedPath = fs::relative(entry.path(), written).replace_extension().string();
        const bool firstTwo = fs::path(feedPath).extension() == ".first2";
        if (firstTwo) feedPath = fs::path(feedPath).replace_extension().string();
        SCOPED_TRACE(feedPath + (firstTwo ? " (two entries kept)" : ""));

        feeds::FeedSource source;
        source.bytes = ReadFile(kFixtures + feedPath);
        ASSERT_FALSE(source.bytes.empty());
        source.url = "http://feeds.test/" + feedPath;
        source.etag = "\"e1\"";
        source.lastModified = "Mon, 01 Jan 2024 00:00:00 GMT";
        feeds::FeedLimits limits;
        if (firstTwo) limits.maxEntries = 2;

        const std::string path = dir.File("copies/" + std::to_string(index++) + ".xml");
        const feeds::ConvertedFeed converted = ConvertToFile(source, limits, path);
        ASSERT_TRUE(converted.ok) << converted.error;
        const std::string expected = ReadFile(entry.path().string());
        EXPECT_EQ(WithoutUpdated(ReadFile(path)), expected);
        // The text form is the same document.
        EXPECT_EQ(WithoutUpdated(feeds::ConvertFeed(source, limits).document), expected);
    }
    EXPECT_GT(index, 0) << "no expected copies in " << written;
}

// An RSS feed of `items` entries, each with a description of `descBytes`;
// its channel title comes first, and `lateTitle` after the entries when not
// empty.
std::string RssFeed(int items, size_t descBytes, const std::string& lateTitle = "") {
    std::string feed =
        "<?xml version=\"1.0\"?><rss version=\"2.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>"
        "<dc:title>早先的名字</dc:title>\n";
    const std::string desc(descBytes, 'x');
    for (int i = 0; i < items; ++i) {
        feed += "<item><title>条目 " + std::to_string(i) + " &amp; 说明</title><link>/a/" +
                std::to_string(i) + "</link><description>&lt;p&gt;" + desc +
                "&lt;/p&gt;</description></item>\n";
    }
    if (!lateTitle.empty()) feed += "<title>" + lateTitle + "</title>";
    return feed + "</channel></rss>\n";
}

TEST(StreamedCopy, TheStartTagTellsWhatOnlyTheEndOfTheFeedSettles) {
    // Copies past the 1 MiB block are in the file already when the end
    // changes the start tag: it is rewritten there, in place or moved.
    const size_t big = 1500;  // 1 000 entries of these: about 1.6 MB
    struct Case {
        const char* name;
        int items;
        size_t limit;
        size_t descBytes;
        std::string lateTitle;
        size_t omitted;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"below the limit", 4, 5, 10, "", 0, "早先的名字"},
        {"at the limit", 5, 5, 10, "", 0, "早先的名字"},
        {"one over the limit", 6, 5, 10, "", 1, "早先的名字"},
        {"far over the limit, copy on disk", 1500, 1000, big, "", 500, "早先的名字"},
        {"at the limit, copy on disk", 1000, 1000, big, "", 0, "早先的名字"},
        {"late title of the same length, copy on disk", 1000, 5000, big, "后来的名字", 0,
         "后来的名字"},
        {"late longer title, over the limit, copy on disk", 1200, 1000, big, "后来给的长一些的名字",
         200, "后来给的长一些的名字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        feeds::FeedSource source;
        source.bytes = RssFeed(c.items, c.descBytes, c.lateTitle);
        source.url = "http://feeds.test/rss";
        feeds::FeedLimits limits;
        limits.maxEntries = c.limit;
        const std::string path = dir.File("rss/f.xml");
        const feeds::ConvertedFeed converted = ConvertToFile(source, limits, path);
        ASSERT_TRUE(converted.ok) << converted.error;
        EXPECT_EQ(converted.omittedCount, c.omitted);
        EXPECT_EQ(converted.entryCount, std::min<size_t>(c.items, c.limit));
        EXPECT_EQ(converted.first.title, "条目 0 & 说明");

        dom::Document doc = dom::Document::Create();
        ASSERT_TRUE(doc.Load(path)) << doc.GetParseError().reason;
        const dom::Node root = doc.DocumentElement();
        EXPECT_EQ(root.GetAttribute("Omitted"), c.omitted ? std::to_string(c.omitted) : "");
        EXPECT_EQ(root.HasAttribute("Omitted"), c.omitted > 0);
        EXPECT_EQ(root.GetAttribute("Title"), c.title);
        EXPECT_EQ(doc.GetElementsByTagName("TreeNode").size(), converted.entryCount);
        EXPECT_EQ(WithoutUpdated(ReadFile(path)),
                  WithoutUpdated(feeds::ConvertFeed(source, limits).document));
        EXPECT_EQ(Names(dir.File("rss")), std::vector<std::string>{"f.xml"});
    }
}

TEST(StreamedCopy, AFeedReadAgainLeavesNothingOfItsFirstReading) {
    // Megabytes of entries, then a tag left open: the strict reading fails
    // after it wrote them, the lenient one writes the copy again.
    std::string feed = RssFeed(1000, 1500);
    feed.insert(feed.rfind("</channel>"), "<item><title>没有关上</item>");
    TempDir dir;
    feeds::FeedSource source;
    source.bytes = feed;
    source.url = "http://feeds.test/rss";
    const std::string path = dir.File("rss/f.xml");
    const feeds::ConvertedFeed converted = ConvertToFile(source, {}, path);
    ASSERT_TRUE(converted.ok) << converted.error;
    EXPECT_TRUE(converted.repaired);
    const std::string copy = ReadFile(path);
    EXPECT_EQ(copy.find("<?xml version", 1), std::string::npos)
        << "a second document inside the copy";
    EXPECT_EQ(WithoutUpdated(copy), WithoutUpdated(feeds::ConvertFeed(source).document));
    EXPECT_NE(copy.find(" Repaired=\"1\""), std::string::npos);
}

TEST(StreamedCopy, AFeedThatFailsMidwayLeavesTheOldCopyAndNoNewFile) {
    TempDir dir;
    testsupport::DataFolder dataFolder{dir.Path()};
    testsupport::LocalHttpServer server;
    // Megabytes of items are in the new file already when each fails.
    std::string items = "{\"version\":\"https://jsonfeed.org/version/1.1\",\"items\":[";
    for (int i = 0; i < 2000; ++i) {
        items += "{\"title\":\"条目" + std::to_string(i) + "\",\"content_html\":\"<p>" +
                 std::string(1000, 'y') + "</p>\"},";
    }
    struct Case {
        const char* name;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"cut off", items + "{\"title\":"},
        {"a broken item", items + "{\"title\": 不是字符串}]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Handler("/feed", [&c](const testsupport::Request&) {
            return testsupport::Reply{200, "application/feed+json", c.body};
        });
        const std::string old =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"rss\" BaseURL=\"" +
            server.Url("/feed") + "\">\n  <TreeNode Title=\"旧的\"/>\n</Tree>\n";
        const std::string file = dir.Write("rss/f.xml", old);
        feeds::DownloadJob task;
        task.feedUrl = server.Url("/feed");
        task.localFile = file;
        EXPECT_EQ(feeds::DownloadAndConvert(task), 0);
        EXPECT_NE(task.errorText, "");
        EXPECT_FALSE(task.firstEntry.has_value());
        EXPECT_EQ(ReadFile(file), old);
        EXPECT_EQ(Names(dir.File("rss")), std::vector<std::string>{"f.xml"});
    }
}

TEST(StreamedCopy, AFullDiskFailsCleanlyAndKeepsTheOldCopy) {
    TempDir dir;
    const std::string feedFile = dir.Write("feed.xml", RssFeed(2000, 1000));
    const std::string mountPoint = dir.File("small");
    fs::create_directories(mountPoint);
    // A child process gets a mount namespace of its own with a 256 KiB tmpfs:
    // the copy of 2 000 entries needs about 2.5 MB.
    const pid_t pid = fork();
    if (pid == 0) {
        const int flags = geteuid() == 0 ? CLONE_NEWNS : (CLONE_NEWUSER | CLONE_NEWNS);
        if (unshare(flags) != 0) _exit(77);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0) _exit(77);
        const std::string copy = mountPoint + "/f.xml";
        const std::string old = "<?xml version=\"1.0\"?>\n<Tree Type=\"rss\"/>\n";
        {
            FILE* f = fopen(copy.c_str(), "w");
            if (!f || fputs(old.c_str(), f) < 0 || fclose(f) != 0) _exit(2);
        }
        feeds::DownloadJob task;
        task.feedUrl = feedFile;
        task.localFile = copy;
        feeds::DownloadOptions options;
        options.allowLocalSources = true;
        options.keepOtherSourcesCopies = false;
        if (feeds::DownloadAndConvert(task, options) != 1) _exit(3);
        if (task.errorText != std::string(feeds::kSaveErrorPrefix) + copy) _exit(4);
        if (task.firstEntry.has_value()) _exit(5);
        if (ReadFile(copy) != old) _exit(6);
        if (Names(mountPoint) != std::vector<std::string>{"f.xml"}) _exit(7);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2-7: see the child's steps";
}

}  // namespace
