// libcurl is opened by the first download and not before: the commands that
// need no network run without it, a download opens it and works, downloads
// that start together on many threads share one set-up, and a library that
// cannot be opened fails every download with a reason instead of a crash.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/Fetch.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::ProgramRun;
using testsupport::Reply;

const std::string kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>频道</title>"
    "<item><title>第一条</title><link>http://127.0.0.1/1</link></item></channel></rss>";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The dynamic loader reports every library it opens on stderr, and which
// program or library asked for it.
ProgramRun RunTracingLibraries(const QStringList& arguments, const std::string& configHome) {
    return testsupport::RunVantiro(arguments, configHome,
                                   {{QStringLiteral("LD_DEBUG"), QStringLiteral("files")}});
}

// The line of a loader trace that names `what`: who asked for it.
std::string LineWith(const std::string& text, const std::string& what) {
    const size_t at = text.find(what);
    if (at == std::string::npos) return {};
    const size_t start = text.rfind('\n', at);
    const size_t end = text.find('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end == std::string::npos ? std::string::npos : end - start - 1);
}

// The end of a long loader trace, where a failure's own message is.
std::string Tail(const std::string& err) {
    return err.size() > 2000 ? err.substr(err.size() - 2000) : err;
}

std::string FirstTitle(const std::string& path) {
    dom::Document doc = dom::Document::Create();
    if (!doc.Load(path)) return "(unreadable: " + doc.GetParseError().reason + ")";
    const dom::Node first = doc.DocumentElement().FirstChild();
    return first ? first.GetAttribute("Title") : "(no entry)";
}

TEST(CurlLoading, CommandsWithoutNetworkNeverOpenLibcurl) {
    testsupport::TempDir dir;
    const std::string feed = dir.Write("in.xml", kFeed);
    const std::string data = dir.Path() + "/data";
    dir.Write("data/index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"收藏\">"
              "<TreeNode Title=\"链接\" Url=\"http://127.0.0.1/\"/></TreeNode></Tree>");
    const bool gui = VANTIRO_WINDOW_BUILT;
    const struct {
        const char* name;
        QStringList arguments;
        bool built;
    } cases[] = {
        {"--convert of a local file", {"--convert", Q(feed), Q(dir.File("out.xml"))}, true},
        {"--convert of a file URL",
         {"--convert", Q("file://" + feed), Q(dir.File("out2.xml"))},
         true},
        {"--check", {"--data-dir", Q(data), "--check"}, true},
        {"--help", {"--help"}, true},
        {"--refresh with no feed, from the refresh program",
         {"--data-dir", Q(data), "--refresh"},
         gui},
    };
    for (const auto& c : cases) {
        if (!c.built) continue;
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunTracingLibraries(c.arguments, dir.File("config"));
        EXPECT_EQ(run.status, 0) << Tail(run.err);
        // The trace is there (libxml2 is always loaded), and libcurl is not in it.
        EXPECT_NE(run.err.find("libxml2.so"), std::string::npos) << "no loader trace";
        EXPECT_EQ(run.err.find("libcurl"), std::string::npos) << LineWith(run.err, "libcurl");
    }
    EXPECT_EQ(FirstTitle(dir.File("out.xml")), "第一条");
    EXPECT_EQ(FirstTitle(dir.File("out2.xml")), "第一条");
}

// What each program itself asks the loader for at exec. The window program
// may load libcurl all the same where a library it links brings it along
// (on Debian 13 one does), but not through our own link.
TEST(CurlLoading, NoProgramIsLinkedWithLibcurl) {
    const std::filesystem::path dir = std::filesystem::path(VANTIRO_BINARY).parent_path();
    const bool gui = VANTIRO_WINDOW_BUILT;
    const struct {
        const char* program;
        bool built;
    } programs[] = {{"vantiro", true}, {"vantiro-window", gui}, {"vantiro-refresh", gui}};
    for (const auto& p : programs) {
        if (!p.built) continue;
        SCOPED_TRACE(p.program);
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {"-d", Q((dir / p.program).string())});
        ASSERT_TRUE(readelf.waitForFinished(60000));
        const std::string dynamic = readelf.readAllStandardOutput().toStdString();
        EXPECT_NE(dynamic.find("libxml2.so"), std::string::npos) << dynamic;
        EXPECT_EQ(dynamic.find("libcurl"), std::string::npos) << LineWith(dynamic, "libcurl");
    }
}

TEST(CurlLoading, ConvertOfAWebFeedOpensLibcurlAndConverts) {
    testsupport::TempDir dir;
    LocalHttpServer server;
    server.Route("/feed", Reply{200, "application/rss+xml", kFeed});
    const std::string out = dir.File("out.xml");
    const ProgramRun run =
        RunTracingLibraries({"--convert", Q(server.Url("/feed")), Q(out)}, dir.File("config"));
    EXPECT_EQ(run.status, 0) << Tail(run.err);
    EXPECT_NE(run.err.find("libcurl"), std::string::npos);
    EXPECT_EQ(FirstTitle(out), "第一条");
    ASSERT_EQ(server.RequestCount("/feed"), 1u);
    EXPECT_NE(server.Requests().at(0).Header("User-Agent").find(" libcurl/"), std::string::npos);
}

// Where this process found zlib: a real library that is not libcurl.
std::string ZlibPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&zlibVersion), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

TEST(CurlLoading, WithoutLibcurlEveryDownloadFailsWithTheReason) {
    testsupport::TempDir dir;
    LocalHttpServer server;
    server.Route("/feed", Reply{200, "application/rss+xml", kFeed});
    ASSERT_EQ(ZlibPath().front(), '/') << ZlibPath();
    const struct {
        const char* name;
        std::string library;
        std::string detail;  // what the loader said, or why it was not asked, in the reason
    } cases[] = {
        {"no such file", dir.File("gone/libcurl.so.4"), "gone/libcurl.so.4"},
        {"a library that is not libcurl", ZlibPath(), "curl_global_init"},
        // Relative names would be found in different places by different
        // modes (the loader's path, the working directory): never opened,
        // even where the loader would find one.
        {"a bare name", "libcurl.so.4", "VANTIRO_LIBCURL 必须是绝对路径: libcurl.so.4"},
        {"a relative path", "./libcurl.so.4", "VANTIRO_LIBCURL 必须是绝对路径: ./libcurl.so.4"},
        {"a path under the working directory", "lib/libcurl.so.4",
         "VANTIRO_LIBCURL 必须是绝对路径: lib/libcurl.so.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File("out.xml");
        const ProgramRun run = testsupport::RunVantiro(
            {"--convert", Q(server.Url("/feed")), Q(out)}, dir.File("config"),
            {{QStringLiteral("VANTIRO_LIBCURL"), Q(c.library)}});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("无法加载 libcurl: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.detail), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_EQ(server.RequestCount("/feed"), 0u);
}

// --refresh works in the data folder (its working directory): a relative
// name is refused there as well, for each feed, and nothing is fetched.
TEST(CurlLoading, ARelativeLibraryNameFailsEachFeedOfARefresh) {
    if (!VANTIRO_WINDOW_BUILT) GTEST_SKIP() << "no refresh program";
    testsupport::TempDir dir;
    LocalHttpServer server;
    server.Route("/feed", Reply{200, "application/rss+xml", kFeed});
    dir.Write("data/index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree>"
              "<TreeNode Title=\"新闻\"><TreeNode Title=\"频道\" Rss=\"" +
                  server.Url("/feed") + "\"/></TreeNode></Tree>");
    const ProgramRun run = testsupport::RunVantiro(
        {"--data-dir", Q(dir.File("data")), "--refresh"}, dir.File("config"),
        {{QStringLiteral("VANTIRO_LIBCURL"), QStringLiteral("libcurl.so.4")}});
    EXPECT_EQ(run.out.rfind("频道\t" + server.Url("/feed") + "\t", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("无法加载 libcurl: VANTIRO_LIBCURL 必须是绝对路径: libcurl.so.4\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(server.RequestCount("/feed"), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("data/rss/频道.xml")));
}

// In a fresh process (as ctest runs each test) these are the first fetches:
// all of them wait for the one set-up, none uses libcurl before it is done.
TEST(CurlLoading, FirstFetchesOnManyThreadsAtOnceAllSucceed) {
    LocalHttpServer server;
    server.Route("/feed", Reply{200, "text/xml", kFeed});
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<dom::FetchResult> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[i] = dom::FetchUrl(server.Url("/feed"));
        });
    }
    for (std::thread& t : threads) t.join();
    for (const dom::FetchResult& r : results) {
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.body, kFeed);
    }
    EXPECT_EQ(server.RequestCount("/feed"), static_cast<size_t>(kThreads));
}

}  // namespace
