#pragma once
// Starting the helper executables from the vantiro command. The command
// itself links no Qt Widgets and no web engine; the window and --version
// (which reports the engine's version) run in vantiro-window, --refresh in
// vantiro-refresh, which works on the documents with Qt Core alone.

#include <string>
#include <vector>

namespace app {

// A helper executable: beside the running one (a build folder), else in
// libexec/vantiro beside bin/, else in the installed libexec/vantiro.
std::string HelperExecutable(const std::string& executableDir, const std::string& name);
// The window (with Qt Widgets and the web engine), also for --version.
std::string WindowExecutable(const std::string& executableDir);
// --refresh, which runs the download queue without a window: Qt Core only.
std::string RefreshExecutable(const std::string& executableDir);

// The window's command line after the program name: the data folder the
// command chose, then every argument the user gave except --data-dir.
std::vector<std::string> WindowArguments(const std::vector<std::string>& argv,
                                         const std::string& dataDir);

// Replaces this process with `program` run with `arguments`. Returns only
// when that fails, after saying why on stderr, with exit status 127.
int ExecProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace app
