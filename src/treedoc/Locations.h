#pragma once
// The rules for telling locations apart: web URLs, file URLs, and NodeSrc
// values that are absolute rather than relative to their document. Every
// part of the program asks these, so a location means the same everywhere.

#include <string>
#include <string_view>

namespace treedoc {

// Whether `s` starts with `lowerPrefix`, ignoring ASCII letter case in `s`.
// `lowerPrefix` is written in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view lowerPrefix);

// "http://" or "https://", in any letter case.
bool IsWebUrl(std::string_view location);

// "file://" followed by anything (letter case as written: "file").
bool IsFileUrl(std::string_view location);

// The absolute path a "file:///path" URL names ("/path"); empty for anything
// else, "file://host/x" included.
std::string PathOfFileUrl(std::string_view location);

// A file URL of a local path as that path; any other location unchanged.
std::string WithoutFileScheme(const std::string& location);

// The file URL of an absolute path: "/a/b.xml" -> "file:///a/b.xml".
std::string FileUrlOfPath(const std::string& absolutePath);

// Whether a NodeSrc names its document by itself rather than relative to the
// document holding it: its first ":" stands at character 1 to 4 ("C:",
// "http:", "file:"), a multibyte character counting as one, or it starts
// with "https:" (whose ":" is at 5).
bool IsAbsoluteNodeSrc(std::string_view nodeSrc);

}  // namespace treedoc
