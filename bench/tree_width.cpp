// What the tree's column width costs: the real tree showing a document of
// many feeds, measured with the column widened a row at a time (as the tree
// does) against the header re-measuring every row on each change (Qt's
// ResizeToContents, the old way). For each: the first show, opening one
// folder of 1 000 items, and 1 000 caption changes as headlines arrive.
//
// Then the first expansion of a folder of 1 000 and of 10 000 items (inline
// children of a small document), from the click to the first paint of the
// opened branch (median of 15): the real tree against the floor, a bare
// QTreeWidget making an item per child element of the same libxml2 nodes
// when its folder opens, and against the goals, one 16 ms frame and 50 ms.
//
// Usage: bench_tree_width [--items 5000] [--folder 1000]

#include <libxml/parser.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "treedoc/ProgramDirectory.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace fs = std::filesystem;

namespace {

class SilentModalUi : public ui::IModalUi {
public:
    void Warning(QWidget*, const QString&, const QString&) override {}
    void Information(QWidget*, const QString&, const QString&) override {}
    bool Question(QWidget*, const QString&, const QString&) override { return false; }
    int RunDialog(QDialog&) override { return QDialog::Rejected; }
    QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString GetSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool GetCredentials(QWidget*, const QString&, const QString&, ui::Credentials&) override {
        return false;
    }
};

double Ms(QElapsedTimer& clock) { return clock.nsecsElapsed() / 1e6; }

void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct Figures {
    double firstShow = 0, folder = 0, captions = 0;
};

Figures Measure(bool measureEveryRow, int feeds) {
    SilentModalUi modalUi;
    CLeftView view(modalUi);
    if (measureEveryRow) view.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    view.resize(400, 800);
    Figures f;
    QElapsedTimer clock;

    clock.start();
    view.LoadTreeDocument("index.xml", nullptr);
    QTreeWidgetItem* top = view.FirstRootItem();
    view.ExpandItem(top);
    view.show();
    Settle();
    f.firstShow = Ms(clock);

    QTreeWidgetItem* folder = view.topLevelItem(1);
    clock.restart();
    view.ExpandItem(folder);
    Settle();
    f.folder = Ms(clock);

    clock.restart();
    for (int i = 0; i < top->childCount() && i < feeds; ++i) {
        CLeftView::SetItemText(top->child(i), "headline number " + std::to_string(i) + " of the feed");
        if (i % 10 == 0) Settle();  // results arrive one by one, the loop runs between them
    }
    Settle();
    f.captions = Ms(clock);
    return f;
}

// Processes events until `view` has painted once more.
class NextPaint : public QObject {
public:
    explicit NextPaint(QAbstractScrollArea& view) : m_view(view) {
        view.viewport()->installEventFilter(this);
    }
    ~NextPaint() override { m_view.viewport()->removeEventFilter(this); }
    void Wait() {
        while (!m_painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A document of a few items and one folder of `children` inline items.
std::string FolderDocument(int children) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree>";
    for (int i = 0; i < 5; ++i) doc += "<TreeNode Title=\"item " + std::to_string(i) + "\"/>";
    doc += "<TreeNode Title=\"Folder\">";
    for (int i = 0; i < children; ++i) {
        doc += "<TreeNode Title=\"条目 " + std::to_string(i) + "\" Href=\"https://example.com/p/" +
               std::to_string(i) + "\"/>";
    }
    return doc + "</TreeNode></Tree>";
}

// The real tree: the milliseconds from opening the folder to its paint.
double RealExpansion(const std::string& path) {
    SilentModalUi modalUi;
    CLeftView view(modalUi);
    view.resize(300, 800);
    view.LoadTreeDocument(path, nullptr);
    view.show();
    NextPaint(view).Wait();
    QTreeWidgetItem* folder = view.topLevelItem(view.topLevelItemCount() - 1);
    QElapsedTimer clock;
    clock.start();
    NextPaint painted(view);
    view.ExpandItem(folder);
    painted.Wait();
    return Ms(clock);
}

// The floor: a bare tree whose folder item gets an item per child element
// of the parsed folder when it opens.
double BareExpansion(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(),
                                  nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    xmlNodePtr folderNode = xmlGetLastChild(xmlDocGetRootElement(doc));
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    tree.setUniformRowHeights(true);
    tree.resize(300, 800);
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
        xmlChar* title = xmlGetProp(n, reinterpret_cast<const xmlChar*>("Title"));
        auto* item = new QTreeWidgetItem(
            QStringList{QString::fromUtf8(reinterpret_cast<const char*>(title))});
        xmlFree(title);
        if (n == folderNode) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        tree.addTopLevelItem(item);
    }
    QObject::connect(&tree, &QTreeWidget::itemExpanded, [&](QTreeWidgetItem* folder) {
        QList<QTreeWidgetItem*> items;
        for (xmlNodePtr n = folderNode->children; n; n = n->next) {
            xmlChar* title = xmlGetProp(n, reinterpret_cast<const xmlChar*>("Title"));
            items.append(new QTreeWidgetItem(
                QStringList{QString::fromUtf8(reinterpret_cast<const char*>(title))}));
            xmlFree(title);
        }
        folder->addChildren(items);
    });
    tree.show();
    NextPaint(tree).Wait();
    QElapsedTimer clock;
    clock.start();
    NextPaint painted(tree);
    tree.expandItem(tree.topLevelItem(tree.topLevelItemCount() - 1));
    painted.Wait();
    const double ms = Ms(clock);
    tree.clear();
    xmlFreeDoc(doc);
    return ms;
}

void FirstExpansions(const testsupport::TempDir& dir) {
    std::printf("\nfirst expansion of a folder, to its first paint (median of 15)\n");
    std::printf("%10s %14s %14s %12s %10s %12s\n", "children", "real tree", "bare floor",
                "real/floor", "goal", "real/goal");
    for (const auto& [children, goalMs] : {std::pair{1000, 16.0}, std::pair{10000, 50.0}}) {
        const std::string path =
            dir.Write("folder" + std::to_string(children) + ".xml", FolderDocument(children));
        std::vector<double> real, bare;
        for (int run = 0; run < 16; ++run) {
            // The first of each is a warm-up.
            const double r = RealExpansion(path);
            const double b = BareExpansion(path);
            if (run == 0) continue;
            real.push_back(r);
            bare.push_back(b);
        }
        const double r = Median(real), b = Median(bare);
        std::printf("%10d %11.1f ms %11.1f ms %12.2f %7.0f ms %12.2f\n", children, r, b, r / b,
                    goalMs, r / goalMs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int items = 5000;
    int folderItems = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--items") items = std::stoi(argv[i + 1]);
        else if (a == "--folder") folderItems = std::stoi(argv[i + 1]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testsupport::TempDir dir;
    std::string index = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"Feeds\">";
    for (int i = 0; i < items; ++i) {
        index += "<TreeNode Title=\"feed " + std::to_string(i) + "\" Rss=\"http://127.0.0.1:9/f" +
                 std::to_string(i) + "\"/>";
    }
    index += "</TreeNode><TreeNode Title=\"Folder\">";
    for (int i = 0; i < folderItems; ++i) {
        index += "<TreeNode Title=\"link " + std::to_string(i) + "\" Href=\"http://example.com/\"/>";
    }
    index += "</TreeNode></Tree>";
    dir.Write("index.xml", index);
    treedoc::SetProgramDirectory(dir.Path());
    fs::current_path(dir.Path());

    std::printf("first item of %d feeds, a folder of %d items, %d headline captions\n", items,
                folderItems, std::min(items, 1000));
    std::printf("%-32s %12s %12s %14s\n", "", "first show", "folder open", "1000 captions");
    for (const bool everyRow : {true, false}) {
        // A warm-up run first, so both are measured alike.
        Measure(everyRow, 1000);
        const Figures f = Measure(everyRow, 1000);
        std::printf("%-32s %9.1f ms %9.1f ms %11.1f ms\n",
                    everyRow ? "header measures every row" : "widened a row at a time", f.firstShow,
                    f.folder, f.captions);
    }
    FirstExpansions(dir);
    return 0;
}
