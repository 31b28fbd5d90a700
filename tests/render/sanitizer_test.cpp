// Feed descriptions made safe: what reads well stays, what could act goes,
// and the text survives whatever markup surrounds it.

#include <gtest/gtest.h>

#include <string>

#include "render/HtmlSanitizer.h"

namespace {

using render::SanitizedHtml;

struct Case {
    const char* name;
    const char* html;
    const char* expected;  // the sanitised form, line breaks removed
};

// The expected forms are compared as whole strings, so line feeds put in between elements must not
// count. Only '\n' is dropped; other white space still has to match.
std::string OneLine(std::string s) {
    std::string out;
    for (char c : s) {
        if (c != '\n') out += c;
    }
    return out;
}

// Elements meet one of three fates: copied with a few attributes, replaced by their text (span,
// font, form, a link that is refused), or dropped with their content (script, style, svg, iframe,
// object). Bare text that opens the input comes back in a paragraph, while text left over from a
// refused link does not. In the tab row, &#9; is decoded to a tab, which browsers ignore inside a
// URL, so the scheme must be judged without it. In the picture row, the width of 10 stays and the
// height of x goes.
const Case kCases[] = {
    {"plain text with angle brackets", "a < b and c > d the result holds",
     "<p>a &lt; b and c &gt; d the result holds</p>"},
    {"escaped brackets are text", "<p>x &lt;b&gt; y</p>", "<p>x &lt;b&gt; y</p>"},
    {"nbsp is a no-break space", "one&nbsp;two", "<p>one\xC2\xA0two</p>"},
    {"paragraphs stay apart", "<p>first</p><p>second</p>", "<p>first</p><p>second</p>"},
    {"line breaks and emphasis", "a<br>b <em>c</em> <strong>d</strong> <b>e</b> <i>f</i> <u>g</u>",
     "<p>a<br>b <em>c</em> <strong>d</strong> <b>e</b> <i>f</i> <u>g</u></p>"},
    {"lists, quotes, code, headings",
     "<h2>H</h2><ul><li>1</li></ul><ol start=\"3\"><li>2</li></ol><blockquote>q</blockquote>"
     "<pre><code>x = 1;</code></pre>",
     "<h2>H</h2><ul><li>1</li></ul><ol start=\"3\"><li>2</li></ol><blockquote>q</blockquote>"
     "<pre><code>x = 1;</code></pre>"},
    {"tables keep their spans only",
     "<table border=1 style=\"x\"><tr><td colspan=\"2\" onclick=\"x()\">c</td></tr></table>",
     "<table><tr><td colspan=\"2\">c</td></tr></table>"},
    {"web link kept, without its target and handlers", "<a href=\"https://example.com/a?b=1&amp;c=2\" "
     "title=\"t\" onclick=\"x()\" target=\"_top\">link</a>",
     "<a href=\"https://example.com/a?b=1&amp;c=2\" title=\"t\">link</a>"},
    {"javascript link loses its link, keeps its text", "<a href=\"javascript:alert(1)\">js</a>",
     "js"},
    {"javascript split by a tab", "<a href=\"java&#9;script:alert(1)\">js</a>", "js"},
    {"data link", "<a href=\"data:text/html,x\">d</a>", "d"},
    {"file link", "<a href=\"file:///etc/passwd\">f</a>", "f"},
    {"relative link", "<a href=\"/local\">r</a>", "r"},
    {"web picture", "<img src=\"http://example.com/a.png\" alt=\"A\" width=\"10\" height=\"x\" "
     "onerror=\"x()\">",
     "<img src=\"http://example.com/a.png\" alt=\"A\" width=\"10\" loading=\"lazy\" "
     "referrerpolicy=\"no-referrer\">"},
    {"data picture", "<img src=\"data:image/png;base64,iVBORw0KGgo=\">",
     "<img src=\"data:image/png;base64,iVBORw0KGgo=\" loading=\"lazy\" referrerpolicy=\"no-referrer\">"},
    {"local picture becomes its text", "<img src=\"file:///etc/x.png\" alt=\"pic\">", "pic"},
    {"script goes with its content", "<p>a</p><script>steal()</script><p>b</p>", "<p>a</p><p>b</p>"},
    {"style goes with its content", "<style>body{background:url(http://x/)}</style>t", "<p>t</p>"},
    {"handlers and style attributes go",
     "<p onclick=\"x()\" style=\"background:url(http://x/)\" class=\"c\" id=\"i\">t</p>", "<p>t</p>"},
    {"svg with a load handler", "<svg onload=\"x()\"><circle/></svg>after", "after"},
    {"iframe, object, embed",
     "<iframe src=\"http://x/\">fallback</iframe><object data=\"x\">o</object><embed src=\"x\">t",
     "t"},
    {"form keeps its words, loses its controls",
     "<form action=\"http://x/\"><label>name</label><input name=\"n\"><button>send</button></form>",
     "namesend"},
    {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=http://x/\">t", "<p>t</p>"},
    {"unknown elements keep their text", "<span class=\"x\">in</span> <font color=red>side</font>",
     "in side"},
    {"markup that tries to close the page", "</div></li></ul></main></body></html><p>after</p>",
     "<p>after</p>"},
    {"empty", "", ""},
};

TEST(HtmlSanitizer, KeepsWhatReadsWellDropsWhatActs) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact, so an attribute or element too many fails just as a missing one
        // does.
        EXPECT_EQ(OneLine(SanitizedHtml(c.html)), c.expected);
    }
}

// With remoteImages off, a picture that would have to be fetched gives way to its alt text. A data
// picture carries its bytes in the URL and needs no request, so it stays.
TEST(HtmlSanitizer, RemotePicturesOffLeavesTheirTextAndDataPictures) {
    render::SanitizeOptions off;
    off.remoteImages = false;
    EXPECT_EQ(OneLine(SanitizedHtml("<img src=\"https://example.com/a.png\" alt=\"chart\">", off)),
              "chart");
    // Only the presence of an img element is asked for here; its exact form is covered by the
    // table above with the default options.
    EXPECT_NE(SanitizedHtml("<img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\">", off)
                  .find("<img"),
              std::string::npos);
}

TEST(HtmlSanitizer, DeepNestingKeepsTheText) {
    // The tags are never closed, so the parser has to end all 200 elements itself when the input
    // runs out.
    std::string html;
    // Deeper than the copy keeps elements, within what the parser reads.
    for (int i = 0; i < 200; ++i) html += "<b>";
    html += "deep";
    const std::string out = SanitizedHtml(html);
    // How many of the b elements survive is left open; only losing the text would be an error.
    EXPECT_NE(out.find("deep"), std::string::npos);
}

// A browser trims white space around a URL, drops line breaks inside it and ignores the case of
// the scheme. The same reading is needed here, or a link would be judged as something other than
// what a click opens.
TEST(HtmlSanitizer, WebLinksAreReadAsTheBrowserReadsThem) {
    struct Link {
        const char* url;
        bool web;
    };
    const Link links[] = {{"https://a.example/", true}, {"HTTP://A.EXAMPLE/", true},
                          {"  https://a.example/  ", true}, {"ht\ntp://a.example/", true},
                          {"http://", false}, {"javascript:x", false}, {"//a.example/", false},
                          {"ftp://a.example/", false}, {"", false}};
    for (const Link& l : links) {
        SCOPED_TRACE(l.url);
        EXPECT_EQ(render::IsWebLink(l.url), l.web);
    }
}

}  // namespace
