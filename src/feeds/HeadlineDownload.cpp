/*
 * Picks the items whose feed is fetched without the user asking, and later writes a finished
 * download's entry to its node, saving now and then.
 */
#include "feeds/HeadlineDownload.h"

#include "feeds/FeedHolds.h"
#include "feeds/Headline.h"
#include "treedoc/ItemResolution.h"

namespace feeds {

bool IsDueForAutomaticDownload(int status, const std::string& source, const std::string& feedUrl) {
    return (status == treedoc::RESOLVE_STALE || status == treedoc::RESOLVE_MISSING) &&
           !IsHeld(HeldAddress(source, feedUrl));
}

bool IsHeadlineDue(const dom::Node& node, std::string& source, std::string& localFile,
                   std::string& feedUrl) {
    const int status = treedoc::ResolveItem(node, source, localFile, feedUrl);
    return !feedUrl.empty() && IsDueForAutomaticDownload(status, source, feedUrl);
}

const FirstEntry* ApplyHeadlineDownload(const dom::Node& node, const DownloadJob& job, int& applied,
                                        const DocumentSave& save) {
    // The worker read the entry; the copy is not parsed here.
    if (!job.errorText.empty() || job.localFile.empty() || !job.firstEntry || !node) {
        return nullptr;
    }
    ApplyHeadline(node, *job.firstEntry, job.localFile);
    // Tested before the increment: counts 0 and 10 save, 1 to 9 leave the change in memory.
    if (applied % 10 == 0) {
        const dom::Document owner = node.OwnerDocument();
        const std::string url = owner ? owner.Url() : std::string();
        if (save) {
            save(owner);
        } else if (!url.empty()) {
            owner.Save(url);
        }
    }
    // Not reached when applying or saving throws, so after a failed save the next headline tries
    // again.
    ++applied;
    // Points into job, so it must not outlive it.
    return &*job.firstEntry;
}

}  // namespace feeds
