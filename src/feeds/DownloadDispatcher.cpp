#include "feeds/DownloadDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace feeds {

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
    // returns only after it. Once the event loop has stopped for good the call
    // never returns; the process then ends without waiting for this thread.
    QMetaObject::invokeMethod(
        this, [this, task] { Deliver(task); }, Qt::BlockingQueuedConnection);
}

}  // namespace feeds
