// Start-up cost, measured in one run, each figure the median of several
// starts of a separate process (wall time from fork to its "ready" line):
//   (a) the window with 15 feeds due: from start until the tree has applied
//       every headline and the browser has loaded its first page (hot.xml);
//       the feeds are served from 127.0.0.1 by this program;
//   (a0) the window with nothing due (the same feeds, their copies fresh):
//       from start until the first page has loaded;
//   (b) the floor: a bare Qt WebEngine window opening the same page: the
//       HTML the window shows for hot.xml, from a file (the engine cannot
//       run hot.xml's stylesheet itself, which calls our own functions, so
//       the document given to it as it is would be a failed, shorter page);
//   (c) the window-free command (vantiro --check of that data folder), and
//       what it cost before the command stopped loading Qt Widgets and the
//       web engine: the window executable, which links them, refusing
//       --check right after it has started;
//   (d) what the vantiro command adds before the window starts when no
//       --data-dir is given: choosing the per-user folder and bringing its
//       stylesheets up to date (--check there, against --check --data-dir of
//       the same folder).
// Then the tree alone, from start to its first paint, for a document of
// 100 000 items, flat and in 1 000 folders of 100:
//   (e) the floor: a process that reads it with libxml2 and shows a bare
//       QTreeWidget of an item per TreeNode, every folder's children made,
//   (f) a process that shows CLeftView with the document loaded,
// and the ratio f / e (the goal for the flat one: 0.5).
// The runs of the cases alternate, so a busy machine weighs on each alike;
// the ratios are against the floor (b) of the same run. Peak memory of (c)
// from /usr/bin/time -v.
//
// Usage: bench_startup [--runs N]

#include <libxml/parser.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/CQuorinApp.h"
#include "app/DataDirectory.h"
#include "browser/CQuorinView.h"
#include "browser/TreePageScheme.h"
#include "frame/CMainFrame.h"
#include "render/TreePage.h"
#include "support/LocalHttpServer.h"
#include "treedoc/Dom.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFeeds = 15;

std::string SelfPath() { return fs::read_symlink("/proc/self/exe").string(); }

void Ready() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

void PrepareQt() {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// (a) and (a0) in the child: the window as the window mode builds it; ready
// once the first page has loaded and `headlines` downloads have been applied.
int WindowChild(int argc, char** argv, const std::string& dataDir, int headlines) {
    PrepareQt();
    dom::InitializeDomService();
    if (!app::SetUpDataDirectory(dataDir)) return 1;
    // As the window mode does: the engine learns our scheme before it starts.
    browser::RegisterTreePageScheme();
    QApplication application(argc, argv);
    QSettings settings(QString::fromStdString(dataDir + "/bench-settings.ini"),
                       QSettings::IniFormat);
    ui::QtModalUi modalUi;
    app::CQuorinApp theApp(modalUi, settings);
    bool pageLoaded = false;
    int applied = 0;
    auto check = [&] {
        if (pageLoaded && applied >= headlines) Ready();
    };
    if (!theApp.InitInstance()) return 1;
    frame::CMainFrame* frame = theApp.MainFrame();
    QObject::connect(frame->BrowserView(), &QWebEngineView::loadFinished, [&](bool) {
        pageLoaded = true;
        check();
    });
    QObject::connect(frame->LeftView(), &CLeftView::downloadApplied, [&] {
        ++applied;
        check();
    });
    return QApplication::exec();
}

// (b) in the child: nothing but a web view opening the page.
int BareChild(int argc, char** argv, const std::string& page) {
    PrepareQt();
    QApplication application(argc, argv);
    QWebEngineView view;
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool) { Ready(); });
    view.resize(1000, 700);
    view.show();
    view.load(QUrl::fromLocalFile(QString::fromStdString(page)));
    return QApplication::exec();
}

// Says "ready" at the first paint of the tree's rows.
class ReadyAtFirstPaint : public QObject {
public:
    explicit ReadyAtFirstPaint(QAbstractScrollArea& tree) {
        tree.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) Ready();
        return QObject::eventFilter(watched, event);
    }
};

// (d) in the child: libxml2 and a bare tree of every TreeNode.
void AddBareItems(xmlNodePtr element, QTreeWidgetItem* parent, QList<QTreeWidgetItem*>* top) {
    QList<QTreeWidgetItem*> items;
    for (xmlNodePtr n = element->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        xmlChar* title = xmlGetProp(n, reinterpret_cast<const xmlChar*>("Title"));
        auto* item = new QTreeWidgetItem(
            QStringList{QString::fromUtf8(reinterpret_cast<const char*>(title))});
        xmlFree(title);
        AddBareItems(n, item, nullptr);
        items.append(item);
    }
    if (parent) {
        parent->addChildren(items);
    } else {
        *top = items;
    }
}

int BareTreeChild(int argc, char** argv, const std::string& path) {
    PrepareQt();
    QApplication application(argc, argv);
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    tree.setUniformRowHeights(true);
    tree.resize(300, 800);
    ReadyAtFirstPaint ready(tree);
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!doc) return 1;
    QList<QTreeWidgetItem*> top;
    AddBareItems(xmlDocGetRootElement(doc), nullptr, &top);
    tree.addTopLevelItems(top);
    xmlFreeDoc(doc);
    tree.show();
    return QApplication::exec();
}

// (e) in the child: the navigation tree with the document loaded.
int TreeChild(int argc, char** argv, const std::string& path) {
    PrepareQt();
    dom::InitializeDomService();
    QApplication application(argc, argv);
    ui::QtModalUi modalUi;
    CLeftView view(modalUi);
    view.resize(300, 800);
    ReadyAtFirstPaint ready(view);
    if (!view.LoadTreeDocument(path, nullptr)) return 1;
    view.show();
    return QApplication::exec();
}

// 100 000 items, flat (perFolder 0) or in folders of `perFolder`.
std::string BigTree(int perFolder) {
    constexpr int kItems = 100000;
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"fav\">\n";
    for (int i = 0; i < kItems; ++i) {
        if (perFolder > 0 && i % perFolder == 0) {
            if (i > 0) doc += " </TreeNode>\n";
            doc += " <TreeNode Title=\"文件夹 " + std::to_string(i / perFolder) + "\">\n";
        }
        doc += "  <TreeNode Title=\"条目 " + std::to_string(i) +
               "\" Href=\"https://example.com/p/" + std::to_string(i) + "\"/>\n";
    }
    if (perFolder > 0) doc += " </TreeNode>\n";
    return doc + "</Tree>\n";
}

// Runs argv, with `environment` ("NAME=value") added to ours; returns the
// seconds until it printed "ready" (or ended, when waitReady is false), and
// its exit status.
double TimeRun(std::vector<std::string> argv, bool waitReady, int* status,
               const std::vector<std::string>& environment = {}) {
    int out[2];
    if (pipe(out) != 0) return -1;
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    double seconds = -1;
    char buffer[256];
    std::string seen;
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<size_t>(n));
        if (waitReady && seen.find("ready\n") != std::string::npos && seconds < 0) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    close(out[0]);
    int raw = 0;
    waitpid(pid, &raw, 0);
    if (!waitReady) seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

long PeakKb(std::vector<std::string> argv) {
    const std::string log =
        (fs::temp_directory_path() / ("vantiro-bench-time-" + std::to_string(getpid()))).string();
    argv.insert(argv.begin(), {"/usr/bin/time", "-v", "-o", log});
    int status = 0;
    TimeRun(argv, false, &status);
    std::ifstream in(log);
    std::string line;
    long kb = 0;
    const std::string key = "Maximum resident set size (kbytes): ";
    while (std::getline(in, line)) {
        const size_t at = line.find(key);
        if (at != std::string::npos) kb = std::stol(line.substr(at + key.size()));
    }
    fs::remove(log);
    return kb;
}

std::string Rss(int feed) {
    std::string items;
    for (int i = 0; i < 20; ++i) {
        items += "<item><title>频道 " + std::to_string(feed) + " 第 " + std::to_string(i) +
                 " 条</title><link>http://news.example.test/" + std::to_string(i) +
                 "</link><description>摘要</description></item>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>c" +
           std::to_string(feed) + "</title>" + items + "</channel></rss>";
}

// A copy of the default data whose first item holds 15 feeds, none
// downloaded yet, so every one is due at start.
fs::path MakeData(const fs::path& data, const testsupport::LocalHttpServer& server) {
    const fs::path defaults = fs::path(SelfPath()).parent_path().parent_path();
    fs::create_directories(data);
    for (const char* part : {"fav", "fav.xsl", "rss.xsl"}) {
        fs::copy(defaults / part, data / part, fs::copy_options::recursive);
    }
    fs::create_directories(data / "rss");
    fs::create_directories(data / "url");
    std::string feeds;
    for (int f = 0; f < kFeeds; ++f) {
        feeds += "<TreeNode Title=\"频道 " + std::to_string(f) + "\" Rss=\"" +
                 server.Url("/feed" + std::to_string(f)) + "\"/>";
    }
    std::ofstream(data / "index.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"新闻订阅\">" << feeds
        << "</TreeNode><TreeNode Title=\"收藏夹\" NodeSrc=\"/fav/favorites.xml\"/></Tree>";
    return data;
}

// Every feed of `data` due again: no copies, and index.xml as it was made.
void MakeAllDue(const fs::path& data, const std::string& index) {
    fs::remove_all(data / "rss");
    fs::create_directories(data / "rss");
    std::ofstream(data / "index.xml", std::ios::trunc) << index;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child-window") {
        return WindowChild(argc, argv, argv[2], std::atoi(argv[3]));
    }
    if (argc == 3 && std::string(argv[1]) == "--child-bare") return BareChild(argc, argv, argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--child-bare-tree") {
        return BareTreeChild(argc, argv, argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "--child-tree") return TreeChild(argc, argv, argv[2]);
    int runs = 5;
    if (argc == 3 && std::string(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));

    testsupport::LocalHttpServer server;
    for (int f = 0; f < kFeeds; ++f) {
        server.Route("/feed" + std::to_string(f), {200, "application/rss+xml", Rss(f)});
    }
    const fs::path work =
        fs::temp_directory_path() / ("vantiro-bench-startup-" + std::to_string(getpid()));
    const fs::path data = MakeData(work / "data", server);
    const std::string dueIndex = ReadFile(data / "index.xml");
    // The same feeds with fresh copies: one start downloads them all.
    const fs::path fresh = MakeData(work / "fresh", server);
    // What the window shows for hot.xml, for the floor to open as it is.
    dom::InitializeDomService();
    render::InitializeRenderer();
    const fs::path samePage = work / "hot.html";
    std::ofstream(samePage)
        << render::RenderTreeDocument((data / "fav/hot.xml").string(), data.string()).html;
    const std::string self = SelfPath();
    const fs::path buildDir = fs::path(self).parent_path().parent_path();
    const std::string vantiro = (buildDir / "vantiro").string();
    const std::string window = (buildDir / "vantiro-window").string();
    const std::string feedsAsString = std::to_string(kFeeds);
    int status = 0;
    TimeRun({self, "--child-window", fresh.string(), feedsAsString}, true, &status);
    if (status != 0) std::printf("the start that downloads the fresh copies failed\n");
    // A per-user folder ($XDG_DATA_HOME/vantiro) that holds the same data.
    const fs::path xdg = work / "xdg";
    fs::create_directories(xdg);
    fs::copy(fresh, xdg / "vantiro", fs::copy_options::recursive);
    const std::vector<std::string> perUser = {"XDG_DATA_HOME=" + xdg.string()};

    std::vector<double> withFeeds, nothingDue, bare, check, checkBefore, checkPerUser,
        checkSameFolder;
    for (int r = 0; r < runs; ++r) {
        // Every run of (a) starts with all 15 feeds due.
        MakeAllDue(data, dueIndex);
        withFeeds.push_back(
            TimeRun({self, "--child-window", data.string(), feedsAsString}, true, &status));
        if (status != 0 || withFeeds.back() < 0)
            std::printf("window run failed (status %d)\n", status);
        bare.push_back(TimeRun({self, "--child-bare", samePage.string()}, true, &status));
        nothingDue.push_back(TimeRun({self, "--child-window", fresh.string(), "0"}, true, &status));
        if (status != 0 || nothingDue.back() < 0)
            std::printf("window run failed (status %d)\n", status);
        check.push_back(TimeRun({vantiro, "--check", "--data-dir", data.string()}, false, &status));
        checkBefore.push_back(
            TimeRun({window, "--check", "--data-dir", data.string()}, false, &status));
        checkPerUser.push_back(TimeRun({vantiro, "--check"}, false, &status, perUser));
        checkSameFolder.push_back(
            TimeRun({vantiro, "--check", "--data-dir", (xdg / "vantiro").string()}, false, &status,
                    perUser));
    }
    const double a = Median(withFeeds);
    const double a0 = Median(nothingDue);
    const double b = Median(bare);
    std::printf("runs: %d (medians)\n", runs);
    std::printf("(a)  window, %d feeds due, to the last headline and the first page: %7.1f ms\n",
                kFeeds, a * 1000);
    std::printf("(a0) window, nothing due, to the first page:                        %7.1f ms\n",
                a0 * 1000);
    std::printf("(b)  bare Qt WebEngine window opening the same page (floor):        %7.1f ms\n",
                b * 1000);
    std::printf("     ratio a / b: %.2f (goal 1.2)   ratio a0 / b: %.2f\n", b > 0 ? a / b : 0.0,
                b > 0 ? a0 / b : 0.0);
    std::printf(
        "(c) vantiro --check (no Qt Widgets, no web engine):              %7.1f ms, peak %.1f "
        "MiB\n",
        Median(check) * 1000, PeakKb({vantiro, "--check", "--data-dir", data.string()}) / 1024.0);
    std::printf(
        "    before: an executable that loads Widgets and the web engine, ending\n"
        "    as soon as it has started (the cost --check paid for them): %7.1f ms, peak %.1f MiB\n",
        Median(checkBefore) * 1000,
        PeakKb({window, "--check", "--data-dir", data.string()}) / 1024.0);
    std::printf(
        "(d) vantiro --check in the per-user folder (its stylesheets compared\n"
        "    and kept up to date) %.2f ms, with --data-dir of that folder %.2f ms:\n"
        "    %.2f ms before the window starts\n",
        Median(checkPerUser) * 1000, Median(checkSameFolder) * 1000,
        (Median(checkPerUser) - Median(checkSameFolder)) * 1000);

    std::printf("the tree alone, start to first paint, 100 000 items (medians):\n");
    for (const int perFolder : {0, 100}) {
        const fs::path tree = work / ("tree" + std::to_string(perFolder) + ".xml");
        std::ofstream(tree) << BigTree(perFolder);
        std::vector<double> floorRuns, treeRuns;
        for (int r = 0; r < std::max(runs, 5); ++r) {
            floorRuns.push_back(TimeRun({self, "--child-bare-tree", tree.string()}, true, &status));
            treeRuns.push_back(TimeRun({self, "--child-tree", tree.string()}, true, &status));
        }
        const double d = Median(floorRuns);
        const double e = Median(treeRuns);
        const char* shape = perFolder == 0 ? "flat             " : "in folders of 100";
        std::printf("(e) libxml2 + bare QTreeWidget, %s (floor): %7.1f ms\n", shape, d * 1000);
        std::printf("(f) CLeftView, %s:                          %7.1f ms\n", shape, e * 1000);
        std::printf("    ratio f / e: %.2f%s\n", d > 0 ? e / d : 0.0,
                    perFolder == 0 ? " (goal 0.5)" : "");
    }
    fs::remove_all(work);
    return 0;
}
