#pragma once
// The command line: the window mode by default, plus the modes that run
// without a window. Parsed before any Qt application object exists, because
// the mode decides which one to make.

#include <string>
#include <vector>

namespace app {

enum class RunMode {
    Window,
    Help,
    Version,
    Check,
    Convert,
    Refresh,
    ImportOpml,
    ExportOpml,
    ImportBookmarks,
    ExportBookmarks,
    Error
};

struct CommandLine {
    RunMode mode = RunMode::Window;
    std::string dataDir;              // --data-dir DIR, empty when not given
    std::vector<std::string> args;    // the mode's own arguments (--convert SOURCE FILE)
    std::string error;                // RunMode::Error: what was wrong
    std::string into;                 // --into news|fav, for --import-opml
};

CommandLine ParseCommandLine(const std::vector<std::string>& argv);
std::string UsageText();

}  // namespace app
