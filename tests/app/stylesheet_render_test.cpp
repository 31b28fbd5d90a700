// The default stylesheets, applied by our transform and shown in the real
// browser pane: tree documents become readable pages, feed pages show the
// feed's own name, dates in local time and descriptions as safe HTML, and
// nothing a document carries (a hostile Href, markup in a title or
// description) turns into a script or a dangerous link.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "browser/PageWaits.h"
#include "render/TreePage.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

const std::string kData = VANTIRO_SOURCE_DATA_DIR;

// What the page shows, read from its DOM after the transform.
struct PageFacts {
    // When this is false the page was never queried and the fields below hold their defaults, so
    // tests assert it first.
    bool loaded = false;
    std::string title;
    std::string csp;                                // content of the CSP meta element in <head>
    // A multimap, because several links may carry the same text. Tests use count() to require
    // exactly one link or none.
    std::multimap<std::string, std::string> links;  // text -> href of every <a>
    std::vector<std::string> plain;                 // texts shown without a link
    std::vector<std::string> descriptions;
    std::vector<std::string> dates;
    // Stays at -1 when the page gave no answer, so a test that expects 0 cannot pass by accident.
    int activeElements = -1;  // script, img, iframe, object, embed, form, base, link
    int nestedItems = -1;
    std::string header;       // text of the page heading block
    // Is -1 when the page has no header element at all, which is different from a header without
    // links.
    int headerLinks = -1;
    double shownHeight = 0;  // the page is on screen, not held hidden
    std::multimap<std::string, std::string> headerLinkTargets;  // text -> href in the heading
    std::vector<std::string> imageSources;                      // src of every <img>
    // The markup of each description, in the same order as the texts in descriptions.
    std::vector<std::string> descriptionHtml;
};

// A value that is missing or not a string, such as the null of an anchor without href, becomes an
// empty string.
std::string Str(const QJsonValue& v) {
    return v.toString().toStdString();
}

// Shows `path` in a real browser pane whose data folder is `dataFolder`.
PageFacts Render(const std::string& path, const std::string& dataFolder, bool remoteImages = true) {
    PageFacts facts;
    testsupport::RecordingModalUi modalUi;
    testsupport::ViewInWindow shown(modalUi);
    // Folder and picture setting are given before the load because both affect the page that comes
    // out of it: the folder decides whether a stylesheet is applied, the setting whether remote
    // pictures stay.
    shown.view->SetDataFolder(QString::fromStdString(dataFolder));
    shown.view->SetShowRemoteImages(remoteImages);
    const QString reported = testsupport::LoadAndWait(*shown.view, QString::fromStdString(path));
    // The load counts only if the address reported is that of the file. A document that is refused
    // still satisfies this, since the explaining page is shown under the same address; tests tell
    // the two apart by title.
    facts.loaded = reported == QUrl::fromLocalFile(QString::fromStdString(path)).toString();
    if (!facts.loaded) return facts;
    QWebEnginePage* page = shown.view->page();

    // Everything is gathered in one script and returned as a single JSON string, so the facts
    // describe one state of the page. getAttribute() gives addresses as written: "page.html" stays
    // relative, where the href property would be resolved to a full address.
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
            plain: text('main .plain'),
            descriptions: text('.desc'),
            descriptionHtml: Array.from(document.querySelectorAll('.desc')).map(e => e.innerHTML),
            images: Array.from(document.querySelectorAll('img')).map(i => i.getAttribute('src')),
            headerLinkTargets: header ? Array.from(header.querySelectorAll('a')).map(a => [a.textContent, a.getAttribute('href')]) : [],
            dates: text('.date'),
            active: document.querySelectorAll('script, img, iframe, object, embed, form, base, link').length,
            nested: document.querySelectorAll('li li, article li').length,
            header: header ? header.textContent : '',
            headerLinks: header ? header.querySelectorAll('a').length : -1,
            shownHeight: document.body ? document.body.getBoundingClientRect().height : 0,
          });
        })()
    )JS";
    const QString json = testsupport::RunScript(page, query).toString();
    // If the script returned nothing usable the object is empty. The strings then come out empty
    // and the counts fall back to -1.
    QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    facts.title = Str(o["title"]);
    facts.csp = Str(o["csp"]);
    // Each entry is a pair of text and href.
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
    facts.shownHeight = o["shownHeight"].toDouble();
    for (const QJsonValue& link : o["headerLinkTargets"].toArray()) {
        facts.headerLinkTargets.emplace(Str(link.toArray()[0]), Str(link.toArray()[1]));
    }
    for (const QJsonValue& v : o["images"].toArray()) facts.imageSources.push_back(Str(v));
    for (const QJsonValue& v : o["descriptionHtml"].toArray()) facts.descriptionHtml.push_back(Str(v));
    return facts;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The title serves as the link's text, by which the test finds it again, so titles must be unique
// within the document.
struct HrefCase {
    const char* title;
    const char* href;  // as written in the XML attribute (entities allowed)
    bool linked;
};

// Relative addresses and http or https in any letter case become links, the rest do not. A colon
// after a slash or a question mark does not start a scheme, so "dir/a:b.html" is relative.
// Browsers drop leading spaces, tabs and line breaks when they read an address, so the split forms
// would still run as script. The tab is written as &#9; because the XML parser turns a literal one
// in an attribute into a space. Browsers also read backslashes as slashes, which makes that form a
// network path.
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

// The XML parser turns the entities into real angle brackets, so the description reaches the
// stylesheet as HTML source. Of it, the paragraph should remain, while the script and the picture
// with its handler should go.
const char kMarkup[] =
    "&lt;p&gt;kept text&lt;/p&gt;&lt;script&gt;window.ran=1&lt;/script&gt;&lt;img src=x onerror=\"window.ran=2\"&gt;";

// Titles, addresses and baseUrl are pasted into attributes unchanged, so callers must pass them
// already escaped, an ampersand as &amp;.
std::string HostileDocument(const std::string& sheet, const std::string& baseUrl) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
                      sheet + "\"?>\n<Tree Type=\"rss\" BaseURL=\"" + baseUrl + "\">\n";
    for (const HrefCase& c : kHrefCases) {
        xml += std::string("  <TreeNode Title=\"") + c.title + "\" Href=\"" + c.href + "\"/>\n";
    }
    // After the address cases come items for the other rules: markup in a title, a dated
    // description, a nested item, and a feed whose Desc carries a headline of its own with an
    // unsafe address and a date that cannot be parsed.
    xml += std::string("  <TreeNode Title=\"&lt;b&gt;bold&lt;/b&gt;\" Href=\"https://example.com/t\"/>\n") +
           "  <TreeNode Title=\"described\" Href=\"https://example.com/d\" Date=\"Mon, 01 Jan 2024 08:00:00 GMT\">"
           "<Desc>" + kMarkup + "</Desc></TreeNode>\n"
           "  <TreeNode Title=\"parent\"><TreeNode Title=\"child\" Href=\"https://example.com/c\"/></TreeNode>\n"
           "  <TreeNode Title=\"newest\" Rss=\"https://example.com/rss\">"
           "<Desc Title=\"headline\" Href=\"javascript:alert(3)\" Date=\"today\"/></TreeNode>\n"
           "</Tree>\n";
    return xml;
}

// Local time for these pages is China's (UTC+8, no daylight saving).
class ChinaTime {
public:
    ChinaTime() {
        // getenv() returns a pointer into the environment that setenv() may invalidate, so the
        // value is copied before it is replaced. The flag tells an unset variable from an empty
        // one, because the two are restored differently.
        const char* tz = std::getenv("TZ");
        m_had = tz != nullptr;
        if (tz) m_tz = tz;
        setenv("TZ", "Asia/Shanghai", 1);
        // Makes the C library read TZ again; without it, a zone already in use could stay in
        // effect.
        tzset();
    }
    ~ChinaTime() {
        if (m_had) {
            setenv("TZ", m_tz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // Read once more, so that tests after this one run in the original zone.
        tzset();
    }

private:
    bool m_had = false;
    std::string m_tz;
};

// Runs each TEST_P below once per stylesheet named at the instantiation. The zone is changed for
// the whole life of the fixture and put back by its destructor.
class Stylesheet : public ::testing::TestWithParam<const char*> {
protected:
    // The stylesheet beside a hostile document in a temporary data folder.
    PageFacts RenderHostile(const std::string& baseUrl) {
        std::string sheet = GetParam();
        // The document names its sheet by bare file name, so the sheet is copied beside it. The
        // same folder is then passed as the data folder, since a sheet outside that is not
        // applied.
        m_dir.Write(sheet, testsupport::ReadFile(kData + "/" + sheet));
        return Render(m_dir.Write("doc.xml", HostileDocument(sheet, baseUrl)), m_dir.Path());
    }
    ChinaTime m_time;
    testsupport::TempDir m_dir;
};

TEST_P(Stylesheet, LinksOnlySafeAddresses) {
    // In the XML the ampersand is an entity; the address the page gets has a plain "&".
    PageFacts page = RenderHostile("https://example.com/feed?a=1&amp;b=2");
    ASSERT_TRUE(page.loaded);
    for (const HrefCase& c : kHrefCases) {
        SCOPED_TRACE(c.title);
        // Exactly one link for an accepted address and none for a refused one. A duplicate would
        // fail as well.
        EXPECT_EQ(page.links.count(c.title), c.linked ? 1u : 0u);
        if (!c.linked) {
            EXPECT_TRUE(Contains(page.plain, c.title)) << "an unsafe address still shows its title";
        }
    }
    EXPECT_EQ(page.links.find("https")->second, "https://example.com/a");
    // The newest-entry summary of a feed item is checked the same way.
    EXPECT_EQ(page.links.count("headline"), 0u);
}

TEST_P(Stylesheet, TitlesStayTextDescriptionsAreMadeSafe) {
    PageFacts page = RenderHostile("https://example.com/feed");
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(page.activeElements, 0);
    // The link's text is the literal characters "<b>bold</b>". Had the title been taken as markup,
    // the text content would be just "bold".
    EXPECT_EQ(page.links.count("<b>bold</b>"), 1u);
    // One description only: the headline's Desc has a title but no text and adds none.
    ASSERT_EQ(page.descriptions.size(), 1u);
    // Exact equality shows that the script went together with its content. If only the tags had
    // been stripped, "window.ran=1" would be left in the text.
    EXPECT_EQ(page.descriptions[0], "kept text");
}

TEST_P(Stylesheet, ForbidsScriptsInTheHead) {
    PageFacts page = RenderHostile("https://example.com/feed");
    ASSERT_TRUE(page.loaded);
    // The expected policy comes from the function that defines it, so a change of policy needs no
    // second copy of the text here.
    EXPECT_EQ(page.csp, render::PageContentSecurityPolicy({}));
}

TEST_P(Stylesheet, ShowsDatesNestedItemsAndTheSource) {
    PageFacts page = RenderHostile("https://example.com/feed?a=1&amp;b=2");
    ASSERT_TRUE(page.loaded);
    // The document says 08:00 GMT, which is 16:00 on the same day at UTC+8.
    EXPECT_TRUE(Contains(page.dates, "2024年1月1日 16:00"));
    EXPECT_TRUE(Contains(page.dates, "today")) << "a date that is no date shows as it stands";
    // The item "child" inside "parent" makes at least one list item within another.
    EXPECT_GE(page.nestedItems, 1);
    EXPECT_EQ(page.links.count("child"), 1u);
    EXPECT_NE(page.header.find("新闻订阅"), std::string::npos);
    // The source address is both shown and linked, with its entity resolved to "&".
    EXPECT_EQ(page.links.count("https://example.com/feed?a=1&b=2"), 1u);
}

TEST_P(Stylesheet, UnsafeSourceIsNotLinked) {
    PageFacts page = RenderHostile("javascript:alert(4)");
    ASSERT_TRUE(page.loaded);
    EXPECT_NE(page.header.find("javascript:alert(4)"), std::string::npos);
    // Zero and not -1, so the heading is there and simply has no link in it.
    EXPECT_EQ(page.headerLinks, 0);
}

INSTANTIATE_TEST_SUITE_P(DefaultData, Stylesheet, ::testing::Values("fav.xsl", "rss.xsl"),
                         [](const auto& info) {
                             // Test names may not contain a dot, so "fav.xsl" becomes "fav". The
                             // first three letters must differ between the sheets, because names
                             // have to be unique.
                             return std::string(info.param).substr(0, 3);
                         });

TEST(DefaultData, StartPageRendersEveryFavouriteAsALink) {
    // The default document is shown from its own folder, with the sheet that lies beside it there.
    PageFacts page = Render(kData + "/fav/hot.xml", kData);
    ASSERT_TRUE(page.loaded);
    // A page that was transformed but kept hidden, or came out empty, would have little or no
    // height.
    EXPECT_GT(page.shownHeight, 100);
    EXPECT_EQ(page.title, "常用网站");
    EXPECT_EQ(page.links.count("百度"), 1u);
    EXPECT_EQ(page.links.find("百度")->second, "https://www.baidu.com/");
    EXPECT_GE(page.links.size(), 5u);
    // No title without a link means that every favourite has an address the sheet accepts.
    EXPECT_TRUE(page.plain.empty());
    EXPECT_FALSE(page.descriptions.empty());
}

TEST(DefaultData, IndexRendersItsCategoriesAndFeeds) {
    PageFacts page = Render(kData + "/index.xml", kData);
    ASSERT_TRUE(page.loaded);
    // A category has no Href of its own, so its title appears as plain text.
    EXPECT_TRUE(Contains(page.plain, "新闻订阅"));
    EXPECT_TRUE(Contains(page.plain, "BBC 中文网"));  // a feed item has no Href of its own
    // The feeds and favourites under the categories are list items inside list items, which the
    // page query counts.
    EXPECT_GE(page.nestedItems, 10);
    EXPECT_EQ(page.activeElements, 0);
}

// A converted feed as the converter writes it now (the channel's own name,
// site and update time on the root, notes on repair and left-out entries)
// and as older copies have it (none of those).
struct FeedHeaderCase {
    const char* name;
    // Pasted as it stands into the Tree element, so it must be valid XML attributes or empty.
    const char* rootAttributes;
    std::vector<std::string> headerShows;
    // Texts that must be missing, such as the repair and omission notes when nothing was repaired
    // or left out.
    std::vector<std::string> headerLacks;
    const char* siteLink;  // empty: the name is not a link
};

TEST(FeedPage, HeaderShowsTheFeedsOwnNameSiteAndState) {
    // Has to stand before the first page is rendered: 10:30 at +0000 is expected as 18:30.
    ChinaTime time;
    // The feed below has two items, hence "共 2 条". Omitted="120" adds the note on 120 more. The
    // copy with no attributes falls back to the general heading "新闻订阅", and a javascript: site
    // leaves the name without a link.
    const FeedHeaderCase cases[] = {
        {"new copy", "Title=\"少数派\" Href=\"https://sspai.com/\" Updated=\"Tue, 02 Jan 2024 10:30:00 +0000\"",
         {"少数派", "共 2 条", "更新于 2024年1月2日 18:30"}, {"修复", "没有收录"}, "https://sspai.com/"},
        {"repaired, entries left out", "Title=\"Big\" Href=\"https://big.example/\" Repaired=\"1\" Omitted=\"120\"",
         {"Big", "已尽量修复", "另有 120 条"}, {}, "https://big.example/"},
        {"site that is no web address", "Title=\"T\" Href=\"javascript:alert(1)\"", {"T"}, {}, ""},
        {"old copy", "", {"新闻订阅", "共 2 条", "更新于"}, {"修复", "没有收录"}, ""},
    };
    for (const FeedHeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        dir.Write("rss.xsl", testsupport::ReadFile(kData + "/rss.xsl"));
        const std::string doc = dir.Write(
            "feed.xml", std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" "
                                    "href=\"rss.xsl\" ?><Tree Type=\"rss\" BaseURL=\"https://sspai.com/feed\" ") +
                            c.rootAttributes +
                            "><TreeNode Title=\"一\" Href=\"https://sspai.com/post/1\"/>"
                            "<TreeNode Title=\"二\" Href=\"https://sspai.com/post/2\"/></Tree>");
        const PageFacts page = Render(doc, dir.Path());
        ASSERT_TRUE(page.loaded);
        for (const std::string& text : c.headerShows) {
            EXPECT_NE(page.header.find(text), std::string::npos) << text << " in " << page.header;
        }
        for (const std::string& text : c.headerLacks) {
            EXPECT_EQ(page.header.find(text), std::string::npos) << text << " in " << page.header;
        }
        // The page title is the feed's name, so the name's link is looked up by that text. A link
        // to the source address in the same heading has another text and does not disturb the
        // search.
        const auto site = page.headerLinkTargets.find(page.title);
        // Tests the first character: an empty string means that the name must not be a link.
        if (*c.siteLink) {
            ASSERT_NE(site, page.headerLinkTargets.end()) << page.title;
            EXPECT_EQ(site->second, c.siteLink);
        } else {
            EXPECT_EQ(site, page.headerLinkTargets.end());
        }
        EXPECT_EQ(page.links.count("一"), 1u);
    }
}

// Builds one feed with an item per description, titled e0, e1 and so on. Order is kept, so the
// n-th description on the page belongs to the n-th one passed in.
std::string FeedWithDescriptions(const std::vector<std::string>& descriptions) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" href=\"rss.xsl\" ?>"
        "<Tree Type=\"rss\" BaseURL=\"https://example.com/feed\">";
    int n = 0;
    for (const std::string& d : descriptions) {
        std::string escaped;
        // Escaping makes the parsed Desc equal the input again. "&nbsp;" must become "&amp;nbsp;",
        // because XML does not know that entity. Going character by character means an ampersand
        // just added is not escaped a second time, and UTF-8 text passes unchanged because none of
        // its multi-byte sequences contain these three characters.
        for (char c : d) {
            if (c == '<') {
                escaped += "&lt;";
            } else if (c == '&') {
                escaped += "&amp;";
            } else if (c == '>') {
                escaped += "&gt;";
            } else {
                escaped += c;
            }
        }
        xml += "<TreeNode Title=\"e" + std::to_string(n++) + "\" Href=\"https://example.com/\"><Desc>" + escaped +
               "</Desc></TreeNode>";
    }
    return xml + "</Tree>";
}

TEST(FeedPage, DescriptionsKeepTheirTextParagraphsAndPictures) {
    struct Case {
        const char* name;
        std::string description;
        const char* text;       // the description's text as shown
        const char* innerHtml;  // a piece of its markup; empty: not checked
    };
    // An inline picture, so showing it needs no network.
    const std::string picture = "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=";
    // In HTML a "<" followed by a space starts no tag, so the first case must survive whole. In
    // the second, the entity is still an entity after XML parsing and is resolved only when the
    // description is read as HTML. The no-break space comes back as its two UTF-8 bytes, C2 A0.
    // Paragraph texts run together because text content ignores block boundaries.
    const Case cases[] = {
        {"angle brackets as text", "a < b and c > d the result holds", "a < b and c > d the result holds", ""},
        {"escaped brackets", "a &lt; b and c &gt; d", "a < b and c > d", ""},
        {"no-break space", "one&nbsp;two", "one\xC2\xA0two", ""},
        {"paragraphs", "<p>first</p><p>second</p>", "firstsecond", "<p>first</p><p>second</p>"},
        {"pictures", "<p>see <img src=\"" + picture + "\" alt=\"dot\"></p>", "see ", "<img src=\"data:image/gif"},
        {"links", "<p><a href=\"https://example.com/more\">more</a></p>", "more",
         "<a href=\"https://example.com/more\""},
        {"a real regex-breaker", testsupport::ReadFile(std::string(VANTIRO_TEST_FIXTURES) +
                                                       "/descriptions/regex-crazy.html"),
         "", "<h1>Did The Javascript Execute?</h1>"},
    };
    testsupport::TempDir dir;
    dir.Write("rss.xsl", testsupport::ReadFile(kData + "/rss.xsl"));
    std::vector<std::string> descriptions;
    for (const Case& c : cases) descriptions.push_back(c.description);
    const PageFacts page = Render(dir.Write("feed.xml", FeedWithDescriptions(descriptions)), dir.Path());
    ASSERT_TRUE(page.loaded);
    // Stops the test before the loop below indexes by case. A description that vanished would
    // otherwise shift the later ones onto the wrong cases.
    ASSERT_EQ(page.descriptions.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // An empty expectation skips the comparison, here and for the markup. The two searches
        // after them run for each case.
        if (*cases[i].text) {
            EXPECT_EQ(page.descriptions[i], cases[i].text);
        }
        if (*cases[i].innerHtml) {
            EXPECT_NE(page.descriptionHtml[i].find(cases[i].innerHtml), std::string::npos) << page.descriptionHtml[i];
        }
        EXPECT_EQ(page.descriptionHtml[i].find("<script"), std::string::npos) << page.descriptionHtml[i];
        EXPECT_EQ(page.descriptionHtml[i].find("onmouseover"), std::string::npos);
    }
    // The page query counts img among the active elements, so the inline picture of the "pictures"
    // case accounts for the one.
    EXPECT_EQ(page.activeElements, 1) << "the one picture, nothing else";
}

TEST(FeedPage, RemotePicturesCanBeTurnedOff) {
    testsupport::TempDir dir;
    dir.Write("rss.xsl", testsupport::ReadFile(kData + "/rss.xsl"));
    const std::string doc = dir.Write(
        "feed.xml", FeedWithDescriptions({"<img src=\"http://127.0.0.1:9/a.png\" alt=\"chart\"> text"}));
    // The same document is shown twice with only the setting changed, so any difference comes from
    // it.
    PageFacts on = Render(doc, dir.Path(), true);
    ASSERT_TRUE(on.loaded);
    EXPECT_EQ(on.imageSources, std::vector<std::string>{"http://127.0.0.1:9/a.png"});
    PageFacts off = Render(doc, dir.Path(), false);
    ASSERT_TRUE(off.loaded);
    EXPECT_TRUE(off.imageSources.empty());
    ASSERT_EQ(off.descriptions.size(), 1u);
    // The picture's alternative text takes its place: "chart" followed by the " text" that was
    // already there.
    EXPECT_EQ(off.descriptions[0], "chart text");
    // The policy is narrowed too, so plain http is not merely absent from the markup but not
    // permitted by the page. The search does not match "https:", where an "s" stands before the
    // colon.
    EXPECT_EQ(off.csp.find("http:"), std::string::npos);
}

TEST(FeedPage, AUsersOwnStylesheetBesideTheDocumentStillWorks) {
    testsupport::TempDir dir;
    // A small sheet whose output is easy to recognise: a title of its own and the number of items,
    // which is 2 for the document below. Neither could come from the default sheets.
    dir.Write("mine.xsl",
              "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
              "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"html\"/>"
              "<xsl:template match=\"/\"><html><head><title>我的样式</title></head><body><header>"
              "<xsl:value-of select=\"count(//TreeNode)\"/></header></body></html></xsl:template>"
              "</xsl:stylesheet>");
    const std::string doc = dir.Write(
        "mine.xml", "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"mine.xsl\"?>"
                    "<Tree><TreeNode Title=\"a\"/><TreeNode Title=\"b\"/></Tree>");
    PageFacts page = Render(doc, dir.Path());
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(page.title, "我的样式");
    EXPECT_EQ(page.header, "2");

    // The same document shown with another data folder: its stylesheet is
    // not the program's, and the page says why instead of applying it.
    testsupport::TempDir other;
    page = Render(doc, other.Path());
    // The explaining page is shown under the document's address, so the load itself still counts
    // as successful and only the title tells.
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(page.title, "无法显示此文档");
}

TEST(FeedPage, TheUsersOwnDescriptionsStayTextThoseFromTheWebAreHtml) {
    struct Case {
        const char* type;
        const char* shown;
    };
    // Typed into the properties dialog, or sent by a remote directory.
    const char description[] = "a&lt;b and c&gt;d &lt;i&gt;x&lt;/i&gt;";
    // Once parsed as XML, the description reads "a<b and c>d <i>x</i>". The first two types show
    // these characters as they are; for the last they are markup and vanish from the text.
    const Case cases[] = {
        {"fav", "a<b and c>d <i>x</i>"},
        {"hot", "a<b and c>d <i>x</i>"},
        {"url", "ad x"},  // read as HTML: "<b and c>" is a tag
    };
    // The root's Type is the one thing that changes between the documents, so it alone decides how
    // the description is read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        testsupport::TempDir dir;
        dir.Write("fav.xsl", testsupport::ReadFile(kData + "/fav.xsl"));
        const std::string doc = dir.Write(
            "doc.xml", std::string("<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\"?>"
                                   "<Tree Type=\"") + c.type + "\"><TreeNode Title=\"t\"><Desc>" + description +
                           "</Desc></TreeNode></Tree>");
        const PageFacts page = Render(doc, dir.Path());
        ASSERT_TRUE(page.loaded);
        // Guards the access to the first description on the next line.
        ASSERT_EQ(page.descriptions.size(), 1u);
        EXPECT_EQ(page.descriptions[0], c.shown);
        EXPECT_EQ(page.activeElements, 0);
    }
}

}  // namespace
