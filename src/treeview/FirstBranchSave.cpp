/*
 * Reaches the document through a child of the first root item, since the item's own node may
 * belong elsewhere.
 */
#include "treeview/FirstBranchSave.h"

#include "treedoc/TreeItems.h"
#include "treeview/CLeftView.h"

std::string SaveFirstBranchDocument(const CLeftView& view) {
    QTreeWidgetItem* first = view.FirstRootItem();
    QTreeWidgetItem* child = first ? CLeftView::GetChildItem(first) : nullptr;
    return treedoc::SaveOwnerDocument(CLeftView::ItemNode(child));
}
