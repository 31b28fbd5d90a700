// 撤消: the last delete, move or change of properties of this session taken
// back. The stack keeps the nodes; this file checks that the files still
// hold what the tree wrote, puts the nodes back, shows them and saves. A
// document that another program changed since, or that the tree has read
// again, is never written from an old state: its edits can no longer be
// taken back, and the user is told.
#include <QTimer>
#include <exception>
#include <vector>

#include "editing/EditingTexts.h"
#include "editing/NodeEditing.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

using treeview::LoadedDocumentWatcher;
using treeview::TreeUndoStack;

namespace {

const char* const kMsgNothingToUndo = "没有可以撤消的操作。";
const char* const kMsgUndone = "已撤消：%1";
const char* const kMsgUndoRefused =
    "“%1”在这次修改之后已被其他程序修改或重新读入，无法撤消，以免覆盖文件里现在的内容。";
const char* const kMsgUndoPlaceGone = "“%1”原来的位置已不存在，无法撤消。";
const char* const kMsgUndoNotSaved = "无法撤消：“%1”保存失败（%2），文件保持原样。";

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString WhatWasUndone(const TreeUndoStack::Entry& entry) {
    const QString title = CaptionText(entry.title);
    switch (entry.kind) {
        case TreeUndoStack::Kind::Delete:
            return QStringLiteral("删除“%1”").arg(title);
        case TreeUndoStack::Kind::Move:
            return QStringLiteral("移动“%1”").arg(title);
        case TreeUndoStack::Kind::Properties:
            break;
    }
    return QStringLiteral("修改“%1”的属性").arg(title);
}

bool HasPlaceholderOnly(QTreeWidgetItem* item) {
    return item->childCount() == 1 && !CLeftView::ItemNode(item->child(0));
}

}  // namespace

void CLeftView::RememberEdit(TreeUndoStack::Entry entry) {
    m_undo.Push(std::move(entry));
    emit commandStateChanged();
}

bool CLeftView::DocumentStillAsWritten(const dom::Document& doc) const {
    const std::string file = LoadedDocumentWatcher::FileOf(doc.Url());
    if (file.empty()) return false;
    const std::vector<uint64_t> holders = m_documents.HoldersOf(file);
    if (holders.empty()) {
        // Not watched (loaded by a drop, say): the file must hold what the
        // document would write.
        return LoadedDocumentWatcher::Read(file) == LoadedDocumentWatcher::Of(doc.Serialize());
    }
    // Read again since (an outside change, a refresh): another document
    // object shows the file now.
    for (const uint64_t holder : holders) {
        const LoadedDocumentWatcher::Loaded* loaded = m_documents.FindHolder(holder);
        if (loaded && loaded->doc == doc) return !m_documents.ChangedOnDisk(doc);
    }
    return false;
}

QTreeWidgetItem* CLeftView::ItemShowingChildrenOf(const dom::Node& parent) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const dom::Node node = ItemNode(topLevelItem(i));
        if (node && node.ParentNode() == parent) return invisibleRootItem();
    }
    if (const LoadedDocumentWatcher::Loaded* top =
            m_documents.FindHolder(LoadedDocumentWatcher::kTopLevel)) {
        if (top->doc.DocumentElement() == parent) return invisibleRootItem();
    }
    for (const auto& [serial, item] : m_liveItems) {
        if (!item->Node()) continue;
        for (int i = 0; i < item->childCount(); ++i) {
            const dom::Node child = ItemNode(item->child(i));
            if (!child) continue;
            if (child.ParentNode() == parent) return item;
            break;
        }
        const LoadedDocumentWatcher::Loaded* loaded = m_documents.FindHolder(serial);
        if (loaded && loaded->doc.DocumentElement() == parent) return item;
        if (item->Node() == parent && GetNodeAttribute(parent, treedoc::kAttrNodeSrc).empty() &&
            GetNodeAttribute(parent, treedoc::kAttrRss).empty()) {
            return item;
        }
    }
    return nullptr;
}

void CLeftView::ShowPutBack(const dom::Node& node) {
    QTreeWidgetItem* container = ItemShowingChildrenOf(node.ParentNode());
    if (!container) return;
    // A branch not loaded yet shows the node when it is first opened.
    CTreeItem* holder = AsTreeItem(container);
    if (holder && !holder->ExpandedOnce() && HasPlaceholderOnly(holder)) return;
    dom::Node nextItem;
    for (dom::Node n = node.NextSibling(); n && !nextItem; n = n.NextSibling()) {
        if (n.IsElement() && n.Name() == treedoc::kTreeNodeElement) nextItem = n;
    }
    int row = container->childCount();
    for (int i = 0; nextItem && i < container->childCount(); ++i) {
        if (ItemNode(container->child(i)) == nextItem) {
            row = i;
            break;
        }
    }
    CTreeItem* item = MakeNodeItem(node);
    container->insertChild(row, item);
    setCurrentItem(item);
    scrollToItem(item);
}

void CLeftView::DeleteItemsOf(const dom::Node& node) {
    std::vector<uint64_t> serials;
    for (const auto& [serial, item] : m_liveItems) {
        if (item->Node() == node) serials.push_back(serial);
    }
    for (const uint64_t serial : serials) delete FindLiveItem(serial);
}

void CLeftView::OnUndo() {
    try {
        UndoLastEdit();
    } catch (const std::exception& error) {
        m_modalUi.Warning(
            this, ui::kAppName,
            QString::fromUtf8(editing::kMsgCommandFailed).arg(QString::fromUtf8(error.what())));
    }
    emit commandStateChanged();
}

void CLeftView::UndoLastEdit() {
    if (m_undo.Empty()) {
        emit statusTextRequested(QString::fromUtf8(kMsgNothingToUndo));
        return;
    }
    const TreeUndoStack::Entry entry = m_undo.Top();
    for (const dom::Document& doc : entry.Documents()) {
        if (DocumentStillAsWritten(doc)) continue;
        m_undo.DropTouching(doc);
        const QString file = Q(LoadedDocumentWatcher::FileOf(doc.Url()));
        // The branch shows what the file holds now.
        if (m_documents.ChangedOnDisk(doc)) {
            QTimer::singleShot(0, this, [this, file] { OnDocumentChangedOnDisk(file); });
        }
        m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(kMsgUndoRefused).arg(file));
        return;
    }
    m_undo.Pop();
    if (!TreeUndoStack::PlacesStillThere(entry)) {
        m_modalUi.Warning(this, ui::kAppName,
                          QString::fromUtf8(kMsgUndoPlaceGone).arg(CaptionText(entry.title)));
        return;
    }
    switch (entry.kind) {
        case TreeUndoStack::Kind::Properties: {
            const editing::CopyLocation before = editing::LocateCopy(entry.node);
            TreeUndoStack::PutBack(entry);
            // The downloaded copy follows the title back, as it followed the edit.
            editing::RenameCopyAfterEdit(entry.node, before);
            SaveOwningDocument(entry.node);
            const std::string title = GetNodeAttribute(entry.node, treedoc::kAttrTitle);
            for (const auto& [serial, item] : m_liveItems) {
                if (item->Node() == entry.node) SetItemText(item, title);
            }
            break;
        }
        case TreeUndoStack::Kind::Delete:
            TreeUndoStack::PutBack(entry);
            ShowPutBack(entry.node);
            SaveOwningDocument(entry.node);
            break;
        case TreeUndoStack::Kind::Move:
            if (!UndoMove(entry)) return;
            break;
    }
    emit statusTextRequested(QString::fromUtf8(kMsgUndone).arg(WhatWasUndone(entry)));
}

bool CLeftView::UndoMove(const TreeUndoStack::Entry& entry) {
    if (!entry.movedCopy) {
        DeleteItemsOf(entry.node);
        TreeUndoStack::PutBack(entry);
        ShowPutBack(entry.node);
        SaveOwningDocument(entry.node);
        return true;
    }
    // Into another document and back: the document the item returns to is
    // saved first, so a failure leaves it where it is, never nowhere.
    const dom::Document home = entry.node.OwnerDocument();
    TreeUndoStack::PutBack(entry);
    try {
        SaveTreeDocument(home);
    } catch (const dom::DomError& error) {
        dom::Node(entry.before.parent).RemoveChild(entry.node);
        m_undo.Push(entry);
        m_modalUi.Warning(
            this, ui::kAppName,
            QString::fromUtf8(kMsgUndoNotSaved)
                .arg(Q(editing::DisplayPath(home.Url())), QString::fromUtf8(error.what())));
        return false;
    }
    DeleteItemsOf(entry.movedCopy);
    TreeUndoStack::RemoveMovedCopy(entry);
    SaveOwningDocument(entry.movedCopy);
    ShowPutBack(entry.node);
    return true;
}
