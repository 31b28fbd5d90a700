#pragma once
// The file side of the DOM service: turning a location into a local path,
// reading a document's bytes safely, and replacing a file atomically.

#include <cstddef>
#include <string>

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

// Writes `content` to a new file beside `path`, flushes it to disk (unless
// told not to), gives it the old file's permissions, and renames it over
// `path`. A failure leaves the old file as it was and throws DomError.
// Refuses a file that is not writable. A symbolic link is written through
// (the link stays a link) unless options.refuseLinks. Before the first save
// into a folder, stale temporary files of earlier runs are removed there.
void WriteFileAtomically(const std::string& path, const std::string& content,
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
