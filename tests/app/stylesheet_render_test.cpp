// The default stylesheets rendered by the real browser engine: tree documents
// become readable pages, and nothing a document carries (a hostile Href, markup
// in a title or description) turns into a script or a dangerous link.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <filesystem>
#include <map>
#include <string>

#include "support/TempDir.h"

namespace {

const std::string kData = VANTIRO_SOURCE_DATA_DIR;

// What the page shows, read from its DOM after the transform.
struct PageFacts {
    bool loaded = false;
    std::string title;
    std::string csp;                                // content of the CSP meta element in <head>
    std::multimap<std::string, std::string> links;  // text -> href of every <a>
    std::vector<std::string> plain;                 // texts shown without a link
    std::vector<std::string> descriptions;
    std::vector<std::string> dates;
    int activeElements = -1;  // script, img, iframe, object, embed, form, base, link
    int nestedItems = -1;
    std::string header;       // text of the page heading block
    int headerLinks = -1;
};

std::string Str(const QJsonValue& v) {
    return v.toString().toStdString();
}

PageFacts Render(const std::string& path) {
    PageFacts facts;
    QWebEnginePage page(QWebEngineProfile::defaultProfile());
    // As the browser pane shows a local tree document: its stylesheet is a
    // local file too. Script on, the worst case for what the page may carry.
    page.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    page.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);

    QEventLoop loop;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        facts.loaded = ok;
        loop.quit();
    });
    // A backstop against a hang, not a measurement.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    page.load(QUrl::fromLocalFile(QString::fromStdString(path)));
    loop.exec();
    if (!facts.loaded) {
        return facts;
    }

    const QString query = R"JS(
        (() => {
          const text = (sel) => Array.from(document.querySelectorAll(sel)).map(e => e.textContent);
          const meta = document.head &&
              document.head.querySelector('meta[http-equiv="Content-Security-Policy"]');
          const header = document.querySelector('header');
          return JSON.stringify({
            title: document.title,
            csp: meta ? meta.getAttribute('content') : '',
            links: Array.from(document.querySelectorAll('a')).map(a => [a.textContent, a.getAttribute('href')]),
            plain: text('.plain'),
            descriptions: text('.desc'),
            dates: text('.date'),
            active: document.querySelectorAll('script, img, iframe, object, embed, form, base, link').length,
            nested: document.querySelectorAll('li li').length,
            header: header ? header.textContent : '',
            headerLinks: header ? header.querySelectorAll('a').length : -1,
          });
        })()
    )JS";
    QString json;
    QEventLoop evalLoop;
    page.runJavaScript(query, QWebEngineScript::ApplicationWorld, [&](const QVariant& result) {
        json = result.toString();
        evalLoop.quit();
    });
    QTimer::singleShot(60000, &evalLoop, &QEventLoop::quit);
    evalLoop.exec();

    QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    facts.title = Str(o["title"]);
    facts.csp = Str(o["csp"]);
    for (const QJsonValue& link : o["links"].toArray()) {
        facts.links.emplace(Str(link.toArray()[0]), Str(link.toArray()[1]));
    }
    for (const QJsonValue& v : o["plain"].toArray()) facts.plain.push_back(Str(v));
    for (const QJsonValue& v : o["descriptions"].toArray()) facts.descriptions.push_back(Str(v));
    for (const QJsonValue& v : o["dates"].toArray()) facts.dates.push_back(Str(v));
    facts.activeElements = o["active"].toInt(-1);
    facts.nestedItems = o["nested"].toInt(-1);
    facts.header = Str(o["header"]);
    facts.headerLinks = o["headerLinks"].toInt(-1);
    return facts;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

struct HrefCase {
    const char* title;
    const char* href;  // as written in the XML attribute (entities allowed)
    bool linked;
};

const HrefCase kHrefCases[] = {
    {"https", "https://example.com/a", true},
    {"http upper case", "HTTP://EXAMPLE.COM/b", true},
    {"relative file", "page.html", true},
    {"relative with a later colon", "dir/a:b.html", true},
    {"query with a colon", "?q=a:b", true},
    {"javascript", "javascript:alert(1)", false},
    {"javascript mixed case", "JaVaScRiPt:alert(1)", false},
    {"javascript after spaces", "   javascript:alert(1)", false},
    {"javascript split by a tab", "java&#9;script:alert(1)", false},
    {"javascript split by a line break", "java&#10;script:alert(1)", false},
    {"vbscript", "vbscript:msgbox(1)", false},
    {"data", "data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;", false},
    {"file", "file:///etc/passwd", false},
    {"network path", "//evil.example/x", false},
    {"backslash network path", "\\\\evil.example\\x", false},
    {"mailto", "mailto:someone@example.com", false},
};

const char kMarkup[] = "&lt;script&gt;window.ran=1&lt;/script&gt;&lt;img src=x onerror=\"window.ran=2\"&gt;";

std::string HostileDocument(const std::string& sheet, const std::string& baseUrl) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
                      sheet + "\"?>\n<Tree Type=\"rss\" BaseURL=\"" + baseUrl + "\">\n";
    for (const HrefCase& c : kHrefCases) {
        xml += std::string("  <TreeNode Title=\"") + c.title + "\" Href=\"" + c.href + "\"/>\n";
    }
    xml += std::string("  <TreeNode Title=\"&lt;b&gt;bold&lt;/b&gt;\" Href=\"https://example.com/t\"/>\n") +
           "  <TreeNode Title=\"described\" Href=\"https://example.com/d\" Date=\"Mon, 01 Jan 2024 08:00:00 GMT\">"
           "<Desc>" + kMarkup + "</Desc></TreeNode>\n"
           "  <TreeNode Title=\"parent\"><TreeNode Title=\"child\" Href=\"https://example.com/c\"/></TreeNode>\n"
           "  <TreeNode Title=\"newest\" Rss=\"https://example.com/rss\">"
           "<Desc Title=\"headline\" Href=\"javascript:alert(3)\" Date=\"today\"/></TreeNode>\n"
           "</Tree>\n";
    return xml;
}

class Stylesheet : public ::testing::TestWithParam<const char*> {
protected:
    // The stylesheet beside a hostile document in a temporary folder.
    PageFacts RenderHostile(const std::string& baseUrl) {
        std::string sheet = GetParam();
        m_dir.Write(sheet, testsupport::ReadFile(kData + "/" + sheet));
        return Render(m_dir.Write("doc.xml", HostileDocument(sheet, baseUrl)));
    }
    testsupport::TempDir m_dir;
};

TEST_P(Stylesheet, LinksOnlySafeAddresses) {
    PageFacts page = RenderHostile("https://example.com/feed?a=1&amp;b=2");
    ASSERT_TRUE(page.loaded);
    for (const HrefCase& c : kHrefCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(page.links.count(c.title), c.linked ? 1u : 0u);
        if (!c.linked) {
            EXPECT_TRUE(Contains(page.plain, c.title)) << "an unsafe address still shows its title";
        }
    }
    EXPECT_EQ(page.links.find("https")->second, "https://example.com/a");
    // The newest-entry summary of a feed item is checked the same way.
    EXPECT_EQ(page.links.count("headline"), 0u);
}

TEST_P(Stylesheet, DocumentMarkupStaysText) {
    PageFacts page = RenderHostile("https://example.com/feed");
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(page.activeElements, 0);
    EXPECT_EQ(page.links.count("<b>bold</b>"), 1u);
    ASSERT_EQ(page.descriptions.size(), 1u);
    // fav.xsl shows the description as it is, rss.xsl drops the tags; either
    // way it is text.
    EXPECT_NE(page.descriptions[0].find("window.ran=1"), std::string::npos);
}

TEST_P(Stylesheet, ForbidsScriptsInTheHead) {
    PageFacts page = RenderHostile("https://example.com/feed");
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(page.csp, "default-src 'none'; style-src 'unsafe-inline'; img-src http: https: data:");
}

TEST_P(Stylesheet, ShowsDatesNestedItemsAndTheSource) {
    PageFacts page = RenderHostile("https://example.com/feed?a=1&amp;b=2");
    ASSERT_TRUE(page.loaded);
    EXPECT_TRUE(Contains(page.dates, "Mon, 01 Jan 2024 08:00:00 GMT"));
    EXPECT_GE(page.nestedItems, 1);
    EXPECT_EQ(page.links.count("child"), 1u);
    EXPECT_NE(page.header.find("新闻订阅"), std::string::npos);
    EXPECT_EQ(page.links.count("https://example.com/feed?a=1&b=2"), 1u);
}

TEST_P(Stylesheet, UnsafeSourceIsNotLinked) {
    PageFacts page = RenderHostile("javascript:alert(4)");
    ASSERT_TRUE(page.loaded);
    EXPECT_NE(page.header.find("javascript:alert(4)"), std::string::npos);
    EXPECT_EQ(page.headerLinks, 0);
}

INSTANTIATE_TEST_SUITE_P(DefaultData, Stylesheet, ::testing::Values("fav.xsl", "rss.xsl"),
                         [](const auto& info) {
                             return std::string(info.param).substr(0, 3);
                         });

TEST(DefaultData, StartPageRendersEveryFavouriteAsALink) {
    PageFacts page = Render(kData + "/fav/hot.xml");
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(page.title, "常用网站");
    EXPECT_EQ(page.links.count("百度"), 1u);
    EXPECT_EQ(page.links.find("百度")->second, "https://www.baidu.com/");
    EXPECT_GE(page.links.size(), 5u);
    EXPECT_TRUE(page.plain.empty());
    EXPECT_FALSE(page.descriptions.empty());
}

TEST(DefaultData, IndexRendersItsCategoriesAndFeeds) {
    PageFacts page = Render(kData + "/index.xml");
    ASSERT_TRUE(page.loaded);
    EXPECT_TRUE(Contains(page.plain, "新闻订阅"));
    EXPECT_TRUE(Contains(page.plain, "BBC 中文网"));  // a feed item has no Href of its own
    EXPECT_GE(page.nestedItems, 10);
    EXPECT_EQ(page.activeElements, 0);
}

}  // namespace
