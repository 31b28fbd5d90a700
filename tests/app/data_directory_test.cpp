// Choosing the data folder: the option, a portable folder beside the
// executable, or the per-user folder seeded with the default data once; and
// the build's copy of the default data into the build folder, which is the
// user's data folder when the program runs from there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <cstdlib>
#include <filesystem>

#include "app/DataDirectory.h"
#include "support/TempDir.h"

using testsupport::TempDir;

namespace {

class DataDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_hadXdg = old != nullptr;
        if (old) m_oldXdg = old;
        setenv("XDG_DATA_HOME", m_home.File("xdg").c_str(), 1);
    }
    void TearDown() override {
        if (m_hadXdg) {
            setenv("XDG_DATA_HOME", m_oldXdg.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

    TempDir m_home;
    TempDir m_exeDir;
    bool m_hadXdg = false;
    std::string m_oldXdg;
};

TEST_F(DataDirectoryTest, OptionWinsAndMustExist) {
    m_exeDir.Write("index.xml", "<Tree/>");
    TempDir mine;
    auto choice = app::ChooseDataDirectory(mine.Path() + "/", m_exeDir.Path());
    ASSERT_TRUE(choice.ok) << choice.error;
    EXPECT_EQ(choice.path, mine.Path());

    choice = app::ChooseDataDirectory(mine.File("不存在"), m_exeDir.Path());
    EXPECT_FALSE(choice.ok);
    EXPECT_NE(choice.error.find("不存在"), std::string::npos);
}

TEST_F(DataDirectoryTest, ExecutableFolderHoldingIndexIsPortable) {
    m_exeDir.Write("index.xml", "<Tree/>");
    const auto choice = app::ChooseDataDirectory("", m_exeDir.Path());
    ASSERT_TRUE(choice.ok) << choice.error;
    EXPECT_EQ(choice.path, m_exeDir.Path());
}

TEST_F(DataDirectoryTest, PerUserFolderIsSeededOnceAndKeepsTheUsersFiles) {
    auto choice = app::ChooseDataDirectory("", m_exeDir.Path());
    ASSERT_TRUE(choice.ok) << choice.error;
    EXPECT_EQ(choice.path, m_home.File("xdg/vantiro"));
    for (const char* file : {"index.xml", "fav/hot.xml", "fav/fav.xsl", "rss/rss.xsl", "url/rss.xsl"}) {
        EXPECT_FALSE(m_home.Read(std::string("xdg/vantiro/") + file).empty()) << file;
    }
    // The user's own edits survive later starts.
    m_home.Write("xdg/vantiro/index.xml", "<Tree><TreeNode Title=\"我的\"/></Tree>");
    choice = app::ChooseDataDirectory("", m_exeDir.Path());
    ASSERT_TRUE(choice.ok);
    EXPECT_EQ(m_home.Read("xdg/vantiro/index.xml"), "<Tree><TreeNode Title=\"我的\"/></Tree>");
}

TEST_F(DataDirectoryTest, SeedingAFolderWithoutIndexKeepsTheDocumentsAlreadyThere) {
    const std::string mine = "<Tree Type=\"hot\"><TreeNode Title=\"留下\"/></Tree>";
    m_home.Write("xdg/vantiro/fav/hot.xml", mine);
    const auto choice = app::ChooseDataDirectory("", m_exeDir.Path());
    ASSERT_TRUE(choice.ok) << choice.error;
    EXPECT_EQ(m_home.Read("xdg/vantiro/fav/hot.xml"), mine);
    EXPECT_FALSE(m_home.Read("xdg/vantiro/index.xml").empty());
}

// A newer program's pages need its stylesheets: the per-user folder gets
// them at the next start, its documents stay, and a link there stays the user's.
TEST_F(DataDirectoryTest, PerUserStylesheetsAreRefreshedAtEachStart) {
    ASSERT_TRUE(app::ChooseDataDirectory("", m_exeDir.Path()).ok);
    const std::string shipped = m_home.Read("xdg/vantiro/rss.xsl");
    ASSERT_FALSE(shipped.empty());
    m_home.Write("xdg/vantiro/rss.xsl", "<old/>");
    m_home.Write("xdg/vantiro/rss/rss.xsl", "<old/>");
    m_home.Write("xdg/vantiro/mine.xsl", "<mine/>");
    m_home.Write("xdg/vantiro/index.xml", "<Tree><TreeNode Title=\"我的\"/></Tree>");
    const std::string elsewhere = m_home.Write("kept.xsl", "<kept/>");
    std::filesystem::remove(m_home.File("xdg/vantiro/fav.xsl"));
    std::filesystem::create_symlink(elsewhere, m_home.File("xdg/vantiro/fav.xsl"));

    ASSERT_TRUE(app::ChooseDataDirectory("", m_exeDir.Path()).ok);
    EXPECT_EQ(m_home.Read("xdg/vantiro/rss.xsl"), shipped);
    EXPECT_EQ(m_home.Read("xdg/vantiro/rss/rss.xsl"), m_home.Read("xdg/vantiro/url/rss.xsl"));
    EXPECT_NE(m_home.Read("xdg/vantiro/rss/rss.xsl"), "<old/>");
    EXPECT_EQ(m_home.Read("xdg/vantiro/mine.xsl"), "<mine/>");
    EXPECT_EQ(m_home.Read("xdg/vantiro/index.xml"), "<Tree><TreeNode Title=\"我的\"/></Tree>");
    EXPECT_TRUE(std::filesystem::is_symlink(m_home.File("xdg/vantiro/fav.xsl")));
    EXPECT_EQ(m_home.Read("kept.xsl"), "<kept/>");
    EXPECT_FALSE(std::filesystem::exists(m_home.File("xdg/vantiro/rss.xsl.new")));
}

// The copy the build makes beside the executable, run as the build runs it.
bool CopyDefaultData(const std::string& to) {
    QProcess cmake;
    cmake.start(QStringLiteral(VANTIRO_CMAKE_COMMAND),
                {QStringLiteral("-DSOURCE=" VANTIRO_SOURCE_DATA_DIR),
                 QString::fromStdString("-DDEST=" + to), QStringLiteral("-P"),
                 QStringLiteral(VANTIRO_DATA_COPY_SCRIPT)});
    if (!cmake.waitForFinished(60000)) return false;
    EXPECT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();
    return cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
}

TEST(BuildDataCopy, ASecondBuildKeepsWhatTheUserMadeAndRefreshesTheStylesheets) {
    TempDir build;
    ASSERT_TRUE(CopyDefaultData(build.Path()));
    const std::string defaults = VANTIRO_SOURCE_DATA_DIR;
    for (const char* file : {"index.xml", "fav/hot.xml", "fav/favorites.xml", "fav.xsl",
                             "rss/rss.xsl", "url/fav.xsl"}) {
        EXPECT_EQ(build.Read(file), testsupport::ReadFile(defaults + "/" + file)) << file;
    }

    // The first run: the user edits, the program records headlines, a feed
    // is downloaded, and the user keeps a favourites file elsewhere by a link
    // whose target is gone for now.
    struct Edit {
        const char* name;
        const char* file;
        const char* content;
    };
    const Edit edits[] = {
        {"an added favourite", "fav/favorites.xml",
         "<Tree Type=\"fav\"><TreeNode Title=\"我加的\" Href=\"http://127.0.0.1:9/\"/></Tree>"},
        {"recorded headlines", "index.xml",
         "<Tree><TreeNode Title=\"新闻\"><TreeNode Title=\"源\" Rss=\"http://127.0.0.1:9/f\">"
         "<Desc Title=\"头条\"/></TreeNode></TreeNode></Tree>"},
        {"a downloaded copy", "rss/源.xml", "<Tree Type=\"rss\"/>"},
    };
    for (const Edit& e : edits) build.Write(e.file, e.content);
    TempDir elsewhere;
    std::filesystem::remove(build.File("fav/hot.xml"));
    ASSERT_EQ(::symlink(elsewhere.File("gone.xml").c_str(), build.File("fav/hot.xml").c_str()), 0);
    // An older build's stylesheet, and one that went missing.
    build.Write("rss.xsl", "<old/>");
    std::filesystem::remove(build.File("url/fav.xsl"));

    ASSERT_TRUE(CopyDefaultData(build.Path()));
    for (const Edit& e : edits) EXPECT_EQ(build.Read(e.file), e.content) << e.name;
    EXPECT_TRUE(std::filesystem::is_symlink(build.File("fav/hot.xml")));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.File("gone.xml")));
    EXPECT_EQ(build.Read("rss.xsl"), testsupport::ReadFile(defaults + "/rss.xsl"));
    EXPECT_EQ(build.Read("url/fav.xsl"), testsupport::ReadFile(defaults + "/url/fav.xsl"));
}

}  // namespace
