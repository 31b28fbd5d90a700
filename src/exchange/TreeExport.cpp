/*
 * Turns a tree document into nested ExchangeItems, following links into other local tree
 * documents. ReadTreeItems starts a TreeReader, whose ReadChildren sorts each tree node into feed,
 * folder or link and recurses; ReadLinked opens a linked document and hands its root back to
 * ReadChildren. The set of visited paths is shared by the whole walk, which keeps circular links
 * from recursing. FeedsOnly filters such a list afterwards, and LoadTreeDocumentForExport loads a
 * starting document with errors reported by exception.
 */
#include "exchange/TreeExport.h"

#include <set>

#include "treedoc/DomFiles.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"

using namespace treedoc;

namespace exchange {

namespace {

class TreeReader {
public:
    std::vector<ExchangeItem> ReadDocument(const dom::Document& doc, int depth) {
        const dom::LocalPath local = dom::LocalPathFromLocation(doc.Url());
        // The starting document counts as visited, so a link back to it from a branch is not read
        // again.
        if (local.ok) m_seen.insert(local.path);
        const dom::Node root = doc.DocumentElement();
        std::vector<ExchangeItem> out;
        if (root && root.Name() == kTreeElement) ReadChildren(root, depth, out);
        return out;
    }

private:
    void ReadChildren(const dom::Node& parent, int depth, std::vector<ExchangeItem>& out) {
        if (!parent.HasChildNodes()) return;
        for (dom::Node n = parent.FirstChild(); n; n = n.NextSibling()) {
            if (!n.IsElement() || n.Name() != kTreeNodeElement) continue;
            ExchangeItem item;
            item.title = GetNodeAttribute(n, kAttrTitle);
            item.description = GetNodeDescription(n);
            std::string source, localFile, feedUrl;
            const int status = ResolveItem(n, source, localFile, feedUrl);
            // Tested before the status, so a node with a feed address is a feed however else it
            // resolves, and its children are not read.
            if (!feedUrl.empty()) {
                item.feedUrl = KeptWebAddress(feedUrl);
                item.href = KeptWebAddress(GetNodeAttribute(n, kAttrHref));
                if (item.feedUrl.empty()) continue;
                if (RecordsAHeadline(n)) item.description.clear();
            } else if (status == RESOLVE_LOCAL) {
                // Folders beyond the limit are left out silently and the export goes on, unlike
                // the OPML reader, which throws.
                if (depth >= kMaxFolderDepth) continue;
                item.folder = true;
                item.href = KeptWebAddress(GetNodeAttribute(n, kAttrHref));
                // A folder's description is kept only along with a page address.
                if (item.href.empty()) item.description.clear();
                ReadLinked(source, depth + 1, item.children);
            } else if (status == RESOLVE_NONE && HasTreeNodeChild(n)) {
                if (depth >= kMaxFolderDepth) continue;
                item.folder = true;
                // An item that opens a page and has children keeps both.
                item.href = KeptWebAddress(GetNodeAttribute(n, kAttrHref));
                if (item.href.empty()) item.description.clear();
                ReadChildren(n, depth + 1, item.children);
            } else {
                // Whatever is neither feed nor folder, including a node whose source is not local,
                // survives only as a link with a web address.
                item.href = KeptWebAddress(GetNodeAttribute(n, kAttrHref));
                if (item.href.empty()) continue;
            }
            out.push_back(std::move(item));
        }
    }

    // A feed item's description that names an entry is the latest headline
    // the tree recorded there, not something said about the feed.
    static bool RecordsAHeadline(const dom::Node& feed) {
        // The name test comes first because the attribute reads after it rely on that first child
        // being there.
        return FirstChildIsNamed(feed, kDescElement) &&
               (!GetNodeAttribute(feed.FirstChild(), kAttrTitle).empty() ||
                !GetNodeAttribute(feed.FirstChild(), kAttrNodeSrc).empty());
    }

    static bool HasTreeNodeChild(const dom::Node& node) {
        for (dom::Node c = node.FirstChild(); c; c = c.NextSibling()) {
            if (c.IsElement() && c.Name() == kTreeNodeElement) return true;
        }
        return false;
    }

    // Leaves `out` as it was when the source is not local, was visited before, fails to load or
    // has another root; the caller still keeps the folder, with no children.
    void ReadLinked(const std::string& source, int depth, std::vector<ExchangeItem>& out) {
        const dom::LocalPath local = dom::LocalPathFromLocation(source);
        // The path is recorded before loading. If A links to B and B back to A, the second insert
        // of A fails and the walk ends there; a document linked twice gives its items only to the
        // first link.
        if (!local.ok || !m_seen.insert(local.path).second) return;
        dom::Document doc = dom::Document::Create();
        if (!doc.Load(local.path)) return;  // a broken branch is left out, as the tree shows it
        const dom::Node root = doc.DocumentElement();
        if (root && root.Name() == kTreeElement) ReadChildren(root, depth, out);
    }

    std::set<std::string> m_seen;
};

}  // namespace

std::vector<ExchangeItem> ReadTreeItems(const dom::Document& doc) {
    // A new reader for each call, so no visited paths carry over from an earlier export.
    TreeReader reader;
    return reader.ReadDocument(doc, 0);
}

// Works on copies and leaves `items` unchanged. Children are filtered before the folder is judged,
// so a folder holding only links, or only folders of links, disappears.
std::vector<ExchangeItem> FeedsOnly(const std::vector<ExchangeItem>& items) {
    std::vector<ExchangeItem> out;
    for (const ExchangeItem& item : items) {
        if (item.folder) {
            ExchangeItem folder = item;
            folder.children = FeedsOnly(item.children);
            if (!folder.children.empty()) out.push_back(std::move(folder));
        } else if (!item.feedUrl.empty()) {
            out.push_back(item);
        }
    }
    return out;
}

dom::Document LoadTreeDocumentForExport(const std::string& location) {
    dom::Document doc = dom::Document::Create();
    if (!doc.Load(location)) {
        throw ExchangeError("无法读取文档 " + location + "：" +
                            FormatParseError(doc.GetParseError()));
    }
    const dom::Node root = doc.DocumentElement();
    // ReadTreeItems would give an empty list for another root element; checking here turns that
    // into an error the user sees.
    if (!root || root.Name() != kTreeElement) {
        throw ExchangeError("不是树文档：" + location);
    }
    return doc;
}

}  // namespace exchange
