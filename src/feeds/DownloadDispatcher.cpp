#include "feeds/DownloadDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>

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
        return d;
    }();
    return instance;
}

void DownloadDispatcher::Deliver(DownloadTask* task) {
    emit taskFinished(task->itemSerial, QString::fromStdString(task->feedUrl),
                      QString::fromStdString(task->source), QString::fromStdString(task->errorText));
    QObject* view = task->notifyWindow.data();
    if (!view) {
        delete task;
        return;
    }
    const bool delivered = QMetaObject::invokeMethod(view, "OnDownloadDone", Qt::DirectConnection,
                                                     Q_ARG(feeds::DownloadTask*, task));
    if (!delivered) {
        // Not a tree view after all; nobody else will free it.
        delete task;
    }
}

void DownloadDispatcher::HandBack(DownloadTask* task) {
    // Like a sent window message: the handler runs on the UI thread and this
    // returns only after it. Once the event loop has stopped for good the wait
    // never ends; the process then ends without waiting for this thread.
    Ticket ticket(task);
    {
        std::lock_guard<std::mutex> lock(m_mailboxLock);
        m_mailbox.push_back(&ticket);
        // Posted under the lock, so that workers never post at the same time.
        QMetaObject::invokeMethod(this, "DeliverWaiting", Qt::QueuedConnection);
    }
    std::unique_lock<std::mutex> lock(ticket.lock);
    ticket.applied.wait(lock, [&ticket] { return ticket.done; });
}

void DownloadDispatcher::DeliverWaiting() {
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
