#pragma once
// The functions our stylesheets may call, in the namespace kPageFunctionsUri:
//   html(text)   the text read as HTML and made safe (a node set to copy-of)
//   date(text)   a feed date in local time, Chinese style; other text as is
//   modified()   when the shown document was last written, in the same style
// They are plain XSLT 1.0 extension functions, so a user's stylesheet may use
// them too.

#include <ctime>

#include "render/HtmlSanitizer.h"

namespace render {

inline constexpr char kPageFunctionsUri[] = "urn:vantiro:page";

// What the functions need to know of the page being made; set as the
// transformation context's private data.
struct PageContext {
    SanitizeOptions sanitize;
    std::time_t documentModified = 0;
};

// Registers the functions with libxslt; once, before any render.
void RegisterPageFunctions();

}  // namespace render
