// Titles are cleaned before they are shown or name a file: control
// characters and the bidirectional overrides go, line breaks become spaces,
// everything else (Chinese, the right-to-left marks) stays.

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/TitleText.h"

namespace {

struct TitleCase {
    const char* name;
    std::string title;
    std::string clean;     // CleanTitle
    std::string fileName;  // CopyFileNameForTitle
};

const TitleCase kTitles[] = {
    {"a Chinese title is untouched", "新闻 频道（每日）", "新闻 频道（每日）",
     "新闻 频道（每日）.xml"},
    {"a right-to-left override that turns the name around", "报告\u202Egpj.exe", "报告gpj.exe",
     "报告gpj.exe.xml"},
    {"every embedding, override and isolate",
     "a\u202Ab\u202Bc\u202Cd\u202De\u202Ef\u2066g\u2067h\u2068i\u2069j", "abcdefghij",
     "abcdefghij.xml"},
    {"the bell and other C0 controls", "铃\a声\x01\x1B[31m", "铃声[31m", "铃声[31m.xml"},
    {"delete and the C1 controls",
     "a\x7F"
     "b\u0080c\u009Bd\u009F",
     "abcd", "abcd.xml"},
    {"next line (U+0085) is a line break", "第一行\u0085第二行", "第一行 第二行",
     "第一行 第二行.xml"},
    {"tab, newline, return, line and paragraph separators", "a\tb\nc\r\nd\u2028e\u2029f",
     "a b c  d e f", "a b c  d e f.xml"},
    {"the right-to-left marks stay", "\u200Fשלום\u200E (1)", "\u200Fשלום\u200E (1)",
     "\u200Fשלום\u200E (1).xml"},
    {"characters near the removed ones stay", "\u2027\u202F\u2065\u206A\u00A0\u00A1",
     "\u2027\u202F\u2065\u206A\u00A0\u00A1", "\u2027\u202F\u2065\u206A\u00A0\u00A1.xml"},
    {"slashes and NUL still become underscores", std::string("../x/\0y\u202E", 10), "../x/y",
     ".._x__y.xml"},
    {"a title of controls only", "\a\u202E", "", ".xml"},
};

TEST(TitleText, TitlesAreCleanedForShowingAndForFileNames) {
    for (const TitleCase& c : kTitles) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(treedoc::CleanTitle(c.title), c.clean);
        EXPECT_EQ(treedoc::CopyFileNameForTitle(c.title), c.fileName);
    }
}

// Cleaning twice changes nothing: a caption made from a caption (a moved
// item) is the same caption.
TEST(TitleText, ACleanTitleStaysAsItIs) {
    for (const TitleCase& c : kTitles) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(treedoc::CleanTitle(c.clean), c.clean);
    }
}

// The copy of a feed whose title carries an override is kept under the
// cleaned name, in the program's rss/ folder.
TEST(TitleText, AFeedsCopyIsKeptUnderTheCleanedName) {
    testsupport::TempDir dir;
    const std::string old = treedoc::ProgramDirectory();
    treedoc::SetProgramDirectory(dir.Path());
    const std::string path =
        dir.Write("fav/doc.xml",
                  "<Tree Type=\"fav\"><TreeNode Title=\"报告&#x202E;lmx.exe&#x85;&#x9F;\" "
                  "Rss=\"http://127.0.0.1/f\"/></Tree>");
    dom::Document doc = dom::Document::Create();
    ASSERT_TRUE(doc.Load(path)) << doc.GetParseError().reason;
    std::string source, localFile, feedUrl;
    EXPECT_EQ(treedoc::ResolveItem(doc.DocumentElement().FirstChild(), source, localFile, feedUrl),
              treedoc::RESOLVE_MISSING);
    EXPECT_EQ(localFile, dir.File("rss/报告lmx.exe .xml"));
    treedoc::SetProgramDirectory(old);
}

}  // namespace
