#pragma once
// Receives finished tasks on the UI thread and passes each to the sink that
// queued it, or frees it when that sink is gone. It lives as long as the
// process (it is never destroyed), so a worker that hands back late always
// reaches a valid object.

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "feeds/DownloadTask.h"

namespace feeds {

class DownloadDispatcher : public QObject {
    Q_OBJECT

public:
    // The one dispatcher. The first call must come from the UI thread, before
    // any worker starts; CDownloadThread::Start sees to that.
    static DownloadDispatcher* Instance();

    // UI thread. A sink receives results only between these two calls; tasks
    // of a sink that has gone are freed without it. The id goes into the
    // sink's tasks; ids are never reused, so a new sink made at the address
    // of an old one never receives the old one's results.
    uint64_t RegisterSink(DownloadSink* sink);
    void UnregisterSink(uint64_t sinkId);

    // Runs on the UI thread while the worker waits. The task belongs to its
    // sink from here on (or is freed here).
    void Deliver(DownloadTask* task);

    // Blocks the calling worker thread until Deliver has returned on the UI
    // thread. Must not be called from the UI thread.
    void HandBack(DownloadTask* task);

signals:
    // Emitted on the UI thread before the sink applies a task, for those who
    // report on downloads (the --refresh mode).
    void taskFinished(quint64 itemSerial, const QString& feedUrl, const QString& source,
                      const QString& errorText, quint64 omittedEntries);
    // Emitted by a worker that has put its task in the mailbox; queued to
    // DeliverWaiting on the UI thread. Not for other listeners.
    void mailboxFilled();

private:
    struct Ticket;

    DownloadDispatcher() = default;
    // UI thread: delivers every task handed back so far and wakes its worker.
    void DeliverWaiting();

    // The hand-back goes through a std::mutex and a condition variable of our
    // own rather than a blocking queued call, so that every ordering between a
    // worker's writes to its job and the UI thread's reads is one the C++
    // memory model (and ThreadSanitizer) can see.
    std::mutex m_mailboxLock;
    std::deque<Ticket*> m_mailbox;

    // UI thread only.
    std::unordered_map<uint64_t, DownloadSink*> m_sinks;
    uint64_t m_lastSinkId = 0;
};

// A sink's registration for as long as this object lives: a member of the
// sink, so it ends with it.
class SinkRegistration {
public:
    explicit SinkRegistration(DownloadSink* sink)
        : m_id(DownloadDispatcher::Instance()->RegisterSink(sink)) {}
    ~SinkRegistration() { DownloadDispatcher::Instance()->UnregisterSink(m_id); }
    SinkRegistration(const SinkRegistration&) = delete;
    SinkRegistration& operator=(const SinkRegistration&) = delete;

    uint64_t Id() const { return m_id; }

private:
    uint64_t m_id;
};

}  // namespace feeds
