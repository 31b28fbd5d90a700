#include "treedoc/Subscriptions.h"

#include "treedoc/ItemResolution.h"
#include "treedoc/ProgramDirectory.h"
#include "treedoc/TreeFormat.h"
#include "treedoc/TreeItems.h"

namespace treedoc {

namespace {

bool IsTreeNode(const dom::Node& node) {
    return node && node.IsElement() && node.Name() == kTreeNodeElement;
}

// The first TreeNode of index.xml's root when `node`'s document is the data
// folder's index.xml; none otherwise.
dom::Node FirstItemOfIndex(const dom::Node& node) {
    if (!node) return {};
    const dom::Document doc = node.OwnerDocument();
    if (!doc) return {};
    const dom::Node root = doc.DocumentElement();
    if (!root || root.Name() != kTreeElement) return {};
    dom::Node first;
    for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) {
        if (IsTreeNode(n)) {
            first = n;
            break;
        }
    }
    if (!first) return {};
    if (!IsSameLocalDocument(ProgramDirectory() + "/index.xml", doc.Url())) return {};
    return first;
}

void CollectThroughFolders(const dom::Node& first, std::vector<dom::Node>& out) {
    for (const dom::Node& node : ItemNodes(first)) {
        if (IsInlineFolder(node)) {
            CollectThroughFolders(node.FirstChild(), out);
        } else {
            out.push_back(node);
        }
    }
}

}  // namespace

bool IsSubscriptionsItem(const dom::Node& node) {
    if (!IsTreeNode(node)) return false;
    const dom::Node parent = node.ParentNode();
    if (!parent || !(parent == node.OwnerDocument().DocumentElement())) return false;
    return FirstItemOfIndex(node) == node;
}

bool IsInSubscriptions(const dom::Node& node) {
    if (!IsTreeNode(node)) return false;
    // The top-level item the node stands under: the child of the root above it.
    dom::Node top = node;
    const dom::Node root = node.OwnerDocument().DocumentElement();
    for (dom::Node parent = top.ParentNode(); parent && !(parent == root);
         parent = parent.ParentNode()) {
        top = parent;
    }
    if (top == node || !top.ParentNode()) return false;
    return FirstItemOfIndex(node) == top;
}

bool IsInlineFolder(const dom::Node& node) {
    return IsTreeNode(node) && !node.HasAttribute(kAttrRss) && !node.HasAttribute(kAttrNodeSrc) &&
           HasInlineChildren(node);
}

std::vector<dom::Node> ItemsThroughFolders(const dom::Node& first) {
    std::vector<dom::Node> items;
    CollectThroughFolders(first, items);
    return items;
}

}  // namespace treedoc
