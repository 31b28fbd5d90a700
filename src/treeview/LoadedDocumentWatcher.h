#pragma once
// The tree documents the window has loaded, seen as files: which item shows
// each, what its file held when the window read or last wrote it, and what
// the window owes a file (changes made in memory and not written yet). It
// watches those files and their folders and tells when another program has
// changed one; it writes the window's own version, beside the file when the
// file must stay. It knows files and documents, not tree items: the view
// decides what a change means for its branches.

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "treedoc/Dom.h"

namespace treeview {

// What a file holds: whether it is there, and a hash of its bytes. Sizes and
// times alone miss a rewrite in place within the file system's clock tick.
struct FileSignature {
    bool exists = false;
    QByteArray hash;
    bool operator==(const FileSignature&) const = default;
};

class LoadedDocumentWatcher : public QObject {
    Q_OBJECT

public:
    // The holder of the documents shown at the top level (index.xml).
    static constexpr uint64_t kTopLevel = 0;
    // A change the window made in memory that it can make again on what the
    // file holds now (the headline summaries, which come from the copies).
    using Reapply = std::function<void(const dom::Document&)>;

    explicit LoadedDocumentWatcher(QObject* parent = nullptr);

    // The one spelling of a local document's file (its canonical absolute
    // path); empty for a web location.
    static std::string FileOf(const std::string& location);
    static FileSignature Read(const std::string& file);
    static FileSignature Of(const std::string& bytes);

    // `doc`, read from `file` when the file held `read`, shows its items under
    // the item with serial `holder`. Replaces what that holder showed.
    void Track(uint64_t holder, const std::string& file, const dom::Document& doc,
               const FileSignature& read);
    // The holder's item has gone.
    void ForgetHolder(uint64_t holder);

    struct Loaded {
        std::string file;
        dom::Document doc;
        FileSignature read;  // what the file held when `doc` was read or written
        // A change of `doc` that could not be written (its save failed).
        bool unsavedEdit = false;
    };
    const Loaded* FindHolder(uint64_t holder) const;
    // The holders of the documents read from `file`.
    std::vector<uint64_t> HoldersOf(const std::string& file) const;
    std::vector<uint64_t> HoldersWithUnsavedEdits() const;

    // Whether the file of `doc` holds something else than `doc` was read
    // from or last wrote. False for a document not tracked here.
    bool ChangedOnDisk(const dom::Document& doc) const;
    bool HasUnsavedChanges(const dom::Document& doc) const;
    bool HasUnsavedEdit(const dom::Document& doc) const;
    void MarkUnsavedEdit(const dom::Document& doc, bool unsaved = true);

    // What the window owes `file` until it next writes it.
    void Owe(const std::string& file, Reapply change);
    bool Owes(const std::string& file) const;
    // Makes the owed changes again on `doc`, a newer copy of `file`.
    void ReapplyOwed(const std::string& file, const dom::Document& doc) const;

    // Writes `doc` to its own file; the file then holds what the window
    // wrote, and nothing is owed to it. Throws dom::DomError.
    void Write(const dom::Document& doc);
    // `doc` was written to its file by someone else's save call (a move).
    void Wrote(const dom::Document& doc);
    // Writes `doc` beside its file as "NAME (未保存的更改).xml" (with a number
    // when that name is taken), never over anything; returns that path.
    // Throws dom::DomError.
    static std::string WriteBeside(const dom::Document& doc);

signals:
    // Another program changed `file` (a moment after its folder or the file
    // changed, so one save is one notice).
    void changedOnDisk(const QString& file);
    // The watched files were looked at after a change; for tests.
    void checked();

private:
    void Watch(const std::string& file);
    void Unwatch(const std::string& file);
    void OnPathChanged(const QString& path, bool isFolder);
    void CheckPending();

    std::map<uint64_t, Loaded> m_loaded;
    std::map<std::string, std::vector<Reapply>> m_owed;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    std::set<std::string> m_pending;
};

}  // namespace treeview
