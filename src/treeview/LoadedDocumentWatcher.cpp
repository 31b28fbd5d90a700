/*
 * Ties each holder's document to a file and to the hash of the bytes that file held when it was
 * read or last written. File system notices collect in m_pending and restart the settle timer;
 * when it runs out, the files are hashed again and those that differ are announced. Our own saves
 * raise notices too, but Write and Wrote record the new hash first, so these compare equal.
 * Changes owed to a file are kept apart from the holders, by path, and outlive a replaced
 * document. Paths are compared as plain strings, so callers must pass the spelling FileOf gives.
 */
#include "treeview/LoadedDocumentWatcher.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "treedoc/DomFiles.h"

namespace treeview {

namespace {

// A save or an editor's write shows as several changes in a row (a temporary
// file, a rename, the old file going); they are looked at once, together.
constexpr int kSettleMs = 50;

std::string FolderOf(const std::string& file) {
    return std::filesystem::path(file).parent_path().string();
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as there and
// WriteBeside passes over its name.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

LoadedDocumentWatcher::LoadedDocumentWatcher(QObject* parent) : QObject(parent) {
    // Each start() begins the wait again, so the check runs 50 ms after the last notice of a
    // burst, not after the first.
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &LoadedDocumentWatcher::CheckPending);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { OnPathChanged(path, false); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& path) { OnPathChanged(path, true); });
}

std::string LoadedDocumentWatcher::FileOf(const std::string& location) {
    const dom::LocalPath local = dom::LocalPathFromLocation(location);
    if (!local.ok) return {};
    std::error_code ec;
    // Resolves links in the part of the path that exists and accepts a file that is not there yet.
    // On an error the path is used as it came.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(local.path, ec);
    return ec ? local.path : canonical.string();
}

// A file that is missing, is no regular file or cannot be read gives the default signature, so
// these cases compare equal to one another and differ from any file that was read.
FileSignature LoadedDocumentWatcher::Read(const std::string& file) {
    FileSignature signature;
    QFile in(QString::fromStdString(file));
    if (!QFileInfo(in).isFile() || !in.open(QIODevice::ReadOnly)) return signature;
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    if (!hash.addData(&in)) return signature;
    signature.exists = true;
    signature.hash = hash.result();
    return signature;
}

// Must use the same hash as Read, since the two results are compared with each other.
FileSignature LoadedDocumentWatcher::Of(const std::string& bytes) {
    return {true, QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                           QCryptographicHash::Blake2b_256)};
}

// ------------------------------------------------------------ documents

void LoadedDocumentWatcher::Track(uint64_t holder, const std::string& file,
                                  const dom::Document& doc, const FileSignature& read) {
    // The watch stays on while the holder's document is replaced by a newer copy.
    const auto it = m_loaded.find(holder);
    if (it != m_loaded.end() && it->second.file != file) ForgetHolder(holder);
    // A fresh copy starts without an unsaved edit; what is owed to the file stays in m_owed until
    // a write.
    m_loaded[holder] = Loaded{file, doc, read, false};
    Watch(file);
}

void LoadedDocumentWatcher::ForgetHolder(uint64_t holder) {
    const auto it = m_loaded.find(holder);
    if (it == m_loaded.end()) return;
    // Copied, because the entry that holds the string is erased next. The erase comes before
    // HoldersOf, so the watch ends only when no other holder shows the file.
    const std::string file = it->second.file;
    m_loaded.erase(it);
    if (HoldersOf(file).empty()) Unwatch(file);
}

// The pointer holds until this holder is forgotten; tracking it again on the same file changes
// what it points to.
const LoadedDocumentWatcher::Loaded* LoadedDocumentWatcher::FindHolder(uint64_t holder) const {
    const auto it = m_loaded.find(holder);
    return it == m_loaded.end() ? nullptr : &it->second;
}

std::vector<uint64_t> LoadedDocumentWatcher::HoldersWithUnsavedEdits() const {
    std::vector<uint64_t> holders;
    for (const auto& [holder, loaded] : m_loaded) {
        if (loaded.unsavedEdit) holders.push_back(holder);
    }
    return holders;
}

std::vector<uint64_t> LoadedDocumentWatcher::HoldersOf(const std::string& file) const {
    std::vector<uint64_t> holders;
    for (const auto& [holder, loaded] : m_loaded) {
        if (loaded.file == file) holders.push_back(holder);
    }
    return holders;
}

// Hashes the file at the time of the call instead of waiting for a notice. A file that has been
// removed since counts as changed.
bool LoadedDocumentWatcher::ChangedOnDisk(const dom::Document& doc) const {
    for (const auto& [holder, loaded] : m_loaded) {
        if (loaded.doc == doc) return Read(loaded.file) != loaded.read;
    }
    return false;
}

bool LoadedDocumentWatcher::HasUnsavedEdit(const dom::Document& doc) const {
    for (const auto& [holder, loaded] : m_loaded) {
        if (loaded.doc == doc && loaded.unsavedEdit) return true;
    }
    return false;
}

bool LoadedDocumentWatcher::HasUnsavedChanges(const dom::Document& doc) const {
    // What is owed is looked up by the document's URL, so it counts even when no holder tracks the
    // document.
    return HasUnsavedEdit(doc) || (doc && Owes(FileOf(doc.Url())));
}

void LoadedDocumentWatcher::MarkUnsavedEdit(const dom::Document& doc, bool unsaved) {
    for (auto& [holder, loaded] : m_loaded) {
        if (loaded.doc == doc) loaded.unsavedEdit = unsaved;
    }
}

void LoadedDocumentWatcher::Owe(const std::string& file, Reapply change) {
    // FileOf gives an empty name for a web location; nothing is kept for that. The others are
    // appended, and ReapplyOwed runs them in this order.
    if (!file.empty()) m_owed[file].push_back(std::move(change));
}

bool LoadedDocumentWatcher::Owes(const std::string& file) const {
    const auto it = m_owed.find(file);
    return it != m_owed.end() && !it->second.empty();
}

// Leaves the list as it is: if saving the newer copy fails, the same changes can be made again on
// the next one.
void LoadedDocumentWatcher::ReapplyOwed(const std::string& file, const dom::Document& doc) const {
    const auto it = m_owed.find(file);
    if (it == m_owed.end()) return;
    for (const Reapply& change : it->second) change(doc);
}

// ------------------------------------------------------------ writing

void LoadedDocumentWatcher::Write(const dom::Document& doc) {
    const std::string url = doc.Url();
    const dom::LocalPath local = dom::LocalPathFromLocation(url);
    if (!local.ok) {
        doc.Save(url);  // refuses a web location with its own reason
        return;
    }
    // What Document::Save does, keeping the bytes: the file's new signature is
    // what was written, not what a second read would find (another program
    // may write in between).
    const std::string bytes = doc.Serialize();
    // If this throws, the records below stay untouched: the edit is still marked unsaved and the
    // changes are still owed.
    dom::WriteFileAtomically(local.path, bytes);
    const std::string file = FileOf(url);
    m_owed.erase(file);
    const FileSignature written = Of(bytes);
    for (auto& [holder, loaded] : m_loaded) {
        // A holder showing another copy of the same file keeps its old signature, so the next
        // check reports the file if the bytes differ.
        if (loaded.doc == doc) {
            loaded.read = written;
            loaded.unsavedEdit = false;
        }
    }
}

// Call it before the document changes again: the signature comes from the document as it is now,
// not from the file.
void LoadedDocumentWatcher::Wrote(const dom::Document& doc) {
    for (auto& [holder, loaded] : m_loaded) {
        if (loaded.doc == doc) {
            // Save writes exactly what Serialize gives.
            loaded.read = Of(doc.Serialize());
            loaded.unsavedEdit = false;
            m_owed.erase(loaded.file);
        }
    }
}

std::string LoadedDocumentWatcher::WriteBeside(const dom::Document& doc) {
    const dom::LocalPath local = dom::LocalPathFromLocation(doc.Url());
    if (!local.ok) throw dom::DomError(local.error);
    const std::filesystem::path path(local.path);
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    std::string beside;
    // For a.xml, n = 1 tries "a (未保存的更改).xml" and n = 2 tries "a (未保存的更改 2).xml", until a name is
    // free.
    for (int n = 1;; ++n) {
        std::string name = stem;
        name += " (未保存的更改";
        if (n > 1) name += " " + std::to_string(n);
        name += ")";
        name += extension;
        beside = (path.parent_path() / name).string();
        if (!Exists(beside)) break;
    }
    // The document's own record is not touched, as its own file still lacks the edit.
    dom::WriteFileAtomically(beside, doc.Serialize());
    return beside;
}

// ------------------------------------------------------------ watching

void LoadedDocumentWatcher::Watch(const std::string& file) {
    const QString folder = QString::fromStdString(FolderOf(file));
    // The folder too: a file replaced by a rename (our own saves, most
    // editors) is a new file, which the watch on the old one never sees.
    if (!m_watcher.directories().contains(folder) && Exists(folder.toStdString())) {
        m_watcher.addPath(folder);
    }
    const QString path = QString::fromStdString(file);
    // A missing file cannot be watched; the folder's watch tells when it comes back, and
    // CheckPending then calls here again.
    if (!m_watcher.files().contains(path) && Exists(file)) m_watcher.addPath(path);
}

void LoadedDocumentWatcher::Unwatch(const std::string& file) {
    m_watcher.removePath(QString::fromStdString(file));
    const std::string folder = FolderOf(file);
    // ForgetHolder has already erased the holder, so a match here is another document that still
    // needs the folder's watch.
    for (const auto& [holder, loaded] : m_loaded) {
        if (FolderOf(loaded.file) == folder) return;
    }
    m_watcher.removePath(QString::fromStdString(folder));
}

void LoadedDocumentWatcher::OnPathChanged(const QString& path, bool isFolder) {
    const std::string changed = path.toStdString();
    // The slash keeps a change of /a/b from matching /a/bc/x.xml, while /a/b/c/x.xml still
    // matches.
    const std::string below = changed + "/";
    for (const auto& [holder, loaded] : m_loaded) {
        // A folder's change may be a subfolder made again, with the files
        // whose watches went when it was removed.
        if (isFolder ? loaded.file.compare(0, below.size(), below) == 0 : loaded.file == changed) {
            m_pending.insert(loaded.file);
        }
    }
    if (!m_pending.empty()) m_settle.start();
}

void LoadedDocumentWatcher::CheckPending() {
    const std::set<std::string> pending = std::move(m_pending);
    // A moved-from set has no promised content, so it is emptied for the notices that come next.
    m_pending.clear();
    std::vector<QString> changed;
    for (const std::string& file : pending) {
        // Its last holder may have been forgotten during the wait.
        if (HoldersOf(file).empty()) continue;
        // The watch went with the file it was on when that was replaced.
        Watch(file);
        // Read once the watch is back on, so a later write raises a notice of its own.
        const FileSignature now = Read(file);
        for (const auto& [holder, loaded] : m_loaded) {
            // One differing holder is enough to report the file once. The recorded signature
            // stays, so a file that still differs is reported again at its next check.
            if (loaded.file == file && loaded.read != now) {
                changed.push_back(QString::fromStdString(file));
                break;
            }
        }
    }
    // After the loop: a receiver may track and forget documents.
    for (const QString& file : changed) emit changedOnDisk(file);
    emit checked();
}

}  // namespace treeview
