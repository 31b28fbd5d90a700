#include "treeview/ExpandedFolders.h"

#include <QHash>
#include <cstdint>
#include <vector>

#include "feeds/ItemOpening.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"

namespace treeview {

namespace {

// Between the titles of a key. XML cannot hold it, so no title does.
constexpr QChar kSeparator(0x1F);
// Deeper folders are not remembered; tree documents seldom nest this far.
constexpr int kMaxDepth = 64;

struct NamedChild {
    QTreeWidgetItem* item;
    QString key;
};

// The children of `parent` (the top level for null) that have a node, each
// with its key.
std::vector<NamedChild> NamedChildren(const QTreeWidget& tree, QTreeWidgetItem* parent,
                                      const QString& parentKey) {
    std::vector<NamedChild> out;
    QHash<QString, int> seen;
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : tree.topLevelItem(i);
        const dom::Node node = CLeftView::ItemNode(child);
        if (!node) continue;
        const QString title =
            QString::fromStdString(treedoc::GetNodeAttribute(node, treedoc::kAttrTitle));
        const int place = ++seen[title];
        const QString part = place == 1 ? title : title + u'#' + QString::number(place);
        out.push_back({child, parent ? parentKey + kSeparator + part : part});
    }
    return out;
}

// Expanding by hand would start a download now: the item's children are still
// to come and come from a copy that is missing or due.
bool WouldDownload(CTreeItem& item) {
    if (item.ExpandedOnce()) return false;
    QTreeWidgetItem* first = CLeftView::GetChildItem(&item);
    if (!first || CLeftView::ItemNode(first)) return false;  // no placeholder: nothing to load
    return feeds::PlanItemOpening(item.Node()).downloadMode != 0;
}

class Opener {
public:
    Opener(CLeftView& tree, const QSet<QString>& wanted, QSet<QString>& leftClosed)
        : m_tree(tree), m_wanted(wanted), m_leftClosed(leftClosed) {}

    void Open(QTreeWidgetItem* parent, const QString& parentKey, int depth) {
        if (depth >= kMaxDepth) return;
        // Opening a folder changes the tree and may run an event loop (a box
        // about a broken document): the children are held by serial.
        struct Pending {
            uint64_t serial;
            QString key;
        };
        std::vector<Pending> pending;
        for (const NamedChild& child : NamedChildren(m_tree, parent, parentKey)) {
            if (!m_wanted.contains(child.key)) continue;
            if (CTreeItem* item = CLeftView::AsTreeItem(child.item)) {
                pending.push_back({item->Serial(), child.key});
            }
        }
        for (const Pending& p : pending) {
            CTreeItem* item = m_tree.FindLiveItem(p.serial);
            if (!item) continue;
            if (WouldDownload(*item)) {
                m_leftClosed.insert(p.key);
                continue;
            }
            m_tree.ExpandItem(item);
            item = m_tree.FindLiveItem(p.serial);
            if (item && item->isExpanded()) Open(item, p.key, depth + 1);
        }
    }

private:
    CLeftView& m_tree;
    const QSet<QString>& m_wanted;
    QSet<QString>& m_leftClosed;
};

void CollectOpen(const QTreeWidget& tree, QTreeWidgetItem* parent, const QString& parentKey,
                 int depth, const QSet<QString>& leftClosed, QStringList& out) {
    if (depth >= kMaxDepth) return;
    for (const NamedChild& child : NamedChildren(tree, parent, parentKey)) {
        if (out.size() >= ExpandedFolders::kMaxKeys) return;
        if (child.key.size() > ExpandedFolders::kMaxKeyLength) continue;
        if (child.item->isExpanded()) {
            out << child.key;
            CollectOpen(tree, child.item, child.key, depth + 1, leftClosed, out);
        } else if (leftClosed.contains(child.key)) {
            const CTreeItem* item = CLeftView::AsTreeItem(child.item);
            if (item && !item->ExpandedOnce()) out << child.key;
        }
    }
}

}  // namespace

void ExpandedFolders::Restore(CLeftView& tree, const QStringList& keys) {
    m_leftClosed.clear();
    QSet<QString> wanted;
    for (const QString& key : keys.mid(0, kMaxKeys)) {
        if (!key.isEmpty() && key.size() <= kMaxKeyLength) wanted.insert(key);
    }
    if (wanted.isEmpty()) return;
    Opener(tree, wanted, m_leftClosed).Open(nullptr, QString(), 0);
}

QStringList ExpandedFolders::KeysToSave(const CLeftView& tree) const {
    QStringList keys;
    CollectOpen(tree, nullptr, QString(), 0, m_leftClosed, keys);
    return keys;
}

}  // namespace treeview
