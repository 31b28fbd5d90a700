// The download queue and applying finished downloads.
//
// Appended tasks run one at a time; tasks put at the head start at once, in
// parallel; a finished download starts at most one waiting task, and only
// while fewer than m_maxWorkers are counted. The queue, the counters and the
// worker marks are touched only on the UI thread under m_queueLock.

#include <exception>

#include "feeds/CDownloadThread.h"
#include "feeds/DownloadTask.h"
#include "feeds/FeedTexts.h"
#include "feeds/Headline.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace {

feeds::DownloadTask* NewTask(CLeftView* view, QTreeWidgetItem* item, std::string source,
                             std::string localFile, std::string feedUrl, int mode) {
    auto* task = new feeds::DownloadTask;
    task->notifyWindow = view;
    task->item = item;
    if (CTreeItem* treeItem = CLeftView::AsTreeItem(item)) {
        task->itemSerial = treeItem->Serial();
    }
    task->source = std::move(source);
    task->localFile = std::move(localFile);
    task->feedUrl = std::move(feedUrl);
    task->mode = mode;
    return task;
}

// Shows one finished download in the tree, by its mode. Counts applied
// headlines in `completedDownloads` and writes their document back on the
// 1st, 11th, 21st... of them. Throws DomError.
void ApplyDownload(CLeftView& view, CTreeItem* item, const feeds::DownloadTask& task,
                   int& completedDownloads) {
    const uint64_t serial = item->Serial();
    if (!task.errorText.empty()) {
        if (QTreeWidgetItem* first = CLeftView::GetChildItem(item)) {
            CLeftView::SetItemText(first, task.errorText);
        }
        return;
    }
    if (task.localFile.empty()) {
        return;
    }
    switch (task.mode) {
        case feeds::APPLY_HEADLINE: {
            std::string title, href, description, date;
            if (CLeftView::ReadFirstEntry(task.localFile, title, href, description, date) != 1) {
                return;
            }
            const dom::Node node = item->Node();
            if (!node) {
                return;
            }
            CLeftView::ApplyHeadline(node, title, href, task.localFile, description, date);
            CLeftView::SetItemText(item, title);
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
        case feeds::APPLY_AS_CHILDREN:
            view.DeleteFirstChild(item);
            view.LoadTreeDocument(task.localFile, item);
            return;
        default: {
            QTreeWidgetItem* first = CLeftView::GetChildItem(item);
            if (!first) {
                return;
            }
            CTreeItem* holder = CLeftView::AsTreeItem(first);
            const uint64_t holderSerial = holder ? holder->Serial() : 0;
            view.LoadTreeDocument(task.localFile, first);
            // A load error box runs an event loop; both items may be gone after it.
            if (!view.FindLiveItem(serial)) {
                return;
            }
            if (holder ? !view.FindLiveItem(holderSerial) : item->indexOfChild(first) < 0) {
                return;
            }
            if (QTreeWidgetItem* newFirst = CLeftView::GetChildItem(first)) {
                first->setText(0, newFirst->text(0));
            }
            return;
        }
    }
}

}  // namespace

int CLeftView::QueueDownload(QTreeWidgetItem* item, std::string source, std::string localFile,
                             std::string feedUrl, int mode) {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    feeds::DownloadTask* task =
        NewTask(this, item, std::move(source), std::move(localFile), std::move(feedUrl), mode);
    m_taskQueue.push_back(task);
    if (m_runningWorkers == 0) {
        StartDownload(task);
    }
    return 1;
}

int CLeftView::StartDownloadNow(QTreeWidgetItem* item, std::string source,
                                std::string localFile, std::string feedUrl, int mode) {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    feeds::DownloadTask* task =
        NewTask(this, item, std::move(source), std::move(localFile), std::move(feedUrl), mode);
    m_taskQueue.push_front(task);
    StartDownload(task);
    return 1;
}

int CLeftView::StartDownload(feeds::DownloadTask* task) {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    emit statusTextRequested(QString::fromStdString(task->feedUrl));

    auto* thread = new feeds::CDownloadThread(task);
    if (thread->Start()) {
        ++m_runningWorkers;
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

void CLeftView::OnDownloadDone(feeds::DownloadTask* task) {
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
    }

    --m_runningWorkers;
    if (m_runningWorkers < 0) {
        m_runningWorkers = 0;
    }

    for (auto it = m_taskQueue.begin(); it != m_taskQueue.end(); ++it) {
        if (*it == task) {
            m_taskQueue.erase(it);
            delete task;
            break;
        }
    }

    if (m_runningWorkers < m_maxWorkers) {
        for (feeds::DownloadTask* waiting : m_taskQueue) {
            if (waiting->worker == nullptr) {
                StartDownload(waiting);
                break;
            }
        }
    }
    emit downloadApplied();
}

int CLeftView::ReadFirstEntry(const std::string& path, std::string& title, std::string& href,
                              std::string& description, std::string& date) {
    feeds::FirstEntry entry{title, href, description, date};
    const int result = feeds::ReadFirstEntry(path, entry);
    title = entry.title;
    href = entry.href;
    description = entry.description;
    date = entry.date;
    return result;
}

int CLeftView::ApplyHeadline(const dom::Node& node, const std::string& title,
                             const std::string& href, const std::string& file,
                             const std::string& description, const std::string& date) {
    return feeds::ApplyHeadline(node, feeds::FirstEntry{title, href, description, date}, file);
}
