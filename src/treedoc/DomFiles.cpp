#include "treedoc/DomFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "treedoc/Locations.h"

namespace dom {

namespace {

std::string Reason(int err) { return std::strerror(err); }

bool HasOtherScheme(const std::string& location) {
    // "ftp:", "gopher:", "data:" ... but not a bare drive-letter-like "C:".
    const size_t colon = location.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = location[i];
        const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' ||
                        c == '.';
        if (!ok || (i == 0 && !std::isalpha(static_cast<unsigned char>(c)))) return false;
    }
    return true;
}

// Closes a descriptor on every path out of a function.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

LocalPath LocalPathFromLocation(const std::string& location) {
    if (location.empty()) return {false, {}, "no file name given"};
    if (treedoc::IsFileUrl(location)) {
        std::string path = treedoc::PathOfFileUrl(location);
        if (path.empty()) return {false, {}, "not a local file URL: " + location};
        return {true, path, {}};
    }
    if (HasOtherScheme(location)) return {false, {}, "not a local file: " + location};
    if (location[0] == '/') return {true, location, {}};
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(location, ec);
    if (ec) return {false, {}, "cannot make the path absolute: " + location};
    return {true, abs.string(), {}};
}

bool ReadDocumentFile(const std::string& path, size_t maxBytes, std::string& bytes,
                      ParseError& error) {
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) {
        const int err = errno;
        const uint32_t code = err == ENOENT || err == ENOTDIR ? kLoadErrorNotFound
                                                             : kLoadErrorUnreadable;
        error = {code, 0, 0, Reason(err) + ": " + path};
        return false;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = {kLoadErrorUnreadable, 0, 0, "not a regular file: " + path};
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = {kLoadErrorTooLarge, 0, 0,
                 "the file is larger than " + std::to_string(maxBytes) + " bytes: " + path};
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = {kLoadErrorUnreadable, 0, 0, Reason(errno) + ": " + path};
            return false;
        }
        if (n == 0) break;  // the file shrank while we read it
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

void WriteFileAtomically(const std::string& requestedPath, const std::string& content) {
    std::string path = requestedPath;
    struct stat st {};
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // Write through the link so that it stays a link.
        char* real = ::realpath(path.c_str(), nullptr);
        if (real) {
            path = real;
            std::free(real);
        }
        exists = ::stat(path.c_str(), &st) == 0;
    }
    if (exists && !S_ISREG(st.st_mode)) throw DomError("not a regular file: " + path);
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        throw DomError(Reason(errno) + ": " + path);
    }

    static std::atomic<unsigned> counter{0};
    const std::string dir = std::filesystem::path(path).parent_path().string();
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string temp = (dir.empty() ? std::string(".") : dir) + "/." + name + ".tmp-" +
                             std::to_string(::getpid()) + "-" + std::to_string(counter++);

    Fd out;
    // The new file gets the umask's mode, like any file the user creates, or
    // the old file's mode below.
    out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out.fd < 0) throw DomError(Reason(errno) + ": " + path);

    auto fail = [&](int err) {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(temp.c_str());
        throw DomError(Reason(err) + ": " + path);
    };

    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(out.fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    if (exists) {
        if (::fchmod(out.fd, st.st_mode & 07777) != 0) fail(errno);
        // Only possible as root; keeps a file's owner when root saves it.
        if (::geteuid() == 0) (void)!::fchown(out.fd, st.st_uid, st.st_gid);
    }
    // A full disk may only show when the data is flushed.
    if (::fsync(out.fd) != 0) fail(errno);
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw DomError(Reason(err) + ": " + path);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw DomError(Reason(err) + ": " + path);
    }
}

}  // namespace dom
