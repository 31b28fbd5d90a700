/*
 * Turns feed entries into the text of a tree document by appending to the buffer of a
 * TreeTextOutput. StartTag builds everything up to the end of the root's start tag; Entry writes
 * that before the first entry and remembers it, and Finish builds it anew from the final channel
 * and has the output replace it where it differs. Finish comes once, after the last Entry, because
 * it closes the root. Values from the feed pass through AppendEscaped, which both escapes them and
 * drops what XML cannot hold.
 */
#include "feeds/FeedTreeWriter.h"

#include <initializer_list>
#include <utility>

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
    // Title stands in for a value outside the enumeration, so each path returns a name.
    return treedoc::kAttrTitle;
}

// Control characters other than tab, line feed and carriage return, and
// U+FFFE / U+FFFF, cannot stand in an XML document even as references.
// Returns how many bytes at `i` to skip (0 when the character may stay).
size_t ForbiddenLength(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return 1;
    // U+FFFE is EF BF BE and U+FFFF is EF BF BF in UTF-8; masking the last byte with FE turns both
    // into BE. U+FFFD, EF BF BD, gives BC and stays. The bound on i + 2 keeps a sequence cut off
    // at the end of the text from being read past it.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
        return 3;
    }
    return 0;
}

// Which bytes need a look of their own: the ones `escape` replaces, control
// characters and the first byte of U+FFFE / U+FFFF. All others are copied
// in runs, so most text is one append.
template <typename Escape>
struct SpecialBytes {
    bool special[256] = {};
    explicit SpecialBytes(Escape escape) {
        for (int c = 0; c < 256; ++c) {
            // EF also begins permitted characters, such as the full-width forms. They end a run,
            // but ForbiddenLength then returns 0 and the byte is copied by itself.
            special[c] = c < 0x20 || c == 0xEF || escape(static_cast<char>(c)) != nullptr;
        }
    }
};

template <typename Escape>
void AppendEscaped(std::string& out, std::string_view text, Escape escape) {
    // Built at the first call and shared by later ones. Each lambda has its own type, so
    // attributes and element text get separate tables. An Escape whose answers depend on captured
    // state would not work here, since the table keeps the answers of the first one.
    static const SpecialBytes<Escape> table(escape);
    out.reserve(out.size() + text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t run = i;
        while (run < text.size() && !table.special[static_cast<unsigned char>(text[run])]) ++run;
        out.append(text.data() + i, run - i);
        i = run;
        // The run may have stopped at the end of the text instead of at a special byte; text[i]
        // must not be read then.
        if (i == text.size()) break;
        // Asked before escaping, so a forbidden character vanishes without a replacement: "a",
        // byte 01, "b" becomes "ab".
        if (const size_t skip = ForbiddenLength(text, i)) {
            i += skip;
            continue;
        }
        if (const char* entity = escape(text[i])) {
            out += entity;
        } else {
            // A byte that only needed a look, such as a line feed in element text, stays as it is.
            out += text[i];
        }
        ++i;
    }
}

// Writes an empty value too, as a pair of quotes; callers that want it left out test for that
// first. The name is not escaped and must be a valid XML name.
void AppendAttribute(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscapedAttribute(out, value);
    out += '"';
}

// An empty description still gets its element, in the short form, so the copy holds as many of
// them as the entry does.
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

// The list holds pointers to the strings, which must stay alive during the call. An empty value
// loses its attribute, but the element is written even when no attribute is left.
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

// Joins without escaping; AppendAttribute escapes the joined string as a whole.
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
    // Without children the node closes itself. A new kind of child has to be added to this test as
    // well, or an entry that holds nothing else would lose it.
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

// Tab, line feed and carriage return become references because an XML parser turns the bare
// characters in an attribute value into spaces: a title with a line break would read back changed.
void AppendEscapedAttribute(std::string& out, std::string_view text) {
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

// Quotes need no escaping in element content. A parser reads a bare carriage return back as a line
// feed, so that one becomes a reference; tab and line feed survive as they are.
void AppendEscapedText(std::string& out, std::string_view text) {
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

// Keeps only a reference to `out`, which must outlive the writer.
FeedTreeWriter::FeedTreeWriter(TreeTextOutput& out, TreeHead head)
    : m_out(out), m_head(std::move(head)) {}

// Returns the text instead of writing it, so that Entry can remember it and Finish can compare a
// later one with it. `empty` closes the root at once.
std::string FeedTreeWriter::StartTag(const FeedChannel& channel, size_t omitted, bool empty) const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"rss.xsl\" ?>\n<";
    out += treedoc::kTreeElement;
    AppendAttribute(out, treedoc::kAttrType, treedoc::kTypeRss);
    AppendAttribute(out, treedoc::kAttrBaseUrl, m_head.baseUrl);
    // Must live as long as the table below, which only views it. Zero gives an empty string, which
    // the loop leaves out.
    const std::string omittedText = omitted ? std::to_string(omitted) : std::string();
    // After Type and BaseURL, in this order; empty values are left out.
    const std::pair<const char*, std::string_view> attributes[] = {
        {"Title", channel.title},
        {"Href", channel.link},
        {"Updated", m_head.updated},
        {"Repaired", m_head.repaired ? "1" : ""},
        {"Omitted", omittedText},
        {"ETag", m_head.etag},
        {"LastModified", m_head.lastModified},
    };
    for (const auto& [name, value] : attributes) {
        if (!value.empty()) AppendAttribute(out, name, value);
    }
    out += empty ? "/>\n" : ">\n";
    return out;
}

void FeedTreeWriter::Entry(const FeedChannel& channel, FeedEntry&& entry) {
    if (m_entries == 0) {
        // How many entries will be left out is not known yet, so 0 is passed and the attribute is
        // missing for now. The exact text is kept because Finish needs its length, even when the
        // output has already handed it on.
        m_writtenStart = StartTag(channel, 0, false);
        m_out.Text() += m_writtenStart;
        auto value = [&entry](EntryAttribute which) {
            const std::string* found = entry.Find(which);
            return found ? *found : std::string();
        };
        // An attribute the entry lacks gives an empty string here.
        m_first.title = value(EntryAttribute::Title);
        m_first.href = value(EntryAttribute::Href);
        m_first.date = value(EntryAttribute::Date);
        if (!entry.descriptions.empty()) m_first.description = entry.descriptions.front();
    }
    ++m_entries;
    AppendEntry(m_out.Text(), entry);
    // The whole entry stands in Text() by now, so an output that hands the text on here cuts
    // between entries.
    m_out.EntryDone();
}

void FeedTreeWriter::Finish(const FeedChannel& channel, size_t omitted) {
    // No start tag has been written in this case: the whole document is one self-closing root and
    // there is nothing to replace.
    if (m_entries == 0) {
        m_out.Text() += StartTag(channel, omitted, true);
        return;
    }
    std::string start = StartTag(channel, omitted, false);
    // The old length goes along because the new tag can differ in size: three entries left out add
    // Omitted="3", twelve bytes with the space before it.
    if (start != m_writtenStart) m_out.ReplaceStart(m_writtenStart.size(), start);
    m_out.Text() += "</";
    m_out.Text() += treedoc::kTreeElement;
    m_out.Text() += ">\n";
}

}  // namespace feeds
