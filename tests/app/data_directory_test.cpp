// Choosing the data folder: the option, a portable folder beside the
// executable, or the per-user folder seeded with the default data once.

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
