// "存为子项": a new item goes where the selected item's children live. For
// inline children that is the item's own element; for a NodeSrc naming an
// editable local document it is the end of that document's root, saved
// there; children that come from a download cannot be added to.
#include <filesystem>
#include <unordered_map>

#include "editing/EditingTexts.h"
#include "editing/NodeEditing.h"
#include "treedoc/DomFiles.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

using namespace editing;

namespace {

// The file a local location names, as one spelling, so that "/a/../a/x.xml"
// and a file URL of the same file compare equal.
std::string FileKey(const std::string& location) {
    const dom::LocalPath local = dom::LocalPathFromLocation(location);
    if (!local.ok) return {};
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(local.path, ec);
    return ec ? local.path : canonical.string();
}

// Inline children: the new node is the element's last child. A branch not
// loaded yet would build itself from the element again at its first
// expansion, new node included, so it is loaded now instead.
void ShowInlineChild(CLeftView& view, QTreeWidgetItem* parent, const dom::Node& node,
                     const std::string& text) {
    CTreeItem* parentItem = CLeftView::AsTreeItem(parent);
    if (parentItem && !parentItem->ExpandedOnce()) {
        view.DeleteAllChildren(parent);
        view.InsertNodeItems(CLeftView::ItemNode(parent).FirstChild(), parent);
        parentItem->SetExpandedOnce(true);
        for (int i = parent->childCount() - 1; i >= 0; --i) {
            CTreeItem* child = CLeftView::AsTreeItem(parent->child(i));
            if (child && child->Node() == node) {
                child->setText(0, CaptionText(text));
                child->SetImages(IMG_FOLDER, IMG_FOLDER_OPEN);
                child->setIcon(0, view.ImageList().Icon(IMG_FOLDER, IMG_FOLDER_OPEN));
                break;
            }
        }
        return;
    }
    const int count = parent->childCount();
    view.InsertNodeItem(node, text, IMG_FOLDER, IMG_FOLDER_OPEN, parent,
                        count > 0 ? parent->child(count - 1) : nullptr);
}

}  // namespace

dom::Document CLeftView::LoadedDocument(const std::string& location) const {
    const std::string wanted = FileKey(location);
    if (wanted.empty()) return {};
    // Many items share a document: each URL is compared once.
    std::unordered_map<std::string, bool> compared;
    for (const auto& [serial, item] : m_liveItems) {
        if (!item->Node()) continue;
        dom::Document doc = item->Node().OwnerDocument();
        const std::string url = doc.Url();
        if (url.empty()) continue;
        auto [it, inserted] = compared.try_emplace(url, false);
        if (inserted) it->second = FileKey(url) == wanted;
        if (it->second) return doc;
    }
    return {};
}

dom::Node CLeftView::AddChildNode(QTreeWidgetItem* parent, const std::string& title,
                                  const std::string& href, const std::string& nodeSrc,
                                  const std::string& rss, const std::string& desc) {
    const dom::Node parentNode = ItemNode(parent);
    if (!parentNode) return {};
    std::string source, localFile, feedUrl;
    const int status = treedoc::ResolveItem(parentNode, source, localFile, feedUrl);
    if (status == treedoc::RESOLVE_NONE) {
        dom::Node created =
            AddTreeNode(parentNode, title, href, nodeSrc, rss, desc, /*asChild=*/true);
        if (created) ShowInlineChild(*this, parent, created, title);
        return created;
    }
    if (status != treedoc::RESOLVE_LOCAL) {
        m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(kMsgChildrenFromDownload));
        return {};
    }

    // The document the item's branch shows (or any other item of the tree
    // holds) is the one to change: a second copy of it in memory would undo
    // the other's edits at its next save.
    dom::Document doc = LoadedDocument(source);
    if (!doc) {
        doc = dom::Document::Create();
        if (!doc || !doc.Load(source)) {
            const std::string reason =
                doc ? treedoc::FormatParseError(doc.GetParseError()) : std::string();
            m_modalUi.Warning(
                this, ui::kAppName,
                QString::fromUtf8(kMsgChildDocumentUnreadable)
                    .arg(QString::fromStdString(source), QString::fromStdString(reason)));
            return {};
        }
    }
    dom::Node root = doc.DocumentElement();
    std::string type, base;
    if (!root || root.Name() != treedoc::kTreeElement ||
        !treedoc::GetItemDocumentInfo(root, type, base)) {
        m_modalUi.Warning(
            this, ui::kAppName,
            QString::fromUtf8(kMsgChildDocumentNotEditable).arg(QString::fromStdString(source)));
        return {};
    }
    dom::Node created =
        root.AppendChild(CreateTreeNodeElement(doc, title, href, nodeSrc, rss, desc));
    SaveOwningDocument(created);
    // A branch not loaded yet shows the new item when it loads the document.
    CTreeItem* parentItem = AsTreeItem(parent);
    if (parentItem && parentItem->ExpandedOnce()) {
        const int count = parent->childCount();
        InsertNodeItem(created, title, IMG_FOLDER, IMG_FOLDER_OPEN, parent,
                       count > 0 ? parent->child(count - 1) : nullptr);
    }
    return created;
}
