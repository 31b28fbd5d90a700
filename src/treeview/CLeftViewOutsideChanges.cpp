// Documents that other programs change while the window runs, and the saves
// that must never write over such a change.
//
// The watcher knows which file each branch shows and what the file held when
// the tree read or last wrote it. A file another program changed while the
// tree holds nothing unwritten of it is loaded again into its branch. When
// the tree holds changes of its own too, the file stays as the other program
// left it: changes that can be made again (headline summaries) are made
// again on the new content; anything else is written beside the file as
// "NAME (未保存的更改).xml" and the user is told.

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "feeds/DownloadTask.h"
#include "feeds/Headline.h"
#include "treedoc/TreeFormat.h"
#include "treedoc/TreeItems.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

using treeview::FileSignature;
using treeview::LoadedDocumentWatcher;

namespace {

const char* const kMsgKeptBeside =
    "“%1”已被其他程序修改。为了不覆盖那些修改，文件保持原样，导航树里的更改已另存为“%2”。";
const char* const kMsgNotKeptBeside =
    "“%1”已被其他程序修改，导航树里的更改却无法另存（%2）。文件保持原样，更改仍在导航树里。";
const char* const kMsgMoveRefused =
    "“%1”已被其他程序修改，项目没有移动。导航树将重新显示文件里的内容，请再移动一次。";

// While a dialog or a box is open, the command that opened it holds items a
// rebuild would delete: the reload waits for it to close.
constexpr int kBusyRetryMs = 200;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// What identifies an item among its siblings across a reload: its title as
// the file has it (captions change with headlines).
QString TitleOf(QTreeWidgetItem* item) {
    const dom::Node node = CLeftView::ItemNode(item);
    return node ? Q(treedoc::GetNodeAttribute(node, treedoc::kAttrTitle)) : item->text(0);
}

// The titles from below `top` (null: the top level) down to `item`; empty
// when the item is not below it.
QStringList TitlePath(QTreeWidgetItem* item, QTreeWidgetItem* top) {
    QStringList path;
    QTreeWidgetItem* at = item;
    for (; at && at != top; at = at->parent()) path.prepend(TitleOf(at));
    return at == top ? path : QStringList();
}

QTreeWidgetItem* FindByTitles(QTreeWidget& tree, QTreeWidgetItem* top, const QStringList& path) {
    QTreeWidgetItem* at = top ? top : tree.invisibleRootItem();
    for (const QString& title : path) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < at->childCount() && !next; ++i) {
            if (TitleOf(at->child(i)) == title) next = at->child(i);
        }
        if (!next) return nullptr;
        at = next;
    }
    return at == tree.invisibleRootItem() ? nullptr : at;
}

// The open items below `top`, parents before their children.
std::vector<QStringList> OpenBelow(QTreeWidget& tree, QTreeWidgetItem* top) {
    std::vector<QStringList> open;
    std::vector<QTreeWidgetItem*> stack{top ? top : tree.invisibleRootItem()};
    while (!stack.empty()) {
        QTreeWidgetItem* at = stack.back();
        stack.pop_back();
        for (int i = at->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* child = at->child(i);
            if (!child->isExpanded()) continue;
            stack.push_back(child);
        }
        if (at != top && at != tree.invisibleRootItem()) open.push_back(TitlePath(at, top));
    }
    return open;
}

// A headline recorded again on a newer copy of its file: on the item of the
// same feed and title there, else the first of the same feed.
LoadedDocumentWatcher::Reapply HeadlineAgain(std::string feedUrl, std::string title,
                                             feeds::FirstEntry entry, std::string localFile) {
    return [feedUrl = std::move(feedUrl), title = std::move(title), entry = std::move(entry),
            localFile = std::move(localFile)](const dom::Document& doc) {
        dom::Node match;
        for (const dom::Node& node : doc.GetElementsByTagName(treedoc::kTreeNodeElement)) {
            if (node.GetAttribute(treedoc::kAttrRss) != feedUrl) continue;
            if (node.GetAttribute(treedoc::kAttrTitle) == title) {
                match = node;
                break;
            }
            if (!match) match = node;
        }
        if (match) feeds::ApplyHeadline(match, entry, localFile);
    };
}

// The change of the document `holder` shows that could not be written (its
// save failed), written beside its file before its items go; false when that
// failed too, and the items must stay.
bool KeepUnsavedBeside(LoadedDocumentWatcher& documents, uint64_t holder, QStringList& problems) {
    const LoadedDocumentWatcher::Loaded* loaded = documents.FindHolder(holder);
    if (!loaded || !loaded->unsavedEdit) return true;
    const QString file = Q(loaded->file);
    try {
        const std::string beside = LoadedDocumentWatcher::WriteBeside(loaded->doc);
        documents.MarkUnsavedEdit(loaded->doc, false);
        problems << QString::fromUtf8(kMsgKeptBeside).arg(file, Q(beside));
        return true;
    } catch (const dom::DomError& error) {
        problems << QString::fromUtf8(kMsgNotKeptBeside).arg(file, QString::fromUtf8(error.what()));
        return false;
    }
}

bool IsBelow(QTreeWidgetItem* item, QTreeWidgetItem* top) {
    if (!top) return true;
    for (QTreeWidgetItem* at = item ? item->parent() : nullptr; at; at = at->parent()) {
        if (at == top) return true;
    }
    return false;
}

void ReapplyOwed(const LoadedDocumentWatcher& documents, const std::string& file,
                 const dom::Document& doc) {
    try {
        documents.ReapplyOwed(file, doc);
    } catch (const std::exception& error) {
        // Derived data: a headline not recorded again comes back with the next download.
        qWarning("%s", error.what());
    }
}

}  // namespace

// ------------------------------------------------------------ loading

bool CLeftView::LoadWatchedDocument(const std::string& location, QTreeWidgetItem* parent) {
    CTreeItem* holder = AsTreeItem(parent);
    const std::string file = LoadedDocumentWatcher::FileOf(location);
    if (file.empty() || (parent && !holder)) return LoadTreeDocument(location, parent);
    // Read before the load: a change between the two then shows as a change
    // at the next look, and never hides.
    const FileSignature read = LoadedDocumentWatcher::Read(file);
    dom::Document doc;
    if (!LoadTreeDocument(location, parent, &doc)) return false;
    // Headlines recorded in an earlier copy of this file and not yet written.
    ReapplyOwed(m_documents, file, doc);
    m_documents.Track(holder ? holder->Serial() : LoadedDocumentWatcher::kTopLevel, file, doc,
                      read);
    return true;
}

void CLeftView::OnDocumentChangedOnDisk(const QString& changedFile) {
    if (QApplication::activeModalWidget() || state() == QAbstractItemView::DraggingState) {
        QTimer::singleShot(kBusyRetryMs, this,
                           [this, changedFile] { OnDocumentChangedOnDisk(changedFile); });
        return;
    }
    const std::string file = changedFile.toStdString();
    const FileSignature now = LoadedDocumentWatcher::Read(file);
    std::vector<uint64_t> stale;
    for (const uint64_t holder : m_documents.HoldersOf(file)) {
        const LoadedDocumentWatcher::Loaded* loaded = m_documents.FindHolder(holder);
        if (loaded && loaded->read != now) stale.push_back(holder);
    }
    QStringList problems;
    bool reloaded = false;
    for (const uint64_t holder : stale) {
        // A rebuild of the top level takes the branches below it along.
        const LoadedDocumentWatcher::Loaded* loaded = m_documents.FindHolder(holder);
        if (!loaded) continue;
        // Each branch gets a copy of its own, as its first load gave it.
        const treedoc::TreeFileLoad load = treedoc::LoadTreeFile(file);
        // Torn while being written, removed, unreadable: the branch keeps its
        // items, and the next change of the file is tried again.
        if (!load.ok) return;
        if (!KeepUnsavedBeside(m_documents, holder, problems)) continue;
        ReapplyOwed(m_documents, file, load.document);
        reloaded |= RebuildBranch(holder, file, load.document, now, problems);
    }
    if (reloaded) emit documentReloaded(changedFile);
    for (const QString& text : problems) m_modalUi.Warning(this, ui::kAppName, text);
}

bool CLeftView::RebuildBranch(uint64_t holder, const std::string& file, const dom::Document& doc,
                              const FileSignature& read, QStringList& problems) {
    QTreeWidgetItem* parent = nullptr;
    if (holder != LoadedDocumentWatcher::kTopLevel) {
        parent = FindLiveItem(holder);
        if (!parent) return false;
    }
    // Branches below that hold a change their save could not write go with
    // the items: the change is kept beside their files first.
    for (const uint64_t below : m_documents.HoldersWithUnsavedEdits()) {
        CTreeItem* item = FindLiveItem(below);
        if (below == holder || !item || !IsBelow(item, parent)) continue;
        if (!KeepUnsavedBeside(m_documents, below, problems)) return false;
    }
    const std::vector<QStringList> open = OpenBelow(*this, parent);
    const QStringList selected = TitlePath(SelectedItem(), parent);
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    if (parent) {
        DeleteAllChildren(parent);
    } else {
        clear();
    }
    const dom::Node root = doc.DocumentElement();
    if (root && root.Name() == treedoc::kTreeElement && root.HasChildNodes()) {
        InsertNodeItems(root.FirstChild(), parent);
    }
    m_documents.Track(holder, file, doc, read);
    if (!parent || parent == FirstRootItem()) {
        // The first branch as at start-up, its running headline downloads
        // handed to the new items rather than started twice.
        ExpandItem(FirstRootItem());
        RetargetHeadlineTasks();
        ShowFirstBranch();
    }
    // Opening an item loads its branch, so parents open before their children.
    for (const QStringList& path : open) {
        if (QTreeWidgetItem* item = FindByTitles(*this, parent, path)) ExpandItem(item);
    }
    if (!selected.isEmpty()) {
        if (QTreeWidgetItem* item = FindByTitles(*this, parent, selected)) setCurrentItem(item);
    }
    setUpdatesEnabled(wasEnabled);
    return true;
}

void CLeftView::RetargetHeadlineTasks() {
    QTreeWidgetItem* first = FirstRootItem();
    if (!first) return;
    std::unordered_map<std::string, CTreeItem*> byFeed;
    for (uint64_t serial : HeadlineItemsUnder(first)) {
        CTreeItem* child = FindLiveItem(serial);
        if (!child || !child->Node()) continue;
        byFeed.emplace(treedoc::GetNodeAttribute(child->Node(), treedoc::kAttrRss), child);
    }
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    for (feeds::DownloadTask* task : m_taskQueue.Tasks()) {
        if (task->mode != feeds::APPLY_HEADLINE || FindLiveItem(task->itemSerial)) continue;
        const auto it = byFeed.find(task->job.feedUrl);
        if (it == byFeed.end()) continue;
        task->item = it->second;
        task->itemSerial = it->second->Serial();
    }
}

// ------------------------------------------------------------ saving

void CLeftView::SaveTreeDocument(const dom::Document& doc) {
    if (!doc || doc.Url().empty()) return;
    if (!m_documents.ChangedOnDisk(doc)) {
        m_documents.Write(doc);
        return;
    }
    const std::string beside = LoadedDocumentWatcher::WriteBeside(doc);
    m_documents.MarkUnsavedEdit(doc, false);
    const QString file = Q(LoadedDocumentWatcher::FileOf(doc.Url()));
    // After the command that saved: it may still use items the reload replaces.
    QTimer::singleShot(0, this, [this, file, beside] {
        OnDocumentChangedOnDisk(file);
        m_modalUi.Warning(this, ui::kAppName,
                          QString::fromUtf8(kMsgKeptBeside).arg(file, Q(beside)));
    });
}

void CLeftView::OweHeadline(const dom::Node& node, const feeds::DownloadJob& job) {
    if (!node || !job.errorText.empty() || job.localFile.empty() || !job.firstEntry) return;
    const std::string file = LoadedDocumentWatcher::FileOf(node.OwnerDocument().Url());
    if (file.empty()) return;
    m_documents.Owe(file, HeadlineAgain(treedoc::GetNodeAttribute(node, treedoc::kAttrRss),
                                        treedoc::GetNodeAttribute(node, treedoc::kAttrTitle),
                                        *job.firstEntry, job.localFile));
}

void CLeftView::SaveHeadlines(const dom::Document& doc) {
    if (m_holdingSaves) {
        const bool held = std::any_of(m_heldSaves.begin(), m_heldSaves.end(),
                                      [&doc](const HeldSave& save) { return save.doc == doc; });
        if (!held) m_heldSaves.push_back({doc, ShowsDocument(doc)});
        return;
    }
    // The reload of the other program's version records them again, and they
    // are written with the next save.
    if (m_documents.ChangedOnDisk(doc)) return;
    m_documents.Write(doc);
}

bool CLeftView::ShowsDocument(const dom::Document& doc) const {
    if (!doc) return false;
    for (const uint64_t holder : m_documents.HoldersOf(LoadedDocumentWatcher::FileOf(doc.Url()))) {
        const LoadedDocumentWatcher::Loaded* loaded = m_documents.FindHolder(holder);
        if (loaded && loaded->doc == doc) return true;
    }
    return false;
}

void CLeftView::WriteHeldSaves() {
    m_holdingSaves = false;
    std::vector<HeldSave> held = std::move(m_heldSaves);
    m_heldSaves.clear();
    for (const HeldSave& save : held) {
        // A document the tree no longer shows was replaced by what another
        // program wrote, on which its headlines were recorded again; writing
        // the old one would undo that program's change.
        if (save.wasTracked && !ShowsDocument(save.doc)) continue;
        try {
            SaveHeadlines(save.doc);
        } catch (const std::exception& error) {
            // As a save made at once: the next one writes these headlines too.
            qWarning("%s", error.what());
        }
    }
}

std::string CLeftView::SaveBeforeClosing(const dom::Document& doc) {
    if (!doc || doc.Url().empty()) return {};
    const std::string file = LoadedDocumentWatcher::FileOf(doc.Url());
    try {
        if (!m_documents.ChangedOnDisk(doc)) {
            m_documents.Write(doc);
            return {};
        }
        // Another program changed the file. With nothing of the tree's own
        // unwritten, what it wrote is the newest there is.
        if (!m_documents.HasUnsavedChanges(doc)) return {};
        if (!m_documents.HasUnsavedEdit(doc)) {
            // Only headline summaries are owed. They come from the copies, so
            // they are recorded again on what the file holds now, and both the
            // other program's change and this run's headlines are kept.
            const FileSignature read = LoadedDocumentWatcher::Read(file);
            const treedoc::TreeFileLoad load = treedoc::LoadTreeFile(file);
            if (load.ok) {
                ReapplyOwed(m_documents, file, load.document);
                if (LoadedDocumentWatcher::Read(file) == read) {
                    m_documents.Write(load.document);
                    return {};
                }
            }
        }
        // The window is going: a box would hold it open (and a session that
        // ends waits for nobody), so the status bar and the log say where
        // the tree's version went.
        const std::string beside = LoadedDocumentWatcher::WriteBeside(doc);
        const QString text = QString::fromUtf8(kMsgKeptBeside).arg(Q(file), Q(beside));
        emit statusTextRequested(text);
        return text.toStdString();
    } catch (const std::exception& error) {
        return "保存文件失败: " + file + ": " + error.what();
    }
}

bool CLeftView::RefuseMoveOverOutsideChange(const dom::Document& from, const dom::Document& to) {
    for (const dom::Document& doc : {from, to}) {
        if (!doc || !m_documents.ChangedOnDisk(doc)) continue;
        const QString file = Q(LoadedDocumentWatcher::FileOf(doc.Url()));
        QTimer::singleShot(0, this, [this, file] { OnDocumentChangedOnDisk(file); });
        m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(kMsgMoveRefused).arg(file));
        return true;
    }
    return false;
}
