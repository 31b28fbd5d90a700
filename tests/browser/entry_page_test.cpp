// A feed copy that keeps whole entries, shown through the shipped feed
// stylesheet in a real browser pane against a loopback server: players for
// enclosures the engine plays (that really load from the web when started)
// unless remote pictures are off, download links with sizes, the entry's
// picture under the remote pictures setting, the byline and the categories; an older copy shows as
// it did; hostile values in the new fields come to nothing; and a title-less entry is named by the
// start of its text in the tree and on the page alike.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebEnginePage>
#include <string>
#include <vector>

#include "browser/CQuorinView.h"
#include "browser/PageWaits.h"
#include "browser/TreePageFixture.h"
#include "browser/WindowWithFeeds.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;

const char kGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
    "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
    "\x00\x00\x02\x02D\x01\x00;";

std::string Gif() { return std::string(kGif, sizeof kGif - 1); }

// Half a second of silence as an 8 kHz, 8-bit mono WAV file.
std::string Wav() {
    const auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const uint32_t samples = 4000;
    return "RIFF" + le(36 + samples, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(samples, 4) +
           std::string(samples, '\x80');
}

// Writes a copy of the feed document format holding `entries` (TreeNode
// elements as written), with the shipped feed stylesheet beside it.
std::string WriteCopy(const TempDir& dir, const std::string& entries) {
    dir.Write("rss.xsl", ReadFile(std::string(VANTIRO_SOURCE_DATA_DIR) + "/rss.xsl"));
    return dir.Write(
        "copy.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" "
        "href=\"rss.xsl\" ?><Tree Type=\"rss\" Title=\"播客\" BaseURL=\"http://127.0.0.1/feed\">" +
            entries + "</Tree>");
}

// The page shown in a real pane, and the facts its DOM holds, as JSON.
class EntryPage : public ::testing::Test {
protected:
    void Show(const std::string& path, bool remoteImages = true) {
        shown.view->SetDataFolder(QString::fromStdString(dir.Path()));
        shown.view->SetShowRemoteImages(remoteImages);
        ASSERT_EQ(LoadAndWait(*shown.view, QString::fromStdString(path)),
                  QUrl::fromLocalFile(QString::fromStdString(path)).toString());
    }

    QJsonObject Facts() {
        static const QString kScript = QStringLiteral(R"((() => {
            const all = (sel, f) => Array.from(document.querySelectorAll(sel)).map(f);
            return JSON.stringify({
              headings: all('.entry h2', e => e.textContent),
              headingLinks: all('.entry h2 a', e => e.getAttribute('href')),
              audio: all('audio', e => ({src: e.querySelector('source') ? e.querySelector('source').getAttribute('src') : '',
                                         type: e.querySelector('source') ? e.querySelector('source').getAttribute('type') : '',
                                         controls: e.controls, autoplay: e.autoplay, preload: e.preload})),
              video: all('video', e => ({src: e.querySelector('source') ? e.querySelector('source').getAttribute('src') : '',
                                         controls: e.controls, autoplay: e.autoplay})),
              downloads: all('a.download', e => ({href: e.getAttribute('href'), text: e.textContent})),
              covers: all('img.cover', e => e.getAttribute('src')),
              coverLinks: all('a.cover-link', e => e.getAttribute('href')),
              bylines: all('.byline', e => e.textContent),
              terms: all('.terms li', e => e.textContent),
              descriptions: all('.desc', e => e.textContent),
              images: document.images.length,
              active: document.querySelectorAll('script, iframe, object, embed, [autoplay], .byline *, .terms li *').length,
              links: all('a[href]', e => e.getAttribute('href')),
              ran: document.documentElement.getAttribute('data-ran') || ''
            });
          })())");
        return QJsonDocument::fromJson(RunScript(shown.view->page(), kScript).toString().toUtf8())
            .object();
    }

    static std::vector<std::string> Strings(const QJsonValue& v) {
        std::vector<std::string> out;
        for (const QJsonValue& item : v.toArray()) out.push_back(item.toString().toStdString());
        return out;
    }

    LocalHttpServer server;
    TempDir dir;
    RecordingModalUi modalUi;
    ViewInWindow shown{modalUi};
};

std::string WholeEntry(const LocalHttpServer& server) {
    return "<TreeNode Title=\"第一集\" Href=\"" + server.Url("/episode/1") +
           "\" Date=\"2027-01-02T08:00:00Z\" Author=\"张三, Li Si\" Image=\"" +
           server.Url("/cover.gif") + "\"><Desc>&lt;p&gt;节目正文 &lt;img id=\"inline\" src=\"" +
           server.Url("/inline.gif") +
           "\" alt=\"插图\"&gt;&lt;/p&gt;</Desc><Desc>短的摘要</Desc>"
           "<Enclosure Href=\"" +
           server.Url("/episode.mp3") +
           "\" Type=\"audio/mpeg\" Length=\"40123456\"/>"
           "<Enclosure Href=\"" +
           server.Url("/clip.webm") +
           "\" Type=\"video/webm\"/>"
           "<Enclosure Href=\"" +
           server.Url("/notes.pdf") +
           "\" Type=\"application/pdf\" Length=\"2048\"/>"
           "<Category Term=\"播客\"/><Category Term=\"科技\"/></TreeNode>";
}

TEST_F(EntryPage, AWholeEntryShowsItsPlayersDownloadsPictureBylineAndTags) {
    struct Case {
        const char* name;
        bool remoteImages;
    };
    for (const Case c : {Case{"remote pictures on", true}, Case{"remote pictures off", false}}) {
        SCOPED_TRACE(c.name);
        server.Route("/cover.gif", {200, "image/gif", Gif()});
        server.Route("/inline.gif", {200, "image/gif", Gif()});
        const size_t coversBefore = server.RequestCount("/cover.gif");
        Show(WriteCopy(dir, WholeEntry(server)), c.remoteImages);
        const QJsonObject facts = Facts();

        EXPECT_EQ(Strings(facts["headings"]), std::vector<std::string>{"第一集"});
        const QJsonArray audio = facts["audio"].toArray();
        const QJsonArray video = facts["video"].toArray();
        if (c.remoteImages) {
            ASSERT_EQ(audio.size(), 1);
            EXPECT_EQ(audio[0]["src"].toString().toStdString(), server.Url("/episode.mp3"));
            EXPECT_EQ(audio[0]["type"].toString(), QStringLiteral("audio/mpeg"));
            EXPECT_TRUE(audio[0]["controls"].toBool());
            EXPECT_FALSE(audio[0]["autoplay"].toBool());
            EXPECT_EQ(audio[0]["preload"].toString(), QStringLiteral("none"));
            ASSERT_EQ(video.size(), 1);
            EXPECT_EQ(video[0]["src"].toString().toStdString(), server.Url("/clip.webm"));
            EXPECT_TRUE(video[0]["controls"].toBool());
        } else {
            // The page takes nothing from the web: no player, whose policy
            // would refuse the enclosure anyway.
            EXPECT_TRUE(audio.isEmpty());
            EXPECT_TRUE(video.isEmpty());
        }

        const QJsonArray downloads = facts["downloads"].toArray();
        ASSERT_EQ(downloads.size(), 3);
        EXPECT_EQ(downloads[0]["href"].toString().toStdString(), server.Url("/episode.mp3"));
        EXPECT_EQ(downloads[0]["text"].toString(), QStringLiteral("下载音频（38 MB）"));
        EXPECT_EQ(downloads[1]["text"].toString(), QStringLiteral("下载视频"));
        EXPECT_EQ(downloads[2]["href"].toString().toStdString(), server.Url("/notes.pdf"));
        EXPECT_EQ(downloads[2]["text"].toString(), QStringLiteral("下载附件（2.0 KB）"));

        EXPECT_EQ(Strings(facts["bylines"]), std::vector<std::string>{"作者：张三, Li Si"});
        EXPECT_EQ(Strings(facts["terms"]), (std::vector<std::string>{"播客", "科技"}));
        ASSERT_EQ(facts["descriptions"].toArray().size(), 1);
        EXPECT_EQ(facts["descriptions"][0].toString(),
                  c.remoteImages ? QStringLiteral("节目正文 ") : QStringLiteral("节目正文 插图"));
        EXPECT_EQ(facts["active"].toInt(), 0);

        if (c.remoteImages) {
            EXPECT_EQ(Strings(facts["covers"]), std::vector<std::string>{server.Url("/cover.gif")});
            EXPECT_TRUE(facts["coverLinks"].toArray().isEmpty());
            EXPECT_TRUE(server.WaitForRequests("/cover.gif", coversBefore + 1));
            EXPECT_TRUE(server.WaitForRequests("/inline.gif", 1));
        } else {
            // The reader may still open the picture; the page fetches nothing.
            EXPECT_TRUE(facts["covers"].toArray().isEmpty());
            EXPECT_EQ(Strings(facts["coverLinks"]),
                      std::vector<std::string>{server.Url("/cover.gif")});
            EXPECT_EQ(facts["images"].toInt(), 0);
            EXPECT_EQ(server.RequestCount("/cover.gif"), coversBefore);
        }
        // Players wait for the reader.
        EXPECT_EQ(server.RequestCount("/episode.mp3"), 0u);
        EXPECT_EQ(server.RequestCount("/clip.webm"), 0u);
    }
}

TEST_F(EntryPage, AStartedPlayerLoadsItsEnclosureUnderThePagePolicy) {
    server.Route("/tone.wav", {200, "audio/wav", Wav()});
    Show(WriteCopy(dir, "<TreeNode Title=\"声音\" Href=\"" + server.Url("/1") +
                            "\"><Desc>x</Desc><Enclosure Href=\"" + server.Url("/tone.wav") +
                            "\" Type=\"audio/x-wav\" Length=\"4044\"/></TreeNode>"));
    // What the play button does, without the sound: the engine fetches and
    // decodes the enclosure, unless the page's policy or the type stops it.
    RunScript(shown.view->page(), QStringLiteral("document.querySelector('audio').load(); 0"));
    const QString state = QStringLiteral(
        "(() => { const a = document.querySelector('audio'); return a.error ? 'error ' + "
        "a.error.code :"
        " a.readyState >= 1 ? 'loaded ' + a.duration : 'waiting'; })()");
    QString reached;
    ASSERT_TRUE(WaitUntil([&] {
        reached = RunScript(shown.view->page(), state).toString();
        return reached != QStringLiteral("waiting");
    }));
    EXPECT_EQ(reached, QStringLiteral("loaded 0.5"));
    EXPECT_GE(server.RequestCount("/tone.wav"), 1u);
}

// The types that get a player are the ones this engine says it plays, MP4
// with H.264 among them (an engine built without that codec fails here).
TEST_F(EntryPage, PlayersAreOfferedForWhatTheEnginePlays) {
    struct Case {
        const char* type;
        const char* href;
        const char* player;  // "" for a download link only
    };
    const Case cases[] = {
        {"audio/mpeg", "/a", "audio"},
        {"audio/mp3", "/a", "audio"},
        {"audio/x-m4a", "/a", "audio"},
        {"audio/aac", "/a", "audio"},
        {"audio/ogg", "/a", "audio"},
        {"audio/opus", "/a", "audio"},
        {"audio/wav", "/a", "audio"},
        {"audio/webm", "/a", "audio"},
        {"audio/flac", "/a", "audio"},
        {"video/webm", "/a", "video"},
        {"video/ogg", "/a", "video"},
        {"", "/show.mp3?x=1", "audio"},
        {"application/octet-stream", "/ep.opus", "audio"},
        {"video/mp4", "/a", "video"},
        {"", "/clip.m4v", "video"},
        {"video/quicktime", "/a", ""},
        {"audio/x-ms-wma", "/a", ""},
        {"application/pdf", "/a.mp3.pdf", ""},
        {"", "/no-extension", ""},
    };
    std::string entries;
    for (const Case& c : cases) {
        entries += "<TreeNode Title=\"" + std::string(c.type) + "\" Href=\"" + server.Url("/e") +
                   "\"><Desc>x</Desc><Enclosure Href=\"" + server.Url(c.href) + "\" Type=\"" +
                   c.type + "\"/></TreeNode>";
    }
    Show(WriteCopy(dir, entries));
    const QVariantList shownPlayers =
        RunScript(shown.view->page(),
                  QStringLiteral("Array.from(document.querySelectorAll('.entry')).map(e => {"
                                 " const p = e.querySelector('audio, video'); const s = p && "
                                 "p.querySelector('source');"
                                 " return p ? [p.localName, p.canPlayType(s.type)] : ['', ''];})"))
            .toList();
    ASSERT_EQ(shownPlayers.size(), static_cast<qsizetype>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].type) + " " + cases[i].href);
        const QStringList player = shownPlayers[static_cast<qsizetype>(i)].toStringList();
        EXPECT_EQ(player.value(0).toStdString(), cases[i].player);
        // What the engine answers for the type the player was given.
        if (!player.value(0).isEmpty()) {
            EXPECT_FALSE(player.value(1).isEmpty());
        }
    }
    // An MP4 player is worth offering only when the engine decodes H.264.
    EXPECT_EQ(RunScript(shown.view->page(),
                        QStringLiteral("document.createElement('video')"
                                       ".canPlayType('video/mp4; codecs=\"avc1.42E01E\"')"))
                  .toString(),
              QStringLiteral("probably"));
}

// Feeds often name the article's first picture as the entry's.
TEST_F(EntryPage, APictureTheArticleShowsIsNotShownTwice) {
    server.Route("/first.gif", {200, "image/gif", Gif()});
    Show(WriteCopy(dir, "<TreeNode Title=\"图文\" Href=\"" + server.Url("/e") + "\" Image=\"" +
                            server.Url("/first.gif") + "\"><Desc>&lt;p&gt;&lt;img src=\"" +
                            server.Url("/first.gif") + "\"&gt;正文&lt;/p&gt;</Desc></TreeNode>"));
    const QJsonObject facts = Facts();
    EXPECT_TRUE(facts["covers"].toArray().isEmpty());
    EXPECT_TRUE(facts["coverLinks"].toArray().isEmpty());
    EXPECT_EQ(facts["images"].toInt(), 1);
}

TEST_F(EntryPage, AnOlderCopyShowsAsBefore) {
    Show(WriteCopy(
        dir,
        "<TreeNode Title=\"旧条目\" Href=\"" + server.Url("/old") +
            "\" Date=\"Sat, 02 Jan 2027 08:00:00 GMT\"><Desc>&lt;p&gt;旧的正文&lt;/p&gt;</Desc>"
            "</TreeNode>"));
    const QJsonObject facts = Facts();
    EXPECT_EQ(Strings(facts["headings"]), std::vector<std::string>{"旧条目"});
    EXPECT_EQ(Strings(facts["headingLinks"]), std::vector<std::string>{server.Url("/old")});
    EXPECT_EQ(Strings(facts["descriptions"]), std::vector<std::string>{"旧的正文"});
    for (const char* none :
         {"audio", "video", "downloads", "covers", "coverLinks", "bylines", "terms"}) {
        EXPECT_TRUE(facts[none].toArray().isEmpty()) << none;
    }
}

TEST_F(EntryPage, HostileValuesInTheNewFieldsComeToNothing) {
    LocalHttpServer beacon;
    beacon.Route("/", {200, "image/gif", Gif()});
    const std::string b = beacon.BaseUrl();
    const std::string mark = "document.documentElement.setAttribute('data-ran','1')";
    struct Row {
        const char* name;
        std::string attributes;  // on the TreeNode
        std::string children;    // after its Desc
    };
    const std::vector<Row> rows = {
        {"javascript enclosure", "",
         "<Enclosure Href=\"javascript:" + mark + "\" Type=\"audio/mpeg\"/>"},
        {"javascript enclosure in disguise", "",
         "<Enclosure Href=\" JaVa&#9;Script:" + mark + "\" Type=\"audio/mpeg\"/>"},
        {"file enclosure", "", "<Enclosure Href=\"file:///etc/passwd\" Type=\"audio/mpeg\"/>"},
        {"data enclosure", "",
         "<Enclosure Href=\"data:audio/wav;base64,UklGRg==\" Type=\"audio/wav\"/>"},
        {"relative enclosure", "", "<Enclosure Href=\"episode.mp3\" Type=\"audio/mpeg\"/>"},
        {"a type that tries to add autoplay", "",
         "<Enclosure Href=\"" + b + "/x.mp3\" Type=\"audio/mpeg&quot; autoplay=&quot;autoplay\"/>"},
        {"data image", " Image=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"", ""},
        {"file image", " Image=\"file:///etc/hosts\"", ""},
        {"javascript image", " Image=\"javascript:" + mark + "\"", ""},
        {"markup in the author",
         " Author=\"&lt;script&gt;" + mark + "&lt;/script&gt;&lt;img src=" + b +
             "/author onerror=x&gt;\"",
         ""},
        {"markup in a category", "",
         "<Category Term=\"&lt;b&gt;bold&lt;/b&gt;&lt;img src=&quot;" + b + "/term&quot;&gt;\"/>"},
    };
    std::string entries;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        entries += "<TreeNode Title=\"row " + std::to_string(i) + "\" Href=\"" + server.Url("/e") +
                   "\"" + rows[i].attributes + "><Desc>ordinary</Desc>" + rows[i].children +
                   "</TreeNode>";
    }
    Show(WriteCopy(dir, entries));
    const QVariantList perEntry =
        RunScript(shown.view->page(),
                  QStringLiteral(
                      "Array.from(document.querySelectorAll('.entry')).map(e => JSON.stringify({"
                      " players: e.querySelectorAll('audio, video, source').length,"
                      " links: Array.from(e.querySelectorAll('a[href]')).map(a => "
                      "a.getAttribute('href')),"
                      " images: e.querySelectorAll('img').length,"
                      " elements: e.querySelectorAll('.byline *, .terms li *, script').length,"
                      " text: e.textContent}))"))
            .toList();
    ASSERT_EQ(perEntry.size(), static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const QJsonObject entry =
            QJsonDocument::fromJson(perEntry[static_cast<qsizetype>(i)].toString().toUtf8())
                .object();
        EXPECT_EQ(entry["players"].toInt(), 0);
        EXPECT_EQ(entry["images"].toInt(), 0);
        EXPECT_EQ(entry["elements"].toInt(), 0);
        // Only the heading's own address, and a web enclosure's download.
        for (const std::string& href : Strings(entry["links"])) {
            EXPECT_TRUE(href == server.Url("/e") || href == b + "/x.mp3") << href;
        }
        EXPECT_NE(entry["text"].toString().indexOf(QStringLiteral("ordinary")), -1);
    }
    // Markup in the byline and the tags is shown as the text it is.
    const QJsonObject facts = Facts();
    EXPECT_EQ(Strings(facts["terms"]),
              std::vector<std::string>{"<b>bold</b><img src=\"" + b + "/term\">"});
    ASSERT_EQ(facts["bylines"].toArray().size(), 1);
    EXPECT_NE(facts["bylines"][0].toString().indexOf(QStringLiteral("<script>")), -1);
    EXPECT_EQ(facts["ran"].toString(), QString());
    EXPECT_EQ(facts["active"].toInt(), 0);
    Pump(500);  // a fair chance for anything that would load to do so
    std::vector<std::string> beacons;
    for (const auto& r : beacon.Requests()) beacons.push_back(r.target);
    EXPECT_EQ(beacons, std::vector<std::string>{});
}

TEST_F(EntryPage, ATitlelessEntryIsHeadedByTheStartOfItsText) {
    Show(WriteCopy(dir, "<TreeNode Href=\"" + server.Url("/toot/1") +
                            "\"><Desc>&lt;p&gt;今天&lt;b&gt;天气&lt;/b&gt;很好 "
                            "&#x1F600;&lt;/p&gt;</Desc></TreeNode>"
                            "<TreeNode Title=\"\" Href=\"" +
                            server.Url("/toot/2") + "\"/>"));
    const QJsonObject facts = Facts();
    // With no text either, the address names it, as before.
    EXPECT_EQ(Strings(facts["headings"]),
              (std::vector<std::string>{"今天天气很好 \U0001F600", server.Url("/toot/2")}));
    EXPECT_EQ(Strings(facts["headingLinks"]),
              (std::vector<std::string>{server.Url("/toot/1"), server.Url("/toot/2")}));
}

// Emoji in an entry draw in colour: the font the page's text falls back to
// for them is a colour font (drawn on a canvas in the page's own fonts).
TEST_F(EntryPage, EmojiDrawInColour) {
    Show(WriteCopy(dir, "<TreeNode Title=\"表情 \U0001F600\" Href=\"" + server.Url("/e") +
                            "\"><Desc>&lt;p&gt;好 \U0001F389&lt;/p&gt;</Desc></TreeNode>"));
    const QString script = QStringLiteral(R"((() => {
        const family = getComputedStyle(document.querySelector('.entry .desc')).fontFamily;
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 64;
        const g = canvas.getContext('2d');
        g.fillStyle = '#000';
        g.font = '48px ' + family;
        g.textBaseline = 'top';
        g.fillText('\u{1F600}', 4, 4);
        const d = g.getImageData(0, 0, 64, 64).data;
        let coloured = 0;
        for (let i = 0; i < d.length; i += 4) {
          if (d[i + 3] > 128 && Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 60) coloured++;
        }
        return [family, coloured];
      })())");
    const QVariantList result = RunScript(shown.view->page(), script).toList();
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(result[0].toString().contains(QStringLiteral("Noto Color Emoji")))
        << result[0].toString().toStdString();
    EXPECT_GT(result[1].toInt(), 100) << "the emoji drew without colour";
}

// The tree names the same entry the same way, through the same rule.
class TitlelessInTheTree : public WindowWithFeeds {};

TEST_F(TitlelessInTheTree, ItsCaptionIsTheStartOfItsText) {
    dir.Write(
        "rss/副本.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" "
        "href=\"rss.xsl\" ?>"
        "<Tree Type=\"rss\" BaseURL=\"http://127.0.0.1:9/feed\">"
        "<TreeNode "
        "Href=\"http://127.0.0.1:9/1\"><Desc>&lt;p&gt;没有标题的&lt;i&gt;嘟文&lt;/i&gt;&lt;/p&gt;"
        "</Desc></TreeNode><TreeNode Title=\"有标题\" "
        "Href=\"http://127.0.0.1:9/2\"><Desc>正文</Desc></TreeNode>"
        "</Tree>");
    Open("<TreeNode Title=\"副本\" NodeSrc=\"rss/副本.xml\"/>");
    QTreeWidgetItem* item = Item(QStringLiteral("副本"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(ExpandAndWait(item));
    ASSERT_EQ(item->childCount(), 2);
    EXPECT_EQ(item->child(0)->text(0), QStringLiteral("没有标题的嘟文"));
    EXPECT_EQ(item->child(1)->text(0), QStringLiteral("有标题"));
}

}  // namespace
