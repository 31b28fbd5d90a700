#include "exchange/FeedDiscovery.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlstring.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>

#include "exchange/ExchangeItem.h"
#include "feeds/FeedConverter.h"
#include "feeds/FeedDecoding.h"
#include "treedoc/Dom.h"
#include "treedoc/XmlString.h"

namespace exchange {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// What feed discovery wants of a page: its <title>, its <base href> and its
// <link> elements, not deeper than a head lies. Read in one streaming pass
// of libxml2's HTML parser, so a page of many links costs no tree of them.
struct PageHead {
    struct Link {
        std::string rel, type, href, title;
    };
    std::optional<std::string> title;
    std::optional<std::string> base;  // of the first <base>
    std::vector<Link> links;
};

class PageHeadReader {
public:
    static PageHead Read(const std::string& html) {
        PageHeadReader reader;
        htmlParserCtxtPtr ctxt =
            htmlCreateMemoryParserCtxt(html.data(), static_cast<int>(html.size()));
        if (!ctxt) return {};
        // Text that is valid UTF-8 is taken as such, as browsers do, even
        // when the page does not say; others go by their META, else Latin-1.
        if (feeds::IsValidUtf8(html))
            xmlSwitchToEncoding(ctxt, xmlFindCharEncodingHandler("UTF-8"));
        xmlSAXHandler handler{};
        handler.startElement = &PageHeadReader::OnStart;
        handler.endElement = &PageHeadReader::OnEnd;
        handler.characters = &PageHeadReader::OnText;
        *ctxt->sax = handler;
        ctxt->userData = &reader;
        reader.m_ctxt = ctxt;
        htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                     HTML_PARSE_NONET);
        htmlParseDocument(ctxt);
        htmlFreeParserCtxt(ctxt);
        return std::move(reader.m_head);
    }

private:
    // The parser nests elements the page never closed; past this depth it
    // stops, as it does when it builds a tree, which also bounds the work of
    // matching each end tag against the open elements.
    static constexpr int kMaxDepth = 256;
    static constexpr int kHeadDepth = 32;  // link, base and title are near the top

    // The parser hands its userData, this reader, to every callback.
    static PageHeadReader& Self(void* context) { return *static_cast<PageHeadReader*>(context); }

    static std::string Text(const xmlChar* text) {
        return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    }

    static void OnStart(void* context, const xmlChar* name, const xmlChar** attributes) {
        PageHeadReader& self = Self(context);
        if (++self.m_depth > kMaxDepth) {
            xmlStopParser(self.m_ctxt);
            return;
        }
        if (self.m_depth > kHeadDepth) return;
        const std::string element = Text(name);
        auto attribute = [attributes](const char* wanted) {
            for (const xmlChar** a = attributes; a && a[0]; a += 2) {
                if (Lower(Text(a[0])) == wanted) return Text(a[1]);
            }
            return std::string();
        };
        if (element == "link") {
            self.m_head.links.push_back(
                {attribute("rel"), attribute("type"), attribute("href"), attribute("title")});
        } else if (element == "base" && !self.m_head.base) {
            self.m_head.base = attribute("href");
        } else if (element == "title" && !self.m_head.title) {
            self.m_head.title.emplace();
            self.m_titleDepth = self.m_depth;
        }
    }

    static void OnEnd(void* context, const xmlChar*) {
        PageHeadReader& self = Self(context);
        if (self.m_depth == self.m_titleDepth) self.m_titleDepth = 0;
        --self.m_depth;
    }

    static void OnText(void* context, const xmlChar* text, int length) {
        PageHeadReader& self = Self(context);
        if (self.m_titleDepth == 0 || self.m_depth < self.m_titleDepth) return;
        self.m_head.title->append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    }

    PageHead m_head;
    htmlParserCtxtPtr m_ctxt = nullptr;
    int m_depth = 0;
    int m_titleDepth = 0;  // of the <title> being read, while it is
};

bool IsFeedType(const std::string& type) {
    // Parameters are cut off first: "application/rss+xml; charset=utf-8" counts. Without a
    // semicolon, find gives npos and substr keeps the whole string.
    const std::string t = Lower(type.substr(0, type.find(';')));
    return t == "application/rss+xml" || t == "application/atom+xml" ||
           t == "application/feed+json" || t == "application/json+feed" ||
           t == "application/rdf+xml" || t == "text/xml" || t == "application/xml";
}

bool HasAlternate(const std::string& rel) {
    // The added spaces let the search match whole words at either end too: "alternate stylesheet"
    // matches, "alternates" does not. Alternate style sheets are then turned away by their type in
    // AnnouncedFeeds.
    std::string words = " " + Lower(rel) + " ";
    std::replace_if(
        words.begin(), words.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return words.find(" alternate ") != std::string::npos;
}

std::string Resolve(const std::string& href, const std::string& base) {
    xmlChar* built = xmlBuildURI(dom::Xml(href), dom::Xml(base));
    return dom::TakeXml(built);
}

std::string SiteOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const size_t slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? url : url.substr(0, slash);
}

// Looks at direct children only and returns the first match in document order, or an empty node,
// which tests false. A missing parent is accepted and gives the same.
dom::Node Child(const dom::Node& parent, const char* name) {
    if (!parent || !parent.HasChildNodes()) return {};
    for (dom::Node n = parent.FirstChild(); n; n = n.NextSibling()) {
        // Prefixed names ("rdf:RDF", "atom:link") count by their local part.
        std::string local = n.Name();
        const size_t colon = local.find(':');
        if (colon != std::string::npos) local = local.substr(colon + 1);
        if (n.IsElement() && local == name) return n;
    }
    return {};
}

std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

FeedIdentity IdentifyJsonFeed(const std::string& bytes) {
    FeedIdentity identity;
    // With exceptions turned off, malformed input gives a discarded value, which is no object and
    // so fails the next test.
    const nlohmann::json feed = nlohmann::json::parse(bytes, nullptr, false);
    if (!feed.is_object()) return identity;
    const auto version = feed.find("version");
    // rfind starting at 0 can match only at the beginning, so this accepts any version number
    // behind the prefix. The string test must precede get, which throws on other types; title and
    // home page are guarded alike.
    if (version == feed.end() || !version->is_string() ||
        version->get<std::string>().rfind("https://jsonfeed.org/version/", 0) != 0) {
        return identity;
    }
    identity.isFeed = true;
    if (const auto t = feed.find("title"); t != feed.end() && t->is_string()) identity.title = *t;
    if (const auto h = feed.find("home_page_url"); h != feed.end() && h->is_string()) {
        identity.site = KeptWebAddress(*h);
    }
    return identity;
}

// The document as libxml2's recovery reads a feed that is not well-formed,
// written out again as UTF-8 XML; empty when nothing could be read.
// `textReadable` says whether its text is what the feed meant: the bytes were
// UTF-8 or declared their encoding, so nothing was decoded by a guess.
std::string RecoveredXml(const std::string& bytes, bool& textReadable) {
    // xmlReadMemory takes its length as an int.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return {};
    using XmlDocHandle = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
    auto parse = [&bytes](const char* encoding) {
        const int options = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                            XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;
        return XmlDocHandle(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                          encoding, options),
                            &xmlFreeDoc);
    };
    XmlDocHandle doc = parse(nullptr);
    // Either test is enough: valid UTF-8 needs no declaration, and a declared encoding was decoded
    // as stated. This must be settled before the second parse, which replaces doc and is given an
    // encoding from outside.
    textReadable = xmlCheckUTF8(dom::Xml(bytes.c_str())) != 0 || (doc && doc->encoding);
    // Undeclared bytes that are not UTF-8 stop the parser at the first one;
    // read as Latin-1 every byte is a character, and the structure shows.
    if (!textReadable) doc = parse("ISO-8859-1");
    if (!doc || !xmlDocGetRootElement(doc.get())) return {};
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &out, &size, "UTF-8");
    std::string text = out ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
    // The dump was allocated by libxml2, so it is copied into `text` first and released with
    // libxml2's own function.
    xmlFree(out);
    return text;
}

FeedIdentity IdentifyXmlFeed(const dom::Document& doc) {
    FeedIdentity identity;
    const dom::Node root = doc.DocumentElement();
    if (!root) return identity;
    const std::string name = root.Name();
    if (name == "rss" || name == "rdf:RDF" || name == "RDF") {
        const dom::Node channel = Child(root, "channel");
        // The root name alone is not enough for RSS: without a channel nothing is claimed and
        // IdentifyFeed goes on to the converter.
        if (!channel) return identity;
        identity.isFeed = true;
        if (const dom::Node title = Child(channel, "title")) identity.title = Trimmed(title.Text());
        if (const dom::Node link = Child(channel, "link")) {
            identity.site = KeptWebAddress(link.Text());
        }
    } else if (name == "feed") {
        identity.isFeed = true;
        if (const dom::Node title = Child(root, "title")) identity.title = Trimmed(title.Text());
        for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) {
            if (!n.IsElement() || n.Name() != "link") continue;
            const std::string rel = n.GetAttribute("rel");
            // In Atom a link without rel means "alternate", the page for readers; others, such as
            // "self", are passed over. The search goes on past an alternate whose address is not
            // http or https.
            if (rel.empty() || rel == "alternate") {
                identity.site = KeptWebAddress(n.GetAttribute("href"));
                if (!identity.site.empty()) break;
            }
        }
    }
    return identity;
}

// Bytes the quick looks above do not take for a feed, as the feed converter
// reads them: it also gets past junk before the declaration (a server's
// warning text), a broken structure and a guessed encoding. A feed the
// program can show is one the reader can subscribe to.
FeedIdentity IdentifyByConverting(const std::string& bytes) {
    feeds::FeedSource source;
    source.bytes = bytes;
    feeds::FeedLimits limits;
    limits.maxEntries = 1;  // only the feed's own title and site are wanted
    const feeds::ConvertedFeed converted = feeds::ConvertFeed(source, limits);
    if (!converted.ok) return {};
    dom::Document doc = dom::Document::Create();
    if (!doc.LoadBytes(converted.document, std::string())) return {};
    const dom::Node root = doc.DocumentElement();
    FeedIdentity identity;
    identity.isFeed = true;
    // The converter's result is one of our own documents, so title and site are attributes of its
    // root element, not child elements as in a feed.
    identity.title = Trimmed(root.GetAttribute("Title"));
    identity.site = KeptWebAddress(root.GetAttribute("Href"));
    return identity;
}

}  // namespace

FeedIdentity IdentifyFeed(const std::string& bytes) {
    // The bytes of a UTF-8 byte order mark are skipped along with white space, so a JSON feed that
    // begins with one is still seen by its brace.
    const size_t first = bytes.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string::npos && bytes[first] == '{') return IdentifyJsonFeed(bytes);

    dom::Document doc = dom::Document::Create();
    if (doc.LoadBytes(bytes, std::string())) {
        const FeedIdentity identity = IdentifyXmlFeed(doc);
        // Well-formed XML of an unknown shape still goes to the converter, as does whatever the
        // repair below cannot identify.
        return identity.isFeed ? identity : IdentifyByConverting(bytes);
    }
    // Feeds are read leniently (an HTML entity, a stray "&"), so they are
    // recognised the same way.
    bool titleReadable = false;
    const std::string recovered = RecoveredXml(bytes, titleReadable);
    FeedIdentity identity;
    if (!recovered.empty() && doc.LoadBytes(recovered, std::string())) {
        identity = IdentifyXmlFeed(doc);
    }
    if (!identity.isFeed) return IdentifyByConverting(bytes);
    // A title decoded by guess is garbage: GBK's C4 E3, one Chinese character, would read as two
    // accented Latin letters. An empty title lets callers fall back to another name, while the
    // ASCII parts, such as the element names, came through unharmed.
    if (!titleReadable) identity.title.clear();
    return identity;
}

std::vector<FeedLink> AnnouncedFeeds(const std::string& html, const std::string& pageUrl) {
    std::vector<FeedLink> feeds;
    const PageHead head = PageHeadReader::Read(html);
    const std::string base =
        head.base && !head.base->empty() ? Resolve(*head.base, pageUrl) : pageUrl;
    std::unordered_set<std::string> seen;
    for (const PageHead::Link& link : head.links) {
        if (!HasAlternate(link.rel) || !IsFeedType(link.type)) continue;
        std::string url = KeptWebAddress(Resolve(Trimmed(link.href), base));
        if (url.empty() || !seen.insert(url).second) continue;
        feeds.push_back({std::move(url), Trimmed(link.title)});
    }
    return feeds;
}

std::vector<std::string> UsualFeedLocations(const std::string& pageUrl) {
    // Anything but an http or https page gives an empty site and so an empty list. The paths hang
    // on the host, not on the page's own folder.
    const std::string site = SiteOf(KeptWebAddress(pageUrl));
    if (site.empty()) return {};
    std::vector<std::string> out;
    // LookUpFeeds tries these in order and stops at the first that is a feed, so the order is a
    // preference.
    for (const char* path : {"/feed", "/rss.xml", "/atom.xml", "/feed.xml", "/index.xml"}) {
        out.push_back(site + path);
    }
    return out;
}

std::string PageTitle(const std::string& html) {
    const PageHead head = PageHeadReader::Read(html);
    return head.title ? Trimmed(*head.title) : std::string();
}

}  // namespace exchange
