// Loading documents over HTTP from a real server on 127.0.0.1: what is
// accepted, and every way a fetch is bounded.

#include <gtest/gtest.h>

#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/Fetch.h"

using testsupport::LocalHttpServer;
using testsupport::Reply;

namespace {

const std::string kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>频道</title>"
    "<item><title>第一条</title><link>http://127.0.0.1/1</link></item></channel></rss>";

// Lowers the limits for one test and puts them back afterwards.
class FetchTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = dom::DefaultFetchLimits(); }
    void TearDown() override { dom::DefaultFetchLimits() = m_saved; }

    dom::Document Load(const std::string& url, bool expectOk) {
        dom::Document doc = dom::Document::Create();
        EXPECT_EQ(doc.Load(url), expectOk) << url << ": " << doc.GetParseError().reason;
        return doc;
    }

    LocalHttpServer m_server;
    dom::FetchLimits m_saved;
};

TEST_F(FetchTest, FeedLoadsWithTheRequestedUrlAsItsUrl) {
    m_server.Route("/feed.xml?a=1&b=2", {200, "application/rss+xml", kFeed});
    const std::string url = m_server.Url("/feed.xml?a=1&b=2");
    dom::Document doc = Load(url, true);
    EXPECT_EQ(doc.Url(), url);
    EXPECT_EQ(doc.GetElementsByTagName("item").size(), 1u);
    EXPECT_EQ(m_server.Requests().at(0).Header("User-Agent"), "Vantiro/1.0");
}

TEST_F(FetchTest, GzipChunkedAndRedirectedRepliesArriveWhole) {
    m_server.Route("/gz", Reply::Gzip(kFeed));
    m_server.Route("/chunked", Reply::Chunked(kFeed, 7, "text/xml"));
    m_server.Redirect("/old", "/gz", 301);
    m_server.Redirect("/older", "/old", 302);
    for (const char* path : {"/gz", "/chunked", "/older"}) {
        dom::Document doc = Load(m_server.Url(path), true);
        EXPECT_EQ(doc.GetElementsByTagName("item").size(), 1u) << path;
    }
    EXPECT_NE(m_server.Requests().at(0).Header("Accept-Encoding").find("gzip"), std::string::npos);
}

struct FailureCase {
    const char* name;
    std::function<void(LocalHttpServer&)> arrange;
    uint32_t code;
    const char* reasonPart;
};

class FetchFailure : public FetchTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FetchFailure, EndsAsALoadErrorWithAReason) {
    const FailureCase& c = GetParam();
    dom::DefaultFetchLimits().maxBytes = 64 * 1024;
    dom::DefaultFetchLimits().lowSpeedSeconds = 2;
    dom::DefaultFetchLimits().lowSpeedBytes = 100;
    dom::DefaultFetchLimits().maxRedirects = 3;
    c.arrange(m_server);
    dom::Document doc = Load(m_server.Url("/x"), false);
    EXPECT_EQ(doc.GetParseError().code, c.code) << doc.GetParseError().reason;
    EXPECT_NE(doc.GetParseError().reason.find(c.reasonPart), std::string::npos)
        << doc.GetParseError().reason;
}

const std::string kBig(200 * 1024, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, FetchFailure,
    ::testing::Values(
        FailureCase{"NotFoundPageIsNotAFeed",
                    [](LocalHttpServer& s) { s.Route("/x", {404, "text/xml", kFeed}); },
                    dom::kLoadErrorHttpStatus, "HTTP 404"},
        FailureCase{"ServerError",
                    [](LocalHttpServer& s) { s.Route("/x", {500, "text/plain", "oops"}); },
                    dom::kLoadErrorHttpStatus, "HTTP 500"},
        FailureCase{"RedirectToLocalFile",
                    [](LocalHttpServer& s) { s.Redirect("/x", "file:///etc/passwd"); },
                    dom::kLoadErrorNetwork, "file"},
        FailureCase{"RedirectLoop",
                    [](LocalHttpServer& s) { s.Redirect("/x", "/x"); },
                    dom::kLoadErrorNetwork, "redirect"},
        FailureCase{"TooLargePlain",
                    [](LocalHttpServer& s) { s.Route("/x", {200, "text/xml", kBig}); },
                    dom::kLoadErrorTooLarge, "larger than"},
        FailureCase{"TooLargeChunked",
                    [](LocalHttpServer& s) { s.Route("/x", Reply::Chunked(kBig, 4096)); },
                    dom::kLoadErrorTooLarge, "larger than"},
        FailureCase{"TooLargeOnceDecompressed",
                    [](LocalHttpServer& s) { s.Route("/x", Reply::Gzip(std::string(4 << 20, ' '))); },
                    dom::kLoadErrorTooLarge, "larger than"},
        FailureCase{"StalledServer",
                    [](LocalHttpServer& s) {
                        dom::DefaultFetchLimits().maxBytes = size_t(1) << 30;
                        s.Route("/x", Reply::Stall(10));
                    },
                    dom::kLoadErrorNetwork, "too slow"},
        FailureCase{"ReplyIsNotXml",
                    [](LocalHttpServer& s) { s.Route("/x", {200, "text/html", "<html><p>hi</html>"}); },
                    dom::kLoadErrorParse + 76, "mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, DeadServerAndOtherSchemesFailWithoutHanging) {
    int port;
    {
        LocalHttpServer gone;
        port = gone.Port();
    }
    dom::Document doc = Load("http://127.0.0.1:" + std::to_string(port) + "/feed.xml", false);
    EXPECT_EQ(doc.GetParseError().code, dom::kLoadErrorNetwork);
    EXPECT_FALSE(dom::FetchUrl("ftp://127.0.0.1/x").ok);
    EXPECT_FALSE(dom::FetchUrl("file:///etc/passwd").ok);
}

}  // namespace
