// What a fetch learns from the statuses on its way: whether the document
// moved for good (every redirect 301 or 308), and when a server that is
// busy (429, 503) asked to be asked again.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/LocalHttpServer.h"
#include "treedoc/Fetch.h"

using testsupport::LocalHttpServer;
using testsupport::Reply;

namespace {

// A minimal feed for the replies with status 200. The tests look at statuses and addresses, not at
// its content.
const std::string kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>"
    "<item><title>一</title></item></channel></rss>";

// permanent tells whether movedTo should hold the final address; when it is false, movedTo has to
// be empty.
struct ChainCase {
    const char* name;
    std::vector<int> hops;  // the status of each redirect, in order
    bool permanent;
};

class RedirectChain : public ::testing::TestWithParam<ChainCase> {};

// Builds a chain in which /hop0 leads to /hop1 and so on, then fetches its start. With {301, 302},
// /hop0 answers 301, /hop1 answers 302 and /hop2 delivers the feed: the fetch succeeds, yet
// movedTo stays empty because one hop was temporary.
TEST_P(RedirectChain, MovedForGoodOnlyWhenEveryHopIsPermanent) {
    const ChainCase& c = GetParam();
    LocalHttpServer server;
    for (size_t i = 0; i < c.hops.size(); ++i) {
        server.Redirect("/hop" + std::to_string(i), "/hop" + std::to_string(i + 1), c.hops[i]);
    }
    // Redirect i points to i + 1, so the page that ends the chain has the number of hops as its
    // own number: three redirects end at /hop3.
    const std::string last = "/hop" + std::to_string(c.hops.size());
    server.Route(last, Reply{200, "text/xml", kFeed});

    const dom::FetchResult fetched = dom::FetchUrl(server.Url("/hop0"));
    ASSERT_TRUE(fetched.ok) << fetched.error;
    // The effective address is the last one whatever the kinds of redirect, while movedTo repeats
    // it just for a permanent chain. A caller that stores a new address therefore has to go by
    // movedTo.
    EXPECT_EQ(fetched.effectiveUrl, server.Url(last));
    EXPECT_EQ(fetched.movedTo, c.permanent ? server.Url(last) : std::string());
}

// The mixed chains come in both orders, so looking at the first or the last hop alone would fail
// one of them. The names become part of the test names, which GoogleTest wants unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RedirectChain,
                         ::testing::Values(ChainCase{"MovedPermanently", {301}, true},
                                           ChainCase{"PermanentRedirect", {308}, true},
                                           ChainCase{"Found", {302}, false},
                                           ChainCase{"TemporaryRedirect", {307}, false},
                                           ChainCase{"SeeOther", {303}, false},
                                           ChainCase{"PermanentThenTemporary", {301, 302}, false},
                                           ChainCase{"TemporaryThenPermanent", {307, 308}, false},
                                           ChainCase{"PermanentAllTheWay", {301, 308, 301}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FetchStatus, NoRedirectAndAFailedEndAreNoMove) {
    LocalHttpServer server;
    server.Route("/feed", Reply{200, "text/xml", kFeed});
    // The redirect itself is permanent, but it ends at a 404. A move counts when the new address
    // answers well, so movedTo must stay empty here.
    server.Redirect("/old", "/missing", 301);
    server.Route("/missing", Reply{404, "text/plain", "no"});
    EXPECT_EQ(dom::FetchUrl(server.Url("/feed")).movedTo, "");
    const dom::FetchResult failed = dom::FetchUrl(server.Url("/old"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.movedTo, "");
}

// A conditional fetch that ends in 304 brings no document, but the permanent redirect before it
// was still seen and has to be reported.
TEST(FetchStatus, NotModifiedAtTheNewAddressStillTellsTheMove) {
    LocalHttpServer server;
    server.Redirect("/old", "/new", 308);
    server.Route("/new", Reply{304, "", ""});
    // The validator includes its own double quotes, as an HTTP entity tag does.
    const dom::FetchResult fetched =
        dom::FetchUrl(server.Url("/old"), dom::Validators{"\"v1\"", ""});
    // A 304 counts as success although its body is empty; notModified is what sets it apart from a
    // fetch that brought a document.
    ASSERT_TRUE(fetched.ok) << fetched.error;
    EXPECT_TRUE(fetched.notModified);
    EXPECT_EQ(fetched.movedTo, server.Url("/new"));
}

TEST(FetchStatus, BusyServersSayWhenToAskAgain) {
    LocalHttpServer server;
    server.Route("/seconds", Reply{429, "text/plain", "slow down", {{"Retry-After", "120"}}});
    server.Route(
        "/date",
        Reply{503, "text/plain", "later", {{"Retry-After", "Fri, 01 Jan 2100 00:00:00 GMT"}}});
    server.Route("/none", Reply{503, "text/plain", "later"});
    server.Route("/ignored", Reply{500, "text/plain", "x", {{"Retry-After", "120"}}});

    // The two clock readings enclose the request. The moment the fetch counts from lies between
    // them, so retryAt must lie between before + 120 and after + 120, however long the request
    // takes.
    const long long before = std::time(nullptr);
    const dom::FetchResult seconds = dom::FetchUrl(server.Url("/seconds"));
    const long long after = std::time(nullptr);
    EXPECT_FALSE(seconds.ok);
    EXPECT_EQ(seconds.httpStatus, 429);
    EXPECT_GE(seconds.retryAt, before + 120);
    EXPECT_LE(seconds.retryAt, after + 120);

    // A date beyond the cap waits the cap, counted from the reply.
    const dom::FetchResult date = dom::FetchUrl(server.Url("/date"));
    // The earlier reading still serves as a lower bound, since this request came after it. The
    // upper bound reads the clock again once the reply is in.
    EXPECT_GE(date.retryAt, before + dom::kMaxRetryAfterSeconds);
    EXPECT_LE(date.retryAt, std::time(nullptr) + dom::kMaxRetryAfterSeconds);

    // Zero means that no moment is known: the 503 names none, and the 500 does name one but is not
    // a status whose Retry-After counts.
    EXPECT_EQ(dom::FetchUrl(server.Url("/none")).retryAt, 0);
    EXPECT_EQ(dom::FetchUrl(server.Url("/ignored")).retryAt, 0);
}

// A server that takes the request and says nothing is not one that is slow:
// the user is told which (here with a stall time of a second).
TEST(FetchStatus, SilenceIsNoResponseAndATrickleIsTooSlow) {
    // These limits make a transfer count as too slow when it stays under 100 bytes a second for
    // one second, so the test need not wait for longer default times.
    dom::FetchLimits limits;
    limits.lowSpeedSeconds = 1;
    limits.lowSpeedBytes = 100;
    LocalHttpServer server;
    server.Route("/silent", Reply::Silent());
    server.Redirect("/moved", "/silent", 301);
    server.Route("/stall", Reply::Stall(10));
    server.Route("/trickle", Reply::Slow(std::string(64 * 1024, ' '), 20));
    // The second path does get an answer, the 301, before it reaches the silent address. That
    // earlier answer must not turn the failure into TooSlow: what counts is the silence at the end
    // of the chain.
    for (const char* path : {"/silent", "/moved"}) {
        const dom::FetchResult fetched = dom::FetchUrl(server.Url(path), limits);
        EXPECT_EQ(fetched.failure, dom::FetchFailure::NoResponse) << path;
        EXPECT_EQ(fetched.error, "服务器没有响应") << path;
    }
    for (const char* path : {"/stall", "/trickle"}) {
        const dom::FetchResult fetched = dom::FetchUrl(server.Url(path), limits);
        EXPECT_EQ(fetched.failure, dom::FetchFailure::TooSlow) << path;
        EXPECT_EQ(fetched.error, "下载太慢，已停止") << path;
    }
}

// expected is an offset in seconds, not a moment. Here 0 means at once and gives kNow, while -1
// stands for an unreadable value and gives a result of 0.
struct RetryAfterCase {
    const char* name;
    const char* value;
    long long expected;  // from kNow; -1: none
};

// A fixed present makes the dates in the cases exact: 23:13:20 on the same day is 3600 seconds
// later.
constexpr long long kNow = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

class RetryAfterValue : public ::testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryAfterValue, IsReadAsAMomentWithinTheCap) {
    const RetryAfterCase& c = GetParam();
    // "3600" must give 1,700,003,600, "0" must give kNow itself, and "soon" must give plain 0, so
    // a caller can tell asking again at once from having no advice.
    EXPECT_EQ(dom::RetryAtFrom(c.value, kNow), c.expected < 0 ? 0 : kNow + c.expected) << c.value;
}

// The three date notations are each read against kNow: 22:14:20 is 60 seconds on and 22:13:30 is
// 10. A past date is raised to kNow, not rejected. The long row of nines does not fit a 64-bit
// integer and must still end at the cap instead of overflowing or counting as unreadable. Dates
// cut short at several places and an hour of 25 give no moment at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetryAfterValue,
    ::testing::Values(
        RetryAfterCase{"Seconds", "3600", 3600}, RetryAfterCase{"SecondsWithSpaces", "  90 ", 90},
        RetryAfterCase{"ZeroSeconds", "0", 0},
        RetryAfterCase{"SecondsOverTheCap", "99999999999999999999999", dom::kMaxRetryAfterSeconds},
        RetryAfterCase{"ImfFixdate", "Tue, 14 Nov 2023 23:13:20 GMT", 3600},
        RetryAfterCase{"Rfc850", "Tuesday, 14-Nov-23 22:14:20 GMT", 60},
        RetryAfterCase{"Asctime", "Tue Nov 14 22:13:30 2023", 10},
        RetryAfterCase{"DateInThePastMeansNow", "Mon, 13 Nov 2023 00:00:00 GMT", 0},
        RetryAfterCase{"DateBeyondTheCap", "Fri, 01 Jan 2100 00:00:00 GMT",
                       dom::kMaxRetryAfterSeconds},
        RetryAfterCase{"Negative", "-5", -1}, RetryAfterCase{"Empty", "", -1},
        RetryAfterCase{"Words", "soon", -1},
        RetryAfterCase{"BadMonth", "Tue, 14 Foo 2023 23:13:20 GMT", -1},
        RetryAfterCase{"DateCutShort", "Tue, 14 Nov", -1},
        RetryAfterCase{"AsctimeCutShort", "Tue Nov", -1}, RetryAfterCase{"OnlyADay", "Tue,", -1},
        RetryAfterCase{"BadClock", "Tue, 14 Nov 2023 25:13:20 GMT", -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
