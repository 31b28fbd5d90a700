// The window executable, started by the vantiro command for the window and
// --version; the command has chosen the data folder already.

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <QtGlobal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CliModes.h"
#include "app/CommandLine.h"
#include "app/DownloadStartup.h"
#include "app/FolderOwner.h"
#include "treedoc/Dom.h"

namespace {

void PrintVersions() {
    std::printf("Vantiro 1.0\n");
    std::printf("Qt %s (built with %s)\n", qVersion(), QT_VERSION_STR);
    std::printf("Qt WebEngine %s, Chromium %s (security fixes to %s)\n", qWebEngineVersion(),
                qWebEngineChromiumVersion(), qWebEngineChromiumSecurityPatchVersion());
}

}  // namespace

int main(int argc, char** argv) {
    const app::CommandLine cl = app::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (cl.mode) {
        case app::RunMode::Version:
            PrintVersions();
            return 0;
        case app::RunMode::Window:
            break;
        case app::RunMode::Error:
            std::fprintf(stderr, "vantiro: %s\n", cl.error.c_str());
            return 2;
        default:
            std::fputs("vantiro-window runs the window; the other modes are vantiro's\n",
                       stderr);
            return 2;
    }

    // Before any thread exists: libxml2's global set-up. libcurl's waits for
    // the first download, which opens the library.
    dom::InitializeDomService();
    app::ApplyDownloadSettings();
    if (!app::EnterDataFolder(cl.dataDir)) {
        return 1;
    }
    // One window per data folder: a second start brings the first to the front.
    return app::RunAsFolderOwner(
        {"activate", {}, {}}, [&] { return app::RunWindowMode(argc, argv); }, true);
}
