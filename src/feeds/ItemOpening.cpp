#include "feeds/ItemOpening.h"

#include "feeds/DownloadTask.h"
#include "feeds/FeedHolds.h"
#include "treedoc/ItemResolution.h"

namespace feeds {

ItemOpening PlanItemOpening(const dom::Node& node) {
    ItemOpening opening;
    switch (treedoc::ResolveItem(node, opening.source, opening.localFile, opening.feedUrl)) {
        case treedoc::RESOLVE_LOCAL:
            opening.document = opening.source;
            break;
        case treedoc::RESOLVE_FRESH:
            opening.document = opening.localFile;
            break;
        case treedoc::RESOLVE_STALE:
            opening.document = opening.localFile;
            // A server that said it is gone, or asked for a wait, is not
            // asked for an update by opening the item: the copy is shown.
            if (IsHeld(HeldAddress(opening.source, opening.feedUrl))) break;
            opening.keepsPlaceholder = true;
            opening.downloadMode = APPLY_UNDER_FIRST_CHILD;
            break;
        case treedoc::RESOLVE_MISSING:
            opening.downloadMode = APPLY_AS_CHILDREN;
            break;
        default:
            opening.inlineChildren = true;
            break;
    }
    return opening;
}

}  // namespace feeds
