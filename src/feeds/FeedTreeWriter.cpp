#include "feeds/FeedTreeWriter.h"

#include <initializer_list>

#include "treedoc/TreeFormat.h"

namespace feeds {

namespace {

const char* AttributeName(EntryAttribute which) {
    switch (which) {
        case EntryAttribute::Title:
            return treedoc::kAttrTitle;
        case EntryAttribute::Href:
            return treedoc::kAttrHref;
        case EntryAttribute::Date:
            return treedoc::kAttrDate;
    }
    return treedoc::kAttrTitle;
}

// Control characters other than tab, line feed and carriage return, and
// U+FFFE / U+FFFF, cannot stand in an XML document even as references.
// Returns how many bytes at `i` to skip (0 when the character may stay).
size_t ForbiddenLength(const std::string& text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return 1;
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
        return 3;
    }
    return 0;
}

template <typename Escape>
void AppendEscaped(std::string& out, const std::string& text, Escape escape) {
    out.reserve(out.size() + text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (const size_t skip = ForbiddenLength(text, i)) {
            i += skip;
            continue;
        }
        if (const char* entity = escape(text[i])) {
            out += entity;
        } else {
            out += text[i];
        }
        ++i;
    }
}

void AppendAttribute(std::string& out, const char* name, const std::string& value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscapedAttribute(out, value);
    out += '"';
}

void AppendDesc(std::string& out, const std::string& text) {
    out += "    <";
    out += treedoc::kDescElement;
    if (text.empty()) {
        out += "/>\n";
        return;
    }
    out += '>';
    AppendEscapedText(out, text);
    out += "</";
    out += treedoc::kDescElement;
    out += ">\n";
}

void AppendEmptyChild(
    std::string& out, const char* element,
    std::initializer_list<std::pair<const char*, const std::string*>> attributes) {
    out += "    <";
    out += element;
    for (const auto& [name, value] : attributes) {
        if (!value->empty()) AppendAttribute(out, name, *value);
    }
    out += "/>\n";
}

std::string JoinAuthors(const std::vector<std::string>& authors) {
    std::string joined;
    for (const std::string& name : authors) {
        if (!joined.empty()) joined += treedoc::kAuthorSeparator;
        joined += name;
    }
    return joined;
}

void AppendEntry(std::string& out, const FeedEntry& entry) {
    out += "  <";
    out += treedoc::kTreeNodeElement;
    for (const auto& [which, value] : entry.attributes)
        AppendAttribute(out, AttributeName(which), value);
    // After the attributes older copies have, so those keep their order.
    if (!entry.authors.empty())
        AppendAttribute(out, treedoc::kAttrAuthor, JoinAuthors(entry.authors));
    if (!entry.image.empty()) AppendAttribute(out, treedoc::kAttrImage, entry.image);
    if (entry.descriptions.empty() && entry.enclosures.empty() && entry.categories.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const std::string& text : entry.descriptions) AppendDesc(out, text);
    for (const FeedEnclosure& enclosure : entry.enclosures) {
        AppendEmptyChild(out, treedoc::kEnclosureElement,
                         {{treedoc::kAttrHref, &enclosure.href},
                          {treedoc::kAttrType, &enclosure.type},
                          {treedoc::kAttrLength, &enclosure.length}});
    }
    for (const std::string& term : entry.categories)
        AppendEmptyChild(out, treedoc::kCategoryElement, {{treedoc::kAttrTerm, &term}});
    out += "  </";
    out += treedoc::kTreeNodeElement;
    out += ">\n";
}

}  // namespace

void AppendEscapedAttribute(std::string& out, const std::string& text) {
    AppendEscaped(out, text, [](char c) -> const char* {
        switch (c) {
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '&':
                return "&amp;";
            case '"':
                return "&quot;";
            case '\t':
                return "&#9;";
            case '\n':
                return "&#10;";
            case '\r':
                return "&#13;";
            default:
                return nullptr;
        }
    });
}

void AppendEscapedText(std::string& out, const std::string& text) {
    AppendEscaped(out, text, [](char c) -> const char* {
        switch (c) {
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '&':
                return "&amp;";
            case '\r':
                return "&#13;";
            default:
                return nullptr;
        }
    });
}

std::string WriteFeedTree(const std::string& baseUrl, const RootAttributes& rootAttributes,
                          const std::vector<FeedEntry>& entries) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"rss.xsl\" ?>\n<";
    out += treedoc::kTreeElement;
    AppendAttribute(out, treedoc::kAttrType, treedoc::kTypeRss);
    AppendAttribute(out, treedoc::kAttrBaseUrl, baseUrl);
    for (const auto& [name, value] : rootAttributes) {
        if (!value.empty()) AppendAttribute(out, name, value);
    }
    if (entries.empty()) {
        out += "/>\n";
        return out;
    }
    out += ">\n";
    for (const FeedEntry& entry : entries) AppendEntry(out, entry);
    out += "</";
    out += treedoc::kTreeElement;
    out += ">\n";
    return out;
}

}  // namespace feeds
