/*
 * Keeps the tasks in one list, with a map from each task to its list position, and counts running
 * workers in total and per server. A task counts as running once its worker pointer is set, so
 * starting one leaves its place in the list unchanged. The caller drives it: queue a task, start
 * what NextToStart returns, and call Remove before freeing the task, since Remove still reads its
 * worker and host.
 */
#include "feeds/DownloadQueue.h"

#include <QString>
#include <QUrl>
#include <algorithm>

#include "feeds/CDownloadThread.h"
#include "feeds/ThreadChecks.h"

namespace feeds {

std::string DownloadQueue::ServerOf(const std::string& location) {
    const QUrl url(QString::fromStdString(location));
    if (!url.isValid() || url.host().isEmpty()) {
        return location;
    }
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return (scheme + "://" + url.host().toLower() + ":" + QString::number(port)).toStdString();
}

void DownloadQueue::SetMaxWorkers(int maxWorkers) { m_maxWorkers = std::max(1, maxWorkers); }

void DownloadQueue::Append(DownloadTask* task) {
    AssertUiThread("DownloadQueue::Append");
    m_positions[task] = m_tasks.insert(m_tasks.end(), task);
}

void DownloadQueue::PushFront(DownloadTask* task) {
    AssertUiThread("DownloadQueue::PushFront");
    m_positions[task] = m_tasks.insert(m_tasks.begin(), task);
}

DownloadTask* DownloadQueue::NextToStart() {
    AssertUiThread("DownloadQueue::NextToStart");
    int waitingLeft = WaitingTasks();
    // More than the limit may be running, since StartWorker itself checks no limit.
    if (m_runningWorkers >= m_maxWorkers || waitingLeft <= 0) {
        return nullptr;
    }
    for (DownloadTask* task : m_tasks) {
        if (IsRunning(task)) {
            continue;
        }
        const auto server = m_workersPerServer.find(task->host);
        // A task whose server is full is passed over, not waited for: with two workers on A and A,
        // B waiting, B is returned.
        if (server == m_workersPerServer.end() || server->second < kMaxWorkersPerServer) {
            return task;
        }
        // Every waiting task seen: the rest of the queue runs already.
        if (--waitingLeft == 0) {
            break;
        }
    }
    return nullptr;
}

bool DownloadQueue::StartWorker(DownloadTask* task) {
    AssertUiThread("DownloadQueue::StartWorker");
    auto* thread = new CDownloadThread(task);
    if (!thread->Start()) {
        delete thread;
        // The constructor has already set the pointer; left set, Remove would give back places
        // that were never counted.
        task->worker = nullptr;
        return false;
    }
    // Counting after the start is in time: the result is delivered through this thread's event
    // loop, so it cannot arrive before these lines have run.
    ++m_runningWorkers;
    ++m_workersPerServer[task->host];
    return true;
}

bool DownloadQueue::Remove(DownloadTask* task) {
    AssertUiThread("DownloadQueue::Remove");
    const auto position = m_positions.find(task);
    if (position == m_positions.end()) {
        return false;
    }
    if (IsRunning(task)) {
        m_runningWorkers = std::max(0, m_runningWorkers - 1);
        const auto server = m_workersPerServer.find(task->host);
        // An entry goes with its last worker, so the map holds only servers in use.
        if (server != m_workersPerServer.end() && --server->second <= 0) {
            m_workersPerServer.erase(server);
        }
    }
    m_tasks.erase(position->second);
    m_positions.erase(position);
    return true;
}

}  // namespace feeds
