// `vantiro --convert` as a user runs it: from files and from a loopback
// server that sends chosen Content-Type headers; the entry limit from the
// user's settings; a refused feed leaves the old copy alone.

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

// Runs the real program once per feed through Convert, which passes the source, the output path
// and a settings directory to RunVantiro. A run is judged from outside: its exit status, the text
// it printed and the document it left on disk. FirstTitle reads that document back through the
// DOM, so the encoding and repair cases depend on what was really written. Each test owns a
// TempDir that holds both the settings and the output, so no state passes between tests.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Runs the real program with its settings in `configHome`, never the user's.
ProgramRun Convert(const std::string& source, const std::string& file,
                   const std::string& configHome) {
    return testsupport::RunVantiro({QStringLiteral("--convert"), Q(source), Q(file)}, configHome);
}

std::string Fixture(const std::string& name) {
    return std::string(VANTIRO_TEST_FIXTURES) + "/feeds/" + name;
}

// Failures come back as text in parentheses instead of stopping the test, so a mismatch in the
// caller's EXPECT_EQ prints the parser's reason or "(no entry)". Load has to succeed before
// DocumentElement is used.
std::string FirstTitle(const std::string& path) {
    dom::Document doc = dom::Document::Create();
    if (!doc.Load(path)) return "(unreadable: " + doc.GetParseError().reason + ")";
    const dom::Node first = doc.DocumentElement().FirstChild();
    return first ? first.GetAttribute("Title") : "(no entry)";
}

struct ServedCase {
    const char* fixture;
    // Sent as the reply's header by the server test; the test on local files leaves it empty and
    // never reads it.
    const char* contentType;
    const char* firstTitle;
};

TEST(ConvertCommand, FeedsFromTheServerWithTheirContentType) {
    testsupport::TempDir dir;
    LocalHttpServer server;
    const ServedCase cases[] = {
        {"encoding/gbk-undeclared.xml", "application/rss+xml; charset=gbk", "中文标题：订阅源测试"},
        {"encoding/big5-undeclared.xml", "text/xml; charset=Big5", "繁體中文標題"},
        {"encoding/latin1-undeclared.xml", "text/xml; charset=iso-8859-1", "Café crème brûlée"},
        {"encoding/utf8-under-iso-8859-1.xml", "text/xml; charset=iso-8859-1", "Grüße aus Köln"},
        {"repair/php-warning-before-declaration.xml", "text/html; charset=UTF-8",
         "after the warning"},
        {"repair/netscape-doctype.xml", "text/xml", "Und tschüss."},
    };
    int n = 0;
    for (const ServedCase& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + c.contentType);
        // Each case gets a path of its own, /f0, /f1 and so on, so one case's reply cannot stand
        // in for another's.
        const std::string path = "/f" + std::to_string(n++);
        server.Route(path, Reply{200, c.contentType, testsupport::ReadFile(Fixture(c.fixture))});
        // All cases write to the same output path. Their first titles differ, so a document left
        // over from the previous case would show up as a wrong title.
        const std::string out = dir.File("rss/out.xml");
        const ProgramRun run = Convert(server.Url(path), out, dir.File("config"));
        // EXPECT rather than ASSERT lets the remaining fixtures run after one fails, and the
        // program's error text is added to the message.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FirstTitle(out), c.firstTitle);
    }
}

TEST(ConvertCommand, FeedsFromFiles) {
    testsupport::TempDir dir;
    const ServedCase cases[] = {
        {"encoding/gbk-chars-under-gb2312.xml", "", "朱镕基与王堃"},
        {"encoding/utf16le-bom.xml", "", "UTF-16 标题"},
        {"repair/html-entities.xml", "", "Café\u00a0&\u00a0Bar — © 2024"},
    };
    for (const ServedCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string out = dir.File("out.xml");
        const ProgramRun run = Convert(Fixture(c.fixture), out, dir.File("config"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FirstTitle(out), c.firstTitle);
    }
}

TEST(ConvertCommand, EntriesOverTheSettingAreLeftOutAndCounted) {
    testsupport::TempDir dir;
    // The settings must be in place before the program starts, and under the same "config"
    // directory that is later passed to Convert.
    dir.Write("config/Vantiro/Vantiro.conf", "[General]\nMaxFeedEntries=3\n");
    std::string items;
    // The titles are the digits 0 to 9, so the titles that survive show which entries were kept
    // and in what order.
    for (int i = 0; i < 10; ++i) items += "<item><title>" + std::to_string(i) + "</title></item>";
    const std::string feed = dir.Write("feed.xml", "<rss><channel>" + items + "</channel></rss>");
    const std::string out = dir.File("out.xml");
    const ProgramRun run = Convert(feed, out, dir.File("config"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Ten entries against a limit of 3 leave 7 out. The count is expected both in the printed
    // message and in the root's Omitted attribute.
    EXPECT_NE(run.out.find("7 个条目略去"), std::string::npos) << run.out;
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(out));
    const dom::Node root = doc.DocumentElement();
    EXPECT_EQ(root.GetAttribute("Omitted"), "7");
    std::string titles;
    // Joins the titles in document order; "012" proves that the first three entries were kept,
    // with no extra one after them.
    for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) titles += n.GetAttribute("Title");
    EXPECT_EQ(titles, "012");
}

TEST(ConvertCommand, NoFeedKeepsTheOldCopy) {
    testsupport::TempDir dir;
    LocalHttpServer server;
    // The status is 200, so the refusal has to come from the content: a login page, not a feed.
    server.Route("/portal", Reply{200, "text/html; charset=utf-8",
                                  "<!DOCTYPE html><html><body><form action=/login>请登录<input "
                                  "name=u></form></body></html>"});
    // Puts known bytes at the output path before the run, so that any write, truncation or removal
    // by the refused conversion is noticed below.
    const std::string out = dir.Write("rss/out.xml", "old copy");
    const ProgramRun run = Convert(server.Url("/portal"), out, dir.File("config"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("加载错误:错误代码 0xC00CEFF4"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("不是订阅源"), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::ReadFile(out), "old copy");
}

}  // namespace
