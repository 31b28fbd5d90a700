// The properties command: shows an item's properties in the dialog and writes
// what the user changed back onto its TreeNode, in place, then saves.
#include "editing/CDlgTreePro.h"
#include "editing/EditingTexts.h"
#include "editing/NodeEditing.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

void CLeftView::OnItemProperties() {
    try {
        QTreeWidgetItem* selected = SelectedItem();
        const dom::Node node = ItemNode(selected);
        if (!node) return;

        CDlgTreePro dlg(m_modalUi, this);
        dlg.m_strTitle = GetNodeAttribute(node, treedoc::kAttrTitle);
        dlg.m_strHref = GetNodeAttribute(node, treedoc::kAttrHref);
        dlg.m_strRss = GetNodeAttribute(node, treedoc::kAttrRss);
        dlg.m_strFileName = GetNodeAttribute(node, treedoc::kAttrNodeSrc);
        dlg.m_strDesc = GetNodeDescription(node);
        // Only items of editable documents can be changed; the others are shown.
        dlg.m_bCanSave = treedoc::GetItemDocumentInfo(node, dlg.m_strDocType, dlg.m_strDocLocation);

        const uint64_t serial = AsTreeItem(selected)->Serial();
        if (dlg.DoModal() != QDialog::Accepted || !dlg.m_bCanSave) return;
        // A download or the refresh timer may have removed the item while the
        // dialog was open; its node may no longer be what its file holds.
        if (FindLiveItem(serial) != selected) {
            m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(editing::kMsgItemGone));
            return;
        }
        if (!ApplyItemProperties(node, dlg.m_strTitle, dlg.m_strHref, dlg.m_strFileName,
                                 dlg.m_strRss, dlg.m_strDesc)) {
            return;
        }
        SetItemText(selected, dlg.m_strTitle);
    } catch (const std::exception& error) {
        m_modalUi.Warning(
            this, ui::kAppName,
            QString::fromUtf8(editing::kMsgCommandFailed).arg(QString::fromUtf8(error.what())));
    }
}

bool CLeftView::ApplyItemProperties(const dom::Node& node, const std::string& title,
                                    const std::string& href, const std::string& nodeSrc,
                                    const std::string& rss, const std::string& desc) {
    if (!node || !node.OwnerDocument()) return false;
    const editing::CopyLocation before = editing::LocateCopy(node);
    treeview::TreeUndoStack::Entry undo = treeview::TreeUndoStack::PropertiesEntry(node);
    const editing::DescriptionOutcome description =
        editing::ApplyNodeProperties(node, title, href, nodeSrc, rss, desc);
    // The copy is found by the title: it follows a new title before the save,
    // which then records the Desc's new path too.
    std::string reason;
    const editing::CopyRename renamed = editing::RenameCopyAfterEdit(node, before, &reason);
    SaveOwningDocument(node);
    const treeview::TreeUndoStack::Entry after = treeview::TreeUndoStack::PropertiesEntry(node);
    if (after.attributes != undo.attributes || after.description != undo.description) {
        RememberEdit(std::move(undo));
    }
    if (renamed == editing::CopyRename::NameTaken || renamed == editing::CopyRename::Failed) {
        emit statusTextRequested(
            QString::fromUtf8(editing::kMsgCopyNotRenamed)
                .arg(QString::fromStdString(before.localFile), QString::fromStdString(reason)));
    }
    if (description == editing::DescriptionOutcome::NotStored) {
        m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(editing::kMsgDescriptionNotStored));
    }
    return true;
}
