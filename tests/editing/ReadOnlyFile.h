#pragma once
// Makes a file read-only for the length of a test, for root as well: file
// modes do not bind root, the immutable attribute does (on file systems that
// support it). Restores the file on the way out so the folder can be removed.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace editingtest {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : m_path(std::move(path)) {
        m_made = ::chmod(m_path.c_str(), 0444) == 0;
        if (m_made && ::geteuid() == 0) m_made = m_immutable = SetImmutable(true);
    }
    ~ReadOnlyFile() {
        if (m_immutable) SetImmutable(false);
        ::chmod(m_path.c_str(), 0644);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when this machine cannot make the file read-only for us.
    bool Made() const { return m_made; }

private:
    bool SetImmutable(bool on) const {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::string m_path;
    bool m_made = false;
    bool m_immutable = false;
};

}  // namespace editingtest
