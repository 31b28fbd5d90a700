#include "treeview/DocumentCycle.h"

#include <filesystem>
#include <unordered_set>
#include <vector>

#include "treedoc/DomFiles.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"
#include "treedoc/TreeItems.h"
#include "treeview/CLeftView.h"

bool DocumentHoldsItem(const std::string& location, QTreeWidgetItem* parent) {
    if (!parent) {
        return false;
    }
    const dom::LocalPath target = dom::LocalPathFromLocation(location);
    if (!target.ok) {
        return false;
    }
    std::string lastUrl;  // siblings up a chain mostly share one document
    for (QTreeWidgetItem* item = parent; item; item = item->parent()) {
        const dom::Node node = CLeftView::ItemNode(item);
        if (!node) {
            continue;
        }
        const std::string url = node.OwnerDocument().Url();
        // Only the previous URL is remembered: a chain A, A, B, A compares A twice, which cannot
        // change the answer.
        if (url.empty() || url == lastUrl) {
            continue;
        }
        lastUrl = url;
        if (treedoc::IsSameLocalDocument(target.path, url)) {
            return true;
        }
    }
    return false;
}

namespace {

// One spelling per file, so that "/fav/../fav/a.xml", a file URL and a link
// are one document; empty for what is not an existing local file.
std::string FileIdentity(const std::string& location) {
    const dom::LocalPath local = dom::LocalPathFromLocation(location);
    if (!local.ok) return {};
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(local.path, error);
    return error ? std::string() : canonical.string();
}

// The local documents the items of the subtree at `top` name by NodeSrc.
void AddNamedDocuments(const dom::Node& top, std::vector<std::string>& out) {
    std::vector<dom::Node> pending{top};
    while (!pending.empty()) {
        const dom::Node node = pending.back();
        pending.pop_back();
        if (!node.IsElement()) continue;
        if (node.Name() == treedoc::kTreeNodeElement) {
            std::string source, localFile, feedUrl;
            if (treedoc::ResolveItem(node, source, localFile, feedUrl) == treedoc::RESOLVE_LOCAL) {
                out.push_back(source);
            }
        }
        for (dom::Node child = node.HasChildNodes() ? node.FirstChild() : dom::Node(); child;
             child = child.NextSibling()) {
            pending.push_back(child);
        }
    }
}

// A guard against a data folder of many thousands of documents: the search
// gives up, and the tree's own check still stops a loop when it is opened.
constexpr size_t kMaxDocumentsFollowed = 2000;

}  // namespace

bool BranchWouldIncludeDocument(const dom::Node& branch, const dom::Document& target,
                                const HeldDocumentLookup& held) {
    if (!branch || !target) return false;
    const std::string targetFile = FileIdentity(target.Url());
    if (targetFile.empty()) return false;
    std::vector<std::string> pending;
    AddNamedDocuments(branch, pending);
    std::unordered_set<std::string> followed;
    while (!pending.empty()) {
        const std::string location = pending.back();
        pending.pop_back();
        const std::string file = FileIdentity(location);
        if (file.empty()) continue;
        if (file == targetFile) return true;
        if (!followed.insert(file).second) continue;
        if (followed.size() > kMaxDocumentsFollowed) return false;
        dom::Document doc = held ? held(file) : dom::Document();
        if (!doc) {
            doc = dom::Document::Create();
            if (!doc.Load(file)) continue;
        }
        if (const dom::Node root = doc.DocumentElement()) AddNamedDocuments(root, pending);
    }
    return false;
}
