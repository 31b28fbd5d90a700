#include "feeds/DownloadAndConvert.h"

#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "feeds/FeedConversion.h"
#include "feeds/FeedConverter.h"
#include "feeds/FeedTexts.h"
#include "treedoc/Dom.h"
#include "treedoc/DomFiles.h"
#include "treedoc/Fetch.h"
#include "treedoc/Locations.h"
#include "treedoc/TreeFormat.h"

namespace feeds {

namespace {

std::string LoadErrorText(const dom::ParseError& error, const std::string& source) {
    return std::string(kLoadErrorPrefix) + treedoc::FormatParseError(error) + source;
}

// A fresh data folder may not have its rss/ or url/ folder yet. Only the
// last folder is made: a path whose parents are missing stays an error.
void MakeCopyFolder(const std::string& localFile) {
    const dom::LocalPath local = dom::LocalPathFromLocation(localFile);
    if (!local.ok) {
        return;
    }
    const std::filesystem::path parent = std::filesystem::path(local.path).parent_path();
    std::error_code ignored;
    if (!parent.empty() && !std::filesystem::exists(parent, ignored)) {
        std::filesystem::create_directory(parent, ignored);
    }
}

void SaveOrReport(const dom::Document& document, DownloadJob& task) {
    MakeCopyFolder(task.localFile);
    try {
        document.Save(task.localFile);
    } catch (const dom::DomError&) {
        task.errorText = std::string(kSaveErrorPrefix) + task.localFile;
    }
}

void SaveTextOrReport(const std::string& text, DownloadJob& task) {
    MakeCopyFolder(task.localFile);
    try {
        const dom::LocalPath local = dom::LocalPathFromLocation(task.localFile);
        if (!local.ok) throw dom::DomError(local.error);
        dom::WriteFileAtomically(local.path, text);
    } catch (const dom::DomError&) {
        task.errorText = std::string(kSaveErrorPrefix) + task.localFile;
    }
}

// The feed's bytes as the converter takes them: fetched from the web, or read
// from a local file (the --convert mode only) within the same cap.
bool ReadFeedBytes(const std::string& location, FeedSource& source, dom::ParseError& error) {
    if (treedoc::IsWebUrl(location)) {
        dom::FetchResult fetched = dom::FetchUrl(location);
        if (!fetched.ok) {
            error.code = fetched.badStatus ? dom::kLoadErrorHttpStatus : dom::kLoadErrorNetwork;
            if (fetched.tooLarge) error.code = dom::kLoadErrorTooLarge;
            error.reason = fetched.error;
            return false;
        }
        source.bytes = std::move(fetched.body);
        source.url = location;
        return true;
    }
    const dom::LocalPath local = dom::LocalPathFromLocation(location);
    if (!local.ok) {
        error.code = dom::kLoadErrorScheme;
        error.reason = local.error;
        return false;
    }
    if (!dom::ReadDocumentFile(local.path, dom::DefaultFetchLimits().maxBytes, source.bytes, error)) {
        return false;
    }
    source.url = "file://" + local.path;
    return true;
}

int RunFeed(DownloadJob& task, const std::string& location, const DownloadOptions& options) {
    FeedSource source;
    dom::ParseError error;
    if (!ReadFeedBytes(location, source, error)) {
        task.errorText = LoadErrorText(error, task.source);
        return 0;
    }
    ConvertedFeed converted = ConvertFeed(source, options.feedLimits);
    if (!converted.ok) {
        error.code = converted.errorCode;
        error.line = converted.errorLine;
        error.column = converted.errorColumn;
        error.reason = converted.error;
        task.errorText = LoadErrorText(error, task.source);
        return 0;
    }
    task.omittedEntries = converted.omittedCount;
    if (task.localFile.empty()) {
        return 1;
    }
    SaveTextOrReport(converted.document, task);
    if (task.errorText.empty()) {
        task.firstEntry = std::move(converted.first);
    }
    return 1;
}

int Run(DownloadJob& task, const DownloadOptions& options) {
    const std::string& location = task.feedUrl.empty() ? task.source : task.feedUrl;
    if (!options.allowLocalSources && !IsWebLocation(location)) {
        dom::ParseError refused;
        refused.code = dom::kLoadErrorScheme;
        refused.reason = std::string(kOnlyWebLocations) + location;
        task.errorText = LoadErrorText(refused, task.source);
        return 0;
    }

    if (!task.feedUrl.empty()) {
        return RunFeed(task, location, options);
    }

    dom::Document document = dom::Document::Create();
    if (!document) {
        return 0;
    }
    if (!document.Load(location)) {
        task.errorText = LoadErrorText(document.GetParseError(), task.source);
        return 0;
    }
    if (task.localFile.empty()) {
        return 1;
    }

    if (StampTreeSource(document, task.source, treedoc::kTypeUrl) == 1) {
        RestrictToWebLocations(document);
    }
    SaveOrReport(document, task);
    return 1;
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
