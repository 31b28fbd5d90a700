#include "exchange/FeedDiscovery.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlstring.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "exchange/ExchangeItem.h"
#include "feeds/FeedConverter.h"
#include "treedoc/Dom.h"
#include "treedoc/XmlString.h"

namespace exchange {

namespace {

struct HtmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using HtmlDocPtr = std::unique_ptr<xmlDoc, HtmlDocFree>;

HtmlDocPtr ParseHtml(const std::string& html) {
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_NONET | HTML_PARSE_COMPACT;
    return HtmlDocPtr(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr, options));
}

bool IsNamed(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Attribute(const xmlNode* node, const char* name) {
    return dom::TakeXml(xmlGetProp(node, dom::Xml(name)));
}

// Every element of the given names, in document order, not deeper than the
// walk allows (the head of a page is near its top).
void CollectElements(const xmlNode* node, const char* a, const char* b, int depth,
                     std::vector<const xmlNode*>& out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (IsNamed(node, a) || IsNamed(node, b)) out.push_back(node);
        if (depth < 32) CollectElements(node->children, a, b, depth + 1, out);
    }
}

bool IsFeedType(const std::string& type) {
    const std::string t = Lower(type.substr(0, type.find(';')));
    return t == "application/rss+xml" || t == "application/atom+xml" ||
           t == "application/feed+json" || t == "application/json+feed" ||
           t == "application/rdf+xml" || t == "text/xml" || t == "application/xml";
}

bool HasAlternate(const std::string& rel) {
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
    const nlohmann::json feed = nlohmann::json::parse(bytes, nullptr, false);
    if (!feed.is_object()) return identity;
    const auto version = feed.find("version");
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
    textReadable = xmlCheckUTF8(dom::Xml(bytes.c_str())) != 0 || (doc && doc->encoding);
    // Undeclared bytes that are not UTF-8 stop the parser at the first one;
    // read as Latin-1 every byte is a character, and the structure shows.
    if (!textReadable) doc = parse("ISO-8859-1");
    if (!doc || !xmlDocGetRootElement(doc.get())) return {};
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &out, &size, "UTF-8");
    std::string text = out ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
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
    identity.title = Trimmed(root.GetAttribute("Title"));
    identity.site = KeptWebAddress(root.GetAttribute("Href"));
    return identity;
}

}  // namespace

FeedIdentity IdentifyFeed(const std::string& bytes) {
    const size_t first = bytes.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string::npos && bytes[first] == '{') return IdentifyJsonFeed(bytes);

    dom::Document doc = dom::Document::Create();
    if (doc.LoadBytes(bytes, std::string())) {
        const FeedIdentity identity = IdentifyXmlFeed(doc);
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
    if (!titleReadable) identity.title.clear();
    return identity;
}

std::vector<FeedLink> AnnouncedFeeds(const std::string& html, const std::string& pageUrl) {
    std::vector<FeedLink> feeds;
    const HtmlDocPtr doc = ParseHtml(html);
    if (!doc) return feeds;
    std::vector<const xmlNode*> elements;
    CollectElements(doc->children, "link", "base", 0, elements);
    std::string base = pageUrl;
    std::unordered_set<std::string> seen;
    for (const xmlNode* e : elements) {
        if (!IsNamed(e, "base")) continue;
        const std::string href = Attribute(e, "href");
        if (!href.empty()) base = Resolve(href, pageUrl);
        break;
    }
    for (const xmlNode* e : elements) {
        if (!IsNamed(e, "link") || !HasAlternate(Attribute(e, "rel")) ||
            !IsFeedType(Attribute(e, "type"))) {
            continue;
        }
        const std::string url = KeptWebAddress(Resolve(Trimmed(Attribute(e, "href")), base));
        if (url.empty() || !seen.insert(url).second) continue;
        feeds.push_back({url, Trimmed(Attribute(e, "title"))});
    }
    return feeds;
}

std::vector<std::string> UsualFeedLocations(const std::string& pageUrl) {
    const std::string site = SiteOf(KeptWebAddress(pageUrl));
    if (site.empty()) return {};
    std::vector<std::string> out;
    for (const char* path : {"/feed", "/rss.xml", "/atom.xml", "/feed.xml", "/index.xml"}) {
        out.push_back(site + path);
    }
    return out;
}

std::string PageTitle(const std::string& html) {
    const HtmlDocPtr doc = ParseHtml(html);
    if (!doc) return {};
    std::vector<const xmlNode*> titles;
    CollectElements(doc->children, "title", "title", 0, titles);
    return titles.empty() ? std::string() : Trimmed(dom::TakeXml(xmlNodeGetContent(titles[0])));
}

}  // namespace exchange
