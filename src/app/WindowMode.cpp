// The window mode: the browser with its navigation tree.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/CQuorinApp.h"
#include "app/CliModes.h"
#include "app/FeedSettings.h"
#include "app/FolderOwner.h"
#include "app/HandOverServer.h"
#include "app/WindowHandOver.h"
#include "browser/BrowserProfile.h"
#include "browser/TreePageScheme.h"
#include "frame/CMainFrame.h"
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

// SIGTERM (a session that ends, `kill`) closes the window as 退出 does, so
// the tree saves what it holds. The handler only writes to a pipe; the UI
// thread reads it.
int g_terminationPipe[2] = {-1, -1};

void OnTermination(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_terminationPipe[1], &byte, 1);
}

void CloseOnTermination(QObject* parent) {
    if (::pipe2(g_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_terminationPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
        char byte = 0;
        while (::read(g_terminationPipe[0], &byte, 1) > 0) {
        }
        // Nobody is there to answer a question about running downloads.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* frame = qobject_cast<frame::CMainFrame*>(window);
            if (frame) frame->CloseWithoutQuestions();
        }
        QApplication::closeAllWindows();
    });
    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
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
    // Destroyed before the end: see below.
    std::optional<QApplication> application(std::in_place, argc, argv);
    // From here on: a SIGTERM before the loop runs is read once it does.
    CloseOnTermination(&*application);

    // Per-user settings in the user's config folder (~/.config/Vantiro/Vantiro.conf).
    QSettings settings;
    ApplyFeedSettings();
    ui::QtModalUi modalUi;
    // Second starts on this folder hand their work to this window. The
    // socket listens before the window is built: a start-up message (a
    // broken index.xml) holds the start in its box, and a second start made
    // meanwhile must find this window, not a dead socket. What arrives before
    // the window is ready waits for it.
    std::unique_ptr<WindowHandOver> handOver;
    std::vector<std::pair<HandOverRequest, std::shared_ptr<HandOverReply>>> early;
    HandOverServer server(
        [&](const HandOverRequest& request, const std::shared_ptr<HandOverReply>& reply) {
            if (handOver) {
                handOver->Handle(request, reply);
            } else {
                early.emplace_back(request, reply);
            }
        });
    QString listenError;
    if (!server.Listen(HandOverSocketPath(std::filesystem::current_path().string()), listenError)) {
        std::fprintf(stderr, "vantiro: 无法接收其他启动交来的工作：%s\n",
                     listenError.toLocal8Bit().constData());
    }
    auto theApp = std::make_unique<CQuorinApp>(modalUi, settings);
    if (!theApp->InitInstance()) {
        std::fprintf(stderr, "vantiro: cannot start: %s\n",
                     theApp->StartupError().toLocal8Bit().constData());
        for (const auto& [request, reply] : early) {
            reply->Err("vantiro: 窗口没能启动，什么也没有改变\n");
            reply->Finish(1);
        }
        server.Close();
        return 1;
    }
    handOver = std::make_unique<WindowHandOver>(theApp->MainFrame());
    for (const auto& [request, reply] : early) handOver->Handle(request, reply);
    early.clear();
    const int status = QApplication::exec();
    server.Close();

    // Download workers may still be fetching, or waiting to hand a result
    // back to a loop that no longer runs. Stop their transfers, let the window
    // and the web engine go (the tree saved its document as the window
    // closed), and end without the static destructors a worker could race.
    dom::FetchCancelFlag() = true;
    theApp.reset();
    settings.sync();
    // The web profile goes after its pages, and the engine's own shutdown,
    // which the application's end runs, writes what it still holds: cookies
    // and local storage of the last seconds are otherwise lost (measured).
    browser::ReleaseAppProfile();
    application.reset();
    ReleaseFolderLock();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace app
