// The --check walk: every item of every reachable local document, each
// document once, failures listed, and the exit status of the real program.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "support/TempDir.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/TreeChecker.h"

using testsupport::TempDir;

namespace {

// Each test gets a fresh folder with a small tree: a feed with a local copy, a feed without one, a
// plain link, and a branch into fav/a.xml that leads both back to the top and to a malformed
// document.
class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = treedoc::ProgramDirectory();
        // The program directory is shared by the whole process, and paths such as "/fav/a.xml"
        // resolve against it. TearDown puts the old one back so later tests don't point into a
        // deleted folder.
        treedoc::SetProgramDirectory(m_dir.Path());
        // The second feed's title holds a real tab. XML attribute normalization turns it into a
        // space, which is why the report is expected to say "没有 Tab" and its columns stay intact.
        m_dir.Write("index.xml",
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree>\n"
                    "  <TreeNode Title=\"新闻\">\n"
                    "    <TreeNode Title=\"有副本\" Rss=\"http://127.0.0.1:9/a\"/>\n"
                    "    <TreeNode Title=\"没有\tTab\" Rss=\"http://127.0.0.1:9/b\"/>\n"
                    "  </TreeNode>\n"
                    "  <TreeNode Title=\"收藏\" NodeSrc=\"/fav/a.xml\"/>\n"
                    "  <TreeNode Title=\"链接\" Href=\"https://example.com/\"/>\n"
                    "</Tree>\n");
        // Named after the feed item's title, with the feed's address as BaseURL; this is the copy
        // that makes the item RESOLVE_FRESH.
        m_dir.Write("rss/有副本.xml",
                    "<Tree Type=\"rss\" BaseURL=\"http://127.0.0.1:9/a\"><TreeNode Title=\"条目\" "
                    "Href=\"http://127.0.0.1:9/e\"/></Tree>");
        // The first item closes a cycle back to index.xml, so a walk that did not remember visited
        // documents would never end.
        m_dir.Write("fav/a.xml",
                    "<Tree Type=\"fav\"><TreeNode Title=\"回到顶层\" NodeSrc=\"/index.xml\"/>"
                    "<TreeNode Title=\"坏的\" NodeSrc=\"/fav/broken.xml\"/></Tree>");
        // The inner TreeNode is never closed, so parsing fails on the mismatched end tag.
        m_dir.Write("fav/broken.xml", "<Tree><TreeNode></Tree>");
    }
    void TearDown() override { treedoc::SetProgramDirectory(m_old); }

    TempDir m_dir;
    std::string m_old;
};

TEST_F(CheckTest, ListsEveryItemWithItsPathAndEachDocumentOnce) {
    const treedoc::CheckReport report = treedoc::CheckTree(m_dir.File("index.xml"));
    std::ostringstream out;
    treedoc::PrintCheckReport(report, out);
    const std::string p = m_dir.Path();
    // Five tab-separated columns: state, title path, linked document, local copy path, feed
    // address. Copy paths follow the containing document: an item in fav/a.xml gets one under
    // fav/, while feeds in index.xml get theirs under rss/. No rows follow "回到顶层" for index.xml,
    // as it was already walked.
    const std::string expected =
        "RESOLVE_NONE\t新闻\t\t\t\n"
        "RESOLVE_FRESH\t新闻 / 有副本\t\t" + p + "/rss/有副本.xml\thttp://127.0.0.1:9/a\n"
        "RESOLVE_NONE\t新闻 / 有副本 / 条目\t\t\t\n"
        "RESOLVE_MISSING\t新闻 / 没有 Tab\t\t" + p + "/rss/没有 Tab.xml\thttp://127.0.0.1:9/b\n"
        "RESOLVE_LOCAL\t收藏\t" + p + "/fav/a.xml\t" + p + "/收藏.xml\t\n"
        "RESOLVE_LOCAL\t收藏 / 回到顶层\t" + p + "/index.xml\t" + p + "/fav/回到顶层.xml\t\n"
        "RESOLVE_LOCAL\t收藏 / 坏的\t" + p + "/fav/broken.xml\t" + p + "/fav/坏的.xml\t\n"
        "RESOLVE_NONE\t链接\t\t\t\n";
    const std::string text = out.str();
    // Has to be fatal: the substr below starts at expected.size() and would throw if the text were
    // shorter.
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].location, p + "/fav/broken.xml");
    // rfind with position 0 matches only at the very start, so the FAILED line must directly
    // follow the rows. The digits after 0x are left open.
    EXPECT_EQ(text.substr(expected.size()).rfind("FAILED\t" + p + "/fav/broken.xml\t错误代码 0x", 0), 0u)
        << text;
}

// Runs the program through the shell, so paths in `args` need quoting. Standard error is merged
// into `output`, which is appended to and must be cleared between runs. Returns the exit code, or
// -1 if the pipe cannot be opened or the command does not exit normally.
int RunProgram(const std::string& args, std::string& output) {
    const std::string command = std::string(VANTIRO_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CheckTest, ProgramExitsWithOneWhileADocumentFailsAndZeroOnceMended) {
    std::string output;
    EXPECT_EQ(RunProgram("--check --data-dir '" + m_dir.Path() + "'", output), 1) << output;
    EXPECT_NE(output.find("RESOLVE_FRESH\t新闻 / 有副本\t"), std::string::npos) << output;
    EXPECT_NE(output.find("FAILED\t"), std::string::npos) << output;

    // Mending the document makes its own items appear, with their path continuing from the item
    // that links to it.
    m_dir.Write("fav/broken.xml", "<Tree><TreeNode Title=\"好了\"/></Tree>");
    output.clear();
    EXPECT_EQ(RunProgram("--check --data-dir '" + m_dir.Path() + "'", output), 0) << output;
    EXPECT_NE(output.find("RESOLVE_NONE\t收藏 / 坏的 / 好了\t"), std::string::npos) << output;

    output.clear();
    // This folder is never created; a missing data directory gives the same exit code as a failed
    // document, so the message is checked too.
    EXPECT_EQ(RunProgram("--check --data-dir '" + m_dir.File("nowhere") + "'", output), 1);
    EXPECT_NE(output.find("does not exist"), std::string::npos) << output;
}

// Hand-made documents as they are met: entities used in titles, child items
// behind a description, and one with a description past the parser's limit.
TEST_F(CheckTest, HandMadeDocumentsShowTheirItemsAndAnOverLongTextFails) {
    // Replaces the fixture's fav/a.xml, so fav/broken.xml is no longer reachable and the exit code
    // 1 can come only from long.xml.
    m_dir.Write("fav/a.xml",
                "<?xml version=\"1.0\"?><!DOCTYPE Tree [<!ENTITY me \"我的\">]><Tree Type=\"fav\">"
                "<TreeNode Title=\"&me;文件夹\"><Desc>说明</Desc><TreeNode Title=\"&me;链接\"/>"
                "</TreeNode><TreeNode Title=\"太长\" NodeSrc=\"/fav/long.xml\"/></Tree>");
    // One byte more than the 10000000 the parser accepts for a single text.
    m_dir.Write("fav/long.xml", "<Tree Type=\"fav\"><TreeNode><Desc>" + std::string(10000001, 'x') +
                                    "</Desc></TreeNode></Tree>");
    std::string output;
    EXPECT_EQ(RunProgram("--check --data-dir '" + m_dir.Path() + "'", output), 1) << output;
    EXPECT_NE(output.find("RESOLVE_NONE\t收藏 / 我的文件夹 / 我的链接\t"), std::string::npos)
        << output;
    EXPECT_NE(output.find("FAILED\t" + m_dir.File("fav/long.xml") + "\t错误代码 0xC00CEFF2"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("a text is longer than 10000000 bytes"), std::string::npos) << output;
}

}  // namespace
