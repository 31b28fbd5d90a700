#pragma once
// The download queue's policy, without any window: the tasks that wait and
// run, in queue order, and which of them may start. Appended tasks start
// while fewer than the total limit run and fewer than the server limit of
// them fetch from one server; a task put at the head starts at once, whatever
// runs; a finished task frees its places, and the waiting tasks then start in
// queue order up to the limits. The tree view and the window-free refresh
// both run their downloads through it. UI thread only.

#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "feeds/DownloadTask.h"

namespace feeds {

// How many downloads a queue runs side by side. The defaults are a browser's:
// six connections to one server, a few dozen in all. Each running download
// is a worker thread with its reply in memory, so the total bounds what a
// refresh costs, however many feeds wait.
struct DownloadLimits {
    static constexpr int kDefaultMaxDownloads = 24;
    static constexpr int kDefaultMaxDownloadsPerServer = 6;
    // Neither limit is taken above this: each download is a thread.
    static constexpr int kMostDownloads = 64;

    int maxDownloads = kDefaultMaxDownloads;
    int maxDownloadsPerServer = kDefaultMaxDownloadsPerServer;
};

// The limits every queue made from now on starts with; the settings are read
// into them at start-up, before any queue is made.
DownloadLimits& DefaultDownloadLimits();

class DownloadQueue {
public:
    DownloadQueue();

    // The server a location is fetched from: scheme, host and port, as a
    // connection pool tells servers apart.
    static std::string ServerOf(const std::string& location);

    // Running and waiting tasks, in queue order. The queue does not own them.
    const std::list<DownloadTask*>& Tasks() const { return m_tasks; }
    bool Empty() const { return m_tasks.empty(); }
    int RunningWorkers() const { return m_runningWorkers; }
    int WaitingTasks() const { return static_cast<int>(m_tasks.size()) - m_runningWorkers; }

    // The limits on workers started from the queue, in all and per server
    // (each at least 1, at most kMostDownloads); a total of 1 runs appended
    // downloads one after another.
    void SetMaxWorkers(int maxWorkers);
    int MaxWorkers() const { return m_maxWorkers; }
    void SetMaxWorkersPerServer(int maxWorkers);
    int MaxWorkersPerServer() const { return m_maxWorkersPerServer; }

    // To the tail, to wait its turn; then start what NextToStart gives.
    void Append(DownloadTask* task);
    // To the head, to be started at once by the caller.
    void PushFront(DownloadTask* task);

    // The first waiting task, in queue order, that the limits let start now;
    // null when none may.
    DownloadTask* NextToStart();

    // Starts the task's worker thread. False when no thread could be made: the
    // task then stays in the queue, unstarted, for the caller to Remove.
    bool StartWorker(DownloadTask* task);

    // Takes the task out of the queue; a running one frees its places. False
    // when it was not in the queue (nothing changes then).
    bool Remove(DownloadTask* task);

private:
    bool IsRunning(const DownloadTask* task) const { return task->worker != nullptr; }

    // Where a queued task stands: in the list, and as a number that grows
    // with the list's order (a task put at the head gets a smaller one).
    struct Position {
        std::list<DownloadTask*>::iterator at;
        long order;
    };
    // The tasks of one server that wait, by order, and how many of its run.
    struct Server {
        std::map<long, DownloadTask*> waiting;
        int workers = 0;
    };
    void Enqueue(DownloadTask* task, std::list<DownloadTask*>::iterator at, long order);
    // Keeps the server in m_startable exactly when one of its tasks may start.
    void UpdateStartable(const std::string& host);

    std::list<DownloadTask*> m_tasks;
    // So that taking a task out costs no search.
    std::unordered_map<const DownloadTask*, Position> m_positions;
    long m_firstOrder = 0;
    long m_lastOrder = 0;
    int m_maxWorkers;
    int m_maxWorkersPerServer;
    int m_runningWorkers = 0;
    std::unordered_map<std::string, Server> m_servers;
    // Servers below their limit that have tasks waiting, by the order of the
    // first of them: NextToStart takes the first, without walking the queue.
    std::set<std::pair<long, std::string>> m_startable;
    std::unordered_map<std::string, long> m_startableOrder;
};

}  // namespace feeds
