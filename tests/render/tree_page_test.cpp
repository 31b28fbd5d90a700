// Tree documents made into pages by our transform: the stylesheet the
// document names is applied only from the data folder, and while it runs it
// can read nothing but itself and its imports there and can write nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "render/TreePage.h"
#include "support/TempDir.h"

namespace {

using testsupport::TempDir;

// Planted in files that a page must not be able to read. The tests then search the finished HTML
// for it, so it has to be a text that no page would contain by chance.
const char kSecret[] = "TOP-SECRET-4711";

// Builds a tree document that names `href` as its stylesheet. Both arguments go in unescaped, so
// `href` may hold no double quote and `body` must be well-formed XML. The default item's title,
// 条目一, is what tests look for to see that the stylesheet ran.
std::string Document(const std::string& href, const std::string& body = "<TreeNode Title=\"条目一\"/>") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
           href + "\"?>\n<Tree Type=\"fav\">" + body + "</Tree>\n";
}

// A stylesheet whose template body is `body`, showing every item's title.
std::string Sheet(const std::string& body, const std::string& top = "") {
    // `top` is placed before everything else in the stylesheet because XSLT requires xsl:import to
    // come ahead of the other top-level elements. The page prefix is bound here so that a `body`
    // can call the page: functions and `top` can carry page: elements as data.
    return "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns:page=\"urn:vantiro:page\">" +
           top +
           "<xsl:output method=\"html\"/><xsl:template match=\"/\"><html><head><title>t</title></head>"
           "<body><xsl:for-each select=\"/Tree/TreeNode\"><p class=\"item\"><xsl:value-of "
           "select=\"@Title\"/></p></xsl:for-each>" +
           body + "</body></html></xsl:template></xsl:stylesheet>\n";
}

// GoogleTest makes a new object for each test, so each starts with two folders of its own and
// nothing written by another test.
class TreePage : public ::testing::Test {
protected:
    // Always writes to doc.xml in the data folder, so a loop that calls it again replaces the last
    // document. Tests that need another document name or another data folder call
    // RenderTreeDocument themselves.
    render::RenderedPage Render(const std::string& doc, const render::PageOptions& options = {}) {
        return render::RenderTreeDocument(data.Write("doc.xml", doc), data.Path(), options);
    }
    TempDir data;     // the data folder
    // The case that climbs out with ".." builds its path from this folder's last name alone, so it
    // leads to a real file only while both folders lie in the same parent.
    TempDir outside;  // anywhere else on the disk
};

TEST_F(TreePage, AppliesTheDataFoldersStylesheetWithThePagePolicyFirst) {
    data.Write("fav.xsl", Sheet(""));
    const render::RenderedPage page = Render(Document("fav.xsl"));
    EXPECT_TRUE(page.styled) << page.error;
    EXPECT_EQ(page.contentType, "text/html");
    EXPECT_NE(page.html.find("<p class=\"item\">条目一</p>"), std::string::npos);
    // The expected tag is built with the same default options that Render passes on; with other
    // options the policy text would differ and the search would fail.
    const std::string policy = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                               render::PageContentSecurityPolicy({}) + "\">";
    // The doctype has to be the very first thing, since browsers fall back to quirks mode without
    // it.
    EXPECT_EQ(page.html.find("<!DOCTYPE html>"), 0u);
    // A policy in a meta element governs only what comes after it, so it must precede all that the
    // stylesheet produced. If it were missing, find would give npos, the largest value, and the
    // comparison would fail as well.
    EXPECT_LT(page.html.find(policy), page.html.find("<html"));
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("img-src http: https: data:"), std::string::npos);
}

TEST_F(TreePage, StylesheetsFromElsewhereAreNotApplied) {
    outside.Write("evil.xsl", Sheet("<p>evil ran</p>"));
    data.Write("sub/inner.xsl", Sheet("<p>inner ran</p>"));
    // The link's own name lies in the data folder while its target does not, so comparing paths as
    // text is not enough; the link has to be followed before the location is judged.
    std::filesystem::create_symlink(outside.File("evil.xsl"), data.File("link.xsl"));
    struct Case {
        const char* name;
        std::string href;
    };
    // The outside cases name a stylesheet that exists and would work, so that its place is the
    // reason it is not applied. The last case, a name with no file behind it, must end in the same
    // kind of error page.
    const Case cases[] = {
        {"beside a document outside", outside.File("evil.xsl")},
        {"named by a file URL outside", "file://" + outside.File("evil.xsl")},
        {"climbing out with ..", "../" + std::filesystem::path(outside.Path()).filename().string() +
                                     "/evil.xsl"},
        {"a link in the data folder that points outside", "link.xsl"},
        {"on the web", "http://127.0.0.1:1/evil.xsl"},
        {"missing", "missing.xsl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::RenderedPage page = Render(Document(c.href));
        EXPECT_FALSE(page.styled);
        EXPECT_FALSE(page.error.empty());
        EXPECT_EQ(page.html.find("evil ran"), std::string::npos);
        // A refused stylesheet still leaves a page to show: one of our own saying that the
        // document cannot be displayed.
        EXPECT_NE(page.html.find("无法显示此文档"), std::string::npos);
    }
    // A folder below the data folder is inside it.
    EXPECT_TRUE(Render(Document("sub/inner.xsl")).styled);
}

// Each case puts one way of reading something into a stylesheet that is itself allowed, then
// checks what reached the page and whether the transform was stopped.
TEST_F(TreePage, StylesheetReadsNothingButItselfAndItsImports) {
    outside.Write("secret.xml", std::string("<s>") + kSecret + "</s>");
    data.Write("other.xml", std::string("<s>") + kSecret + "</s>");  // a document, not a stylesheet
    data.Write("parts/common.xsl",
               "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template name=\"common\">"
               "<p>imported</p></xsl:template></xsl:stylesheet>");
    // A valid stylesheet with nothing in it, so that its place on the disk, not a mistake in it,
    // is what stops the import and the include.
    outside.Write("far.xsl", "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                             "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>");
    // A read that is refused either stops the stylesheet (the page then
    // says so) or gives it nothing; either way the data stays where it is.
    enum Outcome { kShows, kStopped, kNothingRead };
    struct Case {
        const char* name;
        std::string sheet;
        Outcome outcome;
        // Looked for only when the page is styled; the stopped cases leave it empty.
        const char* shows;
    };
    const std::string secretUrl = "file://" + outside.File("secret.xml");
    // The two document() cases inside the data folder differ on purpose. other.xml is a neighbour
    // but not part of the stylesheet, so it yields nothing and the page goes on, while
    // document('') is the stylesheet itself and can serve as a lookup table: the path finds the v
    // attribute of the page:table given as `top`.
    const Case cases[] = {
        {"document() of a file outside", Sheet("<xsl:value-of select=\"document('" + secretUrl + "')\"/>"),
         kStopped, ""},
        {"document() of a plain path outside",
         Sheet("<xsl:value-of select=\"document('" + outside.File("secret.xml") + "')\"/>"), kStopped, ""},
        {"document() over the network",
         Sheet("<xsl:value-of select=\"document('http://127.0.0.1:1/x.xml')\"/>"), kStopped, ""},
        {"document() of a data-folder document", Sheet("<xsl:value-of select=\"document('other.xml')\"/>"),
         kNothingRead, "条目一"},
        {"document('') reads the stylesheet itself",
         Sheet("<xsl:value-of select=\"document('')//page:table/@v\"/>",
               "<page:table v=\"from the sheet\"/>"),
         kShows, "from the sheet"},
        {"an import inside the data folder",
         Sheet("<xsl:call-template name=\"common\"/>", "<xsl:import href=\"parts/common.xsl\"/>"), kShows,
         "imported"},
        {"an import from outside", Sheet("", "<xsl:import href=\"" + outside.File("far.xsl") + "\"/>"),
         kStopped, ""},
        {"an include from outside", Sheet("", "<xsl:include href=\"" + outside.File("far.xsl") + "\"/>"),
         kStopped, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same name is written anew for each case, so the test relies on Render reading the
        // stylesheet from the disk every time.
        data.Write("fav.xsl", c.sheet);
        const render::RenderedPage page = Render(Document("fav.xsl"));
        EXPECT_EQ(page.html.find(kSecret), std::string::npos);
        // True for both kShows and kNothingRead: a read that yields nothing must not cost the
        // reader the rest of the page.
        EXPECT_EQ(page.styled, c.outcome != kStopped) << page.error;
        if (c.outcome == kStopped) {
            EXPECT_NE(page.html.find("无法显示此文档"), std::string::npos);
            // Tells a refusal from an ordinary failure. Without this check, a network address
            // where nobody answers would pass although the request had been tried.
            EXPECT_NE(page.error.find("refused"), std::string::npos) << "the reason is told: " << page.error;
        } else {
            // For kNothingRead this is the item's title, which shows that the page was still made;
            // together with the search for kSecret above it means that the read came back empty.
            EXPECT_NE(page.html.find(c.shows), std::string::npos) << page.html;
        }
    }
}

TEST_F(TreePage, StylesheetWritesNoFile) {
    // An absolute path in a folder that exists, so a write that was let through would succeed and
    // leave the file to be found.
    const std::string target = outside.File("written.html");
    data.Write("fav.xsl", Sheet("<xsl:document href=\"" + target + "\"><x>w</x></xsl:document>"));
    // The result is dropped because either ending is acceptable, a stopped transform or a page
    // without the extra document; what counts is the disk afterwards.
    Render(Document("fav.xsl"));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(TreePage, RefreshAndBaseWrittenByAStylesheetAreRemoved) {
    // Written out in full because Sheet has a fixed head with no place for these two elements. A
    // refresh would take the reader to another address without a click, and a base would turn the
    // page's relative links towards another host.
    data.Write("fav.xsl",
               "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"html\"/>"
               "<xsl:template match=\"/\"><html><head><meta http-equiv=\"Refresh\" "
               "content=\"0;url=http://127.0.0.1:1/\"/><base href=\"http://127.0.0.1:1/\"/></head>"
               "<body><p>kept</p></body></html></xsl:template></xsl:stylesheet>");
    const render::RenderedPage page = Render(Document("fav.xsl"));
    ASSERT_TRUE(page.styled) << page.error;
    // Shows that taking the two elements out leaves the body in place.
    EXPECT_NE(page.html.find("kept"), std::string::npos);
    EXPECT_EQ(page.html.find("Refresh"), std::string::npos);
    EXPECT_EQ(page.html.find("<base"), std::string::npos);
}

TEST_F(TreePage, DocumentsThatCannotBeShownSayWhy) {
    data.Write("fav.xsl", Sheet(""));
    struct Case {
        const char* name;
        std::string doc;
        const char* says;
    };
    const Case cases[] = {
        {"not well-formed",
         "<?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\"?><Tree><TreeNode></Tree>", "第 1 行"},
        {"entities past their bounds",
         "<?xml version=\"1.0\"?><!DOCTYPE Tree [<!ENTITY a \"" + std::string(40000, 'a') +
             "\"><!ENTITY b \"&a;&a;\">]>"
             "<?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\"?><Tree><TreeNode "
             "Title=\"&b;\"/></Tree>",
         "实体"},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE Tree [<!ENTITY x SYSTEM \"file://" +
             outside.File("secret.xml") +
             "\">]><?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\"?><Tree><TreeNode "
             "Title=\"&x;\"/></Tree>",
         "external entities"},
    };
    // The cases above hold only the path, so the file may be written after them, but it must be
    // there before the loop: the external entity has to be turned down, not merely fail to find
    // its file.
    outside.Write("secret.xml", kSecret);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::RenderedPage page = Render(c.doc);
        EXPECT_FALSE(page.styled);
        EXPECT_NE(page.error.find(c.says), std::string::npos) << c.name << ": " << page.error;
        EXPECT_EQ(page.html.find(kSecret), std::string::npos);
    }
}

// The counterpart of the refused entities above: ones declared in the document itself still work,
// in an attribute and in an element. &sig; contains &co;, so it takes two steps to become 公司编辑部.
TEST_F(TreePage, InternalEntitiesShowAsTheirText) {
    data.Write("fav.xsl",
               Sheet("<div id=\"d\"><xsl:value-of select=\"/Tree/TreeNode/Desc\"/></div>"));
    const render::RenderedPage page = Render(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE Tree [<!ENTITY co \"公司\">"
        "<!ENTITY sig \"&co;编辑部\">]><?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\"?>"
        "<Tree Type=\"fav\"><TreeNode "
        "Title=\"&co;订阅\"><Desc>&sig;的说明</Desc></TreeNode></Tree>");
    ASSERT_TRUE(page.styled) << page.error;
    EXPECT_NE(page.html.find("<p class=\"item\">公司订阅</p>"), std::string::npos) << page.html;
    EXPECT_NE(page.html.find("<div id=\"d\">公司编辑部的说明</div>"), std::string::npos)
        << page.html;
}

// A document that names no stylesheet is not handed to the engine as it is
// (it would fetch whatever CSS and pictures it names): it becomes a page of
// ours under the same policy, an XHTML page as that page, other XML as text.
TEST_F(TreePage, DocumentWithoutStylesheetIsShownUnderThePolicy) {
    render::PageOptions off;
    off.remoteImages = false;
    // Made from the same `off` that is handed to Render below; the default options would give
    // another text, and the search would not find it.
    const std::string policy = render::PageContentSecurityPolicy(off);
    struct Case {
        const char* name;
        std::string document;
        std::vector<std::string> shown;   // in the page
        std::vector<std::string> absent;  // not in the page
    };
    // In the second case the source is shown as text, so it is escaped once more: a &amp; in the
    // file appears as &amp;amp; in the page. In the third the four bytes are 第二 in GBK and must
    // arrive as UTF-8, and its text/css instruction does not count as a stylesheet to apply.
    const Case cases[] = {
        {"an XHTML page",
         "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
         "<meta http-equiv=\"refresh\" content=\"0;url=http://e.test/\"/></head>"
         "<body><p>x</p><br/></body></html>",
         {"<p>x</p>", "<br>"},
         {"refresh", "<?xml"}},
        {"a tree without a stylesheet",
         "<Tree><TreeNode Title=\"a &amp; b\"/></Tree>",
         {"<pre>", "&lt;TreeNode Title=&quot;a &amp;amp; b&quot;/&gt;"},
         {"<TreeNode"}},
        {"XML in GBK with a CSS stylesheet",
         "<?xml version=\"1.0\" encoding=\"gbk\"?><?xml-stylesheet type=\"text/css\" "
         "href=\"http://e.test/s.css\"?><list>\xB5\xDA\xB6\xFE</list>",
         {"&lt;list&gt;第二&lt;/list&gt;", "&lt;?xml-stylesheet"},
         {"<?xml-stylesheet", "<list>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::RenderedPage page = Render(c.document, off);
        EXPECT_EQ(page.contentType, "text/html");
        // The policy comes before anything of the document.
        const std::size_t at = page.html.find(policy);
        ASSERT_NE(at, std::string::npos) << page.html;
        // Allows for the doctype and the opening of the meta tag in front, but not for a
        // document's content of any length.
        EXPECT_LT(at, 200u);
        for (const std::string& text : c.shown) {
            // The search starts at the policy, so a text that stood before it would not count as
            // shown.
            EXPECT_NE(page.html.find(text, at), std::string::npos) << text << "\n" << page.html;
        }
        for (const std::string& text : c.absent) {
            EXPECT_EQ(page.html.find(text), std::string::npos) << text << "\n" << page.html;
        }
    }
}

// A local HTML page keeps its bytes and its encoding; the policy goes first,
// in the encoding its byte order mark names.
TEST_F(TreePage, LocalHtmlPageKeepsItsBytesBehindThePolicy) {
    const std::string policy = render::PageContentSecurityPolicy({});
    // Puts a zero byte after each character, so "<p" becomes four bytes. That is right for ASCII
    // only, which is enough for a policy. The braces make a string of the two characters; with
    // parentheses the first would be taken as a count.
    auto utf16le = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string mark;         // what stays in front of the policy
        std::string policyBytes;  // the policy as it must appear
        const char* contentType;
    };
    // The charset is added to the content type only in the first case, where the bytes are valid
    // UTF-8 and neither a mark nor a declaration speaks for them. \xB5 cannot begin a UTF-8
    // character, so the third page is left undeclared. The UTF-16 text needs its length, 8,
    // because it contains zero bytes and would otherwise end at the first.
    const Case cases[] = {
        {"undeclared UTF-8 is said to be UTF-8", "<p>中文</p>", "", policy,
         "text/html; charset=utf-8"},
        {"a declared encoding decides", "<meta charset=\"gbk\"><p>\xB5\xDA</p>", "", policy,
         "text/html"},
        {"undeclared bytes that are not UTF-8 are left to the engine", "<p>\xB5\xDA</p>", "",
         policy, "text/html"},
        {"a UTF-8 byte order mark stays first", "\xEF\xBB\xBF<p>中文</p>", "\xEF\xBB\xBF", policy,
         "text/html"},
        {"a UTF-16 page gets the policy in UTF-16", std::string("\xFF\xFE<\0p\0>\0", 8), "\xFF\xFE",
         utf16le(policy), "text/html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::RenderedPage page = render::RenderLocalHtml(data.Write("page.html", c.bytes));
        EXPECT_EQ(page.contentType, c.contentType);
        // With an empty mark this compares nothing and holds, so it matters for the two pages that
        // begin with one.
        EXPECT_EQ(page.html.compare(0, c.mark.size(), c.mark), 0);
        const std::size_t at = page.html.find(c.policyBytes);
        EXPECT_NE(at, std::string::npos);
        // The policy goes in between the mark and the rest, so the original bytes no longer stand
        // in one piece and the rest is searched for without the mark.
        const std::string body = c.bytes.substr(c.mark.size());
        EXPECT_GT(page.html.find(body), at) << "the page's own bytes follow the policy";
    }
    // A file that is not there is reported through the error text, not by an exception.
    EXPECT_FALSE(render::RenderLocalHtml(data.File("missing.html")).error.empty());
}

TEST_F(TreePage, PageFunctionsServeAUsersOwnStylesheet) {
    // copy-of is needed around page:html because the function gives back nodes; value-of would
    // keep their text and lose the markup.
    data.Write("mine.xsl", Sheet("<div id=\"d\"><xsl:copy-of select=\"page:html(string(/Tree/TreeNode/Desc))\"/>"
                                 "</div><span id=\"t\"><xsl:value-of select=\"page:date(/Tree/TreeNode/@Date)\"/>"
                                 "</span><span id=\"m\"><xsl:value-of select=\"page:modified()\"/></span>"));
    // The description is escaped, as feeds carry HTML, so to the XML parser it is plain text. Only
    // page:html turns it into elements, and it has to drop the onclick attribute and the script on
    // the way.
    const render::RenderedPage page =
        Render(Document("mine.xsl", "<TreeNode Title=\"x\" Date=\"2024-01-08T01:02:03Z\"><Desc>&lt;p "
                                    "onclick=\"x()\"&gt;one&lt;/p&gt;&lt;script&gt;s()&lt;/script&gt;</Desc></TreeNode>"));
    ASSERT_TRUE(page.styled) << page.error;
    // The match runs without a gap from the div to its end, so it fails if the attribute stays on
    // the paragraph or anything of the script is left after it.
    EXPECT_NE(page.html.find("<div id=\"d\"><p>one</p></div>"), std::string::npos) << page.html;
    EXPECT_EQ(page.html.find("s()"), std::string::npos);
    // No more than year and month are checked because this fixture does not set TZ: 01:02 UTC on 8
    // January is still the 7th in some zones, but January in all of them.
    EXPECT_NE(page.html.find("2024年1月"), std::string::npos);
    EXPECT_EQ(page.html.find("<span id=\"m\"></span>"), std::string::npos) << "no modification time";
}

// Checks the option in two places: in the policy text itself and in a page rendered with it.
TEST_F(TreePage, RemotePicturesOffNarrowsThePolicy) {
    render::PageOptions off;
    off.remoteImages = false;
    EXPECT_EQ(render::PageContentSecurityPolicy(off).find("http:"), std::string::npos);
    data.Write("fav.xsl", Sheet(""));
    EXPECT_NE(Render(Document("fav.xsl"), off).html.find(render::PageContentSecurityPolicy(off)),
              std::string::npos);
}

TEST_F(TreePage, FoldersWithSpacesAndChineseNamesWork) {
    // The space and the Chinese characters stand unencoded both in the path and in the import's
    // href, so they have to survive the way from file name to URL and back.
    const std::string folder = "数据 文件夹/rss/";
    data.Write(folder + "部件 一.xsl",
               "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template name=\"part\">"
               "<p>imported part</p></xsl:template></xsl:stylesheet>");
    data.Write(folder + "rss.xsl", Sheet("<xsl:call-template name=\"part\"/>",
                                         "<xsl:import href=\"部件 一.xsl\"/>"));
    const std::string doc = data.Write(folder + "BBC 中文网.xml", Document("rss.xsl"));
    // Called directly, not through Render, because here the data folder is a subfolder with such a
    // name, and the document and both stylesheets lie one level further down.
    const render::RenderedPage page = render::RenderTreeDocument(doc, data.File("数据 文件夹"));
    EXPECT_TRUE(page.styled) << page.error;
    EXPECT_NE(page.html.find("条目一"), std::string::npos);
    // Comes from the imported file alone, so it proves that the href was resolved against the
    // folder of rss.xsl, while the title above comes from rss.xsl itself.
    EXPECT_NE(page.html.find("imported part"), std::string::npos);
}

}  // namespace
