#pragma once
// Feed descriptions are HTML written by strangers. This keeps what reads
// well and can do nothing by itself: text structure (paragraphs, line
// breaks, emphasis, lists, quotes, code, headings, tables), links to http and
// https, pictures from http, https or data:image. Every other element is
// dropped and its text kept; script, style, frames, objects and forms go
// with their content; every attribute off the list goes. Entities are
// decoded by the HTML parser, so "&nbsp;" is a space and "a &lt; b" is text.

#include <libxml/tree.h>

#include <string>

namespace render {

struct SanitizeOptions {
    // Pictures from http and https; off shows their alternative text.
    bool remoteImages = true;
};

// Appends the safe form of `html` to `parent` (nodes of parent's document).
void AppendSanitizedHtml(const std::string& html, xmlNodePtr parent,
                         const SanitizeOptions& options);

// The safe form serialised as HTML.
std::string SanitizedHtml(const std::string& html, const SanitizeOptions& options = {});

// A link target the page may carry: an absolute http or https URL, read the
// way the browser reads it (surrounding spaces and controls, tabs and line
// breaks inside ignored).
bool IsWebLink(const std::string& url);

// `url` as the browser reads an attribute URL: no tabs or line breaks
// anywhere, no controls or spaces around it.
std::string NormalisedUrl(const std::string& url);

}  // namespace render
