// Vantiro's entry point: picks the mode from the command line.

#include <cstdio>
#include <string>
#include <vector>

#include "app/CliModes.h"
#include "app/CommandLine.h"
#include "app/DataDirectory.h"
#include "app/DownloadSettings.h"
#include "treedoc/Dom.h"
#include "treedoc/DomFiles.h"

int main(int argc, char** argv) {
    const app::CommandLine cl = app::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (cl.mode) {
        case app::RunMode::Help:
            std::fputs(app::UsageText().c_str(), stdout);
            return 0;
        case app::RunMode::Version:
            std::puts("Vantiro 1.0");
            return 0;
        case app::RunMode::Error:
            std::fprintf(stderr, "vantiro: %s\n\n%s", cl.error.c_str(), app::UsageText().c_str());
            return 2;
        default:
            break;
    }

    // Before any thread exists: libxml2's and libcurl's global set-up.
    dom::InitializeDomService();
    app::ApplyDownloadSettings();

    if (cl.mode == app::RunMode::Convert) {
        return app::RunConvertMode(cl.args[0], cl.args[1]);
    }
    // The files named for an import or export are where the user is; the data
    // folder becomes the working directory below.
    std::vector<std::string> files = cl.args;
    for (std::string& file : files) file = app::AbsoluteFromHere(file);
    if (!app::SetUpDataDirectory(cl.dataDir)) {
        return 1;
    }
    // A save cut short by a kill leaves its temporary file beside the
    // document; the next start clears those of processes that have ended.
    for (const char* folder : {".", "fav", "rss", "url"}) {
        dom::RemoveStaleTemporaryFiles(folder);
    }
    switch (cl.mode) {
        case app::RunMode::ImportOpml:
            return app::RunImportOpmlMode(files[0], cl.into == "news");
        case app::RunMode::ExportOpml:
            return app::RunExportOpmlMode(files[0]);
        case app::RunMode::ImportBookmarks:
            return app::RunImportBookmarksMode(files[0]);
        case app::RunMode::ExportBookmarks:
            return app::RunExportBookmarksMode(files[0], cl.args[0], files[1]);
        case app::RunMode::Check:
            return app::RunCheckMode();
        case app::RunMode::Refresh:
            return app::RunRefreshMode(argc, argv);
        default:
            return app::RunWindowMode(argc, argv);
    }
}
