#pragma once
// The modes that run without a window. Each returns the process exit status.

#include <string>

namespace app {

// Loads index.xml of the program directory and every local tree document it
// reaches; prints one line per item and then the documents that failed.
int RunCheckMode();
// Converts the feed at `source` into a tree document written to `file`.
int RunConvertMode(const std::string& source, const std::string& file);
// Headline downloads as at start-up, then the save done at closing.
int RunRefreshMode(int argc, char** argv);
// Imports and exports of other programs' files (ExchangeModes.cpp). Paths
// are absolute or relative to the data folder, the working directory by now.
// `path` made absolute against the working directory (empty stays empty).
std::string AbsoluteFromHere(const std::string& path);
int RunImportOpmlMode(const std::string& file, bool intoNews);
int RunExportOpmlMode(const std::string& file);
int RunImportBookmarksMode(const std::string& file);
// DOC is looked for where the user is first, then in the data folder.
int RunExportBookmarksMode(const std::string& documentFromHere, const std::string& document,
                           const std::string& file);

}  // namespace app

namespace app {
// The window: the browser with its navigation tree (the default mode).
int RunWindowMode(int argc, char** argv);
}  // namespace app
