// Loading documents over HTTP from a real server on 127.0.0.1: what is
// accepted, and every way a fetch is bounded.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/Fetch.h"

using testsupport::LocalHttpServer;
using testsupport::Reply;

namespace {

// Holds exactly one item, so a count of 1 shows that the document arrived and was parsed.
const std::string kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>频道</title>"
    "<item><title>第一条</title><link>http://127.0.0.1/1</link></item></channel></rss>";

// Lowers the limits for one test and puts them back afterwards.
class FetchTest : public ::testing::Test {
protected:
    // DefaultFetchLimits hands out a reference to shared limits, so a copy is kept here and
    // assigned back in TearDown; otherwise one test's small limits would leak into the next.
    void SetUp() override { m_saved = dom::DefaultFetchLimits(); }
    void TearDown() override { dom::DefaultFetchLimits() = m_saved; }

    // Checks the outcome without stopping the test, printing the parse error's reason on a
    // mismatch, and returns the document so callers can look at its content or its error.
    dom::Document Load(const std::string& url, bool expectOk) {
        dom::Document doc = dom::Document::Create();
        EXPECT_EQ(doc.Load(url), expectOk) << url << ": " << doc.GetParseError().reason;
        return doc;
    }

    // GoogleTest builds a new fixture for each test, so request 0 is the first one that test made.
    LocalHttpServer m_server;
    dom::FetchLimits m_saved;
};

TEST_F(FetchTest, FeedLoadsWithTheRequestedUrlAsItsUrl) {
    // The route includes the query string, and Url() below must return it unchanged.
    m_server.Route("/feed.xml?a=1&b=2", {200, "application/rss+xml", kFeed});
    const std::string url = m_server.Url("/feed.xml?a=1&b=2");
    dom::Document doc = Load(url, true);
    EXPECT_EQ(doc.Url(), url);
    EXPECT_EQ(doc.GetElementsByTagName("item").size(), 1u);
    // A prefix check: the user agent must begin this way, whatever stands inside the parentheses.
    EXPECT_EQ(m_server.Requests().at(0).Header("User-Agent").rfind("Vantiro/1.0 (", 0), 0u)
        << m_server.Requests().at(0).Header("User-Agent");
}

// "/older" goes through two redirects, 302 to "/old" and 301 to "/gz", and ends at a compressed
// body, so following redirects and decompressing are tested together.
TEST_F(FetchTest, GzipChunkedAndRedirectedRepliesArriveWhole) {
    m_server.Route("/gz", Reply::Gzip(kFeed));
    m_server.Route("/chunked", Reply::Chunked(kFeed, 7, "text/xml"));
    m_server.Redirect("/old", "/gz", 301);
    m_server.Redirect("/older", "/old", 302);
    for (const char* path : {"/gz", "/chunked", "/older"}) {
        dom::Document doc = Load(m_server.Url(path), true);
        EXPECT_EQ(doc.GetElementsByTagName("item").size(), 1u) << path;
    }
    // Request 0 belongs to "/gz", the first path in the loop.
    EXPECT_NE(m_server.Requests().at(0).Header("Accept-Encoding").find("gzip"), std::string::npos);
}

// One way for a fetch to fail. `arrange` prepares the server and may change limits, `code` must
// match exactly, and `reasonPart` need only occur in the reason. `name` becomes part of the test's
// name, so it must be unique and limited to letters, digits and underscores.
struct FailureCase {
    const char* name;
    std::function<void(LocalHttpServer&)> arrange;
    uint32_t code;
    const char* reasonPart;
};

class FetchFailure : public FetchTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FetchFailure, EndsAsALoadErrorWithAReason) {
    const FailureCase& c = GetParam();
    // 65536 bytes, the number that the "too large" reasons quote.
    dom::DefaultFetchLimits().maxBytes = 64 * 1024;
    dom::DefaultFetchLimits().lowSpeedSeconds = 2;
    dom::DefaultFetchLimits().lowSpeedBytes = 100;
    dom::DefaultFetchLimits().maxRedirects = 3;
    // Runs after the shared limits are set, so a case can override them for itself.
    c.arrange(m_server);
    dom::Document doc = Load(m_server.Url("/x"), false);
    EXPECT_EQ(doc.GetParseError().code, c.code) << doc.GetParseError().reason;
    EXPECT_NE(doc.GetParseError().reason.find(c.reasonPart), std::string::npos)
        << doc.GetParseError().reason;
}

// 204800 bytes, more than three times the limit of 65536.
const std::string kBig(200 * 1024, 'x');

// Each case serves "/x" and names the expected error. The compressed case sends 4194304 spaces,
// which gzip shrinks to far below the limit, so it is rejected only if decompressed bytes are
// counted. The 304 case sends no validators beforehand, so that status is an error there.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchFailure,
    ::testing::Values(
        FailureCase{"NotFoundPageIsNotAFeed",
                    [](LocalHttpServer& s) { s.Route("/x", {404, "text/xml", kFeed}); },
                    dom::kLoadErrorHttpStatus, "服务器返回 HTTP 404"},
        FailureCase{"ServerError",
                    [](LocalHttpServer& s) { s.Route("/x", {500, "text/plain", "oops"}); },
                    dom::kLoadErrorHttpStatus, "服务器返回 HTTP 500"},
        FailureCase{"RedirectToLocalFile",
                    [](LocalHttpServer& s) { s.Redirect("/x", "file:///etc/passwd"); },
                    dom::kLoadErrorNetwork, "重定向到了不支持的地址"},
        FailureCase{"RedirectLoop",
                    [](LocalHttpServer& s) { s.Redirect("/x", "/x"); },
                    dom::kLoadErrorNetwork, "重定向次数过多"},
        FailureCase{"TooLargePlain",
                    [](LocalHttpServer& s) { s.Route("/x", {200, "text/xml", kBig}); },
                    dom::kLoadErrorTooLarge, "文件太大，超过 65536 字节"},
        FailureCase{"TooLargeChunked",
                    [](LocalHttpServer& s) { s.Route("/x", Reply::Chunked(kBig, 4096)); },
                    dom::kLoadErrorTooLarge, "文件太大，超过 65536 字节"},
        FailureCase{"TooLargeOnceDecompressed",
                    [](LocalHttpServer& s) { s.Route("/x", Reply::Gzip(std::string(4 << 20, ' '))); },
                    dom::kLoadErrorTooLarge, "文件太大，超过 65536 字节"},
        FailureCase{"StalledServer",
                    [](LocalHttpServer& s) {
                        // Raised to 1 GiB so that size cannot be what ends the download; only the
                        // low-speed rule should.
                        dom::DefaultFetchLimits().maxBytes = size_t(1) << 30;
                        s.Route("/x", Reply::Stall(10));
                    },
                    dom::kLoadErrorNetwork, "下载太慢"},
        FailureCase{"TrickleBelowTheUsefulRate",
                    [](LocalHttpServer& s) {
                        // Raises the floor from the shared 100 bytes to 1024 for this slow reply.
                        // Its body is exactly 65536 bytes, which does not exceed the size limit,
                        // so slowness remains the cause.
                        dom::DefaultFetchLimits().lowSpeedBytes = 1024;
                        s.Route("/x", Reply::Slow(std::string(64 * 1024, ' '), 200));
                    },
                    dom::kLoadErrorNetwork, "下载太慢"},
        FailureCase{"LongerThanTheTotalTime",
                    [](LocalHttpServer& s) {
                        // One second is shorter than the two-second low-speed window, so the total
                        // time runs out first and the reason is a timeout, not slowness.
                        dom::DefaultFetchLimits().totalTimeoutSeconds = 1;
                        dom::DefaultFetchLimits().maxBytes = size_t(1) << 30;
                        s.Route("/x", Reply::Slow(std::string(64 * 1024, ' '), 4000));
                    },
                    dom::kLoadErrorNetwork, "下载超时"},
        FailureCase{"ReplyCutShort",
                    [](LocalHttpServer& s) {
                        // Sends only the first 40 bytes of the feed while declaring its full
                        // length, so the connection ends before the promised body is complete.
                        Reply cut{200, "text/xml", kFeed.substr(0, 40)};
                        cut.declaredLength = kFeed.size();
                        s.Route("/x", cut);
                    },
                    dom::kLoadErrorNetwork, "连接中断，文件不完整"},
        FailureCase{"NoAnswerAtAll",
                    [](LocalHttpServer& s) {
                        Reply nothing;
                        nothing.raw = std::string();
                        s.Route("/x", nothing);
                    },
                    dom::kLoadErrorNetwork, "服务器没有回应 127.0.0.1"},
        FailureCase{"UnaskedNotModified",
                    [](LocalHttpServer& s) { s.Route("/x", {304, "", ""}); },
                    dom::kLoadErrorHttpStatus, "服务器返回 HTTP 304"},
        FailureCase{"ReplyIsNotXml",
                    [](LocalHttpServer& s) { s.Route("/x", {200, "text/html", "<html><p>hi</html>"}); },
                    dom::kLoadErrorParse + 76, "mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, DeadServerAndOtherSchemesFailWithoutHanging) {
    int port;
    {
        // Borrows a port from a real server that is destroyed at the end of the block. With nobody
        // listening there any more, the connection is refused at once instead of timing out.
        LocalHttpServer gone;
        port = gone.Port();
    }
    dom::Document doc = Load("http://127.0.0.1:" + std::to_string(port) + "/feed.xml", false);
    EXPECT_EQ(doc.GetParseError().code, dom::kLoadErrorNetwork);
    EXPECT_EQ(doc.GetParseError().reason, "服务器拒绝连接 127.0.0.1");
    // Called directly, without a document, to show that the fetch layer itself refuses these
    // schemes.
    EXPECT_FALSE(dom::FetchUrl("ftp://127.0.0.1/x").ok);
    EXPECT_FALSE(dom::FetchUrl("file:///etc/passwd").ok);
}

// A listener on 127.0.0.1 that answers every connection at once with plain
// HTTP, before any request: what a TLS client meets at a server without TLS.
class PlainAnswerer {
public:
    PlainAnswerer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in `address` is still zero, so bind lets the system pick a free one, and
        // getsockname then writes the chosen port back. Listening starts before the thread does,
        // so a client may connect before accept is reached.
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        }
        m_port = ntohs(address.sin_port);
        // Accepts a single connection, answers it and ends. A negative result from accept also
        // ends the thread, which is how the destructor stops it when no client came.
        m_thread = std::thread([this] {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0) return;
            // The array includes a terminating zero, hence the minus one in the write below.
            const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
            (void)!::write(client, answer, sizeof answer - 1);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        });
    }
    ~PlainAnswerer() {
        ::shutdown(m_fd, SHUT_RDWR);  // wakes accept() when nobody came
        // Joined before the descriptor is closed, so the thread cannot call accept on a number
        // that has been closed and perhaps reused.
        m_thread.join();
        ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(FetchTest, TlsToAServerThatSpeaksNoTlsFailsAsATlsFailure) {
    PlainAnswerer server;
    // Uses FetchUrl instead of a document because the kind of failure is read from the
    // FetchResult.
    const dom::FetchResult result = dom::FetchUrl("https://127.0.0.1:" + std::to_string(server.Port()) + "/x");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure, dom::FetchFailure::Tls) << result.error;
    EXPECT_EQ(result.error, "安全连接(TLS)失败 127.0.0.1");
}

// A server that honours validators the way real ones do: 304 when either
// the ETag or the date matches, the document with both otherwise.
testsupport::Reply ConditionalReply(const testsupport::Request& request) {
    const std::string etag = "\"v7\"";
    const std::string date = "Tue, 22 Dec 2026 08:00:00 GMT";
    // Either header is enough, so the test can send each alone and see whether it really reached
    // the server.
    if (request.Header("If-None-Match") == etag || request.Header("If-Modified-Since") == date) {
        return {304, "", ""};
    }
    // The charset here differs from the feed's own utf-8 declaration; the test expects the header
    // back word for word and the body bytes unchanged.
    return {200, "application/rss+xml; charset=gbk", kFeed, {{"ETag", etag}, {"Last-Modified", date}}};
}

// Fetches once to obtain the validators, then repeats the request with different combinations. A
// 304 counts as success here because validators went with the request: ok is true, notModified is
// set and the body is empty.
TEST_F(FetchTest, ValidatorsComeBackAndAMatchingOneIsAnsweredNotModified) {
    m_server.Handler("/feed", ConditionalReply);
    const dom::FetchResult first = dom::FetchUrl(m_server.Url("/feed"));
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.notModified);
    EXPECT_EQ(first.body, kFeed);
    EXPECT_EQ(first.etag, "\"v7\"");
    EXPECT_EQ(first.lastModified, "Tue, 22 Dec 2026 08:00:00 GMT");
    EXPECT_EQ(first.contentType, "application/rss+xml; charset=gbk");
    EXPECT_EQ(m_server.Requests().at(0).Header("If-None-Match"), "");

    // The last case sends a tag that does not match and no date, so the server must answer with
    // the whole document again.
    const struct {
        const char* what;
        dom::Validators validators;
        bool notModified;
    } cases[] = {
        {"both", {first.etag, first.lastModified}, true},
        {"the ETag alone", {first.etag, ""}, true},
        {"the date alone", {"", first.lastModified}, true},
        {"an old ETag", {"\"v6\"", ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The count so far is the index of the request about to be made: after the first fetch it
        // is 1, so at(1) is the first repeat.
        const size_t before = m_server.Requests().size();
        const dom::FetchResult again = dom::FetchUrl(m_server.Url("/feed"), c.validators);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(again.notModified, c.notModified);
        EXPECT_EQ(again.body.empty(), c.notModified);
        const testsupport::Request sent = m_server.Requests().at(before);
        EXPECT_EQ(sent.Header("If-None-Match"), c.validators.etag);
        EXPECT_EQ(sent.Header("If-Modified-Since"), c.validators.lastModified);
    }
}

TEST_F(FetchTest, AValidatorThatWouldBreakTheRequestIsNotSent) {
    m_server.Route("/feed", {200, "text/xml", kFeed});
    // The line break in the tag would end its header and start a second one, X-Injected; the date
    // is 5000 characters long. Both are expected to be dropped while the download itself still
    // succeeds.
    const dom::Validators hostile{"\"a\"\r\nX-Injected: 1", std::string(5000, 'x')};
    const dom::FetchResult result = dom::FetchUrl(m_server.Url("/feed"), hostile);
    ASSERT_TRUE(result.ok) << result.error;
    const testsupport::Request sent = m_server.Requests().at(0);
    EXPECT_EQ(sent.Header("X-Injected"), "");
    EXPECT_EQ(sent.Header("If-None-Match"), "");
    EXPECT_EQ(sent.Header("If-Modified-Since"), "");
}

TEST_F(FetchTest, DownloadsOnThreadsOneAfterAnotherReuseTheConnection) {
    // Without this there would be no open connection for the later downloads to reuse.
    m_server.KeepConnectionsAlive(true);
    m_server.Route("/a", {200, "text/xml", kFeed});
    m_server.Route("/b", Reply::Gzip(kFeed));
    // Each download runs on a thread of its own, as the workers do.
    for (const char* path : {"/a", "/b", "/a"}) {
        // Joining at once makes the downloads strictly sequential, so the connection is free again
        // when the next begins. As each thread has ended by then, reuse works only if connections
        // are kept outside the thread that opened them.
        std::thread([&] { EXPECT_TRUE(dom::FetchUrl(m_server.Url(path)).ok); }).join();
    }
    const std::vector<testsupport::Request> requests = m_server.Requests();
    // Fatal, because the lines below index the second and third request.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_EQ(requests[2].connection, requests[0].connection);
}

// Twelve threads with five downloads each make 60. The threads only count successes in an atomic,
// and a download counts only if its decompressed body equals the feed, so one damaged reply shows
// as a lower total.
TEST_F(FetchTest, ManyThreadsFetchAtOnce) {
    m_server.Route("/feed", Reply::Gzip(kFeed));
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                const dom::FetchResult r = dom::FetchUrl(m_server.Url("/feed"));
                if (r.ok && r.body == kFeed) ++good;
            }
        });
    }
    // All threads must finish before the total is read and before the fixture's server goes away.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(good.load(), 60);
}

}  // namespace
