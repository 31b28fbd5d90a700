/*
 * Takes what a user typed to a feed that can be subscribed to, in two steps. LookUpFeeds completes
 * and fetches the address, then offers the feed itself, the feeds its page announces or, failing
 * those, one found at a usual place. CompleteFeedChoice is then run on the chosen entry and
 * fetches it only if its content has not been identified yet.
 */
#include "exchange/FeedLookup.h"

#include <arpa/inet.h>

#include <cctype>

#include "exchange/ExchangeItem.h"
#include "exchange/FeedDiscovery.h"

namespace exchange {

namespace {

std::string FetchError(const std::string& url, const dom::FetchResult& result) {
    return "无法打开 " + url + "：" + result.error;
}

// "javascript:x" and "file:/x" name a scheme; "localhost:8080/x" names a port.
bool HasScheme(const std::string& address) {
    const size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        // A character no scheme can hold ends the test: "[::1]:80" fails at the bracket,
        // "host/a:b" at the slash.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    const bool port =
        colon + 1 < address.size() && std::isdigit(static_cast<unsigned char>(address[colon + 1]));
    return !port;
}

// The host of "host[:port][/path]": a bracketed IPv6 address as it stands.
std::string HostPart(const std::string& address) {
    const std::string hostAndPort = address.substr(0, address.find_first_of("/?#"));
    if (!hostAndPort.empty() && hostAndPort[0] == '[') {
        // "[::1]:8080/x" gives "[::1]". With no closing bracket npos + 1 wraps to 0, and the host
        // is empty.
        return hostAndPort.substr(0, hostAndPort.find(']') + 1);
    }
    return hostAndPort.substr(0, hostAndPort.find(':'));
}

bool IsOwnMachine(const std::string& host) {
    // Any bracketed address counts, as does any dotted IPv4 address below, not just loopback ones;
    // WithTypedScheme gives them all http.
    if (!host.empty() && host[0] == '[') return true;
    std::string lower = host;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    in_addr ipv4{};
    return lower == "localhost" || inet_pton(AF_INET, host.c_str(), &ipv4) == 1;
}

}  // namespace

std::string WithTypedScheme(const std::string& address) {
    if (HasScheme(address)) return address;
    return (IsOwnMachine(HostPart(address)) ? "http://" : "https://") + address;
}

FeedLookup LookUpFeeds(const std::string& address, const dom::FetchLimits& limits) {
    FeedLookup lookup;
    const std::string url = KeptWebAddress(WithTypedScheme(address));
    if (url.empty()) {
        lookup.error = "只能订阅 http 或 https 地址：" + address;
        return lookup;
    }
    const dom::FetchResult page = dom::FetchUrl(url, limits);
    if (!page.ok) {
        lookup.error = FetchError(url, page);
        return lookup;
    }
    // After a redirect, relative links and the usual places belong to the address that answered,
    // not the one asked for.
    const std::string where = page.effectiveUrl.empty() ? url : page.effectiveUrl;
    const FeedIdentity identity = IdentifyFeed(page.body);
    if (identity.isFeed) {
        lookup.choices.push_back({url, identity.title, identity.site, true});
        return lookup;
    }
    const std::string pageTitle = PageTitle(page.body);
    for (const FeedLink& link : AnnouncedFeeds(page.body, where)) {
        lookup.choices.push_back(
            {link.url, link.title.empty() ? pageTitle : link.title, where, false});
    }
    if (!lookup.choices.empty()) return lookup;
    for (const std::string& guess : UsualFeedLocations(where)) {
        const dom::FetchResult reply = dom::FetchUrl(guess, limits);
        // A failed guess is expected and not reported; an error is set only when no guess turns
        // out to be a feed.
        if (!reply.ok) continue;
        const FeedIdentity found = IdentifyFeed(reply.body);
        if (found.isFeed) {
            lookup.choices.push_back(
                {guess, found.title, found.site.empty() ? where : found.site, true});
            break;
        }
    }
    if (lookup.choices.empty()) lookup.error = "该页面没有提供新闻源：" + url;
    return lookup;
}

// On failure `error` is set and `choice` stays as it was, since its fields change only after the
// content is known to be a feed.
bool CompleteFeedChoice(FeedChoice& choice, const dom::FetchLimits& limits, std::string& error) {
    if (choice.identified) {
        choice.title = FileTitle(choice.title.empty() ? choice.url : choice.title);
        return true;
    }
    const dom::FetchResult reply = dom::FetchUrl(choice.url, limits);
    if (!reply.ok) {
        error = FetchError(choice.url, reply);
        return false;
    }
    const FeedIdentity identity = IdentifyFeed(reply.body);
    if (!identity.isFeed) {
        error = "该地址不是新闻源（RSS、Atom 或 JSON Feed）：" + choice.url;
        return false;
    }
    // The feed's own title and site replace what the page said; where the feed gives none, the
    // page's stay, and the address is the last resort for a title.
    if (!identity.title.empty()) choice.title = identity.title;
    if (!identity.site.empty()) choice.site = identity.site;
    choice.title = FileTitle(choice.title.empty() ? choice.url : choice.title);
    return true;
}

}  // namespace exchange
