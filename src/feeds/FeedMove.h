#pragma once
// A feed that moved for good (every redirect 301 or 308) gets its new
// address in the item that names it, so the old one is not asked again at
// every refresh. Only in the user's own documents: an item of a downloaded
// copy is rewritten by the next download of that copy anyway.

#include "feeds/DownloadJob.h"
#include "treedoc/Dom.h"

namespace feeds {

// Whether the document holding `node` is the user's own (a local document
// without a source it was downloaded from), so a move may be written there.
bool MayRecordMove(const dom::Node& node);

// Sets the node's Rss to the job's new address when the node still names the
// address the job fetched. True when it changed: the caller saves the
// node's document. Throws DomError.
bool ApplyFeedMove(const dom::Node& node, const DownloadJob& job);

}  // namespace feeds
