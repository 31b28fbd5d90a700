#include "app/AfterFirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace app {

namespace {

// A window that is never shown on a screen (started minimised, on a hidden
// workspace) gets its waiting work after this long all the same.
constexpr int kLongestWaitMs = 2000;

// Watches the window's platform window for its first expose. Qt draws a
// widget window while it handles that event, so what is queued from it runs
// after the first picture is on the screen.
class FirstExposeWatch : public QObject {
public:
    FirstExposeWatch(QWidget* window, std::function<void()> then)
        : QObject(window), m_window(window), m_then(std::move(then)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            RunSoon();
        }
        return false;
    }

    // Once, from the event loop; the watch goes with it.
    void RunSoon() {
        if (m_queued) return;
        m_queued = true;
        QTimer::singleShot(0, m_window, [this] {
            const std::function<void()> then = std::move(m_then);
            deleteLater();
            if (then) then();
        });
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_then;
    bool m_queued = false;
};

}  // namespace

void AfterFirstPaint(QWidget* window, std::function<void()> then) {
    if (!window) return;
    auto* watch = new FirstExposeWatch(window, std::move(then));
    QWindow* platformWindow = window->windowHandle();
    if (!platformWindow || platformWindow->isExposed()) {
        watch->RunSoon();
        return;
    }
    platformWindow->installEventFilter(watch);
    QTimer::singleShot(kLongestWaitMs, watch, [watch] { watch->RunSoon(); });
}

}  // namespace app
