/*
 * Runs one scanner over an entry's HTML and lets a visitor decide what happens to each address
 * value it meets. The scanner copies the input through in untouched stretches and splices in a
 * quoted replacement where the visitor returns one. Rewriting passes an output string and a
 * visitor that resolves values against the base; the picture search passes no output, never
 * replaces and stops the scan at its first hit. All state lives in locals, so separate calls share
 * nothing.
 */
#include "feeds/DescriptionAddresses.h"

#include <functional>
#include <optional>

#include "feeds/FeedValues.h"
#include "treedoc/Locations.h"

namespace feeds {

namespace {

// ASCII only and independent of the locale: the bytes of multi-byte UTF-8 characters pass through
// unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Serves comparisons alone; the output is always cut from the original text, so the case the feed
// used survives.
std::string LowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

// Which attribute of which element holds an address.
enum class AddressKind { None, Single, SourceSet };

// The comparison is exact, so both names must already be in lower case, as ScanAddresses passes
// them. The kind tells the visitor whether the value is one address or a candidate list that has
// to be split first.
AddressKind AddressAttribute(std::string_view tag, std::string_view attribute) {
    struct Entry {
        const char* tag;
        const char* attribute;
        AddressKind kind;
    };
    static constexpr Entry kAddresses[] = {
        {"a", "href", AddressKind::Single},      {"area", "href", AddressKind::Single},
        {"img", "src", AddressKind::Single},     {"img", "srcset", AddressKind::SourceSet},
        {"source", "src", AddressKind::Single},  {"source", "srcset", AddressKind::SourceSet},
        {"video", "src", AddressKind::Single},   {"video", "poster", AddressKind::Single},
        {"audio", "src", AddressKind::Single},   {"track", "src", AddressKind::Single},
        {"embed", "src", AddressKind::Single},   {"iframe", "src", AddressKind::Single},
        {"object", "data", AddressKind::Single},
    };
    for (const Entry& entry : kAddresses) {
        if (tag == entry.tag && attribute == entry.attribute) return entry.kind;
    }
    return AddressKind::None;
}

// Elements whose content is raw text, where a "<" opens no tag.
bool HoldsRawText(std::string_view tag) {
    return tag == "script" || tag == "style" || tag == "textarea" || tag == "xmp" || tag == "title";
}

// Called for each address attribute with the element's and attribute's
// lower-case names and the decoded value; gives the new value, or none to
// leave the attribute as written. Returning false from `more` stops the scan.
using AddressVisitor = std::function<std::optional<std::string>(
    std::string_view tag, AddressKind kind, const std::string& value, bool& more)>;

// Always writes double quotes, whatever the source had, so an unquoted or single-quoted value
// needs no separate case. The value arrives decoded, so ampersands and double quotes are escaped
// again: a?x=1&y=2 has its ampersand written as an entity, and a double quote cannot end the
// attribute early.
void AppendQuotedValue(std::string& out, const std::string& value) {
    out += '"';
    for (char c : value) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            out += c;
        }
    }
    out += '"';
}

// Copies `html` to `out` (when given), letting `visit` replace address values.
void ScanAddresses(std::string_view html, std::string* out, const AddressVisitor& visit) {
    bool more = true;
    size_t copied = 0;  // html[0, copied) is in out
    // Moves forward only, so no stretch is written twice. Without an output it still advances the
    // mark but copies nothing.
    auto copyTo = [&](size_t end) {
        if (out && end > copied) out->append(html.substr(copied, end - copied));
        if (end > copied) copied = end;
    };
    size_t i = 0;
    const size_t n = html.size();
    while (more && i < n) {
        const size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) break;
        // Tags inside an HTML comment are not visited. A comment that is never closed ends the
        // scan, and the final copyTo passes the rest through.
        if (html.compare(lt, 4, "<!--") == 0) {
            const size_t end = html.find("-->", lt + 4);
            i = end == std::string_view::npos ? n : end + 3;
            continue;
        }
        if (lt + 1 >= n || !IsAsciiLetter(html[lt + 1])) {
            // An end tag, a declaration, or a "<" that is text.
            i = lt + 1;
            continue;
        }
        size_t p = lt + 1;
        while (p < n && !IsHtmlSpace(html[p]) && html[p] != '/' && html[p] != '>') ++p;
        const std::string tag = LowerCopy(html.substr(lt + 1, p - lt - 1));
        // The attributes, up to the tag's ">".
        while (p < n && html[p] != '>') {
            if (IsHtmlSpace(html[p]) || html[p] == '/') {
                ++p;
                continue;
            }
            const size_t nameStart = p;
            while (p < n && !IsHtmlSpace(html[p]) && html[p] != '/' && html[p] != '>' &&
                   html[p] != '=')
                ++p;
            const std::string name = LowerCopy(html.substr(nameStart, p - nameStart));
            size_t q = p;
            while (q < n && IsHtmlSpace(html[q])) ++q;
            if (q >= n || html[q] != '=') {
                if (p == nameStart) ++p;  // a stray "=" alone
                continue;
            }
            ++q;
            while (q < n && IsHtmlSpace(html[q])) ++q;
            size_t valueStart = q;
            size_t valueEnd = q;
            size_t after = q;
            // Inside quotes a ">" or a space belongs to the value, so the search is for the
            // matching quote character alone.
            if (q < n && (html[q] == '"' || html[q] == '\'')) {
                const size_t close = html.find(html[q], q + 1);
                if (close == std::string_view::npos) {
                    // An unclosed quote: nothing after it is a tag to trust.
                    copyTo(n);
                    return;
                }
                valueStart = q + 1;
                valueEnd = close;
                after = close + 1;
            } else {
                while (valueEnd < n && !IsHtmlSpace(html[valueEnd]) && html[valueEnd] != '>')
                    ++valueEnd;
                after = valueEnd;
            }
            // Set before any of the skips below, so each of them continues behind the value and
            // the loop always makes progress.
            p = after;
            const AddressKind kind = AddressAttribute(tag, name);
            if (kind == AddressKind::None) continue;
            const std::string_view raw = html.substr(valueStart, valueEnd - valueStart);
            // A value that holds "<" is too odd to rewrite.
            if (raw.find('<') != std::string_view::npos) continue;
            // Entities are decoded before resolving, so the visitor works on the address itself
            // and not on its HTML spelling.
            const std::string value = HtmlAsText(raw);
            std::optional<std::string> replaced = visit(tag, kind, value, more);
            if (replaced && out) {
                // q is at the opening quote, or at the first character of an unquoted value, and
                // after is just past the value. With a tag starting at 0 and reading a
                // href='b.html', q is 8 and after is 16: bytes up to 8 are copied, the new quoted
                // value is added, and copying resumes at 16.
                copyTo(q);
                AppendQuotedValue(*out, *replaced);
                copied = after;
            }
            if (!more) break;
        }
        // A tag cut off by the end of the text leaves p at n, which ends the outer loop.
        i = p < n ? p + 1 : n;
        if (HoldsRawText(tag)) {
            // Up to the element's end tag, whatever it holds.
            size_t end = i;
            const std::string closing = "</" + tag;
            while (end < n) {
                end = html.find("</", end);
                if (end == std::string_view::npos) {
                    end = n;
                    break;
                }
                if (LowerCopy(html.substr(end, closing.size())) == closing) break;
                end += 2;
            }
            // Stops at the end tag itself, which the main loop then steps over as a "<" with no
            // letter behind it.
            i = end;
        }
    }
    copyTo(n);
}

bool HasScheme(std::string_view address) {
    for (size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':') return i > 0;
        if (!(IsAsciiLetter(c) ||
              (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
            return false;
    }
    return false;
}

// The address resolved, or none when it is to stay as written.
std::optional<std::string> ResolveOne(std::string_view address, const std::string& base) {
    const std::string trimmed(TrimXmlSpace(address));
    if (trimmed.empty() || trimmed[0] == '#' || HasScheme(trimmed)) return std::nullopt;
    std::string resolved = ResolveUri(trimmed, base);
    // Checked again after resolving, so a result that is not a web address never replaces what the
    // feed wrote.
    if (resolved.empty() || !treedoc::IsWebUrl(resolved)) return std::nullopt;
    return resolved;
}

// "a.jpg 1x, b.jpg 2x": each candidate's address resolved, descriptors kept.
std::optional<std::string> ResolveSourceSet(std::string_view set, const std::string& base) {
    std::string out;
    bool changed = false;
    size_t i = 0;
    while (i < set.size()) {
        while (i < set.size() && (IsHtmlSpace(set[i]) || set[i] == ',')) ++i;
        if (i >= set.size()) break;
        size_t end = i;
        while (end < set.size() && !IsHtmlSpace(set[end])) ++end;
        std::string_view address = set.substr(i, end - i);
        bool closesCandidate = false;
        // An address runs to the next space, so a comma within it, as in a,b.jpg, stays part of
        // it. A comma at its end closes the candidate, which then has no descriptor.
        while (!address.empty() && address.back() == ',') {
            address.remove_suffix(1);
            closesCandidate = true;
        }
        std::string_view descriptor;
        size_t next = end;
        if (!closesCandidate) {
            // For "a.jpg 1x, b.jpg 2x" the first address ends at 5 and the comma is at 8, so the
            // descriptor is 1x and the next round starts at 9.
            const size_t comma = set.find(',', end);
            next = comma == std::string_view::npos ? set.size() : comma + 1;
            descriptor = TrimXmlSpace(
                set.substr(end, (comma == std::string_view::npos ? set.size() : comma) - end));
        }
        if (!out.empty()) out += ", ";
        if (std::optional<std::string> resolved = ResolveOne(address, base)) {
            out += *resolved;
            changed = true;
        } else {
            out.append(address);
        }
        if (!descriptor.empty()) out.append(" ").append(descriptor);
        i = next;
    }
    // When no candidate was resolved the attribute keeps its exact spacing; otherwise the whole
    // list is rewritten, joined by a comma and a space.
    if (!changed) return std::nullopt;
    return out;
}

}  // namespace

std::string ResolveDescriptionAddresses(std::string_view html, const std::string& base) {
    if (!treedoc::IsWebUrl(base) || html.find('<') == std::string_view::npos)
        return std::string(html);
    std::string out;
    // Leaves a sixteenth of room for addresses growing longer, 100 bytes for a 1600-byte text, to
    // spare reallocations; more growth still works.
    out.reserve(html.size() + html.size() / 16);
    ScanAddresses(html, &out,
                  [&base](std::string_view, AddressKind kind, const std::string& value, bool&) {
                      return kind == AddressKind::SourceSet ? ResolveSourceSet(value, base)
                                                            : ResolveOne(value, base);
                  });
    return out;
}

std::string FirstWebImage(std::string_view html, const std::string& base, size_t maxBytes) {
    std::string found;
    ScanAddresses(html, nullptr,
                  [&](std::string_view tag, AddressKind kind, const std::string& value,
                      bool& more) -> std::optional<std::string> {
                      // A srcset is passed over, so an img without a src does not count here.
                      if (tag != "img" || kind != AddressKind::Single) return std::nullopt;
                      found = ResolveWebLink(value, base, maxBytes);
                      // An img whose src gives no usable link leaves found empty, and the scan
                      // goes on to the next one.
                      more = found.empty();
                      return std::nullopt;
                  });
    return found;
}

}  // namespace feeds
