#pragma once
// Starting the window executable from the vantiro command. The command
// itself links no Qt Widgets and no web engine; the window, --refresh and
// --version (which reports the engine's version) run in that executable.

#include <string>
#include <vector>

namespace app {

// The window executable: beside the running one (a build folder), else the
// installed one under libexec.
std::string WindowExecutable(const std::string& executableDir);

// The window's command line after the program name: the data folder the
// command chose, then every argument the user gave except --data-dir.
std::vector<std::string> WindowArguments(const std::vector<std::string>& argv,
                                         const std::string& dataDir);

// Replaces this process with `program` run with `arguments`. Returns only
// when that fails, after saying why on stderr, with exit status 127.
int ExecProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace app
