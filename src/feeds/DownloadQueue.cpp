/*
 * Keeps the list of queued tasks, a map of where each one stands, and per-server counts of waiting
 * and running work in step with each other. A task enters at either end through Enqueue, is
 * offered by NextToStart, moves from waiting to running in StartWorker, and gives its places back
 * in Remove. Each change to a server ends in UpdateStartable, so NextToStart reads its answer off
 * an ordered index.
 */
#include "feeds/DownloadQueue.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "feeds/CDownloadThread.h"
#include "feeds/ThreadChecks.h"

namespace feeds {

// An https location without a port gets 443 and so shares its key with one that spells out :443. A
// location without a host is its own key.
std::string DownloadQueue::ServerOf(const std::string& location) {
    const QUrl url(QString::fromStdString(location));
    if (!url.isValid() || url.host().isEmpty()) {
        return location;
    }
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return (scheme + "://" + url.host().toLower() + ":" + QString::number(port)).toStdString();
}

namespace {

// 0 or less becomes 1, so a queue can always start something; 100 becomes 64.
int WithinLimits(int workers) { return std::clamp(workers, 1, DownloadLimits::kMostDownloads); }

}  // namespace

DownloadLimits& DefaultDownloadLimits() {
    static DownloadLimits limits;
    return limits;
}

DownloadQueue::DownloadQueue()
    : m_maxWorkers(WithinLimits(DefaultDownloadLimits().maxDownloads)),
      m_maxWorkersPerServer(WithinLimits(DefaultDownloadLimits().maxDownloadsPerServer)) {}

void DownloadQueue::SetMaxWorkers(int maxWorkers) { m_maxWorkers = WithinLimits(maxWorkers); }

void DownloadQueue::SetMaxWorkersPerServer(int maxWorkers) {
    m_maxWorkersPerServer = WithinLimits(maxWorkers);
    // The names are copied first because UpdateStartable may erase from m_servers, which would
    // break a loop over it.
    std::vector<std::string> hosts;
    for (const auto& server : m_servers) hosts.push_back(server.first);
    for (const std::string& host : hosts) UpdateStartable(host);
}

void DownloadQueue::Append(DownloadTask* task) {
    AssertUiThread("DownloadQueue::Append");
    Enqueue(task, m_tasks.insert(m_tasks.end(), task), ++m_lastOrder);
}

void DownloadQueue::PushFront(DownloadTask* task) {
    AssertUiThread("DownloadQueue::PushFront");
    // Counts down from 0 while Append counts up, so orders never collide: after 1 and 2, a task
    // put at the head gets -1.
    Enqueue(task, m_tasks.insert(m_tasks.begin(), task), --m_firstOrder);
}

void DownloadQueue::Enqueue(DownloadTask* task, std::list<DownloadTask*>::iterator at, long order) {
    m_positions[task] = {at, order};
    if (IsRunning(task)) return;
    m_servers[task->host].waiting.emplace(order, task);
    UpdateStartable(task->host);
}

// Removes the old listing first, as its order may be out of date. With a limit of 6, five running
// and orders 3 and 8 waiting, the server is listed at 3; starting that task unlists it, and the
// next Remove of a running one lists it at 8.
void DownloadQueue::UpdateStartable(const std::string& host) {
    const auto listed = m_startableOrder.find(host);
    if (listed != m_startableOrder.end()) {
        m_startable.erase({listed->second, host});
        m_startableOrder.erase(listed);
    }
    const auto server = m_servers.find(host);
    if (server == m_servers.end()) return;
    if (server->second.waiting.empty() && server->second.workers <= 0) {
        m_servers.erase(server);
        return;
    }
    if (server->second.waiting.empty() || server->second.workers >= m_maxWorkersPerServer) return;
    const long first = server->second.waiting.begin()->first;
    m_startable.emplace(first, host);
    m_startableOrder[host] = first;
}

DownloadTask* DownloadQueue::NextToStart() {
    AssertUiThread("DownloadQueue::NextToStart");
    // Tasks started from the head can push the count past the limit, hence >= and not ==.
    if (m_runningWorkers >= m_maxWorkers || m_startable.empty()) return nullptr;
    const std::string& host = m_startable.begin()->second;
    return m_servers.at(host).waiting.begin()->second;
}

bool DownloadQueue::StartWorker(DownloadTask* task) {
    AssertUiThread("DownloadQueue::StartWorker");
    auto* thread = new CDownloadThread(task);
    if (!thread->Start()) {
        delete thread;
        // Remove then counts the task as waiting and frees no worker place.
        task->worker = nullptr;
        return false;
    }
    ++m_runningWorkers;
    Server& server = m_servers[task->host];
    ++server.workers;
    const auto position = m_positions.find(task);
    if (position != m_positions.end()) server.waiting.erase(position->second.order);
    UpdateStartable(task->host);
    return true;
}

bool DownloadQueue::Remove(DownloadTask* task) {
    AssertUiThread("DownloadQueue::Remove");
    const auto position = m_positions.find(task);
    if (position == m_positions.end()) {
        return false;
    }
    const auto server = m_servers.find(task->host);
    if (IsRunning(task)) {
        m_runningWorkers = std::max(0, m_runningWorkers - 1);
        if (server != m_servers.end()) server->second.workers--;
    } else if (server != m_servers.end()) {
        server->second.waiting.erase(position->second.order);
    }
    m_tasks.erase(position->second.at);
    m_positions.erase(position);
    // Reads the task's host, so the caller may free the task only after Remove returns.
    UpdateStartable(task->host);
    return true;
}

}  // namespace feeds
