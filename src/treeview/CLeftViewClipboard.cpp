// Cut and what the edit commands may do on the selected item. A cut item is
// only marked: it leaves its place when it is pasted, as a move (its whole
// branch goes, and 撤消 takes the move back), so a cut that is never pasted
// loses nothing — as files behave in a file manager.
#include <QBrush>
#include <QPalette>
#include <exception>

#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"

namespace {

const char* const kMsgCut = "已剪切“%1”：选中目标位置后粘贴，它就移到那里。";

}  // namespace

bool CLeftView::InEditableDocument(QTreeWidgetItem* item) {
    const dom::Node node = ItemNode(item);
    if (!node) return false;
    try {
        std::string type, base;
        return treedoc::GetItemDocumentInfo(node, type, base);
    } catch (const std::exception&) {
        return false;
    }
}

bool CLeftView::CanCopy() const { return static_cast<bool>(ItemNode(SelectedItem())); }

bool CLeftView::CanCut() const {
    QTreeWidgetItem* selected = SelectedItem();
    return InEditableDocument(selected) && GetParentItem(selected);
}

bool CLeftView::CanPaste() const { return m_copiedItem && InEditableDocument(SelectedItem()); }

void CLeftView::MarkCut(QTreeWidgetItem* item) {
    if (CTreeItem* was = m_cutPending ? AsTreeItem(m_copiedItem) : nullptr) {
        was->setData(0, Qt::ForegroundRole, QVariant());
    }
    m_cutPending = item != nullptr;
    if (item) item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
}

void CLeftView::OnCutItem() {
    QTreeWidgetItem* selected = SelectedItem();
    if (!CanCut()) return;
    MarkCut(nullptr);
    m_copiedItem = selected;
    MarkCut(selected);
    emit statusTextRequested(QString::fromUtf8(kMsgCut).arg(selected->text(0)));
    emit commandStateChanged();
}

void CLeftView::PasteCutItem() {
    QTreeWidgetItem* const cut = m_copiedItem;
    MarkCut(nullptr);
    m_copiedItem = nullptr;
    QTreeWidgetItem* target = SelectedItem();
    if (cut && target && cut != target) MoveItem(cut, {target, DropPlace::Before});
    emit commandStateChanged();
}
