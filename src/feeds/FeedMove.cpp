/*
 * Decides whether a permanently moved feed's address may be recorded in a node's document, and
 * swaps it in. ApplyFeedMove does not look at the document, so MayRecordMove has to be asked
 * first.
 */
#include "feeds/FeedMove.h"

#include "treedoc/Locations.h"
#include "treedoc/TreeFormat.h"

namespace feeds {

bool MayRecordMove(const dom::Node& node) {
    if (!node) return false;
    const dom::Document owner = node.OwnerDocument();
    const dom::Node root = owner ? owner.DocumentElement() : dom::Node();
    if (!root || !root.GetAttribute(treedoc::kAttrBaseUrl).empty()) return false;
    const std::string url = owner.Url();
    return !url.empty() && !treedoc::IsWebUrl(url);
}

bool ApplyFeedMove(const dom::Node& node, const DownloadJob& job) {
    if (!node || job.movedTo.empty() || job.feedUrl.empty()) return false;
    if (!treedoc::IsWebUrl(job.movedTo)) return false;
    // An item whose address was edited since the job began no longer matches and is left alone.
    if (node.GetAttribute(treedoc::kAttrRss) != job.feedUrl) return false;
    dom::Node item = node;
    item.SetAttribute(treedoc::kAttrRss, job.movedTo);
    return true;
}

}  // namespace feeds
