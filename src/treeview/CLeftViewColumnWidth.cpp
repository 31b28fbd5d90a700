// The tree's one column is as wide as the widest caption shown. The header
// does not measure it (that is a pass over every row on every change): the
// column is widened as rows appear, open or change caption.
//
// A bulk insert of many siblings asks the delegate about a few rows only.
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

}  // namespace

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

int CLeftView::WidestShownRow(const QModelIndex& parent, int first, int last,
                              const QStyleOptionViewItem& option) const {
    const QAbstractItemModel* rows = model();
    last = std::min(last, rows->rowCount(parent) - 1);
    const QFontMetricsF metrics(option.font);
    int widest = 0;
    int widestOfOwnLook = 0;
    std::vector<WidestOfALook> looks;
    for (int row = first; row <= last; ++row) {
        if (isRowHidden(row, parent)) continue;
        const QModelIndex index = rows->index(row, 0, parent);
        QTreeWidgetItem* item = itemFromIndex(index);
        const QString text = item->text(0);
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
            const qreal advance = metrics.horizontalAdvance(text);
            if (advance > look->advance) {
                look->advance = advance;
                look->index = index;
            }
        }
        if (item->childCount() > 0 && isExpanded(index)) {
            widest = std::max(widest, WidestShownRow(index, 0, item->childCount() - 1, option));
        }
    }
    for (const WidestOfALook& look : looks) {
        widestOfOwnLook = std::max(widestOfOwnLook, DelegateWidth(look.index, option));
    }
    return std::max(widest, widestOfOwnLook > 0 ? widestOfOwnLook + Indent(parent) : 0);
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
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    WidenColumnTo(WidestShownRow(indexFromItem(item), 0, item->childCount() - 1, option));
}

void CLeftView::OnRowsInserted(const QModelIndex& parent, int first, int last) {
    // One pass over the rows just added (a whole document at once, usually).
    if (parent.isValid()) {
        QTreeWidgetItem* parentItem = itemFromIndex(parent);
        if (!isExpanded(parent) || !IsRowShown(parentItem)) return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    WidenColumnTo(WidestShownRow(parent, first, last, option));
}
