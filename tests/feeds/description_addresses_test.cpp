// Relative addresses inside a description are made absolute, and nothing
// else in its text changes: the scan must not mistake text, comments, scripts
// or other attributes for addresses, nor lose a byte around them.

#include <gtest/gtest.h>

#include <string>

#include "feeds/DescriptionAddresses.h"

namespace {

constexpr const char* kBase = "https://blog.test/2024/05/post.html";

TEST(DescriptionAddresses, RelativeAddressesAreResolvedAndNothingElse) {
    struct Case {
        const char* what;
        const char* html;
        // A srcset list is expected with a comma and a space between candidates, even where the
        // source had a bare comma. In a resolved address a space becomes %20 and a double quote
        // %22, and an ampersand reference stays a single reference instead of being escaped twice.
        const char* expected;
    } const cases[] = {
        {"picture, link, root-relative and protocol-relative",
         "<p><img src=\"a.png\" alt=\"a\"> <a href=\"/about\">x</a> <img src=//cdn.test/c.png>",
         "<p><img src=\"https://blog.test/2024/05/a.png\" alt=\"a\"> <a "
         "href=\"https://blog.test/about\">x</a> <img src=\"https://cdn.test/c.png\">"},
        {"single quotes, spaces around =, upper-case names",
         "<IMG SRC = '../up.png'><A HREF='q?a=1&amp;b=2'>q</A>",
         "<IMG SRC = \"https://blog.test/2024/up.png\"><A "
         "HREF=\"https://blog.test/2024/05/q?a=1&amp;b=2\">q</A>"},
        {"media elements: source, video poster, audio, track, iframe, object",
         "<video poster=\"p.jpg\" src=\"v.mp4\"><source src=\"v.webm\"><track "
         "src=\"s.vtt\"></video><audio src=\"a.mp3\"></audio><iframe src=\"f.html\"></iframe>"
         "<object data=\"o.svg\"></object>",
         "<video poster=\"https://blog.test/2024/05/p.jpg\" "
         "src=\"https://blog.test/2024/05/v.mp4\"><source "
         "src=\"https://blog.test/2024/05/v.webm\"><track "
         "src=\"https://blog.test/2024/05/s.vtt\"></video><audio "
         "src=\"https://blog.test/2024/05/a.mp3\"></audio><iframe "
         "src=\"https://blog.test/2024/05/f.html\"></iframe><object "
         "data=\"https://blog.test/2024/05/o.svg\"></object>"},
        {"srcset: each candidate's address, its descriptor kept",
         "<img srcset=\"s.jpg 1x, /l.jpg 2x,https://x.test/h.jpg 3x\">",
         "<img srcset=\"https://blog.test/2024/05/s.jpg 1x, https://blog.test/l.jpg 2x, "
         "https://x.test/h.jpg 3x\">"},
        {"addresses with a scheme, fragments and empty values stay as written",
         "<a href=\"#top\">t</a><a href=\"mailto:x@y.test\">m</a><img "
         "src=\"data:image/png;base64,AA==\"><a href=\"javascript:void(0)\">j</a><a "
         "href=\"\">e</a><a href=HTTP://X.TEST/y>u</a>",
         "<a href=\"#top\">t</a><a href=\"mailto:x@y.test\">m</a><img "
         "src=\"data:image/png;base64,AA==\"><a href=\"javascript:void(0)\">j</a><a "
         "href=\"\">e</a><a href=HTTP://X.TEST/y>u</a>"},
        {"other attributes and elements are not addresses",
         "<div src=\"d.png\" data-href=\"x\"><img alt=\"src=a.png\" title='href=\"b\"'>"
         "<link href=\"style.css\"></div>",
         "<div src=\"d.png\" data-href=\"x\"><img alt=\"src=a.png\" title='href=\"b\"'>"
         "<link href=\"style.css\"></div>"},
        {"text, comments and scripts that look like tags are left alone",
         "1 < 2 <!-- <img src=\"c.png\"> --> <script>var s='<img src=\"s.png\">';</script>"
         "<style>a{}</style><img src=\"after.png\">",
         "1 < 2 <!-- <img src=\"c.png\"> --> <script>var s='<img src=\"s.png\">';</script>"
         "<style>a{}</style><img src=\"https://blog.test/2024/05/after.png\">"},
        {"a resolved address with quotes and ampersands is written escaped",
         "<a href='say \"hi\"&amp;bye'>q</a>",
         "<a href=\"https://blog.test/2024/05/say%20%22hi%22&amp;bye\">q</a>"},
        {"an unclosed quote ends the scan with the rest kept",
         "<img src=\"a.png\"><a href=\"b.html>never closed",
         "<img src=\"https://blog.test/2024/05/a.png\"><a href=\"b.html>never closed"},
        {"no markup at all", "just text & more", "just text & more"},
    };
    // The checks are not fatal, so one bad row does not hide the others; the trace names the row
    // that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(feeds::ResolveDescriptionAddresses(c.html, kBase), c.expected);
    }
}

// An empty base and a file address both return the text byte for byte: a feed read from disk must
// not have its a.png turned into an address under /home/u.
TEST(DescriptionAddresses, NothingChangesWithoutAWebBase) {
    const std::string html = "<img src=\"a.png\"><a href=\"b.html\">b</a>";
    EXPECT_EQ(feeds::ResolveDescriptionAddresses(html, ""), html);
    EXPECT_EQ(feeds::ResolveDescriptionAddresses(html, "file:///home/u/feed.xml"), html);
}

// The result is a plain address and not html text, so the ampersand reference in one.png comes
// back decoded, unlike in the rewriting test above. No picture with a web address gives an empty
// string.
TEST(DescriptionAddresses, FirstWebImage) {
    struct Case {
        const char* what;
        const char* html;
        // The rows put decoys before the expected picture: c.png inside a comment, then pictures
        // with no src, an empty one, a data address and a script address. In the first row two.png
        // follows the match, so taking the last picture would fail too.
        const char* expected;
    } const cases[] = {
        {"comments and other elements are passed over; references decoded",
         "<p>x</p><!-- <img src=c.png> --><a href=\"l\"><IMG alt=a "
         "SRC='one.png?a=1&amp;b=2'></a><img src=two.png>",
         "https://blog.test/2024/05/one.png?a=1&b=2"},
        {"pictures without a web address are passed over",
         "<img alt=\"none\"><img src=\"\"><img src=\"data:image/gif;base64,R0lGOD\"><img "
         "src=\"javascript:x\"><img src=\"https://cdn.test/x.png\">",
         "https://cdn.test/x.png"},
        {"no pictures", "no pictures <a href=\"x\">x</a>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(feeds::FirstWebImage(c.html, kBase, 2048), c.expected);
    }
}

}  // namespace
