#pragma once
// Which side of the hand-back a function belongs to. The queue, the tree and
// applying results are the UI thread's; downloading is a worker's. Checked in
// builds with assertions (debug, or QT_FORCE_ASSERTS).

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

namespace feeds {

inline bool OnUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

inline void AssertUiThread([[maybe_unused]] const char* where) {
    Q_ASSERT_X(OnUiThread(), where, "must run on the UI thread");
}

inline void AssertWorkerThread([[maybe_unused]] const char* where) {
    Q_ASSERT_X(!OnUiThread(), where, "must never run on the UI thread");
}

}  // namespace feeds
