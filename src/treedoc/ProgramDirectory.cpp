/*
 * Keeps one process-wide directory string, first set from the working directory, or "." when that
 * cannot be read.
 */
#include "treedoc/ProgramDirectory.h"

#include <filesystem>

namespace treedoc {

namespace {

std::string& Stored() {
    static std::string dir = [] {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        return ec ? std::string(".") : cwd;
    }();
    return dir;
}

}  // namespace

const std::string& ProgramDirectory() { return Stored(); }

// The size test keeps "/" itself, while "/data//" becomes "/data".
void SetProgramDirectory(const std::string& absolutePath) {
    std::string dir = absolutePath;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    Stored() = dir;
}

}  // namespace treedoc
