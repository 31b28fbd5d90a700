// Loading big tree documents into the navigation tree.
//
// For documents of 10 000, 100 000 and 1 000 000 items it times, each in a
// process of its own so that peak memory is that phase's alone:
//   (a) a bare libxml2 parse of the file's bytes,
//   (b) as many bare QTreeWidgetItem insertions into a QTreeWidget,
//   (c) LoadTreeDocument of the file into CLeftView (read, parse, items),
// and prints the best of three runs, items per second, peak memory, and the
// ratio c / (a + b).
// Then, for 100 000 items flat and in 1 000 folders of 100, the time from
// the start of the load to the tree's first paint on screen (offscreen):
//   (d) the floor: libxml2 reads the file and a bare QTreeWidget shows an
//       item per TreeNode, every folder's children made at once,
//   (e) CLeftView::LoadTreeDocument, then the view shown,
// and the ratio e / d.
// Run: build/bench/bench_treeload [max-items]
// build/bench/bench_treeload --profile [items] only repeats (e) for a flat
// document, ten times in this process, for a profiler to watch.

#include <libxml/parser.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "treedoc/Dom.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace {

std::string MakeDocument(int items) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"fav\">\n";
    doc.reserve(static_cast<size_t>(items) * 90);
    for (int i = 0; i < items; ++i) {
        doc += "  <TreeNode Title=\"条目 " + std::to_string(i) + "\" Href=\"https://example.com/p/" +
               std::to_string(i) + "\"/>\n";
    }
    doc += "</Tree>\n";
    return doc;
}

// The same items in folders of `perFolder` (each folder a TreeNode with
// its items inline); perFolder 0 means flat.
std::string MakeFolderedDocument(int items, int perFolder) {
    if (perFolder == 0) return MakeDocument(items);
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tree Type=\"fav\">\n";
    doc.reserve(static_cast<size_t>(items) * 100);
    for (int i = 0; i < items; ++i) {
        if (i % perFolder == 0) {
            if (i > 0) doc += " </TreeNode>\n";
            doc += " <TreeNode Title=\"文件夹 " + std::to_string(i / perFolder) + "\">\n";
        }
        doc += "  <TreeNode Title=\"条目 " + std::to_string(i) +
               "\" Href=\"https://example.com/p/" + std::to_string(i) + "\"/>\n";
    }
    if (items > 0) doc += " </TreeNode>\n";
    doc += "</Tree>\n";
    return doc;
}

// Processes events until `view` has painted its rows once.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QAbstractScrollArea& view) : m_view(view) {
        view.viewport()->installEventFilter(this);
    }
    void Wait() {
        while (!m_painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_view.viewport()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) m_painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractScrollArea& m_view;
    bool m_painted = false;
};

// The floor's items for the TreeNode children of `element`.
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double Seconds(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `phase` three times in a child process; returns the best time and the
// child's peak resident memory in KiB.
struct Figure {
    double seconds = 0;
    long peakKiB = 0;
};

Figure Measure(const std::function<double()>& phase) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double best = 1e100;
        for (int run = 0; run < 3; ++run) best = std::min(best, phase());
        if (write(fds[1], &best, sizeof best) != sizeof best) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    Figure f;
    if (read(fds[0], &f.seconds, sizeof f.seconds) != sizeof f.seconds) f.seconds = -1;
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    f.peakKiB = usage.ru_maxrss;
    return f;
}

int g_argc = 1;
char g_arg0[] = "bench_treeload";
char* g_argv[] = {g_arg0, nullptr};

// (e) of a flat document of `items`, ten times, in this process.
int Profile(int items) {
    char path[] = "/tmp/vantiro-bench-XXXXXX";
    const int fd = mkstemp(path);
    const std::string doc = MakeDocument(items);
    if (fd < 0 || write(fd, doc.data(), doc.size()) != static_cast<ssize_t>(doc.size())) return 1;
    close(fd);
    QApplication app(g_argc, g_argv);
    ui::QtModalUi modal;
    for (int run = 0; run < 10; ++run) {
        CLeftView view(modal);
        view.resize(300, 800);
        FirstPaint painted(view);
        const double seconds = Seconds([&] {
            view.LoadTreeDocument(path, nullptr);
            view.show();
            painted.Wait();
        });
        std::printf("%10d %-36s %10.3f\n", items, "(e) CLeftView, flat", seconds);
    }
    unlink(path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool profile = argc > 1 && std::string(argv[1]) == "--profile";
    const int maxItems = argc > 1 && !profile ? std::atoi(argv[1]) : 1000000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        char runtime[] = "/tmp/vantiro-bench-runtime-XXXXXX";
        if (mkdtemp(runtime)) qputenv("XDG_RUNTIME_DIR", runtime);
    }
    dom::InitializeDomService();
    if (profile) return Profile(argc > 2 ? std::atoi(argv[2]) : 100000);
    std::printf("%10s %-28s %10s %14s %12s\n", "items", "phase", "seconds", "items/s", "peak MiB");
    for (int items = 10000; items <= maxItems; items *= 10) {
        char path[] = "/tmp/vantiro-bench-XXXXXX";
        const int fd = mkstemp(path);
        const std::string doc = MakeDocument(items);
        if (fd < 0 || write(fd, doc.data(), doc.size()) != static_cast<ssize_t>(doc.size())) {
            return 1;
        }
        close(fd);

        const Figure a = Measure([&] {
            const std::string bytes = ReadAll(path);
            return Seconds([&] {
                xmlDocPtr d = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path,
                                            nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
                xmlFreeDoc(d);
            });
        });
        const Figure b = Measure([&] {
            QApplication app(g_argc, g_argv);
            QTreeWidget tree;
            return Seconds([&] {
                QList<QTreeWidgetItem*> list;
                list.reserve(items);
                for (int i = 0; i < items; ++i) {
                    list.append(new QTreeWidgetItem(QStringList{QString::number(i)}));
                }
                tree.addTopLevelItems(list);
                tree.clear();
            });
        });
        const Figure c = Measure([&] {
            QApplication app(g_argc, g_argv);
            ui::QtModalUi modal;
            CLeftView view(modal);
            return Seconds([&] {
                view.LoadTreeDocument(path, nullptr);
                view.clear();
            });
        });
        auto row = [&](const char* name, const Figure& f) {
            std::printf("%10d %-28s %10.3f %14.0f %12.1f\n", items, name, f.seconds,
                        items / f.seconds, f.peakKiB / 1024.0);
        };
        row("(a) libxml2 parse", a);
        row("(b) QTreeWidgetItem inserts", b);
        row("(c) LoadTreeDocument", c);
        std::printf("%10d %-28s %10.2f\n", items, "ratio c / (a + b)", c.seconds / (a.seconds + b.seconds));
        unlink(path);
    }

    // On screen: from the start of the load to the first paint.
    std::printf("\n%10s %-36s %10s %12s\n", "items", "to the first paint", "seconds", "peak MiB");
    const int onScreen = std::min(maxItems, 100000);
    for (const int perFolder : {0, 100}) {
        char path[] = "/tmp/vantiro-bench-XXXXXX";
        const int fd = mkstemp(path);
        const std::string doc = MakeFolderedDocument(onScreen, perFolder);
        if (fd < 0 || write(fd, doc.data(), doc.size()) != static_cast<ssize_t>(doc.size())) {
            return 1;
        }
        close(fd);
        const Figure d = Measure([&] {
            QApplication app(g_argc, g_argv);
            QTreeWidget tree;
            tree.setHeaderHidden(true);
            tree.setUniformRowHeights(true);
            tree.resize(300, 800);
            FirstPaint painted(tree);
            const double seconds = Seconds([&] {
                const std::string bytes = ReadAll(path);
                xmlDocPtr d = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path,
                                            nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
                QList<QTreeWidgetItem*> top;
                AddBareItems(xmlDocGetRootElement(d), nullptr, &top);
                tree.addTopLevelItems(top);
                xmlFreeDoc(d);
                tree.show();
                painted.Wait();
            });
            tree.clear();
            return seconds;
        });
        const Figure e = Measure([&] {
            QApplication app(g_argc, g_argv);
            ui::QtModalUi modal;
            CLeftView view(modal);
            view.resize(300, 800);
            FirstPaint painted(view);
            const double seconds = Seconds([&] {
                view.LoadTreeDocument(path, nullptr);
                view.show();
                painted.Wait();
            });
            view.clear();
            return seconds;
        });
        const char* shape = perFolder == 0 ? "flat" : "in folders of 100";
        auto row = [&](const std::string& name, const Figure& f) {
            std::printf("%10d %-36s %10.3f %12.1f\n", onScreen, name.c_str(), f.seconds,
                        f.peakKiB / 1024.0);
        };
        row(std::string("(d) libxml2 + QTreeWidget, ") + shape, d);
        row(std::string("(e) CLeftView, ") + shape, e);
        std::printf("%10d %-36s %10.2f   (goal flat: 0.50)\n", onScreen,
                    (std::string("ratio e / d, ") + shape).c_str(), e.seconds / d.seconds);
        unlink(path);
    }
    return 0;
}
