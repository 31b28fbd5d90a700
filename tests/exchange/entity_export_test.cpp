// An export of a hand-made document that declares an internal entity, run as
// the real program: the bookmarks file holds the entity's text.

#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <string>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Runs the whole program in export mode on a tree whose title and address use internal entities,
// then searches the bookmarks file it wrote. The source data is first copied into a temporary
// directory, so the added document does not land among the originals; the output goes to a second
// one.
QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(EntityExport, BookmarksHoldTheEntitysText) {
    testsupport::TempDir data;
    testsupport::TempDir out;
    std::filesystem::copy(VANTIRO_SOURCE_DATA_DIR, data.Path(),
                          std::filesystem::copy_options::recursive);
    data.Write("fav/entities.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<!DOCTYPE Tree [<!ENTITY co \"公司\"><!ENTITY site \"http://127.0.0.1:9/\">]>\n"
               "<Tree Type=\"fav\"><TreeNode Title=\"&co;订阅\" Href=\"&site;a\"/></Tree>\n");
    const testsupport::ProgramRun run =
        testsupport::RunVantiro({"--data-dir", Q(data.Path()), "--export-bookmarks",
                                 "fav/entities.xml", Q(out.File("links.html"))});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = testsupport::ReadFile(out.File("links.html"));
    EXPECT_NE(html.find("公司订阅"), std::string::npos) << html;
    EXPECT_NE(html.find("http://127.0.0.1:9/a"), std::string::npos) << html;
    EXPECT_EQ(html.find("&co;"), std::string::npos) << html;
}

}  // namespace
