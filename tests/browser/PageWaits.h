#pragma once
// Waiting on real browser events in tests. Every wait runs the event loop
// until its condition holds; the bound is a guard against a hang, never a
// timing assertion.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QStringList>
// Input the engine takes as the user's must look as if it came from the
// window system: QtTest's QSpontaneKeyEvent may say so.
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <memory>

#include "browser/CQuorinView.h"

namespace testsupport {

inline constexpr int kHangGuardMs = 30000;

// Runs the event loop until `condition` holds; false if the guard ran out.
inline bool WaitUntil(const std::function<bool()>& condition, int guardMs = kHangGuardMs) {
    QDeadlineTimer deadline(guardMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for a while, letting pending work happen (used only to
// give something that must NOT happen a fair chance to happen).
inline void Pump(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// Opens `location` in the view and waits for the document-complete report;
// returns the location the view reported.
inline QString LoadAndWait(browser::CQuorinView& view, const QString& location) {
    QStringList done;
    QMetaObject::Connection c = QObject::connect(
        &view, &browser::CQuorinView::documentCompleted,
        [&done](const QString& reported) { done << reported; });
    view.Navigate2(location);
    const bool ok = WaitUntil([&] { return !done.isEmpty(); });
    QObject::disconnect(c);
    return ok ? done.last() : QStringLiteral("<no load>");
}

// Records every value a one-argument signal carries.
template <typename Sender, typename Signal>
std::shared_ptr<QVariantList> Record(Sender* sender, Signal signal) {
    auto values = std::make_shared<QVariantList>();
    QObject::connect(sender, signal, sender,
                     [values](const auto& value) { values->append(QVariant::fromValue(value)); });
    return values;
}

// Runs script in the program's own world (out of the page's reach, and
// working whether or not the page may run script) and returns its result.
inline QVariant RunScript(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    WaitUntil([&] { return done; });
    return result;
}

// Clicks the middle of the element with id `id` as the user would: mouse
// events to the widget the engine draws into. A page that has just loaded
// may not take input yet (its first frame is still on its way), so the click
// is repeated until the page has seen the button go down, as a user would
// click again; the page's own script plays no part (a listener of the
// program's world notices). Returns false when the element has no box on
// screen or the page never took the click.
inline bool ClickElement(browser::CQuorinView& view, const QString& id,
                         Qt::MouseButton button = Qt::LeftButton) {
    const QString locate =
        QStringLiteral("(function(){var e=document.getElementById('%1');"
                       "if(!e)return [];e.scrollIntoView();var r=e.getBoundingClientRect();"
                       "var x=r.left+r.width/2,y=r.top+r.height/2,at=document.elementFromPoint(x,y);"
                       "if(!window.__seen){window.__seen=0;document.addEventListener('mousedown',"
                       "function(){window.__seen++;},true);}"
                       "return [x, y, r.width, !!at&&(at===e||e.contains(at)), window.__seen];})()")
            .arg(id);
    QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QVariantList box = RunScript(view.page(), locate).toList();
        if (box.size() != 5 || box[2].toDouble() <= 0) return false;
        const int seenBefore = box[4].toInt();
        if (!box[3].toBool()) {
            Pump(50);  // not laid out where it will be yet
            continue;
        }
        const QPointF at(box[0].toDouble() * view.zoomFactor(), box[1].toDouble() * view.zoomFactor());
        const QPointF global = target->mapToGlobal(at);
        QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton,
                            Qt::NoModifier);
        for (QMouseEvent* e : {&move, &press, &release}) {
            QSpontaneKeyEvent::setSpontaneous(e);
            QCoreApplication::instance()->notify(target, e);
        }
        const bool seen = WaitUntil(
            [&] {
                const QVariant n = RunScript(view.page(), QStringLiteral("window.__seen || 0"));
                // A page that went away with the click has taken it.
                return !n.isValid() || n.toInt() > seenBefore;
            },
            2000);
        if (seen) return true;
    }
    return false;
}

// A browser pane filling a shown top-level window, as in the main frame;
// the caption the pane sets is the window's.
struct ViewInWindow {
    // `profile` (it must outlive this) keeps what the engine remembers for a
    // run (certificate decisions, sign-ins) to one test; by default the
    // view browses with the application's profile.
    explicit ViewInWindow(ui::IModalUi& modalUi, QSize size = QSize(800, 600),
                          QWebEngineProfile* profile = nullptr)
        : view(new browser::CQuorinView(modalUi, &window, profile)) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(size);
        window.show();
    }
    QWidget window;
    browser::CQuorinView* view;
};

}  // namespace testsupport
