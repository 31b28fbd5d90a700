/*
 * Routes each handed-over request by its mode and answers through the reply it came with.
 * Activation and imports are answered before Handle returns. A refresh outlives the call: an
 * object parented to the tree view holds the reply, follows the download signals and finishes once
 * none of its downloads is pending.
 */
#include "app/WindowHandOver.h"

#include <algorithm>
#include <set>

#include "app/ImportRun.h"
#include "app/RefreshReport.h"
#include "feeds/DownloadDispatcher.h"
#include "feeds/ThreadChecks.h"
#include "frame/CMainFrame.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "treeview/FirstBranchSave.h"

namespace app {

namespace {

// The documents the tree holds.
class TreeImportTarget : public ImportTarget {
public:
    explicit TreeImportTarget(CLeftView& view) : m_view(view) {}

    std::optional<exchange::NewsImport> IntoNews(
        const std::vector<exchange::ExchangeItem>& items) override {
        return m_view.ImportFeedsIntoNews(items);
    }

    exchange::ImportedDocument IntoNewDocument(
        const std::string& title, const std::vector<exchange::ExchangeItem>& items) override {
        const std::optional<exchange::ImportedDocument> written =
            m_view.ImportIntoNewDocument(title, items);
        // The interface returns a plain document, so a missing result can only leave here as an
        // exception.
        if (!written) throw exchange::ExchangeError("index.xml 没有顶层项目，无法链接新文档");
        return *written;
    }

private:
    CLeftView& m_view;
};

// One handed-over --refresh: waits for the headline downloads it queued (or
// found under way), reports each as it finishes, then saves the first
// branch as closing does and answers. Deletes itself when done.
class HandedOverRefresh : public QObject {
public:
    // As a child of the view, this object cannot outlive it, so the slots may use m_view
    // unchecked.
    HandedOverRefresh(CLeftView* view, std::shared_ptr<HandOverReply> reply)
        : QObject(view), m_view(view), m_reply(std::move(reply)) {}

    void Start() {
        const std::vector<uint64_t> serials = m_view->QueueDueHeadlines();
        // The set drops repeated serials, so the total counts distinct downloads.
        m_pending.insert(serials.begin(), serials.end());
        m_total = m_pending.size();
        connect(feeds::DownloadDispatcher::Instance(), &feeds::DownloadDispatcher::taskFinished,
                this, &HandedOverRefresh::OnTaskFinished);
        connect(m_view, &CLeftView::downloadApplied, this, &HandedOverRefresh::OnApplied);
        // Called directly because no signal may ever come: with nothing queued this saves, reports
        // 0/0 and finishes with status 0.
        OnApplied();
    }

private:
    void OnTaskFinished(quint64 serial, const QString& feedUrl, const QString& source,
                        const QString& error, quint64 omittedEntries) {
        // The dispatcher also reports downloads that are not ours; erasing first filters those out
        // and keeps a serial from being counted twice.
        if (m_pending.erase(serial) == 0) return;
        ++m_finished;
        if (!error.isEmpty()) ++m_failed;
        // The item may be gone by now; the line is then printed with an empty title.
        CTreeItem* item = m_view->FindLiveItem(serial);
        const std::string title = item && item->Node()
                                      ? treedoc::GetNodeAttribute(item->Node(), treedoc::kAttrTitle)
                                      : std::string();
        m_reply->Out(RefreshLine(title, feedUrl.toStdString(), source.toStdString(),
                                 error.toStdString(), omittedEntries));
        m_reply->Err(RefreshProgress(m_finished, m_total));
    }

    // After each applied download: done once none of ours is left. A task
    // that went without finishing (its item was deleted) counts as failed.
    void OnApplied() {
        // Whatever is still pending here but no longer in the tree's queue never reached
        // OnTaskFinished. With 3 queued, one done, one ended in an error and one deleted, this
        // pass makes it 3 finished and 2 failed: the summary says 1/3 and the status is 1.
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            const auto& tasks = m_view->TaskQueue();
            const uint64_t serial = *it;
            const bool queued = std::any_of(tasks.begin(), tasks.end(), [serial](const auto* t) {
                return t->itemSerial == serial;
            });
            if (queued) {
                ++it;
            } else {
                // erase returns the next iterator; the erased one must not be advanced.
                it = m_pending.erase(it);
                ++m_finished;
                ++m_failed;
            }
        }
        if (!m_pending.empty()) return;
        const std::string saveError = SaveFirstBranchDocument(*m_view);
        if (!saveError.empty()) m_reply->Err("vantiro: " + saveError + "\n");
        m_reply->Err(RefreshSummary(m_finished, m_failed));
        // A failed save also gives status 1, though it is not counted among the failed downloads.
        m_reply->Finish(m_failed == 0 && saveError.empty() ? 0 : 1);
        disconnect();
        // Deletion is deferred because this usually runs inside a signal delivered to this very
        // object.
        deleteLater();
    }

    CLeftView* m_view;
    std::shared_ptr<HandOverReply> m_reply;
    // Serials still awaited. Each one leaves exactly once as m_finished goes up, so failed <=
    // finished <= total holds.
    std::set<uint64_t> m_pending;
    size_t m_total = 0;
    size_t m_finished = 0;
    size_t m_failed = 0;
};

}  // namespace

WindowHandOver::WindowHandOver(frame::CMainFrame* frame, QObject* parent)
    : QObject(parent), m_frame(frame) {}

// The reply is shared because a refresh keeps it after this call returns.
void WindowHandOver::Handle(const HandOverRequest& request,
                            const std::shared_ptr<HandOverReply>& reply) {
    feeds::AssertUiThread("WindowHandOver::Handle");
    // m_frame is a QPointer and turns null once the window is destroyed, so this check must
    // precede every use below.
    if (!m_frame || !m_frame->LeftView()) {
        reply->Err("vantiro: 窗口正在关闭，什么也没有改变\n");
        reply->Finish(1);
        return;
    }
    if (request.mode == "activate") {
        Activate();
        reply->Finish(0);
    } else if (request.mode == "refresh") {
        Refresh(reply);
    } else {
        // Any mode other than activate and refresh lands here.
        Import(request, *reply);
    }
}

void WindowHandOver::Activate() {
    // Clears only the minimized bit, so a maximized window comes back maximized.
    m_frame->setWindowState(m_frame->windowState() & ~Qt::WindowMinimized);
    m_frame->show();
    m_frame->raise();
    m_frame->activateWindow();
}

void WindowHandOver::Import(const HandOverRequest& request, HandOverReply& reply) {
    // The target lives on this stack frame and borrows the view, so it serves only for the length
    // of the import.
    TreeImportTarget target(*m_frame->LeftView());
    // Any mode but import-opml is run as a bookmark import, which ignores request.into.
    const ModeOutcome outcome = request.mode == "import-opml"
                                    ? RunImportOpml(request.file, request.into == "news", target)
                                    : RunImportBookmarks(request.file, target);
    reply.Out(outcome.out);
    reply.Err(outcome.err);
    reply.Finish(outcome.status);
}

void WindowHandOver::Refresh(const std::shared_ptr<HandOverReply>& reply) {
    // Not freed here: the view owns it until it deletes itself, which Start may already have
    // scheduled.
    auto* refresh = new HandedOverRefresh(m_frame->LeftView(), reply);
    refresh->Start();
}

}  // namespace app
