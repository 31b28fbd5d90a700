#pragma once
// Reads an RSS (0.9x, 1.0, 2.0) or Atom (0.3, 1.0) feed in one pass with
// libxml2's SAX interface: entries become plain FeedEntry values as their end
// tags pass, and nothing of the feed is kept beyond them. Nothing external is
// ever read: no DTD, no external entity, no network; a document that
// declares entities is refused.

#include <cstdint>
#include <string>
#include <string_view>

#include "feeds/FeedConverter.h"
#include "feeds/FeedEntry.h"

namespace feeds {

struct XmlReadError {
    int libxmlCode = 0;  // libxml2's error number; 0 for one of ours
    uint32_t code = 0;   // as the load error code: parse base + libxml2's number
    int line = 0;
    int column = 0;
    std::string message;  // libxml2's own text
    std::string detail;   // the name or value the message is about, when libxml2 gives one
};

enum class XmlReadOutcome {
    Feed,      // a feed's root was read (in lenient mode: whatever could be recovered)
    NotAFeed,  // a well-formed start whose root is no feed
    Failed,    // not well-formed (strict), or nothing recoverable (lenient)
};

struct XmlReadResult {
    XmlReadOutcome outcome = XmlReadOutcome::Failed;
    std::string rootName;
    XmlReadError error;  // the first fatal error, when there was one
};

// `text` is UTF-8 (any encoding declaration in it is ignored). `url` is the
// base for relative links. In lenient mode libxml2 recovers from errors.
XmlReadResult ReadXmlFeed(std::string_view text, const std::string& url, bool lenient,
                          const FeedLimits& limits, FeedContent& content);

}  // namespace feeds
