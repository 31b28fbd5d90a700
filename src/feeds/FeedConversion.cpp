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

// A URL that would close the template's attribute or open markup in it.
bool BreaksAttribute(const std::string& text) {
    return text.find_first_of("\"<") != std::string::npos;
}

void ConvertEntry(const dom::Node& entry, const dom::Document& tree, dom::Node& treeNode) {
    for (dom::Node child = entry.FirstChild(); child; child = child.NextSibling()) {
        switch (MatchEntryChild(child.Name())) {
            case EntryField::Title:
                treeNode.SetAttribute(treedoc::kAttrTitle, child.Text());
                break;
            case EntryField::Href:
                treeNode.SetAttribute(treedoc::kAttrHref, child.Text());
                break;
            case EntryField::Date:
                treeNode.SetAttribute(treedoc::kAttrDate, child.Text());
                break;
            case EntryField::Desc: {
                dom::Node desc = tree.CreateElement(treedoc::kDescElement);
                desc.SetText(child.Text());
                treeNode.AppendChild(desc);
                break;
            }
            case EntryField::None:
                break;
        }
    }
}

}  // namespace

EntryField MatchEntryChild(const std::string& nodeName) {
    if (SameStart(nodeName, "title", 5)) return EntryField::Title;
    if (SameStart(nodeName, "link", 5)) return EntryField::Href;
    if (SameStart(nodeName, "pubDate", 5)) return EntryField::Date;
    if (SameStart(nodeName, "description", 11)) return EntryField::Desc;
    return EntryField::None;
}

std::string EscapeAmpersands(const std::string& url) {
    std::string out;
    out.reserve(url.size() + 16);
    for (char c : url) {
        if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
    return out;
}

dom::Document ConvertFeedToTree(const dom::Document& feed, std::string* whyNot) {
    auto fail = [whyNot](const std::string& reason) {
        if (whyNot) *whyNot = reason;
        return dom::Document();
    };
    if (!feed) {
        return fail("no feed document");
    }
    const std::string url = feed.Url();

    dom::Document tree = dom::Document::Create();
    if (!tree) {
        return fail("no new document");
    }
    // The template is joined as text with the URL inside the BaseURL
    // attribute. A URL holding a quote or "<" would end the attribute early
    // and could add markup of its own, so such a URL is set through the DOM
    // instead, which stores the same value either way.
    const bool literal = !BreaksAttribute(url);
    const std::string text = std::string(treedoc::kFeedTemplatePrefix) +
                             (literal ? EscapeAmpersands(url) : std::string()) +
                             treedoc::kFeedTemplateSuffix;
    if (!tree.LoadXml(text)) {
        return fail(treedoc::FormatParseError(tree.GetParseError()));
    }
    dom::Node root = tree.DocumentElement();
    if (!root) {
        return fail("the template has no root element");
    }
    if (!literal) {
        root.SetAttribute(treedoc::kAttrBaseUrl, url);
    }

    const std::vector<dom::Node> entries = feed.GetElementsByTagName("item");
    for (const dom::Node& entry : entries) {
        dom::Node treeNode = tree.CreateElement(treedoc::kTreeNodeElement);
        ConvertEntry(entry, tree, treeNode);
        root.AppendChild(treeNode);
    }
    return tree;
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
