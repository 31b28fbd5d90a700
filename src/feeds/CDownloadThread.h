#pragma once
// The thread object of one download: runs DownloadThreadProc for its task on
// a thread of its own and deletes itself when the procedure returns.

#include "feeds/DownloadTask.h"

namespace feeds {

// The worker's whole life: download and convert the task's job, then hand
// the task back to the UI thread and wait until it has been applied. Touches
// nothing of the task but its job. Returns 0.
unsigned DownloadThreadProc(DownloadTask* task);

class CDownloadThread {
public:
    // Makes the thread object for `task` and marks the task as started
    // (task->worker). Call on the UI thread.
    explicit CDownloadThread(DownloadTask* task);
    CDownloadThread(const CDownloadThread&) = delete;
    CDownloadThread& operator=(const CDownloadThread&) = delete;

    // Deleted by its own thread once the procedure has returned, or by the
    // caller when Start failed.
    ~CDownloadThread() = default;

    // Starts the thread, which runs at once and is never joined. On success
    // the object belongs to the thread; on failure (false) the caller still
    // owns it.
    bool Start();

private:
    void Run();

    DownloadTask* m_task;
};

}  // namespace feeds
