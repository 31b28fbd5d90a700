/*
 * Finds a helper program, builds its command line and replaces the running process with it. The
 * lookup yields a path without promising that it can be run; a bad one shows up when the exec
 * fails.
 */
#include "app/WindowLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace app {

std::string HelperExecutable(const std::string& executableDir, const std::string& name) {
    const std::filesystem::path beside = std::filesystem::path(executableDir) / name;
    std::error_code ec;
    // An empty directory would make the candidate relative to the working directory, so both
    // lookups skip it. With ec given, a file that cannot be examined counts as absent and nothing
    // is thrown.
    if (!executableDir.empty() && std::filesystem::is_regular_file(beside, ec)) {
        return beside.string();
    }
    // An installation moved or installed with another prefix keeps bin/ and
    // libexec/ side by side.
    const std::filesystem::path installed =
        std::filesystem::path(executableDir) / "../libexec/vantiro" / name;
    if (!executableDir.empty() && std::filesystem::is_regular_file(installed, ec)) {
        // For /opt/v/bin this gives /opt/v/libexec/vantiro/ plus the name, with the ".." folded
        // away.
        return installed.lexically_normal().string();
    }
    return std::string(VANTIRO_LIBEXEC_DIR) + "/" + name;
}

std::string WindowExecutable(const std::string& executableDir) {
    return HelperExecutable(executableDir, "vantiro-window");
}

std::string RefreshExecutable(const std::string& executableDir) {
    return HelperExecutable(executableDir, "vantiro-refresh");
}

// With dataDir /d, the arguments vantiro --data-dir /a --data-dir=/b x become --data-dir /d x. A
// --data-dir at the very end has no folder to skip, and the loop just ends.
std::vector<std::string> WindowArguments(const std::vector<std::string>& argv,
                                         const std::string& dataDir) {
    std::vector<std::string> arguments = {"--data-dir", dataDir};
    for (size_t i = 1; i < argv.size(); ++i) {
        if (argv[i] == "--data-dir") {
            ++i;  // and its folder
        } else if (argv[i].rfind("--data-dir=", 0) != 0) {
            arguments.push_back(argv[i]);
        }
    }
    return arguments;
}

int ExecProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> args;
    // The array borrows the strings' own buffers, which outlive the call; execv takes non-const
    // pointers but does not write through them. The program's path comes first, as argv[0], and a
    // null pointer ends the list.
    args.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A successful exec discards whatever stdio still buffers, so it is written out first.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(program.c_str(), args.data());
    std::fprintf(stderr, "vantiro: cannot start the window program %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return 127;
}

}  // namespace app
