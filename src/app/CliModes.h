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

}  // namespace app

namespace app {
// The window: the browser with its navigation tree (the default mode).
int RunWindowMode(int argc, char** argv);
}  // namespace app
