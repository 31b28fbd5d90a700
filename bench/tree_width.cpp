// What the tree's column width costs: the real tree showing a document of
// many feeds, measured with the column widened a row at a time (as the tree
// does) against the header re-measuring every row on each change (Qt's
// ResizeToContents, the old way). For each: the first show, opening one
// folder of 1 000 items, and 1 000 caption changes as headlines arrive.
//
// Usage: bench_tree_width [--items 5000] [--folder 1000]

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <cstdio>
#include <filesystem>
#include <string>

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
    return 0;
}
