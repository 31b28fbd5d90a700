#include "feeds/DownloadAndConvert.h"

#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "feeds/FeedConversion.h"
#include "feeds/FeedTexts.h"
#include "treedoc/Dom.h"
#include "treedoc/TreeFormat.h"

namespace feeds {

namespace {

std::string LoadErrorText(const dom::ParseError& error, const std::string& source) {
    return std::string(kLoadErrorPrefix) + treedoc::FormatParseError(error) + source;
}

// A fresh data folder may not have its rss/ or url/ folder yet. Only the
// last folder is made: a path whose parents are missing stays an error.
void MakeCopyFolder(const std::string& localFile) {
    std::string path = localFile;
    if (path.rfind("file://", 0) == 0) {
        path.erase(0, 7);
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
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

int Run(DownloadJob& task, const DownloadOptions& options) {
    const std::string& location = task.feedUrl.empty() ? task.source : task.feedUrl;
    if (!options.allowLocalSources && !IsWebLocation(location)) {
        dom::ParseError refused;
        refused.code = dom::kLoadErrorScheme;
        refused.reason = std::string(kOnlyWebLocations) + location;
        task.errorText = LoadErrorText(refused, task.source);
        return 0;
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

    if (!task.feedUrl.empty()) {
        std::string whyNot;
        dom::Document tree = ConvertFeedToTree(document, &whyNot);
        if (!tree) {
            task.errorText = std::string(kConvertErrorPrefix) + whyNot;
            return 1;
        }
        SaveOrReport(tree, task);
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
