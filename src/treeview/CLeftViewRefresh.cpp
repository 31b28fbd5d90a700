// The refresh timer and the refresh command: of one item, or of a folder,
// whose feeds at every depth are downloaded again.

#include <string>
#include <vector>

#include "feeds/DownloadTask.h"
#include "feeds/HeadlineDownload.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"

void CLeftView::OnTimer(int timerId) {
    if (timerId == REFRESH_TIMER_ID) {
        RefreshFeeds();
    }
}

void CLeftView::RefreshFeeds() {
    QTreeWidgetItem* first = FirstRootItem();
    if (!first) {
        return;
    }
    // Serials first: a "Cannot Start New Thread" box runs an event loop, and
    // the children must not be trusted across it. Feeds in folders count too.
    const std::vector<uint64_t> serials = HeadlineItemsUnder(first);
    // Every child is judged before any download starts: one that ends early
    // writes a copy, which a later child with the same copy path would take
    // for a fresh one of its own.
    struct DueChild {
        uint64_t serial;
        std::string source, localFile, feedUrl;
    };
    std::vector<DueChild> due;
    for (uint64_t serial : serials) {
        CTreeItem* child = FindLiveItem(serial);
        if (!child || !child->Node()) {
            continue;
        }
        DueChild d{serial, {}, {}, {}};
        const int status = treedoc::ResolveItem(child->Node(), d.source, d.localFile, d.feedUrl);
        if (feeds::IsDueForAutomaticDownload(status, d.source, d.feedUrl)) {
            due.push_back(std::move(d));
        }
    }
    for (const DueChild& d : due) {
        if (CTreeItem* child = FindLiveItem(d.serial)) {
            QueueDownload(child, d.source, d.localFile, d.feedUrl, feeds::APPLY_HEADLINE);
        }
    }
}

void CLeftView::OnRefresh() {
    CTreeItem* item = AsTreeItem(SelectedItem());
    if (!item || !item->Node()) {
        return;
    }
    const dom::Node node = item->Node();
    std::string type, base;
    treedoc::GetItemDocumentInfo(node, type, base);
    if (type == treedoc::kTypeHot && m_taskQueue.RunningWorkers() > 0) {
        return;
    }

    std::string source, localFile, feedUrl;
    const int status = treedoc::ResolveItem(node, source, localFile, feedUrl);
    // A folder keeps its items, their headlines and their marks: each feed
    // inside changes only when its own result arrives.
    if (status == treedoc::RESOLVE_NONE && treedoc::HasInlineChildren(node)) {
        RefreshFolder(item);
        return;
    }

    DeleteAllChildren(item);
    AddPlaceholder(item, IMG_UPDATE, IMG_FOLDER_OPEN);
    // The children are rebuilt here: a later first expansion must not load
    // them a second time.
    item->SetExpandedOnce(true);

    switch (status) {
        case treedoc::RESOLVE_LOCAL:
            DeleteFirstChild(item);
            LoadWatchedDocument(source, item);
            break;
        case treedoc::RESOLVE_FRESH:
        case treedoc::RESOLVE_STALE:
        case treedoc::RESOLVE_MISSING:
            StartDownloadNow(item, source, localFile, feedUrl, feeds::APPLY_AS_CHILDREN);
            break;
        default:
            if (const dom::Node first = node.FirstChild()) {
                DeleteFirstChild(item);
                InsertNodeItems(first, item);
            }
            break;
    }
}

void CLeftView::CollectFolderFeeds(CTreeItem* folder, std::vector<uint64_t>& feeds) {
    // A folder not opened yet gets its items now, as opening it would.
    const dom::Node node = folder->Node();
    if (!folder->ExpandedOnce() && node && treedoc::HasInlineChildren(node) &&
        GetNodeAttribute(node, treedoc::kAttrNodeSrc).empty()) {
        DeleteAllChildren(folder);
        InsertNodeItems(node.FirstChild(), folder);
        folder->SetExpandedOnce(true);
    }
    for (int i = 0; i < folder->childCount(); ++i) {
        CTreeItem* child = AsTreeItem(folder->child(i));
        if (!child || !child->Node()) continue;
        if (GetNodeAttribute(child->Node(), treedoc::kAttrRss).empty()) {
            CollectFolderFeeds(child, feeds);
        } else {
            feeds.push_back(child->Serial());
        }
    }
}

void CLeftView::RefreshFolder(CTreeItem* folder) {
    // The folder's items are walked first and queued after, by serial: a box
    // shown while queueing runs an event loop in which items may go.
    std::vector<uint64_t> feeds;
    CollectFolderFeeds(folder, feeds);
    for (uint64_t serial : feeds) {
        CTreeItem* feed = FindLiveItem(serial);
        if (!feed || HasTaskForItem(feed)) continue;
        std::string source, localFile, feedUrl;
        treedoc::ResolveItem(feed->Node(), source, localFile, feedUrl);
        if (feedUrl.empty()) continue;
        if (ShowsHeadline(feed)) {
            QueueDownload(feed, source, localFile, feedUrl, feeds::APPLY_HEADLINE);
        } else {
            // Elsewhere a feed shows its entries: they are replaced when the
            // copy arrives, and its first opening does not load them again.
            feed->SetExpandedOnce(true);
            QueueDownload(feed, source, localFile, feedUrl, feeds::APPLY_AS_CHILDREN);
        }
    }
}

bool CLeftView::ShowsHeadline(QTreeWidgetItem* item) const {
    const dom::Node node = ItemNode(item);
    const dom::Node first = ItemNode(FirstRootItem());
    if (!node || !first || GetNodeAttribute(node, treedoc::kAttrRss).empty()) return false;
    if (!(node.OwnerDocument() == first.OwnerDocument())) return false;
    for (QTreeWidgetItem* at = item->parent(); at; at = at->parent()) {
        if (at == FirstRootItem()) return true;
    }
    return false;
}

std::vector<uint64_t> CLeftView::QueueDueHeadlines() {
    const std::vector<uint64_t> serials = HeadlineItemsUnder(FirstRootItem());
    // As RefreshFeeds: every child is judged before any download starts.
    struct DueChild {
        uint64_t serial;
        std::string source, localFile, feedUrl;
    };
    std::vector<DueChild> due;
    std::vector<uint64_t> covered;
    for (uint64_t serial : serials) {
        CTreeItem* child = FindLiveItem(serial);
        if (!child || !child->Node()) continue;
        DueChild d{serial, {}, {}, {}};
        if (!feeds::IsHeadlineDue(child->Node(), d.source, d.localFile, d.feedUrl)) continue;
        if (HasTaskForItem(child)) {
            // Already downloading (the start-up's download, say): that result counts.
            covered.push_back(serial);
        } else {
            due.push_back(std::move(d));
        }
    }
    for (const DueChild& d : due) {
        if (CTreeItem* child = FindLiveItem(d.serial)) {
            QueueDownload(child, d.source, d.localFile, d.feedUrl, feeds::APPLY_HEADLINE);
            covered.push_back(d.serial);
        }
    }
    return covered;
}
