// The vantiro command: picks the mode from the command line. The modes that
// open no window run here, with no Qt Widgets and no web engine loaded; the
// window runs in vantiro-window and --refresh in vantiro-refresh, started in
// our place.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/CliModes.h"
#include "app/CommandLine.h"
#include "app/DataDirectory.h"
#include "app/DownloadStartup.h"
#include "app/FolderOwner.h"
#include "app/WindowLauncher.h"
#include "treedoc/Dom.h"

namespace {

int RunWindowFreeMode(const app::CommandLine& cl) {
    if (cl.mode == app::RunMode::Convert) {
        return app::RunConvertMode(cl.args[0], cl.args[1]);
    }
    // The files named for an import or export are where the user is; the data
    // folder becomes the working directory below.
    std::vector<std::string> files = cl.args;
    for (std::string& file : files) file = app::AbsoluteFromHere(file);
    if (!app::EnterDataFolder(cl.dataDir)) {
        return 1;
    }
    switch (cl.mode) {
        case app::RunMode::ImportOpml:
            // Writes the folder: handed to the window that owns it, if one does.
            return app::RunAsFolderOwner(
                {"import-opml", files[0], cl.into.empty() ? "fav" : cl.into},
                [&] { return app::RunImportOpmlMode(files[0], cl.into == "news"); }, false);
        case app::RunMode::ExportOpml:
            return app::RunExportOpmlMode(files[0]);
        case app::RunMode::ImportBookmarks:
            return app::RunAsFolderOwner(
                {"import-bookmarks", files[0], {}},
                [&] { return app::RunImportBookmarksMode(files[0]); }, false);
        case app::RunMode::ExportBookmarks:
            return app::RunExportBookmarksMode(files[0], cl.args[0], files[1]);
        default:
            return app::RunCheckMode();
    }
}

// Everything the mode wrote is saved (saves flush and close their files);
// what is left is the process's own memory, which need not be freed one
// piece at a time by exit handlers.
[[noreturn]] void Finish(int status) {
    app::ReleaseFolderLock();
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const app::CommandLine cl = app::ParseCommandLine(arguments);
    const std::string executableDir = app::ExecutableDirectory();
    switch (cl.mode) {
        case app::RunMode::Help:
            std::fputs(app::UsageText().c_str(), stdout);
            return 0;
        case app::RunMode::Error:
            std::fprintf(stderr, "vantiro: %s\n\n%s", cl.error.c_str(), app::UsageText().c_str());
            return 2;
        case app::RunMode::Version:
            return app::ExecProgram(app::WindowExecutable(executableDir), {"--version"});
        case app::RunMode::Window:
        case app::RunMode::Refresh: {
            const bool refresh = cl.mode == app::RunMode::Refresh;
            // Chosen here, where the executable's folder is the one the rule
            // means; the window executable may live elsewhere.
            const app::DataDirectoryChoice choice =
                app::ChooseDataDirectory(cl.dataDir, executableDir);
            if (!choice.ok) {
                std::fprintf(stderr, "vantiro: %s\n", choice.error.c_str());
                return 1;
            }
            return app::ExecProgram(refresh ? app::RefreshExecutable(executableDir)
                                            : app::WindowExecutable(executableDir),
                                    app::WindowArguments(arguments, choice.path));
        }
        default:
            break;
    }

    // Before any thread exists: libxml2's global set-up. libcurl's waits for
    // the first download, which opens the library.
    dom::InitializeDomService();
    app::ApplyDownloadSettings();
    Finish(RunWindowFreeMode(cl));
}
