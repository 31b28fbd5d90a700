#pragma once
// Reading the files a page is made from: regular files only, with a size
// cap, parsed from memory so libxml2 never opens, decompresses or fetches
// anything by itself, and without entity declarations, whose expansion has
// no bound in this libxml2.

#include <libxml/tree.h>

#include <cstddef>
#include <string>

#include "render/XmlHandles.h"

namespace render {

inline constexpr std::size_t kMaxDocumentBytes = 512u << 20;
inline constexpr std::size_t kMaxStylesheetBytes = 8u << 20;

// The absolute path with every symbolic link and ".." resolved; empty when
// the file does not exist.
std::string CanonicalPath(const std::string& path);

// `path` lies in `folder` or below it (both canonical).
bool IsInsideFolder(const std::string& path, const std::string& folder);

// The local path a URI names: a plain path as it stands, a file: URI without
// its scheme and with %XX decoded; empty for any other scheme.
std::string PathFromUri(const std::string& uri);

// The file: URI of an absolute path, escaped so that libxml2 resolves
// references against it (paths with spaces and Chinese names included).
std::string FileUriOf(const std::string& path);

// Where a reference (a stylesheet's href) written in the document at
// `baseUri` leads, as a local path; empty when it leads off this machine.
std::string ResolveLocalReference(const std::string& reference, const std::string& baseUri);

// The whole file, when it is a regular file of at most `maxBytes`.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                     std::string& error);

// Parses `bytes` as XML with `url` as the document's URL. A dictionary, when
// given, is the one libxslt wants the stylesheet's strings in.
XmlDoc ParseXml(const std::string& bytes, const std::string& url, xmlDictPtr dict,
                std::string& error);

}  // namespace render
