#include "feeds/DownloadDispatcher.h"

#include <QCoreApplication>
#include <condition_variable>

#include "feeds/ThreadChecks.h"

namespace feeds {

// One worker waiting for its task to be applied. Lives on that worker's stack.
struct DownloadDispatcher::Ticket {
    explicit Ticket(DownloadTask* t) : task(t) {}
    DownloadTask* task;
    std::mutex lock;
    std::condition_variable applied;
    bool done = false;
};

DownloadDispatcher* DownloadDispatcher::Instance() {
    // Deliberately never deleted: a worker may still be fetching when the
    // application object goes, and its hand-back must not meet a dead object.
    static DownloadDispatcher* const instance = [] {
        auto* d = new DownloadDispatcher;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            d->moveToThread(app->thread());
        }
        // Made here, once, on the UI thread: a worker's hand-back then posts
        // through Qt alone and builds nothing of its own for the UI thread.
        connect(d, &DownloadDispatcher::mailboxFilled, d, &DownloadDispatcher::DeliverWaiting,
                Qt::QueuedConnection);
        return d;
    }();
    return instance;
}

uint64_t DownloadDispatcher::RegisterSink(DownloadSink* sink) {
    AssertUiThread("DownloadDispatcher::RegisterSink");
    const uint64_t id = ++m_lastSinkId;
    m_sinks.emplace(id, sink);
    return id;
}

void DownloadDispatcher::UnregisterSink(uint64_t sinkId) {
    AssertUiThread("DownloadDispatcher::UnregisterSink");
    m_sinks.erase(sinkId);
}

void DownloadDispatcher::Deliver(DownloadTask* task) {
    AssertUiThread("DownloadDispatcher::Deliver");
    const DownloadJob& job = task->job;
    emit taskFinished(task->itemSerial, QString::fromStdString(job.feedUrl),
                      QString::fromStdString(job.source), QString::fromStdString(job.errorText),
                      job.omittedEntries);
    const auto sink = m_sinks.find(task->sinkId);
    if (sink == m_sinks.end()) {
        // Its view has gone; nobody else will free the task.
        delete task;
        return;
    }
    sink->second->OnDownloadDone(task);
}

void DownloadDispatcher::HandBack(DownloadTask* task) {
    AssertWorkerThread("DownloadDispatcher::HandBack");
    // Like a sent window message: the handler runs on the UI thread and this
    // returns only after it. Once the event loop has stopped for good the wait
    // never ends; the process then ends without waiting for this thread.
    Ticket ticket(task);
    {
        std::lock_guard<std::mutex> lock(m_mailboxLock);
        m_mailbox.push_back(&ticket);
        // Posted under the lock, so that workers never post at the same time.
        emit mailboxFilled();
    }
    std::unique_lock<std::mutex> lock(ticket.lock);
    ticket.applied.wait(lock, [&ticket] { return ticket.done; });
}

void DownloadDispatcher::DeliverWaiting() {
    AssertUiThread("DownloadDispatcher::DeliverWaiting");
    for (;;) {
        Ticket* ticket = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mailboxLock);
            if (m_mailbox.empty()) {
                return;
            }
            ticket = m_mailbox.front();
            m_mailbox.pop_front();
        }
        // May run a nested event loop (a message box), in which later tickets
        // are delivered by a nested call; each ticket is taken only once.
        try {
            Deliver(ticket->task);
        } catch (...) {
            // The view catches its own errors; whatever slips through must not
            // leave the worker waiting for ever.
        }
        std::lock_guard<std::mutex> lock(ticket->lock);
        ticket->done = true;
        // Notified under the lock: the worker cannot wake, return and free the
        // ticket before this call is over.
        ticket->applied.notify_one();
    }
}

}  // namespace feeds
