#pragma once
// The file side of the DOM service: turning a location into a local path,
// reading a document's bytes safely, and replacing a file atomically.

#include <cstddef>
#include <string>
#include <string_view>

#include "treedoc/Dom.h"

namespace dom {

struct LocalPath {
    bool ok = false;
    std::string path;   // absolute
    std::string error;  // why the location is not a local file
};

// "file:///abs/path" -> "/abs/path"; a relative path is made absolute against
// the working directory; any other scheme is refused.
LocalPath LocalPathFromLocation(const std::string& location);

// Reads a regular file of at most maxBytes. On failure fills `error`.
bool ReadDocumentFile(const std::string& path, size_t maxBytes, std::string& bytes,
                      ParseError& error);

struct SaveOptions {
    // Flush the new file to disk before it replaces the old one. The user's
    // own documents need it; a downloaded copy can be fetched again, and
    // skipping the flush saves a disk round trip per feed. A copy torn by a
    // power cut then reads as missing (see LooksLikeWholeDocument).
    bool durable = true;
    // Refuse when a symbolic link stands at the path, rather than write
    // through it: a downloaded copy must never land outside its folder.
    bool refuseLinks = false;
};

// A new file beside `path`, written as its text comes and put in place of
// the old one only by Commit: flushed to disk (unless told not to), given the
// old file's permissions and renamed over `path`. Until then the old file
// stays as it was; a writer destroyed without a commit removes its new file.
// Refuses a file that is not writable. A symbolic link is written through
// (the link stays a link) unless options.refuseLinks. Before the first save
// into a folder, stale temporary files of earlier runs are removed there.
class AtomicFileWriter {
public:
    // Checks the path and creates the new file. Throws DomError.
    explicit AtomicFileWriter(const std::string& path, const SaveOptions& options = {});
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends to the new file. A failure (a full disk) does not throw, so a
    // writer may be fed from a C library's callbacks: it is kept, later
    // writes do nothing, and Commit throws it.
    void Write(std::string_view text);
    bool Failed() const { return m_error != 0; }
    // Empties the new file to write it again from the start; forgets a failure.
    void Restart();
    // Puts `start` in place of the first `oldBytes` written so far.
    void ReplaceStart(size_t oldBytes, std::string_view start);
    // Puts the new file in place of the old one. Throws DomError, and then
    // the old file stays and the new one is removed.
    void Commit();

private:
    [[noreturn]] void Fail(int err);
    void Discard();

    std::string m_path;  // where the file lands (a link's target when written through)
    std::string m_temp;
    SaveOptions m_options;
    int m_fd = -1;
    int m_error = 0;  // the first failed write's errno
    size_t m_size = 0;
};

// The whole of `content` written by an AtomicFileWriter and committed.
void WriteFileAtomically(const std::string& path, std::string_view content,
                         const SaveOptions& options = {});

// Whether `name` is one of the temporary files WriteFileAtomically makes
// (".<file>.tmp-<pid>-<n>"); fills the pid when it is.
bool IsTemporarySaveName(const std::string& name, long* pid = nullptr);

// Removes, in `folder`, temporary files of our own pattern whose process has
// ended: its pid runs no more, or runs a process started after the file was
// last written. Files of this process and of live ones stay. Returns how
// many were removed.
int RemoveStaleTemporaryFiles(const std::string& folder);

// A cheap look at a copy before it is trusted: not empty, and its last
// character other than white space or NUL is ">". A copy cut short or left
// as zeros by a power cut fails it; a whole document always passes.
bool LooksLikeWholeDocument(const std::string& path);

}  // namespace dom
