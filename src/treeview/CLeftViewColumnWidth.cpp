// The tree's one column is as wide as the widest caption shown. The header
// does not measure it (that is a pass over every row on every change): the
// column is widened as rows appear, open or change caption. It never narrows
// while the tree lives: a row that goes away (deleted, its folder closed)
// leaves the width as it is, so the rows and the horizontal scroll bar do not
// jump under the user's hand.
//
// Measuring is the cost (shaping a caption's text takes longer than making
// its item), so each row is measured once: an item keeps the width of its
// text until the text changes. A batch of rows is measured a slice at a
// time: the first slice at once, so the rows that show first widen the
// column before they are drawn, the rest while the event loop is idle, so a
// long list opens and shows without waiting for all of it. Rows are taken
// from the top of a branch, the order in which they show.
//
// Rows drawn alike (same icon, the view's font) differ in width by their text
// alone, so of those the one whose text is widest is the widest row; only it,
// and rows drawn in a way of their own, go to the delegate.
// Rows are reached by model index, never item by item: finding an item's
// index searches its siblings, which over a long list is quadratic.

#include <QAbstractItemDelegate>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QIcon>
#include <algorithm>
#include <vector>

#include "treeview/CLeftView.h"

namespace {

// Rows looked at before the tree is drawn (as many as Qt's own header
// measures around the rows shown), and in each idle slice after: a slice
// takes a couple of milliseconds, so the first paint and the user's input
// are never held up by more.
constexpr int kRowsMeasuredAtOnce = 2000;
constexpr int kRowsMeasuredPerSlice = 1000;

// A row drawn in a way of its own: a font, a check box or a size hint of its own.
bool HasOwnLook(const QTreeWidgetItem* item) {
    return item->data(0, Qt::FontRole).isValid() || item->data(0, Qt::CheckStateRole).isValid() ||
           item->data(0, Qt::SizeHintRole).isValid();
}

// The row with the widest text among those that share one icon.
struct WidestOfALook {
    qint64 iconKey = 0;
    qreal advance = -1;
    QModelIndex index;
};

// The width of the item's text in the view's font, measured once.
qreal TextAdvance(QTreeWidgetItem* item, const QFontMetricsF& metrics) {
    CTreeItem* treeItem = CLeftView::AsTreeItem(item);
    if (treeItem && treeItem->CaptionAdvance() >= 0) return treeItem->CaptionAdvance();
    const qreal advance = metrics.horizontalAdvance(item->text(0));
    if (treeItem) treeItem->SetCaptionAdvance(advance);
    return advance;
}

}  // namespace

void CLeftView::SetUpColumnWidth() {
    header()->setStretchLastSection(false);
    // Letting the header measure every row on every change costs a whole pass
    // over the tree per caption: the width is kept here instead.
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
    header()->resizeSection(0, 0);
    m_measureTimer.setSingleShot(true);
    m_measureTimer.setInterval(0);
    connect(&m_measureTimer, &QTimer::timeout, this, &CLeftView::MeasureRowsWhenIdle);
    connect(this, &QTreeWidget::itemExpanded, this, &CLeftView::WidenColumnForChildren);
    connect(this, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { WidenColumnFor(item); });
    connect(model(), &QAbstractItemModel::rowsInserted, this, &CLeftView::OnRowsInserted);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &CLeftView::OnRowsRemoved);
    connect(model(), &QAbstractItemModel::modelReset, this, &CLeftView::ForgetRowsToMeasure);
}

bool CLeftView::IsRowShown(QTreeWidgetItem* item) const {
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        if (!parent->isExpanded()) return false;
    }
    return !item->isHidden();
}

int CLeftView::Indent(const QModelIndex& parent) const {
    int level = rootIsDecorated() ? 1 : 0;
    for (QModelIndex p = parent; p.isValid(); p = p.parent()) ++level;
    return level * indentation();
}

int CLeftView::DelegateWidth(const QModelIndex& index, const QStyleOptionViewItem& option) const {
    return itemDelegateForIndex(index)->sizeHint(option, index).width();
}

void CLeftView::WidenColumnTo(int width) {
    if (width > header()->sectionSize(0)) header()->resizeSection(0, width);
}

void CLeftView::WidenColumnFor(QTreeWidgetItem* item) {
    if (!item || !IsRowShown(item)) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item);
    WidenColumnTo(DelegateWidth(index, option) + Indent(index.parent()));
}

void CLeftView::WidenColumnForChildren(QTreeWidgetItem* item) {
    if (!item || item->childCount() == 0 || !IsRowShown(item)) return;
    CTreeItem* treeItem = AsTreeItem(item);
    if (!treeItem) return;
    MeasureRowsLater(treeItem->Serial(), 0, item->childCount() - 1);
    MeasureWaitingRows(kRowsMeasuredAtOnce);
}

void CLeftView::OnRowsInserted(const QModelIndex& parent, int first, int last) {
    const int count = last - first + 1;
    uint64_t parentSerial = 0;
    if (parent.isValid()) {
        CTreeItem* parentItem = AsTreeItem(itemFromIndex(parent));
        if (!parentItem) return;
        parentSerial = parentItem->Serial();
    }
    // Rows waiting to be measured under the same parent have moved down.
    for (RowsToMeasure& waiting : m_rowsToMeasure) {
        if (waiting.parentSerial != parentSerial) continue;
        if (first <= waiting.next) waiting.next += count;
        if (first <= waiting.last) waiting.last += count;
    }
    if (parent.isValid()) {
        QTreeWidgetItem* parentItem = itemFromIndex(parent);
        if (!isExpanded(parent) || !IsRowShown(parentItem)) return;
    }
    MeasureRowsLater(parentSerial, first, last);
    MeasureWaitingRows(kRowsMeasuredAtOnce);
}

void CLeftView::OnRowsRemoved(const QModelIndex& parent, int first, int last) {
    if (m_rowsToMeasure.empty()) return;
    const CTreeItem* parentItem = parent.isValid() ? AsTreeItem(itemFromIndex(parent)) : nullptr;
    const uint64_t parentSerial = parentItem ? parentItem->Serial() : 0;
    if (parent.isValid() && !parentItem) return;
    const int count = last - first + 1;
    // Rows waiting under the same parent have moved up; removed ones need no measure.
    for (RowsToMeasure& waiting : m_rowsToMeasure) {
        if (waiting.parentSerial != parentSerial) continue;
        if (waiting.next > last) {
            waiting.next -= count;
        } else if (waiting.next >= first) {
            waiting.next = first;
        }
        if (waiting.last > last) {
            waiting.last -= count;
        } else if (waiting.last >= first) {
            waiting.last = first - 1;
        }
    }
}

void CLeftView::ForgetRowsToMeasure() {
    m_rowsToMeasure.clear();
    m_measureTimer.stop();
}

bool CLeftView::ColumnWidthSettled() const { return m_rowsToMeasure.empty(); }

void CLeftView::MeasureRowsLater(uint64_t parentSerial, int first, int last) {
    auto same = std::find_if(
        m_rowsToMeasure.begin(), m_rowsToMeasure.end(),
        [parentSerial](const RowsToMeasure& r) { return r.parentSerial == parentSerial; });
    RowsToMeasure rows{parentSerial, first, last};
    if (same != m_rowsToMeasure.end()) {
        if (same->next <= same->last) {
            rows.next = std::min(rows.next, same->next);
            rows.last = std::max(rows.last, same->last);
        }
        m_rowsToMeasure.erase(same);
    }
    // Last in, first measured: what has just appeared is what is about to show.
    m_rowsToMeasure.push_back(rows);
}

void CLeftView::MeasureWaitingRows(int budget) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QFontMetricsF metrics(option.font);
    while (!m_rowsToMeasure.empty() && budget > 0) {
        RowsToMeasure rows = m_rowsToMeasure.back();
        m_rowsToMeasure.pop_back();
        QTreeWidgetItem* parentItem = invisibleRootItem();
        QModelIndex parent;
        if (rows.parentSerial != 0) {
            parentItem = FindLiveItem(rows.parentSerial);
            // A branch closed meanwhile is measured again when it opens.
            if (!parentItem || !parentItem->isExpanded() || !IsRowShown(parentItem)) continue;
            parent = indexFromItem(parentItem);
        }
        rows.last = std::min(rows.last, parentItem->childCount() - 1);
        if (rows.next > rows.last) continue;
        const int stop = std::min(rows.last, rows.next + budget - 1);
        bool metOpenBranch = false;
        const int measuredUpTo =
            WidenColumnForRows(parent, rows.next, stop, option, metrics, metOpenBranch);
        budget -= measuredUpTo - rows.next + 1;
        rows.next = measuredUpTo + 1;
        if (rows.next <= rows.last) {
            // Back beneath the open branch met among its rows, which goes first.
            m_rowsToMeasure.insert(m_rowsToMeasure.end() - (metOpenBranch ? 1 : 0), rows);
        }
    }
    if (m_rowsToMeasure.empty()) {
        m_measureTimer.stop();
    } else if (!m_measureTimer.isActive()) {
        m_measureTimer.start();
    }
}

void CLeftView::MeasureRowsWhenIdle() { MeasureWaitingRows(kRowsMeasuredPerSlice); }

int CLeftView::WidenColumnForRows(const QModelIndex& parent, int first, int last,
                                  const QStyleOptionViewItem& option, const QFontMetricsF& metrics,
                                  bool& metOpenBranch) {
    const QAbstractItemModel* rows = model();
    int widestOfOwnLook = 0;
    std::vector<WidestOfALook> looks;
    int row = first;
    for (; row <= last; ++row) {
        if (isRowHidden(row, parent)) continue;
        const QModelIndex index = rows->index(row, 0, parent);
        QTreeWidgetItem* item = itemFromIndex(index);
        if (HasOwnLook(item)) {
            widestOfOwnLook = std::max(widestOfOwnLook, DelegateWidth(index, option));
        } else {
            const QVariant decoration = item->data(0, Qt::DecorationRole);
            const qint64 iconKey = decoration.isValid() ? decoration.value<QIcon>().cacheKey() : 0;
            auto look = std::find_if(looks.begin(), looks.end(), [iconKey](const WidestOfALook& l) {
                return l.iconKey == iconKey;
            });
            if (look == looks.end())
                look = looks.insert(looks.end(), WidestOfALook{iconKey, -1, {}});
            const qreal advance = TextAdvance(item, metrics);
            if (advance > look->advance) {
                look->advance = advance;
                look->index = index;
            }
        }
        CTreeItem* branch = AsTreeItem(item);
        if (branch && item->childCount() > 0 && isExpanded(index)) {
            // The open branch below is measured before the rows after it.
            MeasureRowsLater(branch->Serial(), 0, item->childCount() - 1);
            metOpenBranch = true;
            break;
        }
    }
    for (const WidestOfALook& look : looks) {
        widestOfOwnLook = std::max(widestOfOwnLook, DelegateWidth(look.index, option));
    }
    if (widestOfOwnLook > 0) WidenColumnTo(widestOfOwnLook + Indent(parent));
    return std::min(row, last);
}
