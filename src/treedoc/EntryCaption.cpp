#include "treedoc/EntryCaption.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include "treedoc/TitleText.h"
#include "treedoc/TreeFormat.h"
#include "treedoc/XmlString.h"

namespace treedoc {

namespace {

// Elements whose content the page does not show as text.
bool IsHiddenContent(std::string_view name) {
    static constexpr std::array<std::string_view, 17> kHidden = {
        "script",   "style",    "template", "noembed", "title", "iframe",
        "frame",    "frameset", "object",   "applet",  "svg",   "math",
        "noscript", "select",   "textarea", "audio",   "video"};
    return std::find(kHidden.begin(), kHidden.end(), name) != kHidden.end();
}

// Elements that sit inside a line; every other one separates words.
bool IsInline(std::string_view name) {
    static constexpr std::array<std::string_view, 24> kInline = {
        "a",   "abbr", "b", "bdi", "cite", "code",  "del",  "dfn",    "em",  "font", "i",    "ins",
        "kbd", "mark", "q", "s",   "samp", "small", "span", "strong", "sub", "sup",  "time", "u"};
    return std::find(kInline.begin(), kInline.end(), name) != kInline.end();
}

// The text of the parsed page in document order, walked without recursion
// (a hostile description nests as deep as the parser lets it).
std::string VisibleText(xmlDocPtr doc) {
    std::string text;
    xmlNodePtr n = doc->children;
    while (n) {
        bool descend = false;
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            text += dom::ToStd(n->content);
        } else if (n->type == XML_ELEMENT_NODE) {
            const std::string_view name(reinterpret_cast<const char*>(n->name));
            if (!IsHiddenContent(name)) {
                if (!IsInline(name)) text += ' ';
                descend = n->children != nullptr;
            }
        }
        if (descend) {
            n = n->children;
            continue;
        }
        while (n && !n->next) {
            n = n->parent;
            if (n && n->type == XML_ELEMENT_NODE &&
                !IsInline(reinterpret_cast<const char*>(n->name))) {
                text += ' ';
            }
            if (n && reinterpret_cast<xmlDocPtr>(n) == doc) n = nullptr;
        }
        if (n) n = n->next;
    }
    return text;
}

std::string TextOfHtml(std::string_view html) {
    if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX)) return {};
    dom::XmlDoc doc(htmlReadMemory(
        html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
    return doc ? VisibleText(doc.get()) : std::string();
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

char32_t CodePointAt(const std::string& s, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    switch (length) {
        case 2:
            return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) |
                   (byte(2) & 0x3F);
        case 4:
            return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
                   (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        default:
            return byte(0);
    }
}

// Characters that belong to the one before them on screen: combining marks,
// variation selectors, emoji skin tones, and the joiner with what it joins.
bool ExtendsPrevious(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || c == 0x200D;
}

// White space runs (with no-break and ideographic spaces) as one space,
// none at either end.
std::string CollapsedSpaces(const std::string& s) {
    std::string out;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(s[i])), s.size() - i);
        const char32_t c = CodePointAt(s, i, length);
        const bool space = c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x3000;
        if (space) {
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace) out += ' ';
            pendingSpace = false;
            out.append(s, i, length);
        }
        i += length;
    }
    return out;
}

// The first `limit` characters of `text` and what clings to the last of
// them; "…" after them when anything is left over.
std::string Shortened(const std::string& text, std::size_t limit) {
    std::size_t at = 0, count = 0;
    bool joined = false;  // the previous character was a joiner: the next one belongs
    while (at < text.size()) {
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        const char32_t c = CodePointAt(text, at, length);
        if (count >= limit && !joined && !ExtendsPrevious(c)) break;
        if (!ExtendsPrevious(c) && !joined) ++count;
        joined = c == 0x200D;
        at += length;
    }
    if (at >= text.size()) return text;
    std::string start = text.substr(0, at);
    while (!start.empty() && start.back() == ' ') start.pop_back();
    return start + "…";
}

bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); });
}

}  // namespace

std::string EntryCaption(const std::string& title, const std::string& descriptionHtml) {
    std::string clean = CleanTitle(title);
    if (!IsBlank(clean)) return clean;
    // A description can be a whole article: its start is read first, and
    // more only when the start holds too little text (markup, a long style).
    std::string text;
    for (std::size_t prefix = 4096;; prefix *= 16) {
        const bool whole = prefix >= descriptionHtml.size();
        std::size_t end = whole ? descriptionHtml.size() : prefix;
        // A part ends between characters, never inside one.
        while (end > 0 && !whole &&
               (static_cast<unsigned char>(descriptionHtml[end]) & 0xC0) == 0x80) {
            --end;
        }
        const std::string_view part(descriptionHtml.data(), end);
        text = CollapsedSpaces(CleanTitle(TextOfHtml(part)));
        // Bytes enough for two characters more than are shown, however long
        // each is: the end of a part may have cut the last one short.
        if (whole || text.size() > 4 * (kUntitledCaptionLength + 2)) break;
    }
    return Shortened(text, kUntitledCaptionLength);
}

std::string EntryCaption(const dom::Node& node) {
    const std::string title = GetNodeAttribute(node, kAttrTitle);
    std::string clean = CleanTitle(title);
    return IsBlank(clean) ? EntryCaption(title, GetNodeDescription(node)) : clean;
}

}  // namespace treedoc
