// The subscriptions in the tree: the items under 新闻订阅 that get
// headlines, through its folders at any depth, and what unsubscribing
// removes besides the items themselves.
#include <string>
#include <vector>

#include "feeds/CopyTexts.h"
#include "feeds/Unsubscribe.h"
#include "treedoc/Subscriptions.h"
#include "treeview/CLeftView.h"

std::vector<uint64_t> CLeftView::HeadlineItemsUnder(QTreeWidgetItem* holder) {
    std::vector<uint64_t> serials;
    // A folder's items are made from its node, as its first opening would;
    // it stays closed. Nothing here shows a box or runs events.
    CTreeItem* folder = AsTreeItem(holder);
    if (folder && treedoc::IsInlineFolder(folder->Node()) && !folder->ExpandedOnce()) {
        OnItemExpanding(folder);
    }
    for (int i = 0; holder && i < holder->childCount(); ++i) {
        CTreeItem* child = AsTreeItem(holder->child(i));
        if (!child) continue;
        if (!treedoc::IsInlineFolder(child->Node())) {
            serials.push_back(child->Serial());
            continue;
        }
        const std::vector<uint64_t> inside = HeadlineItemsUnder(child);
        serials.insert(serials.end(), inside.begin(), inside.end());
    }
    return serials;
}

void CLeftView::RemoveUnsubscribedCopies(const std::vector<feeds::SubscribedCopy>& copies,
                                         const dom::Document& doc) {
    // While the file still holds the feeds (its save failed), so do their copies.
    if (copies.empty() || m_documents.HasUnsavedEdit(doc)) return;
    const std::vector<std::string> removed = feeds::RemoveUnsubscribedCopies(copies, doc);
    if (!removed.empty()) {
        emit statusTextRequested(QString::fromUtf8(feeds::kCopiesUnsubscribed).arg(removed.size()));
    }
}
