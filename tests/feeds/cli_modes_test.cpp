// The two window-less modes, run as the real program: --convert writes what
// a download worker writes; --refresh does the start-up feed pass and the
// closing save, then reports each download.

#include <gtest/gtest.h>

#include <QStringList>
#include <string>

#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::ProgramRun;
using testsupport::Reply;
using testsupport::RunVantiro;

std::string Rss(const std::string& title) {
    // The title is pasted in as raw XML, so it must hold no & or <. The second entry has a fixed
    // title and no link, which lets a test check the order of entries and the count that a limit
    // leaves out.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><item><title>" +
           title + "</title><link>http://e.test/1</link></item><item><title>second</title></item>"
           "</channel></rss>";
}

// fromStdString reads the bytes as UTF-8, so the Chinese titles and paths reach the program
// unchanged.
QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(ConvertMode, LocalPathFileUrlAndWebUrlAllConvert) {
    testsupport::TempDir dir;
    LocalHttpServer server;
    server.Route("/feed", Reply{200, "text/xml", Rss("网上")});
    const std::string feed = dir.Write("my feeds/in.xml", Rss("本地"));
    const struct {
        std::string source;
        std::string firstTitle;
    } cases[] = {{feed, "本地"}, {"file://" + feed, "本地"}, {server.Url("/feed"), "网上"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // All three rounds write to this one path, so the later ones have to replace an existing
        // file. The last source has another first title, so a leftover from the round before would
        // not match.
        const std::string out = dir.File("out dir/out.xml");
        const ProgramRun run = RunVantiro({"--convert", Q(c.source), Q(out)});
        EXPECT_EQ(run.status, 0) << run.err;
        dom::Document doc = dom::Document::Create();
        // The lines below walk the nodes of the loaded document, so a failed load has to end the
        // test here.
        ASSERT_TRUE(doc.Load(out)) << doc.GetParseError().reason;
        const dom::Node root = doc.DocumentElement();
        EXPECT_EQ(root.GetAttribute("Type"), "rss");
        EXPECT_EQ(root.FirstChild().GetAttribute("Title"), c.firstTitle);
        EXPECT_EQ(root.FirstChild().NextSibling().GetAttribute("Title"), "second");
    }
}

TEST(ConvertMode, FailureIsReportedOnStderrAndNothingIsWritten) {
    testsupport::TempDir dir;
    LocalHttpServer server;
    server.Route("/404", Reply{404, "text/html", "<html/>"});
    // The target exists beforehand, so a failure that empties or replaces it shows up as a changed
    // text.
    const std::string out = dir.Write("out.xml", "keep");
    // Three ways to fail before there is anything to save: an error status from a server, a local
    // file that does not exist, and an ftp address.
    for (const std::string& source : {server.Url("/404"), dir.File("none.xml"), std::string("ftp://127.0.0.1/x")}) {
        SCOPED_TRACE(source);
        const ProgramRun run = RunVantiro({"--convert", Q(source), Q(out)});
        EXPECT_EQ(run.status, 1);
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // digits after 0x differ by failure and are left open.
        EXPECT_EQ(run.err.rfind("vantiro: 加载错误:错误代码 0x", 0), 0u) << run.err;
        EXPECT_EQ(testsupport::ReadFile(out), "keep");
    }
    // Here the source is a good feed and the target lies in folders the test does not make, so the
    // error expected is the one for saving, not the one for loading.
    const ProgramRun unwritable = RunVantiro({"--convert", Q(dir.Write("in.xml", Rss("x"))), Q(dir.File("a/b/c.xml"))});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("保存发生错误"), std::string::npos) << unwritable.err;
}

class RefreshMode : public ::testing::Test {
protected:
    // The children become the content of the first item, which is the one a refresh looks into.
    // They are inserted as raw XML.
    void WriteIndex(const std::string& children) {
        dir.Write("index.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"Feeds\">" +
                                   children + "</TreeNode><TreeNode Title=\"Other\"/></Tree>");
    }
    // The title also names the saved copy: "新闻 A" ends up in rss/新闻 A.xml. Feeds in one index
    // therefore need different titles here.
    std::string FeedItem(const std::string& title, const std::string& path) {
        return "<TreeNode Title=\"" + title + "\" Rss=\"" + server.Url(path) + "\"/>";
    }
    testsupport::TempDir dir;
    LocalHttpServer server;
};

TEST_F(RefreshMode, DownloadsTheDueHeadlinesAndSavesThem) {
    server.Route("/a", Reply{200, "text/xml", Rss("头条A")});
    server.Route("/b", Reply{200, "text/xml", Rss("头条B")});
    WriteIndex(FeedItem("新闻 A", "/a") + FeedItem("新闻 B", "/b"));
    const ProgramRun run = RunVantiro({"--refresh", "--data-dir", Q(dir.Path())});
    EXPECT_EQ(run.status, 0) << run.err;
    // One line per feed, in the order the downloads finish.
    EXPECT_EQ(run.out.size(), ("新闻 A\t" + server.Url("/a") + "\t成功\n").size() * 2) << run.out;
    // Either order passes. Both lines have the same length, as they differ only in A or B and /a
    // or /b, so the size check above leaves no room for a third line.
    EXPECT_NE(run.out.find("新闻 A\t" + server.Url("/a") + "\t成功\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("新闻 B\t" + server.Url("/b") + "\t成功\n"), std::string::npos)
        << run.out;
    // Progress goes to stderr, which keeps stdout to the result lines alone.
    EXPECT_NE(run.err.find("[2/2]"), std::string::npos) << run.err;
    const std::string saved = testsupport::ReadFile(dir.File("index.xml"));
    EXPECT_NE(saved.find("<Desc Title=\"头条A\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Desc Title=\"头条B\""), std::string::npos) << saved;
    EXPECT_FALSE(testsupport::ReadFile(dir.File("rss/新闻 A.xml")).empty());

    // Straight after, every copy is fresh: nothing to do, nothing fetched.
    const size_t before = server.Requests().size();
    const ProgramRun again = RunVantiro({"--refresh", "--data-dir", Q(dir.Path())});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(RefreshMode, SaysHowManyEntriesAFeedLeftOut) {
    // The limit is tested on both sides of its edge: /two has two entries, one too many, while
    // /one has exactly the one allowed and must be reported without a remark.
    dir.Write("config/Vantiro/Vantiro.conf", "[General]\nMaxFeedEntries=1\n");
    server.Route("/two", Reply{200, "text/xml", Rss("kept")});
    std::string single = Rss("all");
    const std::string second = "<item><title>second</title></item>";
    // The text searched for must match what Rss writes, character for character. If it did not,
    // find would return npos and erase would throw std::out_of_range.
    single.erase(single.find(second), second.size());
    server.Route("/one", Reply{200, "text/xml", single});
    WriteIndex(FeedItem("two", "/two") + FeedItem("one", "/one"));
    const ProgramRun run = RunVantiro({"--refresh", "--data-dir", Q(dir.Path())}, dir.File("config"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("two\t" + server.Url("/two") + "\t成功(1 个条目略去)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("one\t" + server.Url("/one") + "\t成功\n"), std::string::npos) << run.out;
}

// A failed feed spoils only the exit status. The other feed is still reported as a success and its
// headline is still saved in index.xml.
TEST_F(RefreshMode, AnyFailedDownloadMakesTheStatusOne) {
    server.Route("/ok", Reply{200, "text/xml", Rss("fine")});
    server.Route("/gone", Reply{404, "text/plain", "gone"});
    WriteIndex(FeedItem("ok", "/ok") + FeedItem("gone", "/gone"));
    const ProgramRun run = RunVantiro({"--refresh", "--data-dir", Q(dir.Path())});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("ok\t" + server.Url("/ok") + "\t成功\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("gone\t" + server.Url("/gone") + "\t加载错误:错误代码 0x800C0007"),
              std::string::npos)
        << run.out;
    EXPECT_NE(testsupport::ReadFile(dir.File("index.xml")).find("Title=\"fine\""), std::string::npos);
}

TEST_F(RefreshMode, BrokenIndexFailsWithTheLoadError) {
    // Neither element is closed, so the load fails. The closing save must then leave the file as
    // it was, which the last check compares byte for byte.
    dir.Write("index.xml", "<Tree><TreeNode>");
    const ProgramRun run = RunVantiro({"--refresh", "--data-dir", Q(dir.Path())});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("加载文件:index.xml"), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::ReadFile(dir.File("index.xml")), "<Tree><TreeNode>");
}

}  // namespace
