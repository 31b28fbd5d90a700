#pragma once
// A document shown inside itself: an item whose children come from the very
// document that holds it (or holds one of its ancestors) would nest that
// document again at every level it is opened.

#include <functional>
#include <string>

#include "treedoc/Dom.h"

class QTreeWidgetItem;

// The error item's text, after the usual load error prefix and before the
// document's location.
inline constexpr const char* kDocumentHoldsItself = "文档不能在它自己之中打开: ";

// Whether the local document at `location` (a path or a file URL) is the
// document of `parent` or of one of its ancestors. Web locations and
// documents that do not exist never count.
bool DocumentHoldsItem(const std::string& location, QTreeWidgetItem* parent);

// The copy of a document the tree holds, or none: a document being edited is
// judged as it stands in memory.
using HeldDocumentLookup = std::function<dom::Document(const std::string& location)>;

// Whether putting `branch` (an item and every item inside it) into the
// document `target` would have `target` include itself: an item of the
// branch names, by NodeSrc, a local document from which `target` is reached
// again through the NodeSrc of items, over any number of documents. Web
// locations and documents that cannot be read end a chain.
bool BranchWouldIncludeDocument(const dom::Node& branch, const dom::Document& target,
                                const HeldDocumentLookup& held);
