/*
 * Creates a uniquely named folder, resolves relative names by joining them to its path, and
 * deletes the whole tree in the destructor. Failures to create the folder or set a time throw,
 * whereas removal collects errors in an error_code so that the destructor does not throw.
 */
#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vantiro-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Undo read-only bits that a test may have set, then remove everything.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Must come before the increment, which opens this entry if it is a folder and needs its
        // read and search bits for that.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

std::string TempDir::File(const std::string& relative) const { return m_path + "/" + relative; }

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
    const std::string path = File(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string TempDir::Read(const std::string& relative) const { return ReadFile(File(relative)); }

void TempDir::SetAge(const std::string& relative, long long ageSeconds) const {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    struct timespec times[2];
    // Sets access and modification time alike: 3600 means an hour ago, -60 a minute ahead.
    times[0].tv_sec = times[1].tv_sec = now - ageSeconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    if (utimensat(AT_FDCWD, File(relative).c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot set the time of " + relative);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace testsupport
