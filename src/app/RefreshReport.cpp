/*
 * Formats a refresh's result lines, progress and summary as plain strings, leaving the printing to
 * the caller.
 */
#include "app/RefreshReport.h"

#include <algorithm>

namespace app {

std::string RefreshLine(const std::string& title, const std::string& feedUrl,
                        const std::string& source, const std::string& error,
                        uint64_t omittedEntries) {
    std::string result = error.empty() ? "成功" : error;
    if (error.empty() && omittedEntries > 0) {
        result += "(" + std::to_string(omittedEntries) + " 个条目略去)";
    }
    return title + "\t" + (feedUrl.empty() ? source : feedUrl) + "\t" + result + "\n";
}

std::string RefreshProgress(size_t finished, size_t total) {
    // The larger count stands as the total, so 3 finished of 2 reads [3/3].
    return "[" + std::to_string(finished) + "/" + std::to_string(std::max(total, finished)) + "]\n";
}

// Needs failed <= finished, since the unsigned difference would wrap; 3 and 2 give 1/3.
std::string RefreshSummary(size_t finished, size_t failed) {
    return std::to_string(finished - failed) + "/" + std::to_string(finished) + " 个下载完成, " +
           std::to_string(failed) + " 个失败\n";
}

}  // namespace app
