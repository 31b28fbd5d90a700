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

// Whether `item`, a child of its document's root, is the first TreeNode
// there and that document is the data folder's index.xml (asked last: it
// looks at the files).
bool IsFirstItemOfIndex(const dom::Node& item) {
    const dom::Document doc = item.OwnerDocument();
    const dom::Node root = doc ? doc.DocumentElement() : dom::Node();
    if (!root || root.Name() != kTreeElement || !(item.ParentNode() == root)) return false;
    for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) {
        if (IsTreeNode(n)) {
            return n == item && IsSameLocalDocument(ProgramDirectory() + "/index.xml", doc.Url());
        }
    }
    return false;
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
    return IsTreeNode(node) && IsFirstItemOfIndex(node);
}

bool IsInSubscriptions(const dom::Node& node) {
    if (!IsTreeNode(node)) return false;
    // The top-level item the node stands under: the child of the root above it.
    const dom::Node root = node.OwnerDocument().DocumentElement();
    dom::Node top = node;
    for (dom::Node parent = top.ParentNode(); parent && !(parent == root);
         parent = parent.ParentNode()) {
        top = parent;
    }
    return !(top == node) && IsFirstItemOfIndex(top);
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
