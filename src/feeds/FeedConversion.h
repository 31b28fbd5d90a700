#pragma once
// The name rule for the children of an RSS entry, and marking a downloaded
// tree document with where it came from. Runs on whichever thread owns the
// documents (a download worker, or the --convert mode).

#include <string>

#include "treedoc/Dom.h"

namespace feeds {

// What one child of a feed entry becomes in the entry's TreeNode.
enum class EntryField { None, Title, Href, Date, Desc };

// Decides by the child's node name (qualified, prefix included), ignoring
// letter case: the first five characters "title" give Title; exactly "link"
// gives Href; the first five "pubda" give Date; the first eleven
// "description" give a Desc. Anything else gives None.
EntryField MatchEntryChild(const std::string& nodeName);

// When the root is named exactly "Tree": sets BaseURL (when baseUrl is not
// empty) and Type (when type is not empty), replacing older values, and
// returns 1. Otherwise changes nothing and returns 0.
int StampTreeSource(dom::Document& document, const std::string& baseUrl,
                    const std::string& type);

// A tree document that came from the web may point its items only at web
// locations: Href, Rss and an absolute NodeSrc must be http or https, so the
// copy can never open a local file, run a javascript: address or fetch over
// another protocol. Relative and root-relative NodeSrc values stay: they
// resolve against the document's web BaseURL. Removes every other such
// attribute from TreeNode and Desc elements; returns how many it removed.
int RestrictToWebLocations(dom::Document& document);

// Whether a location is an http or https URL, ignoring surrounding blanks.
bool IsWebLocation(const std::string& location);

}  // namespace feeds
