/*
 * Works on documents in place: it decides what a feed entry's child becomes by comparing the start
 * of its name, writes the source address and type onto a Tree root, and strips item attributes
 * that lead anywhere but the web. The functions share no state, so each result depends on the
 * arguments alone. The stripping rests on IsWebLocation, which can also be called by itself.
 */
#include "feeds/FeedConversion.h"

#include <cstddef>

#include "treedoc/Locations.h"
#include "treedoc/TreeFormat.h"

namespace feeds {

namespace {

unsigned char AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Compares at most `count` characters of `name` with `key`, ignoring ASCII
// letter case; the comparison ends early where both names end. `key` must
// hold at least `count` characters, its terminating NUL included.
bool SameStart(const std::string& name, const char* key, size_t count) {
    // Past its end a short name reads as NUL, so "tit" fails against "title" at i = 3 without an
    // access out of range.
    for (size_t i = 0; i < count; ++i) {
        const unsigned char a = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
        const unsigned char b = static_cast<unsigned char>(key[i]);
        if (AsciiLower(a) != AsciiLower(b)) {
            return false;
        }
        if (a == 0) {
            return true;
        }
    }
    return true;
}

}  // namespace

// A count one past the key's letters takes in its NUL and so demands the whole name: "link" with 5
// rejects "links" at i = 4, while "title" with 5 accepts "titles". A prefix is compared too, so
// "media:title" gives None.
EntryField MatchEntryChild(const std::string& nodeName) {
    if (SameStart(nodeName, "title", 5)) return EntryField::Title;
    if (SameStart(nodeName, "link", 5)) return EntryField::Href;
    if (SameStart(nodeName, "pubDate", 5)) return EntryField::Date;
    if (SameStart(nodeName, "description", 11)) return EntryField::Desc;
    return EntryField::None;
}

int StampTreeSource(dom::Document& document, const std::string& baseUrl,
                    const std::string& type) {
    dom::Node root = document.DocumentElement();
    if (!root || root.Name() != treedoc::kTreeElement) {
        return 0;
    }
    if (!baseUrl.empty()) {
        root.SetAttribute(treedoc::kAttrBaseUrl, baseUrl);
    }
    if (!type.empty()) {
        root.SetAttribute(treedoc::kAttrType, type);
    }
    return 1;
}

bool IsWebLocation(const std::string& location) {
    const size_t first = location.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return false;
    }
    return treedoc::IsWebUrl(location.substr(first));
}

int RestrictToWebLocations(dom::Document& document) {
    int removed = 0;
    auto removeUnless = [&removed](dom::Node& node, const char* name, bool allowed) {
        // The presence test keeps missing attributes out of the count.
        if (node.HasAttribute(name) && !allowed) {
            node.RemoveAttribute(name);
            ++removed;
        }
    };
    for (const char* element : {treedoc::kTreeNodeElement, treedoc::kDescElement}) {
        for (dom::Node node : document.GetElementsByTagName(element)) {
            const std::string href = node.GetAttribute(treedoc::kAttrHref);
            const std::string rss = node.GetAttribute(treedoc::kAttrRss);
            const std::string nodeSrc = node.GetAttribute(treedoc::kAttrNodeSrc);
            // An empty value names nothing and keeps its meaning (an empty Rss
            // still marks a feed item).
            removeUnless(node, treedoc::kAttrHref, href.empty() || IsWebLocation(href));
            removeUnless(node, treedoc::kAttrRss, rss.empty() || IsWebLocation(rss));
            removeUnless(node, treedoc::kAttrNodeSrc,
                         !treedoc::IsAbsoluteNodeSrc(nodeSrc) || IsWebLocation(nodeSrc));
        }
    }
    return removed;
}

}  // namespace feeds
