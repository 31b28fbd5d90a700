#pragma once
// What a download worker is given and what it hands back: plain data, no Qt,
// no tree. The UI side wraps it in a DownloadTask; while the worker runs, it
// alone touches the job, and after the hand-back only the UI thread does.

#include <cstddef>
#include <optional>
#include <string>

#include "feeds/Headline.h"

namespace feeds {

struct DownloadJob {
    // --- given, fixed before the worker starts ---
    std::string source;     // a remote tree document's location; empty for a feed
    std::string localFile;  // where the result is saved
    std::string feedUrl;    // the feed; empty when a tree document is fetched
    // Hand back the saved copy's first entry (for a headline update).
    bool wantsFirstEntry = false;
    // The item's own document is the user's (not a downloaded copy), so a
    // feed that moved for good may get its new address there: the copy then
    // records the new address, else the one asked.
    bool mayRecordMove = false;

    // --- results, written by the worker ---
    // Empty on success; otherwise the text the item shows.
    std::string errorText;
    // The first entry of the saved copy, so the UI thread never parses the
    // copy to caption an item: set (with empty fields when the copy has no
    // entry) once the copy has been examined; unset when it could not be.
    std::optional<FirstEntry> firstEntry;
    // The server answered 304: the old copy was kept and counts as fresh.
    bool notModified = false;
    // Entries the converter left out of the copy (over the entry limit).
    size_t omittedEntries = 0;
    // What the server said about the address itself (see FeedHolds):
    // the feed moved for good to here (301/308 all the way, and mayRecordMove);
    std::string movedTo;
    // it answered 410 Gone;
    bool gone = false;
    // it answered 429 or 503 and asked not to be asked before this moment
    // (seconds since the epoch); 0 when it did not.
    long long retryAt = 0;
};

}  // namespace feeds
