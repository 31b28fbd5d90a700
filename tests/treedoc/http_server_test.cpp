// The loopback test server itself, checked with libcurl as the client: what
// the other tests rely on must reach a real client byte for byte.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalHttpServer.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::Reply;
using testsupport::Request;

// Runs a small HTTP server inside the test process, fetches from it with libcurl, and compares
// what the client received with what the server was told to send. Get performs one transfer and
// returns a Fetched, which OnBody and OnHeader fill piece by piece while curl runs. The server's
// own list of requests gives the view from the other side. Routes are set before the fetch that
// needs them and can be changed afterwards. HEAD, POST and an unfinished request do not go through
// Get; those tests drive curl or a socket by hand.
struct Fetched {
    CURLcode code = CURLE_OK;
    // Stays 0 if the transfer ends before any status line was read.
    long status = 0;
    std::string body;
    std::string headers;  // the raw header block(s), lower-cased
    size_t writes = 0;    // how many pieces the body arrived in
};

struct FetchOptions {
    // Off by default, so that a redirect is itself the result to look at.
    bool follow = false;
    bool decode = true;  // let curl undo Content-Encoding
    // Complete header lines, as in "X-Probe: 42".
    std::vector<std::string> headers;
};

// curl calls this for each piece of body as it arrives. The data has no terminating zero, so the
// length must be used, and returning anything but the full size would make curl abort the
// transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<Fetched*>(user);
    out->body.append(data, size * count);
    ++out->writes;
    return size * count;
}

// Lower-cases values as well as names, so the strings that tests search for must be in lower case.
// The headers of all replies in a redirect chain end up one after another in the same string.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<Fetched*>(user);
    for (size_t i = 0; i < size * count; ++i) {
        // tolower is undefined for negative values, which a plain char above 127 may have, hence
        // the cast to unsigned char first.
        out->headers += static_cast<char>(std::tolower(static_cast<unsigned char>(data[i])));
    }
    return size * count;
}

Fetched Get(const std::string& url, const FetchOptions& options = {}) {
    Fetched out;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // curl keeps a pointer to this list and makes no copy, so it is freed only after the transfer.
    // It stays null without extra headers.
    curl_slist* list = nullptr;
    for (const auto& h : options.headers) {
        list = curl_slist_append(list, h.c_str());
    }
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for timeouts, which matters because some tests call Get from
    // several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, options.follow ? 1L : 0L);
    // Even when redirects are followed, only http targets are allowed, so a redirect to a file:
    // address would not be opened.
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http");
    if (options.decode) {
        // Makes curl announce the encodings it knows and undo them on arrival. Without this a gzip
        // body is delivered compressed.
        curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "");
    }
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list);
    // A backstop so a broken server fails the test instead of hanging it.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &out);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &out);
    out.code = curl_easy_perform(curl.get());
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &out.status);
    curl_slist_free_all(list);
    return out;
}

// Bytes that compress well and that a mix-up of chunks would garble.
std::string Pattern(size_t size) {
    std::string s;
    s.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        // The step of 7 runs through all 26 letters, and i / 251 shifts the run by one every 251
        // bytes. Position 251 gives (1757 + 1) % 26 = 16, which is 'q', where the plain run would
        // have 'p'. Equal sizes give equal strings, so a test can call this again for the expected
        // body.
        s += static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return s;
}

TEST(LocalHttpServer, ListensOnLoopbackWithKernelChosenPort) {
    LocalHttpServer server;
    EXPECT_GT(server.Port(), 0);
    EXPECT_EQ(server.BaseUrl(), "http://127.0.0.1:" + std::to_string(server.Port()));
    LocalHttpServer other;
    // Both servers are alive at this point, so they cannot share a port.
    EXPECT_NE(server.Port(), other.Port());
}

TEST(LocalHttpServer, FixedRouteArrivesWithStatusTypeAndBody) {
    LocalHttpServer server;
    const std::string feed = "<?xml version=\"1.0\"?><rss><channel><title>新闻</title></channel></rss>";
    server.Route("/feed.xml", {200, "application/rss+xml", feed});

    FetchOptions probe;
    probe.headers = {"X-Probe: 42"};
    Fetched got = Get(server.Url("/feed.xml"), probe);
    ASSERT_EQ(got.code, CURLE_OK) << curl_easy_strerror(got.code);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, feed);
    EXPECT_NE(got.headers.find("content-type: application/rss+xml"), std::string::npos);

    ASSERT_EQ(server.RequestCount("/feed.xml"), 1u);
    std::vector<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/feed.xml");
    // The header was sent as "X-Probe" and is found in lower case, so the lookup does not depend
    // on case.
    EXPECT_EQ(requests[0].Header("x-probe"), "42");
}

TEST(LocalHttpServer, UnknownPathIs404AndIsStillRecorded) {
    LocalHttpServer server;
    server.Route("/known", {200, "text/plain", "yes"});
    Fetched got = Get(server.Url("/unknown"));
    // A 404 is a complete transfer to curl, so the code is still CURLE_OK and the status has to be
    // checked on its own.
    ASSERT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.status, 404);
    EXPECT_EQ(server.RequestCount("/unknown"), 1u);
    EXPECT_EQ(server.RequestCount("/known"), 0u);
}

TEST(LocalHttpServer, RedirectIsFollowedOrReportedAsGiven) {
    LocalHttpServer server;
    server.Route("/feed.xml", {200, "text/xml", "<Tree/>"});
    server.Redirect("/old", "/feed.xml", 301);
    // No status is given here; the check for 302 below relies on the default.
    server.Redirect("/hostile", "file:///etc/passwd");

    FetchOptions follow;
    follow.follow = true;
    Fetched followed = Get(server.Url("/old"), follow);
    ASSERT_EQ(followed.code, CURLE_OK);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "<Tree/>");
    // Both hops are counted, the redirect and its target.
    EXPECT_EQ(server.RequestCount("/old"), 1u);
    EXPECT_EQ(server.RequestCount("/feed.xml"), 1u);

    // Fetched without following, so the Location header can be checked exactly as the server was
    // told to send it.
    Fetched hostile = Get(server.Url("/hostile"));
    ASSERT_EQ(hostile.code, CURLE_OK);
    EXPECT_EQ(hostile.status, 302);
    EXPECT_NE(hostile.headers.find("location: file:///etc/passwd"), std::string::npos);
}

struct DeliveryCase {
    const char* name;
    Reply reply;
    // The body after curl has undone chunks and compression, so gzip rows hold the plain text.
    std::string expected;
    const char* header;  // a header that must be on the reply, lower-cased
};

class Delivery : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(Delivery, BodyArrivesIntact) {
    LocalHttpServer server;
    server.Route("/doc", GetParam().reply);
    Fetched got = Get(server.Url("/doc"));
    ASSERT_EQ(got.code, CURLE_OK) << curl_easy_strerror(got.code);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body.size(), GetParam().expected.size());
    // Compared with == inside EXPECT_TRUE, so that a mismatch does not print bodies of up to a
    // mebibyte; the size check before it gives the first hint.
    EXPECT_TRUE(got.body == GetParam().expected);
    EXPECT_NE(got.headers.find(GetParam().header), std::string::npos) << got.headers;
}

// The chunked rows cover both endings: 5000 bytes in chunks of 7 are 714 full ones and a last one
// of 2, while 1048576 bytes in chunks of 65536 are exactly 16.
INSTANTIATE_TEST_SUITE_P(
    LocalHttpServer, Delivery,
    ::testing::Values(
        DeliveryCase{"Fixed", Reply{200, "text/xml", Pattern(100000)}, Pattern(100000), "content-length: 100000"},
        DeliveryCase{"Empty", Reply{200, "text/xml", ""}, "", "content-length: 0"},
        DeliveryCase{"ChunkedSmallChunks", Reply::Chunked(Pattern(5000), 7), Pattern(5000),
                     "transfer-encoding: chunked"},
        DeliveryCase{"ChunkedOneMebibyte", Reply::Chunked(Pattern(1 << 20), 65536), Pattern(1 << 20),
                     "transfer-encoding: chunked"},
        DeliveryCase{"Gzip", Reply::Gzip(Pattern(200000)), Pattern(200000), "content-encoding: gzip"},
        DeliveryCase{"GzipChunked",
                     [] {
                         Reply r = Reply::Gzip("<Tree><TreeNode Title=\"中文\"/></Tree>");
                         // Sets chunking on top of compression. The five-byte pieces cut through
                         // the compressed stream, so the client has to join them before it can
                         // decompress.
                         r.chunkSize = 5;
                         return r;
                     }(),
                     "<Tree><TreeNode Title=\"中文\"/></Tree>", "transfer-encoding: chunked"},
        DeliveryCase{"Slow", Reply::Slow(Pattern(3000), 30000), Pattern(3000), "content-length: 3000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalHttpServer, GzipIsRealGzipOnTheWire) {
    LocalHttpServer server;
    server.Route("/gz", Reply::Gzip("hello hello hello"));
    FetchOptions undecoded;
    undecoded.decode = false;
    Fetched raw = Get(server.Url("/gz"), undecoded);
    ASSERT_EQ(raw.code, CURLE_OK);
    // 18 bytes are the least a gzip file can have, a header of 10 and a trailer of 8.
    ASSERT_GE(raw.body.size(), 18u);
    // 1f 8b is the mark every gzip stream starts with.
    EXPECT_EQ(static_cast<unsigned char>(raw.body[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(raw.body[1]), 0x8b);
}

TEST(LocalHttpServer, SlowReplyArrivesInSeveralPieces) {
    LocalHttpServer server;
    server.Route("/slow", Reply::Slow(Pattern(2000), 20000));
    Fetched got = Get(server.Url("/slow"));
    ASSERT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.body, Pattern(2000));
    // Counts deliveries and not time, so the check does not depend on how fast the machine is.
    EXPECT_GT(got.writes, 1u);
}

TEST(LocalHttpServer, TargetWithQueryRoutesBeforePath) {
    LocalHttpServer server;
    server.Route("/feed.php?a=1&b=2", {200, "text/xml", "exact"});
    server.Route("/feed.php", {200, "text/xml", "by path"});
    EXPECT_EQ(Get(server.Url("/feed.php?a=1&b=2")).body, "exact");
    // No route matches this query, so the one for the bare path answers.
    EXPECT_EQ(Get(server.Url("/feed.php?other")).body, "by path");
    EXPECT_EQ(server.RequestCount("/feed.php?a=1&b=2"), 1u);
    // Asked with a bare path, the count includes requests with any query, here both of them; asked
    // with the query, it counts the exact target only.
    EXPECT_EQ(server.RequestCount("/feed.php"), 2u);
}

TEST(LocalHttpServer, HandlerComputesEachReplyAndFailuresBecome500) {
    LocalHttpServer server;
    int calls = 0;
    server.Handler("/dyn", [&calls](const Request& request) {
        ++calls;
        // The query arrives without its question mark, so the first call gives "x#1". The counter
        // shows that the handler runs anew for each request.
        return Reply{200, "text/plain", request.query + "#" + std::to_string(calls)};
    });
    // An exception in a handler must become a reply and not end the server.
    server.Handler("/throws", [](const Request&) -> Reply { throw std::runtime_error("boom"); });

    EXPECT_EQ(Get(server.Url("/dyn?x")).body, "x#1");
    EXPECT_EQ(Get(server.Url("/dyn?y")).body, "y#2");
    Fetched failed = Get(server.Url("/throws"));
    ASSERT_EQ(failed.code, CURLE_OK);
    EXPECT_EQ(failed.status, 500);
}

TEST(LocalHttpServer, RoutesChangeWhileRunning) {
    LocalHttpServer server;
    server.Route("/doc", {200, "text/plain", "first"});
    EXPECT_EQ(Get(server.Url("/doc")).body, "first");
    // A second Route for the same path replaces the first, with no restart in between.
    server.Route("/doc", {200, "text/plain", "second"});
    EXPECT_EQ(Get(server.Url("/doc")).body, "second");
    server.RemoveRoute("/doc");
    EXPECT_EQ(Get(server.Url("/doc")).status, 404);
}

TEST(LocalHttpServer, TruncatedReplyIsAPartialTransfer) {
    LocalHttpServer server;
    Reply cut{200, "text/xml", "<Tree><TreeNode"};
    // Announces 1000 bytes while the body has 15, so curl sees the connection end early and
    // reports a partial transfer, keeping what had arrived.
    cut.declaredLength = 1000;
    server.Route("/cut", cut);
    Fetched got = Get(server.Url("/cut"));
    EXPECT_EQ(got.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(got.body, "<Tree><TreeNode");
}

TEST(LocalHttpServer, RawReplyIsSentVerbatim) {
    LocalHttpServer server;
    Reply garbage;
    garbage.raw = std::string("this is not http\r\n\r\n");
    server.Route("/garbage", garbage);
    Fetched got = Get(server.Url("/garbage"));
    // Any error will do, because which one curl picks for a reply without a status line is not the
    // server's concern.
    EXPECT_NE(got.code, CURLE_OK);
}

TEST(LocalHttpServer, StalledReplyEndsWhenServerStops) {
    LocalHttpServer server;
    server.Route("/stall", Reply::Stall(10));
    server.Route("/ok", {200, "text/plain", "still served"});

    Fetched stalled;
    std::thread client([&] { stalled = Get(server.Url("/stall")); });
    // Waits until the request has reached the server. Stopping earlier could refuse the client
    // instead of cutting it off in mid-reply.
    ASSERT_TRUE(server.WaitForRequests("/stall", 1));

    // Other clients are served while one is stalled.
    EXPECT_EQ(Get(server.Url("/ok")).body, "still served");

    // Stop has to come before join: the client is still waiting for the rest of the body and would
    // otherwise sit until its own 60-second timeout.
    server.Stop();
    client.join();
    // Read only after the join, since the client thread writes this result.
    EXPECT_EQ(stalled.code, CURLE_PARTIAL_FILE) << curl_easy_strerror(stalled.code);
    EXPECT_EQ(stalled.body, std::string(10, ' '));
}

TEST(LocalHttpServer, DestructorReturnsWithAClientMidRequest) {
    // Opened outside the block, so that the client's end outlives the server.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    {
        LocalHttpServer server;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(server.Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The blank line that ends the headers is missing, so the server is still waiting for the
        // rest when its destructor runs.
        const char partial[] = "GET /never-finished HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // The size leaves out the string's terminating zero, and MSG_NOSIGNAL turns a broken
        // connection into an error instead of a signal that would kill the test.
        ASSERT_GT(::send(fd, partial, sizeof partial - 1, MSG_NOSIGNAL), 0);
    }
    // The server closed our connection on its way out.
    char byte;
    // 0 means an orderly close and -1 a reset; both show that the server let go of the connection.
    EXPECT_LE(::recv(fd, &byte, 1, 0), 0);
    ::close(fd);
}

TEST(LocalHttpServer, ServesConcurrentClients) {
    LocalHttpServer server;
    server.Route("/slow", Reply::Slow(Pattern(4000), 8000));
    constexpr int kClients = 8;
    // Sized in advance, so each thread writes to an element of its own and the vector does not
    // move underneath them.
    std::vector<Fetched> results(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        // i is captured by value, because the loop goes on changing it while the threads run.
        clients.emplace_back([&, i] { results[i] = Get(server.Url("/slow")); });
    }
    for (auto& t : clients) {
        t.join();
    }
    for (const auto& r : results) {
        EXPECT_EQ(r.code, CURLE_OK);
        EXPECT_EQ(r.body, Pattern(4000));
    }
    EXPECT_EQ(server.RequestCount("/slow"), static_cast<size_t>(kClients));
}

TEST(LocalHttpServer, HeadGetsHeadersWithoutBody) {
    LocalHttpServer server;
    server.Route("/doc", {200, "text/xml", "<Tree/>"});
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    Fetched out;
    curl_easy_setopt(curl.get(), CURLOPT_URL, server.Url("/doc").c_str());
    // Makes curl send HEAD, so no body callback is needed.
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &out);
    ASSERT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
    // 7 is the length of "<Tree/>", announced as for a GET although no body follows.
    EXPECT_NE(out.headers.find("content-length: 7"), std::string::npos);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "HEAD");
}

TEST(LocalHttpServer, PostBodyIsRecorded) {
    LocalHttpServer server;
    server.Route("/submit", {200, "text/plain", "ok"});
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    Fetched out;
    const std::string payload = Pattern(70000);
    curl_easy_setopt(curl.get(), CURLOPT_URL, server.Url("/submit").c_str());
    // curl keeps this pointer without copying, so payload has to live until the transfer is done.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &out);
    ASSERT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
    EXPECT_EQ(out.body, "ok");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "POST");
    // The body is longer than 64 KiB, so this also shows that the server gathers a large request
    // completely before recording it.
    EXPECT_TRUE(server.Requests()[0].body == payload);
}

}  // namespace
