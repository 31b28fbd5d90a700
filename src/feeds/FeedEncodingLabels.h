#pragma once
// The encoding labels of the web, read as browsers read them: every label a
// page or a feed may give is mapped to one encoding, and a few old labels
// mean a larger encoding than their name says (ISO-8859-1 and ASCII mean
// windows-1252; GB2312 and GBK mean GB18030).

#include <string_view>

namespace feeds {

struct WebEncoding {
    const char* name;   // the encoding's own name, e.g. "windows-1252"
    const char* iconv;  // the name iconv decodes it by
};

// The encoding a label names, ignoring ASCII case and surrounding white
// space; nullptr for a label that names none the web knows.
const WebEncoding* EncodingForLabel(std::string_view label);

bool IsUtf8(const WebEncoding* encoding);
bool IsUtf16(const WebEncoding* encoding);

}  // namespace feeds
