/*
 * Turns the child elements of one feed entry into a finished FeedEntry, in two stages. The
 * Classify functions map an element's name and attributes to a FieldInfo or MediaElement and keep
 * no state. EntryBuilder then stores each value in a slot of its own, next to the child's
 * position, and postpones every choice between rival fields until Finish. Finish picks one title,
 * link and date, orders them by position, and only then settles the descriptions, because these
 * resolve against the chosen link. It moves the collected lists out, so a builder serves one entry
 * and Finish comes last.
 */
#include "feeds/FeedEntryBuilder.h"

#include <algorithm>
#include <functional>

#include "feeds/DescriptionAddresses.h"
#include "feeds/FeedConversion.h"
#include "feeds/FeedValues.h"

namespace feeds {

namespace {

// Namespaces are compared byte for byte, case and closing slash included, so a spelling that feeds
// vary needs a constant of its own, as Media RSS has.
constexpr std::string_view kAtom10 = "http://www.w3.org/2005/Atom";
constexpr std::string_view kAtom03 = "http://purl.org/atom/ns#";
constexpr std::string_view kDublinCore = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kContentModule = "http://purl.org/rss/1.0/modules/content/";
constexpr std::string_view kRss10 = "http://purl.org/rss/1.0/";
constexpr std::string_view kRss090 = "http://my.netscape.com/rdf/simple/0.9/";
// UserLand's namespace for RSS 2.0, which some feeds give a prefix ("r:item").
constexpr std::string_view kRss20Userland = "http://backend.userland.com/rss2";
constexpr std::string_view kMediaRss = "http://search.yahoo.com/mrss/";
// Feeds copy Media RSS's namespace with and without the closing slash.
constexpr std::string_view kMediaRssNoSlash = "http://search.yahoo.com/mrss";
constexpr std::string_view kItunes = "http://www.itunes.com/dtds/podcast-1.0.dtd";
constexpr std::string_view kDcTerms = "http://purl.org/dc/terms/";

bool IsMediaRss(std::string_view uri) { return uri == kMediaRss || uri == kMediaRssNoSlash; }

// Folds only A to Z and leaves all other bytes alone, so the result does not depend on the locale.
// The length test comes first and keeps b[i] in range.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Media types are short; a longer one is no media type anyone can use.
constexpr size_t kMaxMediaTypeChars = 255;

// For fields whose type is fixed by their name: both base64 flags keep their false defaults. The
// rank matters only to Atom dates.
FieldInfo Field(FieldKind kind, TextType type = TextType::Text, int rank = 0) {
    FieldInfo field;
    field.kind = kind;
    field.type = type;
    field.dateRank = rank;
    return field;
}

// For Atom text constructs, where the type and mode attributes decide how the content is read.
// AtomTextType returns the type and fills both base64 flags through the pointers.
FieldInfo TextField(FieldKind kind, std::string_view type, std::string_view mode, bool atom03) {
    FieldInfo field = Field(kind);
    field.type = AtomTextType(type, mode, atom03, &field.base64, &field.base64ByType);
    return field;
}

// The fields both formats fill only where their own leave a gap.
FieldInfo ClassifyShared(const ElementName& name, std::string_view type) {
    if (IsMediaRss(name.uri) && name.local == "title") return Field(FieldKind::MediaTitle);
    // Read as HTML only on an explicit type of "html", in any case and with white space around it;
    // a missing type leaves the text plain.
    const bool html = EqualsNoCase(TrimXmlSpace(type), "html");
    if ((IsMediaRss(name.uri) && name.local == "description") ||
        (name.uri == kItunes && name.local == "summary") ||
        (name.uri == kDublinCore && name.local == "description")) {
        return Field(FieldKind::PlainDescription, html ? TextType::Html : TextType::Text);
    }
    // Dates under other names: the first of them, where the format's own are missing.
    const std::string_view local = name.local;
    if (name.uri == kDcTerms &&
        (local == "issued" || local == "modified" || local == "created" || local == "date"))
        return Field(FieldKind::LateDate);
    // Reached only from RSS entries: ClassifyAtom handles names in the Atom namespaces itself and
    // never passes them here.
    if (IsAtomNamespace(name.uri) && (local == "published" || local == "updated"))
        return Field(FieldKind::LateDate);
    // Serves Atom entries, since ClassifyRss has already claimed dc:date as FallbackDate, which
    // ranks above LateDate in Finish.
    if (name.uri == kDublinCore && local == "date") return Field(FieldKind::LateDate);
    if ((name.uri == kDublinCore && local == "creator") ||
        (name.uri == kItunes && local == "author"))
        return Field(FieldKind::Author);
    if (name.uri == kDublinCore && local == "subject") return Field(FieldKind::Category);
    return {};
}

FieldInfo ClassifyRss(const ElementName& name, std::string_view type,
                      std::string_view isPermaLink) {
    // RSS 1.0 written with a prefix ("rss:title") means what the plain names mean.
    const std::string_view matched = IsRssNamespace(name.uri) ? name.local : name.qualified;
    // Elements outside the RSS namespaces are matched with their prefix, so "dc:title" is looked
    // up as a whole and does not pass for a plain "title", while "rss:title" in an RSS namespace
    // is looked up as "title".
    switch (MatchEntryChild(std::string(matched))) {
        case EntryField::Title:
            return Field(FieldKind::Title);
        case EntryField::Href:
            return Field(FieldKind::Link);
        case EntryField::Date:
            return Field(FieldKind::Date);
        case EntryField::Desc:
            return Field(FieldKind::Description);
        case EntryField::None:
            break;
    }
    if (name.uri == kDublinCore && name.local == "date") return Field(FieldKind::FallbackDate);
    if (name.uri == kDublinCore && name.local == "title") return Field(FieldKind::FallbackTitle);
    if (name.uri == kContentModule && name.local == "encoded")
        return Field(FieldKind::FallbackDescription);
    // A guid without the attribute counts as a permalink; only "false", in any case, rules it out,
    // and such a guid ends up as no field at all.
    if (name.qualified == "guid" && !EqualsNoCase(TrimXmlSpace(isPermaLink), "false")) {
        return Field(FieldKind::PermalinkGuid);
    }
    // The namespace test keeps other vocabularies' author and category elements out; itunes:author
    // and dc:creator are picked up by ClassifyShared instead.
    if (name.uri.empty() || IsRssNamespace(name.uri)) {
        if (name.local == "author") return Field(FieldKind::Author);
        if (name.local == "category") return Field(FieldKind::Category);
    }
    return ClassifyShared(name, type);
}

FieldInfo ClassifyAtom(const ElementName& name, std::string_view type, std::string_view mode,
                       std::string_view src) {
    // An element with no namespace is read as Atom's own, so entries from a feed that forgot to
    // declare it still work. Only foreign names go to the shared fields.
    if (!name.uri.empty() && !IsAtomNamespace(name.uri)) return ClassifyShared(name, type);
    const bool atom03 = IsAtom03Namespace(name.uri);
    const std::string_view local = name.local;
    if (local == "title") return TextField(FieldKind::Title, type, mode, atom03);
    // The last argument is the preference, lower first: AddField lets a date replace the stored
    // one only if its rank is smaller, so published (0) beats updated (1) wherever the two stand
    // in the entry.
    if (local == "published") return Field(FieldKind::Date, TextType::Text, 0);
    if (local == "updated") return Field(FieldKind::Date, TextType::Text, 1);
    if (local == "issued") return Field(FieldKind::Date, TextType::Text, 2);
    if (local == "modified") return Field(FieldKind::Date, TextType::Text, 3);
    if (local == "summary") return TextField(FieldKind::Summary, type, mode, atom03);
    if (local == "content") {
        // Content kept elsewhere (src) is not the entry's text.
        if (!src.empty()) return {};
        return TextField(FieldKind::Content, type, mode, atom03);
    }
    return {};
}

// White space runs as one space, none at either end.
std::string CollapseSpace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Remembers a run of white space without writing it. The space is written only when another
    // character follows, so a run at the end vanishes, and one at the start is dropped because out
    // is still empty. " a \n b " becomes "a b".
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// What a text says, to tell whether one holds another: without markup, white
// space collapsed, and without the ellipsis that closes a teaser ("…",
// "[...]", "[&hellip;]").
std::string ComparableText(const std::string& html) {
    std::string text = CollapseSpace(HtmlAsText(html));
    for (;;) {
        // Passes repeat until one removes nothing, since the endings nest. "Read more [...]" loses
        // "]" in the first pass, then "...", "[" and the space in the second, and the third finds
        // "Read more" unchanged and returns it.
        const size_t before = text.size();
        for (std::string_view tail : {"\u2026", "...", "[", "]", " "}) {
            if (text.size() >= tail.size() &&
                std::string_view(text).substr(text.size() - tail.size()) == tail) {
                text.resize(text.size() - tail.size());
            }
        }
        if (text.size() == before) return text;
    }
}

// Tells whether part occurs word for word in whole; both are expected in the form ComparableText
// gives.
bool Contains(const std::string& whole, const std::string& part) {
    // An empty part counts as held by anything, so a caller that wants to keep a text without
    // words must decide that before asking.
    if (part.empty()) return true;
    if (part.size() > whole.size()) return false;
    return std::search(whole.begin(), whole.end(),
                       std::boyer_moore_horspool_searcher(part.begin(), part.end())) != whole.end();
}

}  // namespace

bool IsAtomNamespace(std::string_view uri) { return uri == kAtom10 || uri == kAtom03; }
bool IsAtom03Namespace(std::string_view uri) { return uri == kAtom03; }

// The match is exact, case included. The returned view points at a constant, so it stays valid for
// the whole run.
std::string_view UndeclaredPrefixNamespace(std::string_view prefix) {
    if (prefix == "content") return kContentModule;
    if (prefix == "dc") return kDublinCore;
    if (prefix == "itunes") return kItunes;
    if (prefix == "media") return kMediaRss;
    return {};
}

bool IsRssNamespace(std::string_view uri) {
    return uri == kRss10 || uri == kRss090 || uri == kRss20Userland;
}

// Settles two independent things: how the content reads once decoded (the result) and whether it
// must be decoded first (the flags). A mode of base64 sets the encoding flag for every type; the
// type then picks the branch, with the specific names tested before the general patterns.
TextType AtomTextType(std::string_view type, std::string_view mode, bool atom03, bool* base64,
                      bool* base64ByType) {
    // Both attributes are trimmed before any comparison, so " html " still counts as html.
    const std::string_view t = TrimXmlSpace(type);
    const std::string_view m = TrimXmlSpace(mode);
    bool encoded = EqualsNoCase(m, "base64");
    bool byType = false;
    TextType result = TextType::Text;
    if (t.empty()) {
        // Atom 0.3 said text/plain, but its feeds mostly escape HTML into it.
        result = atom03 && EqualsNoCase(m, "escaped") ? TextType::Html : TextType::Text;
    } else if (EqualsNoCase(t, "text") || EqualsNoCase(t, "text/plain")) {
        result = TextType::Text;
    } else if (EqualsNoCase(t, "html") || EqualsNoCase(t, "text/html")) {
        // With mode "xml" the markup stands in the document as real elements rather than as
        // escaped text, so it is read as XHTML.
        result = EqualsNoCase(m, "xml") ? TextType::Xhtml : TextType::Html;
    } else if (EqualsNoCase(t, "xhtml") || EqualsNoCase(t, "application/xhtml+xml")) {
        // The tests by prefix and suffix below catch whole families: "text/css" reads as plain
        // text and "image/svg+xml" as XHTML. The size checks demand something besides the matched
        // part, so a bare "text/" or "+xml" does not match.
        result = TextType::Xhtml;
    } else if (t.size() > 5 && EqualsNoCase(t.substr(0, 5), "text/")) {
        result = TextType::Text;
    } else if (t.size() > 4 && (EqualsNoCase(t.substr(t.size() - 4), "+xml") ||
                                EqualsNoCase(t.substr(t.size() - 4), "/xml"))) {
        result = TextType::Xhtml;
    } else if (t.find('/') == std::string_view::npos) {
        // No media type at all ("custom"): nothing says it is encoded.
        result = TextType::Text;
    } else {
        // Any other media type is carried as base64 (Atom 1.0) and is text
        // only when it decodes to some.
        byType = !encoded;
        // Must follow the line that sets byType, which needs the answer the mode alone gave.
        // "image/png" without a mode yields both flags true; with mode "base64" byType stays
        // false, because the feed itself declared the encoding.
        encoded = true;
    }
    // Either pointer may be null for a caller that wants only the type.
    if (base64) *base64 = encoded;
    if (base64ByType) *base64ByType = byType;
    return result;
}

// Each format uses its own attributes: mode and src have no effect on RSS entries, isPermaLink
// none on Atom ones.
FieldInfo ClassifyEntryChild(EntryFormat format, const ElementName& name, std::string_view type,
                             std::string_view mode, std::string_view src,
                             std::string_view isPermaLink) {
    return format == EntryFormat::Rss ? ClassifyRss(name, type, isPermaLink)
                                      : ClassifyAtom(name, type, mode, src);
}

// Finds the name by where the "@" is: the half without one is the name. If no pattern fits, the
// trimmed text is returned whole, so an author given only as an address is kept as it is.
std::string AuthorName(std::string_view author) {
    const std::string_view text = TrimXmlSpace(author);
    // "jo@example.com (Jo Doe)", "Jo Doe (mailto:jo@example.com)"
    const size_t open = text.find('(');
    // A "(" was found, so text is not empty and back() is valid. As the last character is ")", at
    // least two characters remain from open on, and the "- 2" below cannot wrap around.
    if (open != std::string_view::npos && text.back() == ')') {
        const std::string_view before = TrimXmlSpace(text.substr(0, open));
        const std::string_view inner = TrimXmlSpace(text.substr(open + 1, text.size() - open - 2));
        const bool mailBefore = before.find('@') != std::string_view::npos;
        const bool mailInside = inner.find('@') != std::string_view::npos;
        if (mailBefore && !mailInside && !inner.empty()) return std::string(inner);
        if (mailInside && !mailBefore && !before.empty()) return std::string(before);
    }
    // "Jo Doe <jo@example.com>"
    const size_t lt = text.find('<');
    if (lt != std::string_view::npos && lt > 0 && text.back() == '>' &&
        text.substr(lt).find('@') != std::string_view::npos) {
        return std::string(TrimXmlSpace(text.substr(0, lt)));
    }
    return std::string(text);
}

bool IsMediaGroup(const ElementName& name) { return IsMediaRss(name.uri) && name.local == "group"; }

MediaElement ClassifyMediaElement(const ElementName& name) {
    // Only an enclosure without a namespace counts; the other media elements are recognised by
    // namespace, whatever prefix the feed uses.
    if (name.qualified == "enclosure" && name.uri.empty()) return MediaElement::Enclosure;
    if (IsMediaRss(name.uri) && name.local == "content") return MediaElement::MediaContent;
    if (IsMediaRss(name.uri) && name.local == "thumbnail") return MediaElement::MediaThumbnail;
    if (name.uri == kItunes && name.local == "image") return MediaElement::ItunesImage;
    return MediaElement::None;
}

// Either attribute is enough. The type needs something after "image/", so the bare prefix does not
// count.
bool IsImageMedia(std::string_view type, std::string_view medium) {
    const std::string_view t = TrimXmlSpace(type);
    return EqualsNoCase(TrimXmlSpace(medium), "image") ||
           (t.size() > 6 && EqualsNoCase(t.substr(0, 6), "image/"));
}

void EntryBuilder::SetLast(Value& slot, int position, std::string text) {
    // A repeated field keeps the place of its first occurrence and the value
    // of its last, as setting an attribute twice does.
    if (!slot.Present()) slot.position = position;
    // Overwrites even with an empty text. A title "A" at child 0 and "B" at child 4 leave "B" at
    // position 0.
    slot.text = std::move(text);
}

// Presence is judged by position, not by text, so an empty value would take the slot and shut out
// later ones. Callers whose field must not be empty therefore test before calling.
void EntryBuilder::SetFirst(Value& slot, int position, std::string text) {
    if (slot.Present()) return;
    slot.position = position;
    slot.text = std::move(text);
}

// Only files the value under its kind; which of the competing slots is used is decided in Finish.
// The value is moved into one slot, so no case may read it afterwards.
void EntryBuilder::AddField(const FieldInfo& field, int position, std::string value,
                            std::string textBase) {
    const bool rss = m_format == EntryFormat::Rss;
    switch (field.kind) {
        case FieldKind::None:
            break;
        case FieldKind::FallbackTitle:
            SetFirst(m_fallbackTitle, position, std::move(value));
            break;
        case FieldKind::Title:
            if (rss) {
                SetLast(m_title, position, std::move(value));
            } else {
                SetFirst(m_title, position, std::move(value));
            }
            break;
        case FieldKind::Link:
            SetLast(m_link, position, std::move(value));
            break;
        case FieldKind::Date:
            if (rss) {
                SetLast(m_date, position, std::move(value));
            } else if (field.dateRank < m_dateRank) {
                // Unlike SetLast, a better date brings its own position along. If updated (1)
                // comes at child 2 and published (0) at child 5, the date ends at position 5. The
                // comparison is strict, so a second published changes nothing.
                m_dateRank = field.dateRank;
                m_date.position = position;
                m_date.text = std::move(value);
            }
            break;
        case FieldKind::Description:
        case FieldKind::Summary:
            // RSS: every description counts; Atom: the first summary.
            if (rss || m_descriptions.empty())
                m_descriptions.push_back({std::move(value), std::move(textBase)});
            break;
        case FieldKind::FallbackDate:
            SetFirst(m_fallbackDate, position, std::move(value));
            break;
        case FieldKind::FallbackDescription:
        case FieldKind::Content:
            // Both formats share this slot and the first full content wins; later ones are
            // dropped.
            if (!m_content) m_content = Text{std::move(value), std::move(textBase)};
            break;
        case FieldKind::PermalinkGuid:
            // Finish takes the guid whenever its slot is present, so an empty one must never be
            // stored.
            if (!value.empty()) SetFirst(m_guid, position, std::move(value));
            break;
        case FieldKind::MediaTitle:
            if (!value.empty()) SetFirst(m_mediaTitle, position, std::move(value));
            break;
        case FieldKind::PlainDescription:
            if (!value.empty() && !m_plainDescription)
                m_plainDescription = Text{std::move(value), std::move(textBase)};
            break;
        case FieldKind::EnclosureLink:
            if (!value.empty()) SetFirst(m_enclosureLink, position, std::move(value));
            break;
        case FieldKind::LateDate:
            // A date of nothing but white space is passed over, which leaves the slot free for a
            // later usable one.
            if (!TrimXmlSpace(value).empty())
                SetFirst(m_lateDate, position, std::string(TrimXmlSpace(value)));
            break;
        case FieldKind::AtomLinkText:
            // Goes through AddAtomLink, which knows the link's rel.
            break;
        case FieldKind::Author:
            // RSS author texts often mix a mail address with the name, so the name is extracted;
            // in Atom entries the value is only trimmed.
            AddAuthor(rss ? AuthorName(value) : std::string(TrimXmlSpace(value)));
            break;
        case FieldKind::Category:
            AddCategory(value);
            break;
    }
}

// Names are compared after white space is collapsed, so "Jo  Doe" and "Jo Doe" count once, while a
// difference in case makes two names. The set takes a copy, which leaves trimmed free to be moved
// into the ordered list.
void EntryBuilder::AddAuthor(std::string_view name) {
    std::string trimmed(CollapseSpace(name));
    if (trimmed.empty() || !m_authorsSeen.insert(trimmed).second) return;
    m_authors.push_back(std::move(trimmed));
}

void EntryBuilder::AddCategory(std::string_view term) {
    std::string trimmed(CollapseSpace(term));
    if (trimmed.empty() || !m_categoriesSeen.insert(trimmed).second) return;
    m_categories.push_back(std::move(trimmed));
}

// The address identifies an enclosure: the first with a given href is kept, and a repeat is
// ignored even if it brings a type or length the first lacked.
void EntryBuilder::AddEnclosure(std::string href, std::string_view type, std::string_view length) {
    if (href.empty() || !m_enclosuresSeen.insert(href).second) return;
    FeedEnclosure enclosure;
    enclosure.href = std::move(href);
    enclosure.type = CollapseSpace(type);
    CutToChars(enclosure.type, kMaxMediaTypeChars);
    const std::string_view bytes = TrimXmlSpace(length);
    // Accepts digits only, so "12 MB" or "1,024" leaves the length empty; the enclosure itself is
    // still kept.
    const bool number =
        !bytes.empty() && bytes.size() <= 20 &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number) enclosure.length = std::string(bytes);
    m_enclosures.push_back(std::move(enclosure));
}

void EntryBuilder::AddImage(ImageSource source, std::string href) {
    // The enumerator's place in ImageSource is its rank, so reordering that enum changes which
    // picture wins. A thumbnail (1) gives way to a later itunes:image (0), but not to a second
    // thumbnail or to an image enclosure (3).
    const int rank = static_cast<int>(source);
    if (href.empty() || rank >= m_imageRank) return;
    m_imageRank = rank;
    m_image = std::move(href);
}

void EntryBuilder::AddAtomLink(int position, std::string_view rel, std::string href) {
    if (href.empty()) return;
    const std::string_view r = TrimXmlSpace(rel);
    if (r.empty() || r == "alternate" ||
        r == "http://www.iana.org/assignments/relation/alternate") {
        // Passes a copy, because the same address may also have to fill m_firstLink below.
        SetFirst(m_alternateLink, position, href);
    }
    // Remembers the first link of whatever rel, used in Finish only when no alternate turned up:
    // after rel "self" and then "alternate", the alternate wins although it came second.
    SetFirst(m_firstLink, position, std::move(href));
}

// Leaves m_firstLink alone, so a link with a rel such as "self" cannot become an RSS entry's
// address.
void EntryBuilder::AddForeignAtomLink(int position, std::string_view rel, std::string href) {
    const std::string_view r = TrimXmlSpace(rel);
    if (href.empty() || !(r.empty() || r == "alternate")) return;
    SetFirst(m_alternateLink, position, std::move(href));
}

// Finds the fullest text, drops those already held by a kept one, then resolves and cuts the rest.
// Needs the link Finish chose, empty if there is none. The pointers in texts refer to this
// builder's own members, which must not grow or move while they are in use.
void EntryBuilder::ChooseDescriptions(FeedEntry& entry, const std::string& link,
                                      const FeedLimits& limits) {
    // The full content is listed first so that it wins a tie (the same
    // words, more markup: its pictures).
    std::vector<Text*> texts;
    if (m_content) texts.push_back(&*m_content);
    for (Text& text : m_descriptions) texts.push_back(&text);
    if (m_plainDescription) texts.push_back(&*m_plainDescription);
    if (texts.empty()) return;

    std::vector<std::string> plain;
    plain.reserve(texts.size());
    size_t fullest = 0;
    // A text alone is kept whatever its words: there is nothing to compare.
    for (size_t i = 0; i < texts.size() && texts.size() > 1; ++i) {
        // Filled only when there are at least two texts. With one, plain stays empty, and the loop
        // further down skips index 0 as the fullest before it reads plain.
        plain.push_back(ComparableText(texts[i]->html));
        const auto size = [&](size_t k) {
            return std::pair(plain[k].size(), texts[k]->html.size());
        };
        // Length of words decides first, length of markup second. With 500 characters of words
        // each, 900 of HTML beat 600. The strict comparison leaves a full tie with the earlier
        // text.
        if (size(i) > size(fullest)) fullest = i;
    }
    // A text another already kept holds adds nothing. Only the first few
    // kept are compared, so that a feed with thousands of descriptions in an
    // entry costs no more than their length.
    constexpr size_t kCompared = 8;
    // The fullest goes in first, which makes it both the first description and the first text the
    // others are compared with.
    std::vector<size_t> kept{fullest};
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i == fullest) continue;
        // Pictures without words still add something.
        const bool picturesOnly =
            plain[i].empty() &&
            !FirstWebImage(texts[i]->html, m_feedAddress, limits.maxLinkBytes).empty();
        bool held = false;
        // A text with pictures but no words skips the comparison, because Contains would report
        // its empty text as held by anything.
        for (size_t k = 0; k < kept.size() && k < kCompared && !held && !picturesOnly; ++k)
            held = Contains(plain[kept[k]], plain[i]);
        if (!held) kept.push_back(i);
    }
    for (size_t index : kept) {
        Text* text = texts[index];
        // xml:base in scope, else the entry's own address, else the feed's.
        const std::string& base = !text->base.empty() ? text->base
                                  : !link.empty()     ? link
                                                      : m_feedAddress;
        // Resolving comes before cutting, since absolute addresses can lengthen the text and the
        // limit has to hold for what is stored. The comparisons above saw the uncut texts.
        std::string html = ResolveDescriptionAddresses(text->html, base);
        CutToBytes(html, limits.maxDescriptionBytes);
        entry.descriptions.push_back(std::move(html));
    }
}

// Each choice takes the first slot present in order of preference. The authors, categories,
// enclosures and image are moved out of the builder, so a second call would not yield the same
// entry.
FeedEntry EntryBuilder::Finish(const FeedLimits& limits) {
    FeedEntry entry;
    std::vector<std::pair<int, std::pair<EntryAttribute, std::string>>> placed;
    // Skips a slot that was never filled, so a missing field yields no attribute rather than an
    // empty one.
    auto place = [&placed](const Value& value, EntryAttribute which) {
        if (value.Present()) placed.push_back({value.position, {which, value.text}});
    };

    // A copy, so that cutting the title leaves the slot as it was.
    Value title = m_title.Present()           ? m_title
                  : m_fallbackTitle.Present() ? m_fallbackTitle
                                              : m_mediaTitle;
    if (title.Present()) CutToChars(title.text, limits.maxTitleChars);
    place(title, EntryAttribute::Title);

    if (m_format == EntryFormat::Rss) {
        // A link that is missing, empty or not on the web gives way to the
        // permalink guid; only where neither gives one do an Atom link and
        // then the enclosure (a podcast episode's audio) stand in.
        const Value& link = !m_link.text.empty()        ? m_link
                            : m_guid.Present()          ? m_guid
                            : m_alternateLink.Present() ? m_alternateLink
                                                        : m_enclosureLink;
        place(link, EntryAttribute::Href);
    } else {
        place(m_alternateLink.Present() ? m_alternateLink
              : m_firstLink.Present()   ? m_firstLink
                                        : m_enclosureLink,
              EntryAttribute::Href);
    }

    Value date = m_date.Present() ? m_date : m_fallbackDate.Present() ? m_fallbackDate : m_lateDate;
    if (date.Present()) CutToChars(date.text, limits.maxDateChars);
    place(date, EntryAttribute::Date);

    // Restores the order of the feed: a link at child 0, a date at 1 and a title at 3 come out as
    // Href, Date, Title. Being stable, the sort leaves equal positions in the order they were
    // placed.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [position, attribute] : placed) entry.attributes.push_back(std::move(attribute));

    // Points into entry.attributes, so nothing may be added to that vector from here on; the
    // pointer is used again for the image below.
    const std::string* link = entry.Find(EntryAttribute::Href);
    ChooseDescriptions(entry, link ? *link : std::string(), limits);
    // The names make one byline, held to a title's length: a feed that
    // lists thousands of names keeps the first.
    size_t byline = 0;
    for (std::string& author : m_authors) {
        CutToChars(author, limits.maxTitleChars);
        byline += author.size() + 2;  // and the ", " after it
        // The first name is kept even if it fills the limit alone. With a limit of 100, names of
        // 40 bytes add up to 42, 84 and 126, so the third and all after it are left out.
        if (byline > limits.maxTitleChars && !entry.authors.empty()) break;
        entry.authors.push_back(std::move(author));
    }
    for (std::string& term : m_categories) CutToChars(term, limits.maxTitleChars);
    entry.categories = std::move(m_categories);
    entry.enclosures = std::move(m_enclosures);
    entry.image = std::move(m_image);
    // Runs after ChooseDescriptions because it looks in the first description, the fullest one, as
    // already resolved and cut; a picture beyond the cut is not found.
    if (entry.image.empty() && !entry.descriptions.empty()) {
        // A picture of the article itself stands in for one the entry does not name.
        entry.image = FirstWebImage(entry.descriptions.front(), link ? *link : m_feedAddress,
                                    limits.maxLinkBytes);
    }
    return entry;
}

}  // namespace feeds
