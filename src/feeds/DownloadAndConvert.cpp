#include "feeds/DownloadAndConvert.h"

#include <ctime>
#include <exception>
#include <new>
#include <optional>
#include <system_error>

#include "feeds/CopyTexts.h"
#include "feeds/DownloadedCopy.h"
#include "feeds/FeedConversion.h"
#include "feeds/FeedConverter.h"
#include "feeds/FeedTexts.h"
#include "feeds/FeedTreeWriter.h"
#include "feeds/FeedValues.h"
#include "feeds/Headline.h"
#include "feeds/RemoteTree.h"
#include "treedoc/Dom.h"
#include "treedoc/DomFiles.h"
#include "treedoc/Fetch.h"
#include "treedoc/FetchTexts.h"
#include "treedoc/Locations.h"
#include "treedoc/TreeFormat.h"

namespace feeds {

namespace {

std::string LoadErrorText(const dom::ParseError& error, const std::string& source) {
    return std::string(kLoadErrorPrefix) + treedoc::FormatParseError(error) + source;
}

uint32_t LoadErrorCode(const dom::FetchResult& fetched) {
    if (fetched.tooLarge) return dom::kLoadErrorTooLarge;
    if (fetched.badStatus) return dom::kLoadErrorHttpStatus;
    if (fetched.failure == dom::FetchFailure::NotWeb) return dom::kLoadErrorScheme;
    return dom::kLoadErrorNetwork;
}

// What one download fetched: the bytes and what the reply said about them.
struct Fetched {
    bool notModified = false;
    std::string movedTo;  // where the feed now lives for good, when it moved
    std::string bytes;
    std::string url;  // the copy's BaseURL
    std::string contentType;
    std::string etag;
    std::string lastModified;
    std::string contentLocation;  // absolute: where the feed's relative links start
};

// The location's URL as the copy records it: a web address as asked for
// (not where redirects ended), a local file as its file URL.
std::string SourceUrlOf(const std::string& location) {
    if (treedoc::IsWebUrl(location)) return location;
    const dom::LocalPath local = dom::LocalPathFromLocation(location);
    return local.ok ? treedoc::FileUrlOfPath(local.path) : location;
}

// The local time a server asked to be asked again after, as the tree shows it.
std::string RetryTimeText(long long at) {
    const auto moment = static_cast<std::time_t>(at);
    std::tm local{};
    char text[32] = {};
    if (!localtime_r(&moment, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0) {
        return {};
    }
    return text;
}

// Fetched from the web with the copy's validators, or read from a local file
// (the --convert mode only) within the same cap. What the server said about
// the address (gone, a wait) goes into the task.
bool FetchSource(const std::string& location, const dom::Validators& validators, Fetched& out,
                 dom::ParseError& error, DownloadJob& task) {
    out.url = SourceUrlOf(location);
    if (treedoc::IsWebUrl(location)) {
        dom::FetchResult fetched = dom::FetchUrl(location, validators);
        if (fetched.ok && fetched.notModified && !fetched.movedTo.empty() && task.mayRecordMove &&
            !task.feedUrl.empty()) {
            // The copy records the old address: confirming it would leave it
            // another source's copy for the new one, so it is fetched whole.
            const std::string movedTo = fetched.movedTo;
            fetched = dom::FetchUrl(movedTo);
            if (fetched.ok && fetched.movedTo.empty()) fetched.movedTo = movedTo;
        }
        if (!fetched.ok) {
            error.code = LoadErrorCode(fetched);
            error.reason = fetched.error;
            task.gone = fetched.httpStatus == 410 && fetched.badStatus;
            task.retryAt = fetched.badStatus ? fetched.retryAt : 0;
            if (task.retryAt > 0) {
                error.reason += kRetryAfterPrefix + RetryTimeText(task.retryAt) + kRetryAfterSuffix;
            }
            return false;
        }
        out.movedTo = std::move(fetched.movedTo);
        out.notModified = fetched.notModified;
        out.bytes = std::move(fetched.body);
        out.contentType = std::move(fetched.contentType);
        out.etag = std::move(fetched.etag);
        out.lastModified = std::move(fetched.lastModified);
        if (!fetched.contentLocation.empty()) {
            out.contentLocation =
                ResolveUri(fetched.contentLocation,
                           fetched.effectiveUrl.empty() ? location : fetched.effectiveUrl);
        }
        return true;
    }
    const dom::LocalPath local = dom::LocalPathFromLocation(location);
    if (!local.ok) {
        error.code = dom::kLoadErrorScheme;
        error.reason = local.error;
        return false;
    }
    return dom::ReadDocumentFile(local.path, dom::DefaultFetchLimits().maxBytes, out.bytes, error);
}

// Why the copy at the target path is not this download's to replace. The
// path is shown as it was judged: plain, with no file URL or "../" in it.
std::string RefusalText(const CopyState& copy) {
    std::string text = std::string(kCopyClash) + copy.path;
    if (copy.outsideDataFolder) return text + kCopyClashOutside;
    switch (copy.kind) {
        case CopyState::Kind::Other:
            return text + kCopyClashSource + copy.baseUrl + kCopyClashEnd;
        case CopyState::Kind::Link:
            return text + kCopyClashLink;
        default:
            return text + kCopyClashNotACopy;
    }
}

// False, with the task's error set, when the copy at the target path must
// not be replaced by this download.
bool MayReplace(const CopyState& copy, DownloadJob& task, const DownloadOptions& options) {
    if (IsOwnToReplace(copy)) return true;
    // Written where its user said, but never through a link.
    if (!options.keepOtherSourcesCopies && copy.kind != CopyState::Kind::Link) return true;
    task.errorText = RefusalText(copy);
    return false;
}

// What a download knows about its target: the copy found before the fetch,
// and the source the new copy will record.
struct Target {
    CopyState copy;
    std::string sourceUrl;
};

// The look before the fetch and the save are apart by the whole download,
// and another download may have saved to the same path meanwhile (two items
// with one title): the copy is looked at again, under the path's lock, right
// before `save` replaces it.
template <typename Save>
void ReplaceOrReport(const Target& target, DownloadJob& task, const DownloadOptions& options,
                     Save save) {
    try {
        if (target.copy.path.empty()) throw dom::DomError("no local path");
        CopyPathLock lock(target.copy.path);
        if (!MayReplace(InspectCopy(task.localFile, target.sourceUrl), task, options)) return;
        save();
    } catch (const dom::DomError&) {
        task.errorText = std::string(kSaveErrorPrefix) + task.localFile;
    }
}

CopyFolder FolderToMake(const DownloadOptions& options) {
    return options.keepOtherSourcesCopies ? CopyFolder::OfTheDataFolder
                                          : CopyFolder::LastOfTypedPath;
}

void SaveOrReport(const std::string& text, const Target& target, DownloadJob& task,
                  const DownloadOptions& options) {
    ReplaceOrReport(target, task, options,
                    [&] { SaveCopy(target.copy.path, text, FolderToMake(options)); });
}

// A conversion whose copy is not kept: only what it says of the feed counts.
class DroppedText final : public TreeTextOutput {
public:
    void EntryDone() override { m_text.clear(); }
};

// The server confirmed the copy: it stays, counts as fresh again, and its
// first entry is the headline.
int KeepCopy(const CopyState& copy, DownloadJob& task) {
    task.notModified = true;
    RenewCopy(copy.path);
    FirstEntry entry;
    if (ReadFirstEntry(copy.path, entry) == 1) task.firstEntry = std::move(entry);
    return 1;
}

int ConvertAndSave(Fetched& fetched, const Target& target, DownloadJob& task,
                   const DownloadOptions& options) {
    FeedSource source{std::move(fetched.bytes), fetched.url,
                      fetched.contentType,      fetched.etag,
                      fetched.lastModified,     fetched.contentLocation};
    // The copy is written as the feed is read, into a new file that replaces
    // the old copy only once the feed was read whole.
    std::optional<CopyWriter> copy;
    bool cannotWrite = false;
    if (!task.localFile.empty()) {
        try {
            if (target.copy.path.empty()) throw dom::DomError("no local path");
            copy.emplace(target.copy.path, FolderToMake(options));
        } catch (const dom::DomError&) {
            cannotWrite = true;  // reported after the feed, as a refused feed comes first
        }
    }
    DroppedText dropped;
    TreeTextOutput& out = copy ? static_cast<TreeTextOutput&>(*copy) : dropped;
    ConvertedFeed converted = ConvertFeed(source, options.feedLimits, out);
    if (!converted.ok) {
        dom::ParseError error{converted.errorCode, converted.errorLine, converted.errorColumn,
                              converted.error};
        task.errorText = LoadErrorText(error, task.source);
        return 0;
    }
    task.omittedEntries = converted.omittedCount;
    if (task.localFile.empty()) return 1;
    if (cannotWrite) {
        task.errorText = std::string(kSaveErrorPrefix) + task.localFile;
        return 1;
    }
    ReplaceOrReport(target, task, options, [&copy] { copy->Commit(); });
    if (task.errorText.empty()) task.firstEntry = std::move(converted.first);
    return 1;
}

int CutDownAndSave(Fetched& fetched, const Target& target, DownloadJob& task,
                   const DownloadOptions& options) {
    RemoteTreeSource source{std::move(fetched.bytes), task.source, fetched.etag,
                            fetched.lastModified};
    const RemoteTreeCopy cut = CutDownRemoteTree(source);
    if (!cut.ok) {
        task.errorText = LoadErrorText(cut.error, task.source);
        return 0;
    }
    task.omittedEntries = static_cast<size_t>(cut.omittedCount);
    if (task.localFile.empty()) return 1;
    SaveOrReport(cut.document, target, task, options);
    if (task.errorText.empty()) task.firstEntry = cut.hasFirst ? cut.first : FirstEntry{};
    return 1;
}

int Run(DownloadJob& task, const DownloadOptions& options) {
    const bool isFeed = !task.feedUrl.empty();
    const std::string& location = isFeed ? task.feedUrl : task.source;
    if (!options.allowLocalSources && !IsWebLocation(location)) {
        dom::ParseError refused;
        refused.code = dom::kLoadErrorScheme;
        refused.reason = std::string(kOnlyWebLocations) + location;
        task.errorText = LoadErrorText(refused, task.source);
        return 0;
    }

    // A feed's copy records the feed's URL, a remote document's its source.
    Target target{{}, isFeed ? SourceUrlOf(location) : task.source};
    CopyState& copy = target.copy;
    if (!task.localFile.empty()) {
        copy = InspectCopy(task.localFile, target.sourceUrl);
        if (!MayReplace(copy, task, options)) return 1;
    }

    Fetched fetched;
    dom::ParseError error;
    if (!FetchSource(location, copy.validators, fetched, error, task)) {
        // Gone is what the user needs to know, not the status number.
        task.errorText = task.gone && isFeed ? kFeedGone : LoadErrorText(error, task.source);
        return 0;
    }
    if (isFeed && task.mayRecordMove && !fetched.movedTo.empty()) {
        // The item will name the new address: the copy records it, so the
        // next download, from there, finds the copy its own.
        task.movedTo = fetched.movedTo;
        fetched.url = fetched.movedTo;
    }
    if (fetched.notModified && copy.kind == CopyState::Kind::Ours) return KeepCopy(copy, task);
    if (fetched.notModified) {
        // Only a request with validators may be answered 304; without a copy
        // of ours there were none to send.
        error.code = dom::kLoadErrorHttpStatus;
        error.reason = std::string(dom::kFetchHttpStatus) + "304";
        task.errorText = LoadErrorText(error, task.source);
        return 0;
    }
    return isFeed ? ConvertAndSave(fetched, target, task, options)
                  : CutDownAndSave(fetched, target, task, options);
}

}  // namespace

int DownloadAndConvert(DownloadJob& task, const DownloadOptions& options) {
    // The worker must always hand its task back, so nothing may escape here.
    try {
        return Run(task, options);
    } catch (const dom::DomError& error) {
        task.errorText = std::string(kConvertErrorPrefix) + error.what();
    } catch (const std::bad_alloc&) {
        task.errorText = kUnexpectedError;
    } catch (const std::exception& error) {
        task.errorText = std::string(kUnexpectedError) + ": " + error.what();
    } catch (...) {
        task.errorText = kUnexpectedError;
    }
    return 1;
}

}  // namespace feeds
