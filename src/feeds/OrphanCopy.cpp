/*
 * Deletes the saved copy at an item's path when it records another feed's address and the caller's
 * list of feeds lacks that address.
 */
#include "feeds/OrphanCopy.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "feeds/DownloadedCopy.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"

namespace feeds {

std::vector<std::string> FeedsOf(const std::vector<dom::Node>& items) {
    std::vector<std::string> feeds;
    for (const dom::Node& item : items) {
        if (!item) continue;
        std::string feed = treedoc::GetNodeAttribute(item, treedoc::kAttrRss);
        if (!feed.empty()) feeds.push_back(std::move(feed));
    }
    return feeds;
}

bool ReleaseOrphanCopy(const dom::Node& item, const std::vector<std::string>& branchFeeds) {
    if (!item) return false;
    std::string source, localFile, feedUrl;
    treedoc::ResolveItem(item, source, localFile, feedUrl);
    if (feedUrl.empty() || localFile.empty()) return false;
    const CopyState copy = InspectCopy(localFile, feedUrl);
    if (copy.kind != CopyState::Kind::Other) return false;
    // Addresses are compared as exact strings, so one that differs only by a trailing slash does
    // not keep the copy.
    if (std::find(branchFeeds.begin(), branchFeeds.end(), copy.baseUrl) != branchFeeds.end()) {
        return false;
    }
    std::error_code ec;
    // With ec a failed delete gives false instead of throwing, as does a file already gone.
    return std::filesystem::remove(copy.path, ec);
}

}  // namespace feeds
