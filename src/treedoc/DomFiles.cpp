#include "treedoc/DomFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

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

namespace {

const char kTempMarker[] = ".tmp-";

// When the process `pid` started, in seconds since the epoch; 0 when no such
// process runs. Read from /proc: field 22 of its stat, in clock ticks after
// boot, plus the boot time.
time_t ProcessStartTime(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The command name may hold spaces and parentheses; fields follow the last ")".
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) startTicks = std::strtoull(field.c_str(), nullptr, 10);
    }
    static const time_t bootTime = [] {
        std::ifstream procStat("/proc/stat");
        std::string key;
        long long value = 0;
        while (procStat >> key) {
            if (key == "btime" && procStat >> value) return static_cast<time_t>(value);
        }
        return time_t(0);
    }();
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (bootTime == 0 || ticks <= 0) return 0;
    return bootTime + static_cast<time_t>(startTicks / static_cast<unsigned long long>(ticks));
}

bool IsStale(const std::string& path, long pid) {
    if (pid == static_cast<long>(::getpid())) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const time_t started = ProcessStartTime(pid);
    if (started == 0) return true;
    // The start time is known to the second; a file written in the second the
    // process started is its own.
    return started > st.st_mtime + 1;
}

// Each folder is swept before this process first saves into it; later
// temporary files there are this process's own or a live one's.
void SweepOnce(const std::string& dir) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(dir).second) return;
    }
    RemoveStaleTemporaryFiles(dir);
}

}  // namespace

bool IsTemporarySaveName(const std::string& name, long* pid) {
    if (name.size() < 2 || name[0] != '.') return false;
    const size_t marker = name.rfind(kTempMarker);
    if (marker == std::string::npos || marker < 1) return false;
    const std::string tail = name.substr(marker + std::strlen(kTempMarker));
    const size_t dash = tail.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= tail.size()) return false;
    auto allDigits = [](const std::string& text) {
        return !text.empty() && text.size() <= 19 &&
               std::all_of(text.begin(), text.end(),
                           [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    const std::string pidText = tail.substr(0, dash);
    if (!allDigits(pidText) || !allDigits(tail.substr(dash + 1))) return false;
    if (pid) *pid = std::strtol(pidText.c_str(), nullptr, 10);
    return true;
}

int RemoveStaleTemporaryFiles(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    if (ec) return 0;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        long pid = 0;
        const std::string name = it->path().filename().string();
        if (!IsTemporarySaveName(name, &pid)) continue;
        const std::string path = it->path().string();
        if (IsStale(path, pid) && ::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

bool LooksLikeWholeDocument(const std::string& path) {
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) return false;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    // A document ends with its root's end tag; at most a little layout after it.
    char tail[4096];
    const off_t size = st.st_size;
    const off_t from = size > static_cast<off_t>(sizeof tail) ? size - static_cast<off_t>(sizeof tail) : 0;
    const ssize_t n = ::pread(file.fd, tail, static_cast<size_t>(size - from), from);
    if (n <= 0) return false;
    for (ssize_t i = n - 1; i >= 0; --i) {
        const char c = tail[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') continue;
        return c == '>';
    }
    return false;
}

namespace {

std::string FolderOf(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

// A name beside `path` for a new file, unique within this process.
std::string TemporaryNameBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::string name = std::filesystem::path(path).filename().string();
    return FolderOf(path) + "/." + name + kTempMarker + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
}

int CreateNewFile(const std::string& temp) {
    // The new file gets the umask's mode, like any file the user creates, or
    // the old file's mode at the commit.
    // Readable too: ReplaceStart copies from it.
    return ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Writes all of `text` at the descriptor's offset; 0, or the errno.
int WriteAll(int fd, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Appends what `from` holds after `offset` to `to`; 0, or the errno.
int CopyTail(int from, off_t offset, int to) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, size_t(1) << 30, 0);
        if (n == 0) return 0;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return errno;
        break;  // not between these files: copied by hand below
    }
    std::string chunk(1u << 20, '\0');
    for (;;) {
        const ssize_t n = ::pread(from, chunk.data(), chunk.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int err = WriteAll(to, std::string_view(chunk.data(), static_cast<size_t>(n))))
            return err;
        offset += n;
    }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& requestedPath, const SaveOptions& options)
    : m_path(requestedPath), m_options(options) {
    struct stat st {};
    bool exists = ::lstat(m_path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (options.refuseLinks) throw DomError("a symbolic link stands at " + m_path);
        // Write through the link so that it stays a link.
        char* real = ::realpath(m_path.c_str(), nullptr);
        if (real) {
            m_path = real;
            std::free(real);
        }
        exists = ::stat(m_path.c_str(), &st) == 0;
    }
    if (exists && !S_ISREG(st.st_mode)) throw DomError("not a regular file: " + m_path);
    if (exists && ::access(m_path.c_str(), W_OK) != 0) {
        throw DomError(Reason(errno) + ": " + m_path);
    }
    SweepOnce(FolderOf(m_path));
    m_temp = TemporaryNameBeside(m_path);
    m_fd = CreateNewFile(m_temp);
    if (m_fd < 0) throw DomError(Reason(errno) + ": " + m_path);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temp.c_str());
}

void AtomicFileWriter::Fail(int err) {
    Discard();
    throw DomError(Reason(err) + ": " + m_path);
}

void AtomicFileWriter::Write(std::string_view text) {
    if (m_error || m_fd < 0 || text.empty()) return;
    m_error = WriteAll(m_fd, text);
    if (!m_error) m_size += text.size();
}

void AtomicFileWriter::Restart() {
    if (m_fd < 0) return;
    m_error = 0;
    m_size = 0;
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) m_error = errno;
}

void AtomicFileWriter::ReplaceStart(size_t oldBytes, std::string_view start) {
    if (m_error || m_fd < 0) return;
    if (oldBytes > m_size) {
        m_error = EINVAL;
        return;
    }
    if (start.size() == oldBytes) {
        size_t done = 0;
        while (done < start.size()) {
            const ssize_t n =
                ::pwrite(m_fd, start.data() + done, start.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_error = n < 0 ? errno : ENOSPC;
                return;
            }
            done += static_cast<size_t>(n);
        }
        return;
    }
    // A start of another length moves everything after it: the rest is
    // copied behind it into a second new file, which takes the first's place.
    const std::string temp = TemporaryNameBeside(m_path);
    const int fd = CreateNewFile(temp);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    int err = WriteAll(fd, start);
    if (!err) err = CopyTail(m_fd, static_cast<off_t>(oldBytes), fd);
    if (err) {
        ::close(fd);
        ::unlink(temp.c_str());
        m_error = err;
        return;
    }
    Discard();
    m_fd = fd;
    m_temp = temp;
    m_size = m_size - oldBytes + start.size();
}

void AtomicFileWriter::Commit() {
    if (m_fd < 0) throw DomError("the new file is gone: " + m_path);
    if (m_error) Fail(m_error);
    // The check at the start may be long past (a download converted in
    // between): a link put there since is still refused.
    struct stat st {};
    const bool exists = ::lstat(m_path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode) && m_options.refuseLinks) {
        Discard();
        throw DomError("a symbolic link stands at " + m_path);
    }
    if (exists && S_ISREG(st.st_mode)) {
        if (::fchmod(m_fd, st.st_mode & 07777) != 0) Fail(errno);
        // Only possible as root; keeps a file's owner when root saves it.
        if (::geteuid() == 0) (void)!::fchown(m_fd, st.st_uid, st.st_gid);
    }
    // A full disk may only show when the data is flushed.
    if (m_options.durable && ::fsync(m_fd) != 0) Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        throw DomError(Reason(err) + ": " + m_path);
    }
    // rename() replaces whatever stands at the path, a link put there since
    // the check included, and never writes through it.
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        throw DomError(Reason(err) + ": " + m_path);
    }
}

void WriteFileAtomically(const std::string& path, std::string_view content,
                         const SaveOptions& options) {
    AtomicFileWriter writer(path, options);
    writer.Write(content);
    writer.Commit();
}

}  // namespace dom
