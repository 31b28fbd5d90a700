// main() of every window test program: a home of its own, a real
// QApplication on the offscreen platform (WebEngine included), then GoogleTest.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include "browser/TreePageScheme.h"
#include "support/PrivateHome.h"
#include "treedoc/Dom.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const testsupport::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Chromium refuses to start its sandbox as root; users are not root.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    dom::InitializeDomService();
    browser::RegisterTreePageScheme();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
