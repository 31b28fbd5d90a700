#pragma once
// The network side of subscribing: what the address the user gave leads to.
// Runs the fetches itself, bounded by the limits it is given.

#include <string>
#include <vector>

#include "treedoc/Fetch.h"

namespace exchange {

struct FeedChoice {
    std::string url;
    std::string title;        // the feed's title, or the page's name for it
    std::string site;         // the page the feed belongs to
    bool identified = false;  // title and site came from the feed itself
};

struct FeedLookup {
    std::vector<FeedChoice> choices;
    std::string error;  // why there is nothing to choose, in Chinese
};

// An address typed without a scheme, with the one the address box gives it:
// http for localhost and IP addresses, https for every other host.
std::string WithTypedScheme(const std::string& address);

// The address is first given a scheme as above. A feed address gives itself.
// A page gives the feeds it announces; when it announces none, the usual
// locations of its site that answer with a feed.
FeedLookup LookUpFeeds(const std::string& address, const dom::FetchLimits& limits);

// Fetches a chosen feed for its own title and site; fills `error` and returns
// false when the address does not answer with a feed.
bool CompleteFeedChoice(FeedChoice& choice, const dom::FetchLimits& limits, std::string& error);

}  // namespace exchange
