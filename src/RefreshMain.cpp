// vantiro-refresh, started by the vantiro command for --refresh: the download
// queue on the documents, with Qt Core alone; the command has chosen the data
// folder already.

#include <cstdio>
#include <string>
#include <vector>

#include "app/CliModes.h"
#include "app/CommandLine.h"
#include "app/DownloadStartup.h"
#include "app/FolderOwner.h"
#include "treedoc/Dom.h"

int main(int argc, char** argv) {
    const app::CommandLine cl = app::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (cl.mode != app::RunMode::Refresh) {
        std::fputs("vantiro-refresh runs --refresh only; the other modes are vantiro's\n", stderr);
        return 2;
    }
    // Before any thread exists: libxml2's global set-up. libcurl's waits for
    // the first download, which opens the library.
    dom::InitializeDomService();
    app::ApplyDownloadSettings();
    if (!app::EnterDataFolder(cl.dataDir)) {
        return 1;
    }
    // Writes the folder: handed to the window that owns it, if one does.
    return app::RunAsFolderOwner(
        {"refresh", {}, {}}, [&] { return app::RunRefreshMode(argc, argv); }, false);
}
