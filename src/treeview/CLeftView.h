#pragma once
// The navigation tree, the left pane: shows the items of the tree documents,
// loads branches lazily, opens items, edits them, and owns the download queue.
// Its members are defined across several files by concern:
//   CLeftView.cpp           items, loading documents, hit testing
//   CLeftViewColumnWidth.cpp the column as wide as the widest caption shown
//   CLeftViewExpand.cpp     start-up, closing, expanding, clicking
//   CLeftViewDownloads.cpp  the download queue and applying finished downloads
//   CLeftViewRefresh.cpp    the timer and the refresh command
//   CLeftViewCommands.cpp   the context menu and the item commands
//   CLeftViewNewChild.cpp   where a new child item goes
//   CLeftViewProperties.cpp the properties command
//   CLeftViewKeys.cpp       the keyboard: open, properties, delete, refresh,
//                           copy, cut, paste, undo, add the page
//   CLeftViewExchange.cpp   subscribe, import and export
//   CLeftViewDragDrop.cpp   moving items by drag and drop
//   CLeftViewSubscriptions.cpp the items under 新闻订阅 that get headlines,
//                           and the copies unsubscribing removes
//   CLeftViewUndo.cpp       taking the last edits back (撤消)
//   CLeftViewClipboard.cpp  cut, and what the edit commands may do now
//   CLeftViewFavourites.cpp the page shown into favourites; a folder in 新闻订阅
//   CLeftViewOutsideChanges.cpp documents other programs change, and saving
//                           without writing over such a change
// (OffTheUiThread.h runs the exchange commands' network look-ups beside it.)
// Everything runs on the UI thread.

#include <QFontMetricsF>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/TreeImport.h"
#include "treedoc/Dom.h"
#include "treeview/CTreeItem.h"
#include "treeview/ItemImages.h"
#include "treeview/LoadedDocumentWatcher.h"
#include "treeview/TreeUndoStack.h"

namespace ui {
class IModalUi;
}
#include "feeds/DownloadDispatcher.h"
#include "feeds/DownloadQueue.h"
#include "feeds/DownloadTask.h"
#include "feeds/Unsubscribe.h"

// Where a point falls on a row of the tree.
enum class TreeHitPart { Nowhere, Indent, Button, Icon, Label, RightOfLabel };

struct TreeHit {
    QTreeWidgetItem* item = nullptr;
    TreeHitPart part = TreeHitPart::Nowhere;
};

inline constexpr int REFRESH_TIMER_ID = 1;
inline constexpr int REFRESH_PERIOD_MS = 1800000;

inline const char* const kPlaceholderLoading = "正在加载中...";
inline const char* const kPlaceholderUpdating = "正在更新中...";

class CLeftView : public QTreeWidget, public feeds::DownloadSink {
    Q_OBJECT

public:
    explicit CLeftView(ui::IModalUi& modalUi, QWidget* parent = nullptr);
    ~CLeftView() override;

    // --- start-up and closing ---
    void OnInitialUpdate();
    // Saves the document that holds the first root item's children; called
    // before the window goes. Never throws.
    void DestroyWindow();
    // The window's start: from HoldSavesUntilDrawn until WindowDrawn (once the
    // window has been drawn), the saves of recorded headlines wait, so that
    // writing index.xml does not hold up the first picture and page; the
    // headlines show in the tree meanwhile and are written then, in order. A
    // tree that is never held saves at once.
    void HoldSavesUntilDrawn() { m_holdingSaves = true; }
    void WindowDrawn();
    bool HoldsSaves() const { return m_holdingSaves; }

    // --- loading documents into the tree ---
    // parent null means the tree's invisible root.
    bool LoadTreeDocument(const std::string& path, QTreeWidgetItem* parent);
    bool InsertNodeItems(const dom::Node& node, QTreeWidgetItem* parent);
    // The item of one node as a load makes it (images, placeholder), not yet in the tree.
    CTreeItem* MakeNodeItem(const dom::Node& node);
    CTreeItem* InsertNodeItem(const dom::Node& node, const std::string& text, int image,
                              int selectedImage, QTreeWidgetItem* parent,
                              QTreeWidgetItem* insertAfter);
    // Called by an item as it is deleted, for whatever reason.
    void OnDeleteItem(CTreeItem* item);

    static std::string GetNodeAttribute(const dom::Node& node, const std::string& name);
    static std::string GetNodeDescription(const dom::Node& node);

    // --- expanding and opening (returns true to cancel the expansion) ---
    bool OnItemExpanding(QTreeWidgetItem* item);
    void OnItemClick(const QPoint& viewportPos);

    // --- shared tree operations ---
    void ExpandItem(QTreeWidgetItem* item);
    static QTreeWidgetItem* GetChildItem(QTreeWidgetItem* item);
    QTreeWidgetItem* GetPrevSiblingItem(QTreeWidgetItem* item) const;
    static QTreeWidgetItem* GetParentItem(QTreeWidgetItem* item);
    static void SetItemText(QTreeWidgetItem* item, const std::string& text);
    void DeleteFirstChild(QTreeWidgetItem* item);
    void DeleteAllChildren(QTreeWidgetItem* item);
    QTreeWidgetItem* FirstRootItem() const;
    // The item the user selected, or null. Qt's current item is not it: the
    // tree has one as soon as it has the focus, with nothing selected.
    QTreeWidgetItem* SelectedItem() const;

    // --- item commands ---
    void OnItemRightClick(const QPoint& viewportPos);
    void OnNewItem();
    void OnCopyItem();
    // Marks the selected item to be moved by the next paste.
    void OnCutItem();
    void OnPasteItem();
    // What the edit commands can do on the selection now.
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;
    void OnRemoveItem();
    // Asks whether `item` (with what is inside it) is to be deleted; false
    // when the answer was no or the item went while the question was shown.
    bool ConfirmDelete(QTreeWidgetItem* item);
    void OnItemProperties();
    dom::Node AddTreeNode(const dom::Node& reference, const std::string& title,
                          const std::string& href, const std::string& nodeSrc,
                          const std::string& rss, const std::string& desc, bool asChild);
    // Mode 2 of new item: the new node goes where the children of `parent`
    // live and shows there; none, with the reason shown, when it cannot.
    dom::Node AddChildNode(QTreeWidgetItem* parent, const std::string& title,
                           const std::string& href, const std::string& nodeSrc,
                           const std::string& rss, const std::string& desc);
    bool CreateFavouritesDocument(const std::string& path);
    void SaveOwningDocument(const dom::Node& node);
    // Every save of a document the tree shows goes through here. When another
    // program changed the file since the tree read or wrote it, the file
    // stays: the tree's version goes beside it ("NAME (未保存的更改).xml"),
    // the user is told, and the branch shows the file again. Throws
    // dom::DomError when nothing could be written.
    void SaveTreeDocument(const dom::Document& doc);
    bool ApplyItemProperties(const dom::Node& node, const std::string& title,
                             const std::string& href, const std::string& nodeSrc,
                             const std::string& rss, const std::string& desc);

    // --- the page shown, into favourites (Ctrl+D) ---
    struct PageShown {
        QString url;
        QString title;
    };
    void SetPageSource(std::function<PageShown()> source) { m_pageSource = std::move(source); }
    // Asks for a favourites folder (of the documents the tree shows) and a
    // title, the page's own proposed, and adds the page there.
    void OnAddPageToFavourites();
    // The items whose folder can take a new item, in the order shown.
    std::vector<CTreeItem*> FavouritesFolders() const;
    // A new folder at the end of 新闻订阅, for Ctrl+N where a feed is selected.
    void OnNewNewsFolder();
    static bool IsFeedOrEntry(const dom::Node& node);

    // --- undo ---
    // The edit just made (and saved) can be taken back.
    void RememberEdit(treeview::TreeUndoStack::Entry entry);
    bool CanUndo() const { return !m_undo.Empty(); }
    // Takes the last remembered edit back, unless a file it changes has
    // been changed or read again since; says what it did in the status bar.
    void OnUndo();

    // --- downloads ---
    int QueueDownload(QTreeWidgetItem* item, std::string source, std::string localFile,
                      std::string feedUrl, int mode);
    int StartDownloadNow(QTreeWidgetItem* item, std::string source, std::string localFile,
                         std::string feedUrl, int mode);
    int StartDownload(feeds::DownloadTask* task);
    bool HasTaskForItem(QTreeWidgetItem* item);
    void OnDownloadDone(feeds::DownloadTask* task) override;
    // A headline is about to be recorded on `node` from `job`: owed to the
    // node's file until it is written, so a reload of the file records it again.
    void OweHeadline(const dom::Node& node, const feeds::DownloadJob& job);
    // The save of recorded headlines (every tenth and at close); skipped while
    // the file has a change of another program, whose reload records them again.
    void SaveHeadlines(const dom::Document& doc);
    // The save at close of the document of the first item's children. Empty,
    // or what went wrong. Never throws.
    std::string SaveBeforeClosing(const dom::Document& doc);

    // --- subscribe, import, export ---
    // The address box's text, for the context menu's 订阅.
    void SetAddressSource(std::function<QString()> source) { m_addressSource = std::move(source); }
    QString CurrentAddress() const { return m_addressSource ? m_addressSource() : QString(); }
    void OnSubscribe(const QString& address);
    // The status text once the downloads now running are done (they clear it).
    void SayAfterDownloads(const QString& text) { m_sayAfterDownloads = text; }
    void OnImportOpml(bool intoNews);
    void OnImportBookmarks();
    void OnExportOpml();
    void OnExportBookmarks();
    // Where new feeds of 新闻订阅, the first top-level item, go; none when it cannot take any.
    dom::Node NewsFeedParent() const;
    // The imports' work without their boxes, also for work handed over by a
    // second start: feeds into 新闻订阅, each with its headline queued (none
    // when that item cannot take feeds), or a new favourites document linked
    // at the end of the top level (none without a top level). Each saves at
    // once; on failure it undoes its change and throws.
    std::optional<exchange::NewsImport> ImportFeedsIntoNews(
        const std::vector<exchange::ExchangeItem>& items);
    std::optional<exchange::ImportedDocument> ImportIntoNewDocument(
        const std::string& title, const std::vector<exchange::ExchangeItem>& items);

    // --- moving items by drag and drop ---
    enum class DropPlace { None, Before, After, Into };
    struct DropTarget {
        QTreeWidgetItem* item = nullptr;
        DropPlace place = DropPlace::None;
    };
    // Where a drop at this point would put an item.
    DropTarget DropTargetAt(const QPoint& viewportPos) const;
    // Whether `dragged` may go there: both places in editable documents, never
    // into itself or its own branch. `why` gets the reason when not.
    bool CanDrop(QTreeWidgetItem* dragged, const DropTarget& target, QString* why = nullptr);
    // Moves it, saving both documents; false when nothing moved.
    bool MoveItem(QTreeWidgetItem* dragged, const DropTarget& target);
    // What a drag of `item` carries; only this view's own drags are taken.
    QMimeData* DragData(QTreeWidgetItem* item) const;
    QTreeWidgetItem* DraggedItem(const QMimeData* data) const;

    // --- refresh ---
    void OnTimer(int timerId);
    void RefreshFeeds();
    // The headline downloads --refresh makes: of the first root item's feeds
    // whose copy is due or missing. Returns the serials of the items whose
    // headline downloads are now queued or were already under way.
    std::vector<uint64_t> QueueDueHeadlines();
    void OnRefresh();
    // The serials of the items under `holder` that get headlines: its
    // children, with the items of its inline folders in their place, at any
    // depth. Those folders' items are made on the way; the folders stay closed.
    std::vector<uint64_t> HeadlineItemsUnder(QTreeWidgetItem* holder);
    // Whether `item` is a feed of 新闻订阅 (at any depth), captioned with its
    // headline.
    bool ShowsHeadline(QTreeWidgetItem* item) const;

    // --- queries for the frame and for tests ---
    static dom::Node ItemNode(QTreeWidgetItem* item);
    // Whether the item stands in a document the tree edits (its menu offers
    // delete, cut and paste there).
    static bool InEditableDocument(QTreeWidgetItem* item);
    static CTreeItem* AsTreeItem(QTreeWidgetItem* item);
    CTreeItem* FindLiveItem(uint64_t serial) const;
    TreeHit HitTest(const QPoint& viewportPos) const;
    // Where the item's caption is drawn, in viewport coordinates.
    QRect LabelRect(QTreeWidgetItem* item, QRect* iconRect = nullptr) const;
    int RunningWorkers() const { return m_taskQueue.RunningWorkers(); }
    // The limits on workers started from the queue, in all and per server
    // (MaxDownloads, MaxDownloadsPerServer unless set here).
    void SetDownloadLimits(const feeds::DownloadLimits& limits) {
        m_taskQueue.SetMaxWorkers(limits.maxDownloads);
        m_taskQueue.SetMaxWorkersPerServer(limits.maxDownloadsPerServer);
    }
    int CompletedDownloads() const { return m_completedDownloads; }
    QTreeWidgetItem* CopiedItem() const { return m_copiedItem; }
    bool CutPending() const { return m_cutPending && m_copiedItem; }
    const std::list<feeds::DownloadTask*>& TaskQueue() const { return m_taskQueue.Tasks(); }
    const ItemImages& ImageList() const { return m_imageList; }
    ui::IModalUi& ModalUi() const { return m_modalUi; }
    const treeview::LoadedDocumentWatcher& LoadedDocuments() const { return m_documents; }
    // Whether every row shown has been measured for the column's width; a
    // long list is measured in idle slices after it shows.
    bool ColumnWidthSettled() const;

signals:
    // The frame's NavigateTo and SetStatusText are connected to these.
    void navigateRequested(const QString& url);
    void statusTextRequested(const QString& text);
    // Emitted after a download has been applied (or dropped) and the queue updated.
    void downloadApplied();
    // After a download's result has been shown on `item`, which is still in
    // the tree: `errorText` is the failure the item's first child shows, or
    // empty when the download succeeded. For marking failed items.
    void itemDownloadFinished(CTreeItem* item, const QString& errorText);
    // The items of `file` were rebuilt from what another program wrote there.
    void documentReloaded(const QString& file);
    // What the edit commands (copy, cut, paste, undo) may do has changed.
    void commandStateChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QStringList mimeTypes() const override;

private:
    friend class CTreeItem;
    void RegisterItem(CTreeItem* item);
    CTreeItem* NewItem(const dom::Node& node, const std::string& text, int image,
                       int selectedImage);
    // The same with a caption already cleaned (CaptionText).
    CTreeItem* NewCaptionedItem(const dom::Node& node, const QString& caption, int image,
                                int selectedImage);
    void AddPlaceholder(QTreeWidgetItem* item, int image, int selectedImage);
    bool LoadTreeDocument(const std::string& path, QTreeWidgetItem* parent, dom::Document* loaded);
    // A document the user owns (index.xml, a NodeSrc of a local file) loaded
    // under `parent` and watched for changes by other programs.
    bool LoadWatchedDocument(const std::string& location, QTreeWidgetItem* parent);
    // The first item expanded, its children captioned with the headlines they
    // recorded and their due headlines queued: at start-up and after index.xml
    // was loaded again.
    void ShowFirstBranch();
    // The headline saves held until the window was drawn, made now.
    void WriteHeldSaves();
    bool ShowsDocument(const dom::Document& doc) const;
    void OnDocumentChangedOnDisk(const QString& file);
    // After a delete of a branch of the subscriptions was saved to `doc`:
    // the copies of its feeds that are theirs and that nothing left reads.
    void RemoveUnsubscribedCopies(const std::vector<feeds::SubscribedCopy>& copies,
                                  const dom::Document& doc);
    // The items under `holder` (the top level for kTopLevel) made again from
    // `doc`, read from `file` when it held `read`, keeping what was open and
    // selected where those items still are. What the user must be told goes
    // to `problems`. False when nothing was rebuilt.
    bool RebuildBranch(uint64_t holder, const std::string& file, const dom::Document& doc,
                       const treeview::FileSignature& read, QStringList& problems);
    // Headline downloads of first-branch items that a rebuild replaced go to
    // the new items of the same feeds.
    void RetargetHeadlineTasks();
    // Refuses a move when another program changed one of the files; the
    // branches show the files again.
    bool RefuseMoveOverOutsideChange(const dom::Document& from, const dom::Document& to);
    // A document of the tree's items that was loaded from `location`.
    dom::Document LoadedDocument(const std::string& location) const;
    void OnItemExpandedSignal(QTreeWidgetItem* item);
    // Undo: whether the file of `doc` holds what the tree last wrote there
    // and the tree still shows `doc`; the item that shows the children of
    // `parent` (the invisible root for the top level); the item of a node
    // put back, where its siblings show it; the items of `node` removed.
    bool DocumentStillAsWritten(const dom::Document& doc) const;
    QTreeWidgetItem* ItemShowingChildrenOf(const dom::Node& parent) const;
    void ShowPutBack(const dom::Node& node);
    void DeleteItemsOf(const dom::Node& node);
    void UndoLastEdit();
    // Cut: the mark on the cut item (none: taken off), and its paste.
    void MarkCut(QTreeWidgetItem* item);
    // Enter, F2 and Delete on the selected item; the tree's own keys else.
    void KeyOnSelectedItem(QKeyEvent* event);
    void PasteCutItem();
    bool UndoMove(const treeview::TreeUndoStack::Entry& entry);
    // Refresh of a folder: every feed inside it, at any depth, downloaded
    // again (fresh or not), once each; nothing is cleared before.
    void RefreshFolder(CTreeItem* folder);
    void CollectFolderFeeds(CTreeItem* folder, std::vector<uint64_t>& feeds);
    void SetUpDragAndDrop();
    // The node a drop into a folder item appends to, loading the folder's
    // own document when its branch is not in memory; none when it cannot take one.
    dom::Node FolderDropParent(QTreeWidgetItem* folder);
    void ForgetDropFolder();
    bool DropIncludesDocument(QTreeWidgetItem* dragged, const dom::Node& node,
                              const dom::Node& parent);
    // Column width: widened to the widest caption shown, as rows appear; each
    // row measured once, a long list a slice at a time (CLeftViewColumnWidth.cpp).
    void SetUpColumnWidth();
    bool IsRowShown(QTreeWidgetItem* item) const;
    // The indentation of the rows under `parent`.
    int Indent(const QModelIndex& parent) const;
    int DelegateWidth(const QModelIndex& index, const QStyleOptionViewItem& option) const;
    // Widens the column for the shown rows first..last under `parent`, up to
    // and including the first open branch among them, which is queued to be
    // measured next (`metOpenBranch`). Returns the last row it looked at.
    int WidenColumnForRows(const QModelIndex& parent, int first, int last,
                           const QStyleOptionViewItem& option, const QFontMetricsF& metrics,
                           bool& metOpenBranch);
    void WidenColumnTo(int width);
    void WidenColumnFor(QTreeWidgetItem* item);
    void WidenColumnForChildren(QTreeWidgetItem* item);
    void OnRowsInserted(const QModelIndex& parent, int first, int last);
    // The last of the feeds 订阅 added, selected and scrolled to.
    void ShowSubscribed(const std::vector<dom::Node>& added);
    void OnRowsRemoved(const QModelIndex& parent, int first, int last);
    // Rows next..last under the item `parentSerial` (0: the top level) are
    // still to be measured; the newest batch goes first.
    void MeasureRowsLater(uint64_t parentSerial, int first, int last);
    // Measures waiting rows, about `budget` of them; the rest wait for the
    // next idle moment.
    void MeasureWaitingRows(int budget);
    void MeasureRowsWhenIdle();
    void ForgetRowsToMeasure();
    // ImportIntoNewDocument, then the box that says what came in.
    void TellImportedDocument(const exchange::ImportResult& imported,
                              const std::string& fallbackTitle);
    feeds::DownloadTask* NewTask(QTreeWidgetItem* item, std::string source, std::string localFile,
                                 std::string feedUrl, int mode);
    // Starts waiting tasks from the head while the limits allow.
    void StartWaitingTasks();
    // After a download has finished: how many run and wait, in the status
    // bar, or nothing once the queue is empty. A start shows its feed URL.
    void ShowDownloadCounts();

    ui::IModalUi& m_modalUi;

    // The waiting and running downloads and the limits on them (in all and per
    // server); this view starts them and applies their results.
    feeds::DownloadQueue m_taskQueue;
    int m_completedDownloads = 0;
    QTreeWidgetItem* m_copiedItem = nullptr;
    // The copied item was cut: its paste moves it.
    bool m_cutPending = false;
    ItemImages m_imageList;
    // Re-entrant, like the critical section it stands for: a message box shown
    // while it is held runs a nested event loop in which a worker's hand-back
    // takes it again on the same thread.
    std::recursive_mutex m_queueLock;
    // Results reach this view only while it is registered.
    feeds::SinkRegistration m_sink{this};

    std::function<QString()> m_addressSource;
    std::function<PageShown()> m_pageSource;
    QString m_sayAfterDownloads;
    // During a drag: the document of the folder last hovered, read from its
    // file once rather than at every mouse move.
    uint64_t m_dropFolderSerial = 0;
    dom::Document m_dropFolderDocument;
    // During a drag: whether the dragged item would have the document last
    // hovered include itself, found by reading documents once per document.
    struct DropCycleAnswer {
        uint64_t draggedSerial = 0;
        std::string targetUrl;
        bool includesItself = false;
    };
    DropCycleAnswer m_dropCycle;
    QTimer m_refreshTimer;
    struct RowsToMeasure {
        uint64_t parentSerial = 0;
        int next = 0;
        int last = -1;
    };
    std::vector<RowsToMeasure> m_rowsToMeasure;
    QTimer m_measureTimer;
    // Headline saves waiting for the window to be drawn, each with whether
    // the watcher tracked its document when it was held.
    bool m_holdingSaves = false;
    struct HeldSave {
        dom::Document doc;
        bool wasTracked = false;
    };
    std::vector<HeldSave> m_heldSaves;
    std::unordered_map<uint64_t, CTreeItem*> m_liveItems;
    treeview::LoadedDocumentWatcher m_documents;
    treeview::TreeUndoStack m_undo;
    QPoint m_pressPos;
};
