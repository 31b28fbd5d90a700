#pragma once
// The lines --refresh prints, whether it runs alone or a window does the work.

#include <cstdint>
#include <string>

namespace app {

// One finished download, for stdout: title, feed URL (or source), and 成功 or the error.
std::string RefreshLine(const std::string& title, const std::string& feedUrl,
                        const std::string& source, const std::string& error,
                        uint64_t omittedEntries);
// Progress, for stderr.
std::string RefreshProgress(size_t finished, size_t total);
// The last line, for stderr.
std::string RefreshSummary(size_t finished, size_t failed);

}  // namespace app
