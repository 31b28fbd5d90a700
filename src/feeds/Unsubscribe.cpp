/*
 * Finds the downloaded copies that a branch of the subscriptions refers to, and deletes those
 * nothing else reads once the branch is gone. The work is split around the removal: CopiesOfBranch
 * runs while the node still stands in its document, RemoveUnsubscribedCopies takes that list
 * afterwards. The second gathers the feed URLs still subscribed to, from memory and from the file
 * on disk, and unlinks a copy only when its URL is in neither.
 */
#include "feeds/Unsubscribe.h"

#include <unistd.h>

#include <exception>
#include <unordered_set>

#include "feeds/DownloadedCopy.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/Subscriptions.h"
#include "treedoc/TreeFormat.h"
#include "treedoc/TreeItems.h"

namespace feeds {

namespace {

bool IsTreeNode(const dom::Node& node) {
    return node.IsElement() && node.Name() == treedoc::kTreeNodeElement;
}

void CollectCopies(const dom::Node& node, std::vector<SubscribedCopy>& out) {
    std::string source, localFile, feedUrl;
    const int status = treedoc::ResolveItem(node, source, localFile, feedUrl);
    if (!feedUrl.empty() && status != treedoc::RESOLVE_NONE && status != treedoc::RESOLVE_LOCAL) {
        out.push_back({feedUrl, localFile});
    }
    // A feed's own inline children are entries, not subscriptions; a
    // folder's are.
    if (!treedoc::IsInlineFolder(node)) return;
    for (dom::Node child = node.FirstChild(); child; child = child.NextSibling()) {
        if (IsTreeNode(child)) CollectCopies(child, out);
    }
}

// Descends into every tree node, feeds as well as folders, unlike CollectCopies: a URL too many
// here only keeps a file, while one missed would let a copy still in use be deleted.
void CollectFeedUrls(const dom::Node& parent, std::unordered_set<std::string>& out) {
    for (dom::Node n = parent.FirstChild(); n; n = n.NextSibling()) {
        if (!IsTreeNode(n)) continue;
        const std::string rss = treedoc::GetNodeAttribute(n, treedoc::kAttrRss);
        if (!rss.empty()) out.insert(rss);
        CollectFeedUrls(n, out);
    }
}

}  // namespace

std::vector<SubscribedCopy> CopiesOfBranch(const dom::Node& node) {
    std::vector<SubscribedCopy> copies;
    if (!treedoc::IsInSubscriptions(node)) return copies;
    CollectCopies(node, copies);
    return copies;
}

std::vector<std::string> RemoveUnsubscribedCopies(const std::vector<SubscribedCopy>& copies,
                                                  const dom::Document& remaining) {
    std::vector<std::string> removed;
    if (copies.empty()) return removed;
    try {
        std::unordered_set<std::string> stillRead;
        if (remaining && remaining.DocumentElement()) {
            CollectFeedUrls(remaining.DocumentElement(), stillRead);
        }
        // The file too: when its save failed (or another program's version
        // stayed), it still subscribes to the feeds, and they keep their copies.
        const treedoc::TreeFileLoad onDisk =
            remaining ? treedoc::LoadTreeFile(remaining.Url()) : treedoc::TreeFileLoad();
        // The memory set alone is not enough to decide on, so without a readable file everything
        // stays.
        if (!onDisk.ok) return removed;
        CollectFeedUrls(onDisk.document.DocumentElement(), stillRead);
        for (const SubscribedCopy& copy : copies) {
            if (stillRead.count(copy.feedUrl)) continue;
            const CopyState state = InspectCopy(copy.localFile, copy.feedUrl);
            if (state.kind != CopyState::Kind::Ours || state.outsideDataFolder) continue;
            // A file that could not be unlinked is left out of the result.
            if (::unlink(state.path.c_str()) == 0) removed.push_back(state.path);
        }
    } catch (const std::exception&) {
        // A copy that could not be looked at stays; it is only a download.
    }
    return removed;
}

}  // namespace feeds
