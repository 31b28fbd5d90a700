// The download queue and applying finished downloads.
//
// Which task starts when is the queue's policy (feeds::DownloadQueue): up to
// its limits side by side, in all and per server, head tasks at once, and a
// finished download starting the waiting tasks in queue order. This view starts the
// workers, shows the box when one cannot be made, and applies the results.
// The queue is touched only on the UI thread under m_queueLock; results are
// applied there one at a time.

#include <exception>

#include "feeds/DownloadDispatcher.h"
#include "feeds/DownloadTask.h"
#include "feeds/FeedHolds.h"
#include "feeds/FeedMove.h"
#include "feeds/FeedTexts.h"
#include "feeds/HeadlineDownload.h"
#include "feeds/ThreadChecks.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace {

// Records the headline the worker read on the item's node and captions the
// item with it (the tooltip reads the node, so it follows). Counts applied
// headlines in `completedDownloads`. Throws DomError.
void ApplyHeadline(CLeftView& view, CTreeItem* item, const feeds::DownloadJob& job,
                   int& completedDownloads) {
    // Owed before it is applied: the save below, when it comes, settles it.
    view.OweHeadline(item->Node(), job);
    const feeds::DocumentSave save = [&view](const dom::Document& doc) { view.SaveHeadlines(doc); };
    if (const feeds::FirstEntry* entry =
            feeds::ApplyHeadlineDownload(item->Node(), job, completedDownloads, save)) {
        CLeftView::SetItemText(item, entry->title);
    }
}

// Shows one finished download in the tree, by its mode. Throws DomError.
void ApplyDownload(CLeftView& view, CTreeItem* item, const feeds::DownloadTask& task,
                   int& completedDownloads) {
    const feeds::DownloadJob& job = task.job;
    if (!job.errorText.empty()) {
        if (QTreeWidgetItem* first = CLeftView::GetChildItem(item)) {
            CLeftView::SetItemText(first, job.errorText);
        }
        return;
    }
    if (job.localFile.empty()) {
        return;
    }
    if (task.mode == feeds::APPLY_HEADLINE) {
        ApplyHeadline(view, item, job, completedDownloads);
        return;
    }
    // Both children modes end the same way: the item shows the new copy's
    // entries once, in the feed's order, and nothing else. Whatever was there
    // (the placeholder, entries of the stale copy, or what an earlier task for
    // the same item loaded) goes first, so two results never add up.
    const uint64_t serial = item->Serial();
    view.DeleteAllChildren(item);
    view.LoadTreeDocument(job.localFile, item);
    // A feed of 新闻订阅 refreshed alone shows its new headline at once too.
    if (job.wantsFirstEntry && view.FindLiveItem(serial) == item) {
        ApplyHeadline(view, item, job, completedDownloads);
    }
}

}  // namespace

feeds::DownloadTask* CLeftView::NewTask(QTreeWidgetItem* item, std::string source,
                                        std::string localFile, std::string feedUrl, int mode) {
    auto* task = new feeds::DownloadTask;
    task->sinkId = m_sink.Id();
    task->item = item;
    if (CTreeItem* treeItem = AsTreeItem(item)) {
        task->itemSerial = treeItem->Serial();
    }
    task->host = feeds::DownloadQueue::ServerOf(feedUrl.empty() ? source : feedUrl);
    task->mode = mode;
    task->job.source = std::move(source);
    task->job.localFile = std::move(localFile);
    task->job.feedUrl = std::move(feedUrl);
    task->job.wantsFirstEntry = mode == feeds::APPLY_HEADLINE || ShowsHeadline(item);
    if (CTreeItem* treeItem = AsTreeItem(item)) {
        task->job.mayRecordMove = feeds::MayRecordMove(treeItem->Node());
    }
    return task;
}

int CLeftView::QueueDownload(QTreeWidgetItem* item, std::string source, std::string localFile,
                             std::string feedUrl, int mode) {
    feeds::AssertUiThread("CLeftView::QueueDownload");
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    m_taskQueue.Append(
        NewTask(item, std::move(source), std::move(localFile), std::move(feedUrl), mode));
    StartWaitingTasks();
    return 1;
}

int CLeftView::StartDownloadNow(QTreeWidgetItem* item, std::string source,
                                std::string localFile, std::string feedUrl, int mode) {
    feeds::AssertUiThread("CLeftView::StartDownloadNow");
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    feeds::DownloadTask* task =
        NewTask(item, std::move(source), std::move(localFile), std::move(feedUrl), mode);
    m_taskQueue.PushFront(task);
    StartDownload(task);
    return 1;
}

int CLeftView::StartDownload(feeds::DownloadTask* task) {
    feeds::AssertUiThread("CLeftView::StartDownload");
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    emit statusTextRequested(QString::fromStdString(task->job.feedUrl));

    if (m_taskQueue.StartWorker(task)) {
        return 1;
    }
    m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(feeds::kCannotStartThread));
    // The box ran an event loop: the task is looked up again, not trusted to
    // stand where it stood.
    m_taskQueue.Remove(task);
    delete task;
    return 0;
}

void CLeftView::StartWaitingTasks() {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    // A start that fails shows a box and takes its task out, so the next call
    // looks at the queue as it is after that.
    while (feeds::DownloadTask* next = m_taskQueue.NextToStart()) {
        StartDownload(next);
    }
}

void CLeftView::ShowDownloadCounts() {
    const int running = m_taskQueue.RunningWorkers();
    const int waiting = m_taskQueue.WaitingTasks();
    if (m_taskQueue.Empty()) {
        emit statusTextRequested(m_sayAfterDownloads);
        m_sayAfterDownloads.clear();
    } else if (waiting > 0) {
        emit statusTextRequested(
            QStringLiteral("正在下载 %1 个，等待 %2 个").arg(running).arg(waiting));
    } else {
        emit statusTextRequested(QStringLiteral("正在下载 %1 个").arg(running));
    }
}

void CLeftView::OnDownloadDone(feeds::DownloadTask* task) {
    feeds::AssertUiThread("CLeftView::OnDownloadDone");
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);

    // What the server said about asking it again holds whether or not the
    // item is still there.
    if (task) {
        feeds::RecordDownloadOutcome(task->job);
    }
    // The item may have left the tree while the download ran (deleted, or
    // removed with an ancestor by a refresh): then the result is dropped.
    CTreeItem* item = task ? FindLiveItem(task->itemSerial) : nullptr;
    if (item) {
        try {
            ApplyDownload(*this, item, *task, m_completedDownloads);
        } catch (const std::exception&) {
            // A DOM failure while applying loses only this result.
        }
        if (CTreeItem* still = FindLiveItem(task->itemSerial)) {
            emit itemDownloadFinished(still, QString::fromStdString(task->job.errorText));
        }
        // A feed that moved for good is asked at its new address from now on.
        // Last, because the save may show the file again, items and all.
        if (CTreeItem* still = FindLiveItem(task->itemSerial)) {
            try {
                if (feeds::ApplyFeedMove(still->Node(), task->job)) {
                    SaveTreeDocument(still->Node().OwnerDocument());
                }
            } catch (const std::exception&) {
                // Not written: the next run asks the old address and moves again.
            }
        }
    }

    // A task that is not in the queue (a stranger) is left to its owner.
    if (task && m_taskQueue.Remove(task)) {
        delete task;
    }

    StartWaitingTasks();
    ShowDownloadCounts();
    emit downloadApplied();
}
