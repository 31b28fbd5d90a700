// The real program against hostile or careful servers on 127.0.0.1, with a
// data folder and a settings folder of its own: a 304 keeps the copy and
// still gives the headline, a trickling server ends at the stall time set in
// the settings, the refresh keeps to the download limits of the settings, two
// items with one title do not share a copy, and a start clears the temporary
// files a killed save left.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

#include "support/FeedTexts.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::OneItemRss;
using testsupport::ProgramRun;
using testsupport::Reply;
using testsupport::Request;
using testsupport::RunVantiro;

QString Q(const std::string& s) { return QString::fromStdString(s); }

class ProgramTest : public ::testing::Test {
protected:
    // Settings go to a folder of the test's own, never the user's.
    void Settings(const std::string& lines) { config.Write("Vantiro/Vantiro.conf", "[General]\n" + lines); }

    ProgramRun Run(const QStringList& arguments) { return RunVantiro(arguments, config.Path()); }
    ProgramRun Refresh() { return Run({"--refresh", "--data-dir", Q(data.Path())}); }

    void WriteIndex(const std::string& children) {
        data.Write("index.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"Feeds\">" +
                                    children + "</TreeNode></Tree>");
    }
    std::string FeedItem(const std::string& title, const std::string& path) {
        return "<TreeNode Title=\"" + title + "\" Rss=\"" + server.Url(path) + "\"/>";
    }

    testsupport::TempDir data;
    testsupport::TempDir config;
    LocalHttpServer server;
};

TEST_F(ProgramTest, RefreshAnsweredNotModifiedKeepsTheCopyAndAppliesItsHeadline) {
    const std::string url = server.Url("/feed");
    const std::string copy =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"rss\" BaseURL=\"" + url +
        "\" ETag=\"&quot;v1&quot;\">\n  <TreeNode Title=\"存着的头条\" Href=\"http://e.test/kept\"/>\n</Tree>\n";
    data.Write("rss/新闻.xml", copy);
    data.SetAge("rss/新闻.xml", 5 * 60);  // due: a feed in an ordinary document is due after minutes
    server.Handler("/feed", [](const Request& r) {
        return r.Header("If-None-Match") == "\"v1\"" ? Reply{304, "", ""} : Reply{200, "text/xml", OneItemRss("不该下载")};
    });
    WriteIndex(FeedItem("新闻", "/feed"));

    const ProgramRun run = Refresh();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "新闻\t" + url + "\t成功\n");
    EXPECT_EQ(server.Requests().at(0).Header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(server.Requests().at(0).Header("User-Agent").rfind("Vantiro/1.0 ", 0), 0u);
    EXPECT_EQ(data.Read("rss/新闻.xml"), copy);
    struct stat st {};
    ASSERT_EQ(::stat(data.File("rss/新闻.xml").c_str(), &st), 0);
    EXPECT_LT(::time(nullptr) - st.st_mtime, 60);
    EXPECT_NE(data.Read("index.xml").find("<Desc Title=\"存着的头条\""), std::string::npos) << data.Read("index.xml");

    // Renewed, the copy is fresh: the next refresh asks nothing.
    const ProgramRun again = Refresh();
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(server.Requests().size(), 1u);
}

// Holds each request until `group` of them are in flight together, then lets
// that group go; records the most that were ever in flight. A refresh that
// runs fewer side by side than the group waits a minute per request, one that
// runs more shows in Most().
class Rendezvous {
public:
    explicit Rendezvous(int group) : m_group(group) {}
    ~Rendezvous() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;
        m_changed.notify_all();
    }
    void Meet() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_most = std::max(m_most, ++m_inFlight);
        const int generation = m_generation;
        if (++m_arrived == m_group) {
            m_arrived = 0;
            ++m_generation;
            m_changed.notify_all();
        } else {
            m_changed.wait_for(lock, std::chrono::seconds(60),
                               [&] { return m_generation != generation; });
        }
        // Before the reply leaves: the next download can start only after it.
        --m_inFlight;
    }
    int Most() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_most;
    }

private:
    const int m_group;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_inFlight = 0;
    int m_most = 0;
    int m_arrived = 0;
    int m_generation = 0;
};

TEST_F(ProgramTest, RefreshKeepsToTheDownloadLimitsOfTheSettings) {
    const struct {
        const char* name;
        const char* settings;
        int servers;
        int feeds;
        int sideBySide;  // what the limits let run together
    } cases[] = {
        {"a total of three", "MaxDownloads=3\n", 6, 6, 3},
        {"two per server", "MaxDownloadsPerServer=2\n", 1, 6, 2},
        {"nonsense: the default six per server", "MaxDownloads=lots\nMaxDownloadsPerServer=0\n", 1,
         12, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings(c.settings);
        std::filesystem::remove_all(data.File("rss"));
        Rendezvous rendezvous(c.sideBySide);
        std::deque<LocalHttpServer> servers(c.servers);
        std::string children;
        for (int i = 0; i < c.feeds; ++i) {
            const std::string path = "/feed" + std::to_string(i);
            LocalHttpServer& at = servers[i % c.servers];
            at.Handler(path, [&rendezvous, i](const Request&) {
                rendezvous.Meet();
                return Reply{200, "text/xml", OneItemRss("头条 " + std::to_string(i))};
            });
            children +=
                "<TreeNode Title=\"源" + std::to_string(i) + "\" Rss=\"" + at.Url(path) + "\"/>";
        }
        WriteIndex(children);
        const ProgramRun run = Refresh();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), c.feeds) << run.out;
        EXPECT_EQ(rendezvous.Most(), c.sideBySide);
    }
}

TEST_F(ProgramTest, TwoItemsWithOneTitleDoNotShareACopy) {
    server.Route("/a", Reply{200, "text/xml", OneItemRss("甲的头条")});
    server.Route("/b", Reply{200, "text/xml", OneItemRss("乙的头条")});
    WriteIndex(FeedItem("同名", "/a") + FeedItem("同名", "/b"));
    const ProgramRun run = Refresh();
    EXPECT_EQ(run.status, 1) << run.err;
    // Whichever came first owns the copy; the other is refused and says so.
    const std::string copy = data.Read("rss/同名.xml");
    const bool aFirst = copy.find("甲的头条") != std::string::npos;
    const std::string winner = server.Url(aFirst ? "/a" : "/b");
    const std::string loser = server.Url(aFirst ? "/b" : "/a");
    EXPECT_NE(copy.find("BaseURL=\"" + winner + "\""), std::string::npos) << copy;
    EXPECT_NE(run.out.find("同名\t" + winner + "\t成功\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("同名\t" + loser + "\t文件冲突: " + data.File("rss/同名.xml") +
                           " 保存的是另一个来源 " + winner + " 的内容，没有覆盖\n"),
              std::string::npos)
        << run.out;
}

TEST_F(ProgramTest, RefreshRefusesALinkAtTheCopysPath) {
    server.Route("/feed", Reply{200, "text/xml", OneItemRss("头条")});
    const std::string target = data.Write("elsewhere/mine.xml", "<Tree><TreeNode Title=\"mine\"/></Tree>");
    ::mkdir(data.File("rss").c_str(), 0755);
    ASSERT_EQ(::symlink(target.c_str(), data.File("rss/新闻.xml").c_str()), 0);
    data.SetAge("elsewhere/mine.xml", 5 * 60);  // due, so the refresh downloads the feed
    WriteIndex(FeedItem("新闻", "/feed"));
    const ProgramRun run = Refresh();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "新闻\t" + server.Url("/feed") + "\t文件冲突: " + data.File("rss/新闻.xml") +
                           " 是一个符号链接，没有写入\n");
    EXPECT_EQ(testsupport::ReadFile(target), "<Tree><TreeNode Title=\"mine\"/></Tree>");
    EXPECT_EQ(server.RequestCount("/feed"), 0u);
}

TEST_F(ProgramTest, ATricklingServerEndsAtTheStallTimeOfTheSettings) {
    Settings("MinDownloadSpeed=1024\nStallSeconds=2\n");
    server.Route("/slow", Reply::Slow(OneItemRss(std::string(200000, 'x')), 100));
    const std::string out = data.Write("out.xml", "keep");
    const ProgramRun run = Run({"--convert", Q(server.Url("/slow")), Q(out)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vantiro: 加载错误:错误代码 0x800C0005 行:0,列:0,原因:下载太慢，已停止\n");
    // Ended by the two seconds of the settings, not the default thirty.
    EXPECT_LT(run.took, std::chrono::seconds(25));
    EXPECT_EQ(data.Read("out.xml"), "keep");
}

TEST_F(ProgramTest, ConvertOfADeadServerGivesTheReasonInChinese) {
    int port;
    {
        LocalHttpServer gone;
        port = gone.Port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/feed";
    const ProgramRun run = Run({"--convert", Q(url), Q(data.File("out.xml"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vantiro: 加载错误:错误代码 0x800C0005 行:0,列:0,原因:服务器拒绝连接 127.0.0.1\n");
}

TEST_F(ProgramTest, StartClearsTheTemporaryFilesOfKilledSaves) {
    // A pid that has ended, as a killed save leaves it in its file name.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string stale = ".index.xml.tmp-" + std::to_string(child) + "-0";
    WriteIndex("");
    for (const char* folder : {"", "fav/", "rss/", "url/"}) {
        data.Write(std::string(folder) + stale, "<Tree><TreeNode");
        data.Write(std::string(folder) + "keep.xml", "<Tree/>");
    }
    const ProgramRun run = Run({"--check", "--data-dir", Q(data.Path())});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* folder : {"", "fav/", "rss/", "url/"}) {
        EXPECT_FALSE(std::filesystem::exists(data.File(std::string(folder) + stale))) << folder;
        EXPECT_TRUE(std::filesystem::exists(data.File(std::string(folder) + "keep.xml"))) << folder;
    }
}

}  // namespace
