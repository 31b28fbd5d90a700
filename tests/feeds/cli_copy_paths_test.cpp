// `vantiro --refresh` as the real program over a real data folder, with a
// folder beside it: each feed's copy path holds one of the things that may
// stand there, and the download replaces only what is its own. The rest
// stays byte for byte, its line says why, and nothing is written or made
// outside the data folder.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/CopyPathCases.h"
#include "support/FeedTexts.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::CopyPathCase;
using testsupport::LocalHttpServer;
using testsupport::ProgramRun;
using testsupport::Reply;

TEST(RefreshCopyPaths, ADownloadReplacesOnlyWhatIsItsOwn) {
    testsupport::TempDir data;
    testsupport::TempDir outside;
    testsupport::TempDir config;
    LocalHttpServer server;
    const auto url = [&server](const std::string& path) { return server.Url(path); };
    const std::vector<CopyPathCase> cases = testsupport::CopyPathCases(data, outside, url);
    for (const CopyPathCase& c : cases) {
        server.Route(c.FeedPath(),
                     Reply{200, "text/xml", testsupport::OneItemRss("头条" + c.FeedPath())});
        testsupport::Stand(c);
    }
    data.Write("index.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"新闻订阅\">" +
                   testsupport::CaseItems(cases, url) + "</TreeNode></Tree>");
    const std::set<std::string> besideBefore = testsupport::NamesIn(outside.Path());

    const ProgramRun run = testsupport::RunVantiro(
        {"--refresh", "--data-dir", QString::fromStdString(data.Path())}, config.Path());
    EXPECT_EQ(run.status, 1) << run.err;  // some downloads were refused
    for (const CopyPathCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = c.title + "\t" + url(c.FeedPath()) + "\t" +
                                 (c.replaced ? std::string("成功") : c.Error()) + "\n";
        EXPECT_NE(run.out.find(line), std::string::npos) << "expected " << line << "in\n"
                                                         << run.out;
        testsupport::ExpectOutcome(c, url(c.FeedPath()));
        // What is not its own is not even fetched for.
        if (!c.replaced) {
            EXPECT_EQ(server.RequestCount(c.FeedPath()), 0u);
        }
    }
    EXPECT_EQ(testsupport::NamesIn(outside.Path()), besideBefore);
}

}  // namespace
