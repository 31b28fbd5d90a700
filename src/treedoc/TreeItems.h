#pragma once
// How a tree document becomes items, on the documents alone: which nodes
// show as items, which of them have children to load, reading a document the
// way the tree does (with the warning it shows when it cannot), telling a
// document shown inside itself, and writing a branch's document back. The
// tree view and the window-free refresh share these rules.

#include <string>
#include <vector>

#include "treedoc/Dom.h"

namespace treedoc {

// The nodes that become items for the sibling list that starts at `first`:
// its TreeNode elements in order, up to one that cannot carry attributes
// (`complete` is then false and the rest is not shown).
std::vector<dom::Node> ItemNodes(const dom::Node& first, bool* complete = nullptr);

// Whether the item of `node` has children to load when it is first opened:
// it names a feed or a NodeSrc (even an empty one), or holds TreeNode children.
bool HasChildrenToLoad(const dom::Node& node);

// A tree document read from a path or URL. When it could not be read,
// `caption` and `text` are the warning the tree shows (both empty when there
// is none to show). `firstItem` is where its items start: the first child of
// a Tree root, null when the document has none.
struct TreeFileLoad {
    bool ok = false;
    dom::Document document;
    dom::Node firstItem;
    std::string caption;
    std::string text;
};
TreeFileLoad LoadTreeFile(const std::string& location);

// Whether the local document at `location` (a path or a file URL) is the very
// file of the document whose URL is `documentUrl`, however either is spelt.
// Web locations and files that do not exist never are.
bool IsSameLocalDocument(const std::string& location, const std::string& documentUrl);

// Saves the document that holds `node` to its own URL. Empty when it was
// saved or there is nothing to save (no node, no URL), else what went wrong.
// Never throws.
std::string SaveOwnerDocument(const dom::Node& node);

}  // namespace treedoc
