// A download runs only with every limit it sets on libcurl. Run against a
// libcurl that refuses chosen options (tests/refusing_curl): without the
// protocol lists by name (libcurl before 7.85) the older bit-mask lists keep
// transfers and redirects to http and https; a refused limit with no other
// form fails the download with the option's name before any request.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::ProgramRun;
using testsupport::Reply;

const std::string kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>频道</title>"
    "<item><title>第一条</title><link>http://127.0.0.1/1</link></item></channel></rss>";

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string FirstTitle(const std::string& path) {
    dom::Document doc = dom::Document::Create();
    if (!doc.Load(path)) return "(unreadable: " + doc.GetParseError().reason + ")";
    const dom::Node first = doc.DocumentElement().FirstChild();
    return first ? first.GetAttribute("Title") : "(no entry)";
}

class CurlOptions : public ::testing::Test {
protected:
    CurlOptions() {
        server.Route("/feed", Reply{200, "application/rss+xml", kFeed});
        // Nothing listens on the ftp port: a redirect that is followed ends
        // in a refused connection, one that is not in a refused redirect.
        server.Redirect("/toftp", "ftp://127.0.0.1/feed.xml");
    }

    // `vantiro --convert` of the server's `path` with libcurl refusing `refused`.
    ProgramRun Convert(const std::string& path, const std::vector<long>& refused) {
        std::string list;
        for (long option : refused) list += (list.empty() ? "" : ",") + std::to_string(option);
        std::filesystem::remove(Out());
        return testsupport::RunVantiro(
            {"--convert", Q(server.Url(path)), Q(Out())}, dir.File("config"),
            {{QStringLiteral("VANTIRO_LIBCURL"), QStringLiteral(VANTIRO_TEST_REFUSING_CURL)},
             {QStringLiteral("VANTIRO_TEST_REFUSED_CURL_OPTIONS"), Q(list)}});
    }
    std::string Out() const { return dir.File("out.xml"); }

    testsupport::TempDir dir;
    LocalHttpServer server;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
const long kProtocols = CURLOPT_PROTOCOLS;
const long kRedirProtocols = CURLOPT_REDIR_PROTOCOLS;
#pragma GCC diagnostic pop

TEST_F(CurlOptions, WithoutTheNamedProtocolListsTheBitMasksKeepRedirectsToTheWeb) {
    const struct {
        const char* name;
        std::vector<long> refused;
    } cases[] = {
        {"a libcurl that takes every option", {}},
        {"a libcurl before 7.85", {CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun converted = Convert("/feed", c.refused);
        EXPECT_EQ(converted.status, 0) << converted.err;
        EXPECT_EQ(FirstTitle(Out()), "第一条");

        const ProgramRun redirected = Convert("/toftp", c.refused);
        EXPECT_EQ(redirected.status, 1);
        EXPECT_NE(redirected.err.find("重定向到了不支持的地址"), std::string::npos)
            << redirected.err;
        EXPECT_FALSE(std::filesystem::exists(Out()));
    }
    EXPECT_EQ(server.RequestCount("/toftp"), 2u);
}

TEST_F(CurlOptions, ARefusedLimitFailsTheDownloadWithItsNameBeforeAnyRequest) {
    const struct {
        const char* name;  // also the option named in the reason
        std::vector<long> refused;
    } cases[] = {
        {"CURLOPT_PROTOCOLS_STR", {CURLOPT_PROTOCOLS_STR, kProtocols}},
        {"CURLOPT_REDIR_PROTOCOLS_STR", {CURLOPT_REDIR_PROTOCOLS_STR, kRedirProtocols}},
        {"CURLOPT_NOSIGNAL", {CURLOPT_NOSIGNAL}},
        {"CURLOPT_MAXCONNECTS", {CURLOPT_MAXCONNECTS}},
        {"CURLOPT_MAXREDIRS", {CURLOPT_MAXREDIRS}},
        {"CURLOPT_CONNECTTIMEOUT", {CURLOPT_CONNECTTIMEOUT}},
        {"CURLOPT_TIMEOUT", {CURLOPT_TIMEOUT}},
        {"CURLOPT_LOW_SPEED_TIME", {CURLOPT_LOW_SPEED_TIME}},
        {"CURLOPT_MAXFILESIZE_LARGE", {CURLOPT_MAXFILESIZE_LARGE}},
        {"CURLOPT_WRITEFUNCTION", {CURLOPT_WRITEFUNCTION}},
        {"CURLOPT_XFERINFOFUNCTION", {CURLOPT_XFERINFOFUNCTION}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = Convert("/feed", c.refused);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string("libcurl 不接受下载的安全设置 ") + c.name),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(Out()));
    }
    EXPECT_EQ(server.RequestCount("/feed"), 0u);
}

}  // namespace
