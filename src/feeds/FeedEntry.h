#pragma once
// What every feed reader (RSS, Atom, JSON Feed) produces and the tree
// document writer consumes: plain values, already cut to the limits.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace feeds {

enum class EntryAttribute { Title, Href, Date };

// A file the entry carries: a podcast's audio, a video.
struct FeedEnclosure {
    std::string href;    // absolute http(s)
    std::string type;    // media type, empty when not given
    std::string length;  // bytes as the feed gives them, empty when not given
};

struct FeedEntry {
    // Title, Href and Date in the order the entry listed them; each at most once.
    std::vector<std::pair<EntryAttribute, std::string>> attributes;
    // The fullest of the entry's texts first, then the others it does not
    // already hold.
    std::vector<std::string> descriptions;
    std::vector<std::string> authors;  // names, in order, without repeats
    std::string image;                 // absolute http(s), empty when none
    std::vector<FeedEnclosure> enclosures;
    std::vector<std::string> categories;  // without repeats

    const std::string* Find(EntryAttribute which) const {
        for (const auto& [name, value] : attributes) {
            if (name == which) return &value;
        }
        return nullptr;
    }
};

// The channel itself, shown at the top of the feed's page.
struct FeedChannel {
    std::string title;
    std::string link;
};

// Takes a feed's entries in the feed's order, each as soon as the reader has
// it, so that no reading holds every entry at once.
class FeedEntrySink {
public:
    virtual ~FeedEntrySink() = default;
    // `channel` is what the feed said of itself before this entry ended.
    virtual void Entry(const FeedChannel& channel, FeedEntry&& entry) = 0;
    // Nothing more can be taken (a write failed): the reader may stop.
    virtual bool Stopped() const { return false; }
};

// Everything one read of a feed yields besides its entries.
struct FeedContent {
    FeedChannel channel;
    FeedEntrySink* sink = nullptr;  // takes the entries; none: they are only counted
    size_t kept = 0;                // entries within the limit
    size_t omitted = 0;             // entries beyond the limit
};

}  // namespace feeds
