// Two --refresh runs of the real program against a server that answers with
// redirects, 410, 429 and 503 with Retry-After, or not at all: what the
// second run asks, what the item's Rss and the copy's BaseURL hold after
// the first, and the line each run prints.

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <string>

#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::ProgramRun;
using testsupport::Reply;

// Runs the program's --refresh twice over one data folder for each way a server can answer. Each
// case sets its routes, checks the first run's line, index and copy, makes the copy old, then
// compares request counts to see whether the second run asked again. The second run learns of the
// first only through files in that folder, so both runs must share it. The last two tests build a
// server and folder of their own, for message texts, the file of holds, and a moved feed confirmed
// with 304.
const std::string kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><item>"
    "<title>头条</title><link>http://e.test/1</link></item></channel></rss>";

// Where the first run leaves the feed.
enum class Address { Old, New };

// One row of the table. rssAfter is used twice: for what the first run leaves in the index, and
// for the address the second run's line must begin with.
struct StatusCase {
    const char* name;
    std::function<void(LocalHttpServer&)> arrange;  // /feed is the item's address
    const char* firstResult;                        // the first run's result, or the start of it
    Address rssAfter;                               // what the item's Rss holds after the first run
    bool copySaved;   // whether the first run wrote a copy (its BaseURL = rssAfter)
    bool askedAgain;  // whether the second run asks the server again
};

// GoogleTest builds a new fixture for each row, so request counts start at zero and no hold or
// copy carries over from one row to the next.
class RefreshStatuses : public ::testing::TestWithParam<StatusCase> {
protected:
    // The config folder lies inside the data folder, so settings written there reach both runs and
    // go away with the temporary folder.
    ProgramRun Refresh() {
        return testsupport::RunVantiro(
            {"--refresh", "--data-dir", QString::fromStdString(dir.Path())}, dir.File("config"));
    }
    std::string Url(Address address) const {
        return server.Url(address == Address::Old ? "/feed" : "/new");
    }
    // Requests to /hop are not in the sum. The row that uses it still shows a new request, because
    // its second run starts at /feed again.
    size_t Requests() const { return server.RequestCount("/feed") + server.RequestCount("/new"); }

    testsupport::TempDir dir;
    LocalHttpServer server;
};

TEST_P(RefreshStatuses, SecondRunFollowsWhatTheFirstWasTold) {
    const StatusCase& c = GetParam();
    // A server that never answers is given up after a second.
    dir.Write("config/Vantiro/Vantiro.conf", "[General]\nStallSeconds=1\n");
    // Written at run time because the feed's address comes from the server object. The item's
    // title also names its copy, rss/甲.xml.
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"订阅\">"
              "<TreeNode Title=\"甲\" Rss=\"" +
                  server.Url("/feed") + "\"/></TreeNode></Tree>");
    c.arrange(server);

    const ProgramRun first = Refresh();
    // rfind with position 0 can match only at the very start, so this is a "begins with" test. The
    // line names the address that was asked, which is /feed even where the feed has moved.
    EXPECT_EQ(first.out.rfind("甲\t" + server.Url("/feed") + "\t" + c.firstResult, 0), 0u)
        << first.out << first.err;
    const std::string index = dir.Read("index.xml");
    // The closing quote is part of the search, so a longer address that merely starts the same
    // does not match.
    EXPECT_NE(index.find("Rss=\"" + Url(c.rssAfter) + "\""), std::string::npos) << index;
    if (c.copySaved) {
        const std::string copy = dir.Read("rss/甲.xml");
        EXPECT_NE(copy.find("BaseURL=\"" + Url(c.rssAfter) + "\""), std::string::npos) << copy;
        // Without the ageing, a second run that asks nothing could just mean that the copy is
        // still fresh.
        dir.SetAge("rss/甲.xml", 24 * 60 * 60);  // due again
    }

    // Taken after the first run, so only what the second adds counts. In the 301 row one request
    // each to /feed and /new gives 2, and one more to /new gives 3.
    const size_t asked = Requests();
    const ProgramRun second = Refresh();
    // Only a negative status fails here; a row whose feed ends in an error again may finish with
    // any other code.
    EXPECT_GE(second.status, 0) << "ran to its end";
    if (c.askedAgain) {
        EXPECT_EQ(second.out.rfind("甲\t" + Url(c.rssAfter) + "\t", 0), 0u) << second.out;
        if (c.rssAfter == Address::New) {
            // Still 1 after both runs: the first run's request is the only one the old address
            // gets.
            EXPECT_EQ(server.RequestCount("/feed"), 1u) << "the old address is not asked again";
            EXPECT_EQ(second.out, "甲\t" + Url(Address::New) + "\t成功\n");
        }
        // Only growth is checked, since the number differs by row: a 302 adds a request to /feed
        // and one to /new.
        EXPECT_GT(Requests(), asked);
    } else {
        // A hold shows in two ways: no new request, and no line printed for the feed.
        EXPECT_EQ(Requests(), asked) << "a held feed is not asked by itself";
        EXPECT_EQ(second.out, "");
    }
}

// Retry-After may be a number of seconds or an HTTP date; the text is sent as given, so rows can
// use either form.
Reply BusyReply(int status, const std::string& retryAfter) {
    return Reply{status, "text/plain", "busy", {{"Retry-After", retryAfter}}};
}

// Each row's name becomes part of the test's name through the function at the end, so names must
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshStatuses,
    ::testing::Values(
        StatusCase{"MovedPermanently301",
                   [](LocalHttpServer& s) {
                       s.Redirect("/feed", "/new", 301);
                       s.Route("/new", Reply{200, "text/xml", kFeed});
                   },
                   "成功\n", Address::New, true, true},
        StatusCase{"PermanentRedirect308",
                   [](LocalHttpServer& s) {
                       s.Redirect("/feed", "/new", 308);
                       s.Route("/new", Reply{200, "text/xml", kFeed});
                   },
                   "成功\n", Address::New, true, true},
        StatusCase{"Found302",
                   [](LocalHttpServer& s) {
                       // A temporary redirect is followed for the text only: the item and its copy
                       // keep /feed, and the second run goes through it again.
                       s.Redirect("/feed", "/new", 302);
                       s.Route("/new", Reply{200, "text/xml", kFeed});
                   },
                   "成功\n", Address::Old, true, true},
        StatusCase{"TemporaryRedirect307",
                   [](LocalHttpServer& s) {
                       s.Redirect("/feed", "/new", 307);
                       s.Route("/new", Reply{200, "text/xml", kFeed});
                   },
                   "成功\n", Address::Old, true, true},
        StatusCase{"PermanentThenTemporary",
                   [](LocalHttpServer& s) {
                       // One temporary hop is enough to keep the old address: neither /hop nor
                       // /new replaces /feed in the index, although the first hop is permanent.
                       s.Redirect("/feed", "/hop", 301);
                       s.Redirect("/hop", "/new", 302);
                       s.Route("/new", Reply{200, "text/xml", kFeed});
                   },
                   "成功\n", Address::Old, true, true},
        StatusCase{"Gone410",
                   [](LocalHttpServer& s) {
                       s.Route("/feed", Reply{410, "text/plain", "gone"});
                   },
                   "订阅源已不存在\n", Address::Old, false, false},
        StatusCase{"TooManyRequestsForSeconds",
                   [](LocalHttpServer& s) { s.Route("/feed", BusyReply(429, "3600")); },
                   "加载错误:", Address::Old, false, false},
        StatusCase{"TooManyRequestsUntilADate",
                   [](LocalHttpServer& s) {
                       // The date is far ahead, so the hold is still in force when the second run
                       // starts.
                       s.Route("/feed", BusyReply(429, "Fri, 01 Jan 2100 00:00:00 GMT"));
                   },
                   "加载错误:", Address::Old, false, false},
        StatusCase{"UnavailableForSeconds",
                   [](LocalHttpServer& s) { s.Route("/feed", BusyReply(503, "3600")); },
                   "加载错误:", Address::Old, false, false},
        StatusCase{"UnavailableUntilAPastDate",
                   [](LocalHttpServer& s) {
                       // A date already gone by leaves nothing to wait for, so the second run asks
                       // at once.
                       s.Route("/feed", BusyReply(503, "Sat, 01 Jan 2000 00:00:00 GMT"));
                   },
                   "加载错误:", Address::Old, false, true},
        StatusCase{"NeverAnswers", [](LocalHttpServer& s) { s.Route("/feed", Reply::Silent()); },
                   "加载错误:", Address::Old, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What the lines say beyond their start, and where the holds are kept.
TEST(RefreshStatusTexts, BusyServersAndSilentOnesSayWhatHappened) {
    testsupport::TempDir dir;
    LocalHttpServer server;
    dir.Write("config/Vantiro/Vantiro.conf", "[General]\nStallSeconds=1\n");
    server.Route("/busy", Reply{429, "text/plain", "busy", {{"Retry-After", "3600"}}});
    server.Route("/silent", Reply::Silent());
    server.Route("/gone", Reply{410, "text/plain", "gone"});
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"订阅\">"
              "<TreeNode Title=\"忙\" Rss=\"" +
                  server.Url("/busy") +
                  "\"/>"
                  "<TreeNode Title=\"静\" Rss=\"" +
                  server.Url("/silent") +
                  "\"/>"
                  "<TreeNode Title=\"无\" Rss=\"" +
                  server.Url("/gone") + "\"/></TreeNode></Tree>");
    const ProgramRun run = testsupport::RunVantiro(
        {"--refresh", "--data-dir", QString::fromStdString(dir.Path())}, dir.File("config"));
    // The text is checked in two pieces because what stands between them is not fixed here.
    EXPECT_NE(run.out.find("服务器返回 HTTP 429，"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" 之后再试"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("服务器没有响应"), std::string::npos) << run.out;
    // A server that sends nothing must not be reported with the message for a slow download.
    EXPECT_EQ(run.out.find("下载太慢"), std::string::npos) << run.out;
    const std::string holds = dir.Read("feedholds.txt");
    EXPECT_NE(holds.find("gone\t" + server.Url("/gone") + "\n"), std::string::npos) << holds;
    // Only the end of the line is compared: the address follows a tab, and what comes before it is
    // left open.
    EXPECT_NE(holds.find("\t" + server.Url("/busy") + "\n"), std::string::npos) << holds;
    // Silence is a passing failure and leaves no hold, unlike the 410 and the 429.
    EXPECT_EQ(holds.find(server.Url("/silent")), std::string::npos) << holds;
    EXPECT_EQ(dir.Read("index.xml").find("feedholds"), std::string::npos);
}

// A moved feed whose copy the new address confirms (304) still ends with a
// copy of the new address: the next download from there finds it its own.
TEST(RefreshStatusTexts, MovedFeedWhoseCopyIsUnchangedIsCopiedFromTheNewAddress) {
    testsupport::TempDir dir;
    LocalHttpServer server;
    server.Redirect("/feed", "/new", 301);
    server.Handler("/new", [](const testsupport::Request& request) {
        if (request.Header("If-None-Match") == "\"v1\"") return Reply{304, "", ""};
        return Reply{200, "text/xml", kFeed, {{"ETag", "\"v1\""}}};
    });
    // The old copy carries the same ETag that /new will confirm, and a title that is not in the
    // served feed. The &quot; marks are there because an ETag's quotes belong to its value.
    dir.Write("rss/甲.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree Type=\"rss\" BaseURL=\"" +
                  server.Url("/feed") +
                  "\" ETag=\"&quot;v1&quot;\"><TreeNode Title=\"旧\"/></Tree>");
    dir.SetAge("rss/甲.xml", 24 * 60 * 60);
    dir.Write("index.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"订阅\">"
              "<TreeNode Title=\"甲\" Rss=\"" +
                  server.Url("/feed") + "\"/></TreeNode></Tree>");
    auto refresh = [&dir] {
        return testsupport::RunVantiro(
            {"--refresh", "--data-dir", QString::fromStdString(dir.Path())}, dir.File("config"));
    };
    const ProgramRun first = refresh();
    EXPECT_EQ(first.out, "甲\t" + server.Url("/feed") + "\t成功\n") << first.err;
    const std::string copy = dir.Read("rss/甲.xml");
    EXPECT_NE(copy.find("BaseURL=\"" + server.Url("/new") + "\""), std::string::npos) << copy;
    // This title exists only in the 200 reply, so the old copy with a changed BaseURL would not
    // pass. The handler sends 200 only when the request does not carry "v1".
    EXPECT_NE(copy.find("头条"), std::string::npos) << copy;

    dir.SetAge("rss/甲.xml", 24 * 60 * 60);
    const ProgramRun second = refresh();
    EXPECT_EQ(second.out, "甲\t" + server.Url("/new") + "\t成功\n") << second.err;
    EXPECT_EQ(server.RequestCount("/feed"), 1u);
    const std::vector<testsupport::Request> requests = server.Requests();
    // The last request belongs to the second run, and it carries the ETag saved with the new copy.
    EXPECT_EQ(requests.back().Header("If-None-Match"), "\"v1\"")
        << "the copy is the new address's own";
}

}  // namespace
