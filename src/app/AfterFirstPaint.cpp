#include "app/AfterFirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace app {

namespace {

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

    void RunSoon() {
        QTimer::singleShot(0, m_window, [this] {
            const std::function<void()> then = std::move(m_then);
            deleteLater();
            if (then) then();
        });
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_then;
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
}

}  // namespace app
