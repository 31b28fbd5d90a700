#pragma once
// OPML, the subscription list every feed reader imports and exports: outlines
// with an xmlUrl are feeds, outlines holding outlines are folders.

#include <string>
#include <vector>

#include "exchange/ExchangeItem.h"

namespace exchange {

// Reads an OPML 1.0 or 2.0 document. Feeds and links keep only web
// addresses; everything else an outline carries (reader-private attributes,
// types, dates) is ignored. Throws ExchangeError for anything that is not a
// well-formed OPML document.
ImportResult ReadOpml(const std::string& bytes);

// An OPML 2.0 document (UTF-8) of `items`: feeds as outlines of type "rss"
// with text, title, xmlUrl and htmlUrl; folders as outlines holding theirs.
// Links and folders without feeds are left out.
std::string WriteOpml(const std::string& title, const std::vector<ExchangeItem>& items);

}  // namespace exchange
