// What a download does with the copy it would replace, against a real server
// on 127.0.0.1: it sends the copy's validators and keeps the copy on a 304,
// never replaces another source's copy, never writes through a link, and
// does not trust a copy that was cut short. (What it replaces at all is the
// table of the --refresh and window tests, support/CopyPathCases.h.)

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "feeds/DownloadAndConvert.h"
#include "support/CopyPathCases.h"
#include "support/DataFolder.h"
#include "support/FeedTexts.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::OneItemRss;
using testsupport::Reply;
using testsupport::Request;

// The inner quotes belong to the ETag value itself and are sent back with it. Copy() spells the
// same value out by hand with quote references, so the two must change together.
const char* const kEtag = "\"rev-42\"";
const char* const kDate = "Mon, 21 Dec 2026 10:00:00 GMT";

// A copy as an earlier download of `source` left it.
std::string Copy(const std::string& source, const std::string& title, bool validators = true) {
    // The source goes into BaseURL, which tells whose copy this is. Source and title are inserted
    // unescaped, so callers must pass text without markup characters. With validators false, both
    // ETag and LastModified are left out.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"rss.xsl\" ?>\n"
           "<Tree Type=\"rss\" BaseURL=\"" + source + "\"" +
           (validators ? std::string(" ETag=\"&quot;rev-42&quot;\" LastModified=\"") + kDate + "\"" : "") +
           ">\n  <TreeNode Title=\"" + title + "\" Href=\"http://e.test/old\"><Desc>旧的说明</Desc></TreeNode>\n</Tree>\n";
}

// Answers 304 to the validators of Copy() and the feed otherwise.
Reply Conditional(const Request& request) {
    // Either validator alone earns the 304, so a 304 does not prove that both were sent; tests
    // that care look at the recorded request headers.
    if (request.Header("If-None-Match") == kEtag || request.Header("If-Modified-Since") == kDate) {
        return {304, "", ""};
    }
    // The full reply carries both validators, which is what lets a second download of the same
    // file be conditional.
    return {200, "text/xml", OneItemRss("新的"), {{"ETag", kEtag}, {"Last-Modified", kDate}}};
}

// Sets up a folder of its own, made the data folder, and a server whose /feed answers
// conditionally. googletest builds a new fixture for each test, so request counts start from zero.
class DownloadCopyTest : public ::testing::Test {
protected:
    void SetUp() override { server.Handler("/feed", Conditional); }

    // The download has finished when DownloadAndConvert returns, and its outcome is read from the
    // same job it was given.
    feeds::DownloadJob Download(const std::string& localFile, const std::string& path = "/feed") {
        feeds::DownloadJob task;
        task.feedUrl = server.Url(path);
        task.localFile = localFile;
        feeds::DownloadAndConvert(task);
        return task;
    }
    // Seconds since the file was last modified. The zeroed struct keeps a failed stat from
    // yielding garbage: the time stays 0, so the age comes out huge and cannot pass for a fresh
    // file.
    long long Age(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return static_cast<long long>(::time(nullptr)) - st.st_mtime;
    }

    testsupport::TempDir dir;
    // Must be declared after dir, since members are built in declaration order and this one takes
    // its path.
    testsupport::DataFolder dataFolder{dir.Path()};
    LocalHttpServer server;
};

TEST_F(DownloadCopyTest, NotModifiedKeepsTheCopyRenewsItAndGivesItsHeadline) {
    const std::string copy = Copy(server.Url("/feed"), "旧的头条");
    const std::string file = dir.Write("rss/f.xml", copy);
    // Makes the copy 46800 seconds old, so that an age under 60 afterwards can only come from the
    // download renewing it.
    dir.SetAge("rss/f.xml", 13 * 3600);

    const feeds::DownloadJob task = Download(file);
    EXPECT_EQ(task.errorText, "");
    EXPECT_TRUE(task.notModified);
    const Request sent = server.Requests().at(0);
    EXPECT_EQ(sent.Header("If-None-Match"), kEtag);
    EXPECT_EQ(sent.Header("If-Modified-Since"), kDate);
    // Only the file's time may move on a 304; its bytes stay the same.
    EXPECT_EQ(testsupport::ReadFile(file), copy);
    EXPECT_LT(Age(file), 60);
    ASSERT_TRUE(task.firstEntry.has_value());
    // A 304 has no body, so the headline, link and description can only have been read from the
    // copy on disk.
    EXPECT_EQ(task.firstEntry->title, "旧的头条");
    EXPECT_EQ(task.firstEntry->href, "http://e.test/old");
    EXPECT_EQ(task.firstEntry->description, "旧的说明");
}

// Nothing is planted by hand here: the second request can carry the validators only if the first
// download stored them in the file it wrote.
TEST_F(DownloadCopyTest, TheValidatorsOfOneDownloadAreSentWithTheNext) {
    const std::string file = dir.File("rss/cycle.xml");
    const feeds::DownloadJob first = Download(file);
    ASSERT_EQ(first.errorText, "");
    EXPECT_FALSE(first.notModified);
    const std::string saved = testsupport::ReadFile(file);
    const feeds::DownloadJob second = Download(file);
    EXPECT_EQ(second.errorText, "");
    EXPECT_TRUE(second.notModified);
    EXPECT_EQ(server.Requests().at(1).Header("If-None-Match"), kEtag);
    EXPECT_EQ(server.Requests().at(1).Header("If-Modified-Since"), kDate);
    EXPECT_EQ(testsupport::ReadFile(file), saved);
    ASSERT_TRUE(second.firstEntry.has_value());
    EXPECT_EQ(second.firstEntry->title, "新的");
}

// Validators count only when the whole document is readable. In the last row the first 200 bytes
// still hold the complete ETag, yet it must not be sent: a 304 would then keep a file that cannot
// be read.
TEST_F(DownloadCopyTest, ValidatorsAreSentOnlyFromACopyOfTheSameSourceThatIsWhole) {
    const std::string url = server.Url("/feed");
    const std::string whole = Copy(url, "x");
    const struct {
        const char* what;
        bool exists;
        std::string copy;
        // Stands for two results: whether the ETag goes out, and whether the server therefore
        // answers 304.
        bool sent;
    } cases[] = {
        {"no copy yet", false, "", false},
        {"a copy of this feed", true, whole, true},
        {"a copy without validators", true, Copy(url, "x", false), false},
        {"an empty copy", true, "", false},
        {"a copy cut short", true, whole.substr(0, whole.size() / 2), false},
        {"a copy whose end is zeros", true, whole.substr(0, 200) + std::string(4096, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one path, which is cleared first so that no row starts from the copy the
        // previous one downloaded.
        const std::string file = dir.File("rss/case.xml");
        ::unlink(file.c_str());
        if (c.exists) dir.Write("rss/case.xml", c.copy);
        // Requests pile up over the rows, so the count before the download is the index of this
        // row's own request.
        const size_t before = server.Requests().size();
        const feeds::DownloadJob task = Download(file);
        EXPECT_EQ(task.errorText, "");
        EXPECT_EQ(server.Requests().at(before).Header("If-None-Match") == kEtag, c.sent);
        EXPECT_EQ(task.notModified, c.sent);
        // Either way the item ends with a copy the program can read.
        dom::Document doc = dom::Document::Create();
        EXPECT_TRUE(doc.Load(file)) << doc.GetParseError().reason;
    }
}

TEST_F(DownloadCopyTest, ACopyOfAnotherSourceIsNeitherFetchedForNorReplaced) {
    const std::string other = Copy("http://other.test/their-feed", "别人的");
    const std::string file = dir.Write("rss/同名.xml", other);
    const feeds::DownloadJob task = Download(file);
    EXPECT_EQ(task.errorText, "文件冲突: " + file + " 保存的是另一个来源 http://other.test/their-feed 的内容，没有覆盖");
    EXPECT_EQ(testsupport::ReadFile(file), other);
    // The conflict is found from the copy's BaseURL before anything is fetched.
    EXPECT_EQ(server.RequestCount("/feed"), 0u);

    // The same holds for a remote tree document's copy.
    feeds::DownloadJob tree;
    // Setting source instead of feedUrl makes this a tree document download.
    tree.source = server.Url("/tree.xml");
    tree.localFile = file;
    feeds::DownloadAndConvert(tree);
    // rfind with position 0 tests for a prefix only.
    EXPECT_EQ(tree.errorText.rfind("文件冲突: ", 0), 0u) << tree.errorText;
    EXPECT_EQ(testsupport::ReadFile(file), other);
}

// A remote tree document's copy follows the rule a feed's does (the table
// of support/CopyPathCases.h); a few of its rows, through the tree download.
TEST_F(DownloadCopyTest, ARemoteTreeDocumentReplacesOnlyWhatIsItsOwn) {
    server.Route("/tree.xml", {200, "text/xml", "<Tree><TreeNode Title=\"远程条目\"/></Tree>"});
    const std::string source = server.Url("/tree.xml");
    // A second temporary folder, which lies outside the data folder set by the fixture.
    testsupport::TempDir outside;
    const std::string handMade =
        "<?xml version=\"1.0\"?><Tree Type=\"fav\"><TreeNode Title=\"我的\"/></Tree>";
    // The same torn bytes are replaced in url/ but refused in fav/: where a file lies decides when
    // its content cannot show whose it is.
    const struct {
        const char* what;
        std::string path;
        bool exists;
        std::string bytes;
        // Holds only the end of the message; the check below puts the prefix and the path before
        // it.
        std::string error;  // empty: replaced
    } cases[] = {
        {"nothing there", dir.File("url/新.xml"), false, "", ""},
        {"a torn file in url/", dir.File("url/撕裂.xml"), true, "<Tree><TreeNode Ti", ""},
        {"its own copy", dir.File("url/旧.xml"), true,
         "<?xml version=\"1.0\"?><Tree Type=\"url\" BaseURL=\"" + source + "\"><TreeNode/></Tree>",
         ""},
        {"a document of one's own in url/", dir.File("url/我的.xml"), true, handMade,
         " 不是下载的副本（可能是您自己的文件），没有覆盖"},
        {"a torn file in fav/", dir.File("fav/草稿.xml"), true, "<Tree><TreeNode Ti",
         " 不是下载的副本（可能是您自己的文件），没有覆盖"},
        {"a document outside the data folder", outside.File("x.xml"), true, handMade,
         " 在数据文件夹之外，没有写入"},
        {"a missing folder outside the data folder", outside.File("new/x.xml"), false, "",
         " 在数据文件夹之外，没有写入"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.exists) testsupport::WriteAt(c.path, c.bytes);
        const size_t before = server.RequestCount("/tree.xml");
        feeds::DownloadJob tree;
        tree.source = source;
        tree.localFile = c.path;
        feeds::DownloadAndConvert(tree);
        if (c.error.empty()) {
            EXPECT_EQ(tree.errorText, "");
            // The served document has no BaseURL, so finding one shows that the download added it,
            // which marks the file as its own copy for the next time.
            EXPECT_NE(testsupport::ReadFile(c.path).find("BaseURL=\"" + source + "\""),
                      std::string::npos);
            continue;
        }
        EXPECT_EQ(tree.errorText, "文件冲突: " + c.path + c.error);
        EXPECT_EQ(server.RequestCount("/tree.xml"), before);
        if (c.exists) {
            EXPECT_EQ(testsupport::ReadFile(c.path), c.bytes);
        } else {
            // Looks at the parent and not the file, so a refused download that still created the
            // folder would fail.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(c.path).parent_path()));
        }
    }
}

TEST_F(DownloadCopyTest, ALinkAtTheCopysPathIsRefusedAndItsTargetUntouched) {
    const std::string target = dir.Write("mine/notes.xml", "<Tree><TreeNode Title=\"mine\"/></Tree>");
    for (const char* kind : {"feed", "tree"}) {
        SCOPED_TRACE(kind);
        // Each kind gets its own link name because symlink fails on an existing path. The folder
        // is already there on the second pass, so the result of mkdir is not checked.
        const std::string link = dir.File(std::string("rss/") + kind + ".xml");
        ::mkdir(dir.File("rss").c_str(), 0755);
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        feeds::DownloadJob task;
        (std::string(kind) == "feed" ? task.feedUrl : task.source) = server.Url("/feed");
        task.localFile = link;
        feeds::DownloadAndConvert(task);
        EXPECT_EQ(task.errorText, "文件冲突: " + link + " 是一个符号链接，没有写入");
        struct stat st {};
        // lstat describes the link itself, where stat would follow it to the target and miss a
        // link replaced by a regular file.
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(testsupport::ReadFile(target), "<Tree><TreeNode Title=\"mine\"/></Tree>");
    }
    // Both kinds ask for /feed, so one count covers the two refusals.
    EXPECT_EQ(server.RequestCount("/feed"), 0u);
}

TEST_F(DownloadCopyTest, TheCopyIsAWholeFileWithNoTemporaryLeftBeside) {
    const std::string file = dir.File("rss/new.xml");
    ASSERT_EQ(Download(file).errorText, "");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("rss"))) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "new.xml");
    }
    // Needed beside the name check, which would pass without running if the folder were empty.
    EXPECT_EQ(entries, 1);
}

}  // namespace
