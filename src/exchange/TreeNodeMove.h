#pragma once
// Moving an item of a tree document to another place, in the same document
// or in another, with the saves ordered so that a failure loses nothing: the
// place it goes to is saved first, then the place it leaves.

#include <stdexcept>
#include <string>

#include "treedoc/Dom.h"

namespace exchange {

// A copy of a TreeNode element made in `doc`, with its attributes, its
// description and its inline items at every depth (comments and other nodes
// are left behind). A relative NodeSrc, which means something else in
// another folder, is written as the location it resolves to. Throws
// dom::DomError.
dom::Node CopyTreeNode(const dom::Node& source, const dom::Document& doc,
                       const std::string& programDirectory);

// Where a moved item goes: into `parent` (a Tree root or a TreeNode) before
// `before`, or at its end when `before` is none.
struct MovePlace {
    dom::Node parent;
    dom::Node before;
};

struct MoveOutcome {
    dom::Node moved;  // the item in its new place
    // The new place was saved but the old one could not be: the item stands
    // in both documents, in memory as on disk. `reason` says why.
    bool leftInSource = false;
    std::string reason;
};

// Thrown when the new place could not be saved; everything is as it was.
class MoveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Moves `node` to `place` and saves: one save within a document; across
// documents the target's, then the source's. Each save is atomic.
MoveOutcome MoveTreeNode(const dom::Node& node, const MovePlace& place,
                         const std::string& programDirectory);

}  // namespace exchange
