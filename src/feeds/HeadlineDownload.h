#pragma once
// A finished headline download recorded on its item's node, as the tree and
// the window-free refresh both do it.

#include <functional>
#include <string>

#include "feeds/DownloadJob.h"
#include "treedoc/Dom.h"

namespace feeds {

// Whether an automatic download (start-up, the timer, --refresh) fetches an
// item that ResolveItem judged `status`: its copy is stale or missing, and
// its server has not asked to be left alone (gone, or a wait not over; see
// FeedHolds). A refresh the user asks for does not ask this.
bool IsDueForAutomaticDownload(int status, const std::string& source, const std::string& feedUrl);

// Whether the start-up pass downloads the headline of `node`: it names a
// feed whose copy is stale or missing. Fills the locations as it resolved.
bool IsHeadlineDue(const dom::Node& node, std::string& source, std::string& localFile,
                   std::string& feedUrl);

// Applies the entry the worker handed back to `node` (ApplyHeadline), when
// the download worked and there is one, and writes the node's document back
// to its URL on the 1st, 11th, 21st... headline applied, so a crash loses
// at most ten. `applied` counts the headlines applied so far. `save` writes
// the document back (by default Document::Save to its URL; the window checks
// for other programs' changes first). Returns the entry applied, or null when
// nothing was. Throws DomError.
using DocumentSave = std::function<void(const dom::Document&)>;
const FirstEntry* ApplyHeadlineDownload(const dom::Node& node, const DownloadJob& job, int& applied,
                                        const DocumentSave& save = {});

}  // namespace feeds
