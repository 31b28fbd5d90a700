#pragma once
// The headline of a feed item: the newest entry of its saved copy, recorded
// on the item's Desc element so the next start can caption the item with it.

#include <string>

#include "treedoc/Dom.h"

namespace feeds {

struct FirstEntry {
    std::string title;
    std::string href;
    std::string description;
    std::string date;
};

// Reads the first TreeNode of the tree document at `path` into the outputs.
// Returns 1 when the document was examined (also when it could not be loaded
// or has no entry: the outputs then stay as they were), 0 when the loaded
// document has no root element.
int ReadFirstEntry(const std::string& path, FirstEntry& entry);

// Sets Title, Href, NodeSrc (= file) and Date, each only when not empty, on
// the node's Desc element. A node without a Desc as its first child gets a
// new one holding the description, placed first so that later updates and
// the description reader find it. The document is not saved. Throws DomError.
int ApplyHeadline(const dom::Node& node, const FirstEntry& entry, const std::string& file);

}  // namespace feeds
