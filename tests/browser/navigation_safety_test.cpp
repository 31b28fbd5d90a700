// Which locations tree content may open, and how a location becomes the URL
// the pane loads.

#include <gtest/gtest.h>

#include <QDir>

#include "browser/NavigationSafety.h"
#include "support/TempDir.h"

namespace {

using browser::IsTreeSafeLocation;
using browser::LocationToUrl;
using browser::SchemeOf;

// Feeds fixed strings to three functions and compares the answers: a yes or no for safety, a
// scheme name, and a URL checked against one that Qt builds from the same text. The first two
// tests are tables whose rows are checked independently, so one failing row doesn't hide the rest.
// The last test also needs a real file and a changed working directory, which it restores itself.
struct SafetyCase {
    const char* name;
    QString location;
    bool safe;
};

// Acceptance works by listing what is allowed: http, https, file and text with no scheme pass, and
// an unfamiliar scheme such as steam fails like javascript does.
TEST(NavigationSafety, TreeLocationsAreHeldToWebAndFile) {
    const SafetyCase cases[] = {
        {"http", "http://127.0.0.1/page", true},
        {"https upper case", "HTTPS://127.0.0.1/", true},
        {"file url", "file:///tmp/x.xml", true},
        {"absolute path", "/tmp/fav/hot.xml", true},
        {"path with space and Chinese", "/tmp/我的 收藏/hot.xml", true},
        {"bare host", "127.0.0.1/feed", true},
        {"javascript", "javascript:alert(1)", false},
        {"javascript upper case", "JavaScript:alert(1)", false},
        {"javascript after spaces", "  javascript:alert(1)", false},
        {"javascript after control characters", QStringLiteral("\x01\x02javascript:alert(1)"), false},
        {"javascript split by a tab", "java\tscript:alert(1)", false},
        {"javascript split by a line feed", "java\nscript:alert(1)", false},
        {"vbscript", "vbscript:msgbox(1)", false},
        {"data", "data:text/html,<script>alert(1)</script>", false},
        {"mailto", "mailto:someone@127.0.0.1", false},
        {"ftp", "ftp://127.0.0.1/", false},
        {"another program's scheme", "steam://run/1", false},
        {"view-source", "view-source:http://127.0.0.1/", false},
        {"about", "about:blank", false},
    };
    for (const SafetyCase& c : cases) {
        EXPECT_EQ(IsTreeSafeLocation(c.location), c.safe) << c.name;
    }
}

// Leading blanks and control characters go, a tab inside is dropped and letters become lower case,
// so " \t JAVA\tSCRIPT:x" gives "javascript". Empty text means no scheme.
TEST(NavigationSafety, SchemeIsReadAsTheEngineReadsIt) {
    const std::pair<QString, QString> cases[] = {
        {"http://a/", "http"},
        {" \t JAVA\tSCRIPT:x", "javascript"},
        {"/usr/share/doc", ""},
        {"relative/file.xml", ""},
        {"1abc:x", ""},             // a scheme starts with a letter
        {"a b:c", ""},              // and holds no space
        {"x-y.z+w:rest", "x-y.z+w"},
        {"", ""},
    };
    for (const auto& [location, scheme] : cases) {
        EXPECT_EQ(SchemeOf(location), scheme) << location.toStdString();
    }
}

TEST(NavigationSafety, LocationsBecomeUrls) {
    testsupport::TempDir dir;
    dir.Write("here.xml", "<Tree/>");
    // The working directory belongs to the whole process, so the old one is kept for tests that
    // run later.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.Path()));

    EXPECT_EQ(LocationToUrl("/tmp/a b/中文.xml"), QUrl::fromLocalFile("/tmp/a b/中文.xml"));
    EXPECT_EQ(LocationToUrl("http://127.0.0.1:8080/x?y=1"), QUrl("http://127.0.0.1:8080/x?y=1"));
    EXPECT_EQ(LocationToUrl("file:///tmp/x.xml"), QUrl("file:///tmp/x.xml"));
    // A name of a file in the working directory (the program directory) is that file.
    EXPECT_EQ(LocationToUrl("here.xml"),
              QUrl::fromLocalFile(QString::fromStdString(dir.File("here.xml"))));
    // A bare host is a web address, as in any address box.
    EXPECT_EQ(LocationToUrl("127.0.0.1:8080/x").scheme(), QStringLiteral("http"));
    EXPECT_TRUE(LocationToUrl("").isEmpty());
    EXPECT_TRUE(LocationToUrl("   ").isEmpty());

    // The checks above are EXPECTs, so a failed one still reaches this line.
    QDir::setCurrent(previous);
}

}  // namespace
