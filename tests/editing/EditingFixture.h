#pragma once
// A real tree view over real files in a temporary program directory, shown on
// the offscreen platform, with the helpers the editing tests share: finding
// items and points on their rows, answering the properties dialog, reading
// the context menu that is up, and reading saved files back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <initializer_list>
#include <string>
#include <vector>

#include "editing/CDlgTreePro.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"
#include "treedoc/Dom.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"

// GoogleTest finds this by the argument's namespace (Qt's is the global one),
// so failures show Qt strings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace editingtest {

inline std::string FavDoc(const std::string& items, const std::string& type = "fav") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<?xml-stylesheet type=\"text/xsl\" href=\"fav.xsl\"?>\n"
           "<Tree Type=\"" +
           type + "\">\n" + items + "\n</Tree>\n";
}

// What to type into the properties dialog before clicking OK.
struct Typed {
    std::string title{};
    std::string href{};
    std::string fileName{};  // typed after the storage button, so it wins over a proposal
    std::string rss{};
    std::string desc{};
    int mode = SAVE_AT_POSITION;
    bool keepProposal = false;  // leave the proposed file name as it is
};

inline testsupport::RecordingModalUi::DialogAnswer Fill(Typed typed) {
    return [typed](QDialog& d) {
        auto line = [&d](int id) {
            return d.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id));
        };
        line(1000)->setText(QString::fromStdString(typed.title));
        if (!typed.href.empty()) line(1001)->setText(QString::fromStdString(typed.href));
        if (!typed.rss.empty()) line(1003)->setText(QString::fromStdString(typed.rss));
        if (!typed.desc.empty()) {
            d.findChild<QPlainTextEdit*>("edit1004")
                ->setPlainText(QString::fromStdString(typed.desc));
        }
        const int radio = typed.mode == SAVE_AS_CHILD  ? 1006
                          : typed.mode == SAVE_AS_FILE ? 1007
                                                       : 1005;
        d.findChild<QRadioButton*>(QStringLiteral("radio%1").arg(radio))->click();
        if (!typed.keepProposal) {
            line(1002)->setText(QString::fromStdString(typed.fileName));
        }
        d.findChild<QPushButton*>("button1")->click();
        return d.result();
    };
}

class EditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        treedoc::SetProgramDirectory(dir.Path());
        view.resize(500, 700);
        view.show();
    }

    // Loads a document under `parent` (null: the top level) with the real loader.
    void Load(const std::string& relative, QTreeWidgetItem* parent = nullptr) {
        ASSERT_TRUE(view.LoadTreeDocument(dir.File(relative), parent)) << relative;
    }

    // Expands an item for the first time through the view, which loads its
    // branch (its inline children, or its local document).
    void Expand(QTreeWidgetItem* item) {
        view.ExpandItem(item);
        QApplication::processEvents();
        ASSERT_TRUE(CLeftView::AsTreeItem(item)->ExpandedOnce());
    }

    // Loads a document's items under `item` in place of its placeholder and
    // counts the branch as loaded, so that showing it loads nothing more.
    void LoadUnder(const std::string& relative, QTreeWidgetItem* item) {
        view.DeleteFirstChild(item);
        Load(relative, item);
        CLeftView::AsTreeItem(item)->SetExpandedOnce(true);
    }

    // The placeholder of an item whose branch is counted as loaded, as it
    // shows while a download is on its way.
    static QTreeWidgetItem* ShownPlaceholder(QTreeWidgetItem* item) {
        CLeftView::AsTreeItem(item)->SetExpandedOnce(true);
        return item->child(0);
    }

    // The item reached by following captions from the top level.
    QTreeWidgetItem* Find(std::initializer_list<const char*> titles) const {
        return FindAlong(titles);
    }
    template <typename Titles>
    QTreeWidgetItem* FindAlong(const Titles& titles) const {
        QTreeWidgetItem* at = view.invisibleRootItem();
        for (const char* title : titles) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < at->childCount() && !next; ++i) {
                if (at->child(i)->text(0) == QString::fromUtf8(title)) next = at->child(i);
            }
            if (!next) return nullptr;
            at = next;
        }
        return at;
    }

    static QStringList Captions(QTreeWidgetItem* parent) {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i) out << parent->child(i)->text(0);
        return out;
    }
    QStringList TopCaptions() const { return Captions(view.invisibleRootItem()); }

    // A point on the given part of the item's row, found by asking the view.
    QPoint PointOn(QTreeWidgetItem* item, TreeHitPart part) {
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
        view.scrollToItem(item);
        QApplication::processEvents();
        const QRect row = view.visualItemRect(item);
        const int y = row.center().y();
        for (int x = 0; x < view.viewport()->width(); ++x) {
            const TreeHit hit = view.HitTest(QPoint(x, y));
            if (hit.item == item && hit.part == part) return QPoint(x, y);
        }
        ADD_FAILURE() << "no point on that part of the row";
        return {};
    }

    // The commands of the context menu that is up (0 for a separator); closes it.
    static std::vector<int> OpenMenuCommands(QStringList* texts = nullptr) {
        std::vector<int> commands;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return commands;
        for (QAction* action : menu->actions()) {
            commands.push_back(action->isSeparator() ? 0 : action->data().toInt());
            if (texts && !action->isSeparator()) *texts << action->text();
        }
        menu->close();
        QApplication::processEvents();
        return commands;
    }

    static bool MenuIsUp() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    // Triggers the entry of the open menu that carries `command`, and lets the
    // queued command run.
    static bool ChooseFromMenu(int command) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return false;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->data().toInt() == command) chosen = action;
        }
        if (!chosen) return false;
        chosen->trigger();
        menu->close();
        QApplication::processEvents();
        QApplication::processEvents();
        return true;
    }

    // Right-clicks the label of `item`.
    void RightClickLabel(QTreeWidgetItem* item) {
        view.OnItemRightClick(PointOn(item, TreeHitPart::Label));
    }

    // The saved file as it is on disk now.
    dom::Document Saved(const std::string& relative) const {
        dom::Document doc = dom::Document::Create();
        EXPECT_TRUE(doc.Load(dir.File(relative))) << relative << ": " << doc.GetParseError().reason;
        return doc;
    }

    // The TreeNode elements directly under `parent` (the Tree root when none).
    static std::vector<dom::Node> TreeNodes(const dom::Node& parent) {
        std::vector<dom::Node> out;
        if (!parent || !parent.HasChildNodes()) return out;
        for (dom::Node n = parent.FirstChild(); n; n = n.NextSibling()) {
            if (n.IsElement() && n.Name() == treedoc::kTreeNodeElement) out.push_back(n);
        }
        return out;
    }

    static std::vector<std::string> Titles(const std::vector<dom::Node>& nodes) {
        std::vector<std::string> out;
        for (const dom::Node& n : nodes) out.push_back(n.GetAttribute(treedoc::kAttrTitle));
        return out;
    }

    // The TreeNode reached by following titles from the root of a saved file;
    // none when the path does not exist there.
    dom::Node SavedNode(const std::string& relative, std::initializer_list<const char*> titles) {
        dom::Node at = Saved(relative).DocumentElement();
        for (const char* title : titles) {
            dom::Node next;
            for (const dom::Node& n : TreeNodes(at)) {
                if (n.GetAttribute(treedoc::kAttrTitle) == title) {
                    next = n;
                    break;
                }
            }
            if (!next) return {};
            at = next;
        }
        return at;
    }

    // The child elements of a node, by name, in order.
    static std::vector<std::string> ChildNames(const dom::Node& node) {
        std::vector<std::string> out;
        if (!node.HasChildNodes()) return out;
        for (dom::Node n = node.FirstChild(); n; n = n.NextSibling()) out.push_back(n.Name());
        return out;
    }

    std::vector<QString> Messages() const {
        std::vector<QString> out;
        for (const auto& box : ui.boxes) out.push_back(box.text);
        return out;
    }

    testsupport::TempDir dir;
    testsupport::RecordingModalUi ui;
    CLeftView view{ui};
};

}  // namespace editingtest
