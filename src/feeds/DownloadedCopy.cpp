#include "feeds/DownloadedCopy.h"

#include <fcntl.h>
#include <libxml/xmlreader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <memory>
#include <system_error>

#include "treedoc/DomFiles.h"
#include "treedoc/TreeFormat.h"
#include "treedoc/XmlString.h"

namespace feeds {

namespace {

// Our copies start with the declaration, the stylesheet instruction and the
// root's start tag; this is far more than they take.
constexpr size_t kHeadBytes = 64 * 1024;

std::string ReadHead(const std::string& path) {
    std::string head;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return head;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.resize(kHeadBytes);
        ssize_t n;
        do {
            n = ::pread(fd, head.data(), head.size(), 0);
        } while (n < 0 && errno == EINTR);
        head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    ::close(fd);
    return head;
}

struct ReaderDeleter {
    void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

// The root's source and validators, read with libxml2's reader up to the
// root's start tag and no further. False when the head holds no Tree root,
// or a document type declaration (our copies have none, and its entities
// would be expanded when attributes are read).
bool ReadRoot(const std::string& head, CopyState& state) {
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(xmlReaderForMemory(
        head.data(), static_cast<int>(head.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader) return false;
    while (xmlTextReaderRead(reader.get()) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) return false;
        if (type != XML_READER_TYPE_ELEMENT) continue;
        if (dom::ToStd(xmlTextReaderConstName(reader.get())) != treedoc::kTreeElement) return false;
        auto attribute = [&reader](const char* name) {
            return dom::TakeXml(xmlTextReaderGetAttribute(reader.get(), dom::Xml(name)));
        };
        state.baseUrl = attribute(treedoc::kAttrBaseUrl);
        state.validators.etag = attribute(treedoc::kAttrETag);
        state.validators.lastModified = attribute(treedoc::kAttrLastModified);
        return true;
    }
    return false;
}

struct BusyPaths {
    std::mutex mutex;
    std::condition_variable freed;
    std::set<std::string> paths;
};

BusyPaths& Busy() {
    static BusyPaths* busy = new BusyPaths;  // workers may outlive static destructors
    return *busy;
}

}  // namespace

CopyPathLock::CopyPathLock(std::string path) : m_path(std::move(path)) {
    BusyPaths& busy = Busy();
    std::unique_lock<std::mutex> lock(busy.mutex);
    busy.freed.wait(lock, [&] { return busy.paths.count(m_path) == 0; });
    busy.paths.insert(m_path);
}

CopyPathLock::~CopyPathLock() {
    BusyPaths& busy = Busy();
    {
        std::lock_guard<std::mutex> lock(busy.mutex);
        busy.paths.erase(m_path);
    }
    busy.freed.notify_all();
}

CopyState InspectCopy(const std::string& localFile, const std::string& source) {
    CopyState state;
    const dom::LocalPath local = dom::LocalPathFromLocation(localFile);
    if (!local.ok) return state;
    state.path = local.path;
    struct stat st {};
    if (::lstat(state.path.c_str(), &st) != 0) return state;
    if (S_ISLNK(st.st_mode)) {
        state.kind = CopyState::Kind::Link;
        return state;
    }
    state.kind = CopyState::Kind::Untrusted;
    if (!dom::LooksLikeWholeDocument(state.path) || !ReadRoot(ReadHead(state.path), state) ||
        state.baseUrl.empty()) {
        state.validators = {};
        return state;
    }
    if (state.baseUrl == source) {
        state.kind = CopyState::Kind::Ours;
    } else {
        state.kind = CopyState::Kind::Other;
        state.validators = {};
    }
    return state;
}

void SaveCopy(const std::string& path, const std::string& text) {
    // A fresh data folder may not have its rss/ or url/ folder yet. Only the
    // last folder is made: a path whose parents are missing stays an error.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty() && !std::filesystem::exists(parent, ignored)) {
        std::filesystem::create_directory(parent, ignored);
    }
    dom::SaveOptions options;
    options.durable = false;
    options.refuseLinks = true;
    dom::WriteFileAtomically(path, text, options);
}

bool RenewCopy(const std::string& path) {
    // AT_SYMLINK_NOFOLLOW: a link put there since the check is not followed.
    return ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace feeds
