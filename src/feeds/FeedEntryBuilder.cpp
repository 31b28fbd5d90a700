/*
 * Sorts the children of a feed entry into kinds of field, then settles which collected values
 * become its title, link, date and descriptions. ClassifyEntryChild applies the RSS or the Atom
 * rules and leaves names from other vocabularies to a shared set. The FieldInfo it returns goes
 * with the child's text to AddField, which files the text in a slot for that kind, while Atom
 * links come in through two calls of their own. Finish must come last and run once, because it
 * moves the descriptions out of the builder; it picks among the slots by order of preference and
 * puts the attributes back in document order.
 */
#include "feeds/FeedEntryBuilder.h"

#include <algorithm>

#include "feeds/FeedConversion.h"
#include "feeds/FeedValues.h"

namespace feeds {

namespace {

// Namespace names are plain identifiers compared as strings, so these must stay exactly as feeds
// write them, the http scheme included.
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

// Folds only A to Z, so the result does not depend on the locale and the bytes of non-ASCII
// characters must match exactly.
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

FieldInfo Field(FieldKind kind, TextType type = TextType::Text, int rank = 0) {
    FieldInfo field;
    field.kind = kind;
    field.type = type;
    field.dateRank = rank;
    return field;
}

// AtomTextType writes both base64 flags straight into the field, so the one FieldInfo says both
// whether to decode the content and how to read what comes out.
FieldInfo TextField(FieldKind kind, std::string_view type, std::string_view mode, bool atom03) {
    FieldInfo field = Field(kind);
    field.type = AtomTextType(type, mode, atom03, &field.base64, &field.base64ByType);
    return field;
}

// The fields both formats fill only where their own leave a gap.
FieldInfo ClassifyShared(const ElementName& name, std::string_view type) {
    // Answered before the type is looked at, so a media:title is plain text whatever type it
    // declares.
    if (IsMediaRss(name.uri) && name.local == "title") return Field(FieldKind::MediaTitle);
    // Only the bare word counts, in any case and with space around it; a type of text/html leaves
    // the field plain text.
    const bool html = EqualsNoCase(TrimXmlSpace(type), "html");
    if ((IsMediaRss(name.uri) && name.local == "description") ||
        (name.uri == kItunes && name.local == "summary")) {
        return Field(FieldKind::PlainDescription, html ? TextType::Html : TextType::Text);
    }
    // Dates under other names: the first of them, where the format's own are missing.
    const std::string_view local = name.local;
    if (name.uri == kDcTerms &&
        (local == "issued" || local == "modified" || local == "created" || local == "date"))
        return Field(FieldKind::LateDate);
    // Only RSS entries get here with Atom names, since ClassifyAtom keeps that namespace to
    // itself.
    if (IsAtomNamespace(name.uri) && (local == "published" || local == "updated"))
        return Field(FieldKind::LateDate);
    if (name.uri == kDublinCore && local == "date") return Field(FieldKind::LateDate);
    // The default kind is None, which AddField ignores.
    return {};
}

FieldInfo ClassifyRss(const ElementName& name, std::string_view type,
                      std::string_view isPermaLink) {
    // RSS 1.0 written with a prefix ("rss:title") means what the plain names mean.
    const std::string_view matched = IsRssNamespace(name.uri) ? name.local : name.qualified;
    // MatchEntryChild has the first say: a name it claims never reaches the fallback kinds tested
    // below.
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
    // Only an explicit false rules a guid out. An empty isPermaLink counts as true, which is also
    // what RSS 2.0 says of a missing attribute.
    if (name.qualified == "guid" && !EqualsNoCase(TrimXmlSpace(isPermaLink), "false")) {
        return Field(FieldKind::PermalinkGuid);
    }
    return ClassifyShared(name, type);
}

FieldInfo ClassifyAtom(const ElementName& name, std::string_view type, std::string_view mode,
                       std::string_view src) {
    // Elements without a namespace are read as Atom's own, so an entry whose feed declares none
    // still yields its fields. They follow the Atom 1.0 rules, as only the 0.3 URI sets atom03.
    if (!name.uri.empty() && !IsAtomNamespace(name.uri)) return ClassifyShared(name, type);
    const bool atom03 = IsAtom03Namespace(name.uri);
    const std::string_view local = name.local;
    if (local == "title") return TextField(FieldKind::Title, type, mode, atom03);
    // The last argument is the rank AddField compares: published (0) beats updated (1), then
    // issued (2) and modified (3), whatever order they appear in.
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

}  // namespace

// The whole URI is compared byte for byte, as XML namespaces require, so another case or an added
// slash makes it a different namespace.
bool IsAtomNamespace(std::string_view uri) { return uri == kAtom10 || uri == kAtom03; }
bool IsAtom03Namespace(std::string_view uri) { return uri == kAtom03; }

bool IsRssNamespace(std::string_view uri) {
    return uri == kRss10 || uri == kRss090 || uri == kRss20Userland;
}

// Tests run from the particular to the general: the named types first, then any other text type,
// then XML types, then words without a slash, and last all remaining media types. A new case must
// go before the broader one that would swallow it.
TextType AtomTextType(std::string_view type, std::string_view mode, bool atom03, bool* base64,
                      bool* base64ByType) {
    const std::string_view t = TrimXmlSpace(type);
    const std::string_view m = TrimXmlSpace(mode);
    // A mode of base64 sets the flag whatever the type is; the type then only tells how to read
    // the decoded bytes.
    bool encoded = EqualsNoCase(m, "base64");
    bool byType = false;
    TextType result = TextType::Text;
    if (t.empty()) {
        // Atom 0.3 said text/plain, but its feeds mostly escape HTML into it.
        result = atom03 && EqualsNoCase(m, "escaped") ? TextType::Html : TextType::Text;
    } else if (EqualsNoCase(t, "text") || EqualsNoCase(t, "text/plain")) {
        result = TextType::Text;
    } else if (EqualsNoCase(t, "html") || EqualsNoCase(t, "text/html")) {
        // With mode xml the HTML stands in the feed as real child elements instead of escaped
        // text, so it is read the way XHTML is.
        result = EqualsNoCase(m, "xml") ? TextType::Xhtml : TextType::Html;
    } else if (EqualsNoCase(t, "xhtml") || EqualsNoCase(t, "application/xhtml+xml")) {
        result = TextType::Xhtml;
    } else if (t.size() > 5 && EqualsNoCase(t.substr(0, 5), "text/")) {
        result = TextType::Text;
    } else if (t.size() > 4 && (EqualsNoCase(t.substr(t.size() - 4), "+xml") ||
                                EqualsNoCase(t.substr(t.size() - 4), "/xml"))) {
        // Takes types such as image/svg+xml and application/xml. The length test has to come
        // first: on a shorter value size() - 4 would wrap round and substr would throw.
        result = TextType::Xhtml;
    } else if (t.find('/') == std::string_view::npos) {
        // No media type at all ("custom"): nothing says it is encoded.
        result = TextType::Text;
    } else {
        // Any other media type is carried as base64 (Atom 1.0) and is text
        // only when it decodes to some.
        byType = !encoded;
        // Set only after byType has read the old value. So application/pdf without a mode gives
        // base64 and base64ByType both true, while with mode base64 the second stays false,
        // because the feed itself declared the encoding.
        encoded = true;
    }
    // Both outputs are optional; the header defaults them to null.
    if (base64) *base64 = encoded;
    if (base64ByType) *base64ByType = byType;
    return result;
}

// Mode and src matter only to Atom, isPermaLink only to RSS; each is ignored for the other format.
FieldInfo ClassifyEntryChild(EntryFormat format, const ElementName& name, std::string_view type,
                             std::string_view mode, std::string_view src,
                             std::string_view isPermaLink) {
    return format == EntryFormat::Rss ? ClassifyRss(name, type, isPermaLink)
                                      : ClassifyAtom(name, type, mode, src);
}

bool IsMediaGroup(const ElementName& name) { return IsMediaRss(name.uri) && name.local == "group"; }

// The RSS enclosure must have neither prefix nor namespace, whereas media:content is known by its
// namespace, so its prefix can be anything.
bool IsEnclosureElement(const ElementName& name) {
    return (name.qualified == "enclosure" && name.uri.empty()) ||
           (IsMediaRss(name.uri) && name.local == "content");
}

void EntryBuilder::SetLast(Value& slot, int position, std::string text) {
    // A repeated field keeps the place of its first occurrence and the value
    // of its last, as setting an attribute twice does.
    if (!slot.Present()) slot.position = position;
    // The later text wins even when it is empty: a link at position 1 followed by an empty one at
    // 5 leaves position 1 with no text, and Finish then looks further.
    slot.text = std::move(text);
}

// Presence is judged by position, not text, so an empty first value holds the slot against later
// ones. Kinds that must not be blocked that way are tested for empty text before the call.
void EntryBuilder::SetFirst(Value& slot, int position, std::string text) {
    if (slot.Present()) return;
    slot.position = position;
    slot.text = std::move(text);
}

// The position must not be negative, since Present() would then take the filled slot for an absent
// one.
void EntryBuilder::AddField(const FieldInfo& field, int position, std::string value) {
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
                // The test is strict, so among equal ranks the first date stays. With updated (1)
                // at position 2 and published (0) at 5, the second replaces both text and
                // position; another published fails 0 < 0. The huge starting rank lets any date
                // fill the empty slot.
                m_dateRank = field.dateRank;
                m_date.position = position;
                m_date.text = std::move(value);
            }
            break;
        case FieldKind::Description:
            m_descriptions.push_back(std::move(value));
            break;
        case FieldKind::FallbackDate:
            SetFirst(m_fallbackDate, position, std::move(value));
            break;
        case FieldKind::FallbackDescription:
        case FieldKind::Summary:
            // The two kinds can share a slot because a builder serves one format:
            // FallbackDescription comes only from the RSS rules and Summary only from the Atom
            // ones.
            SetFirst(m_fallbackDescription, position, std::move(value));
            break;
        case FieldKind::Content:
            // Atom: the summary is the entry's description; content stands in
            // when there is none. Kept apart so either order works.
            SetFirst(m_content, position, std::move(value));
            break;
        case FieldKind::PermalinkGuid:
            // An empty value means the guid gave no web link; skipping it leaves the slot open for
            // a later one.
            if (!value.empty()) SetFirst(m_guid, position, std::move(value));
            break;
        case FieldKind::MediaTitle:
            if (!value.empty()) SetFirst(m_mediaTitle, position, std::move(value));
            break;
        case FieldKind::PlainDescription:
            if (!value.empty()) SetFirst(m_plainDescription, position, std::move(value));
            break;
        case FieldKind::EnclosureLink:
            if (!value.empty()) SetFirst(m_enclosureLink, position, std::move(value));
            break;
        case FieldKind::LateDate:
            if (!TrimXmlSpace(value).empty())
                SetFirst(m_lateDate, position, std::string(TrimXmlSpace(value)));
            break;
        case FieldKind::AtomLinkText:
            // Goes through AddAtomLink, which knows the link's rel.
            break;
    }
}

// A link without rel counts as alternate, as Atom defines. Every link with an address is also
// offered to m_firstLink, so an entry that has only, say, a rel of self still gets an Href.
void EntryBuilder::AddAtomLink(int position, std::string_view rel, std::string href) {
    if (href.empty()) return;
    const std::string_view r = TrimXmlSpace(rel);
    if (r.empty() || r == "alternate" ||
        r == "http://www.iana.org/assignments/relation/alternate") {
        SetFirst(m_alternateLink, position, href);
    }
    SetFirst(m_firstLink, position, std::move(href));
}

// Shares m_alternateLink with AddAtomLink but never fills m_firstLink, so links with other rels,
// such as self, are dropped.
void EntryBuilder::AddForeignAtomLink(int position, std::string_view rel, std::string href) {
    const std::string_view r = TrimXmlSpace(rel);
    if (href.empty() || !(r.empty() || r == "alternate")) return;
    SetFirst(m_alternateLink, position, std::move(href));
}

FeedEntry EntryBuilder::Finish(const FeedLimits& limits) {
    FeedEntry entry;
    std::vector<std::pair<int, std::pair<EntryAttribute, std::string>>> placed;
    auto place = [&placed](const Value& value, EntryAttribute which) {
        // An absent value is left out, so the entry lacks that attribute and Find returns nullptr
        // for it.
        if (value.Present()) placed.push_back({value.position, {which, value.text}});
    };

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
        // The link is tested for text because AddField may store an empty one; the other slots
        // only ever take non-empty values, so Present() is enough. An empty link at position 2
        // with a guid at 6 places Href at 6.
        place(link, EntryAttribute::Href);
    } else {
        place(m_alternateLink.Present() ? m_alternateLink
              : m_firstLink.Present()   ? m_firstLink
                                        : m_enclosureLink,
              EntryAttribute::Href);
    }

    // For Atom the middle choice is always absent, as only the RSS rules yield FallbackDate.
    Value date = m_date.Present() ? m_date : m_fallbackDate.Present() ? m_fallbackDate : m_lateDate;
    if (date.Present()) CutToChars(date.text, limits.maxDateChars);
    place(date, EntryAttribute::Date);

    // Title at 3, link at 1 and date at 5 come out as Href, Title, Date. The sort is stable, so
    // values with the same position keep the order in which they were placed.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [position, attribute] : placed) entry.attributes.push_back(std::move(attribute));

    if (m_format == EntryFormat::Rss) {
        entry.descriptions = std::move(m_descriptions);
        if (entry.descriptions.empty() && m_fallbackDescription.Present()) {
            // content:encoded is used only when the entry had no description element at all; an
            // empty one still counts as a description.
            entry.descriptions.push_back(std::move(m_fallbackDescription.text));
        }
    } else if (m_fallbackDescription.Present()) {
        entry.descriptions.push_back(std::move(m_fallbackDescription.text));
    } else if (m_content.Present()) {
        entry.descriptions.push_back(std::move(m_content.text));
    }
    // Last resort for both formats, after the description, summary and content have all left the
    // list empty.
    if (entry.descriptions.empty() && m_plainDescription.Present()) {
        entry.descriptions.push_back(std::move(m_plainDescription.text));
    }
    // The limit holds for each description by itself, not for their sum.
    for (std::string& text : entry.descriptions) CutToBytes(text, limits.maxDescriptionBytes);
    return entry;
}

}  // namespace feeds
