// The window mode: the browser with its navigation tree.
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/CQuorinApp.h"
#include "app/CliModes.h"
#include "app/FeedSettings.h"
#include "browser/TreePageScheme.h"
#include "treedoc/Fetch.h"
#include "ui/ModalUi.h"

namespace app {

namespace {

// Qt would abort with a terse message of its own when there is no display.
bool HaveDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int RunWindowMode(int argc, char** argv) {
    if (!HaveDisplay()) {
        std::fputs("vantiro: cannot open the window: no display (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set; use xvfb-run, or --check for a run without a window)\n",
                   stderr);
        return 1;
    }
    if (geteuid() == 0) {
        // Chromium cannot sandbox a process running as root and would end at
        // once; users are not root, so this is the only case it is turned off.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("vantiro: running as root, so the web engine's sandbox is turned off "
                   "(it cannot run as root); run as a normal user to keep it\n",
                   stderr);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantiro"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    browser::RegisterTreePageScheme();
    QApplication application(argc, argv);

    // Per-user settings in the user's config folder (~/.config/Vantiro/Vantiro.conf).
    QSettings settings;
    ApplyFeedSettings();
    ui::QtModalUi modalUi;
    auto theApp = std::make_unique<CQuorinApp>(modalUi, settings);
    if (!theApp->InitInstance()) {
        std::fprintf(stderr, "vantiro: cannot start: %s\n",
                     theApp->StartupError().toLocal8Bit().constData());
        return 1;
    }
    const int status = QApplication::exec();

    // Download workers may still be fetching, or waiting to hand a result
    // back to a loop that no longer runs. Stop their transfers, let the window
    // and the web engine go (the tree saved its document as the window
    // closed), and end without the static destructors a worker could race.
    dom::FetchCancelFlag() = true;
    theApp.reset();
    settings.sync();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace app
