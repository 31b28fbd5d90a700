#include "feeds/CDownloadThread.h"

#include <exception>
#include <system_error>
#include <thread>

#include "feeds/DownloadAndConvert.h"
#include "feeds/DownloadDispatcher.h"
#include "feeds/ThreadChecks.h"

namespace feeds {

namespace {

// The headline comes back with the job, read here from the copy that was
// just saved (or kept), so the UI thread has nothing to parse.
void ReadHeadline(DownloadJob& job) {
    if (!job.wantsFirstEntry || !job.errorText.empty() || job.localFile.empty() || job.firstEntry) {
        return;
    }
    try {
        FirstEntry entry;
        if (ReadFirstEntry(job.localFile, entry) == 1) {
            job.firstEntry = std::move(entry);
        }
    } catch (const std::exception&) {
        // Out of memory reading the copy: the item keeps its caption.
    }
}

}  // namespace

unsigned DownloadThreadProc(DownloadTask* task) {
    AssertWorkerThread("DownloadThreadProc");
    DownloadAndConvert(task->job);
    ReadHeadline(task->job);
    DownloadDispatcher::Instance()->HandBack(task);
    // The task has been freed by now; it must not be touched again.
    return 0;
}

CDownloadThread::CDownloadThread(DownloadTask* task) : m_task(task) { task->worker = this; }

bool CDownloadThread::Start() {
    AssertUiThread("CDownloadThread::Start");
    // Made here, on the UI thread, before any worker could need it.
    DownloadDispatcher::Instance();
    try {
        std::thread([this] { Run(); }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CDownloadThread::Run() {
    DownloadThreadProc(m_task);
    delete this;
}

}  // namespace feeds
