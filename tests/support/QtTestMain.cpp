// main() of every window test program: a home of its own, a real
// QApplication on the offscreen platform (WebEngine included), then GoogleTest.

#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "browser/TreePageScheme.h"
#include "support/PrivateHome.h"
#include "treedoc/Dom.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTIRO_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANTIRO_LEAK_CHECK 1
#endif
#if VANTIRO_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The web engine's helper processes are this program's children. Left
// behind by _Exit, one still starting up may miss its parent's end and live
// on holding the test's output pipe, so the test runner waits for it until its
// time-out. They go with the program.
void EndChildProcesses() {
    const pid_t self = ::getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: comm may hold spaces, so read after ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
        if (parent == self) ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::optional<testsupport::PrivateHome> home;
    home.emplace();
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
    const int status = RUN_ALL_TESTS();
    // End as the program does: everything written and flushed, then out,
    // without tearing down the web engine, whose threads would otherwise
    // outlive ~QApplication and crash at exit. The leak check that would
    // run at exit runs here instead.
    std::fflush(stdout);
    std::fflush(stderr);
    EndChildProcesses();
    home.reset();  // no destructor runs after _Exit
#if VANTIRO_LEAK_CHECK
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}
