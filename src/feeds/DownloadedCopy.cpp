#include "feeds/DownloadedCopy.h"

#include <fcntl.h>
#include <libxml/xmlreader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

#include "treedoc/DomFiles.h"
#include "treedoc/ProgramDirectory.h"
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

// The data folder, as the paths judged against it are: normal, and without
// a trailing separator.
std::filesystem::path DataFolder() {
    std::filesystem::path folder =
        std::filesystem::path(treedoc::ProgramDirectory()).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    return folder;
}

// Whether the normal `path` lies within `folder` (not the folder itself).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path relative = path.lexically_relative(folder);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// Whether the normal `path` names a file right in the data folder's rss/ or
// url/, the folders that hold nothing but downloaded copies.
bool IsInCopyFolder(const std::filesystem::path& path) {
    const std::filesystem::path data = DataFolder();
    const std::filesystem::path parent = path.parent_path();
    return path.has_filename() && (parent == data / "rss" || parent == data / "url");
}

// Whether the whole file parses as XML. A document type declaration ends the
// look: our copies never have one, so the file is someone's own, and its
// entities are not expanded here.
bool IsWellFormed(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    bool wellFormed = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::unique_ptr<xmlTextReader, ReaderDeleter> reader(xmlReaderForFd(
            fd, nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        if (reader) {
            int read;
            while ((read = xmlTextReaderRead(reader.get())) == 1 &&
                   xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_DOCUMENT_TYPE) {
            }
            wellFormed = read >= 0;
        }
    }
    ::close(fd);
    return wellFormed;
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

bool IsOwnToReplace(const CopyState& state) {
    if (state.outsideDataFolder) return false;
    switch (state.kind) {
        case CopyState::Kind::Absent:
        case CopyState::Kind::Leftover:
        case CopyState::Kind::Ours:
            return true;
        default:
            return false;
    }
}

CopyState InspectCopy(const std::string& localFile, const std::string& source) {
    CopyState state;
    const dom::LocalPath local = dom::LocalPathFromLocation(localFile);
    if (!local.ok) return state;
    // Judged and written as one normal path: "rss/../../x" is not in rss/.
    const std::filesystem::path path = std::filesystem::path(local.path).lexically_normal();
    state.path = path.string();
    state.outsideDataFolder = !IsInside(path, DataFolder());
    struct stat st {};
    if (::lstat(state.path.c_str(), &st) != 0) return state;
    if (S_ISLNK(st.st_mode)) {
        state.kind = CopyState::Kind::Link;
        return state;
    }
    state.kind = CopyState::Kind::NotACopy;
    if (!S_ISREG(st.st_mode)) return state;
    if (dom::IsTemporarySaveName(path.filename().string())) {
        state.kind = CopyState::Kind::Leftover;
        return state;
    }
    const bool whole = dom::LooksLikeWholeDocument(state.path);
    const bool hasRoot = ReadRoot(ReadHead(state.path), state);
    if (hasRoot && !source.empty() && state.baseUrl == source) {
        state.kind = CopyState::Kind::Ours;
        // A copy cut short is fetched whole again, not confirmed by a 304.
        if (!whole) state.validators = {};
        return state;
    }
    state.validators = {};
    // Our copy folders hold only copies, and a copy torn by a power cut is
    // fetched again; anywhere else a broken file may be someone's draft.
    if (IsInCopyFolder(path) && (!whole || !IsWellFormed(state.path))) {
        state.kind = CopyState::Kind::Leftover;
    } else if (hasRoot && !state.baseUrl.empty()) {
        state.kind = CopyState::Kind::Other;
    }
    return state;
}

namespace {

// How much text a copy gathers before it is written: few, large writes.
constexpr size_t kCopyBlockBytes = 1u << 20;

// Makes the missing folder of `path` that `folder` allows; the options every
// copy is saved with.
dom::SaveOptions PrepareCopyPath(const std::string& path, CopyFolder folder) {
    // A fresh data folder may not have its rss/ or url/ folder yet. A copy
    // path from a document makes no other folder, least of all outside the
    // data folder; a typed path may make its last one, never its parents.
    const std::filesystem::path file = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path parent = file.parent_path();
    const bool mayMake = folder == CopyFolder::LastOfTypedPath || IsInCopyFolder(file);
    std::error_code ignored;
    if (mayMake && !parent.empty() && !std::filesystem::exists(parent, ignored)) {
        std::filesystem::create_directory(parent, ignored);
    }
    dom::SaveOptions options;
    options.durable = false;
    options.refuseLinks = true;
    return options;
}

}  // namespace

void SaveCopy(const std::string& path, const std::string& text, CopyFolder folder) {
    dom::WriteFileAtomically(path, text, PrepareCopyPath(path, folder));
}

CopyWriter::CopyWriter(const std::string& path, CopyFolder folder)
    : m_file(path, PrepareCopyPath(path, folder)) {
    m_text.reserve(kCopyBlockBytes + kCopyBlockBytes / 4);
}

void CopyWriter::HandOn() {
    m_file.Write(m_text);
    m_text.clear();
    m_handedOn = true;
}

void CopyWriter::EntryDone() {
    if (m_text.size() >= kCopyBlockBytes) HandOn();
}

void CopyWriter::Restart() {
    m_text.clear();
    m_file.Restart();
    m_handedOn = false;
}

void CopyWriter::ReplaceStart(size_t oldBytes, std::string_view start) {
    if (!m_handedOn) {
        m_text.replace(0, oldBytes, start);
        return;
    }
    HandOn();
    m_file.ReplaceStart(oldBytes, start);
}

void CopyWriter::Commit() {
    HandOn();
    m_file.Commit();
}

bool RenewCopy(const std::string& path) {
    // AT_SYMLINK_NOFOLLOW: a link put there since the check is not followed.
    return ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace feeds
