/*
 * Cuts, trims, resolves and decodes the values feed readers take, in free functions that share no
 * state. ResolveWebLink trims a link, keeps an absolute web address or sends the link through
 * ResolveUri, and checks the result either way. DecodeCharacterReferences and HtmlAsText both read
 * numeric references with NumericReference and write them with AppendUtf8; HtmlAsText also looks
 * up named ones. Text is walked byte by byte as UTF-8, which works because the characters looked
 * for are ASCII and cannot occur inside a longer character.
 */
#include "feeds/FeedValues.h"

#include <libxml/HTMLparser.h>
#include <libxml/uri.h>

#include <cstdlib>
#include <memory>

#include "treedoc/Locations.h"

namespace feeds {

namespace {

// Bytes of the form 10xxxxxx: those of a UTF-8 character after its first.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// libxml2 allocates the strings it hands back; this frees them on every path.
struct XmlCharDeleter {
    void operator()(xmlChar* s) const { xmlFree(s); }
};
using XmlText = std::unique_ptr<xmlChar, XmlCharDeleter>;

}  // namespace

// The second try leaves URI punctuation and "%" alone, so escapes already in the link are not
// escaped twice: "a b%20c" becomes "a%20b%20c". Empty when that try fails too.
std::string ResolveUri(const std::string& link, const std::string& base) {
    XmlText resolved(
        xmlBuildURI(reinterpret_cast<const xmlChar*>(link.c_str()),
                    base.empty() ? nullptr : reinterpret_cast<const xmlChar*>(base.c_str())));
    if (resolved) return reinterpret_cast<const char*>(resolved.get());
    // A link with spaces or other characters a URI may not hold: escape them
    // and try once more.
    XmlText escaped(xmlURIEscapeStr(reinterpret_cast<const xmlChar*>(link.c_str()),
                                    reinterpret_cast<const xmlChar*>(":/?#[]@!$&'()*+,;=%~")));
    if (!escaped) return {};
    resolved.reset(xmlBuildURI(
        escaped.get(), base.empty() ? nullptr : reinterpret_cast<const xmlChar*>(base.c_str())));
    return resolved ? std::string(reinterpret_cast<const char*>(resolved.get())) : std::string();
}

// Counts the first bytes of characters and cuts where the first one too many begins. With maxChars
// 2, "añb" is cut at byte 3, before the "b". Text of exactly maxChars characters stays whole and
// gets no mark.
bool CutToChars(std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsContinuationByte(text[i])) continue;
        if (chars == maxChars) {
            text.resize(i);
            text += kCutMark;
            return true;
        }
        ++chars;
    }
    return false;
}

bool CutToBytes(std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return false;
    // text[end] is the first byte to go. While it is a continuation byte, its character began
    // earlier and has to go as a whole: for "añb" and maxBytes 2, end falls to 1 and "a" stays.
    // The mark comes on top of maxBytes.
    size_t end = maxBytes;
    while (end > 0 && IsContinuationByte(text[end])) --end;
    text.resize(end);
    text += kCutMark;
    return true;
}

std::string_view TrimXmlSpace(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string ResolveWebLink(std::string_view link, const std::string& base, size_t maxBytes) {
    const std::string trimmed(TrimXmlSpace(link));
    // The length is tested before resolving, so an oversized link is not even parsed, and again
    // afterwards, because the base and the escaping can lengthen it.
    if (trimmed.empty() || trimmed.size() > maxBytes) return {};
    // An absolute web link is kept exactly as written: resolving would only
    // re-escape characters the browser takes as they are.
    std::string result = treedoc::IsWebUrl(trimmed) ? trimmed : ResolveUri(trimmed, base);
    // Resolving leaves a link with a scheme of its own, such as "mailto:", as it is; this test is
    // what drops it.
    if (result.size() > maxBytes || !treedoc::IsWebUrl(result)) return {};
    return result;
}

// Quotes stay, so the result fits element content; a caller that puts it into an attribute has to
// escape them itself.
std::string TextAsHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The lookup needs a terminated string, hence the copy, and the length limit keeps that copy
// small. Case counts: "Auml" and "auml" are different letters.
unsigned HtmlEntityCodePoint(std::string_view name) {
    if (name.empty() || name.size() > 32) return 0;
    const std::string key(name);
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(key.c_str()));
    return entity ? entity->value : 0;
}

// Does not check the range, so the caller must pass a real code point. Each branch puts the high
// bits in the first byte and six bits in each one after it: 20AC, the euro sign, becomes E2 82 AC.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// The code point of a reference body such as "#38" or "#x26", or 0.
unsigned NumericReference(std::string_view name) {
    if (name.size() < 2 || name[0] != '#') return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits(name.substr(hex ? 2 : 1));
    // Eight digits, hexadecimal or decimal, fit an unsigned long even where that has 32 bits, so
    // strtoul cannot overflow.
    if (digits.empty() || digits.size() > 8) return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    // strtoul stops at the first character that is no digit; `end` shows whether it read them all,
    // so "#12x" gives 0.
    if (!end || *end != '\0' || value == 0 || value > 0x10FFFF) return 0;
    // Surrogates are halves of UTF-16 pairs, which UTF-8 may not hold.
    if (value >= 0xD800 && value <= 0xDFFF) return 0;
    return static_cast<unsigned>(value);
}

}  // namespace

// Collects six bits per character and gives out a byte whenever eight are there. "TQ==": T is 19
// and Q is 16, together 1232 in twelve bits; shifted right by four that is 77, "M", and the four
// bits left over are dropped. Both the "+/" and the "-_" alphabet are taken, and "=" is skipped
// wherever it stands.
std::string DecodeBase64(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+' || c == '-')
            value = 62;
        else if (c == '/' || c == '_')
            value = 63;
        else if (c == '=' || IsXmlSpace(c))
            continue;
        else
            return {};
        // Bits already given out are not cleared: they move up and out of the unsigned value, and
        // the mask below takes only the eight wanted.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string DecodeCharacterReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            const size_t semi = text.find(';', i);
            // Leaves room for nine characters between "&" and ";", enough for "#x10FFFF". With the
            // next ";" farther away, the "&" is plain text.
            if (semi != std::string_view::npos && semi - i <= 10) {
                if (const unsigned cp = NumericReference(text.substr(i + 1, semi - i - 1))) {
                    AppendUtf8(out, cp);
                    // Goes on behind the reference, so nothing is decoded twice: "&#38;lt;"
                    // becomes "&lt;" and not "<".
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

bool LooksLikeHtml(std::string_view text) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (size_t lt = text.find('<'); lt != std::string_view::npos; lt = text.find('<', lt + 1)) {
        size_t p = lt + 1;
        const bool end = p < text.size() && text[p] == '/';
        if (end) ++p;
        const size_t nameStart = p;
        while (p < text.size() &&
               (letter(text[p]) || (p > nameStart && text[p] >= '0' && text[p] <= '9')))
            ++p;
        // No name, as in "a < b", or no character behind it, as with "<br" at the very end:
        // neither counts as a tag.
        if (p == nameStart || p >= text.size()) continue;
        const char after = text[p];
        if (end) {
            if (after == '>') return true;
            continue;
        }
        // A start tag counts only with one of the four names below, so that "vector<int>" in plain
        // text is not taken for HTML, whereas an end tag counts with any name.
        if (after != '>' && after != ' ' && after != '/') continue;
        std::string name;
        for (size_t i = nameStart; i < p; ++i) name += lower(text[i]);
        if (name == "br" || name == "p" || name == "img" || name == "a") return true;
    }
    return false;
}

std::string HtmlAsText(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const size_t close = html.find('>', i);
            if (close == std::string_view::npos) {
                // A "<" that opens no tag ("&lt;!DOCTYPE ~" in a title) is
                // text; an unclosed comment hides what follows it.
                if (html.compare(i, 4, "<!--") != 0) out.append(html.substr(i));
                break;
            }
            // What a script or a style holds is not text anyone reads.
            for (std::string_view hidden : {"script", "style"}) {
                if (close - i > hidden.size() && html.compare(i + 1, hidden.size(), hidden) == 0) {
                    // The search begins behind the start tag. i then lands on the ">" of the end
                    // tag, or on the end of the text where there is none, which hides the rest.
                    const size_t end = html.find(std::string("</") + std::string(hidden), close);
                    const size_t after =
                        end == std::string_view::npos ? html.size() : html.find('>', end);
                    i = after == std::string_view::npos ? html.size() : after;
                    break;
                }
            }
            // For an ordinary tag i still stands on its "<" and moves to its ">"; behind a script
            // or style it is already farther on and must not go back.
            if (i < close) i = close;
            ++i;
            continue;
        }
        if (c == '&') {
            const size_t semi = html.find(';', i);
            // Room for a name of 32 characters, the longest HtmlEntityCodePoint looks up.
            if (semi != std::string_view::npos && semi - i <= 33) {
                const std::string_view name = html.substr(i + 1, semi - i - 1);
                const unsigned cp = name.size() > 1 && name[0] == '#' ? NumericReference(name)
                                                                      : HtmlEntityCodePoint(name);
                // An unknown name gives 0 and fails here, so "&bogus;" stays as written, and so
                // does a reference to a control character other than tab and line feed.
                if (cp >= 0x20 || cp == '\t' || cp == '\n') {
                    AppendUtf8(out, cp);
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace feeds
