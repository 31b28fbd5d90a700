#pragma once
// Item resolution: where an item's children come from, where their
// downloaded copy is kept, which feed is involved, and whether the copy is due.

#include <ctime>
#include <string>

#include "treedoc/Dom.h"

namespace treedoc {

enum ItemStatus : int {
    RESOLVE_NONE = -1,
    RESOLVE_LOCAL = 0,
    RESOLVE_FRESH = 1,
    RESOLVE_STALE = 2,
    RESOLVE_MISSING = 3,
};

const char* ItemStatusName(int status);  // "RESOLVE_NONE", ...

// Fills source, localFile and feedUrl as the status says (with RESOLVE_NONE
// only feedUrl is set). `now` is the current time; tests pass their own.
int ResolveItem(const dom::Node& node, std::string& source, std::string& localFile,
                std::string& feedUrl);
int ResolveItemAt(const dom::Node& node, std::string& source, std::string& localFile,
                  std::string& feedUrl, std::time_t now);

// True when the node has a TreeNode child element: its inline children. A
// Desc in first place (the item's description) or a comment before them
// does not hide them.
bool HasInlineChildren(const dom::Node& node);

// True when the node's document is editable (Type "fav" or "hot"), or the
// node stands inside the subscriptions (treedoc/Subscriptions.h); fills type
// with the root's Type and base with its BaseURL, or the document's URL.
bool GetItemDocumentInfo(const dom::Node& node, std::string& type, std::string& base);

// The directory of the node's owner document: its URL up to the last "/",
// with "file://" removed (the leading "/" stays).
std::string DocumentDirectory(const dom::Node& node);

// A file name for a downloaded copy made from an item's title: the title with
// "/" and NUL replaced by "_" and cleaned as a shown title is (CleanTitle),
// then ".xml". Keeps every other character.
std::string CopyFileNameForTitle(const std::string& title);

// Whether the copy's age makes it due, by the document type's rule: more than
// 12 whole hours old in an "rss" document, 3 in a "hot" one, 7 whole days for
// a remote tree document ("url"), one whole minute anywhere else. A copy
// dated in the future is not due.
bool IsCopyDue(const std::string& type, long long ageSeconds);

}  // namespace treedoc
