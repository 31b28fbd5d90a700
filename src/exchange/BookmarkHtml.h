#pragma once
// The Netscape bookmark file, which Firefox, Chromium and most other browsers
// export and import: <DT><H3> starts a folder whose <DL> follows, <DT><A> is
// a bookmark, <DD> describes the entry before it.

#include <string>
#include <vector>

#include "exchange/ExchangeItem.h"

namespace exchange {

// Reads a bookmark file as the flat list of tags it is, with the format's
// unclosed <DT> and <DD>: every entry of a folder of any size, in order.
// Only http and https bookmarks are kept; Firefox's FEEDURL (live bookmarks)
// makes a feed. Text that is not UTF-8 is decoded by the file's META charset,
// else by detection. Throws ExchangeError when the file is no bookmark file
// at all.
ImportResult ReadBookmarkHtml(const std::string& bytes);

// A bookmark file (UTF-8) of `items`: folders, links and feeds, the feeds as
// bookmarks of their site (or of the feed when they have none).
std::string WriteBookmarkHtml(const std::string& title, const std::vector<ExchangeItem>& items);

}  // namespace exchange
