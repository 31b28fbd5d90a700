#pragma once
// Small rules every feed reader applies to the values it takes: cutting
// over-long text with a visible mark, trimming, resolving and vetting links,
// and turning HTML or plain text into the form a field holds.

#include <cstddef>
#include <string>
#include <string_view>

namespace feeds {

// The mark put at the end of a value that was cut.
inline constexpr const char* kCutMark = "…";

// Cuts `text` after `maxChars` UTF-8 characters and appends the mark; returns
// whether it cut.
bool CutToChars(std::string& text, size_t maxChars);
// Cuts `text` to at most `maxBytes` bytes on a character boundary, then
// appends the mark; returns whether it cut.
bool CutToBytes(std::string& text, size_t maxBytes);

// Without leading and trailing XML white space.
std::string_view TrimXmlSpace(std::string_view text);

// `link` trimmed and resolved against `base` (xml:base or the feed's URL).
// Empty unless the result is an http or https URL no longer than maxBytes:
// a feed entry may only point at the web.
std::string ResolveWebLink(std::string_view link, const std::string& base, size_t maxBytes);

// `reference` resolved against `base` as a URI; empty when it cannot be.
std::string ResolveUri(const std::string& reference, const std::string& base);

// Plain text as HTML that shows it (for text that goes where HTML is expected).
std::string TextAsHtml(std::string_view text);
// Whether text a feed calls plain holds HTML tags all the same (an end tag,
// or a br, p, img or a link), as podcast summaries often do.
bool LooksLikeHtml(std::string_view text);
// The text an HTML fragment shows: tags dropped, character references decoded.
std::string HtmlAsText(std::string_view html);

// The bytes base64 text stands for (white space ignored); empty when it is not base64.
std::string DecodeBase64(std::string_view text);

// Numeric character references (&#38;, &#x26;) decoded; everything else kept.
std::string DecodeCharacterReferences(std::string_view text);

// The code point an HTML named entity stands for (without & and ;), or 0.
unsigned HtmlEntityCodePoint(std::string_view name);
void AppendUtf8(std::string& out, unsigned codePoint);

}  // namespace feeds
