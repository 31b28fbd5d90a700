#pragma once
// An entry of a feed copy without a title is named by the start of its text,
// in the tree and on the feed page alike.

#include <cstddef>
#include <string>

#include "treedoc/Dom.h"

namespace treedoc {

// How many characters of its text name an entry that has no title.
inline constexpr std::size_t kUntitledCaptionLength = 60;

// What names an entry: its title cleaned (CleanTitle), or, when that is
// blank, the start of its description read as HTML (markup and the content
// of scripts, styles and the like dropped, entities read, white space runs
// made one space, cleaned as a title), cut after kUntitledCaptionLength
// characters, never inside one, and then ending in "…". Empty when neither
// has anything to show.
std::string EntryCaption(const std::string& title, const std::string& descriptionHtml);

// The same for a TreeNode (its Title and the Desc it starts with); the
// description is read only when the title is blank.
std::string EntryCaption(const dom::Node& node);

}  // namespace treedoc
