#include "feeds/FeedDecoding.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "feeds/FeedEncodingLabels.h"
#include "feeds/FeedValues.h"

namespace feeds {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// The detector needs a sample, not the whole feed.
constexpr size_t kDetectorSample = 256 * 1024;

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};

struct DetectorDeleter {
    void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

// Length of the UTF-8 sequence at `i`, or 0 when it is not a valid one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

struct Utf8Census {
    size_t multibyte = 0;  // valid sequences of two bytes or more
    size_t invalid = 0;    // bytes that begin no valid sequence
};

Utf8Census CountUtf8(std::string_view s) {
    Utf8Census census;
    size_t i = 0;
    while (i < s.size()) {
        // Plain ASCII, the most of any feed's markup, eight bytes at a time.
        while (i + 8 <= s.size()) {
            uint64_t word;
            std::memcpy(&word, s.data() + i, sizeof word);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i == s.size()) break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(s, i);
        if (length == 0) {
            ++census.invalid;
            ++i;
        } else {
            ++census.multibyte;
            i += length;
        }
    }
    return census;
}

// Converts with iconv; a byte sequence the encoding does not define becomes
// U+FFFD and the conversion goes on after it.
bool ConvertWithIconv(std::string_view bytes, const char* from, std::string& out, bool& lossy) {
    iconv_t raw = iconv_open("UTF-8", from);
    if (raw == reinterpret_cast<iconv_t>(-1)) return false;
    std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> cd(raw);
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[16384];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        lossy = true;
        out += kReplacement;
        if (errno == EINVAL) break;  // a sequence cut off at the end
        ++in;
        --inLeft;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    return true;
}

// windows-1252 as the web reads it: 0x80-0x9F as below (the five bytes the
// code page leaves open stand for the C1 controls), everything else Latin-1.
constexpr unsigned short kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendWindows1252(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        AppendUtf8(out, Windows1252CodePoint(c));
    }
}

std::string FromWindows1252(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (char c : s) AppendWindows1252(out, static_cast<unsigned char>(c));
    return out;
}

// UTF-8 where it is valid, windows-1252 for each stray byte: what a UTF-8
// feed with a pasted-in smart quote meant.
std::string Utf8WithWindows1252Fallback(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 64);
    size_t i = 0;
    while (i < s.size()) {
        const size_t length = Utf8SequenceLength(s, i);
        if (length > 0) {
            out.append(s.substr(i, length));
            i += length;
            continue;
        }
        AppendWindows1252(out, static_cast<unsigned char>(s[i]));
        ++i;
    }
    return out;
}

const WebEncoding* Detect(std::string_view bytes) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter> detector(uchardet_new());
    if (!detector) return nullptr;
    const std::string_view sample = bytes.substr(0, kDetectorSample);
    if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return nullptr;
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name && *name ? EncodingForLabel(name) : nullptr;
}

bool LooksLikeUtf16(std::string_view bytes) {
    // An XML text in UTF-16 has a NUL byte beside nearly every ASCII character.
    const std::string_view head = bytes.substr(0, 64);
    return head.size() >= 2 && head.find('\0') != std::string_view::npos;
}

DecodedFeed Borrowed(std::string_view text) {
    DecodedFeed decoded;
    decoded.text = text;
    return decoded;
}

DecodedFeed Converted(std::string_view bytes, const WebEncoding* encoding) {
    DecodedFeed decoded;
    decoded.encoding = encoding->name;
    if (std::strcmp(encoding->name, "windows-1252") == 0) {
        decoded.owned = FromWindows1252(bytes);
    } else if (!ConvertWithIconv(bytes, encoding->iconv, decoded.owned, decoded.lossy)) {
        decoded.owned = Utf8WithWindows1252Fallback(bytes);
        decoded.lossy = true;
    }
    if (decoded.owned.rfind("\xEF\xBB\xBF", 0) == 0) decoded.owned.erase(0, 3);
    decoded.text = decoded.owned;
    return decoded;
}

// Bytes that claim, or are taken, to be UTF-8.
DecodedFeed AsUtf8(std::string_view bytes) {
    const Utf8Census census = CountUtf8(bytes);
    if (census.invalid == 0) return Borrowed(bytes);
    // Mostly UTF-8 with a few stray bytes: keep the UTF-8 and read the strays
    // as windows-1252. Not UTF-8 at all: the detector decides.
    if (census.multibyte == 0 || census.invalid > census.multibyte) {
        const WebEncoding* detected = Detect(bytes);
        if (detected && !IsUtf8(detected) && !IsUtf16(detected)) {
            DecodedFeed decoded = Converted(bytes, detected);
            decoded.lossy = true;
            return decoded;
        }
    }
    DecodedFeed decoded;
    decoded.owned = Utf8WithWindows1252Fallback(bytes);
    decoded.text = decoded.owned;
    decoded.lossy = true;
    return decoded;
}

DecodedFeed ByLabel(std::string_view bytes, const WebEncoding* encoding) {
    if (IsUtf8(encoding)) return AsUtf8(bytes);
    bool nonAscii = false;
    // UTF-8 bytes under a legacy label: the label is wrong, not the bytes
    // (multibyte UTF-8 sequences almost never occur by chance in legacy text).
    if (!IsUtf16(encoding) && IsValidUtf8(bytes, &nonAscii)) {
        // Plain ASCII reads the same in every such encoding but ISO-2022-JP,
        // whose escape sequences are ASCII bytes: only that one needs decoding.
        if (nonAscii || std::strcmp(encoding->name, "ISO-2022-JP") != 0) return Borrowed(bytes);
    }
    DecodedFeed decoded = Converted(bytes, encoding);
    if (!decoded.lossy || IsUtf16(encoding)) return decoded;
    // Bytes the label's encoding cannot read are in another one (EUC-JP
    // under a Shift_JIS label, a site's old template): when the detector
    // names one that reads them all, it is that one. The copy says it was
    // mended either way.
    const WebEncoding* detected = Detect(bytes);
    if (detected && detected != encoding && !IsUtf8(detected) && !IsUtf16(detected)) {
        DecodedFeed other = Converted(bytes, detected);
        if (!other.lossy) {
            other.lossy = true;
            return other;
        }
    }
    return decoded;
}

std::string_view SkipSpace(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
        s.remove_prefix(1);
    }
    return s;
}

}  // namespace

unsigned Windows1252CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

bool IsValidUtf8(std::string_view bytes, bool* nonAscii) {
    bool any = false;
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) return false;
        any = true;
        i += length;
    }
    if (nonAscii) *nonAscii = any;
    return true;
}

std::string CharsetOfContentType(std::string_view contentType) {
    std::string lower(contentType);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("charset");
    while (at != std::string::npos) {
        size_t i = at + 7;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
        if (i < lower.size() && lower[i] == '=' &&
            (at == 0 || lower[at - 1] == ';' || lower[at - 1] == ' ' || lower[at - 1] == '\t')) {
            ++i;
            while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
            std::string value;
            if (i < lower.size() && (lower[i] == '"' || lower[i] == '\'')) {
                const char quote = lower[i++];
                while (i < lower.size() && lower[i] != quote) value += contentType[i++];
            } else {
                while (i < lower.size() && lower[i] != ';' && lower[i] != ' ' && lower[i] != '\t') {
                    value += contentType[i++];
                }
            }
            return value;
        }
        at = lower.find("charset", at + 7);
    }
    return {};
}

std::string DeclaredXmlEncoding(std::string_view bytes) {
    // The declaration may follow a little junk a broken server put first;
    // only the start of the document is looked at.
    const std::string_view head = bytes.substr(0, 1024);
    const size_t start = head.find("<?xml");
    if (start == std::string_view::npos) return {};
    const size_t end = head.find("?>", start);
    if (end == std::string_view::npos) return {};
    const std::string_view decl = head.substr(start, end - start);
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    std::string_view rest = SkipSpace(decl.substr(at + 8));
    if (rest.empty() || rest.front() != '=') return {};
    rest = SkipSpace(rest.substr(1));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return {};
    const char quote = rest.front();
    rest.remove_prefix(1);
    const size_t close = rest.find(quote);
    return close == std::string_view::npos ? std::string() : std::string(rest.substr(0, close));
}

DecodedFeed DecodeFeedBytes(std::string_view bytes, std::string_view httpContentType) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        DecodedFeed decoded = AsUtf8(bytes.substr(3));
        return decoded;
    }
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return Converted(bytes.substr(2), EncodingForLabel("utf-16le"));
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return Converted(bytes.substr(2), EncodingForLabel("utf-16be"));
    if (bytes.substr(0, 4) == std::string_view("<\0?\0", 4))
        return Converted(bytes, EncodingForLabel("utf-16le"));
    if (bytes.substr(0, 4) == std::string_view("\0<\0?", 4))
        return Converted(bytes, EncodingForLabel("utf-16be"));

    const bool utf16Bytes = LooksLikeUtf16(bytes);
    for (const std::string& label :
         {DeclaredXmlEncoding(bytes), CharsetOfContentType(httpContentType)}) {
        const WebEncoding* encoding = EncodingForLabel(label);
        // A UTF-16 label on 8-bit bytes is a mistake everyone makes the same way.
        if (encoding && IsUtf16(encoding) != utf16Bytes) continue;
        if (encoding) return ByLabel(bytes, encoding);
    }
    bool nonAscii = false;
    if (IsValidUtf8(bytes, &nonAscii)) return Borrowed(bytes);
    const WebEncoding* detected = Detect(bytes);
    if (detected && !IsUtf16(detected)) {
        if (IsUtf8(detected)) return AsUtf8(bytes);
        return Converted(bytes, detected);
    }
    return Converted(bytes, EncodingForLabel("windows-1252"));
}

}  // namespace feeds
