#pragma once
// What unsubscribing leaves behind: a feed removed from the subscriptions
// takes its downloaded copy with it, when that copy is the feed's own and no
// item left there still reads it. The headline goes with the node itself.
// No Qt.

#include <string>
#include <vector>

#include "treedoc/Dom.h"

namespace feeds {

// A feed of a branch about to be removed, and where its copy is kept.
struct SubscribedCopy {
    std::string feedUrl;
    std::string localFile;
};

// The feeds of the branch of `node` (the node itself, or the items inside it
// at any depth), resolved before the branch leaves its document. Empty
// unless `node` stands inside the subscriptions: other documents' copies stay.
std::vector<SubscribedCopy> CopiesOfBranch(const dom::Node& node);

// After the branch has left `remaining`, the document that held it, and
// that was saved: removes each copy that records its feed as its source (a
// person's document at that path, or a copy of another feed, stays) and that
// no item left in `remaining`, in memory or in its file, subscribes to.
// Nothing is removed when the file cannot be read. Returns the files
// removed. Never throws.
std::vector<std::string> RemoveUnsubscribedCopies(const std::vector<SubscribedCopy>& copies,
                                                  const dom::Document& remaining);

}  // namespace feeds
