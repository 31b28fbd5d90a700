#pragma once
// Finding the feed behind an address: the address may be a feed itself, or a
// page that announces its feeds with <link rel="alternate">, or a site that
// has one at a usual place.

#include <string>
#include <vector>

namespace exchange {

struct FeedIdentity {
    bool isFeed = false;
    std::string title;  // the feed's own title
    std::string site;   // the site it belongs to, when it says
};

// Whether `bytes` are an RSS (0.9x, 1.0, 2.0), Atom or JSON Feed document,
// and if so its title and site.
FeedIdentity IdentifyFeed(const std::string& bytes);

struct FeedLink {
    std::string url;    // absolute, http or https
    std::string title;  // as the page gives it; may be empty
};

// The feeds a page announces: <link rel="alternate"> elements of an RSS,
// Atom or JSON Feed type, with relative addresses resolved against
// `pageUrl` (or the page's <base href>). Each address once, in page order.
std::vector<FeedLink> AnnouncedFeeds(const std::string& html, const std::string& pageUrl);

// Where sites usually keep their feed, for a page that announces none:
// /feed, /rss.xml, /atom.xml, /feed.xml, /index.xml of the page's site.
std::vector<std::string> UsualFeedLocations(const std::string& pageUrl);

// The page's <title>, for naming a feed that has no title of its own.
std::string PageTitle(const std::string& html);

}  // namespace exchange
