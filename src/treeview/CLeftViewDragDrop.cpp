// Moving items by drag and drop: an item of an editable document goes before
// or after another item, or into a folder item, of an editable document.
// The view turns the mouse into a place; the documents are changed and saved
// by the exchange library's move, and the tree follows what was saved.
#include <unistd.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "exchange/TreeNodeMove.h"
#include "treedoc/DomFiles.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/Subscriptions.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "treeview/DocumentCycle.h"
#include "ui/ModalUi.h"

namespace {

// The drag carries the process, the view and the item's serial, so a drag
// from another window or another Vantiro is never taken for one of ours.
const QString kTreeItemMime = QStringLiteral("application/x-vantiro-tree-item");

QByteArray Identity(const CLeftView* view) {
    return QByteArray::number(static_cast<qlonglong>(::getpid())) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(view));
}

bool IsEditable(const dom::Node& node) {
    std::string type, base;
    return node && treedoc::GetItemDocumentInfo(node, type, base);
}

bool IsAncestorOrSelf(QTreeWidgetItem* ancestor, QTreeWidgetItem* item) {
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        if (at == ancestor) return true;
    }
    return false;
}

dom::Node NextElement(const dom::Node& node) {
    for (dom::Node n = node.NextSibling(); n; n = n.NextSibling()) {
        if (n.IsElement()) return n;
    }
    return {};
}

std::string LocalPathOf(const std::string& location) {
    const dom::LocalPath local = dom::LocalPathFromLocation(location);
    return local.ok ? local.path : std::string();
}

}  // namespace

void CLeftView::SetUpDragAndDrop() {
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

QMimeData* CLeftView::DragData(QTreeWidgetItem* item) const {
    CTreeItem* treeItem = AsTreeItem(item);
    if (!treeItem) return nullptr;
    auto* data = new QMimeData;
    data->setData(kTreeItemMime, Identity(this) + ':' + QByteArray::number(treeItem->Serial()));
    return data;
}

QTreeWidgetItem* CLeftView::DraggedItem(const QMimeData* data) const {
    if (!data || !data->hasFormat(kTreeItemMime)) return nullptr;
    const QByteArray payload = data->data(kTreeItemMime);
    const QByteArray identity = Identity(this) + ':';
    if (!payload.startsWith(identity)) return nullptr;
    bool ok = false;
    const qulonglong serial = payload.mid(identity.size()).toULongLong(&ok);
    return ok ? FindLiveItem(serial) : nullptr;
}

QStringList CLeftView::mimeTypes() const { return {kTreeItemMime}; }

CLeftView::DropTarget CLeftView::DropTargetAt(const QPoint& pos) const {
    QTreeWidgetItem* item = itemAt(pos);
    if (!item) return {};
    const QRect row = visualItemRect(item);
    const int margin = std::max(2, row.height() / 4);
    if (pos.y() < row.top() + margin) return {item, DropPlace::Before};
    if (pos.y() > row.bottom() - margin) return {item, DropPlace::After};
    const dom::Node node = ItemNode(item);
    const bool folderLike = node && node.GetAttribute(treedoc::kAttrRss).empty() &&
                            node.GetAttribute(treedoc::kAttrHref).empty();
    if (folderLike) return {item, DropPlace::Into};
    return {item, pos.y() < row.center().y() ? DropPlace::Before : DropPlace::After};
}

dom::Node CLeftView::FolderDropParent(QTreeWidgetItem* folder) {
    const dom::Node node = ItemNode(folder);
    if (!node || !node.GetAttribute(treedoc::kAttrRss).empty()) return {};
    std::string source, localFile, feedUrl;
    const int status = treedoc::ResolveItem(node, source, localFile, feedUrl);
    if (status == treedoc::RESOLVE_NONE) {
        // A description in first place would hide the items put after it.
        // 新闻订阅 itself takes feeds and folders, though its neighbours do not.
        if (!(IsEditable(node) || treedoc::IsSubscriptionsItem(node)) ||
            treedoc::FirstChildIsNamed(node, treedoc::kDescElement)) {
            return {};
        }
        return node;
    }
    if (status != treedoc::RESOLVE_LOCAL) return {};
    // The folder's items live in a document of their own: the copy the tree
    // holds when any item shows it (so no other copy overwrites the move
    // later), else the file itself.
    dom::Document doc = LoadedDocument(source);
    const uint64_t serial = AsTreeItem(folder)->Serial();
    if (!doc && m_dropFolderSerial == serial) doc = m_dropFolderDocument;
    if (!doc) {
        doc = dom::Document::Create();
        if (!doc.Load(source)) return {};
        m_dropFolderSerial = serial;
        m_dropFolderDocument = doc;
    }
    const dom::Node root = doc.DocumentElement();
    if (!root || root.Name() != treedoc::kTreeElement) return {};
    const std::string type = root.GetAttribute(treedoc::kAttrType);
    return type == treedoc::kTypeFav || type == treedoc::kTypeHot ? root : dom::Node();
}

bool CLeftView::CanDrop(QTreeWidgetItem* dragged, const DropTarget& target, QString* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = QString::fromUtf8(reason);
        return false;
    };
    const dom::Node node = ItemNode(dragged);
    const dom::Node targetNode = ItemNode(target.item);
    if (!node || !targetNode || target.place == DropPlace::None)
        return refuse("这里不能放下项目。");
    if (!IsEditable(node)) return refuse("只有收藏夹里的项目可以移动。");
    if (!node.ParentNode()) return refuse("这个项目不能移动。");
    if (IsAncestorOrSelf(dragged, target.item)) return refuse("项目不能移到它自己或它的子项目里。");
    if (HasTaskForItem(dragged)) return refuse("当前项目下载中,请稍后移动!");

    dom::Node parent;
    if (target.place == DropPlace::Into) {
        parent = FolderDropParent(target.item);
        if (!parent) return refuse("只能移到收藏夹里的文件夹中。");
    } else {
        if (!IsEditable(targetNode)) return refuse("只能移到收藏夹里。");
        parent = targetNode.ParentNode();
        if (!parent) return refuse("这里不能放下项目。");
    }
    // An item whose own document is the one it would go into would show
    // itself inside itself for ever.
    std::string source, localFile, feedUrl;
    if (treedoc::ResolveItem(node, source, localFile, feedUrl) == treedoc::RESOLVE_LOCAL &&
        LocalPathOf(source) == LocalPathOf(parent.OwnerDocument().Url())) {
        return refuse("项目不能移到它自己的文档里。");
    }
    if (DropIncludesDocument(dragged, node, parent)) {
        return refuse("这样两个文档会互相包含，项目不能移到这里。");
    }
    return true;
}

bool CLeftView::DropIncludesDocument(QTreeWidgetItem* dragged, const dom::Node& node,
                                     const dom::Node& parent) {
    const std::string targetUrl = parent.OwnerDocument().Url();
    // Within one document no document gains an item it did not hold.
    if (LocalPathOf(node.OwnerDocument().Url()) == LocalPathOf(targetUrl)) return false;
    const uint64_t serial = AsTreeItem(dragged)->Serial();
    if (m_dropCycle.draggedSerial != serial || m_dropCycle.targetUrl != targetUrl) {
        m_dropCycle.draggedSerial = serial;
        m_dropCycle.targetUrl = targetUrl;
        m_dropCycle.includesItself = BranchWouldIncludeDocument(
            node, parent.OwnerDocument(),
            [this](const std::string& location) { return LoadedDocument(location); });
    }
    return m_dropCycle.includesItself;
}

bool CLeftView::MoveItem(QTreeWidgetItem* dragged, const DropTarget& target) {
    QString why;
    if (!CanDrop(dragged, target, &why)) {
        m_modalUi.Warning(this, ui::kAppName, why);
        return false;
    }
    const dom::Node node = ItemNode(dragged);
    const dom::Node targetNode = ItemNode(target.item);
    exchange::MovePlace place;
    if (target.place == DropPlace::Into) {
        place.parent = FolderDropParent(target.item);
    } else {
        place.parent = targetNode.ParentNode();
        place.before = target.place == DropPlace::Before ? targetNode : NextElement(targetNode);
        if (place.before == node) place.before = NextElement(node);
    }
    CTreeItem* draggedItem = AsTreeItem(dragged);
    const std::string title = dragged->text(0).toStdString();
    const int image = draggedItem->Image();
    const int selectedImage = draggedItem->SelectedImage();

    // The move saves both documents itself: each is checked for another
    // program's change first, and noted as written after.
    const dom::Document from = node.OwnerDocument();
    const dom::Document to = place.parent ? place.parent.OwnerDocument() : dom::Document();
    if (RefuseMoveOverOutsideChange(from, to)) return false;
    const treeview::NodePlace before = treeview::TreeUndoStack::PlaceOf(node);
    exchange::MoveOutcome outcome;
    try {
        outcome = exchange::MoveTreeNode(node, place, treedoc::ProgramDirectory());
        m_documents.Wrote(to);
        if (!outcome.leftInSource && !(from == to)) m_documents.Wrote(from);
    } catch (const std::exception& error) {
        m_modalUi.Warning(
            this, ui::kAppName,
            QStringLiteral("移动失败，文件保持原样：%1").arg(QString::fromUtf8(error.what())));
        return false;
    }

    // The new tree item first, so the places counted from the old one still hold.
    CTreeItem* moved = nullptr;
    if (target.place == DropPlace::Into) {
        CTreeItem* folder = AsTreeItem(target.item);
        const bool inlineFolder = place.parent == targetNode;
        if (folder->ExpandedOnce()) {
            const int count = folder->childCount();
            moved = InsertNodeItem(outcome.moved, title, image, selectedImage, folder,
                                   count > 0 ? folder->child(count - 1) : nullptr);
        } else if (inlineFolder) {
            // Not loaded yet: load the branch now, the moved item with it, so
            // its first expansion finds it there once.
            DeleteAllChildren(folder);
            InsertNodeItems(targetNode.FirstChild(), folder);
            folder->SetExpandedOnce(true);
        } else if (folder->childCount() == 0) {
            AddPlaceholder(folder, folder->Image(), folder->SelectedImage());
        }
    } else {
        QTreeWidgetItem* parent = GetParentItem(target.item);
        QTreeWidgetItem* after =
            target.place == DropPlace::Before ? GetPrevSiblingItem(target.item) : target.item;
        if (after == dragged) after = GetPrevSiblingItem(dragged);
        moved = InsertNodeItem(outcome.moved, title, image, selectedImage, parent, after);
    }
    if (!outcome.leftInSource) {
        delete dragged;
        RememberEdit(treeview::TreeUndoStack::MoveEntry(node, before,
                                                        from == to ? dom::Node() : outcome.moved));
    }
    if (moved) setCurrentItem(moved);
    if (outcome.leftInSource) {
        m_modalUi.Warning(
            this, ui::kAppName,
            QStringLiteral("项目已放到新位置，但原来的文档无法保存，项目在两处都有：%1")
                .arg(QString::fromStdString(outcome.reason)));
    }
    return true;
}

// ------------------------------------------------------------ events

void CLeftView::startDrag(Qt::DropActions) {
    QTreeWidgetItem* item = currentItem();
    if (!item || !IsEditable(ItemNode(item))) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData(item));
    // The drop does the whole move; nothing is left to do here when it ends
    // (the base class would remove the dragged row a second time).
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void CLeftView::dragEnterEvent(QDragEnterEvent* event) {
    ForgetDropFolder();
    if (DraggedItem(event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CLeftView::dragMoveEvent(QDragMoveEvent* event) {
    // The base class scrolls near the edges and draws the drop indicator.
    QTreeWidget::dragMoveEvent(event);
    QTreeWidgetItem* dragged = DraggedItem(event->mimeData());
    const DropTarget target = DropTargetAt(event->position().toPoint());
    // Refused: the cursor shows that nothing can be dropped here.
    const bool allowed = dragged && CanDrop(dragged, target);
    event->setDropAction(Qt::MoveAction);
    event->setAccepted(allowed);
}

void CLeftView::dragLeaveEvent(QDragLeaveEvent* event) {
    ForgetDropFolder();
    QTreeWidget::dragLeaveEvent(event);
}

void CLeftView::ForgetDropFolder() {
    m_dropFolderSerial = 0;
    m_dropFolderDocument = dom::Document();
    m_dropCycle = {};
}

void CLeftView::dropEvent(QDropEvent* event) {
    QDragLeaveEvent leave;
    QTreeWidget::dragLeaveEvent(&leave);  // ends the auto-scroll and the indicator
    QTreeWidgetItem* dragged = DraggedItem(event->mimeData());
    const DropTarget target = DropTargetAt(event->position().toPoint());
    if (!dragged || !CanDrop(dragged, target)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The move runs after the drag has ended, so a message box it shows does
    // not open inside the platform's drag loop.
    const uint64_t serial = AsTreeItem(dragged)->Serial();
    const uint64_t targetSerial = AsTreeItem(target.item)->Serial();
    const DropPlace placeKind = target.place;
    QMetaObject::invokeMethod(
        this,
        [this, serial, targetSerial, placeKind] {
            CTreeItem* item = FindLiveItem(serial);
            CTreeItem* onto = FindLiveItem(targetSerial);
            if (item && onto) MoveItem(item, {onto, placeKind});
            ForgetDropFolder();
        },
        Qt::QueuedConnection);
}
