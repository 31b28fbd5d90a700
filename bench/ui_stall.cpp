// How long the UI thread of the real window stops while feeds download:
// the whole program's window (tree, browser pane, web engine) starts on a
// data folder whose first item holds 50 feeds of 10 000 entries each, served
// from 127.0.0.1. A timer that should fire every 2 ms measures the event
// loop's latency, first with the downloads held back (the idle window), then
// while all of them run and are applied. Prints the largest gap, the 99th
// percentile and how many gaps passed 50 ms.
//
// Usage: bench_ui_stall [--feeds 50] [--entries 10000] [--servers 10]

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CQuorinApp.h"
#include "browser/TreePageScheme.h"
#include "frame/CMainFrame.h"
#include "support/LocalHttpServer.h"
#include "support/ReplyGate.h"
#include "support/TempDir.h"
#include "treedoc/ProgramDirectory.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace fs = std::filesystem;

namespace {

// Answers each dialog at once without showing it, so no box can hold up the event loop during a
// measurement. Questions and dialogs are declined; warnings go to stderr.
class CountingModalUi : public ui::IModalUi {
public:
    void Warning(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "box: %s\n", text.toStdString().c_str());
    }
    void Information(QWidget*, const QString&, const QString&) override {}
    bool Question(QWidget*, const QString&, const QString&) override { return false; }
    int RunDialog(QDialog&) override { return QDialog::Rejected; }
    QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString GetSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool GetCredentials(QWidget*, const QString&, const QString&, ui::Credentials&) override {
        return false;
    }
};

// Title, link and description carry the entry's number, so no two entries are alike. An entry
// takes a little over 200 bytes, so 10 000 of them make about 2 MB.
std::string BigFeed(int entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>"
                       "<title>big</title>";
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        text += "<item><title>entry " + n + "</title><link>http://example.com/" + n +
                "</link><pubDate>Mon, 21 Dec 2026 10:00:00 GMT</pubDate><description>text of "
                "entry " + n + ", a summary of a few words as feeds have them.</description></item>";
    }
    return text + "</channel></rss>";
}

// Gaps between ticks of a timer that asks for one every `interval` ms.
class LatencyProbe {
public:
    explicit LatencyProbe(int interval) {
        // Asks for millisecond accuracy, so that the gaps show the event loop's delays and not the
        // slack a coarser timer is allowed.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // restart() returns the time since the last tick and sets the clock to zero in one
            // step. A loop blocked for 80 ms leaves one gap of about 80, not forty missed ticks.
            m_gaps.push_back(m_clock.restart());
        });
    }
    // Drops the earlier gaps, so one probe can serve several windows. The first gap runs from here
    // to the first tick.
    void Start() {
        m_gaps.clear();
        m_clock.start();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    void Print(const char* what) const {
        // Sorts a copy, because the method is const and the recorded order stays as it was.
        std::vector<qint64> gaps = m_gaps;
        if (gaps.empty()) {
            std::printf("%-28s no ticks\n", what);
            return;
        }
        std::sort(gaps.begin(), gaps.end());
        // 1000 gaps give index 990, the eleventh largest; with 100 gaps or fewer this is the
        // maximum itself.
        const qint64 p99 = gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
        const auto over = std::count_if(gaps.begin(), gaps.end(), [](qint64 g) { return g > 50; });
        std::printf("%-28s ticks %6zu   max %4lld ms   p99 %3lld ms   over 50 ms: %ld\n", what,
                    gaps.size(), static_cast<long long>(gaps.back()), static_cast<long long>(p99),
                    static_cast<long>(over));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<qint64> m_gaps;
};

// The time is checked only between rounds of events, so a long handler can carry the run past
// `ms`.
void RunFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

}  // namespace

int main(int argc, char** argv) {
    int feeds = 50;
    int entries = 10000;
    int serverCount = 10;
    // Options are read as name and value pairs: an unknown name is skipped with its value, and a
    // last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--feeds") feeds = std::stoi(argv[i + 1]);
        else if (a == "--entries") entries = std::stoi(argv[i + 1]);
        else if (a == "--servers") serverCount = std::stoi(argv[i + 1]);
    }

    testsupport::TempDir work;
    const fs::path data = fs::path(work.Path()) / "data";
    fs::copy(VANTIRO_SOURCE_DATA_DIR, data, fs::copy_options::recursive);

    const std::string body = BigFeed(entries);
    testsupport::ReplyGate gate;
    std::deque<testsupport::LocalHttpServer> servers(serverCount);
    std::string index = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"Feeds\">";
    for (int i = 0; i < feeds; ++i) {
        // Deals the feeds out in turn: with 10 servers, server 3 gets feeds 3, 13, 23 and so on.
        // The count must be at least 1 for the remainder to exist.
        testsupport::LocalHttpServer& server = servers[i % serverCount];
        const std::string path = "/f" + std::to_string(i);
        server.Handler(path, [&gate, &body](const testsupport::Request&) {
            // Holds the reply until main opens the gate, so that requests made at start-up bring
            // no feed data into the idle window.
            gate.Wait();
            return testsupport::Reply{200, "application/rss+xml; charset=utf-8", body};
        });
        index += "<TreeNode Title=\"feed " + std::to_string(i) + "\" Rss=\"" + server.Url(path) + "\"/>";
    }
    index += "</TreeNode></Tree>";
    // Replaces any index.xml copied with the data folder, and must be written before the window
    // starts on that folder.
    FILE* f = std::fopen((data / "index.xml").c_str(), "wb");
    std::fwrite(index.data(), 1, index.size(), f);
    std::fclose(f);
    std::printf("%d feeds of %d entries (%.1f MB each) on %d loopback servers\n", feeds, entries,
                body.size() / 1e6, serverCount);

    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keeps QSettings inside the temporary folder, away from the settings of the user who runs the
    // benchmark.
    qputenv("XDG_CONFIG_HOME", (work.Path() + "/config").c_str());
    // Chromium, the engine inside Qt WebEngine, refuses to run as root with its sandbox on.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantiro"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    browser::RegisterTreePageScheme();
    QApplication application(argc, argv);
    treedoc::SetProgramDirectory(data.string());
    fs::current_path(data);

    // Built without arguments, it finds its file from the organization and application names set
    // above.
    QSettings settings;
    CountingModalUi modalUi;
    auto theApp = std::make_unique<app::CQuorinApp>(modalUi, settings);
    if (!theApp->InitInstance()) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    CLeftView* tree = theApp->MainFrame()->LeftView();
    std::printf("queued at start-up: %zu\n", tree->TaskQueue().size());

    LatencyProbe probe(2);
    RunFor(1500);  // let the first page and the engine settle
    probe.Start();
    // At one tick per 2 ms this gives at most about 1000 gaps.
    RunFor(2000);
    probe.Stop();
    probe.Print("window, downloads held:");

    QElapsedTimer clock;
    clock.start();
    // Runs before the gate opens, so a stall caused by the very first replies is counted too.
    probe.Start();
    gate.Open();
    // The queue is looked at between rounds of events, on this same thread; the run ends once it
    // is empty.
    while (!tree->TaskQueue().empty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    probe.Stop();
    probe.Print("while downloads run:");
    std::printf("all %d downloads applied in %.2f s (%d headlines)\n", feeds, clock.elapsed() / 1e3,
                tree->CompletedDownloads());
    // _Exit does not flush stdio, so output still buffered for a pipe or file would be lost.
    std::fflush(stdout);
    // As the program ends: no waiting for the web engine's own threads.
    std::_Exit(0);
}
