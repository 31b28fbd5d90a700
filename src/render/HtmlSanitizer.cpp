/*
 * Rebuilds feed HTML as new nodes from lists of permitted elements, attributes and link schemes;
 * no source node is moved into the result. AppendSanitizedHtml parses the text into a document of
 * its own, and Copier walks that tree and creates nodes under the caller's parent. Elements are
 * kept, unwrapped to their content, or dropped whole. SanitizedHtml runs the same path under a
 * temporary div and serialises what ends up in it. Addresses pass through NormalisedUrl before
 * they are tested, and that same normalised string is what gets written.
 */
#include "render/HtmlSanitizer.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <string_view>

#include "render/XmlHandles.h"

namespace render {

namespace {

// Counts the kept elements around a node, not its depth in the source. From 64 on elements are
// unwrapped, so their text survives while the output tree grows no deeper.
constexpr int kMaxNesting = 64;

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements kept, without attributes unless AllowedAttribute says otherwise.
bool IsKeptElement(std::string_view name) {
    static constexpr std::array<std::string_view, 44> kKept = {
        "p",     "br",    "hr",     "div",  "em",      "strong",     "b",     "i",
        "u",     "s",     "del",    "ins",  "small",   "sub",        "sup",   "mark",
        "ul",    "ol",    "li",     "dl",   "dt",      "dd",         "blockquote",
        "q",     "cite",  "code",   "pre",  "kbd",     "samp",       "h1",    "h2",
        "h3",    "h4",    "h5",     "h6",   "table",   "thead",      "tbody", "tfoot",
        "tr",    "th",    "td",     "a",    "img"};
    static constexpr std::array<std::string_view, 4> kMore = {"caption", "figure", "figcaption",
                                                              "abbr"};
    return OneOf(kKept, name) || OneOf(kMore, name);
}

// Elements whose content is not text for the reader (code, styling, embedded
// documents, form controls): dropped whole.
bool IsDroppedWithContent(std::string_view name) {
    static constexpr std::array<std::string_view, 17> kDropped = {
        "script", "style",    "template", "head",     "title",  "iframe",
        "frame",  "frameset", "object",   "applet",   "svg",    "math",
        "noscript", "select", "textarea", "audio",    "video"};
    return OneOf(kDropped, name);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsImageData(const std::string& url) {
    return Lower(NormalisedUrl(url)).rfind("data:image/", 0) == 0;
}

bool IsDigits(const std::string& s) {
    // "100%" and "-1" fail, and five digits cap the value at 99999.
    return !s.empty() && s.size() <= 5 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string Attribute(xmlNodePtr element, const char* name) {
    XmlText value(xmlGetProp(element, Xml(name)));
    return Text(value.get());
}

void CopyAttribute(xmlNodePtr from, xmlNodePtr to, const char* name, bool digitsOnly = false) {
    const std::string value = Attribute(from, name);
    // An empty value is not copied, so an empty alt leaves no alt at all.
    if (value.empty() || (digitsOnly && !IsDigits(value))) return;
    xmlSetProp(to, Xml(name), Xml(value));
}

// Children and Element call each other to walk the source. The target nodes passed in must belong
// to m_target, since new nodes are made for that document, and the options are held by reference,
// so they must outlive the copier.
class Copier {
public:
    Copier(xmlDocPtr target, const SanitizeOptions& options) : m_target(target), m_options(options) {}

    void Children(xmlNodePtr from, xmlNodePtr to, int depth) {
        for (xmlNodePtr n = from->children; n; n = n->next) {
            if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
                // CDATA becomes ordinary text here, which the serialiser escapes. When the last
                // child is already text, xmlAddChild merges the two and frees the new node, so its
                // pointer must not be kept. Comments match neither branch and vanish.
                xmlAddChild(to, xmlNewDocText(m_target, n->content));
            } else if (n->type == XML_ELEMENT_NODE) {
                Element(n, to, depth);
            }
        }
    }

private:
    void Element(xmlNodePtr from, xmlNodePtr to, int depth) {
        const std::string name = Lower(Text(from->name));
        if (IsDroppedWithContent(name)) return;
        if (!IsKeptElement(name) || depth >= kMaxNesting) {
            // Unlisted elements such as font or body lose their tag but keep their content; depth
            // stays the same because nothing was added.
            Children(from, to, depth);
            return;
        }
        if (name == "img") {
            Image(from, to);
            return;
        }

        if (name == "a") {
            const std::string href = NormalisedUrl(Attribute(from, "href"));
            // Relative addresses, fragments, mailto: and script schemes all fail here; what the
            // link enclosed stays, without the link.
            if (!IsWebLink(href)) {
                Children(from, to, depth);
                return;
            }
            xmlNodePtr a = Add(to, name);
            // The pane opens a clicked link itself, as a navigation of its
            // own: no referrer goes out, and no window is left to reach back.
            xmlSetProp(a, Xml("href"), Xml(href));
            CopyAttribute(from, a, "title");
            Children(from, a, depth + 1);
            return;
        }
        xmlNodePtr copy = Add(to, name);
        if (name == "td" || name == "th") {
            CopyAttribute(from, copy, "colspan", true);
            CopyAttribute(from, copy, "rowspan", true);
        } else if (name == "ol") {
            CopyAttribute(from, copy, "start", true);
        } else if (name == "abbr") {
            CopyAttribute(from, copy, "title");
        }
        Children(from, copy, depth + 1);
    }

    void Image(xmlNodePtr from, xmlNodePtr to) {
        const std::string src = NormalisedUrl(Attribute(from, "src"));
        // Embedded data images pass whatever the options say; remoteImages decides only over http
        // and https sources.
        const bool allowed = IsImageData(src) || (m_options.remoteImages && IsWebLink(src));
        if (!allowed) {
            // The reader still learns what the picture was.
            const std::string alt = Attribute(from, "alt");
            if (!alt.empty()) xmlAddChild(to, xmlNewDocText(m_target, Xml(alt)));
            return;
        }
        xmlNodePtr img = Add(to, "img");
        xmlSetProp(img, Xml("src"), Xml(src));
        CopyAttribute(from, img, "alt");
        CopyAttribute(from, img, "title");
        CopyAttribute(from, img, "width", true);
        CopyAttribute(from, img, "height", true);
        // Thousands of entries: pictures come as they scroll into view, and
        // tell their servers nothing of the page.
        xmlSetProp(img, Xml("loading"), Xml("lazy"));
        xmlSetProp(img, Xml("referrerpolicy"), Xml("no-referrer"));
    }

    xmlNodePtr Add(xmlNodePtr to, const std::string& name) {
        return xmlAddChild(to, xmlNewDocNode(m_target, nullptr, Xml(name), nullptr));
    }

    xmlDocPtr m_target;
    const SanitizeOptions& m_options;
};

XmlDoc ParseHtml(const std::string& html) {
    // htmlReadMemory takes an int length, so a larger size would not survive the cast.
    if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    return XmlDoc(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                 HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                     HTML_PARSE_NOWARNING));
}

}  // namespace

std::string NormalisedUrl(const std::string& url) {
    std::string s;
    for (char c : url) {
        // Browsers ignore these three characters anywhere in an address, so "java", a tab and
        // "script:" would join into one scheme; removing them first lets the tests see what the
        // browser sees.
        if (c != '\t' && c != '\n' && c != '\r') s += c;
    }
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

bool IsWebLink(const std::string& url) {
    const std::string s = Lower(NormalisedUrl(url));
    return (s.rfind("http://", 0) == 0 && s.size() > 7) ||
           (s.rfind("https://", 0) == 0 && s.size() > 8);
}

void AppendSanitizedHtml(const std::string& html, xmlNodePtr parent,
                         const SanitizeOptions& options) {
    XmlDoc source = ParseHtml(html);
    if (!source) return;
    Copier copier(parent->doc, options);
    for (xmlNodePtr top = source->children; top; top = top->next) {
        // The parser supplies html and body around a fragment. The top element itself is not
        // copied; body is on no list and is unwrapped, while head is dropped.
        if (top->type == XML_ELEMENT_NODE) copier.Children(top, parent, 0);
    }
}

std::string SanitizedHtml(const std::string& html, const SanitizeOptions& options) {
    XmlDoc doc(htmlNewDocNoDtD(nullptr, nullptr));
    xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, Xml("div"), nullptr);
    xmlDocSetRootElement(doc.get(), root);
    AppendSanitizedHtml(html, root, options);
    std::string out;
    // Only the children are dumped, so the div never shows. When parsing yields no document the
    // root stays empty and the result is an empty string.
    for (xmlNodePtr n = root->children; n; n = n->next) {
        xmlBufferPtr buffer = xmlBufferCreate();
        htmlNodeDump(buffer, doc.get(), n);
        out.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                   static_cast<std::size_t>(xmlBufferLength(buffer)));
        xmlBufferFree(buffer);
    }
    return out;
}

}  // namespace render
