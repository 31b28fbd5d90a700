#pragma once
// A copy is named after its item's title, so a feed that takes over a title
// (the same feed at a new address, or another feed of that name) finds the
// copy of the one that had it before. While some item of the branch still
// subscribes to that older source the clash is real and the copy is kept:
// the new feed's downloads are refused and say why. Once none does, the copy
// belongs to nobody; kept, it would refuse every download of the new feed
// and show the old feed's entries under the new one's name, so it goes and
// the new feed gets a copy of its own. No Qt.

#include <string>
#include <vector>

#include "treedoc/Dom.h"

namespace feeds {

// The feed addresses (Rss) of `items`, those that have one.
std::vector<std::string> FeedsOf(const std::vector<dom::Node>& items);

// Removes the copy at the path `item`'s feed is downloaded to when it records
// another source that none of `branchFeeds` names. True when one was removed.
bool ReleaseOrphanCopy(const dom::Node& item, const std::vector<std::string>& branchFeeds);

}  // namespace feeds
