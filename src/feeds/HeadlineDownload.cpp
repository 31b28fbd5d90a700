#include "feeds/HeadlineDownload.h"

#include "feeds/Headline.h"

namespace feeds {

const FirstEntry* ApplyHeadlineDownload(const dom::Node& node, const DownloadJob& job,
                                        int& applied) {
    // The worker read the entry; the copy is not parsed here.
    if (!job.errorText.empty() || job.localFile.empty() || !job.firstEntry || !node) {
        return nullptr;
    }
    ApplyHeadline(node, *job.firstEntry, job.localFile);
    if (applied % 10 == 0) {
        const dom::Document owner = node.OwnerDocument();
        const std::string url = owner ? owner.Url() : std::string();
        if (!url.empty()) {
            owner.Save(url);
        }
    }
    ++applied;
    return &*job.firstEntry;
}

}  // namespace feeds
