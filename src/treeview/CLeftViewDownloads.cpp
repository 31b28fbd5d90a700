// The download queue and applying finished downloads.
//
// Appended tasks start while fewer than m_maxWorkers workers run and no more
// than kMaxWorkersPerHost of them fetch from the same server; a finished
// download starts waiting tasks, in queue order, up to those limits. Tasks put
// at the head start at once, whatever runs. The queue, the counters and the
// worker marks are touched only on the UI thread under m_queueLock; results
// are applied there one at a time.

#include <QUrl>
#include <exception>

#include "feeds/CDownloadThread.h"
#include "feeds/DownloadDispatcher.h"
#include "feeds/DownloadTask.h"
#include "feeds/FeedTexts.h"
#include "feeds/Headline.h"
#include "feeds/ThreadChecks.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace {

// Servers are not hit by more than two of our downloads at once, as browsers
// and feed readers keep it; the others wait their turn in the queue.
constexpr int kMaxWorkersPerHost = 2;

// The server a location is fetched from: scheme, host and port, as a
// connection pool tells servers apart.
std::string ServerOf(const std::string& location) {
    const QUrl url(QString::fromStdString(location));
    if (!url.isValid() || url.host().isEmpty()) {
        return location;
    }
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return (scheme + "://" + url.host().toLower() + ":" + QString::number(port)).toStdString();
}

// Shows one finished download in the tree, by its mode. Counts applied
// headlines in `completedDownloads` and writes their document back on the
// 1st, 11th, 21st... of them. Throws DomError.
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
        // The worker read the entry; the copy is not parsed here.
        if (!job.firstEntry) {
            return;
        }
        const dom::Node node = item->Node();
        if (!node) {
            return;
        }
        feeds::ApplyHeadline(node, *job.firstEntry, job.localFile);
        CLeftView::SetItemText(item, job.firstEntry->title);
        if (completedDownloads % 10 == 0) {
            const dom::Document owner = node.OwnerDocument();
            const std::string url = owner ? owner.Url() : std::string();
            if (!url.empty()) {
                owner.Save(url);
            }
        }
        ++completedDownloads;
        return;
    }
    // Both children modes end the same way: the item shows the new copy's
    // entries once, in the feed's order, and nothing else. Whatever was there
    // (the placeholder, entries of the stale copy, or what an earlier task for
    // the same item loaded) goes first, so two results never add up.
    view.DeleteAllChildren(item);
    view.LoadTreeDocument(job.localFile, item);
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
    task->host = ServerOf(feedUrl.empty() ? source : feedUrl);
    task->mode = mode;
    task->job.source = std::move(source);
    task->job.localFile = std::move(localFile);
    task->job.feedUrl = std::move(feedUrl);
    task->job.wantsFirstEntry = mode == feeds::APPLY_HEADLINE;
    return task;
}

int CLeftView::QueueDownload(QTreeWidgetItem* item, std::string source, std::string localFile,
                             std::string feedUrl, int mode) {
    feeds::AssertUiThread("CLeftView::QueueDownload");
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    m_taskQueue.push_back(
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
    m_taskQueue.push_front(task);
    StartDownload(task);
    return 1;
}

int CLeftView::StartDownload(feeds::DownloadTask* task) {
    feeds::AssertUiThread("CLeftView::StartDownload");
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    emit statusTextRequested(QString::fromStdString(task->job.feedUrl));

    auto* thread = new feeds::CDownloadThread(task);
    if (thread->Start()) {
        ++m_runningWorkers;
        ++m_workersPerHost[task->host];
        return 1;
    }
    delete thread;
    m_modalUi.Warning(this, ui::kAppName, QString::fromUtf8(feeds::kCannotStartThread));
    // The box ran an event loop: look the task up again rather than trust an
    // iterator taken before it.
    for (auto it = m_taskQueue.begin(); it != m_taskQueue.end(); ++it) {
        if (*it == task) {
            m_taskQueue.erase(it);
            break;
        }
    }
    delete task;
    return 0;
}

void CLeftView::StartWaitingTasks() {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    bool restart = true;
    while (restart && m_runningWorkers < m_maxWorkers) {
        restart = false;
        for (feeds::DownloadTask* waiting : m_taskQueue) {
            if (m_runningWorkers >= m_maxWorkers) {
                break;
            }
            if (waiting->worker != nullptr ||
                m_workersPerHost[waiting->host] >= kMaxWorkersPerHost) {
                continue;
            }
            if (StartDownload(waiting) == 0) {
                // Its failure box ran an event loop; the queue may have changed.
                restart = true;
                break;
            }
        }
    }
}

void CLeftView::ShowDownloadCounts() {
    const int running = m_runningWorkers;
    const int waiting = static_cast<int>(m_taskQueue.size()) - running;
    if (m_taskQueue.empty()) {
        emit statusTextRequested(QString());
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
    }

    --m_runningWorkers;
    if (m_runningWorkers < 0) {
        m_runningWorkers = 0;
    }

    for (auto it = m_taskQueue.begin(); it != m_taskQueue.end(); ++it) {
        if (*it == task) {
            if (task->worker != nullptr) {
                const auto host = m_workersPerHost.find(task->host);
                if (host != m_workersPerHost.end() && --host->second <= 0) {
                    m_workersPerHost.erase(host);
                }
            }
            m_taskQueue.erase(it);
            delete task;
            break;
        }
    }

    StartWaitingTasks();
    ShowDownloadCounts();
    emit downloadApplied();
}
