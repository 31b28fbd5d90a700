#pragma once
// Deciding once how a feed's bytes are encoded, and turning them into UTF-8.
// The order is the one browsers and the best readers use: a byte-order mark,
// then the XML declaration, then the HTTP charset, then UTF-8 when the bytes
// are valid UTF-8, then a detector. A label the bytes plainly contradict
// (UTF-8 text under a legacy label, an 8-bit text labelled UTF-16) gives way.

#include <string>
#include <string_view>

namespace feeds {

struct DecodedFeed {
    std::string_view text;  // UTF-8, without a byte-order mark
    std::string owned;      // holds `text` when the bytes had to be converted
    const char* encoding = "UTF-8";
    // Some bytes were not valid in the chosen encoding and were read as
    // windows-1252 or replaced: the copy differs from what the server meant.
    bool lossy = false;
};

// `bytes` must outlive the result when it is already UTF-8 (the result then
// points into it). `httpContentType` is the reply's Content-Type header.
DecodedFeed DecodeFeedBytes(std::string_view bytes, std::string_view httpContentType);

// The charset parameter of a Content-Type header value, unquoted; empty when none.
std::string CharsetOfContentType(std::string_view contentType);

// The encoding an XML declaration at the start of `bytes` names; empty when none.
std::string DeclaredXmlEncoding(std::string_view bytes);

// The character a windows-1252 byte stands for, as the web reads it.
unsigned Windows1252CodePoint(unsigned char byte);

// Whether `bytes` are well-formed UTF-8; `nonAscii` tells whether any byte is over 0x7F.
bool IsValidUtf8(std::string_view bytes, bool* nonAscii = nullptr);

}  // namespace feeds
