#pragma once
// The lenient second reading of a feed that is not well-formed, as peers
// read such feeds: for feeds only, never for the user's own tree documents.
// Repairs text, then libxml2's recovery does the rest.

#include <string>
#include <string_view>

namespace feeds {

// `text` (UTF-8) with what peers forgive put right:
// - junk before the root (a blank line or a PHP warning before "<?xml") and
//   after the root's end tag is cut off;
// - a DOCTYPE is dropped; of its entity declarations only plain-text ones
//   are expanded, within firm bounds (no nesting, few, short, a budget for
//   the whole document); external ones are never read;
// - HTML named entities become character references, a stray "&" becomes
//   "&amp;", a "<" that opens no tag becomes "&lt;";
// - control characters XML cannot hold are dropped;
// - HTML's empty elements written as "<br>" are closed.
// CDATA sections, comments and processing instructions are copied as they stand.
std::string RepairFeedText(std::string_view text);

}  // namespace feeds
