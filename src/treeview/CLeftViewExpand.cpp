// Start-up, closing, expanding and clicking items.

#include <QApplication>
#include <QCursor>
#include <QtGlobal>
#include <exception>
#include <string>
#include <vector>

#include "feeds/DownloadTask.h"
#include "feeds/FeedHolds.h"
#include "feeds/FeedTexts.h"
#include "feeds/HeadlineDownload.h"
#include "feeds/ItemOpening.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "treeview/FirstBranchSave.h"

namespace {

// The wait cursor and suspended drawing for as long as a handler works,
// restored however it ends.
class BusyTree {
public:
    explicit BusyTree(QWidget* tree) : m_tree(tree), m_wasEnabled(tree->updatesEnabled()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_tree->setUpdatesEnabled(false);
    }
    ~BusyTree() {
        m_tree->setUpdatesEnabled(m_wasEnabled);
        QApplication::restoreOverrideCursor();
    }
    BusyTree(const BusyTree&) = delete;
    BusyTree& operator=(const BusyTree&) = delete;

private:
    QWidget* m_tree;
    bool m_wasEnabled;
};

// The caption a start-up child takes from what its node recorded: the Title
// of a Desc in first place, else the Title of the node's second child.
std::string RecordedCaption(const dom::Node& node) {
    if (!node.HasChildNodes()) {
        return {};
    }
    const dom::Node first = node.FirstChild();
    if (treedoc::FirstChildIsNamed(node, treedoc::kDescElement)) {
        return treedoc::GetNodeAttribute(first, treedoc::kAttrTitle);
    }
    const dom::Node second = first.NextSibling();
    return second ? treedoc::GetNodeAttribute(second, treedoc::kAttrTitle) : std::string();
}

bool HasPlaceholder(QTreeWidgetItem* item) {
    QTreeWidgetItem* first = CLeftView::GetChildItem(item);
    return first && !CLeftView::ItemNode(first);
}

// A child whose copy is stale or missing, as resolved for its download.
struct DueChild {
    uint64_t serial;
    std::string source, localFile, feedUrl;
};

}  // namespace

void CLeftView::OnInitialUpdate() {
    LoadWatchedDocument("index.xml", nullptr);
    ShowFirstBranch();

    // Whether or not the load succeeded. The timer is a child of the view
    // (named, so its period can be looked at) and goes before the view does.
    m_refreshTimer.setObjectName(QStringLiteral("refreshTimer"));
    m_refreshTimer.setParent(this);
    m_refreshTimer.start(REFRESH_PERIOD_MS);
}

void CLeftView::ShowFirstBranch() {
    if (QTreeWidgetItem* first = FirstRootItem()) {
        ExpandItem(first);
        // Every child is judged before any download starts: a download that
        // ends early writes a copy, which a later child with the same copy
        // path would take for a fresh one of its own.
        std::vector<DueChild> due;
        // Feeds in folders too, at any depth; a folder keeps its own caption.
        for (uint64_t serial : HeadlineItemsUnder(first)) {
            CTreeItem* child = FindLiveItem(serial);
            if (!child || !child->Node()) {
                continue;
            }
            const dom::Node node = child->Node();
            DueChild d{serial, {}, {}, {}};
            // A download on its way (from before the branch was loaded again)
            // is not started twice.
            const bool isDue = feeds::IsHeadlineDue(node, d.source, d.localFile, d.feedUrl);
            // A feed its server called gone is not asked again by itself; it
            // shows why from the start.
            if (feeds::IsGone(d.feedUrl)) {
                child->SetDownloadFailed(QString::fromUtf8(feeds::kFeedGone));
            }
            if (isDue && !HasTaskForItem(child)) {
                due.push_back(std::move(d));
            }
            const std::string caption = RecordedCaption(node);
            if (!caption.empty()) {
                SetItemText(child, caption);
            }
        }
        // By serial: a box shown while queueing runs an event loop, and the
        // children must not be trusted across it.
        for (const DueChild& d : due) {
            if (CTreeItem* child = FindLiveItem(d.serial)) {
                QueueDownload(child, d.source, d.localFile, d.feedUrl, feeds::APPLY_HEADLINE);
            }
        }
    }
}

void CLeftView::WindowDrawn() {
    if (m_holdingSaves) WriteHeldSaves();
}

void CLeftView::DestroyWindow() {
    // A window closed before it was drawn writes what it held first.
    WindowDrawn();
    const std::string error = SaveFirstBranchDocument(*this);
    if (!error.empty()) {
        // The window goes all the same; the headlines of this run are lost.
        qWarning("%s", error.c_str());
    }
    m_refreshTimer.stop();
}

bool CLeftView::OnItemExpanding(QTreeWidgetItem* qitem) {
    bool cancel = false;
    CTreeItem* item = AsTreeItem(qitem);
    if (!item || !item->Node() || item->ExpandedOnce()) {
        return cancel;
    }
    // Only an item that was loaded with children to come has a placeholder.
    // One that has none (a plain item that was given a feed or a NodeSrc
    // since) gets its children when its branch is loaded again, not here.
    if (!HasPlaceholder(item)) {
        return cancel;
    }
    const uint64_t serial = item->Serial();
    const dom::Node node = item->Node();
    BusyTree busy(this);
    item->SetExpandedOnce(true);

    const feeds::ItemOpening opening = feeds::PlanItemOpening(node);
    if (opening.inlineChildren) {
        if (const dom::Node first = node.FirstChild()) {
            DeleteFirstChild(item);
            cancel = !InsertNodeItems(first, item);
        }
    }
    if (!opening.document.empty()) {
        if (!opening.keepsPlaceholder) {
            DeleteFirstChild(item);
        }
        // A local document is the user's, watched for other programs' changes;
        // a copy is the downloads' own.
        if (opening.document == opening.source) {
            LoadWatchedDocument(opening.document, item);
        } else {
            LoadTreeDocument(opening.document, item);
        }
    }
    // A box shown while loading ran an event loop, in which the item may have gone.
    if (opening.downloadMode != 0 && FindLiveItem(serial)) {
        StartDownloadNow(item, opening.source, opening.localFile, opening.feedUrl,
                         opening.downloadMode);
        if (opening.keepsPlaceholder && FindLiveItem(serial)) {
            if (QTreeWidgetItem* first = GetChildItem(item)) {
                SetItemText(first, kPlaceholderUpdating);
            }
        }
    }
    if (cancel) {
        // A cancelled expansion has not happened: the next one tries again.
        if (CTreeItem* still = FindLiveItem(serial)) {
            still->SetExpandedOnce(false);
        }
    }
    return cancel;
}

void CLeftView::OnItemClick(const QPoint& viewportPos) {
    const TreeHit hit = HitTest(viewportPos);
    CTreeItem* item = AsTreeItem(hit.item);
    if (hit.part != TreeHitPart::Label || !item || !item->Node()) {
        return;
    }
    std::string source, localFile, feedUrl;
    const int status = treedoc::ResolveItem(item->Node(), source, localFile, feedUrl);
    if (!feedUrl.empty()) {
        if (status == treedoc::RESOLVE_FRESH || status == treedoc::RESOLVE_STALE) {
            emit navigateRequested(QString::fromStdString(localFile));
        } else {
            ExpandItem(item);
        }
        return;
    }
    if (!source.empty() && status == treedoc::RESOLVE_LOCAL) {
        emit navigateRequested(QString::fromStdString(source));
        return;
    }
    const std::string href = GetNodeAttribute(item->Node(), treedoc::kAttrHref);
    if (!href.empty()) {
        emit navigateRequested(QString::fromStdString(href));
    }
}

void CLeftView::ExpandItem(QTreeWidgetItem* item) {
    if (item) {
        item->setExpanded(true);
    }
}
