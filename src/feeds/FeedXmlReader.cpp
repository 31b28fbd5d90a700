/*
 * Reads RSS, Atom and CDF feeds with libxml2's push parser and hands finished entries to the
 * content's sink. The callbacks forward to a SaxFeedReader: StartElement adds a frame per open
 * element and ClassifyChild either stores attribute values at once or starts a capture. Text then
 * gathers in the FieldTextCollector until EndElement gets the capture back and FinishCapture
 * stores its value. FinishEntry closes an entry, and HandOn keeps the feed's order. The stacks
 * m_frames, m_bases and m_entries must move in step with the tags.
 */
#include "feeds/FeedXmlReader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "feeds/FeedConversion.h"
#include "feeds/FeedDecoding.h"
#include "feeds/FeedEntryBuilder.h"
#include "feeds/FeedFieldText.h"
#include "feeds/FeedValues.h"
#include "treedoc/Dom.h"
#include "treedoc/Locations.h"

namespace feeds {

namespace {

// Run looks between chunks whether to stop, so this bounds how much is still parsed after the sink
// has failed.
constexpr size_t kChunkBytes = 256 * 1024;

// libxml2 passes null for a missing prefix or namespace; it becomes an empty view here, so callers
// can compare without testing.
std::string_view View(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// `lower` must be in lower case already; only the ASCII letters of `a` are folded.
bool LowerEquals(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Decoded bytes that are no UTF-8 text are no title or description. Where
// only an unknown media type implies base64, text that is none stays text.
std::string DecodeAtomBase64(const std::string& value, bool byTypeOnly) {
    // DecodeBase64 returns an empty string for text that is not base64, hence the separate test
    // for that: "Hello, world" holds a comma, decodes to nothing and, where only the type implied
    // base64, comes back as written.
    std::string decoded = DecodeBase64(value);
    if (IsValidUtf8(decoded) && !(byTypeOnly && decoded.empty())) return decoded;
    return byTypeOnly ? value : std::string();
}

// The attributes of a start tag as SAX2 passes them: five pointers each.
struct Attributes {
    // Per attribute: local name, prefix, namespace address, then the start and the end of the
    // value, which is not terminated. The pointers belong to the parser and hold only during the
    // callback.
    const xmlChar** values;
    int count;

    // Compares the prefix as written, not its namespace, so Get("url") does not find "media:url".
    // A missing attribute and an empty one both give an empty string.
    std::string Get(std::string_view local, std::string_view prefix = {}) const {
        for (int i = 0; i < count; ++i) {
            const xmlChar** a = values + 5 * i;
            if (View(a[0]) == local && View(a[1]) == prefix) return Value(i);
        }
        return {};
    }

    // Without entity substitution libxml2 hands "&amp;" and "&lt;" in an
    // attribute on as "&#38;" and "&#60;"; the tree builder would decode
    // them, so this does too.
    std::string Value(int i) const {
        const xmlChar** a = values + 5 * i;
        const std::string_view raw(reinterpret_cast<const char*>(a[3]),
                                   static_cast<size_t>(a[4] - a[3]));
        if (raw.find('&') == std::string_view::npos) return std::string(raw);
        return DecodeCharacterReferences(raw);
    }
};

// What the reader keeps per open element.
struct Frame {
    // Set when this element's xml:base went onto m_bases, so that its end tag takes exactly one
    // off again.
    bool pushedBase = false;
    bool mediaGroup = false;  // an entry's media:group: its children count as the entry's
    bool person = false;      // an entry's Atom author or contributor: its name is an author
    bool mediaContent = false;  // an entry's media:content: a thumbnail in it is the entry's
    // Child elements begun so far; one less is the position of the latest.
    int elementChildren = 0;
};

struct OpenEntry {
    // Index of the entry's own frame in m_frames; its children stand at depth + 1.
    size_t depth = 0;
    std::optional<EntryBuilder> builder;  // none for an entry beyond the limit
    // Place among the kept entries in the order of their start tags; without meaning where there
    // is no builder.
    size_t slot = 0;
};

enum class RootFormat { Unknown, Rss, Atom };

// Holds the state of a single read. Nothing resets it, so each document takes a new reader, and
// `limits` and `content` are kept by reference and must outlive it.
class SaxFeedReader {
public:
    SaxFeedReader(const std::string& url, const FeedLimits& limits, FeedContent& content)
        : m_limits(limits), m_content(content) {
        // The feed's address is the bottom of the stack. Only elements that pushed a base pop one,
        // so it stays there and Base() has something to return at any time.
        m_bases.push_back(url);
    }

    XmlReadResult Run(std::string_view text, const std::string& url, bool lenient);

    static SaxFeedReader& Of(void* ctx) { return *static_cast<SaxFeedReader*>(ctx); }

    void StartElement(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                      const Attributes& attributes);
    void EndElement(const xmlChar* local, const xmlChar* prefix);
    void Characters(const xmlChar* ch, int len);
    void CData(const xmlChar* ch, int len);
    void OtherChild();
    void Reference(const xmlChar* name);
    void RefuseEntities();
    void Error(const xmlError* error);

private:
    void StartCapture(CaptureTarget target, const FieldInfo& field, int position, bool markup,
                      size_t cap, std::string href = {}, bool alsoMarkup = false);
    void AddMedia(EntryBuilder& builder, MediaElement media, int position,
                  const Attributes& attributes);
    // The xml:base in scope, empty where only the feed's address is.
    std::string ExplicitBase() const { return m_bases.size() > 1 ? Base() : std::string(); }
    void FinishCapture(Capture& capture);
    void ClassifyChild(const ElementName& name, const Attributes& attributes, size_t depth);
    void FinishEntry(OpenEntry& entry);
    void HandOn(size_t slot, FeedEntry&& entry);
    const std::string& Base() const { return m_bases.back(); }
    size_t CapFor(FieldKind kind) const;

    const FeedLimits& m_limits;
    FeedContent& m_content;
    // Borrowed from Run, which owns the context; good only while Run is working.
    xmlParserCtxtPtr m_ctxt = nullptr;
    RootFormat m_format = RootFormat::Unknown;
    bool m_sawRoot = false;
    bool m_notAFeed = false;
    std::string m_rootName;
    std::vector<Frame> m_frames;
    std::vector<std::string> m_bases;
    std::vector<OpenEntry> m_entries;
    // An entry that ends before one that began earlier (an item inside an
    // item) waits here, so the sink takes them in the feed's order.
    std::map<size_t, FeedEntry> m_waiting;
    // The slot the sink gets next; all lower ones have been handed on.
    size_t m_nextSlot = 0;
    FieldTextCollector m_text;
    // True from the start to the end of the channel element directly below an RSS or RDF root.
    bool m_inChannel = false;
    bool m_cdf = false;  // the root is a CDF CHANNEL
    // These two stand for the channel's own title and link. The fallbacks, dc:title and atom:link,
    // leave them false, so that the real ones can still replace them.
    bool m_haveChannelTitle = false;
    bool m_haveChannelLink = false;
    // A fatal error or a refused entity declaration; Run reports it in preference to m_firstError.
    std::optional<XmlReadError> m_fatal;
    std::optional<XmlReadError> m_firstError;
};

// ---------------------------------------------------------------- callbacks

void OnStartElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int,
                    const xmlChar**, int nbAttributes, int, const xmlChar** attributes) {
    SaxFeedReader::Of(ctx).StartElement(local, prefix, uri, Attributes{attributes, nbAttributes});
}
void OnEndElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar*) {
    SaxFeedReader::Of(ctx).EndElement(local, prefix);
}
void OnCharacters(void* ctx, const xmlChar* ch, int len) {
    SaxFeedReader::Of(ctx).Characters(ch, len);
}
void OnCData(void* ctx, const xmlChar* ch, int len) { SaxFeedReader::Of(ctx).CData(ch, len); }
// Only the fact that a comment or an instruction stood here is passed on, not what it holds.
void OnComment(void* ctx, const xmlChar*) { SaxFeedReader::Of(ctx).OtherChild(); }
void OnProcessingInstruction(void* ctx, const xmlChar*, const xmlChar*) {
    SaxFeedReader::Of(ctx).OtherChild();
}
void OnReference(void* ctx, const xmlChar* name) { SaxFeedReader::Of(ctx).Reference(name); }
// No entity is known here, so none is expanded from a declaration; predefined ones such as "&amp;"
// libxml2 handles by itself. A name it lets pass without a declaration comes to OnReference.
xmlEntityPtr OnGetEntity(void*, const xmlChar*) { return nullptr; }
void OnEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    SaxFeedReader::Of(ctx).RefuseEntities();
}
void OnError(void* ctx, xmlErrorPtr error) { SaxFeedReader::Of(ctx).Error(error); }

xmlSAXHandler MakeHandler() {
    xmlSAXHandler sax;
    // Callbacks not set below stay null and are skipped, so libxml2's own tree-building ones are
    // not used.
    std::memset(&sax, 0, sizeof sax);
    // Without this value libxml2 would look for the older callbacks without namespaces, which are
    // null here, and would ignore serror.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    sax.cdataBlock = OnCData;
    sax.comment = OnComment;
    sax.processingInstruction = OnProcessingInstruction;
    sax.reference = OnReference;
    sax.getEntity = OnGetEntity;
    sax.getParameterEntity = OnGetEntity;
    sax.entityDecl = OnEntityDecl;
    sax.serror = OnError;
    return sax;
}

struct ParserDeleter {
    void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// ---------------------------------------------------------------- reader

XmlReadResult SaxFeedReader::Run(std::string_view text, const std::string& url, bool lenient) {
    // The context copies the handler, so a local one is enough. `this` becomes the user data that
    // SaxFeedReader::Of turns back into the reader.
    xmlSAXHandler sax = MakeHandler();
    std::unique_ptr<xmlParserCtxt, ParserDeleter> ctxt(
        xmlCreatePushParserCtxt(&sax, this, nullptr, 0, url.empty() ? nullptr : url.c_str()));
    XmlReadResult result;
    if (!ctxt) {
        result.error.message = "out of memory";
        return result;
    }
    m_ctxt = ctxt.get();
    // The bytes are UTF-8 by now, whatever the declaration says.
    int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;
    // Recovery lets libxml2 go on behind errors that would otherwise end the document.
    if (lenient) options |= XML_PARSE_RECOVER;
    xmlCtxtUseOptions(m_ctxt, options);

    size_t offset = 0;
    // The body runs at least once, so even an empty text makes one call marked as the last, in
    // which the parser can report that there is no document.
    do {
        const size_t n = std::min(kChunkBytes, text.size() - offset);
        const bool last = offset + n == text.size();
        xmlParseChunk(m_ctxt, text.data() + offset, static_cast<int>(n), last ? 1 : 0);
        offset += n;
        // disableSAX is set once the parser has given up, after a fatal error or xmlStopParser;
        // further chunks would bring no callbacks.
        if (m_ctxt->disableSAX || m_notAFeed) break;
        // Nothing more can be written (a full disk): the rest is not read.
        if (m_content.sink && m_content.sink->Stopped()) break;
    } while (offset < text.size());

    // libxml2 makes a document of its own for some DOCTYPEs even in SAX mode.
    if (m_ctxt->myDoc) {
        // Freeing the context does not free its document.
        xmlFreeDoc(m_ctxt->myDoc);
        m_ctxt->myDoc = nullptr;
    }
    result.rootName = m_rootName;
    if (m_fatal)
        result.error = *m_fatal;
    else if (m_firstError)
        result.error = *m_firstError;
    // Asked first, since the parser was stopped on purpose at an unknown root and the unfinished
    // document would otherwise look like a failed read.
    if (m_notAFeed) {
        result.outcome = XmlReadOutcome::NotAFeed;
    } else if (!m_sawRoot) {
        result.outcome = XmlReadOutcome::Failed;
    } else if (lenient || (m_ctxt->wellFormed && !m_fatal)) {
        // Entries still open where the text ended are kept as far as they got.
        while (!m_entries.empty()) {
            // Inner entries come off the stack first; HandOn brings them back into the feed's
            // order. In a well-formed document the end tags have already emptied the stack.
            OpenEntry entry = std::move(m_entries.back());
            m_entries.pop_back();
            FinishEntry(entry);
        }
        result.outcome = XmlReadOutcome::Feed;
    }
    return result;
}

// How many bytes to collect for a field, as a rough bound before the exact cut. A UTF-8 character
// takes at most four bytes, so a limit of 100 characters gives 404, and FinishCapture takes the
// four spare bytes off again and cuts an overflowing title to 400. Links get 64 bytes more than
// their limit, so one that just fits may still have some white space around it.
size_t SaxFeedReader::CapFor(FieldKind kind) const {
    switch (kind) {
        case FieldKind::Title:
        case FieldKind::MediaTitle:
        case FieldKind::Author:
        case FieldKind::Category:
            return m_limits.maxTitleChars * 4 + 4;
        case FieldKind::Date:
        case FieldKind::FallbackDate:
        case FieldKind::LateDate:
            return m_limits.maxDateChars * 4 + 4;
        case FieldKind::Link:
        case FieldKind::PermalinkGuid:
            return m_limits.maxLinkBytes + 64;
        default:
            return m_limits.maxDescriptionBytes + 4;
    }
}

void SaxFeedReader::StartElement(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                                 const Attributes& attributes) {
    const std::string_view localName = View(local);
    const std::string_view prefixName = View(prefix);
    // Backs the `qualified` view when there is a prefix, so it must live as long as that view;
    // without a prefix the view is the parser's own string.
    std::string qualifiedStorage;
    std::string_view qualified = localName;
    if (!prefixName.empty()) {
        qualifiedStorage.reserve(prefixName.size() + 1 + localName.size());
        qualifiedStorage.append(prefixName).append(":").append(localName);
        qualified = qualifiedStorage;
    }
    // A well-known prefix used without its declaration still means its module.
    const std::string_view namespaceUri =
        uri || prefixName.empty() ? View(uri) : UndeclaredPrefixNamespace(prefixName);
    const ElementName name{qualified, localName, namespaceUri};

    std::string openTag;
    // The tag is rebuilt only while a field collects markup. Value has decoded the attribute, so
    // it is escaped again here, and the quotes separately because TextAsHtml leaves them. libxml2
    // does not list namespace declarations among the attributes, so they are not in the rebuilt
    // tag.
    if (m_text.WantsMarkup()) {
        openTag = "<" + std::string(qualified);
        for (int i = 0; i < attributes.count; ++i) {
            const xmlChar** a = attributes.values + 5 * i;
            openTag += ' ';
            if (a[1]) openTag.append(View(a[1])).append(":");
            openTag.append(View(a[0])).append("=\"");
            for (char c : TextAsHtml(attributes.Value(i))) {
                if (c == '"') {
                    openTag += "&quot;";
                } else {
                    openTag += c;
                }
            }
            openTag += '"';
        }
    }
    // Told before ClassifyChild can begin a capture, so a field's own start tag does not become
    // part of its content.
    m_text.StartElement(openTag);
    // Counted on the parent, before this element has a frame of its own: for the third child the
    // count is 3 and its position 2.
    if (!m_frames.empty()) ++m_frames.back().elementChildren;
    // The index this element's frame is about to get: 0 for the root, 1 for its children.
    const size_t depth = m_frames.size();
    m_frames.emplace_back();

    // Read before the element is classified, so its own xml:base already holds for the links in
    // its attributes.
    const std::string base = attributes.Get("base", "xml");
    if (!base.empty()) {
        const std::string resolved = ResolveUri(std::string(TrimXmlSpace(base)), Base());
        // Nested bases build on each other. One that cannot be resolved pushes the outer base
        // again, which keeps pushes and pops paired.
        m_bases.push_back(resolved.empty() ? Base() : resolved);
        m_frames.back().pushedBase = true;
    }

    if (depth == 0) {
        // As the root, an entry needs an Atom namespace; inside a feed it may also have none.
        const bool loneEntry = localName == "entry" && IsAtomNamespace(name.uri);
        m_sawRoot = true;
        m_rootName = std::string(qualified);
        // Case is ignored, so "RSS" and "rdf:RDF" both match, and RDF feeds are read by the RSS
        // rules.
        if (LowerEquals(localName, "rss") || LowerEquals(localName, "rdf")) {
            m_format = RootFormat::Rss;
        } else if (localName == "feed") {
            m_format = RootFormat::Atom;
        } else if (LowerEquals(localName, "channel") && name.uri.empty()) {
            // Channel Definition Format, Internet Explorer 4's: RSS's names
            // in capitals, the links in HREF attributes.
            m_format = RootFormat::Rss;
            m_cdf = true;
            m_content.channel.link =
                ResolveWebLink(attributes.Get("HREF"), Base(), m_limits.maxLinkBytes);
            m_haveChannelLink = !m_content.channel.link.empty();
        } else if (loneEntry) {
            // An Atom entry document: a feed of that one entry, read below.
            m_format = RootFormat::Atom;
        } else {
            m_notAFeed = true;
            xmlStopParser(m_ctxt);
        }
        // A root that is itself an entry goes on to the entry test below, at depth 0; for other
        // roots there is nothing more to do.
        if (!loneEntry) return;
    }

    // Asked whatever the root is and at any depth below it. That finds RDF's items, which stand
    // beside the channel, items inside items, and RSS items in an Atom feed.
    const bool rssEntry = qualified == "item" ||
                          (localName == "item" && IsRssNamespace(name.uri)) ||
                          (m_cdf && LowerEquals(qualified, "item"));
    const bool atomEntry = m_format == RootFormat::Atom && localName == "entry" &&
                           (name.uri.empty() || IsAtomNamespace(name.uri));
    if (rssEntry || atomEntry) {
        OpenEntry entry;
        entry.depth = depth;
        // `kept` grows at the start tag, not when an entry is finished, so an entry still open
        // counts too. With a limit of 2 the third entry only raises `omitted`.
        if (m_content.kept < m_limits.maxEntries) {
            entry.builder.emplace(rssEntry ? EntryFormat::Rss : EntryFormat::Atom, m_bases.front());
            if (m_cdf) {
                entry.builder->AddField(
                    FieldInfo{.kind = FieldKind::Link}, 0,
                    ResolveWebLink(attributes.Get("HREF"), Base(), m_limits.maxLinkBytes));
                const std::string modified(TrimXmlSpace(attributes.Get("LASTMOD")));
                if (!modified.empty())
                    entry.builder->AddField(FieldInfo{.kind = FieldKind::Date}, 0, modified);
            }
            entry.slot = m_content.kept++;
        } else {
            ++m_content.omitted;
        }
        // An entry over the limit is pushed as well, without a builder, so that its children are
        // known as an entry's and skipped instead of being read as the channel's.
        m_entries.push_back(std::move(entry));
        return;
    }
    ClassifyChild(name, attributes, depth);
}

// Sorts an element by where it stands: a picture inside media:content, the name inside an Atom
// person, a child of an entry or of its media group, and last a child of the channel. What fits
// none of these starts no capture, though its text still reaches one that is already open.
void SaxFeedReader::ClassifyChild(const ElementName& name, const Attributes& attributes,
                                  size_t depth) {
    // Measured from the innermost open entry: with the entry at depth 2, its children stand at 3
    // and those of its media group or author at 4.
    const bool entryChild = !m_entries.empty() && m_entries.back().depth + 1 == depth;
    const bool groupChild =
        !m_entries.empty() && m_entries.back().depth + 2 == depth && m_frames[depth - 1].mediaGroup;
    const bool personChild =
        !m_entries.empty() && m_entries.back().depth + 2 == depth && m_frames[depth - 1].person;
    // Looks at the parent's flag and not at the depth, because media:content can stand in the
    // entry itself or in its media group.
    if (!m_entries.empty() && m_entries.back().builder && depth > 1 &&
        m_frames[depth - 1].mediaContent) {
        // A video's picture given inside its media:content.
        if (ClassifyMediaElement(name) == MediaElement::MediaThumbnail) {
            m_entries.back().builder->AddImage(
                ImageSource::MediaThumbnail,
                ResolveWebLink(attributes.Get("url"), Base(), m_limits.maxLinkBytes));
        }
        // Other children of media:content, a title for instance, are not read.
        return;
    }
    if (personChild) {
        // Of a person only the name is taken, not the address or the mail.
        if (m_entries.back().builder && name.local == "name" &&
            (name.uri.empty() || IsAtomNamespace(name.uri))) {
            StartCapture(CaptureTarget::EntryField, FieldInfo{.kind = FieldKind::Author}, 0, false,
                         CapFor(FieldKind::Title));
        }
        return;
    }
    if (entryChild || groupChild) {
        OpenEntry& entry = m_entries.back();
        if (!entry.builder) return;
        // The zero-based place among the entry's direct children. Elements inside a media group do
        // not raise this count, so they all share the place of the group.
        const int position = m_frames[entry.depth].elementChildren - 1;
        EntryBuilder& builder = *entry.builder;
        if (entryChild && IsMediaGroup(name)) {
            m_frames[depth].mediaGroup = true;
            return;
        }
        // Comes before the general classification because these elements carry their data in
        // attributes and need no capture.
        if (const MediaElement media = ClassifyMediaElement(name); media != MediaElement::None) {
            AddMedia(builder, media, position, attributes);
            // Marks this element's frame, so that the test further up recognises a thumbnail
            // inside it.
            m_frames[depth].mediaContent = media == MediaElement::MediaContent;
            return;
        }
        if (groupChild) {
            // Of a group's children only the shared fallbacks count.
            const FieldInfo field =
                ClassifyEntryChild(EntryFormat::Rss, name, attributes.Get("type"), {}, {}, {});
            if (field.kind == FieldKind::MediaTitle || field.kind == FieldKind::PlainDescription)
                StartCapture(CaptureTarget::EntryField, field, position, false, CapFor(field.kind));
            return;
        }
        // In an RSS entry only a prefixed one (atom:link, a10:link) is Atom's;
        // a plain <link> keeps its RSS reading.
        const bool atomElement = builder.Format() == EntryFormat::Atom
                                     ? name.uri.empty() || IsAtomNamespace(name.uri)
                                     : IsAtomNamespace(name.uri) && name.qualified != name.local;
        if (atomElement && (name.local == "author" || name.local == "contributor")) {
            // Only the mark is set here; the capture starts at the name, one level down.
            m_frames[depth].person = true;
            return;
        }
        if (atomElement && name.local == "category") {
            const std::string label = attributes.Get("label");
            // The label is the form meant for readers; the term is used where the label is missing
            // or blank.
            builder.AddCategory(TrimXmlSpace(label).empty() ? attributes.Get("term") : label);
            return;
        }
        const bool atomLink = atomElement && name.local == "link";
        if (atomLink) {
            const std::string href = attributes.Get("href");
            if (href.empty()) {
                // <link>http://...</link>: the address is the text.
                StartCapture(CaptureTarget::EntryField, FieldInfo{.kind = FieldKind::AtomLinkText},
                             position, false, CapFor(FieldKind::Link), attributes.Get("rel"));
                return;
            }
            std::string resolved = ResolveWebLink(href, Base(), m_limits.maxLinkBytes);
            const std::string rel = attributes.Get("rel");
            // An enclosure link is recorded twice: as an enclosure here and as a link below, with
            // its rel. This has to come first, since `resolved` is moved away below.
            if (TrimXmlSpace(rel) == "enclosure")
                builder.AddEnclosure(resolved, attributes.Get("type"), attributes.Get("length"));
            if (builder.Format() == EntryFormat::Atom) {
                builder.AddAtomLink(position, attributes.Get("rel"), std::move(resolved));
            } else {
                builder.AddForeignAtomLink(position, attributes.Get("rel"), std::move(resolved));
            }
            return;
        }
        FieldInfo field = ClassifyEntryChild(builder.Format(), name, attributes.Get("type"),
                                             attributes.Get("mode"), attributes.Get("src"),
                                             attributes.Get("isPermaLink"));
        // Set before the test for None, so an abstract counts as the description whatever the
        // classification made of it.
        if (m_cdf && LowerEquals(name.qualified, "abstract")) field.kind = FieldKind::Description;
        if (field.kind == FieldKind::None) return;
        // <link href="..."/> in an RSS entry: the address is the attribute.
        // RSS descriptions are HTML as text; one that holds elements instead
        // (XHTML written into the feed) keeps them as markup.
        const bool rssText =
            builder.Format() == EntryFormat::Rss &&
            (field.kind == FieldKind::Description || field.kind == FieldKind::FallbackDescription);
        StartCapture(CaptureTarget::EntryField, field, position,
                     // An XHTML title is collected as markup too, so that what a
                     // script in it holds is left out when it becomes text.
                     field.type == TextType::Xhtml && !field.base64, CapFor(field.kind),
                     field.kind == FieldKind::Link ? attributes.Get("href") : std::string(),
                     rssText);
        return;
    }
    // Whatever lies deeper in an open entry ends here, so that a title or link in there is not
    // taken for the channel's.
    if (!m_entries.empty()) return;
    // The channel's own title and link: children of rss/channel, of RDF's
    // channel, or of Atom's feed.
    const bool channelChild = (m_format == RootFormat::Rss && depth == 2 && m_inChannel) ||
                              (m_format == RootFormat::Atom && depth == 1) || (m_cdf && depth == 1);
    // In an RDF feed the image and the items stand beside the channel. With this flag down again
    // by then, an image's title at the same depth 2 does not become the channel's.
    if (m_format == RootFormat::Rss && depth == 1 && name.local == "channel") {
        m_inChannel = true;
        return;
    }
    if (!channelChild) return;
    // RSS channels are named as their entries are (TITLE, rss:title).
    const EntryField rssField =
        m_format == RootFormat::Rss
            ? MatchEntryChild(std::string(IsRssNamespace(name.uri) ? name.local : name.qualified))
            : EntryField::None;
    const bool isTitle =
        m_format == RootFormat::Rss ? rssField == EntryField::Title : name.local == "title";
    // Atom's own link, prefixed (a:link) or not, as an entry's is read.
    const bool isLink =
        m_format == RootFormat::Rss
            ? rssField == EntryField::Href
            : name.local == "link" && (name.uri.empty() || IsAtomNamespace(name.uri));
    if (m_format == RootFormat::Rss && !isTitle && name.local == "title" &&
        name.uri == "http://purl.org/dc/elements/1.1/" && !m_haveChannelTitle) {
        // dc:title names the channel where no title does; a later title still wins.
        StartCapture(CaptureTarget::ChannelTitle, FieldInfo{}, 0, false, CapFor(FieldKind::Title));
        return;
    }
    if (m_format == RootFormat::Rss && name.local == "link" && IsAtomNamespace(name.uri) &&
        name.qualified != name.local && !m_haveChannelLink) {
        // atom:link, a10:link: the channel's address where its own link is
        // missing; a later RSS link still wins.
        const std::string relValue = attributes.Get("rel");
        const std::string_view rel = TrimXmlSpace(relValue);
        if (rel.empty() || rel == "alternate") {
            std::string link =
                ResolveWebLink(attributes.Get("href"), Base(), m_limits.maxLinkBytes);
            if (!link.empty()) m_content.channel.link = std::move(link);
        }
        return;
    }
    if (isTitle && !m_haveChannelTitle) {
        // Set at the start tag, so the first title decides and neither a second one nor a later
        // dc:title replaces it.
        m_haveChannelTitle = true;
        FieldInfo field{FieldKind::Title, TextType::Text, 0};
        if (m_format == RootFormat::Atom) {
            field.type =
                AtomTextType(attributes.Get("type"), attributes.Get("mode"),
                             IsAtom03Namespace(name.uri), &field.base64, &field.base64ByType);
        }
        StartCapture(CaptureTarget::ChannelTitle, field, 0,
                     field.type == TextType::Xhtml && !field.base64, CapFor(FieldKind::Title));
    } else if (isLink && !m_haveChannelLink) {
        if (m_format == RootFormat::Atom) {
            const std::string relValue = attributes.Get("rel");
            const std::string_view rel = TrimXmlSpace(relValue);
            // Only the alternate link, which a missing rel also means, leads to the feed's page;
            // "self", for instance, names the feed itself.
            if (!rel.empty() && rel != "alternate") return;
            const std::string href = attributes.Get("href");
            if (href.empty()) {
                // <link>http://...</link>: the address is the text.
                m_haveChannelLink = true;
                StartCapture(CaptureTarget::ChannelLink, FieldInfo{.kind = FieldKind::Link}, 0,
                             false, CapFor(FieldKind::Link));
                return;
            }
            m_content.channel.link = ResolveWebLink(href, Base(), m_limits.maxLinkBytes);
            // Stays false when the address was not a web link, so a later link gets its turn.
            m_haveChannelLink = !m_content.channel.link.empty();
            return;
        }
        m_haveChannelLink = true;
        StartCapture(CaptureTarget::ChannelLink,
                     FieldInfo{.kind = FieldKind::Link, .type = TextType::Text}, 0, false,
                     CapFor(FieldKind::Link));
    }
}

// Works from the attributes alone. The iTunes image and a thumbnail are pictures and nothing else.
// An enclosure or media:content also offers its address as a link; after that a picture in
// media:content becomes only an image, while a picture in an enclosure is recorded both as an
// image and as an enclosure.
void SaxFeedReader::AddMedia(EntryBuilder& builder, MediaElement media, int position,
                             const Attributes& attributes) {
    if (media == MediaElement::ItunesImage) {
        builder.AddImage(ImageSource::NamedImage,
                         ResolveWebLink(attributes.Get("href"), Base(), m_limits.maxLinkBytes));
        return;
    }
    std::string url = ResolveWebLink(attributes.Get("url"), Base(), m_limits.maxLinkBytes);
    if (media == MediaElement::MediaThumbnail) {
        builder.AddImage(ImageSource::MediaThumbnail, std::move(url));
        return;
    }
    // An enclosure's or media:content's address is the link of last resort.
    builder.AddField(FieldInfo{.kind = FieldKind::EnclosureLink}, position, url);
    const std::string type = attributes.Get("type");
    if (media == MediaElement::Enclosure) {
        // A picture sent as an enclosure is the article's picture where
        // nothing else names one.
        if (IsImageMedia(type, {})) builder.AddImage(ImageSource::ImageEnclosure, url);
        builder.AddEnclosure(std::move(url), type, attributes.Get("length"));
    } else if (IsImageMedia(type, attributes.Get("medium"))) {
        builder.AddImage(ImageSource::MediaContent, std::move(url));
    } else {
        builder.AddEnclosure(std::move(url), type, attributes.Get("fileSize"));
    }
}

void SaxFeedReader::StartCapture(CaptureTarget target, const FieldInfo& field, int position,
                                 bool markup, size_t cap, std::string href, bool alsoMarkup) {
    Capture capture;
    capture.base = ExplicitBase();
    capture.target = target;
    capture.field = field;
    capture.position = position;
    // An index and not a pointer, because m_entries may move its elements when an item inside this
    // one is pushed while the capture is open. For a channel field the value is not used.
    capture.entry = m_entries.empty() ? 0 : m_entries.size() - 1;
    capture.cap = cap;
    capture.href = std::move(href);
    m_text.Begin(std::move(capture), markup, alsoMarkup);
}

void SaxFeedReader::EndElement(const xmlChar* local, const xmlChar* prefix) {
    if (m_frames.empty()) return;
    const size_t depth = m_frames.size() - 1;
    // The end tag's name is wanted only by a field that collects markup.
    std::string qualified;
    if (m_text.WantsMarkup()) {
        if (prefix) qualified.append(View(prefix)).append(":");
        qualified.append(View(local));
    }
    // The order of the steps here matters. The capture is finished while its entry is still on
    // m_entries and the element's xml:base still on m_bases; then the entry is closed if this was
    // its own end tag; only after that do the base and the frame go.
    if (std::optional<Capture> ended = m_text.EndElement(qualified)) FinishCapture(*ended);
    if (!m_entries.empty() && m_entries.back().depth == depth) {
        OpenEntry entry = std::move(m_entries.back());
        m_entries.pop_back();
        FinishEntry(entry);
    }
    if (m_format == RootFormat::Rss && depth == 1) m_inChannel = false;
    if (m_frames.back().pushedBase) m_bases.pop_back();
    m_frames.pop_back();
}

// Turns collected text into a value: cut if it overflowed, then decoded and trimmed by its kind,
// then given to the channel or to the entry's builder. An address that overflowed is dropped,
// since a shortened one would point somewhere else.
void SaxFeedReader::FinishCapture(Capture& capture) {
    // The field held elements, so its markup replaces the plain text and brings its own overflow
    // flag along, because the two grow at different rates.
    if (capture.alsoMarkup && capture.sawElement) {
        capture.text = std::move(capture.markupText);
        capture.overflow = capture.markupOverflow;
    }
    std::string value = std::move(capture.text);
    if (capture.overflow && capture.field.kind != FieldKind::Link &&
        capture.field.kind != FieldKind::PermalinkGuid) {
        // Cut on a whole character with the mark, so it shows that it was cut.
        CutToBytes(value, capture.cap > 4 ? capture.cap - 4 : capture.cap);
    }
    // An RSS item inside an Atom feed keeps the RSS rules although the root is Atom. The builder
    // can be used without a test, since captures for entry fields start only in entries that have
    // one.
    const bool atom = m_format == RootFormat::Atom &&
                      !(capture.target == CaptureTarget::EntryField &&
                        m_entries[capture.entry].builder->Format() == EntryFormat::Rss);
    switch (capture.target) {
        case CaptureTarget::ChannelTitle:
            // Base64 has to go first: the tags that HtmlAsText drops can be seen only in the
            // decoded text.
            if (capture.field.base64) value = DecodeAtomBase64(value, capture.field.base64ByType);
            if (capture.field.type != TextType::Text) value = HtmlAsText(value);
            m_content.channel.title = std::string(TrimXmlSpace(value));
            // Cut last, by characters, because dropping tags and decoding references has already
            // shortened the title.
            CutToChars(m_content.channel.title, m_limits.maxTitleChars);
            return;
        case CaptureTarget::ChannelLink: {
            std::string link = capture.overflow
                                   ? std::string()
                                   : ResolveWebLink(value, Base(), m_limits.maxLinkBytes);
            // An empty link leaves an atom:link's address standing.
            if (!link.empty()) m_content.channel.link = std::move(link);
            return;
        }
        case CaptureTarget::EntryField:
            break;
    }
    const FieldKind kind = capture.field.kind;
    EntryBuilder& builder = *m_entries[capture.entry].builder;
    if (kind == FieldKind::AtomLinkText) {
        // For this kind ClassifyChild passed the link's rel where other captures carry an address.
        const std::string& rel = capture.href;
        std::string link = capture.overflow
                               ? std::string()
                               : ResolveWebLink(TrimXmlSpace(value), Base(), m_limits.maxLinkBytes);
        if (builder.Format() == EntryFormat::Atom) {
            builder.AddAtomLink(capture.position, rel, std::move(link));
        } else {
            builder.AddForeignAtomLink(capture.position, rel, std::move(link));
        }
        return;
    }
    if (kind == FieldKind::MediaTitle || kind == FieldKind::PlainDescription) {
        const bool html = capture.field.type == TextType::Html;
        if (kind == FieldKind::MediaTitle) {
            value = std::string(TrimXmlSpace(html ? HtmlAsText(value) : value));
        } else {
            const std::string trimmed(TrimXmlSpace(value));
            // The field holds HTML, so plain text is escaped to show as written: "AT&T" becomes
            // "AT&amp;T". Text that has tags although it is called plain is kept as HTML.
            value = html || LooksLikeHtml(trimmed) ? trimmed : TextAsHtml(trimmed);
        }
        builder.AddField(capture.field, capture.position, std::move(value),
                         std::move(capture.base));
        return;
    }
    if (kind == FieldKind::Author || kind == FieldKind::Category) {
        // Names are text in every format.
        builder.AddField(capture.field, capture.position, std::string(TrimXmlSpace(value)));
        return;
    }
    if (kind == FieldKind::PermalinkGuid) {
        // A guid is a link only when it is a whole web address by itself.
        const std::string trimmed(TrimXmlSpace(value));
        // An identifier such as "post-17" is dropped here; resolved against the base it would give
        // an address the feed never named.
        value = capture.overflow || !treedoc::IsWebUrl(trimmed)
                    ? std::string()
                    : ResolveWebLink(trimmed, Base(), m_limits.maxLinkBytes);
    } else if (kind == FieldKind::Link) {
        // The element's text comes first; the href attribute counts only where the text is blank.
        if (TrimXmlSpace(value).empty()) value = capture.href;
        value =
            capture.overflow ? std::string() : ResolveWebLink(value, Base(), m_limits.maxLinkBytes);
    } else if (atom) {
        // Only fields read by the Atom rules come here, since those say what form their text has;
        // an RSS field not dealt with above is stored as collected.
        const TextType type = capture.field.type;
        if (capture.field.base64) value = DecodeAtomBase64(value, capture.field.base64ByType);
        if (kind == FieldKind::Title) {
            if (type != TextType::Text) value = HtmlAsText(value);
            value = std::string(TrimXmlSpace(value));
        } else if (kind == FieldKind::Date || kind == FieldKind::LateDate) {
            value = std::string(TrimXmlSpace(value));
        } else if (type == TextType::Text) {
            // What is neither title nor date is stored as HTML, so plain text is escaped, while
            // HTML and XHTML go on as they are.
            value = TextAsHtml(value);
        }
    }
    builder.AddField(capture.field, capture.position, std::move(value), std::move(capture.base));
}

void SaxFeedReader::FinishEntry(OpenEntry& entry) {
    // Fields of this entry still open (a cut-off document) are dropped with it.
    m_text.DropDeeperThan(entry.depth);
    // An entry over the limit never had a slot, so leaving here makes no gap in the order that
    // HandOn waits for.
    if (!entry.builder) return;
    HandOn(entry.slot, entry.builder->Finish(m_limits));
}

// Passes entries on in the order of their start tags. Say an item with slot 0 holds an item with
// slot 1: the inner one ends first, is not the next slot and waits; when the outer one ends it
// goes out, and the loop then finds slot 1 and sends it as well. Without a sink the entries are
// dropped, though they have been counted.
void SaxFeedReader::HandOn(size_t slot, FeedEntry&& entry) {
    if (!m_content.sink) return;
    if (slot != m_nextSlot) {
        m_waiting.emplace(slot, std::move(entry));
        return;
    }
    m_content.sink->Entry(m_content.channel, std::move(entry));
    ++m_nextSlot;
    // The map is sorted by slot, so only its first element needs a look; the loop ends at the
    // first gap.
    for (auto next = m_waiting.begin(); next != m_waiting.end() && next->first == m_nextSlot;
         next = m_waiting.erase(next)) {
        m_content.sink->Entry(m_content.channel, std::move(next->second));
        ++m_nextSlot;
    }
}

void SaxFeedReader::Characters(const xmlChar* ch, int len) {
    // The parser may deliver one run of text in several calls, and the view is good only during
    // this one.
    if (len > 0)
        m_text.Characters(
            std::string_view(reinterpret_cast<const char*>(ch), static_cast<size_t>(len)));
}

void SaxFeedReader::CData(const xmlChar* ch, int len) {
    // Unlike empty text, an empty CDATA section is passed on.
    if (len >= 0)
        m_text.CData(std::string_view(reinterpret_cast<const char*>(ch), static_cast<size_t>(len)));
}

void SaxFeedReader::OtherChild() { m_text.OtherChild(); }

void SaxFeedReader::Reference(const xmlChar* name) {
    // An entity the document's (never read) DTD would declare: the HTML
    // entities are what such feeds mean by them.
    const unsigned cp = HtmlEntityCodePoint(View(name));
    // A name HTML does not know adds no text; the collector only learns that something stood
    // there.
    if (cp == 0) {
        OtherChild();
        return;
    }
    std::string utf8;
    AppendUtf8(utf8, cp);
    // Takes the same way as ordinary text: "&eacute;" arrives in the field as the bytes C3 A9.
    Characters(reinterpret_cast<const xmlChar*>(utf8.data()), static_cast<int>(utf8.size()));
}

// Stops at the first entity declaration, so no declared entity is expanded. The error is noted
// before the parser is stopped, and since the first fatal error is kept, whatever libxml2 reports
// afterwards does not hide it.
void SaxFeedReader::RefuseEntities() {
    if (!m_fatal) {
        XmlReadError error;
        error.code = dom::kLoadErrorEntities;
        error.line = m_ctxt->input ? m_ctxt->input->line : 0;
        error.column = m_ctxt->input ? m_ctxt->input->col : 0;
        error.message = "the document declares entities, which are not accepted";
        m_fatal = error;
    }
    xmlStopParser(m_ctxt);
}

void SaxFeedReader::Error(const xmlError* e) {
    // Warnings do not count, neither as the first error nor as the fatal one.
    if (!e || e->level < XML_ERR_ERROR) return;
    XmlReadError error;
    error.libxmlCode = e->code;
    error.code = dom::kLoadErrorParse + static_cast<uint32_t>(e->code);
    error.line = e->line;
    // libxml2 puts the column of a parse error into int2.
    error.column = e->int2;
    error.message = e->message ? e->message : "";
    // The messages of libxml2 end with a line feed, which would show in a one-line error text.
    while (!error.message.empty() &&
           (error.message.back() == '\n' || error.message.back() == ' ')) {
        error.message.pop_back();
    }
    if (e->str1) error.detail = e->str1;
    if (!m_firstError) m_firstError = error;
    // The fatal error is the one that stopped the document; the ones before
    // it (an undeclared prefix, say) did not.
    if (e->level == XML_ERR_FATAL && !m_fatal) m_fatal = error;
}

}  // namespace

// `content.kept` must be 0 at the start: slots are dealt out from it, while the reader's next slot
// begins at 0, so otherwise every entry would wait and none reach the sink. Entries go out while
// the text is being read, so a read that fails midway may already have handed some on and changed
// the channel and the counts; reading again takes a fresh `content` and an output started over.
XmlReadResult ReadXmlFeed(std::string_view text, const std::string& url, bool lenient,
                          const FeedLimits& limits, FeedContent& content) {
    SaxFeedReader reader(url, limits, content);
    return reader.Run(text, url, lenient);
}

}  // namespace feeds
