/*
 * Walks from an item up to its root and compares the owner documents it meets with the local file
 * a location names, stopping at the first match.
 */
#include "treeview/DocumentCycle.h"

#include "treedoc/DomFiles.h"
#include "treedoc/TreeItems.h"
#include "treeview/CLeftView.h"

bool DocumentHoldsItem(const std::string& location, QTreeWidgetItem* parent) {
    if (!parent) {
        return false;
    }
    const dom::LocalPath target = dom::LocalPathFromLocation(location);
    if (!target.ok) {
        return false;
    }
    std::string lastUrl;  // siblings up a chain mostly share one document
    for (QTreeWidgetItem* item = parent; item; item = item->parent()) {
        const dom::Node node = CLeftView::ItemNode(item);
        if (!node) {
            continue;
        }
        const std::string url = node.OwnerDocument().Url();
        // Only the previous URL is remembered: a chain A, A, B, A compares A twice, which cannot
        // change the answer.
        if (url.empty() || url == lastUrl) {
            continue;
        }
        lastUrl = url;
        if (treedoc::IsSameLocalDocument(target.path, url)) {
            return true;
        }
    }
    return false;
}
