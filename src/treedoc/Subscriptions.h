#pragma once
// The reader's subscriptions: the first top-level item of the data folder's
// index.xml (新闻订阅) and everything inside it. index.xml itself is not an
// editable document, but the subscriptions are managed like favourites, and
// their feeds get headlines at any depth, through folders held inline.

#include <vector>

#include "treedoc/Dom.h"

namespace treedoc {

// Whether `node` is the first top-level item of the data folder's index.xml.
bool IsSubscriptionsItem(const dom::Node& node);

// Whether `node` stands inside that item, at any depth (not the item itself).
bool IsInSubscriptions(const dom::Node& node);

// Whether `node` is a folder that holds its items inline: no feed, no
// NodeSrc, TreeNode children. The subscriptions' feeds are found through these.
bool IsInlineFolder(const dom::Node& node);

// The items of the sibling list that starts at `first`, with the items of
// inline folders in their place instead of the folders, at any depth: the
// items that get headlines when `first` starts the subscriptions' children.
std::vector<dom::Node> ItemsThroughFolders(const dom::Node& first);

}  // namespace treedoc
