#pragma once
// Reads a JSON Feed (1.0, 1.1) in one pass with nlohmann's SAX interface:
// items become plain FeedEntry values; nothing else of the feed is kept.

#include <string>
#include <string_view>

#include "feeds/FeedConverter.h"
#include "feeds/FeedEntry.h"

namespace feeds {

struct JsonReadResult {
    bool ok = false;
    bool notAFeed = false;  // valid JSON, but no JSON Feed
    std::string error;      // why not, in Chinese
    int line = 0;
    int column = 0;
};

// Whether `text` (UTF-8, no byte-order mark) looks like JSON rather than XML.
bool LooksLikeJson(std::string_view text);

JsonReadResult ReadJsonFeed(std::string_view text, const std::string& url, const FeedLimits& limits,
                            FeedContent& content);

}  // namespace feeds
