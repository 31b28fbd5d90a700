// vantiro --convert SOURCE FILE: what a download worker does for one feed,
// from the command line.

#include <cstdio>

#include "app/CliModes.h"
#include "app/FeedSettings.h"
#include "feeds/DownloadAndConvert.h"
#include "feeds/DownloadJob.h"

namespace app {

int RunConvertMode(const std::string& source, const std::string& file) {
    if (source.empty() || file.empty()) {
        std::fputs("vantiro: --convert needs a SOURCE and a FILE that are not empty\n", stderr);
        return 2;
    }
    feeds::DownloadJob task;
    task.feedUrl = source;
    task.localFile = file;
    ApplyFeedSettings();
    feeds::DownloadOptions options;
    options.allowLocalSources = true;  // the user typed it; not a document's say
    options.keepOtherSourcesCopies = false;  // the file too
    feeds::DownloadAndConvert(task, options);
    if (!task.errorText.empty()) {
        std::fprintf(stderr, "vantiro: %s\n", task.errorText.c_str());
        return 1;
    }
    if (task.omittedEntries > 0) {
        std::printf("%zu 个条目略去\n", task.omittedEntries);
    }
    return 0;
}

}  // namespace app
