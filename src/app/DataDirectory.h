#pragma once
// Choosing the program directory (the data folder) once at start-up:
//   1. --data-dir DIR, when given;
//   2. else the executable's own folder, when it holds index.xml (portable);
//   3. else the per-user folder ($XDG_DATA_HOME/vantiro, ~/.local/share/vantiro),
//      created and filled from the default data on first start.

#include <string>

namespace app {

struct DataDirectoryChoice {
    bool ok = false;
    std::string path;   // absolute, no trailing "/"
    std::string error;  // why no folder could be used
};

// The folder the running executable lives in.
std::string ExecutableDirectory();

// Where the default data that seeds a new per-user folder is found.
std::string DefaultDataSource(const std::string& executableDir);

DataDirectoryChoice ChooseDataDirectory(const std::string& dataDirOption,
                                        const std::string& executableDir);

// Chooses the folder, makes it the working directory and the program
// directory. On failure prints the reason to stderr and returns false.
bool SetUpDataDirectory(const std::string& dataDirOption);

}  // namespace app
