#include "feeds/Headline.h"

#include "feeds/FeedValues.h"
#include "treedoc/TreeFormat.h"

namespace feeds {

int ReadFirstEntry(const std::string& path, FirstEntry& entry) {
    dom::Document document = dom::Document::Create();
    if (!document) {
        return 0;
    }
    if (!document.Load(path)) {
        return 1;
    }
    const dom::Node root = document.DocumentElement();
    if (!root) {
        return 0;
    }
    if (root.Name() != treedoc::kTreeElement) {
        return 1;
    }
    // The first entry is the first TreeNode: a comment or blank text before it
    // (a remote document written by hand) is not an entry.
    dom::Node first = root.FirstChild();
    while (first && !(first.IsElement() && first.Name() == treedoc::kTreeNodeElement)) {
        first = first.NextSibling();
    }
    if (!first) {
        return 1;
    }
    entry.title = treedoc::GetNodeAttribute(first, treedoc::kAttrTitle);
    entry.href = treedoc::GetNodeAttribute(first, treedoc::kAttrHref);
    entry.date = treedoc::GetNodeAttribute(first, treedoc::kAttrDate);
    entry.description = treedoc::GetNodeDescription(first);
    return 1;
}

namespace {

// A feed item's own description is written once, from its first headline, into
// the user's document (index.xml for 新闻订阅). Copies keep whole articles now,
// so a long one is cut to a plain teaser here: a hundred feeds must not bring
// a hundred articles into the document the tree reads first.
constexpr size_t kHeadlineTextBytes = 1024;
constexpr size_t kHeadlineTeaserChars = 200;

std::string HeadlineText(const std::string& description) {
    if (description.size() <= kHeadlineTextBytes) return description;
    const std::string text = HtmlAsText(description);
    size_t at = 0;
    size_t chars = 0;
    // Counted in characters: a UTF-8 sequence is never cut.
    while (at < text.size() && chars < kHeadlineTeaserChars) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        ++chars;
    }
    if (at >= text.size()) return text;
    return text.substr(0, at) + "…";
}

}  // namespace

int ApplyHeadline(const dom::Node& node, const FirstEntry& entry, const std::string& file) {
    dom::Node holder;
    if (treedoc::FirstChildIsNamed(node, treedoc::kDescElement)) {
        holder = node.FirstChild();
    } else {
        const dom::Document owner = node.OwnerDocument();
        holder = owner.CreateElement(treedoc::kDescElement);
        holder.SetText(HeadlineText(entry.description));
        dom::Node target = node;
        const dom::Node first = node.FirstChild();
        if (first) {
            target.InsertBefore(holder, first);
        } else {
            target.AppendChild(holder);
        }
    }
    auto setIfAny = [&holder](const char* name, const std::string& value) {
        if (!value.empty()) {
            holder.SetAttribute(name, value);
        }
    };
    setIfAny(treedoc::kAttrTitle, entry.title);
    setIfAny(treedoc::kAttrHref, entry.href);
    setIfAny(treedoc::kAttrNodeSrc, file);
    setIfAny(treedoc::kAttrDate, entry.date);
    return 1;
}

}  // namespace feeds
