#pragma once
// What the first opening of an item with children to load does, by how the
// item resolves: the tree view and the window-free refresh open items alike.

#include <string>

#include "treedoc/Dom.h"

namespace feeds {

struct ItemOpening {
    // The node's own TreeNode children take the placeholder's place.
    bool inlineChildren = false;
    // A document whose items become the children: a local tree document or
    // a downloaded copy. Empty for none.
    std::string document;
    // The document is a stale copy: it shows below the placeholder, which
    // stays to say that a new copy is on its way.
    bool keepsPlaceholder = false;
    // A download to start at once (an ApplyMode), 0 for none; with what it
    // fetches, as the item resolved.
    int downloadMode = 0;
    std::string source, localFile, feedUrl;
};

ItemOpening PlanItemOpening(const dom::Node& node);

}  // namespace feeds
