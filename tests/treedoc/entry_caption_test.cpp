// An entry without a title is named by the start of its text: markup and
// what the page never shows as text go, the cut falls after about sixty
// characters and never inside one, and an entry with a title keeps it.

#include <gtest/gtest.h>

#include <string>

#include "treedoc/Dom.h"
#include "treedoc/EntryCaption.h"

namespace {

// Repeats the whole string, so the count stays one of characters even when a character takes
// several bytes: Repeat("中", 60) is 60 characters in 180 bytes.
std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// title and desc are the two arguments of the call, caption is its expected result, and name just
// labels a failing row.
struct CaptionCase {
    const char* name;
    std::string title;
    std::string desc;
    std::string caption;
};

// The long rows are built around the sixtieth character. The Chinese phrase has 11 characters, so
// five repeats and "中文字符测" make 55 + 5 = 60. In the emoji row, 59 letters leave room for one more:
// the woman, joiner and laptop count together as the sixtieth, and the thumb with its skin tone is
// dropped whole. In the long article, 1365 three-byte characters take 4095 bytes, so byte 4096
// falls inside the first "文". The long style puts 22000 bytes of rules ahead of the text.
const CaptionCase kCaptions[] = {
    {"a title wins over the text", "标题", "<p>正文</p>", "标题"},
    {"a title is cleaned as every shown title is", "报告\u202Egpj.exe", "", "报告gpj.exe"},
    {"plain text", "", "Short note from the road.", "Short note from the road."},
    {"a blank title counts as none", " \t\n", "Short note", "Short note"},
    {"markup goes, block ends keep words apart, entities are read", "",
     "<p>First&nbsp;line</p><p>second <b>bold</b>&amp;<i>more</i></p><br>end",
     "First line second bold&more end"},
    {"scripts, styles and media fallback are no text", "",
     "<style>p{color:red}</style><script>alert(1)</script><video>no player</video><p>seen</p>",
     "seen"},
    {"markup and controls in the text are not kept as markup", "",
     "&lt;b&gt;x&lt;/b&gt;\u202E line\r\nbreak", "<b>x</b> line break"},
    {"long English text is cut at sixty characters with an ellipsis", "",
     "<p>" + Repeat("abcdefghij", 7) + "</p>", Repeat("abcdefghij", 6) + "…"},
    {"long Chinese text is cut between characters", "",
     "<div>" + Repeat("中文字符测试内容一二三", 10) + "</div>",
     Repeat("中文字符测试内容一二三", 5) + "中文字符测" + "…"},
    {"exactly sixty characters need no ellipsis", "", Repeat("中", 60), Repeat("中", 60)},
    {"an emoji sequence is never split", "",
     Repeat("a", 59) + "\U0001F469\u200D\U0001F4BB\U0001F44D\U0001F3FD tail",
     Repeat("a", 59) + "\U0001F469\u200D\U0001F4BB…"},
    {"the cut leaves no space before the ellipsis", "", Repeat("x", 60) + " more words",
     Repeat("x", 60) + "…"},
    {"text that starts after a long style is still found", "",
     "<style>" + Repeat("p{margin:0}", 2000) + "</style><p>after the style</p>", "after the style"},
    {"a long article is read in part, ending between characters", "",
     Repeat("长", 1365) + Repeat("文", 100), Repeat("长", 60) + "…"},
    {"empty description", "", "", ""},
    {"only markup", "", "<p> </p><img src=\"http://127.0.0.1/a.png\"><br>", ""},
};

TEST(EntryCaption, TitleOrTheStartOfTheText) {
    for (const CaptionCase& c : kCaptions) {
        // A mismatch does not end the loop, so the trace is what tells which row a failure belongs
        // to.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(treedoc::EntryCaption(c.title, c.desc), c.caption);
    }
}

// Covers the overload that takes a node: a title wins, otherwise the first Desc counts and the
// second, "另一段", is left out, and a node with an empty title and no Desc gives an empty caption.
TEST(EntryCaption, ANodeIsNamedByItsTitleOrTheDescItStartsWith) {
    dom::Document doc = dom::Document::Create();
    // The markup in Desc is escaped once for the XML, so after parsing the description holds real
    // tags such as <p> and <b>, which the caption then has to drop. No white space stands between
    // the nodes, so FirstChild and NextSibling step from one TreeNode to the next.
    ASSERT_TRUE(doc.LoadXml(
        "<Tree Type=\"rss\"><TreeNode Title=\"有标题\" "
        "Href=\"http://127.0.0.1/1\"><Desc>正文</Desc></TreeNode>"
        "<TreeNode "
        "Href=\"http://127.0.0.1/2\"><Desc>&lt;p&gt;没有标题的&lt;b&gt;条目&lt;/b&gt;&lt;/p&gt;</"
        "Desc>"
        "<Desc>另一段</Desc></TreeNode><TreeNode Title=\"\" Href=\"http://127.0.0.1/3\"/></Tree>"));
    dom::Node node = doc.DocumentElement().FirstChild();
    EXPECT_EQ(treedoc::EntryCaption(node), "有标题");
    node = node.NextSibling();
    EXPECT_EQ(treedoc::EntryCaption(node), "没有标题的条目");
    node = node.NextSibling();
    EXPECT_EQ(treedoc::EntryCaption(node), "");
}

}  // namespace
