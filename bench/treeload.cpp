// Loading big tree documents into the navigation tree.
//
// For documents of 10 000, 100 000 and 1 000 000 items it times, each in a
// process of its own so that peak memory is that phase's alone:
//   (a) a bare libxml2 parse of the file's bytes,
//   (b) as many bare QTreeWidgetItem insertions into a QTreeWidget,
//   (c) LoadTreeDocument of the file into CLeftView (read, parse, items),
// and prints the best of three runs, items per second, peak memory, and the
// ratio c / (a + b). Run: build/bench/bench_treeload [max-items]

#include <libxml/parser.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "ui/ModalUi.h"
#include "treedoc/Dom.h"
#include "treeview/CLeftView.h"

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

}  // namespace

int main(int argc, char** argv) {
    const int maxItems = argc > 1 ? std::atoi(argv[1]) : 1000000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        char runtime[] = "/tmp/vantiro-bench-runtime-XXXXXX";
        if (mkdtemp(runtime)) qputenv("XDG_RUNTIME_DIR", runtime);
    }
    dom::InitializeDomService();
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
    return 0;
}
