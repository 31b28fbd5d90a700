#pragma once
// A tree document downloaded from the web, cut down to what a tree document
// may hold before it is saved as a local copy: the data folder's own
// stylesheet instruction, a Tree root stamped with its source, TreeNode and
// Desc elements with their known attributes, web locations only, and at
// most a set number of items. Everything else the server sent (its own
// stylesheet, other processing instructions, comments, unknown elements and
// attributes) is dropped. Read in one streaming pass, so a document at the
// download cap costs no more than the items that are kept. No Qt.

#include <cstdint>
#include <string>

#include "feeds/Headline.h"
#include "treedoc/Dom.h"

namespace feeds {

// The root of the downloaded document is not Tree.
inline constexpr uint32_t kLoadErrorNotTree = 0xC00CEFF6;
inline constexpr const char* kNotTreeDocument = "不是树文档";

struct RemoteTreeLimits {
    // Items (TreeNode elements, nested ones too) kept in a copy; the rest
    // are left out and counted. The setting MaxRemoteItems.
    long maxItems = 100000;
};

// The limits every download uses; the program sets them from its settings.
RemoteTreeLimits& DefaultRemoteTreeLimits();

struct RemoteTreeSource {
    std::string bytes;
    std::string url;           // where it came from: the copy's BaseURL
    std::string etag;          // the reply's validators, kept on the root
    std::string lastModified;
};

struct RemoteTreeCopy {
    bool ok = false;
    dom::ParseError error;  // when !ok: a parse error, entities, or kLoadErrorNotTree
    std::string document;   // the copy's text, UTF-8
    long itemCount = 0;
    long omittedCount = 0;  // items left out by the limit
    bool hasFirst = false;  // the first top-level item, for a headline
    FirstEntry first;
};

RemoteTreeCopy CutDownRemoteTree(const RemoteTreeSource& source,
                                 const RemoteTreeLimits& limits = DefaultRemoteTreeLimits());

}  // namespace feeds
