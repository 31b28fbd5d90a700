// Two commands the keys reach: the page the browser shows added to a
// favourites folder (Ctrl+D), and a new folder in 新闻订阅 offered where a
// new item cannot go (Ctrl+N on a feed or one of its entries).
#include <exception>

#include "editing/EditingTexts.h"
#include "editing/NodeEditing.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "treeview/FavouriteDialogs.h"
#include "ui/ModalUi.h"

namespace {

const char* const kMsgNoPage = "浏览器中没有可以收藏的网页。";
const char* const kMsgNoFavouritesFolder = "没有可以放收藏的收藏夹。";
const char* const kMsgFolderCannotTake = "“%1”不能放入收藏。";
const char* const kMsgAddedFavourite = "已收藏到“%1”：%2";
const char* const kMsgAddedNewsFolder = "已在新闻订阅中新建文件夹：%1";

bool FolderLike(const dom::Node& node) {
    return node && treedoc::GetNodeAttribute(node, treedoc::kAttrHref).empty() &&
           treedoc::GetNodeAttribute(node, treedoc::kAttrRss).empty();
}

// Whether an item's own document takes edits.
bool Editable(const dom::Node& node) {
    std::string type, base;
    return treedoc::GetItemDocumentInfo(node, type, base);
}

QString TitlePath(QTreeWidgetItem* item) {
    QStringList titles;
    for (QTreeWidgetItem* at = item; at; at = at->parent()) titles.prepend(at->text(0));
    return titles.join(QStringLiteral(" / "));
}

// The end of `folder`'s items as the tree shows them.
QTreeWidgetItem* LastChild(QTreeWidgetItem* folder) {
    const int count = folder->childCount();
    return count > 0 ? folder->child(count - 1) : nullptr;
}

}  // namespace

std::vector<CTreeItem*> CLeftView::FavouritesFolders() const {
    // In the order the tree shows them, a folder before what is inside it.
    std::vector<CTreeItem*> folders;
    std::vector<QTreeWidgetItem*> pending;
    for (int i = topLevelItemCount() - 1; i >= 0; --i) pending.push_back(topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem* at = pending.back();
        pending.pop_back();
        CTreeItem* item = AsTreeItem(at);
        const dom::Node node = ItemNode(at);
        if (!item || !FolderLike(node)) continue;
        std::string source, localFile, feedUrl;
        const int status = treedoc::ResolveItem(node, source, localFile, feedUrl);
        bool takes = false;
        if (status == treedoc::RESOLVE_LOCAL) {
            // A document of its own: a favourites document, when the tree
            // has read it; one not read yet is looked at when chosen.
            const dom::Document doc = LoadedDocument(source);
            takes = !doc || Editable(doc.DocumentElement());
        } else if (status == treedoc::RESOLVE_NONE) {
            takes = Editable(node) && !treedoc::FirstChildIsNamed(node, treedoc::kDescElement);
        }
        if (takes) folders.push_back(item);
        for (int i = at->childCount() - 1; i >= 0; --i) pending.push_back(at->child(i));
    }
    return folders;
}

void CLeftView::OnAddPageToFavourites() {
    try {
        const PageShown page = m_pageSource ? m_pageSource() : PageShown{};
        if (!page.url.startsWith(QStringLiteral("http"), Qt::CaseInsensitive)) {
            m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(kMsgNoPage));
            return;
        }
        const std::vector<CTreeItem*> folders = FavouritesFolders();
        if (folders.empty()) {
            m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(kMsgNoFavouritesFolder));
            return;
        }
        std::vector<uint64_t> serials;
        QStringList names;
        for (CTreeItem* folder : folders) {
            serials.push_back(folder->Serial());
            names << TitlePath(folder);
        }
        CAddFavouriteDialog dialog(page.title.isEmpty() ? page.url : page.title, page.url, names,
                                   this);
        if (m_modalUi.RunDialog(dialog) != QDialog::Accepted || dialog.ChosenFolder() < 0) return;
        // The dialog's event loop let downloads and reloads run.
        CTreeItem* folder = FindLiveItem(serials[static_cast<size_t>(dialog.ChosenFolder())]);
        const dom::Node parent = folder ? FolderDropParent(folder) : dom::Node();
        ForgetDropFolder();
        if (!parent) {
            m_modalUi.Warning(
                this, ui::kAppName,
                QString::fromUtf8(kMsgFolderCannotTake).arg(names[dialog.ChosenFolder()]));
            return;
        }
        const std::string title = dialog.Title().toStdString();
        const dom::Node node = editing::CreateTreeNodeElement(parent.OwnerDocument(), title,
                                                              page.url.toStdString(), {}, {}, {});
        dom::Node(parent).AppendChild(node);
        try {
            SaveTreeDocument(parent.OwnerDocument());
        } catch (const dom::DomError&) {
            dom::Node(parent).RemoveChild(node);
            throw;
        }
        // A folder whose items are not shown yet shows the new one when opened.
        if (folder->ExpandedOnce() || folder->childCount() == 0) {
            CTreeItem* item =
                InsertNodeItem(node, title, IMG_PAGE, IMG_FOLDER_OPEN, folder, LastChild(folder));
            setCurrentItem(item);
            scrollToItem(item);
        }
        emit statusTextRequested(
            QString::fromUtf8(kMsgAddedFavourite).arg(TitlePath(folder), CaptionText(title)));
    } catch (const std::exception& error) {
        m_modalUi.Warning(
            this, ui::kAppName,
            QString::fromUtf8(editing::kMsgCommandFailed).arg(QString::fromUtf8(error.what())));
    }
}

bool CLeftView::IsFeedOrEntry(const dom::Node& node) {
    if (!node) return false;
    if (!treedoc::GetNodeAttribute(node, treedoc::kAttrRss).empty()) return true;
    const dom::Node root = node.OwnerDocument().DocumentElement();
    return treedoc::GetNodeAttribute(root, treedoc::kAttrType) == treedoc::kTypeRss;
}

void CLeftView::OnNewNewsFolder() {
    CNewFolderDialog dialog(this);
    if (m_modalUi.RunDialog(dialog) != QDialog::Accepted || dialog.Name().isEmpty()) return;
    // Looked up after the dialog: its event loop let reloads run.
    const dom::Node news = NewsFeedParent();
    if (!news) {
        m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(editing::kMsgInvalidCategory));
        return;
    }
    const std::string name = dialog.Name().toStdString();
    const dom::Node node =
        editing::CreateTreeNodeElement(news.OwnerDocument(), name, {}, {}, {}, {});
    dom::Node(news).AppendChild(node);
    try {
        SaveTreeDocument(news.OwnerDocument());
    } catch (const dom::DomError&) {
        dom::Node(news).RemoveChild(node);
        throw;
    }
    CTreeItem* newsItem = AsTreeItem(FirstRootItem());
    if (newsItem && ItemNode(newsItem) == news && newsItem->ExpandedOnce()) {
        CTreeItem* item =
            InsertNodeItem(node, name, IMG_FOLDER, IMG_FOLDER_OPEN, newsItem, LastChild(newsItem));
        setCurrentItem(item);
        scrollToItem(item);
    }
    emit statusTextRequested(QString::fromUtf8(kMsgAddedNewsFolder).arg(CaptionText(name)));
}
