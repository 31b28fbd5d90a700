/*
 * Loads tree documents, lists their items and saves them back, reporting trouble as text for the
 * user. LoadTreeFile gives the first child of the root, from which ItemNodes collects the items.
 * SaveOwnerDocument writes a node's whole document to the URL it came with.
 */
#include "treedoc/TreeItems.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "treedoc/DomFiles.h"
#include "treedoc/ItemResolution.h"
#include "treedoc/TreeFormat.h"

namespace treedoc {

// Stops at the first TreeNode without an attribute collection: the items before it are returned
// and `complete`, which may be null, turns false.
std::vector<dom::Node> ItemNodes(const dom::Node& first, bool* complete) {
    std::vector<dom::Node> nodes;
    if (complete) *complete = true;
    for (dom::Node node = first; node; node = node.NextSibling()) {
        if (!node.IsElement() || node.Name() != kTreeNodeElement) continue;
        if (!node.HasAttributeCollection()) {
            if (complete) *complete = false;
            break;
        }
        nodes.push_back(node);
    }
    return nodes;
}

bool HasChildrenToLoad(const dom::Node& node) {
    return node.HasAttribute(kAttrRss) || node.HasAttribute(kAttrNodeSrc) ||
           HasInlineChildren(node);
}

TreeFileLoad LoadTreeFile(const std::string& location) {
    TreeFileLoad load;
    load.document = dom::Document::Create();
    if (!load.document) return load;
    if (!load.document.Load(location)) {
        load.caption = "加载文件:" + location;
        load.text = FormatParseError(load.document.GetParseError());
        return load;
    }
    const dom::Node root = load.document.DocumentElement();
    if (!root) {
        load.caption = "加载文件错误!";
        load.text = "空的文档!";
        return load;
    }
    load.ok = true;
    // A root that is not a Tree, or has no children, still counts as loaded; firstItem is then
    // left unset.
    if (root.Name() == kTreeElement && root.HasChildNodes()) {
        load.firstItem = root.FirstChild();
    }
    return load;
}

bool IsSameLocalDocument(const std::string& location, const std::string& documentUrl) {
    if (documentUrl.empty()) return false;
    const dom::LocalPath target = dom::LocalPathFromLocation(location);
    const dom::LocalPath holder = dom::LocalPathFromLocation(documentUrl);
    if (!target.ok || !holder.ok) return false;
    // The same file whatever the spelling: links, "..", a relative path.
    std::error_code error;
    // A file that does not exist sets `error` and counts as different.
    return std::filesystem::equivalent(target.path, holder.path, error) && !error;
}

// An empty result means saved, or nothing to save: a null node or a document without a URL.
std::string SaveOwnerDocument(const dom::Node& node) {
    if (!node) return {};
    // Declared outside the try block so that the message can name the file.
    std::string url;
    try {
        const dom::Document owner = node.OwnerDocument();
        url = owner.Url();
        if (url.empty()) return {};
        owner.Save(url);
    } catch (const std::exception& error) {
        return "保存文件失败: " + url + ": " + error.what();
    }
    return {};
}

}  // namespace treedoc
