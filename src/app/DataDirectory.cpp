/*
 * Settles which folder the process works in and then enters it. SetUpDataDirectory passes the
 * option and the executable's folder to ChooseDataDirectory, changes into the folder that comes
 * back and hands the same path to treedoc. Holding index.xml is what marks a folder as data,
 * except for one named on the command line, which only has to exist. The per-user folder is filled
 * from the default data while it lacks index.xml, and afterwards only has its stylesheets brought
 * up to date. Reasons for failure travel back as text and are printed in SetUpDataDirectory alone.
 */
#include "app/DataDirectory.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "treedoc/ProgramDirectory.h"

namespace fs = std::filesystem;

namespace app {

namespace {

// The error_code overload makes a missing or unreachable folder answer false instead of throwing.
bool HoldsIndex(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "index.xml", ec);
}

std::string PerUserDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute value counts: /srv/d gives /srv/d/vantiro, while a relative "data" is
    // passed over and HOME=/home/u gives /home/u/.local/share/vantiro.
    if (xdg && *xdg == '/') return std::string(xdg) + "/vantiro";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/vantiro";
    return {};
}

// Copies the default data into a new folder; files that exist are kept.
bool Seed(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::create_directories(to, ec);
    // create_directories also returns false when the folder already exists, so the error code is
    // tested and not the result.
    if (ec) {
        error = "cannot create " + to.string() + ": " + ec.message();
        return false;
    }
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    if (ec) {
        error = "cannot copy the default data from " + from.string() + " to " + to.string() +
                ": " + ec.message();
        return false;
    }
    return true;
}

// A small file's bytes; empty when it cannot be read.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stylesheets are the program's own: a newer program brings pages that
// an older stylesheet cannot show (players, bylines, dates). Each one of the
// default data replaces the per-user folder's copy when they differ, by a
// rename, so a page never meets half a stylesheet. A link there is the
// user's and stays; a folder that cannot be written keeps the old ones.
void RefreshStylesheets(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".xsl") continue;
        const fs::path target = to / it->path().lexically_relative(from);
        std::error_code statError;
        // symlink_status looks at the entry itself; following it would make a link to a file look
        // like a regular file, and the link would be replaced. A target that does not exist passes
        // the next two tests and is copied in, provided its parent folder is there.
        const fs::file_status status = fs::symlink_status(target, statError);
        if (fs::is_symlink(status) || !fs::is_directory(target.parent_path(), statError)) continue;
        if (fs::is_regular_file(status) && ReadWhole(target) == ReadWhole(it->path())) continue;
        // The temporary file sits beside its target, so the rename stays within one folder.
        const fs::path temporary = target.string() + ".new";
        std::error_code copyError;
        if (fs::copy_file(it->path(), temporary, fs::copy_options::overwrite_existing, copyError)) {
            fs::rename(temporary, target, copyError);
        }
        // copyError holds the failure of either the copy or the rename, so a leftover temporary
        // file is removed in both cases.
        if (copyError) fs::remove(temporary, statError);
    }
}

}  // namespace

std::string ExecutableDirectory() {
    std::error_code ec;
    // The kernel's link names the running binary whatever argv[0] or the working directory is. On
    // failure the result is empty, which ChooseDataDirectory takes as no portable folder.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string DefaultDataSource(const std::string& executableDir) {
    const fs::path exeDir(executableDir);
    const fs::path candidates[] = {
        exeDir / "../share/vantiro/default",
        fs::path(VANTIRO_DEFAULT_DATA_DIR),
        fs::path(VANTIRO_SOURCE_DATA_DIR),
    };
    // The first candidate with an index.xml wins, so the order of the list is the precedence.
    // Canonicalising removes the "..": an executable in /opt/v/bin leads to
    // /opt/v/share/vantiro/default.
    for (const fs::path& c : candidates) {
        if (HoldsIndex(c)) return fs::weakly_canonical(c).string();
    }
    return {};
}

DataDirectoryChoice ChooseDataDirectory(const std::string& dataDirOption,
                                        const std::string& executableDir) {
    std::error_code ec;
    if (!dataDirOption.empty()) {
        // A relative option is resolved against the working directory, so this has to happen
        // before SetUpDataDirectory changes it.
        const fs::path dir = fs::absolute(dataDirOption, ec);
        if (ec || !fs::is_directory(dir, ec)) {
            return {false, {}, "the data folder does not exist: " + dataDirOption};
        }
        return {true, fs::weakly_canonical(dir).string(), {}};
    }
    if (!executableDir.empty() && HoldsIndex(executableDir)) {
        return {true, executableDir, {}};
    }
    const std::string perUser = PerUserDirectory();
    if (perUser.empty()) return {false, {}, "no home folder to keep the data in"};
    if (!HoldsIndex(perUser)) {
        const std::string source = DefaultDataSource(executableDir);
        if (source.empty()) {
            return {false, {}, "the default data was not found, so " + perUser +
                                   " cannot be set up"};
        }
        std::string error;
        if (!Seed(source, perUser, error)) return {false, {}, error};
    } else if (const std::string source = DefaultDataSource(executableDir); !source.empty()) {
        // Reached only when the folder already holds index.xml. Without default data to compare
        // against, the start goes on with the stylesheets that are there.
        RefreshStylesheets(source, perUser);
    }
    return {true, perUser, {}};
}

bool SetUpDataDirectory(const std::string& dataDirOption) {
    const DataDirectoryChoice choice = ChooseDataDirectory(dataDirOption, ExecutableDirectory());
    if (!choice.ok) {
        std::fprintf(stderr, "vantiro: %s\n", choice.error.c_str());
        return false;
    }
    if (::chdir(choice.path.c_str()) != 0) {
        std::fprintf(stderr, "vantiro: cannot enter the data folder %s\n", choice.path.c_str());
        return false;
    }
    // Set only after chdir has succeeded, so the program directory and the working directory name
    // the same folder.
    treedoc::SetProgramDirectory(choice.path);
    return true;
}

}  // namespace app
