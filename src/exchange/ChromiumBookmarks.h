#pragma once
// Chromium's own bookmark store, the JSON file "Bookmarks" in a profile
// folder (Chrome, Chromium, Edge, Brave): roots such as the bookmark bar,
// each a tree of "folder" and "url" nodes.

#include <string>

#include "exchange/ExchangeItem.h"

namespace exchange {

// Each root that holds something becomes a folder named after it. Only http
// and https bookmarks are kept. Throws ExchangeError for anything that is
// not such a file.
ImportResult ReadChromiumBookmarks(const std::string& bytes);

// Reads a bookmark file of either kind, told apart by its first character.
ImportResult ReadBookmarkFile(const std::string& bytes);

}  // namespace exchange
