/*
 * Passes the document under the first root item to SaveBeforeClosing, or returns an empty string
 * when no node is there.
 */
#include "treeview/FirstBranchSave.h"

#include "treeview/CLeftView.h"

std::string SaveFirstBranchDocument(CLeftView& view) {
    QTreeWidgetItem* first = view.FirstRootItem();
    QTreeWidgetItem* child = first ? CLeftView::GetChildItem(first) : nullptr;
    const dom::Node node = CLeftView::ItemNode(child);
    return node ? view.SaveBeforeClosing(node.OwnerDocument()) : std::string();
}
