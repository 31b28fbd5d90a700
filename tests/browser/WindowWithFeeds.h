#pragma once
// The real main window over a temporary data folder that holds the shipped
// stylesheets, with the means to use its tree as a reader does: expand an
// item, click a caption, wait until every download has been applied.

#include <QDir>
#include <QMouseEvent>
#include <QTreeWidgetItem>
#include <string>

#include "browser/PageWaits.h"
#include "frame/FrameFixture.h"
#include "support/TempDir.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "treeview/CTreeItem.h"

namespace testsupport {

class WindowWithFeeds : public frametest::FrameTest {
protected:
    // Writes index.xml with `items` inside the first root item, puts the
    // stylesheets where the program installs them, and opens the window.
    void Open(const std::string& items) {
        for (const char* folder : {"", "fav/", "rss/", "url/"}) {
            for (const char* sheet : {"fav.xsl", "rss.xsl"}) {
                dir.Write(std::string(folder) + sheet,
                          ReadFile(std::string(VANTIRO_SOURCE_DATA_DIR) + "/" + sheet));
            }
        }
        dir.Write("index.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tree><TreeNode Title=\"Top\">" +
                                   items + "</TreeNode></Tree>");
        // The program works in its data folder, as it does after start-up.
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(dir.Path()));
        MakeFrame();
        Tree()->OnInitialUpdate();
        WaitUntil([&] { return Idle(); });
    }

    void TearDown() override {
        if (mainFrame) WaitUntil([&] { return Idle(); });
        FrameTest::TearDown();
        if (!m_previousFolder.isEmpty()) QDir::setCurrent(m_previousFolder);
    }

    CLeftView* Tree() { return mainFrame->LeftView(); }

    bool Idle() { return Tree()->TaskQueue().empty() && Tree()->RunningWorkers() == 0; }

    // The child of `parent` (the first root item when null) whose item is
    // titled `title` (a feed's caption becomes its newest headline).
    QTreeWidgetItem* Item(const QString& title, QTreeWidgetItem* parent = nullptr) {
        if (!parent) parent = Tree()->FirstRootItem();
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            CTreeItem* item = CLeftView::AsTreeItem(parent->child(i));
            if (item && item->Node() &&
                treedoc::GetNodeAttribute(item->Node(), treedoc::kAttrTitle) == title.toStdString()) {
                return item;
            }
        }
        return nullptr;
    }

    // Expands `item` and waits until its children came (from a download).
    bool ExpandAndWait(QTreeWidgetItem* item) {
        Tree()->ExpandItem(item);
        return WaitUntil([&] { return Idle(); });
    }

    // Clicks the caption of `item` with the mouse.
    bool ClickCaption(QTreeWidgetItem* item) {
        CLeftView* tree = Tree();
        tree->scrollToItem(item);
        const QRect rect = tree->visualItemRect(item);
        for (int x = rect.left(); x < rect.right(); ++x) {
            const QPoint p(x, rect.center().y());
            if (tree->HitTest(p).part != TreeHitPart::Label) continue;
            const QPointF local(p + QPoint(3, 0));
            const QPointF global = tree->viewport()->mapToGlobal(local);
            QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(tree->viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(tree->viewport(), &release);
            return true;
        }
        return false;
    }

private:
    QString m_previousFolder;
};

}  // namespace testsupport
