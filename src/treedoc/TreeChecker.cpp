/*
 * Walks a tree of documents depth first and records how each item resolves. CheckTree creates the
 * report and a Walker that fills it; Walk pops an item, resolves it, and pushes the children found
 * inline or in another document through Open. Open's set of read documents is what ends loops
 * between documents. PrintCheckReport then writes the finished report as text.
 */
#include "treedoc/TreeChecker.h"

#include <filesystem>
#include <set>
#include <utility>

#include "treedoc/Dom.h"
#include "treedoc/DomFiles.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"

namespace treedoc {

namespace {

// The node is used after Open's Document variable is gone, so the walk relies on a node keeping
// its document usable.
struct Pending {
    dom::Node node;
    std::string path;
};

// A null `first` gives an empty list; text, comments and Desc elements are skipped.
std::vector<dom::Node> TreeNodesFrom(const dom::Node& first) {
    std::vector<dom::Node> nodes;
    for (dom::Node n = first; n; n = n.NextSibling()) {
        if (n.IsElement() && n.Name() == kTreeNodeElement) nodes.push_back(n);
    }
    return nodes;
}

class Walker {
public:
    explicit Walker(CheckReport& report) : m_report(report) {}

    // The top-level items of the document at `location`, or none when it was
    // read before or fails to load.
    std::vector<dom::Node> Open(const std::string& location) {
        const dom::LocalPath local = dom::LocalPathFromLocation(location);
        std::string key = local.ok ? local.path : location;
        std::error_code ec;
        if (local.ok) {
            // Links and ".." are resolved so that two spellings of one file share a key. If that
            // fails, the path as given serves as the key.
            const auto canonical = std::filesystem::weakly_canonical(local.path, ec);
            if (!ec) key = canonical.string();
        }
        // Entered before loading, so a document that fails to load is reported once, however many
        // items point to it.
        if (!m_seen.insert(key).second) return {};
        dom::Document doc = dom::Document::Create();
        if (!doc.Load(location)) {
            m_report.failures.push_back({location, FormatParseError(doc.GetParseError())});
            return {};
        }
        const dom::Node root = doc.DocumentElement();
        if (root.Name() != kTreeElement || !root.HasChildNodes()) return {};
        return TreeNodesFrom(root.FirstChild());
    }

    void Walk(const std::string& indexLocation) {
        // An explicit stack instead of recursion: the depth of the tree does not use up the call
        // stack.
        std::vector<Pending> stack;
        Push(stack, Open(indexLocation), "");
        while (!stack.empty()) {
            Pending p = std::move(stack.back());
            stack.pop_back();
            // Fresh for each item, since RESOLVE_NONE leaves source and localFile untouched and
            // they must then print as empty.
            CheckedItem item{};
            item.path = p.path;
            item.status = ResolveItem(p.node, item.source, item.localFile, item.feedUrl);
            std::vector<dom::Node> children;
            switch (item.status) {
                case RESOLVE_NONE:
                    children = TreeNodesFrom(p.node.FirstChild());
                    break;
                case RESOLVE_LOCAL:
                    children = Open(item.source);
                    break;
                case RESOLVE_FRESH:
                // A stale copy is still walked; its age shows only in the status.
                case RESOLVE_STALE:
                    children = Open(item.localFile);
                    break;
                // A missing copy has nothing to open, so the walk ends at this item.
                default:
                    break;
            }
            m_report.items.push_back(item);
            Push(stack, children, p.path);
        }
    }

private:
    static void Push(std::vector<Pending>& stack, const std::vector<dom::Node>& nodes,
                     const std::string& parentPath) {
        // Reversed, so the walk pops them in document order.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            const std::string title = GetNodeAttribute(*it, kAttrTitle);
            std::string path = parentPath;
            // No separator at the top: "News" stays "News", and its child "Today" becomes "News /
            // Today".
            if (!path.empty()) path += " / ";
            path += title;
            stack.push_back({*it, std::move(path)});
        }
    }

    // Not owned; the report must outlive the walker.
    CheckReport& m_report;
    std::set<std::string> m_seen;
};

// Tabs and line breaks inside a field would break the line format.
std::string Field(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

}  // namespace

CheckReport CheckTree(const std::string& indexLocation) {
    CheckReport report;
    Walker(report).Walk(indexLocation);
    return report;
}

// Item lines have five columns, with empty fields kept, and failure lines have three, starting
// with "FAILED". Scripts can tell them apart by the first column.
void PrintCheckReport(const CheckReport& report, std::ostream& out) {
    for (const CheckedItem& item : report.items) {
        out << ItemStatusName(item.status) << '\t' << Field(item.path) << '\t' << Field(item.source)
            << '\t' << Field(item.localFile) << '\t' << Field(item.feedUrl) << '\n';
    }
    for (const FailedDocument& f : report.failures) {
        out << "FAILED\t" << Field(f.location) << '\t' << Field(f.error) << '\n';
    }
}

}  // namespace treedoc
