// The context menu and the item commands: new, copy, paste, delete, and the
// save step every edit ends with. Each edit changes the DOM of the document
// that holds the selected item, updates the tree in step and saves at once.
#include <QMenu>

#include "editing/CDlgTreePro.h"
#include "editing/DeleteQuestion.h"
#include "editing/EditingTexts.h"
#include "editing/ItemCommandIds.h"
#include "editing/ItemContextMenu.h"
#include "editing/NodeEditing.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/Subscriptions.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

using namespace editing;

namespace {

// 新闻订阅 itself is not edited, but takes new folders when it holds its
// feeds inline (one whose feeds live in a document of their own follows that
// document's rules).
bool TakesNewsFolders(const dom::Node& node) {
    return treedoc::IsSubscriptionsItem(node) &&
           treedoc::GetNodeAttribute(node, treedoc::kAttrNodeSrc).empty();
}

void Warn(CLeftView& view, const QString& text) {
    view.ModalUi().Warning(&view, ui::kAppName, text);
}

void Warn(CLeftView& view, const char* text) { Warn(view, QString::fromUtf8(text)); }

// Qt cannot carry an exception through its event loop, so every command stops
// one here and shows it; the steps done before it stay done.
template <typename Body>
void RunCommand(CLeftView& view, Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        Warn(view, QString::fromUtf8(kMsgCommandFailed).arg(QString::fromUtf8(error.what())));
    }
}

void RunMenuCommand(CLeftView& view, int command) {
    switch (command) {
        case ID_ITEM_NEW:
            view.OnNewItem();
            break;
        case ID_ITEM_COPY:
            view.OnCopyItem();
            break;
        case ID_ITEM_CUT:
            view.OnCutItem();
            break;
        case ID_ITEM_PASTE:
            view.OnPasteItem();
            break;
        case ID_ITEM_DELETE:
            view.OnRemoveItem();
            break;
        case ID_ITEM_REFRESH:
            view.OnRefresh();
            break;
        case ID_ITEM_PROPERTIES:
            view.OnItemProperties();
            break;
        case ID_ITEM_SUBSCRIBE:
            view.OnSubscribe(view.CurrentAddress());
            break;
        default:
            break;
    }
}

uint64_t SerialOf(QTreeWidgetItem* item) {
    CTreeItem* treeItem = CLeftView::AsTreeItem(item);
    return treeItem ? treeItem->Serial() : 0;
}

}  // namespace

// ------------------------------------------------------------ context menu

void CLeftView::OnItemRightClick(const QPoint& viewportPos) {
    const TreeHit hit = HitTest(viewportPos);
    if (hit.item) {
        setCurrentItem(hit.item);
    } else {
        clearSelection();
        setCurrentItem(nullptr);
    }
    if (!hit.item || hit.part != TreeHitPart::Label) return;
    const dom::Node node = ItemNode(hit.item);
    if (!node) return;

    bool editable = false;
    RunCommand(*this, [&] {
        std::string type, base;
        editable = treedoc::GetItemDocumentInfo(node, type, base);
    });
    QMenu* menu =
        BuildItemContextMenu(editable, m_copiedItem != nullptr, this, TakesNewsFolders(node));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const int command = action->data().toInt();
        // Queued, so the command (and any dialog it opens) runs after the menu
        // has closed.
        connect(
            action, &QAction::triggered, this, [this, command] { RunMenuCommand(*this, command); },
            Qt::QueuedConnection);
    }
    menu->popup(viewport()->mapToGlobal(viewportPos));
}

// ------------------------------------------------------------ shared operations

void CLeftView::SaveOwningDocument(const dom::Node& node) {
    if (!node) return;
    const dom::Document doc = node.OwnerDocument();
    const std::string url = doc.Url();
    if (url.empty()) return;
    try {
        SaveTreeDocument(doc);
    } catch (const dom::DomError& error) {
        // The save is atomic, so the file is as it was; the change stays in
        // the document in memory and in the tree.
        m_documents.MarkUnsavedEdit(doc);
        Warn(*this,
             QString::fromUtf8(kMsgSaveFailed)
                 .arg(QString::fromStdString(DisplayPath(url)), QString::fromUtf8(error.what())));
    }
}

dom::Node CLeftView::AddTreeNode(const dom::Node& reference, const std::string& title,
                                 const std::string& href, const std::string& nodeSrc,
                                 const std::string& rss, const std::string& desc, bool asChild) {
    if (!reference) return {};
    const dom::Document doc = reference.OwnerDocument();
    if (!doc) return {};
    dom::Node element = CreateTreeNodeElement(doc, title, href, nodeSrc, rss, desc);
    dom::Node inserted;
    if (dom::Node parent = reference.ParentNode()) {
        inserted = asChild ? dom::Node(reference).AppendChild(element)
                           : parent.InsertBefore(element, reference);
    }
    SaveOwningDocument(reference);
    return inserted;
}

bool CLeftView::CreateFavouritesDocument(const std::string& path) {
    return WriteFavouritesDocument(path) != FavouritesResult::Failed;
}

// ------------------------------------------------------------ new item

void CLeftView::OnNewItem() {
    RunCommand(*this, [this] {
        QTreeWidgetItem* selected = SelectedItem();
        const dom::Node node = ItemNode(selected);
        if (!node) {
            Warn(*this, kMsgInvalidCategory);
            return;
        }
        CDlgTreePro dlg(m_modalUi, this);
        if (!treedoc::GetItemDocumentInfo(node, dlg.m_strDocType, dlg.m_strDocLocation)) {
            // Nothing can go beside a feed or its entries, nor beside 新闻订阅;
            // a folder in 新闻订阅 can.
            if (IsFeedOrEntry(node) || TakesNewsFolders(node)) {
                OnNewNewsFolder();
                return;
            }
            Warn(*this, kMsgInvalidCategory);
            return;
        }
        dlg.m_bCanSave = true;
        const uint64_t serial = SerialOf(selected);
        if (dlg.DoModal() != QDialog::Accepted) return;
        // The dialog's event loop lets downloads and the refresh timer run;
        // one of them may have removed the item meanwhile.
        if (FindLiveItem(serial) != selected) {
            Warn(*this, kMsgItemGone);
            return;
        }

        const int mode = dlg.m_nSaveMode;
        const std::string& title = dlg.m_strTitle;
        const bool asChild = mode == SAVE_AS_CHILD;
        if (asChild) {
            AddChildNode(selected, title, dlg.m_strHref, dlg.m_strFileName, dlg.m_strRss,
                         dlg.m_strDesc);
            return;
        }
        const dom::Node created = AddTreeNode(node, title, dlg.m_strHref, dlg.m_strFileName,
                                              dlg.m_strRss, dlg.m_strDesc, false);
        if (!created) return;
        InsertNodeItem(created, title, mode == SAVE_AS_FILE ? IMG_FOLDER : IMG_PAGE,
                       IMG_FOLDER_OPEN, GetParentItem(selected), GetPrevSiblingItem(selected));

        if (mode != SAVE_AS_FILE) return;
        std::string source, localFile, feedUrl;
        if (treedoc::ResolveItem(created, source, localFile, feedUrl) == treedoc::RESOLVE_LOCAL &&
            !CreateFavouritesDocument(source)) {
            Warn(*this, kMsgCreateFileFailed);
        }
    });
}

// ------------------------------------------------------------ copy and paste

void CLeftView::OnCopyItem() {
    MarkCut(nullptr);
    m_copiedItem = SelectedItem();
    emit commandStateChanged();
}

void CLeftView::OnPasteItem() {
    if (m_cutPending && m_copiedItem) {
        PasteCutItem();
        return;
    }
    // One copy allows one paste, whatever happens below.
    QTreeWidgetItem* const copied = m_copiedItem;
    m_copiedItem = nullptr;
    RunCommand(*this, [this, copied] {
        const dom::Node sourceNode = ItemNode(copied);
        if (!sourceNode) return;
        QTreeWidgetItem* target = SelectedItem();
        const dom::Node targetNode = ItemNode(target);
        if (!targetNode) return;

        const std::string title = GetNodeAttribute(sourceNode, treedoc::kAttrTitle);
        const std::string href = GetNodeAttribute(sourceNode, treedoc::kAttrHref);
        std::string source, localFile, feedUrl;
        treedoc::ResolveItem(sourceNode, source, localFile, feedUrl);
        const std::string nodeSrc = PastedNodeSrc(source, treedoc::ProgramDirectory());
        const std::string desc = GetNodeDescription(sourceNode);

        const dom::Node created =
            AddTreeNode(targetNode, title, href, nodeSrc, feedUrl, desc, false);
        if (!created) return;
        InsertNodeItem(created, title, IMG_FOLDER, IMG_FOLDER_OPEN, GetParentItem(target),
                       GetPrevSiblingItem(target));
    });
}

// ------------------------------------------------------------ delete

bool CLeftView::ConfirmDelete(QTreeWidgetItem* item) {
    const uint64_t serial = SerialOf(item);
    const QString question = QString::fromStdString(DeleteQuestionText(ItemNode(item)));
    if (!m_modalUi.Question(this, ui::kAppName, question)) return false;
    // The box ran an event loop: a download or a reload may have taken the item.
    return FindLiveItem(serial) == item && SelectedItem() == item && !HasTaskForItem(item);
}

void CLeftView::OnRemoveItem() {
    RunCommand(*this, [this] {
        QTreeWidgetItem* selected = SelectedItem();
        // The queue is looked at under its lock, which is let go before any
        // message box or DOM work.
        const bool downloading = selected && HasTaskForItem(selected);
        const dom::Node node = ItemNode(selected);
        if (!node) {
            Warn(*this, kMsgSystemItem);
            return;
        }
        if (downloading) {
            Warn(*this, kMsgDownloading);
            return;
        }
        if (m_copiedItem == selected) m_copiedItem = nullptr;
        // Top-level items stay.
        if (!GetParentItem(selected)) return;
        dom::Node parentNode = node.ParentNode();
        if (!parentNode) return;
        if (!ConfirmDelete(selected)) return;
        // Resolved while the feeds still stand where their copies are named.
        const std::vector<feeds::SubscribedCopy> copies = feeds::CopiesOfBranch(node);
        const treeview::NodePlace place = treeview::TreeUndoStack::PlaceOf(node);
        parentNode.RemoveChild(node);
        // Deleting the item deletes its subtree; each deleted item lets go of
        // its node. Our own handle keeps the document for the save.
        delete selected;
        SaveOwningDocument(node);
        RemoveUnsubscribedCopies(copies, node.OwnerDocument());
        RememberEdit(treeview::TreeUndoStack::DeleteEntry(node, place));
    });
}
