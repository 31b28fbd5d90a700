#pragma once
// What every feed reader (RSS, Atom, JSON Feed) produces and the tree
// document writer consumes: plain values, already cut to the limits.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace feeds {

enum class EntryAttribute { Title, Href, Date };

struct FeedEntry {
    // Title, Href and Date in the order the entry listed them; each at most once.
    std::vector<std::pair<EntryAttribute, std::string>> attributes;
    // One per description the entry carries, in its order.
    std::vector<std::string> descriptions;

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

// Everything one read of a feed yields.
struct FeedContent {
    FeedChannel channel;
    std::vector<FeedEntry> entries;  // at most the limit
    size_t omitted = 0;              // entries beyond the limit
};

}  // namespace feeds
