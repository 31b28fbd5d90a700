// Showing a big feed page in the browser pane: our transform against the
// engine's own XSLT, as the pane used to show tree documents.
//
// For converted feed documents of 1 000, 10 000 and 100 000 entries (each
// with a title, a link, a date and a short HTML description) it times, in
// one run and in the same kind of window:
//   ours    the pane opening the document: our renderer (libxslt with the
//           shipped rss.xsl, descriptions sanitised) served through our
//           scheme, until the engine reports the load finished;
//   engine  a plain view opening the same entries beside the stylesheet the
//           pane used to ship, the engine running the XSLT itself on the
//           file:// document, until the load finished;
// and prints the best of the runs, microseconds per entry (flat means
// linear) and the ratio ours / engine (the goal is at most 1.0).
// Run: build/bench/bench_page_render [max-entries] [runs]

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "browser/CQuorinView.h"
#include "browser/TreePageScheme.h"
#include "render/TreePage.h"
#include "treedoc/Dom.h"
#include "ui/ModalUi.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string FeedDocument(int entries, const std::string& stylesheet) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" href=\"" +
                      stylesheet +
                      "\" ?><Tree Type=\"rss\" BaseURL=\"https://example.com/feed\" Title=\"基准订阅\" "
                      "Href=\"https://example.com/\">";
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        xml += "<TreeNode Title=\"第 " + n + " 条新闻：市场与科技动态\" Href=\"https://example.com/post/" + n +
               "\" Date=\"Mon, 01 Jan 2024 08:" + std::to_string(10 + i % 50) +
               ":00 GMT\"><Desc>&lt;p&gt;这是第 " + n +
               " 条的摘要，a &amp;lt; b 且 c &amp;gt; d。&lt;/p&gt;&lt;p&gt;第二段，带有&lt;a "
               "href=\"https://example.com/more/" + n + "\"&gt;链接&lt;/a&gt;和&lt;em&gt;强调&lt;/em&gt;。&lt;/p&gt;"
               "</Desc></TreeNode>";
    }
    return xml + "</Tree>";
}

// Runs the loop until `done` or the guard ends it; the elapsed milliseconds.
template <typename Start, typename Done>
double TimeToLoad(Start start, Done done) {
    QElapsedTimer timer;
    timer.start();
    start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() > 600000) return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Ours(const std::string& folder, const std::string& doc) {
    ui::QtModalUi modalUi;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new browser::CQuorinView(modalUi, &window);
    layout->addWidget(view);
    window.resize(1000, 800);
    window.show();
    view->SetDataFolder(QString::fromStdString(folder));
    bool done = false;
    QObject::connect(view, &browser::CQuorinView::documentCompleted, [&] { done = true; });
    return TimeToLoad([&] { view->Navigate2(QString::fromStdString(doc)); }, [&] { return done; });
}

double Engine(const std::string& doc) {
    QWebEngineProfile profile;
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    view.resize(1000, 800);
    view.show();
    bool done = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&] { done = true; });
    return TimeToLoad([&] { view.load(QUrl::fromLocalFile(QString::fromStdString(doc))); },
                      [&] { return done; });
}

double TransformOnly(const std::string& folder, const std::string& doc) {
    const auto start = std::chrono::steady_clock::now();
    const render::RenderedPage page = render::RenderTreeDocument(doc, folder);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return page.styled ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int maxEntries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    dom::InitializeDomService();
    browser::RegisterTreePageScheme();
    QApplication app(argc, argv);

    char tmpl[] = "/tmp/vantiro-bench-render-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    const std::string data = VANTIRO_BENCH_DATA_DIR;
    WriteAll(folder + "/rss.xsl", ReadAll(data + "/rss.xsl"));
    WriteAll(folder + "/engine_rss.xsl", ReadAll(std::string(VANTIRO_BENCH_FIXTURES) + "/engine_rss.xsl"));

    std::printf("%9s %12s %12s %12s %10s %10s %8s\n", "entries", "transform ms", "ours ms", "engine ms",
                "ours us/e", "engine us/e", "ratio");
    for (int entries = 1000; entries <= maxEntries; entries *= 10) {
        const std::string ours = folder + "/ours-" + std::to_string(entries) + ".xml";
        const std::string engine = folder + "/engine-" + std::to_string(entries) + ".xml";
        WriteAll(ours, FeedDocument(entries, "rss.xsl"));
        WriteAll(engine, FeedDocument(entries, "engine_rss.xsl"));
        double bestTransform = 1e18, bestOurs = 1e18, bestEngine = 1e18;
        for (int run = 0; run < runs; ++run) {
            bestTransform = std::min(bestTransform, TransformOnly(folder, ours));
            bestOurs = std::min(bestOurs, Ours(folder, ours));
            bestEngine = std::min(bestEngine, Engine(engine));
        }
        std::printf("%9d %12.1f %12.1f %12.1f %10.1f %10.1f %7.2fx\n", entries, bestTransform, bestOurs,
                    bestEngine, bestOurs * 1000 / entries, bestEngine * 1000 / entries, bestOurs / bestEngine);
        std::fflush(stdout);
        std::remove(ours.c_str());
        std::remove(engine.c_str());
    }
    std::remove((folder + "/rss.xsl").c_str());
    std::remove((folder + "/engine_rss.xsl").c_str());
    rmdir(folder.c_str());
    return 0;
}
