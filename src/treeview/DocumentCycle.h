#pragma once
// A document shown inside itself: an item whose children come from the very
// document that holds it (or holds one of its ancestors) would nest that
// document again at every level it is opened.

#include <string>

class QTreeWidgetItem;

// The error item's text, after the usual load error prefix and before the
// document's location.
inline constexpr const char* kDocumentHoldsItself = "文档不能在它自己之中打开: ";

// Whether the local document at `location` (a path or a file URL) is the
// document of `parent` or of one of its ancestors. Web locations and
// documents that do not exist never count.
bool DocumentHoldsItem(const std::string& location, QTreeWidgetItem* parent);
