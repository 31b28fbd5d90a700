#pragma once
// Runs a piece of work (fetches, parsing: nothing of the tree) on a thread of
// its own while the UI thread waits in a nested event loop, so the window
// keeps drawing and downloads keep being applied.
//
// The result is handed over under a std::mutex, and the worker only emits a
// signal of an object made here: the queued connection to the loop is made,
// kept and freed on the UI thread. Nothing of Qt is made or freed on the
// worker, and every order between its writes and the UI thread's reads is
// one the C++ memory model (and ThreadSanitizer) can see.

#include <QApplication>
#include <QEventLoop>
#include <QObject>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace treeview {

// Told by the worker, on the UI thread's queue, that its result is in.
class WorkDoneSignal : public QObject {
    Q_OBJECT

signals:
    void done();
};

// Takes `work` by value: it must own what it reads, since the UI thread runs
// on meanwhile. What `work` throws is thrown again here.
template <typename Result, typename Work>
Result OffTheUiThread(Work work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    WorkDoneSignal doneSignal;
    QEventLoop loop;
    QObject::connect(&doneSignal, &WorkDoneSignal::done, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    std::mutex lock;
    std::optional<Result> handedOver;
    std::exception_ptr failure;
    std::thread worker(
        [&lock, &handedOver, &failure, &doneSignal, work = std::move(work)]() mutable {
            std::optional<Result> result;
            std::exception_ptr thrown;
            try {
                result.emplace(work());
            } catch (...) {
                thrown = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> guard(lock);
                handedOver = std::move(result);
                failure = thrown;
            }
            emit doneSignal.done();
        });
    // The signal may come before the loop runs: it waits in the queue. A loop
    // that ends otherwise (the program quitting) still waits for the worker.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QApplication::restoreOverrideCursor();
    const std::lock_guard<std::mutex> guard(lock);
    if (failure) std::rethrow_exception(failure);
    return std::move(*handedOver);
}

}  // namespace treeview
