#pragma once
// Writes the tree document of a converted feed as text, byte for byte as the
// DOM service saves such a document (declaration, stylesheet instruction,
// two-space indentation, the same escaping), so copies written before and
// after the converter streamed read and compare the same.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "feeds/FeedEntry.h"

namespace feeds {

// The root's attributes after Type, in order; empty values are left out.
using RootAttributes = std::vector<std::pair<const char*, std::string>>;

std::string WriteFeedTree(const std::string& baseUrl, const RootAttributes& rootAttributes,
                          const std::vector<FeedEntry>& entries);

// `text` escaped for an attribute value or for element content, with every
// character XML 1.0 cannot hold left out.
void AppendEscapedAttribute(std::string& out, const std::string& text);
void AppendEscapedText(std::string& out, const std::string& text);

}  // namespace feeds
