#pragma once
// The body of a download worker: fetch one feed or remote tree document,
// convert or stamp it, save it to the task's local file. Every failure ends
// as the task's errorText; nothing here throws or shows anything.

#include "feeds/DownloadJob.h"
#include "feeds/FeedConverter.h"

namespace feeds {

struct DownloadOptions {
    // Downloads from the tree fetch only http and https. The --convert mode
    // also takes a local path or a file URL that its user typed.
    bool allowLocalSources = false;
    // A download replaces only its own copy (see InspectCopy): never another
    // source's copy, a document someone made, or anything outside the data
    // folder. The --convert mode writes where its user said and turns this
    // off; a symbolic link is refused even then.
    bool keepOtherSourcesCopies = true;
    // What one feed conversion may keep (entries, value lengths).
    FeedLimits feedLimits = DefaultFeedLimits();
};

// Reads the job's source, localFile, feedUrl and mayRecordMove and writes its
// results (errorText, notModified, firstEntry, omittedEntries, and what the
// server said about the address: movedTo, gone, retryAt). Returns 0 when the
// load failed, 1 otherwise (also when a later step failed or the copy's path
// was refused: errorText then says so). A failure never touches the old copy.
int DownloadAndConvert(DownloadJob& task, const DownloadOptions& options = {});

}  // namespace feeds
