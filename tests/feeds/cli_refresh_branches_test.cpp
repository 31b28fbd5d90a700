// --refresh as the real program, on first items of every kind the tree opens:
// a local document of its own (whose document takes the headlines), inline
// children of several kinds, a remote document not yet copied, a document
// that names itself, and a broken one. And the program loads no GUI library.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>

#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::LocalHttpServer;
using testsupport::ProgramRun;
using testsupport::Reply;

// Builds a one-item feed whose item title is the text the tests later look for as a Desc title in
// the saved document. The title goes in unescaped, so it must hold no markup characters.
std::string Rss(const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><item><title>" +
           title + "</title><link>http://e.test/1</link></item></channel></rss>";
}

// Every test gets a fresh folder and server. A test sets its routes and writes its documents
// first, then calls Refresh() once and compares output, request counts and files.
class RefreshBranches : public ::testing::Test {
protected:
    // The settings folder is config inside the data folder, so the run reads no settings of the
    // user's.
    ProgramRun Refresh() {
        return testsupport::RunVantiro(
            {"--refresh", "--data-dir", QString::fromStdString(dir.Path())}, dir.File("config"));
    }
    // The items become direct children of the root. Their order matters, since the refresh works
    // from the first one.
    std::string Document(const std::string& items) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree>" + items + "</Tree>";
    }
    // The title does double duty: it appears in the output line and names the copy, so "stale"
    // belongs to rss/stale.xml. The address holds the running server's address, so it has to be
    // built at run time.
    std::string FeedItem(const std::string& title, const std::string& path) {
        return "<TreeNode Title=\"" + title + "\" Rss=\"" + server.Url(path) + "\"/>";
    }
    testsupport::TempDir dir;
    LocalHttpServer server;
};

TEST_F(RefreshBranches, FirstItemOfALocalDocumentGetsTheHeadlinesIntoThatDocument) {
    server.Route("/a", Reply{200, "text/xml", Rss("甲头条")});
    server.Route("/b", Reply{200, "text/xml", Rss("乙头条")});
    // Kept in a string so the end of the test can compare the file byte for byte; even a rewrite
    // with the same content but another layout would fail.
    const std::string index =
        Document("<TreeNode Title=\"订阅\" NodeSrc=\"fav/订阅.xml\"/><TreeNode Title=\"Other\"/>");
    dir.Write("index.xml", index);
    dir.Write("fav/订阅.xml", Document(FeedItem("甲", "/a") + FeedItem("乙", "/b")));

    const ProgramRun run = Refresh();
    EXPECT_EQ(run.status, 0) << run.err;
    // Each line is searched for on its own, so the test does not depend on which of the two
    // downloads is reported first.
    EXPECT_NE(run.out.find("甲\t" + server.Url("/a") + "\t成功\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("乙\t" + server.Url("/b") + "\t成功\n"), std::string::npos) << run.out;
    const std::string branch = dir.Read("fav/订阅.xml");
    EXPECT_NE(branch.find("<Desc Title=\"甲头条\""), std::string::npos) << branch;
    EXPECT_NE(branch.find("<Desc Title=\"乙头条\""), std::string::npos) << branch;
    EXPECT_EQ(dir.Read("index.xml"), index) << "the headlines are not index.xml's";
}

TEST_F(RefreshBranches, InlineChildrenAreJudgedOneByOneAndOnlyTheDueOnesFetched) {
    server.Route("/missing", Reply{200, "text/xml", Rss("新的")});
    server.Route("/stale", Reply{200, "text/xml", Rss("更新的")});
    server.Route("/fresh", Reply{200, "text/xml", Rss("不该下载")});
    server.Route("/deep", Reply{200, "text/xml", Rss("不该下载")});
    // BaseURL has to equal the feed's own address. With another address the copy would count as
    // another source's and the feed would be refused instead of judged by age.
    auto copyOf = [this](const std::string& path) {
        return "<?xml version=\"1.0\"?><Tree Type=\"rss\" BaseURL=\"" + server.Url(path) +
               "\"><TreeNode Title=\"旧\"/></Tree>";
    };
    dir.Write("rss/stale.xml", copyOf("/stale"));
    // Must come after the write, which would make the file new again. rss/fresh.xml is left at its
    // age of a few moments, and that is the only difference between the two copies.
    dir.SetAge("rss/stale.xml", 5 * 60);  // a feed of an ordinary document is due after minutes
    dir.Write("rss/fresh.xml", copyOf("/fresh"));
    dir.Write("links.xml", Document("<TreeNode Title=\"link\"/>"));
    // The Desc, the comment and the links item stand among the feeds to show that children of
    // other kinds neither stop the refresh nor add to its count.
    dir.Write("index.xml", Document("<TreeNode Title=\"Feeds\"><Desc>about</Desc><!-- a note -->" +
                                    FeedItem("missing", "/missing") + FeedItem("stale", "/stale") +
                                    FeedItem("fresh", "/fresh") +
                                    "<TreeNode Title=\"links\" NodeSrc=\"links.xml\"/>"
                                    "<TreeNode Title=\"folder\">" +
                                    FeedItem("deep", "/deep") + "</TreeNode></TreeNode>"));

    const ProgramRun run = Refresh();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(server.RequestCount("/missing"), 1u);
    EXPECT_EQ(server.RequestCount("/stale"), 1u);
    EXPECT_EQ(server.RequestCount("/fresh"), 0u) << "a fresh copy is not fetched";
    EXPECT_EQ(server.RequestCount("/deep"), 1u) << "a feed in a folder of the first item";
    // The total counts downloads, not children: missing, stale and deep make three, while fresh
    // and the links document are left out.
    EXPECT_NE(run.err.find("[3/3]"), std::string::npos) << run.err;
    const std::string index = dir.Read("index.xml");
    EXPECT_NE(index.find("<Desc Title=\"新的\""), std::string::npos) << index;
    EXPECT_NE(index.find("<Desc Title=\"更新的\""), std::string::npos) << index;
    // This headline can only be the one served at /deep: /fresh answers with the same text but got
    // no request, and its copy holds another title.
    EXPECT_NE(index.find("<Desc Title=\"不该下载\""), std::string::npos) << index;
    EXPECT_EQ(dir.Read("rss/fresh.xml"), copyOf("/fresh"));
}

TEST_F(RefreshBranches, FirstItemOfARemoteDocumentNotYetCopiedDownloadsItAsItsChildren) {
    server.Route("/tree.xml", Reply{200, "text/xml", Document(FeedItem("inner", "/inner"))});
    server.Route("/inner", Reply{200, "text/xml", Rss("x")});
    // The item has no copy under url/ yet, so the remote document itself is what gets downloaded.
    const std::string index =
        Document("<TreeNode Title=\"远程\" NodeSrc=\"" + server.Url("/tree.xml") + "\"/>");
    dir.Write("index.xml", index);

    const ProgramRun run = Refresh();
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared whole, so a line for the inner feed would fail the test too.
    EXPECT_EQ(run.out, "远程\t" + server.Url("/tree.xml") + "\t成功\n");
    // Its children came with the download; they are judged at the next start.
    EXPECT_EQ(server.RequestCount("/inner"), 0u);
    EXPECT_NE(dir.Read("url/远程.xml").find("Title=\"inner\""), std::string::npos);
    EXPECT_EQ(dir.Read("index.xml"), index);
}

TEST_F(RefreshBranches, FirstItemThatNamesItsOwnDocumentDownloadsNothing) {
    server.Route("/f", Reply{200, "text/xml", Rss("x")});
    // The feed f is the second item. Following the first item's NodeSrc leads back to this same
    // document, and the zero requests below show that f is not reached that way either.
    const std::string index =
        Document("<TreeNode Title=\"me\" NodeSrc=\"index.xml\"/>" + FeedItem("f", "/f"));
    dir.Write("index.xml", index);
    const ProgramRun run = Refresh();
    EXPECT_EQ(run.status, 0) << run.err;
    // Nothing to download counts as success: status 0 and no lines at all.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_EQ(dir.Read("index.xml"), index);
}

TEST_F(RefreshBranches, BrokenDocumentOfTheFirstItemFailsWithItsLoadError) {
    // Both elements are left open, so the text cannot be parsed.
    const std::string broken = "<Tree><TreeNode Title=\"x\">";
    dir.Write("index.xml", Document("<TreeNode Title=\"坏\" NodeSrc=\"bad.xml\"/>"));
    dir.Write("bad.xml", broken);
    const ProgramRun run = Refresh();
    EXPECT_EQ(run.status, 1);
    // A document that fails to load is reported on the error stream, unlike a refused copy, which
    // gets a line in the normal output. The digits after 0x are left open.
    EXPECT_NE(run.err.find("vantiro: 加载文件:" + dir.File("bad.xml") + " 错误代码 0x"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.Read("bad.xml"), broken);
}

// A copy is named after its title. A feed that took over a title (here the
// same feed at a new address) finds the old feed's copy there, subscribed to
// by nothing now: the copy stays as it is, and the newcomer downloads nothing
// over it and says why. (Two items of one title that both are subscribed to
// are the download limits tests' TwoItemsWithOneTitleDoNotShareACopy.)
TEST_F(RefreshBranches, ACopyOfAFeedNoLongerSubscribedStaysUnderTheTitleItHad) {
    // The address would answer properly, so the zero requests at the end mean the refusal came
    // before any download, not that one failed.
    server.Route("/moved", Reply{200, "text/xml", Rss("不该下载")});
    const std::string old =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"rss\" "
        "BaseURL=\"http://old.example.test/feed\"><TreeNode Title=\"旧地址的条目\"/></Tree>\n";
    dir.Write("rss/搬家.xml", old);
    // Aged so that a fresh copy cannot be the reason why nothing is fetched.
    dir.SetAge("rss/搬家.xml", 5 * 60);  // due
    dir.Write("index.xml",
              Document("<TreeNode Title=\"Feeds\">" + FeedItem("搬家", "/moved") + "</TreeNode>"));

    const ProgramRun run = Refresh();
    EXPECT_EQ(run.status, 1) << run.err;
    // The address named as the owner is the one in the old copy's BaseURL.
    EXPECT_EQ(run.out, "搬家\t" + server.Url("/moved") + "\t文件冲突: " + dir.File("rss/搬家.xml") +
                           " 保存的是另一个来源 http://old.example.test/feed 的内容，没有覆盖\n");
    EXPECT_EQ(dir.Read("rss/搬家.xml"), old);
    EXPECT_EQ(server.RequestCount("/moved"), 0u);
}

// A feed in a folder of the first item has its copy under its title too and
// gets its headline; a direct child of that title is refused the folder's copy.
TEST_F(RefreshBranches, AFeedInAFolderKeepsItsCopyWhenADirectChildSharesItsTitle) {
    server.Route("/direct", Reply{200, "text/xml", Rss("不该下载")});
    server.Route("/in-folder", Reply{200, "text/xml", Rss("文件夹里的新条目")});
    // The copy carries the folder feed's address. That decides who owns it, not the order in the
    // document, where the direct child comes first.
    const std::string inFolder =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"rss\" BaseURL=\"" +
        server.Url("/in-folder") + "\"><TreeNode Title=\"文件夹里的条目\"/></Tree>\n";
    dir.Write("rss/同名.xml", inFolder);
    dir.SetAge("rss/同名.xml", 5 * 60);  // due
    dir.Write("index.xml", Document("<TreeNode Title=\"Feeds\">" + FeedItem("同名", "/direct") +
                                    "<TreeNode Title=\"文件夹\">" + FeedItem("同名", "/in-folder") +
                                    "</TreeNode></TreeNode>"));

    const ProgramRun run = Refresh();
    // One refused feed is enough for status 1, although the other one succeeds.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(
        run.out.find("同名\t" + server.Url("/direct") + "\t文件冲突: " + dir.File("rss/同名.xml") +
                     " 保存的是另一个来源 " + server.Url("/in-folder") + " 的内容，没有覆盖\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("同名\t" + server.Url("/in-folder") + "\t成功\n"), std::string::npos)
        << run.out;
    const std::string copy = dir.Read("rss/同名.xml");
    // Old and new copy share this address, so the new item's text checked next is what proves the
    // file was replaced.
    EXPECT_NE(copy.find("BaseURL=\"" + server.Url("/in-folder") + "\""), std::string::npos) << copy;
    EXPECT_NE(copy.find("文件夹里的新条目"), std::string::npos) << copy;
    EXPECT_EQ(server.RequestCount("/direct"), 0u);
}

// Starts the program itself instead of through Refresh(), because the child needs an extra
// environment variable.
TEST_F(RefreshBranches, LoadsNoGuiLibrary) {
    server.Route("/f", Reply{200, "text/xml", Rss("x")});
    dir.Write("index.xml",
              Document("<TreeNode Title=\"Feeds\">" + FeedItem("f", "/f") + "</TreeNode>"));
    QProcess process;
    // Begins with the current environment because setProcessEnvironment replaces the whole set
    // rather than adding to it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir.File("config")));
    // The loader names every library it loads, plugins too, on stderr.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VANTIRO_BINARY),
                  {"--refresh", "--data-dir", QString::fromStdString(dir.Path())});
    // Waits up to two minutes. On a timeout the test stops here, as there would be no exit code to
    // judge.
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);
    const std::string loaded = process.readAllStandardError().toStdString();
    // Without this check, a loader that printed nothing would let every search below pass.
    ASSERT_NE(loaded.find("libQt6Core"), std::string::npos) << "the loader said nothing";
    // These are matched as parts of names, so libQt6WebEngine also catches libQt6WebEngineCore.
    for (const char* gui : {"libQt6Gui", "libQt6Widgets", "libQt6WebEngine", "libQt6OpenGL"}) {
        EXPECT_EQ(loaded.find(gui), std::string::npos) << gui;
    }
    // The headline shows that the run got through download and save, so the missing GUI libraries
    // are not just the result of an early exit.
    EXPECT_EQ(dir.Read("index.xml").find("<Desc Title=\"x\"") != std::string::npos, true);
}

}  // namespace
