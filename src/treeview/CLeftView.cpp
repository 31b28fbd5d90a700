/*
 * Turns the nodes of tree documents into rows, inserts and removes those rows, and works out which
 * part of a row a point falls on. A load runs from LoadTreeDocument through InsertNodeItems to
 * MakeNodeItem, which gives a node with children to load a single placeholder child, so that the
 * row can be opened before its branch has been read. Expanding a row passes through
 * OnItemExpandedSignal to OnItemExpanding, which may cancel it. m_liveItems maps serials to the
 * items that exist now, and OnDeleteItem must run for each item that goes, so that no lookup
 * returns a dead one. Mouse releases close to their press and context menu requests are passed on
 * as viewport positions.
 */
#include "treeview/CLeftView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <vector>

#include "feeds/DownloadTask.h"
#include "feeds/FeedTexts.h"
#include "treedoc/EntryCaption.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"
#include "treedoc/TreeItems.h"
#include "treeview/DocumentCycle.h"
#include "ui/ModalUi.h"

using treedoc::kAttrImg;
using treedoc::kAttrNodeSrc;
using treedoc::kAttrRss;
using treedoc::kAttrTitle;

CLeftView::CLeftView(ui::IModalUi& modalUi, QWidget* parent)
    : QTreeWidget(parent), m_modalUi(modalUi) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);   // lines at root
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setUniformRowHeights(true);  // rows are alike; keeps huge branches cheap to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    SetUpDragAndDrop();
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The branch's children are loaded before the column is widened for them.
    connect(this, &QTreeWidget::itemExpanded, this, &CLeftView::OnItemExpandedSignal);
    SetUpColumnWidth();
    // One signal is relayed to another, because what copy, cut and paste can do depends on the
    // selected item.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CLeftView::commandStateChanged);
    // A failed download marks its item; the next one that works unmarks it.
    connect(this, &CLeftView::itemDownloadFinished, this,
            [](CTreeItem* item, const QString& errorText) {
                if (errorText.isEmpty()) {
                    item->ClearDownloadFailed();
                } else {
                    item->SetDownloadFailed(errorText);
                }
            });
    // 1800000 ms is 30 minutes. The constructor sets only the interval and the handler; it does
    // not start the timer.
    m_refreshTimer.setInterval(REFRESH_PERIOD_MS);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { OnTimer(REFRESH_TIMER_ID); });
    connect(&m_documents, &treeview::LoadedDocumentWatcher::changedOnDisk, this,
            &CLeftView::OnDocumentChangedOnDisk);
}

CLeftView::~CLeftView() {
    // Items go while the view is still whole, so each can unregister itself.
    m_refreshTimer.stop();
    clear();
    // The base class's destructor still resets the model, after this view's
    // members have gone.
    disconnect(model(), nullptr, this, nullptr);
}

// ------------------------------------------------------------ items

void CLeftView::RegisterItem(CTreeItem* item) { m_liveItems[item->Serial()] = item; }

// Drops what this view keeps about an item that is being deleted: its serial, its hold on a
// watched document and the copy mark. Clearing m_copiedItem also ends a pending cut, since
// CutPending needs both the flag and the item.
void CLeftView::OnDeleteItem(CTreeItem* item) {
    m_liveItems.erase(item->Serial());
    m_documents.ForgetHolder(item->Serial());
    if (m_copiedItem == item) m_copiedItem = nullptr;
    item->ReleaseNode();
}

// Code that outlives an item, such as a download, should keep the serial and look it up here. A
// pointer kept that long may dangle, or name a new item at the same address; an erased serial
// gives null.
CTreeItem* CLeftView::FindLiveItem(uint64_t serial) const {
    auto it = m_liveItems.find(serial);
    return it == m_liveItems.end() ? nullptr : it->second;
}

// The type is checked before the cast, so a plain QTreeWidgetItem gives null, as does a null
// argument.
CTreeItem* CLeftView::AsTreeItem(QTreeWidgetItem* item) {
    return item && item->type() == QTreeWidgetItem::UserType ? static_cast<CTreeItem*>(item)
                                                             : nullptr;
}

dom::Node CLeftView::ItemNode(QTreeWidgetItem* item) {
    CTreeItem* treeItem = AsTreeItem(item);
    return treeItem ? treeItem->Node() : dom::Node();
}

// For raw text: the caption is cleaned here. Text that is already a clean caption goes straight to
// NewCaptionedItem.
CTreeItem* CLeftView::NewItem(const dom::Node& node, const std::string& text, int image,
                              int selectedImage) {
    return NewCaptionedItem(node, CaptionText(text), image, selectedImage);
}

// The new item is in no branch yet, so the caller owns it until it adds it to a parent or to the
// top level.
CTreeItem* CLeftView::NewCaptionedItem(const dom::Node& node, const QString& caption, int image,
                                       int selectedImage) {
    auto* item = new CTreeItem(this, node);
    item->setText(0, caption);
    // The item shows the icon of its images (CTreeItem::data).
    item->SetImages(image, selectedImage);
    return item;
}

// Qt draws a branch button only for a row that has children, so this child is what makes an
// unloaded branch expandable. Its node is null, which sets it apart from items that stand for a
// node.
void CLeftView::AddPlaceholder(QTreeWidgetItem* item, int image, int selectedImage) {
    CTreeItem* placeholder = NewItem(dom::Node(), kPlaceholderLoading, image, selectedImage);
    item->addChild(placeholder);
}

std::string CLeftView::GetNodeAttribute(const dom::Node& node, const std::string& name) {
    return treedoc::GetNodeAttribute(node, name);
}

std::string CLeftView::GetNodeDescription(const dom::Node& node) {
    return treedoc::GetNodeDescription(node);
}

// ------------------------------------------------------------ loading

bool CLeftView::LoadTreeDocument(const std::string& path, QTreeWidgetItem* parent) {
    return LoadTreeDocument(path, parent, nullptr);
}

bool CLeftView::LoadTreeDocument(const std::string& path, QTreeWidgetItem* parent,
                                 dom::Document* loaded) {
    // Checked before anything is read: a document that includes itself could otherwise be opened
    // inside itself without end. The refusal shows as a child row with the reason, not as a
    // message box.
    if (DocumentHoldsItem(path, parent)) {
        parent->addChild(NewItem(dom::Node(),
                                 std::string(feeds::kLoadErrorPrefix) + kDocumentHoldsItself + path,
                                 IMG_UPDATE, IMG_FOLDER_OPEN));
        return false;
    }
    const treedoc::TreeFileLoad load = treedoc::LoadTreeFile(path);
    // A failed load returns false with or without a warning, as an empty caption means there is
    // none to show. `loaded` is then left untouched.
    if (!load.ok) {
        if (!load.caption.empty()) {
            m_modalUi.Warning(this, QString::fromStdString(load.caption),
                              QString::fromStdString(load.text));
        }
        return false;
    }
    if (loaded) *loaded = load.document;
    // A document without items still counts as loaded; it just adds no rows.
    if (load.firstItem) {
        InsertNodeItems(load.firstItem, parent);
    }
    // The items now hold the nodes, and the nodes the document.
    return true;
}

// The icon is settled in two steps: first by what the node holds, then by its Img attribute, which
// wins when its value is known. A node with Rss and Img="hot" starts as IMG_FEED and ends with
// IMG_HOT for both images; with an unknown Img it keeps IMG_FEED. An Rss attribute counts here
// even when it is empty.
CTreeItem* CLeftView::MakeNodeItem(const dom::Node& node) {
    int image = IMG_PAGE;
    int selectedImage = IMG_FOLDER_OPEN;
    const bool childrenToLoad = treedoc::HasChildrenToLoad(node);
    if (node.HasAttribute(kAttrRss)) {
        image = IMG_FEED;
    } else if (childrenToLoad) {
        image = IMG_FOLDER;
    }
    const std::string img = node.GetAttribute(kAttrImg);
    if (img == treedoc::kTypeHot) {
        image = selectedImage = IMG_HOT;
    } else if (img == treedoc::kTypeRss) {
        image = selectedImage = IMG_FEED_DOC;
    } else if (img == treedoc::kTypeUrl) {
        image = selectedImage = IMG_REMOTE;
    } else if (img == treedoc::kTypeFav) {
        image = selectedImage = IMG_FAV;
    } else if (img == treedoc::kImgUpd) {
        // The one Img value whose normal and selected images differ.
        image = IMG_FAV;
        selectedImage = IMG_UPDATE;
    }
    // An entry without a title is named by the start of its text, already
    // cleaned as a caption.
    CTreeItem* item = NewCaptionedItem(node, QString::fromStdString(treedoc::EntryCaption(node)),
                                       image, selectedImage);
    if (childrenToLoad) AddPlaceholder(item, IMG_UPDATE, selectedImage);
    return item;
}

bool CLeftView::InsertNodeItems(const dom::Node& first, QTreeWidgetItem* parent) {
    // Items are made first and added in one call: adding a long sibling list
    // one by one costs a layout update each.
    QList<QTreeWidgetItem*> items;
    bool complete = true;
    const std::vector<dom::Node> nodes = treedoc::ItemNodes(first, &complete);
    items.reserve(static_cast<qsizetype>(nodes.size()));
    // Room for the worst case, an item and a placeholder per node: 300 nodes reserve 600 more
    // entries, so the map need not rehash while they register.
    m_liveItems.reserve(m_liveItems.size() + 2 * nodes.size());  // each may get a placeholder
    for (const dom::Node& node : nodes) {
        items.append(MakeNodeItem(node));
    }
    if (parent) {
        parent->addChildren(items);
    } else {
        addTopLevelItems(items);
    }
    // False means the list broke off at a node that cannot carry attributes; the items before it
    // have been added all the same.
    return complete;
}

CTreeItem* CLeftView::InsertNodeItem(const dom::Node& node, const std::string& text, int image,
                                     int selectedImage, QTreeWidgetItem* parent,
                                     QTreeWidgetItem* insertAfter) {
    CTreeItem* item = NewItem(node, text, image, selectedImage);
    QTreeWidgetItem* container = parent ? parent : invisibleRootItem();
    // insertAfter null means "first"; the item after which to insert must be a
    // child of the same parent, else the item goes last.
    int index = 0;
    const int count = container->childCount();
    if (insertAfter && count > 0 && container->child(count - 1) == insertAfter) {
        index = count;  // appending, as imports do many times: no search
    } else if (insertAfter) {
        // With children A, B, C, inserting after A gives after = 0 and index 1. An item from
        // another branch gives -1, so the index becomes 3, the end.
        const int after = container->indexOfChild(insertAfter);
        index = after >= 0 ? after + 1 : count;
    }
    container->insertChild(index, item);
    // Stricter than MakeNodeItem: an empty NodeSrc or Rss attribute earns no placeholder here,
    // only a filled one or inline children.
    const bool childrenToLoad = !treedoc::GetNodeAttribute(node, kAttrNodeSrc).empty() ||
                                !treedoc::GetNodeAttribute(node, kAttrRss).empty() ||
                                treedoc::HasInlineChildren(node);
    if (childrenToLoad) AddPlaceholder(item, image, selectedImage);
    return item;
}

// ------------------------------------------------------------ tree operations

QTreeWidgetItem* CLeftView::GetChildItem(QTreeWidgetItem* item) {
    return item && item->childCount() > 0 ? item->child(0) : nullptr;
}

QTreeWidgetItem* CLeftView::GetPrevSiblingItem(QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    // A top-level item has a null parent, so its siblings are found through the invisible root.
    QTreeWidgetItem* container = item->parent() ? item->parent() : invisibleRootItem();
    const int index = container->indexOfChild(item);
    return index > 0 ? container->child(index - 1) : nullptr;
}

QTreeWidgetItem* CLeftView::GetParentItem(QTreeWidgetItem* item) {
    return item ? item->parent() : nullptr;
}

void CLeftView::SetItemText(QTreeWidgetItem* item, const std::string& text) {
    if (item) item->setText(0, CaptionText(text));
}

void CLeftView::DeleteFirstChild(QTreeWidgetItem* item) {
    // Deleting a QTreeWidgetItem also takes it out of its parent, so the next child becomes the
    // first.
    if (QTreeWidgetItem* child = GetChildItem(item)) delete child;
}

void CLeftView::DeleteAllChildren(QTreeWidgetItem* item) {
    if (!item) return;
    // The children are detached in one step and then deleted, which spares the view a separate row
    // removal for each.
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
}

QTreeWidgetItem* CLeftView::FirstRootItem() const {
    return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
}

QTreeWidgetItem* CLeftView::SelectedItem() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool CLeftView::HasTaskForItem(QTreeWidgetItem* item) {
    // The mutex is recursive, so this may be called by code on the same thread that already holds
    // the queue.
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    // By serial too: a task whose item has gone may name the address of a new one.
    const CTreeItem* treeItem = AsTreeItem(item);
    for (const feeds::DownloadTask* task : m_taskQueue.Tasks()) {
        // task->item is only compared, never followed, because the item it names may have been
        // deleted.
        if (task->item == item && (!treeItem || task->itemSerial == treeItem->Serial())) {
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ events

void CLeftView::OnItemExpandedSignal(QTreeWidgetItem* item) {
    CTreeItem* treeItem = AsTreeItem(item);
    const bool cancel = OnItemExpanding(item);
    if (treeItem && FindLiveItem(treeItem->Serial())) {
        if (cancel) {
            // Qt sends itemExpanded after the row has opened, so cancelling means closing it
            // again. SetExpandedOnce is then not called.
            item->setExpanded(false);
        } else {
            treeItem->SetExpandedOnce(true);
        }
    }
}

// Asks the style where it would put icon and text for an option filled in like the row's own, so
// the result follows the platform's look. The rectangles are in viewport coordinates.
QRect CLeftView::LabelRect(QTreeWidgetItem* item, QRect* iconRect) const {
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    const_cast<CLeftView*>(this)->initViewItemOption(&option);
    option.rect = visualRect(index);
    option.index = index;
    // Without these flags the style would reserve no space for the text and the icon.
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = item->text(0);
    option.icon = item->icon(0);
    option.decorationSize = iconSize();
    if (iconRect) {
        *iconRect = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    }
    QRect textRect = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    // The text rectangle runs to the end of the cell; the label is only as
    // wide as its text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With a margin of 3 and a text 60 wide the label is 66 wide; in a cell with only 50 left for
    // text it stays at 50.
    const int textWidth = fontMetrics().horizontalAdvance(item->text(0)) + 2 * margin;
    textRect.setWidth(std::min(textRect.width(), textWidth));
    return textRect;
}

TreeHit CLeftView::HitTest(const QPoint& pos) const {
    TreeHit hit;
    QModelIndex index = indexAt(pos);
    // The last pixel of the column in the viewport, scrolling included: a column 200 wide scrolled
    // by 30 starts at -30 and ends at 169.
    const int columnEnd = header()->sectionViewportPosition(0) + header()->sectionSize(0) - 1;
    if (!index.isValid() && pos.x() > columnEnd) {
        // The column is only as wide as its widest caption; the row goes on
        // to the right edge all the same.
        index = indexAt(QPoint(columnEnd, pos.y()));
        if (index.isValid()) {
            hit.item = itemFromIndex(index);
            hit.part = TreeHitPart::RightOfLabel;
            return hit;
        }
    }
    if (!index.isValid()) {
        hit.part = TreeHitPart::Nowhere;
        return hit;
    }
    hit.item = itemFromIndex(index);
    const QRect cell = visualRect(index);
    if (pos.x() < cell.left()) {
        // Left of the cell: the branch button sits in the last indentation step.
        const int buttonLeft = cell.left() - indentation();
        // With the cell at 40 and an indentation of 20 the button covers x from 20 to 39. A point
        // at 25 is Button if the item has children and Indent if not; a point at 10 is Indent
        // either way.
        hit.part = (pos.x() >= buttonLeft && hit.item->childCount() > 0) ? TreeHitPart::Button
                                                                          : TreeHitPart::Indent;
        return hit;
    }
    QRect iconRect;
    const QRect textRect = LabelRect(hit.item, &iconRect);
    if (iconRect.contains(pos)) {
        hit.part = TreeHitPart::Icon;
    } else if (textRect.contains(pos)) {
        hit.part = TreeHitPart::Label;
    } else if (pos.x() < textRect.left()) {
        // The narrow gaps around the icon, before the text begins, count as the icon.
        hit.part = TreeHitPart::Icon;
    } else {
        hit.part = TreeHitPart::RightOfLabel;
    }
    return hit;
}

void CLeftView::mousePressEvent(QMouseEvent* event) {
    // Kept for mouseReleaseEvent, which needs it to tell a click from a drag.
    m_pressPos = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

void CLeftView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidget::mouseReleaseEvent(event);
    // The distance is the sum of both axes. With a drag distance of 10, a move of 3 and 4 gives 7
    // and is a click, while 6 and 5 gives 11 and is not.
    if (event->button() == Qt::LeftButton &&
        (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        OnItemClick(pos);
    }
}

void CLeftView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        OnItemRightClick(event->pos());
    } else if (QTreeWidgetItem* selected = SelectedItem()) {
        // From the keyboard: as if the label of the selected item was clicked.
        OnItemRightClick(LabelRect(selected).center());
    }
    // Accepted even when no menu was asked for, so the event does not travel on to the parent
    // widget.
    event->accept();
}
