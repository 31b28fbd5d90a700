// Local files the user opens that are not tree pages (XML without a
// stylesheet, HTML pages) live under the tree pages' rules: nothing from the
// web but pictures, and pictures only while remote pictures are shown; no
// stylesheet, import or frame from anywhere else, and no other local file
// read.

#include <gtest/gtest.h>

#include <QWebEngineSettings>

#include "browser/CQuorinView.h"
#include "browser/PageWaits.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;

const char kGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
    "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
    "\x00\x00\x02\x02D\x01\x00;";

// Replaces every "@" with the server's address.
std::string WithServer(std::string text, const LocalHttpServer& server) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, server.BaseUrl());
    }
    return text;
}

struct LocalPageCase {
    const char* name;
    const char* file;     // the file's name in the temporary folder
    const char* content;  // "@" stands for the server
    const char* marker;   // text the page shows
    bool remotePicture;   // the page shows its remote picture when pictures are on
};

const LocalPageCase kLocalPages[] = {
    {"XML with a CSS stylesheet and XHTML inside", "plain.xml",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
     "<?xml-stylesheet type=\"text/css\" href=\"@/style.css\"?>\n"
     "<notes xmlns:h=\"http://www.w3.org/1999/xhtml\">"
     "<h:style>@import url(\"@/imported.css\");</h:style>"
     "<h:img src=\"@/pic.gif\"/><h:img src=\"beside.gif\"/>"
     "<h:link rel=\"stylesheet\" href=\"@/linked.css\"/><note>本地笔记</note></notes>\n",
     "本地笔记", false},
    {"XML in another encoding", "gbk.xml",
     "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<?xml-stylesheet type=\"text/css\" "
     "href=\"@/style.css\"?>\n<list><item>\xB5\xDA\xB6\xFE\xCF\xEE</item></list>\n",
     "第二项", false},
    {"an XHTML page", "page.xhtml.xml",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
     "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>页</title>"
     "<link rel=\"stylesheet\" href=\"@/style.css\"/>"
     "<style>@import url(\"@/imported.css\");</style></head>"
     "<body><p>本地页面</p><img src=\"@/pic.gif\"/><img src=\"beside.gif\"/></body></html>\n",
     "本地页面", true},
    {"an HTML page", "page.html",
     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>页</title>"
     "<link rel=\"stylesheet\" href=\"@/style.css\">"
     "<style>@import url(\"@/imported.css\");</style></head>"
     "<body><p>本地网页</p><img src=\"@/pic.gif\"><img src=\"beside.gif\">"
     "<iframe src=\"@/frame.html\"></iframe><iframe src=\"other.html\"></iframe></body></html>\n",
     "本地网页", true},
    {"an HTML page in GBK that says so", "gbk.html",
     "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
     "<link rel=\"stylesheet\" href=\"@/style.css\"></head>"
     "<body><p>\xB5\xDA\xB6\xFE\xCF\xEE</p><img src=\"@/pic.gif\"></body></html>",
     "第二项", true},
    {"an HTML page with a UTF-16 byte order mark", "wide.html", nullptr, "宽字符页面", true},
    {"an HTML page without a declared encoding", "bare.htm",
     "<p>纯文本页面</p><img src=\"@/pic.gif\"><link rel=\"stylesheet\" href=\"@/style.css\">",
     "纯文本页面", true},
};

void PrintTo(const LocalPageCase& c, std::ostream* os) { *os << c.name; }

// `text` (ASCII markup and UTF-8 text) in UTF-16LE after its byte order mark.
std::string Utf16WithMark(const std::string& text) {
    std::string out = "\xFF\xFE";
    for (const char16_t unit : QString::fromStdString(text).toStdU16String()) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

class LocalPagePolicy : public ::testing::TestWithParam<LocalPageCase> {
protected:
    void SetUp() override {
        for (const char* path : {"/style.css", "/imported.css", "/linked.css"}) {
            server.Route(path, {200, "text/css",
                                "body{background:url(\"" + server.Url("/from-css.gif") + "\")}"});
        }
        server.Route("/pic.gif", {200, "image/gif", std::string(kGif, sizeof kGif - 1)});
        server.Route("/frame.html", {200, "text/html", "<p>framed</p>"});
        dir.Write("beside.gif", std::string(kGif, sizeof kGif - 1));
        dir.Write("other.html", "<p>another local file</p>");
        const LocalPageCase& c = GetParam();
        path = dir.Write(c.file, c.content ? WithServer(c.content, server)
                                           : Utf16WithMark(WithServer(
                                                 "<p>宽字符页面</p><img src=\"@/pic.gif\">"
                                                 "<link rel=\"stylesheet\" href=\"@/style.css\">",
                                                 server)));
    }

    // Opens the page with remote pictures on or off and waits until it has
    // loaded (every picture and stylesheet it may fetch is in by then).
    void Open(bool showRemoteImages) {
        window = std::make_unique<ViewInWindow>(modalUi);
        window->view->SetDataFolder(QString::fromStdString(dir.Path()));
        window->view->SetShowRemoteImages(showRemoteImages);
        auto finished = Record(window->view->page(), &QWebEnginePage::loadFinished);
        window->view->Navigate2(QString::fromStdString(path));
        ASSERT_TRUE(WaitUntil([&] { return !finished->isEmpty(); }));
    }

    QString PageText() {
        return RunScript(window->view->page(),
                         QStringLiteral("document.documentElement.textContent"))
            .toString();
    }

    // How many pictures of the page show, counted in the program's world.
    int PicturesShown() {
        return RunScript(window->view->page(),
                         QStringLiteral("Array.from(document.getElementsByTagNameNS('*','img'))"
                                        ".filter(i => i.complete && i.naturalWidth > 0).length"))
            .toInt();
    }

    size_t RemoteRequestsBut(const std::string& allowed) {
        size_t n = 0;
        for (const auto& request : server.Requests()) {
            if (request.path != allowed) ++n;
        }
        return n;
    }

    LocalHttpServer server;
    TempDir dir;
    std::string path;
    RecordingModalUi modalUi;
    std::unique_ptr<ViewInWindow> window;
};

TEST_P(LocalPagePolicy, RemotePicturesOffFetchesNothingFromTheWeb) {
    Open(false);
    EXPECT_TRUE(PageText().contains(QString::fromUtf8(GetParam().marker)))
        << PageText().toStdString();
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_EQ(PicturesShown(), 0);
    EXPECT_FALSE(
        window->view->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
}

TEST_P(LocalPagePolicy, RemotePicturesOnFetchesPicturesAndNothingElse) {
    Open(true);
    EXPECT_TRUE(PageText().contains(QString::fromUtf8(GetParam().marker)));
    EXPECT_EQ(RemoteRequestsBut("/pic.gif"), 0u);
    EXPECT_EQ(server.RequestCount("/pic.gif"), GetParam().remotePicture ? 1u : 0u);
    // The picture beside the file is another local file: never read.
    EXPECT_EQ(PicturesShown(), GetParam().remotePicture ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Files, LocalPagePolicy, ::testing::ValuesIn(kLocalPages),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.file; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace
