#pragma once
// Receives finished tasks on the UI thread and passes each to the view that
// queued it, or frees it when that view is gone. It lives as long as the
// process (it is never destroyed), so a worker that hands back late always
// reaches a valid object.

#include <QObject>
#include <QString>
#include <deque>
#include <mutex>

#include "feeds/DownloadTask.h"

namespace feeds {

class DownloadDispatcher : public QObject {
    Q_OBJECT

public:
    // The one dispatcher. The first call must come from the UI thread, before
    // any worker starts; CDownloadThread::Start sees to that.
    static DownloadDispatcher* Instance();

    // Runs on the UI thread while the worker waits. The task belongs to the
    // view from here on: it applies and frees it (or this frees it).
    void Deliver(DownloadTask* task);

    // Blocks the calling worker thread until Deliver has returned on the UI
    // thread. Must not be called from the UI thread.
    void HandBack(DownloadTask* task);

signals:
    // Emitted on the UI thread before the view applies a task, for those who
    // report on downloads (the --refresh mode).
    void taskFinished(quint64 itemSerial, const QString& feedUrl, const QString& source,
                      const QString& errorText);

private:
    struct Ticket;

    DownloadDispatcher() = default;
    // UI thread: delivers every task handed back so far and wakes its worker.
    Q_INVOKABLE void DeliverWaiting();

    // The hand-back goes through a std::mutex and a condition variable of our
    // own rather than a blocking queued call, so that every ordering between a
    // worker's writes to its task and the UI thread's reads is one the C++
    // memory model (and ThreadSanitizer) can see.
    std::mutex m_mailboxLock;
    std::deque<Ticket*> m_mailbox;
};

}  // namespace feeds
