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

// Writes `content` to a new file beside `path`, flushes it to disk, gives it
// the old file's permissions, and renames it over `path`. A failure leaves
// the old file as it was and throws DomError. Refuses a file that is not
// writable. A symbolic link is written through (the link stays a link).
void WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace dom
