// 订阅, 导入 and 导出: feeds and bookmarks into the tree and out of it. The
// files and the network are the exchange library's; this file asks the user,
// edits the documents the tree holds, saves them, and shows the result.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "exchange/BookmarkHtml.h"
#include "exchange/ChromiumBookmarks.h"
#include "exchange/FeedLookup.h"
#include "exchange/Opml.h"
#include "exchange/TreeExport.h"
#include "exchange/TreeImport.h"
#include "feeds/DownloadTask.h"
#include "treedoc/DomFiles.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/Locations.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/Subscriptions.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "treeview/ExchangeTexts.h"
#include "treeview/OffTheUiThread.h"
#include "treeview/SubscribeDialogs.h"
#include "ui/ModalUi.h"

using namespace treeview;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(const char* text) { return QString::fromUtf8(text); }

// The user waits for a look-up (the window only draws meanwhile), so it
// gets tighter limits than a download.
dom::FetchLimits LookupLimits() {
    // Starting from the defaults keeps every limit not set here as it is for a download.
    dom::FetchLimits limits = dom::DefaultFetchLimits();
    limits.connectTimeoutSeconds = 10;
    limits.totalTimeoutSeconds = 30;
    // 8u * 1024 * 1024 is 8388608 bytes, that is 8 MiB.
    limits.maxBytes = 8u * 1024 * 1024;
    return limits;
}

// A feed choice with what its page said, filled in off the UI thread.
struct CompletedChoice {
    // Stays false until the worker has its answer. The whole struct is returned by value, so the
    // worker shares no object with the UI thread.
    bool complete = false;
    exchange::FeedChoice feed;
    std::string error;
};

// Saves a document the tree holds; on failure the caller undoes its change,
// so what is shown is what is on disk.
void SaveOrThrow(CLeftView& view, const dom::Document& doc) { view.SaveTreeDocument(doc); }

// Every handler here stops its own exceptions: Qt cannot carry one through
// its event loop.
template <typename Body>
void Guard(CLeftView& view, Body&& body) {
    try {
        // A return inside the body ends only the body, so a handler can give up early at any
        // point. Changes already made to a document are not undone here: the body does that itself
        // before it lets the exception through.
        body();
    } catch (const std::exception& error) {
        view.ModalUi().Warning(&view, ui::kAppName,
                               T(kMsgFailed).arg(QString::fromUtf8(error.what())));
    }
}

// New feed and folder items under 新闻订阅 in the tree, each feed (those
// in the folders too) with its headline queued like those of the start-up.
void AddFeedItems(CLeftView& view, const std::vector<dom::Node>& nodes) {
    // Expects nodes that are already in the document and saved. Works in two passes: first every
    // tree item is made and the serials of the feeds are collected, then the downloads are queued.
    QTreeWidgetItem* news = view.FirstRootItem();
    CTreeItem* newsItem = CLeftView::AsTreeItem(news);
    // A branch not loaded yet shows the new feeds when it is first expanded.
    if (!newsItem || !newsItem->ExpandedOnce()) return;
    std::vector<uint64_t> feedSerials;
    for (const dom::Node& node : nodes) {
        const std::string title = treedoc::GetNodeAttribute(node, treedoc::kAttrTitle);
        // Counted anew for each node, so the new items keep the order of the list: with 3 children
        // the first goes after child(2) and the next after child(3). An empty branch has no item
        // to go after and passes null.
        const int count = news->childCount();
        const bool folder = treedoc::IsInlineFolder(node);
        CTreeItem* item =
            view.InsertNodeItem(node, title, folder ? IMG_FOLDER : IMG_FEED, IMG_FOLDER_OPEN, news,
                                count > 0 ? news->child(count - 1) : nullptr);
        if (!folder) {
            feedSerials.push_back(item->Serial());
            continue;
        }
        // A folder has no headline of its own. The serials of the feed items below it are taken
        // instead, so feeds that arrive inside a folder are queued like the others.
        const std::vector<uint64_t> inside = view.HeadlineItemsUnder(item);
        feedSerials.insert(feedSerials.end(), inside.begin(), inside.end());
    }
    // By serial: a box shown while queueing runs an event loop.
    for (uint64_t serial : feedSerials) {
        CTreeItem* item = view.FindLiveItem(serial);
        // An item that has left the tree since the first pass is skipped; the rest are still
        // queued.
        if (!item || !item->Node()) continue;
        std::string source, localFile, feedUrl;
        const int status = treedoc::ResolveItem(item->Node(), source, localFile, feedUrl);
        // Only a feed whose local copy is missing or stale is fetched, and only when there is an
        // address to ask.
        if ((status == treedoc::RESOLVE_MISSING || status == treedoc::RESOLVE_STALE) &&
            !feedUrl.empty()) {
            view.QueueDownload(item, source, localFile, feedUrl, feeds::APPLY_HEADLINE);
        }
    }
}

// Returns true when the box was shown, which tells the caller to stop. OnSubscribe asks twice,
// with the typed address and later with the chosen feed's own, because a typed page address can
// lead to a feed under a different one.
bool TellAlreadySubscribed(CLeftView& view, const std::string& feedUrl) {
    const dom::Node there = exchange::FindNewsFeed(view.NewsFeedParent(), feedUrl);
    if (!there) return false;
    view.ModalUi().Information(
        &view, ui::kAppName,
        T(kMsgAlreadySubscribed)
            .arg(CaptionText(treedoc::GetNodeAttribute(there, treedoc::kAttrTitle))));
    return true;
}

}  // namespace

// Goes through LoadedDocument so that an edit lands in the copy the tree holds. Callers ask again
// after every dialog or look-up instead of keeping the node, since a refresh in between may have
// replaced it.
dom::Node CLeftView::NewsFeedParent() const {
    return exchange::NewsFeedParent(ItemNode(FirstRootItem()), [this](const std::string& location) {
        return LoadedDocument(location);
    });
}

void CLeftView::OnSubscribe(const QString& address) {
    // The look-up lets events run; a second 订阅 meanwhile would only race it.
    static bool running = false;
    if (running) return;
    running = true;
    struct Done {
        // Clears the flag on every way out, early returns included. It is declared outside Guard,
        // so the flag is still set while Guard shows its error box, which runs an event loop too.
        ~Done() { running = false; }
    } done;
    Guard(*this, [&] {
        const QString proposed =
            address.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) ? address : QString();
        CSubscribeDialog dialog(proposed, this);
        if (m_modalUi.RunDialog(dialog) != QDialog::Accepted) return;
        const std::string typed = dialog.Address().toStdString();
        if (typed.empty()) return;

        // An address already subscribed needs no trip to the network.
        if (TellAlreadySubscribed(*this, typed)) return;
        const dom::FetchLimits limits = LookupLimits();
        // The address and limits are captured by value, so the worker reads its own copies.
        const exchange::FeedLookup lookup = OffTheUiThread<exchange::FeedLookup>(
            [typed, limits] { return exchange::LookUpFeeds(typed, limits); });
        if (lookup.choices.empty()) {
            m_modalUi.Warning(this, ui::kAppName, Q(lookup.error));
            return;
        }
        // With a single choice no dialog is shown and row 0 is taken.
        size_t chosen = 0;
        if (lookup.choices.size() > 1) {
            QStringList titles, urls;
            for (const auto& choice : lookup.choices) {
                titles << Q(choice.title);
                urls << Q(choice.url);
            }
            CFeedChoiceDialog choose(titles, urls, this);
            // A negative row means that none is selected. It must be ruled out before the cast
            // below, where -1 would turn into a huge index.
            if (m_modalUi.RunDialog(choose) != QDialog::Accepted || choose.ChosenRow() < 0) return;
            chosen = static_cast<size_t>(choose.ChosenRow());
        }
        exchange::FeedChoice feed = lookup.choices[chosen];

        // The dialogs' event loops let refreshes run: look the item up now.
        const dom::Node news = NewsFeedParent();
        if (!news) {
            m_modalUi.Warning(this, ui::kAppName, T(kMsgNoNewsItem));
            return;
        }
        if (TellAlreadySubscribed(*this, feed.url)) return;
        // The lambda is mutable because CompleteFeedChoice changes the feed it is given. That is
        // the worker's copy; the one out here is replaced only after success.
        const CompletedChoice completed = OffTheUiThread<CompletedChoice>([feed, limits]() mutable {
            CompletedChoice out;
            out.complete = exchange::CompleteFeedChoice(feed, limits, out.error);
            out.feed = std::move(feed);
            return out;
        });
        if (!completed.complete) {
            m_modalUi.Warning(this, ui::kAppName, Q(completed.error));
            return;
        }
        feed = completed.feed;
        exchange::ExchangeItem item;
        item.title = feed.title;
        item.feedUrl = feed.url;
        item.href = exchange::KeptWebAddress(feed.site);
        // The second look-up let events run again, so the node found before it is not used for the
        // edit. If the item is gone or the feed has been added meanwhile, the command ends without
        // a message.
        const dom::Node current = NewsFeedParent();
        if (!current || exchange::FindNewsFeed(current, feed.url)) return;
        const exchange::NewsImport added = exchange::AddFeedsToNews(current, {item});
        try {
            SaveOrThrow(*this, current.OwnerDocument());
        } catch (const dom::DomError&) {
            // Takes the new nodes out of the document in memory again, otherwise the next save of
            // it would write them after all. The exception then goes on to Guard, which tells the
            // user.
            for (const dom::Node& node : added.appended) dom::Node(current).RemoveChild(node);
            throw;
        }
        // Comes after the save, so no item appears for a feed that could not be stored.
        AddFeedItems(*this, added.appended);
        ShowSubscribed(added.added);
        // Said again once the new feed's download is done, which clears the bar.
        const QString said = T(kMsgSubscribed).arg(CaptionText(feed.title));
        SayAfterDownloads(said);
        emit statusTextRequested(said);
    });
}

void CLeftView::ShowSubscribed(const std::vector<dom::Node>& added) {
    if (added.empty()) return;
    // A 新闻订阅 not opened yet is opened: its items then include the new one.
    ExpandItem(FirstRootItem());
    CTreeItem* shown = nullptr;
    // The live items are keyed by serial, and here only the node is known, so all of them are
    // compared. Of several added feeds the last one is shown.
    for (const auto& [serial, item] : m_liveItems) {
        if (item->Node() == added.back()) shown = item;
    }
    if (!shown) return;
    // Every ancestor is expanded, so a feed inside a folder is visible before it is selected and
    // scrolled to.
    for (QTreeWidgetItem* at = shown->parent(); at; at = at->parent()) ExpandItem(at);
    setCurrentItem(shown);
    scrollToItem(shown);
}

void CLeftView::OnImportOpml(bool intoNews) {
    Guard(*this, [&] {
        const QString path =
            m_modalUi.GetOpenFileName(this, QStringLiteral("导入订阅列表"), T(kOpmlFilter));
        if (path.isEmpty()) return;
        // An exception from reading or parsing ends in Guard's box, before any document has been
        // touched.
        const exchange::ImportResult imported =
            exchange::ReadOpml(exchange::ReadImportFile(path.toStdString()));
        if (imported.items.empty()) {
            m_modalUi.Warning(this, ui::kAppName, T(kMsgNothingToImport).arg(path));
            return;
        }
        // Without intoNews the list becomes a document of its own at the top level; with it the
        // feeds are merged into 新闻订阅.
        if (!intoNews) {
            TellImportedDocument(imported, "导入的订阅");
            return;
        }
        const std::optional<exchange::NewsImport> added = ImportFeedsIntoNews(imported.items);
        if (!added) {
            m_modalUi.Warning(this, ui::kAppName, T(kMsgNoNewsItem));
            return;
        }
        exchange::Omitted omitted = imported.omitted;
        // How many entries were not feeds is known only after the merge, so the count is put into
        // a copy of the reader's summary.
        omitted.notFeeds = added->notFeeds;
        m_modalUi.Information(this, ui::kAppName,
                              T(kMsgImportedNews)
                                  .arg(added->added.size())
                                  .arg(added->alreadyThere)
                                  .arg(Q(exchange::OmittedSummary(omitted))));
    });
}

void CLeftView::OnImportBookmarks() {
    Guard(*this, [&] {
        const QString path =
            m_modalUi.GetOpenFileName(this, QStringLiteral("导入浏览器书签"), T(kBookmarksFilter));
        if (path.isEmpty()) return;
        exchange::ImportResult imported =
            exchange::ReadBookmarkFile(exchange::ReadImportFile(path.toStdString()));
        if (imported.items.empty()) {
            m_modalUi.Warning(this, ui::kAppName, T(kMsgNothingToImport).arg(path));
            return;
        }
        // With the title empty, TellImportedDocument uses the fallback caption. An OPML import
        // keeps the title from its file if there is one.
        imported.title.clear();
        TellImportedDocument(imported, "导入的书签");
    });
}

// An empty optional means there is no 新闻订阅 to import into. A result with nothing added is still a
// success: the file is not written, and the caller reports the counts.
std::optional<exchange::NewsImport> CLeftView::ImportFeedsIntoNews(
    const std::vector<exchange::ExchangeItem>& items) {
    const dom::Node news = NewsFeedParent();
    if (!news) return std::nullopt;
    exchange::NewsImport added = exchange::AddFeedsToNews(news, items);
    if (!added.added.empty()) {
        try {
            SaveOrThrow(*this, news.OwnerDocument());
        } catch (const dom::DomError&) {
            // Same undo as in OnSubscribe: memory goes back to what the file holds before the
            // error is passed on.
            for (const dom::Node& node : added.appended) dom::Node(news).RemoveChild(node);
            throw;
        }
    }
    AddFeedItems(*this, added.appended);
    return added;
}

std::optional<exchange::ImportedDocument> CLeftView::ImportIntoNewDocument(
    const std::string& title, const std::vector<exchange::ExchangeItem>& items) {
    // The new document hangs at the end of the top level, whose items stand
    // in index.xml: the document the top-level items hold.
    const int top = topLevelItemCount();
    // An empty tree has no item to reach the index document through, so nothing is written and the
    // caller gets an empty optional.
    const dom::Node last = top > 0 ? ItemNode(topLevelItem(top - 1)) : dom::Node();
    if (!last) return std::nullopt;
    const dom::Document index = last.OwnerDocument();
    // The file is written before the link to it, so the saved index does not name a document that
    // was never created. If this throws, the index is unchanged.
    const exchange::ImportedDocument written =
        exchange::WriteImportedDocument(treedoc::ProgramDirectory(), title, items);
    const dom::Node link = exchange::LinkDocument(index, written);
    try {
        SaveOrThrow(*this, index);
    } catch (const dom::DomError&) {
        // Undoes both steps, the link in memory and the file on disk, so a failed import leaves no
        // document that nothing refers to.
        index.DocumentElement().RemoveChild(link);
        ::unlink(written.path.c_str());
        throw;
    }
    // A null parent means the top level. With 4 items there, the new one goes after index 3 and
    // becomes the fifth.
    InsertNodeItem(link, written.title, IMG_FOLDER, IMG_FOLDER_OPEN, nullptr,
                   topLevelItem(top - 1));
    return written;
}

void CLeftView::TellImportedDocument(const exchange::ImportResult& imported,
                                     const std::string& fallbackTitle) {
    const std::optional<exchange::ImportedDocument> written = ImportIntoNewDocument(
        imported.title.empty() ? fallbackTitle : imported.title, imported.items);
    if (!written) {
        m_modalUi.Warning(this, ui::kAppName, T(kMsgNoNewsItem));
        return;
    }
    // Counted from the items read, while the title comes from the document as written.
    const exchange::ItemCounts counts = exchange::CountItems(imported.items);
    m_modalUi.Information(this, ui::kAppName,
                          T(kMsgImportedDocument)
                              .arg(Q(written->title))
                              .arg(counts.links)
                              .arg(counts.feeds)
                              .arg(counts.folders)
                              .arg(Q(exchange::OmittedSummary(imported.omitted))));
}

void CLeftView::OnExportOpml() {
    Guard(*this, [&] {
        const dom::Node first = ItemNode(FirstRootItem());
        if (!first) {
            m_modalUi.Warning(this, ui::kAppName, T(kMsgNoNewsItem));
            return;
        }
        const QString path =
            m_modalUi.GetSaveFileName(this, QStringLiteral("导出订阅列表"),
                                      QDir::homePath() + QStringLiteral("/Vantiro 订阅.opml"));
        if (path.isEmpty()) return;
        // The document of the first top-level item is read whole and then reduced to feeds, so
        // feeds outside 新闻订阅 in that document are considered too.
        const auto feeds = exchange::FeedsOnly(exchange::ReadTreeItems(first.OwnerDocument()));
        dom::WriteFileAtomically(path.toStdString(), exchange::WriteOpml("Vantiro 订阅", feeds));
        const exchange::ItemCounts counts = exchange::CountItems(feeds);
        // The message has places for path, links, feeds and folders. The links are given as 0
        // because only feeds were kept.
        m_modalUi.Information(
            this, ui::kAppName,
            T(kMsgExported).arg(path).arg(0).arg(counts.feeds).arg(counts.folders));
    });
}

void CLeftView::OnExportBookmarks() {
    Guard(*this, [&] {
        const dom::Node node = ItemNode(SelectedItem());
        if (!node) {
            m_modalUi.Warning(this, ui::kAppName, T(kMsgSelectDocument));
            return;
        }
        // The whole document of the selected item is exported, not just its branch. It is fixed
        // before the file dialog opens, so a selection that changes meanwhile does not matter.
        const dom::Document doc = node.OwnerDocument();
        // Only the last suffix is dropped: my.list.xml proposes my.list.html. The same name is
        // passed to the writer below, whatever file name the user picks.
        const QString name = QFileInfo(Q(treedoc::WithoutFileScheme(doc.Url()))).completeBaseName();
        const QString path = m_modalUi.GetSaveFileName(
            this, QStringLiteral("导出为书签文件"),
            QDir::homePath() + QStringLiteral("/") + name + QStringLiteral(".html"));
        if (path.isEmpty()) return;
        const auto items = exchange::ReadTreeItems(doc);
        dom::WriteFileAtomically(path.toStdString(),
                                 exchange::WriteBookmarkHtml(name.toStdString(), items));
        const exchange::ItemCounts counts = exchange::CountItems(items);
        m_modalUi.Information(
            this, ui::kAppName,
            T(kMsgExported).arg(path).arg(counts.links).arg(counts.feeds).arg(counts.folders));
    });
}
