#pragma once
// Reads our tree documents back out as plain entries, for export: the feeds
// of the whole tree for an OPML file, or one favourites document's links for
// a bookmark file.

#include <string>
#include <vector>

#include "exchange/ExchangeItem.h"
#include "treedoc/Dom.h"

namespace exchange {

// The items of `doc`'s root, following each item whose children live in a
// local tree document into that document (each document once, so loops
// end; never the network, never downloaded copies). Items with inline or
// linked children are folders, keeping their own web Href when they have
// one; an item with a feed is a feed; an item with a web Href is a link;
// anything else is left out.
std::vector<ExchangeItem> ReadTreeItems(const dom::Document& doc);

// Keeps only the feeds and the folders that lead to them.
std::vector<ExchangeItem> FeedsOnly(const std::vector<ExchangeItem>& items);

// Loads a tree document for export; throws ExchangeError when it cannot be read.
dom::Document LoadTreeDocumentForExport(const std::string& location);

}  // namespace exchange
