#pragma once
// Making a window the active one in a test, as a click on it would: asks the
// platform, then runs the event loop until Qt reports it active. (The direct
// QApplication::setActiveWindow is deprecated from Qt 6.5 on.)

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>

namespace testsupport {

inline bool ActivateWindow(QWidget* widget, int guardMs = 10000) {
    QWidget* window = widget->window();
    window->activateWindow();
    QDeadlineTimer deadline(guardMs);
    while (QApplication::activeWindow() != window) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace testsupport
