// The location rules every part of the program shares: web and file URLs,
// and NodeSrc values that stand on their own.

#include <gtest/gtest.h>

#include "treedoc/Locations.h"

using namespace treedoc;

namespace {

// Each row feeds three checks at once, so a form cannot be classed one way by one function and
// another way by the next. The web rows are all absolute too, but not the reverse: ftp URLs and
// drive paths are absolute without being web.
struct LocationCase {
    const char* location;
    bool web;
    bool absoluteNodeSrc;
    const char* path;  // what WithoutFileScheme gives
};

TEST(Locations, EachFormIsToldApartOneWay) {
    // The rows pin where the colon may stand: after one to four characters (C, ftp, file) the
    // value is absolute, after none or six it is not. Of the two five-letter forms, https: passes
    // and httpx: fails. Characters count, not bytes: 中文 is six bytes in UTF-8 but passes as two
    // characters.
    const LocationCase cases[] = {
        {"http://a.test/x.xml", true, true, "http://a.test/x.xml"},
        {"HTTPS://a.test/x.xml", true, true, "HTTPS://a.test/x.xml"},
        {"Https://a.test/", true, true, "Https://a.test/"},
        {"https:x.xml", false, true, "https:x.xml"},
        {"http:x.xml", false, true, "http:x.xml"},
        {" http://a.test/", false, false, " http://a.test/"},
        {"httpx://a.test/", false, false, "httpx://a.test/"},
        {"http:/", false, true, "http:/"},
        {"file:///d/a.xml", false, true, "/d/a.xml"},
        {"file://host/a.xml", false, true, "file://host/a.xml"},
        {"file://", false, true, "file://"},
        {"FILE:///d/a.xml", false, true, "FILE:///d/a.xml"},
        {"C:\\data\\x.xml", false, true, "C:\\data\\x.xml"},
        {"c:/data/x.xml", false, true, "c:/data/x.xml"},
        {"ftp://a.test/x.xml", false, true, "ftp://a.test/x.xml"},
        {"中文:x.xml", false, true, "中文:x.xml"},
        {"中文中文中文:x.xml", false, false, "中文中文中文:x.xml"},
        {":x.xml", false, false, ":x.xml"},
        {"/fav/a.xml", false, false, "/fav/a.xml"},
        {"sub/b.xml", false, false, "sub/b.xml"},
        {"", false, false, ""},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(IsWebUrl(c.location), c.web);
        EXPECT_EQ(IsAbsoluteNodeSrc(c.location), c.absoluteNodeSrc);
        EXPECT_EQ(WithoutFileScheme(c.location), c.path);
    }
}

TEST(Locations, FileUrlsNameAbsolutePathsOnly) {
    EXPECT_EQ(PathOfFileUrl("file:///home/u/数据 1/a.xml"), "/home/u/数据 1/a.xml");
    EXPECT_EQ(PathOfFileUrl("file:///"), "/");
    // An empty result means no absolute path, though IsFileUrl accepts this same text, so that
    // check alone does not promise a usable path.
    EXPECT_EQ(PathOfFileUrl("file://relative.xml"), "");
    EXPECT_EQ(PathOfFileUrl("/plain/path.xml"), "");
    EXPECT_TRUE(IsFileUrl("file://relative.xml"));
    EXPECT_FALSE(IsFileUrl("file:/one-slash.xml"));
    // Spaces stay as they are, with no percent-encoding in either direction.
    EXPECT_EQ(FileUrlOfPath("/a/b c.xml"), "file:///a/b c.xml");
    EXPECT_EQ(PathOfFileUrl(FileUrlOfPath("/a/b.xml")), "/a/b.xml");
}

TEST(Locations, PrefixIgnoresLetterCaseOfTheTextOnly) {
    EXPECT_TRUE(StartsWithNoCase("HtTp://x", "http://"));
    EXPECT_TRUE(StartsWithNoCase("abc", ""));
    // A text shorter than the prefix is no match, even when all of it agrees.
    EXPECT_FALSE(StartsWithNoCase("htt", "http"));
    // Bytes of multibyte characters are never folded into ASCII letters.
    EXPECT_FALSE(StartsWithNoCase("\xC3\x88ttp://", "http://"));
}

}  // namespace
