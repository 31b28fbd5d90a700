#pragma once
// Bytes in, tree document out: the one entry point that turns whatever a
// feed's server sent into the text of the tree document that is saved as its
// copy. GUI-free and thread-agnostic: every call owns what it builds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "feeds/Headline.h"

namespace feeds {

// What came from the server (or a local file), with what the reply said about it.
struct FeedSource {
    std::string bytes;
    std::string url;              // where the bytes came from; the document's BaseURL
    std::string httpContentType;  // the Content-Type header, may be empty
    std::string etag;             // stored on the root when not empty
    std::string lastModified;     // stored on the root when not empty
    // The reply's Content-Location header: where relative links in the feed
    // are resolved from (itself relative to `url`), when not empty.
    std::string contentLocation;
};

// What one conversion may cost and keep.
struct FeedLimits {
    size_t maxEntries = 5000;               // the feed's first entries, in its order
    size_t maxTitleChars = 4000;            // a longer title is cut, with a mark
    size_t maxDescriptionBytes = 1u << 20;  // a longer description is cut, with a mark
    size_t maxDateChars = 200;
    size_t maxLinkBytes = 8192;  // a longer link is no link
};

// The limits every download uses: the defaults above, with the user's
// MaxFeedEntries setting applied at start-up. Set before any worker runs.
FeedLimits& DefaultFeedLimits();

// Error codes of a refused feed; the reason says the same in words.
inline constexpr uint32_t kFeedErrorNotAFeed = 0xC00CEFF4;
inline constexpr uint32_t kFeedErrorEncoding = 0xC00CEFF5;

struct ConvertedFeed {
    bool ok = false;
    std::string error;  // the reason, Chinese for the common cases, no prefix
    uint32_t errorCode = 0;
    int errorLine = 0;
    int errorColumn = 0;
    // The whole tree document, UTF-8 XML text, when asked for as text.
    std::string document;
    size_t entryCount = 0;
    size_t omittedCount = 0;  // entries left out beyond the limit
    bool repaired = false;    // the feed was not well-formed and was read leniently
    FirstEntry first;         // the first entry as the document holds it
};

class TreeTextOutput;

// Converts while reading: the document goes to `out` as the feed is read,
// and no reading holds more of it than one entry. A feed that is not
// well-formed is read again, and `out` restarted for it. When the result is
// not ok, what `out` holds is no copy.
ConvertedFeed ConvertFeed(const FeedSource& source, const FeedLimits& limits, TreeTextOutput& out);

// The same, with the whole document handed back as `document`.
ConvertedFeed ConvertFeed(const FeedSource& source, const FeedLimits& limits = {});

}  // namespace feeds
