#pragma once
// The functions our stylesheets may call, in the namespace kPageFunctionsUri:
//   html(text)   the text read as HTML and made safe (a node set to copy-of)
//   date(text)   a feed date in local time, Chinese style; other text as is
//   modified()   when the shown document was last written, in the same style
//   caption(title, desc)  what names an entry: its title, or the start of
//                the text of its description when it has none
//   weblink(url) the address when it is http or https (as the browser reads
//                it), else empty
//   picture(url) the same for a picture the page loads by itself: empty too
//                when pictures from the web are off
//   player(type, url)      "audio" or "video" for an enclosure the engine
//                plays in the page, else empty; empty too when pictures from
//                the web are off (the page then lets no media in)
//   media-type(type, url)  the type to give that player
//   size(length) a length in bytes as a reader reads it ("38.2 MB"), or empty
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
