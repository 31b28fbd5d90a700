/*
 * Rewrites malformed feed text in one forward pass so that an XML parser can get further with it.
 * RepairFeedText first narrows the text to the span between DocumentStart and DocumentEnd, then
 * hands each "<" or "&" to a helper that appends the repaired form and returns how many input
 * bytes it used. SkipDoctype stores declared entities in a DeclaredEntities object that
 * RepairReference asks later, so a declaration serves only the references after it. Progress
 * depends on those byte counts: a helper that returned 0 would stall the loop.
 */
#include "feeds/FeedRepair.h"

#include <cctype>
#include <cstdlib>
#include <utility>
#include <vector>

#include "feeds/FeedDecoding.h"
#include "feeds/FeedValues.h"

namespace feeds {

namespace {

// Bytes from 0x80 up count as letters, which keeps UTF-8 names in one piece without decoding them.
// The cast is needed because isalpha is undefined for negative char values.
bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) {
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

// Only `s` is folded to lower case, so `lower` must already be lower case or it cannot match.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view lower) {
    if (at + lower.size() > s.size()) return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != lower[i]) return false;
    }
    return true;
}

// Where the document proper begins: its declaration, or else the first tag
// that can open a feed, or else the first tag at all.
size_t DocumentStart(std::string_view text) {
    // White space must follow, so that "<?xml-stylesheet" is not taken for the declaration.
    const size_t declaration = text.find("<?xml");
    if (declaration != std::string_view::npos &&
        (declaration + 5 < text.size() &&
         std::isspace(static_cast<unsigned char>(text[declaration + 5])))) {
        return declaration;
    }
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        for (std::string_view root : {"<rss", "<rdf:rdf", "<feed"}) {
            // The name has to end here: "<feedback>" does not count as "<feed".
            if (StartsWithNoCase(text, at, root) && at + root.size() < text.size() &&
                !IsNameChar(text[at + root.size()])) {
                // A DOCTYPE before the root belongs to the document.
                for (size_t d = text.find("<!"); d != std::string_view::npos && d < at;
                     d = text.find("<!", d + 1)) {
                    // Starting at the DOCTYPE lets the main pass read its entities before the root
                    // uses them.
                    if (StartsWithNoCase(text, d, "<!doctype")) return d;
                }
                return at;
            }
        }
    }
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (at + 1 < text.size() &&
            (IsNameStart(text[at + 1]) || text[at + 1] == '!' || text[at + 1] == '?')) {
            return at;
        }
    }
    // No tag anywhere: the whole text is kept.
    return 0;
}

// The name of the first element after `start`, skipping the prolog.
std::string RootName(std::string_view text, size_t start) {
    // "<?", "<!" and "</" fail the name-start test, so the search moves on past them. For <?xml
    // version="1.0"?><rss version="2.0"> it gives "rss".
    size_t at = start;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (at + 1 < text.size() && IsNameStart(text[at + 1])) {
            size_t end = at + 1;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            return std::string(text.substr(at + 1, end - at - 1));
        }
        ++at;
    }
    return {};
}

// Just past the root's last end tag; npos when it has none.
size_t DocumentEnd(std::string_view text, const std::string& root) {
    if (root.empty()) return std::string_view::npos;
    // Compared with the case the root was written in. The check below then allows "</rss >" but
    // not "</rssx>", where the next character is no ">".
    const std::string closing = "</" + root;
    size_t at = text.rfind(closing);
    while (at != std::string_view::npos) {
        size_t end = at + closing.size();
        while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (end < text.size() && text[end] == '>') return end + 1;
        // At position 0 there is nothing earlier to search, and at - 1 would wrap around to the
        // end of the text.
        if (at == 0) break;
        at = text.rfind(closing, at - 1);
    }
    return std::string_view::npos;
}

// Entities a feed's DOCTYPE declares, kept only when they are plain text:
// no reference or markup inside (so no nesting, no bomb), few and short, and
// expanded within a budget for the whole document.
class DeclaredEntities {
public:
    static constexpr size_t kMaxEntities = 64;
    static constexpr size_t kMaxValueBytes = 1024;
    static constexpr size_t kExpansionBudget = 1u << 20;

    void ReadSubset(std::string_view subset);
    // The expansion of `name`, escaped for XML text; nullptr when it has none
    // or the budget is spent.
    const std::string* Expand(std::string_view name);

private:
    // In order of declaration. Expand takes the first match, so the first declaration of a name is
    // the binding one, as in XML.
    std::vector<std::pair<std::string, std::string>> m_values;
    size_t m_spent = 0;
};

void DeclaredEntities::ReadSubset(std::string_view subset) {
    size_t at = 0;
    while ((at = subset.find("<!ENTITY", at)) != std::string_view::npos &&
           m_values.size() < kMaxEntities) {
        size_t i = at + 8;
        // Moved past the keyword at once, so that each `continue` below resumes behind this
        // declaration and the loop cannot stand still.
        at = i;
        while (i < subset.size() && std::isspace(static_cast<unsigned char>(subset[i]))) ++i;
        if (i < subset.size() && subset[i] == '%') continue;  // parameter entities are never used
        const size_t nameStart = i;
        while (i < subset.size() && IsNameChar(subset[i])) ++i;
        const std::string name(subset.substr(nameStart, i - nameStart));
        while (i < subset.size() && std::isspace(static_cast<unsigned char>(subset[i]))) ++i;
        // An external entity has SYSTEM or PUBLIC here in place of a quote and is passed over.
        if (name.empty() || i >= subset.size() || (subset[i] != '"' && subset[i] != '\'')) continue;
        const char quote = subset[i++];
        const size_t close = subset.find(quote, i);
        // With the quote left open there is no telling where later declarations begin, so reading
        // stops.
        if (close == std::string_view::npos) break;
        const std::string_view value = subset.substr(i, close - i);
        // A numeric reference is refused too: an entity declared as "&#160;" is not kept, and its
        // name is left to HtmlEntityCodePoint.
        if (value.size() > kMaxValueBytes || value.find_first_of("&<%") != std::string_view::npos)
            continue;
        std::string escaped;
        // The value may be pasted into an attribute as well as into text, where a bare double
        // quote could end the attribute early.
        for (char c : value) {
            if (c == '>') {
                escaped += "&gt;";
            } else if (c == '"') {
                escaped += "&quot;";
            } else {
                escaped += c;
            }
        }
        m_values.emplace_back(name, std::move(escaped));
    }
}

// The pointer leads into m_values and holds only until ReadSubset adds another entity.
const std::string* DeclaredEntities::Expand(std::string_view name) {
    for (const auto& [declared, value] : m_values) {
        if (declared != name) continue;
        // The escaped size counts. A value of 1024 ">" takes 4096 bytes, so 256 uses fill the
        // budget exactly and the next one is refused. A refusal spends nothing, so a shorter value
        // may still fit.
        if (m_spent + value.size() > kExpansionBudget) return nullptr;
        m_spent += value.size();
        return &value;
    }
    return nullptr;
}

// Bytes to drop at `i`: control characters and U+FFFE / U+FFFF.
size_t ForbiddenAt(std::string_view s, size_t i) {
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8; masking the last bit of the third byte
    // matches both.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return 1;
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
        return 3;
    }
    return 0;
}

void CopyClean(std::string& out, std::string_view piece) {
    for (size_t i = 0; i < piece.size();) {
        if (const size_t skip = ForbiddenAt(piece, i)) {
            i += skip;
            continue;
        }
        out += piece[i++];
    }
}

// "&..." at `i`: appends its repaired form and returns the bytes consumed.
size_t RepairReference(std::string_view s, size_t i, std::string& out, DeclaredEntities& entities) {
    size_t end = i + 1;
    if (end < s.size() && s[end] == '#') {
        ++end;
        const bool hex = end < s.size() && (s[end] == 'x' || s[end] == 'X');
        if (hex) ++end;
        const size_t digits = end;
        while (end < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[end]))
                                      : std::isdigit(static_cast<unsigned char>(s[end])))) {
            ++end;
        }
        // Eight digits at most keep the number within unsigned long even where that has 32 bits:
        // FFFFFFFF just fits.
        if (end > digits && end - digits <= 8 && end < s.size() && s[end] == ';') {
            const std::string digitText(s.substr(digits, end - digits));
            const unsigned long value = std::strtoul(digitText.c_str(), nullptr, hex ? 16 : 10);
            // A reference to a control character cannot be kept; a C1 one
            // almost always meant the windows-1252 character, as browsers read it.
            if (value >= 0x80 && value <= 0x9F) {
                // "&#150;" is byte 0x96, an en dash in windows-1252, and becomes "&#8211;".
                out += "&#" +
                       std::to_string(Windows1252CodePoint(static_cast<unsigned char>(value))) +
                       ";";
            } else if (DecodeCharacterReferences(s.substr(i, end + 1 - i)) !=
                           s.substr(i, end + 1 - i) &&
                       (value >= 0x20 || value == '\t' || value == '\n' || value == '\r')) {
                // Written the way XML takes it ("&#X41;" is HTML's, not XML's).
                out += "&#" + std::to_string(value) + ";";
            }
            // The reference is used up even when neither branch wrote anything: "&#1;" disappears
            // from the text.
            return end + 1 - i;
        }
        // Only the "&" is consumed. The caller copies the rest as ordinary text, so "&#x;" becomes
        // "&amp;#x;".
        out += "&amp;";
        return 1;
    }
    while (end < s.size() && IsNameChar(s[end]) && end - i <= 33) ++end;
    // The scan above stops after 33 name characters. A longer name has another name character here
    // instead of ";", so its "&" is escaped as a stray one.
    if (end > i + 1 && end < s.size() && s[end] == ';') {
        const std::string_view name = s.substr(i + 1, end - i - 1);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
            // XML defines these five itself, so they stay as written, ahead of any declaration of
            // the same name.
            out.append(s.substr(i, end + 1 - i));
        } else if (const std::string* value = entities.Expand(name)) {
            // The document's own declaration goes before HTML's meaning of the name. When the
            // budget is spent, the name falls through to the branches below.
            out += *value;
        } else if (const unsigned cp = HtmlEntityCodePoint(name)) {
            out += "&#" + std::to_string(cp) + ";";
        } else {
            // An unknown name stays readable as text: "&foo;" becomes "&amp;foo;".
            out += "&amp;";
            out.append(name);
            out += ';';
        }
        return end + 1 - i;
    }
    // No ";" ends the name, as in "AT&T", which becomes "AT&amp;T".
    out += "&amp;";
    return 1;
}

// Copies a section that ends with `terminator` verbatim (controls dropped);
// returns the bytes consumed.
size_t CopySection(std::string_view s, size_t i, std::string_view terminator, std::string& out) {
    size_t end = s.find(terminator, i);
    // Without a terminator the section takes all the remaining text.
    end = end == std::string_view::npos ? s.size() : end + terminator.size();
    CopyClean(out, s.substr(i, end - i));
    return end - i;
}

// Skips a DOCTYPE declaration, reading the entities of its internal subset;
// returns the bytes consumed.
size_t SkipDoctype(std::string_view s, size_t i, DeclaredEntities& entities) {
    // Nine is the length of "<!doctype". From there quotes are tracked, so that a ">" or "]" in a
    // quoted value ends nothing, and a ">" inside the subset ends only a declaration.
    size_t at = i + 9;
    size_t subsetStart = std::string_view::npos;
    bool inSubset = false;
    char quote = 0;
    while (at < s.size()) {
        const char c = s[at++];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[' && !inSubset) {
            inSubset = true;
            subsetStart = at;
        } else if (c == ']' && inSubset) {
            inSubset = false;
            entities.ReadSubset(s.substr(subsetStart, at - 1 - subsetStart));
        } else if (c == '>' && !inSubset) {
            break;
        }
    }
    return at - i;
}

// HTML's "link" must stay out of this list: RSS writes <link>address</link>, and RepairTag would
// close the start tag and drop the end tag, leaving the address outside its element.
bool IsVoidHtmlElement(std::string_view name) {
    for (std::string_view v : {"br", "hr", "img", "wbr"}) {
        if (name.size() == v.size() && StartsWithNoCase(name, 0, v)) return true;
    }
    return false;
}

// A tag at `i` ("<name ...>" or "</name>"): copies it, closing HTML's empty
// elements and dropping their end tags; returns the bytes consumed.
size_t RepairTag(std::string_view s, size_t i, std::string& out, DeclaredEntities& entities) {
    const bool closing = i + 1 < s.size() && s[i + 1] == '/';
    size_t nameStart = i + (closing ? 2 : 1);
    size_t nameEnd = nameStart;
    while (nameEnd < s.size() && IsNameChar(s[nameEnd])) ++nameEnd;
    size_t end = nameEnd;
    char quote = 0;
    while (end < s.size()) {
        const char c = s[end];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            // Outside quotes a "<" also ends the tag, as an incomplete one: in "<p <b>" the first
            // tag stops before "<b>", which the main loop then reads as a tag of its own. Inside
            // quotes, as in alt="a>b", neither character counts.
            quote = c;
        } else if (c == '>' || c == '<') {
            break;
        }
        ++end;
    }
    const bool complete = end < s.size() && s[end] == '>';
    const std::string_view name = s.substr(nameStart, nameEnd - nameStart);
    if (complete && IsVoidHtmlElement(name)) {
        // The start tag is closed where it stands, so an end tag such as "</br>" would have
        // nothing left to close.
        if (closing) return end + 1 - i;
        if (end > i && s[end - 1] == '/') {
            out.append(s.substr(i, end + 1 - i));
        } else {
            // The piece is taken without its ">", so "<br>" becomes "<br" plus "/>".
            std::string tag(s.substr(i, end - i));
            out += tag + "/>";
        }
        return end + 1 - i;
    }
    // Attribute values get the same treatment of "&" as text.
    std::string tag;
    size_t at = i;
    // A complete tag includes its ">"; a broken one stops before the "<" that cut it short. A
    // reference contains neither character, so RepairReference cannot carry `at` past this point.
    const size_t stop = complete ? end + 1 : end;
    while (at < stop) {
        if (s[at] == '&') {
            at += RepairReference(s, at, tag, entities);
        } else if (const size_t skip = ForbiddenAt(s, at)) {
            at += skip;
        } else {
            tag += s[at++];
        }
    }
    out += tag;
    return stop - i;
}

}  // namespace

std::string RepairFeedText(std::string_view text) {
    const size_t start = DocumentStart(text);
    const std::string root = RootName(text, start);
    const size_t end = DocumentEnd(text, root);
    // `end` is counted from the start of the whole text, so the length of the piece is the
    // difference. Without an end tag the piece runs to the end of the text.
    const std::string_view s =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string out;
    // The extra sixteenth is room for what escaping adds; the string still grows when that is not
    // enough.
    out.reserve(s.size() + s.size() / 16);
    DeclaredEntities entities;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '<') {
            // Sections are recognized before tags and copied whole, so a "&" or "<" inside CDATA
            // or a comment is not escaped.
            if (s.compare(i, 9, "<![CDATA[") == 0) {
                i += CopySection(s, i, "]]>", out);
            } else if (s.compare(i, 4, "<!--") == 0) {
                i += CopySection(s, i, "-->", out);
            } else if (StartsWithNoCase(s, i, "<!doctype")) {
                i += SkipDoctype(s, i, entities);
            } else if (i + 1 < s.size() && s[i + 1] == '?') {
                i += CopySection(s, i, "?>", out);
            } else if (i + 1 < s.size() && (IsNameStart(s[i + 1]) || s[i + 1] == '/')) {
                i += RepairTag(s, i, out, entities);
            } else {
                // In "a < b" no name follows the "<", so the text becomes "a &lt; b".
                out += "&lt;";
                ++i;
            }
        } else if (c == '&') {
            i += RepairReference(s, i, out, entities);
        } else if (const size_t skip = ForbiddenAt(s, i)) {
            i += skip;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace feeds
