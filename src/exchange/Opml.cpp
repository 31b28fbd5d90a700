/*
 * Converts between OPML text and the ExchangeItem tree. Reading parses the bytes, insists on an
 * opml root with a body, walks the outlines recursively and then prunes folders left empty; what
 * is dropped on the way is tallied in the result's omitted counts. Writing fills a fixed skeleton
 * document with the title, the current time and the outlines, skipping branches without a feed.
 * Both directions find elements through ChildNamed, which accepts a null parent.
 */
#include "exchange/Opml.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>

#include "treedoc/Dom.h"
#include "treedoc/TreeFormat.h"

namespace exchange {

namespace {

bool IsElementNamed(const dom::Node& node, const char* name) {
    return node.IsElement() && node.Name() == name;
}

// Looks at direct children only and gives a null node when there is no match or no parent, so
// calls can be nested without checks between them.
dom::Node ChildNamed(const dom::Node& parent, const char* name) {
    if (!parent || !parent.HasChildNodes()) return {};
    for (dom::Node n = parent.FirstChild(); n; n = n.NextSibling()) {
        if (IsElementNamed(n, name)) return n;
    }
    return {};
}

// Readers spell the attributes differently ("xmlUrl", "xmlurl"); the first
// one present wins.
std::string FirstAttribute(const dom::Node& node, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::string value = node.GetAttribute(name);
        // An attribute that is present but empty counts as missing, so the next spelling is still
        // tried.
        if (!value.empty()) return value;
    }
    return {};
}

bool HasOutlines(const dom::Node& node) { return static_cast<bool>(ChildNamed(node, "outline")); }

// Body's own outlines are read at depth 0 and each folder's children one deeper. Dropped feeds and
// links are counted in `omitted`, which all levels share.
void ReadOutlines(const dom::Node& parent, int depth, std::vector<ExchangeItem>& out,
                  Omitted& omitted) {
    if (!parent.HasChildNodes()) return;
    for (dom::Node n = parent.FirstChild(); n; n = n.NextSibling()) {
        if (!IsElementNamed(n, "outline")) continue;
        ExchangeItem item;
        item.title = FirstAttribute(n, {"title", "text"});
        item.description = n.GetAttribute("description");
        const std::string feed = FirstAttribute(n, {"xmlUrl", "xmlurl", "xmlURL"});
        const std::string page = FirstAttribute(n, {"htmlUrl", "htmlurl", "htmlURL", "url"});
        // A feed address decides first: an outline with one is a feed even if it holds outlines,
        // and those are not read.
        if (!feed.empty()) {
            item.feedUrl = KeptWebAddress(feed);
            // The whole outline is dropped when its feed address is refused; it does not fall back
            // to being a link.
            if (item.feedUrl.empty()) {
                ++omitted.feeds;
                continue;
            }
            item.href = KeptWebAddress(page);
            item.title = FileTitle(item.title.empty() ? item.feedUrl : item.title);
        } else if (HasOutlines(n)) {
            // Checked before descending, which bounds the recursion. The folder that breaks the
            // limit fails the whole import instead of being skipped.
            if (depth >= kMaxFolderDepth) throw ExchangeError("OPML 文件的文件夹嵌套过深");
            item.folder = true;
            ReadOutlines(n, depth + 1, item.children, omitted);
        } else {
            // A plain link (type "link"), or an outline of text only.
            item.href = KeptWebAddress(page);
            if (item.href.empty()) {
                ++omitted.links;
                continue;
            }
            if (item.title.empty()) item.title = item.href;
        }
        out.push_back(std::move(item));
    }
}

// The names come from fixed English tables, so the locale cannot change them. tm_mon counts from 0
// and tm_year from 1900: month 0 and year 124 print as "Jan 2024".
std::string Rfc822Now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday],
                  utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return buffer;
}

// A folder counts if a feed lies at any depth below it; the search stops at the first one found.
bool HoldsFeed(const ExchangeItem& item) {
    if (!item.folder) return !item.feedUrl.empty();
    for (const ExchangeItem& child : item.children) {
        if (HoldsFeed(child)) return true;
    }
    return false;
}

void WriteOutlines(const dom::Document& doc, dom::Node parent,
                   const std::vector<ExchangeItem>& items) {
    for (const ExchangeItem& item : items) {
        if (!HoldsFeed(item)) continue;
        dom::Node outline = doc.CreateElement("outline");
        outline.SetAttribute("text", item.title);
        outline.SetAttribute("title", item.title);
        // A folder is written with its title alone; its page address and description are not
        // carried over.
        if (item.folder) {
            WriteOutlines(doc, outline, item.children);
        } else {
            outline.SetAttribute("type", "rss");
            outline.SetAttribute("xmlUrl", item.feedUrl);
            if (!item.href.empty()) outline.SetAttribute("htmlUrl", item.href);
            if (!item.description.empty()) outline.SetAttribute("description", item.description);
        }
        parent.AppendChild(outline);
    }
}

}  // namespace

ImportResult ReadOpml(const std::string& bytes) {
    dom::Document doc = dom::Document::Create();
    if (!doc.LoadBytes(bytes, std::string())) {
        throw ExchangeError("不是有效的 OPML 文件：" +
                            treedoc::FormatParseError(doc.GetParseError()));
    }
    const dom::Node root = doc.DocumentElement();
    if (!root || !IsElementNamed(root, "opml")) {
        throw ExchangeError("不是有效的 OPML 文件：根元素不是 opml");
    }
    const dom::Node body = ChildNamed(root, "body");
    if (!body) throw ExchangeError("不是有效的 OPML 文件：没有 body 元素");
    ImportResult result;
    // The title is optional: without a head or a title the inner lookup gives a null node and
    // result.title stays empty.
    if (const dom::Node title = ChildNamed(ChildNamed(root, "head"), "title")) {
        result.title = title.Text();
    }
    ReadOutlines(body, 0, result.items, result.omitted);
    // Has to follow the reading, since a folder may be empty only because its entries were dropped
    // there.
    PruneEmptyFolders(result.items, result.omitted.emptyFolders);
    return result;
}

std::string WriteOpml(const std::string& title, const std::vector<ExchangeItem>& items) {
    dom::Document doc = dom::Document::Create();
    doc.LoadXml(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<opml version=\"2.0\"><head><title/><dateCreated/></head><body/></opml>");
    const dom::Node root = doc.DocumentElement();
    const dom::Node head = ChildNamed(root, "head");
    // The skeleton above already holds title, dateCreated and body, so these lookups find their
    // elements.
    ChildNamed(head, "title").SetText(title);
    ChildNamed(head, "dateCreated").SetText(Rfc822Now());
    WriteOutlines(doc, ChildNamed(root, "body"), items);
    return doc.Serialize();
}

}  // namespace exchange
