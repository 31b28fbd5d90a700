#pragma once
// Window-free edits of tree documents: building a new item element, writing
// properties onto an existing one, the location a pasted item stores, and
// creating a favourites document. None of them saves the edited document.

#include <string>

#include "treedoc/Dom.h"

namespace editing {

// A new TreeNode element of `doc`, not yet attached: Title, Href, NodeSrc and
// Rss in that order, each only when not empty, and a Desc child holding desc
// when desc is not empty. Throws dom::DomError.
dom::Node CreateTreeNodeElement(const dom::Document& doc, const std::string& title,
                                const std::string& href, const std::string& nodeSrc,
                                const std::string& rss, const std::string& desc);

// What became of a description given to ApplyNodeProperties.
enum class DescriptionOutcome {
    Unchanged,  // none was given
    Replaced,   // the first-child Desc got the new text
    Created,    // the childless item got a Desc
    NotStored,  // the item's first child is something else (its child items)
};

// Writes the dialog's texts onto `node`: an empty text leaves its property
// alone, "*" removes Href, NodeSrc or Rss, anything else is stored as given.
// Throws dom::DomError.
DescriptionOutcome ApplyNodeProperties(dom::Node node, const std::string& title,
                                       const std::string& href, const std::string& nodeSrc,
                                       const std::string& rss, const std::string& desc);

// The NodeSrc a pasted copy stores for a resolved source location. A local
// path under the program directory becomes root-relative ("/fav/a.xml"), the
// form that resolves to the same file wherever the copy stands; any other
// local path becomes a file URL, since a NodeSrc beginning with "/" would be
// read as root-relative; web locations and file URLs stay as they are.
std::string PastedNodeSrc(const std::string& source, const std::string& programDirectory);

// Where an item's children and downloaded copy are, as resolution finds them.
struct CopyLocation {
    int status = -1;
    std::string source;
    std::string localFile;
    std::string feedUrl;
};
CopyLocation LocateCopy(const dom::Node& node);

enum class CopyRename {
    NotNeeded,  // no copy, or its name did not change
    Renamed,
    NameTaken,  // a file has the new name already; the copy stays as it was
    Failed,
};

// After the item's properties changed: a downloaded copy found `before` that
// is named after the item's title moves to the name of the new title, so the
// item keeps its copy, never over an existing file. A Desc NodeSrc naming
// the old file follows it. The copy of one feed (or web document) never goes
// to an item that now names another. `reason` gets the cause of a failure.
// Does not save the document.
CopyRename RenameCopyAfterEdit(const dom::Node& node, const CopyLocation& before,
                               std::string* reason = nullptr);

enum class FavouritesResult { Created, KeptExisting, Failed };

// Writes a new favourites document at `path` from the template. An existing
// file there is never replaced: it is kept, and the caller's item points at
// it. Creates no folders. `reason` gets the cause of a failure.
FavouritesResult WriteFavouritesDocument(const std::string& path, std::string* reason = nullptr);

// The local path of a document URL, for messages (a file URL as its path).
std::string DisplayPath(const std::string& url);

}  // namespace editing
