// One edit in a big favourites document: every edit saves the whole document
// at once, so its cost grows with the document.
//
// For documents of 1 000, 10 000 and 100 000 top-level items it loads the
// document into CLeftView, then times each command on an item in the middle
// (new item at position, paste, properties, delete) and a bare save of the
// same document, which is the floor an edit cannot go below. Prints the best
// of five runs in milliseconds and each command's ratio to the bare save.
// New item and delete are timed again on the document loaded as the window
// loads index.xml ("watched"): each save then first checks that no other
// program changed the file (a read and hash of it) and hashes what it wrote.
// Run: build/bench/bench_editing [max-items]

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "treedoc/Dom.h"
#include "treedoc/ProgramDirectory.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace {

// Answers every dialog by typing a title and clicking OK; boxes are counted.
class AnsweringUi : public ui::IModalUi {
public:
    void Warning(QWidget*, const QString&, const QString&) override { ++boxes; }
    void Information(QWidget*, const QString&, const QString&) override { ++boxes; }
    bool Question(QWidget*, const QString&, const QString&) override { return true; }
    int RunDialog(QDialog& dialog) override {
        dialog.findChild<QLineEdit*>("edit1000")->setText(QStringLiteral("基准 项目"));
        dialog.findChild<QPushButton*>("button1")->click();
        return dialog.result();
    }
    QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString GetSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool GetCredentials(QWidget*, const QString&, const QString&, ui::Credentials&) override {
        return false;
    }
    int boxes = 0;
};

std::string MakeDocument(int items) {
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\"?>\n<Tree Type=\"fav\">\n"
        "<TreeNode Title=\"root\">\n";
    doc.reserve(static_cast<size_t>(items) * 100);
    for (int i = 0; i < items; ++i) {
        doc += "  <TreeNode Title=\"条目 " + std::to_string(i) +
               "\" Href=\"https://example.com/p/" + std::to_string(i) + "\"><Desc>说明 " +
               std::to_string(i) + "</Desc></TreeNode>\n";
    }
    doc += "</TreeNode>\n</Tree>\n";
    return doc;
}

double Milliseconds(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Best(int runs, const std::function<double()>& once) {
    double best = 1e100;
    for (int i = 0; i < runs; ++i) best = std::min(best, once());
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int maxItems = argc > 1 ? std::atoi(argv[1]) : 100000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        char runtime[] = "/tmp/vantiro-bench-runtime-XXXXXX";
        if (mkdtemp(runtime)) qputenv("XDG_RUNTIME_DIR", runtime);
    }
    dom::InitializeDomService();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    char folder[] = "/tmp/vantiro-bench-editing-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    treedoc::SetProgramDirectory(folder);
    // index.xml is read from the working directory, as in the window.
    if (chdir(folder) != 0) return 1;
    const std::string path = std::string(folder) + "/links.xml";

    std::printf("%10s %-22s %12s %14s\n", "items", "edit", "best ms", "x bare save");
    for (int items = 1000; items <= maxItems; items *= 10) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << MakeDocument(items);
        }
        AnsweringUi modal;
        CLeftView view(modal);
        view.LoadTreeDocument(path, nullptr);
        QTreeWidgetItem* root = view.topLevelItem(0);
        view.DeleteFirstChild(root);
        view.InsertNodeItems(CLeftView::ItemNode(root).FirstChild(), root);
        CLeftView::AsTreeItem(root)->SetExpandedOnce(true);
        auto middle = [&] { return root->child(root->childCount() / 2); };

        const dom::Document doc = CLeftView::ItemNode(root).OwnerDocument();
        const double save = Best(5, [&] { return Milliseconds([&] { doc.Save(path); }); });
        const double add = Best(5, [&] {
            view.setCurrentItem(middle());
            return Milliseconds([&] { view.OnNewItem(); });
        });
        const double paste = Best(5, [&] {
            view.setCurrentItem(middle());
            view.OnCopyItem();
            return Milliseconds([&] { view.OnPasteItem(); });
        });
        const double properties = Best(5, [&] {
            view.setCurrentItem(middle());
            return Milliseconds([&] { view.OnItemProperties(); });
        });
        const double remove = Best(5, [&] {
            view.setCurrentItem(middle());
            return Milliseconds([&] { view.OnRemoveItem(); });
        });
        auto row = [&](const char* name, double ms) {
            std::printf("%10d %-22s %12.2f %14.2f\n", items, name, ms, ms / save);
        };
        row("bare save", save);
        row("new item", add);
        row("paste", paste);
        row("properties", properties);
        row("delete", remove);

        // The same document as the window's index.xml, watched for other programs' changes.
        {
            std::ofstream out(std::string(folder) + "/index.xml",
                              std::ios::binary | std::ios::trunc);
            out << MakeDocument(items);
        }
        CLeftView watched(modal);
        watched.OnInitialUpdate();
        QTreeWidgetItem* first = watched.topLevelItem(0);
        auto watchedMiddle = [&] { return first->child(first->childCount() / 2); };
        row("new item, watched", Best(5, [&] {
                watched.setCurrentItem(watchedMiddle());
                return Milliseconds([&] { watched.OnNewItem(); });
            }));
        row("delete, watched", Best(5, [&] {
                watched.setCurrentItem(watchedMiddle());
                return Milliseconds([&] { watched.OnRemoveItem(); });
            }));
        if (modal.boxes != 0)
            std::printf("%10d unexpected message boxes: %d\n", items, modal.boxes);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
