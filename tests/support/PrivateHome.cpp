/*
 * Builds a small home tree inside the temporary folder and points the process environment at it.
 * setenv acts on the whole process, so the object must exist before any library reads these
 * variables.
 */
#include "support/PrivateHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

PrivateHome::PrivateHome() {
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_STATE_HOME", "home/.local/state"},
    };
    for (const auto& [variable, folder] : folders) {
        // For "home/.config" this is the temporary folder's path plus "/home/.config";
        // create_directories also makes the missing parents.
        const std::string path = m_dir.File(folder);
        std::filesystem::create_directories(path);
        if (::setenv(variable, path.c_str(), 1) != 0) throw std::runtime_error("setenv failed");
    }
    // Qt wants this one private to the user (mode 0700), as mkdtemp makes it.
    if (::setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1) != 0) {
        throw std::runtime_error("setenv failed");
    }
}

}  // namespace testsupport
