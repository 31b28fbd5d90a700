#include "feeds/CDownloadThread.h"

#include <exception>
#include <system_error>
#include <thread>

#include "feeds/DownloadAndConvert.h"
#include "feeds/DownloadDispatcher.h"

namespace feeds {

unsigned DownloadThreadProc(DownloadTask* task) {
    DownloadAndConvert(*task);
    DownloadDispatcher::Instance()->HandBack(task);
    // The task has been freed by now; it must not be touched again.
    return 0;
}

CDownloadThread::CDownloadThread(DownloadTask* task) : m_task(task) { task->worker = this; }

bool CDownloadThread::Start() {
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
