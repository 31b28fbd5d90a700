#include "treedoc/Dom.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>

#include "treedoc/DomFiles.h"
#include "treedoc/DomParseGuard.h"
#include "treedoc/Fetch.h"
#include "treedoc/Locations.h"
#include "treedoc/XmlString.h"

namespace dom {

// Owns one libxml2 document and every node taken out of it. Detached nodes are
// freed with the document, never before, so a handle to one stays valid.
struct DocState {
    xmlDocPtr doc = nullptr;
    std::string url;
    ParseError error;
    // Holds only the tops of parentless subtrees; descendants are freed along with their top. Each
    // edit that unlinks a node adds it here, and each insertion takes it out again.
    std::unordered_set<xmlNodePtr> detached;
    // Documents replaced by a later load; nodes of theirs may still be held.
    std::vector<xmlDocPtr> retired;

    DocState() { ++LiveCount(); }
    DocState(const DocState&) = delete;
    DocState& operator=(const DocState&) = delete;
    // Atomic because documents may be created and destroyed on different threads.
    static std::atomic<long>& LiveCount() {
        static std::atomic<long> count{0};
        return count;
    }

    ~DocState() {
        --LiveCount();
        // Detached nodes go first: xmlFreeNode looks into the node's document for the string
        // dictionary that may own its names, so the documents must still exist.
        for (xmlNodePtr n : detached) xmlFreeNode(n);
        if (doc) xmlFreeDoc(doc);
        for (xmlDocPtr d : retired) xmlFreeDoc(d);
    }
};

namespace {

xmlNodePtr N(void* p) { return static_cast<xmlNodePtr>(p); }

// Parser messages usually end in a newline, which would break a one-line display: "bad tag\n"
// becomes "bad tag". A null message gives an empty string.
std::string TrimReason(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Hands the parser a document's bytes piece by piece, for documents past
// kPiecewiseBytes: libxml2 2.9's memory input, the faster parse, copies the
// bytes whole first, which would double the memory of a big document.
constexpr size_t kPiecewiseBytes = 64u << 20;

struct ByteReader {
    const std::string& bytes;
    size_t offset = 0;

    // Read callback for libxml2: returns the number of bytes copied, and 0 once all are used,
    // which ends the input. With 10 bytes left and a 4000-byte buffer it returns 10, then 0.
    static int Read(void* context, char* buffer, int length) {
        auto* reader = static_cast<ByteReader*>(context);
        const size_t n =
            std::min(static_cast<size_t>(length), reader->bytes.size() - reader->offset);
        std::copy_n(reader->bytes.data() + reader->offset, n, buffer);
        reader->offset += n;
        return static_cast<int>(n);
    }
};

// A document of exactly 67,108,864 bytes still takes the memory route; one byte more goes through
// the reader. That limit also keeps the size within an int for the cast.
xmlDocPtr ParseBytes(xmlParserCtxtPtr ctxt, const std::string& bytes, const std::string& url,
                     int options) {
    const char* name = url.empty() ? nullptr : url.c_str();
    if (bytes.size() <= kPiecewiseBytes) {
        return xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), name, nullptr,
                                 options);
    }
    // The reader can live on the stack because the parse has finished when xmlCtxtReadIO returns;
    // there is nothing to close, hence the null close callback.
    ByteReader reader{bytes};
    return xmlCtxtReadIO(ctxt, ByteReader::Read, nullptr, &reader, name, nullptr, options);
}

// Returning no input keeps the parser from opening external DTDs or entities, whether from disk or
// network.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

// Swallows messages libxml2 would otherwise print to stderr; failures reach the caller through
// ParseError instead.
void SilentError(void*, xmlErrorPtr) {}

// Line and column stay 0 for failures that have no position in the text, such as a failed fetch.
ParseError MakeError(uint32_t code, std::string reason, int line = 0, int column = 0) {
    return ParseError{code, line, column, std::move(reason)};
}

}  // namespace

// Counts shared states, not handles: ten handles to one document count once, and a lone Node still
// keeps its document in the count.
long LiveDocumentCount() { return DocState::LiveCount().load(); }

void InitializeDomService() {
    // A plain flag without a lock, so the first call must not race with another; repeated calls do
    // nothing.
    static bool done = false;
    if (done) return;
    done = true;
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternalEntity);
    xmlSetStructuredErrorFunc(nullptr, SilentError);
}

// ---------------------------------------------------------------- Node

void Node::Require() const {
    if (!m_node) throw DomError("no such node");
}

NodeKind Node::Kind() const {
    if (!m_node) return NodeKind::None;
    switch (N(m_node)->type) {
        case XML_ELEMENT_NODE: return NodeKind::Element;
        case XML_TEXT_NODE: return NodeKind::Text;
        case XML_CDATA_SECTION_NODE: return NodeKind::CData;
        case XML_COMMENT_NODE: return NodeKind::Comment;
        case XML_PI_NODE: return NodeKind::ProcessingInstruction;
        default: return NodeKind::Other;
    }
}

std::string Node::Name() const {
    Require();
    xmlNodePtr n = N(m_node);
    switch (n->type) {
        case XML_ELEMENT_NODE:
            // The prefix comes from the namespace bound to the element, so prefix "a" and local
            // name "b" give "a:b".
            if (n->ns && n->ns->prefix) return ToStd(n->ns->prefix) + ":" + ToStd(n->name);
            return ToStd(n->name);
        case XML_TEXT_NODE: return "#text";
        case XML_CDATA_SECTION_NODE: return "#cdata-section";
        case XML_COMMENT_NODE: return "#comment";
        case XML_PI_NODE: return ToStd(n->name);
        default: return n->name ? ToStd(n->name) : std::string("#node");
    }
}

bool Node::HasChildNodes() const {
    Require();
    xmlNodePtr n = N(m_node);
    // A reference's "children" are its entity's declaration.
    return n->type != XML_ATTRIBUTE_NODE && n->type != XML_ENTITY_REF_NODE &&
           n->children != nullptr;
}

Node Node::FirstChild() const {
    Require();
    xmlNodePtr n = N(m_node);
    // The children pointer of an entity reference leads to the entity's declaration, not to
    // content of this node, so following it would leave the tree.
    if (n->type == XML_ENTITY_REF_NODE || !n->children) return {};
    return Node(m_doc, n->children);
}

Node Node::NextSibling() const {
    Require();
    xmlNodePtr next = N(m_node)->next;
    return next ? Node(m_doc, next) : Node();
}

Node Node::ParentNode() const {
    Require();
    xmlNodePtr parent = N(m_node)->parent;
    // The root's parent in libxml2 is the document itself, which is not exposed as a Node.
    if (!parent || parent->type == XML_DOCUMENT_NODE) return {};
    return Node(m_doc, parent);
}

Document Node::OwnerDocument() const {
    Require();
    return Document(m_doc);
}

bool Node::HasAttribute(const std::string& name) const {
    if (!IsElement()) return false;
    xmlAttrPtr attr = xmlHasNsProp(N(m_node), Xml(name), nullptr);
    // libxml2 may also answer with a default declared in the DTD; the type check accepts only an
    // attribute present on the element. An empty handle gives false instead of throwing.
    return attr && attr->type == XML_ATTRIBUTE_NODE;
}

// Reading an attribute or a text expands the entity references it holds.
// That costs no more than the parse allowed: every entity of the document
// was held to its bounds when it was loaded.
std::string Node::GetAttribute(const std::string& name) const {
    if (!IsElement()) return {};
    return TakeXml(xmlGetNoNsProp(N(m_node), Xml(name)));
}

void Node::SetAttribute(const std::string& name, const std::string& value) {
    if (!IsElement()) throw DomError("attributes can only be set on elements");
    if (xmlValidateName(Xml(name), 0) != 0) throw DomError("not a valid attribute name: " + name);
    // Writing back what the attribute already reads as keeps the form it
    // was written in: "&co;" stays a reference while its text is unchanged.
    if (HasAttribute(name) && GetAttribute(name) == value) return;
    if (!xmlSetNsProp(N(m_node), nullptr, Xml(name), Xml(value))) {
        throw DomError("cannot set attribute " + name);
    }
}

void Node::RemoveAttribute(const std::string& name) {
    if (!IsElement()) throw DomError("attributes can only be removed from elements");
    xmlUnsetNsProp(N(m_node), nullptr, Xml(name));
}

std::vector<std::string> Node::AttributeNames() const {
    std::vector<std::string> names;
    if (!IsElement()) return names;
    // These are local names: an attribute written as p:x in a bound namespace is listed as "x".
    for (xmlAttrPtr a = N(m_node)->properties; a; a = a->next) names.push_back(ToStd(a->name));
    return names;
}

namespace {

// Text, CDATA and entity references, nothing that SetText would take away
// beyond them.
bool HoldsOnlyText(xmlNodePtr element) {
    for (xmlNodePtr c = element->children; c; c = c->next) {
        if (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE &&
            c->type != XML_ENTITY_REF_NODE) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string Node::Text() const {
    Require();
    return TakeXml(xmlNodeGetContent(N(m_node)));
}

void Node::SetText(const std::string& text) {
    Require();
    xmlNodePtr n = N(m_node);
    // A reference shares its entity's text; setting it would change, then
    // free, the declaration.
    if (n->type == XML_ENTITY_REF_NODE) throw DomError("an entity reference has no text to set");
    if (n->type != XML_ELEMENT_NODE) {
        xmlNodeSetContentLen(n, Xml(text), static_cast<int>(text.size()));
        return;
    }
    // The same text again keeps its entity references (see SetAttribute).
    if (HoldsOnlyText(n) && Text() == text) return;
    // Children are detached rather than freed: a handle may still hold one.
    while (xmlNodePtr child = n->children) {
        xmlUnlinkNode(child);
        m_doc->detached.insert(child);
    }
    if (!text.empty()) {
        xmlNodePtr t = xmlNewDocTextLen(n->doc, Xml(text), static_cast<int>(text.size()));
        if (!t || !xmlAddChild(n, t)) throw DomError("cannot set text");
    }
}

namespace {

void CheckInsertable(const std::shared_ptr<DocState>& doc, xmlNodePtr parent, xmlNodePtr child) {
    if (!child) throw DomError("no node to insert");
    // libxml2 merges adjacent text nodes and frees the merged one, which would
    // leave a handle dangling; the program only ever inserts elements.
    if (child->type != XML_ELEMENT_NODE) throw DomError("only elements can be inserted");
    // This also turns away a node kept from before a reload, since it still points to the replaced
    // tree.
    if (child->doc != doc->doc) throw DomError("the node belongs to another document");
    // The walk starts at the parent itself. With a > b > c, appending a to c climbs c, b, a and is
    // refused; it would otherwise close a cycle.
    for (xmlNodePtr p = parent; p; p = p->parent) {
        if (p == child) throw DomError("a node cannot be inserted into itself");
    }
}

}  // namespace

Node Node::AppendChild(const Node& child) {
    Require();
    xmlNodePtr c = N(child.m_node);
    CheckInsertable(m_doc, N(m_node), c);
    // From here the tree owns the node; left in the set, it would be freed twice. Unlinking next
    // makes this a move when the node already has a parent.
    m_doc->detached.erase(c);
    xmlUnlinkNode(c);
    if (!xmlAddChild(N(m_node), c)) throw DomError("cannot append the node");
    return Node(m_doc, c);
}

Node Node::InsertBefore(const Node& child, const Node& reference) {
    Require();
    if (!reference) return AppendChild(child);
    xmlNodePtr c = N(child.m_node);
    xmlNodePtr ref = N(reference.m_node);
    if (ref->parent != N(m_node)) throw DomError("the reference node is not a child");
    CheckInsertable(m_doc, N(m_node), c);
    // Must come before the unlink, which would take away the very place to insert at.
    if (c == ref) return child;
    m_doc->detached.erase(c);
    xmlUnlinkNode(c);
    if (!xmlAddPrevSibling(ref, c)) throw DomError("cannot insert the node");
    return Node(m_doc, c);
}

Node Node::RemoveChild(const Node& child) {
    Require();
    xmlNodePtr c = N(child.m_node);
    if (!c || c->parent != N(m_node)) throw DomError("the node is not a child");
    xmlUnlinkNode(c);
    // Ownership passes to the set, so the subtree lives on until it is inserted again or the state
    // is destroyed.
    m_doc->detached.insert(c);
    return child;
}

// ---------------------------------------------------------------- Document

Document Document::Create() {
    auto state = std::make_shared<DocState>();
    state->doc = xmlNewDoc(BAD_CAST "1.0");
    if (!state->doc) return {};
    return Document(std::move(state));
}

void Document::Require() const {
    if (!m_doc) throw DomError("no document");
}

const ParseError& Document::GetParseError() const {
    // An empty handle reports code 0. Otherwise the reference points into the shared state, and
    // the next load overwrites it.
    static const ParseError none;
    return m_doc ? m_doc->error : none;
}

bool Document::LoadBytes(const std::string& bytes, const std::string& url) {
    Require();
    m_doc->error = {};
    XmlParserContext ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        m_doc->error = MakeError(kLoadErrorParse, "out of memory");
        return false;
    }
    // References to internal entities stay references, so that a save
    // writes them back as the user wrote them; reading expands them.
    ParseGuard guard(ctxt.get(), EntityReferences::KeptWhenText);
    // NOBLANKS: whitespace between elements is layout, not content; an item's
    // first child must be its first element or Desc, whatever the indentation.
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING |
                        XML_PARSE_NOERROR;
    XmlDoc parsed(ParseBytes(ctxt.get(), bytes, url, options));
    if (!parsed || !ctxt->wellFormed || guard.Refused()) {
        if (guard.Refused()) {
            m_doc->error = guard.Refusal();
        } else if (guard.HasError()) {
            m_doc->error = guard.FirstError();
        } else if (xmlErrorPtr e = xmlCtxtGetLastError(ctxt.get()); e && e->code != 0) {
            m_doc->error = MakeError(kLoadErrorParse + static_cast<uint32_t>(e->code),
                                     TrimReason(e->message), e->line, e->int2);
        } else {
            m_doc->error = MakeError(kLoadErrorParse, "the document is not well-formed");
        }
        return false;
    }
    if (!xmlDocGetRootElement(parsed.get())) {
        m_doc->error = MakeError(kLoadErrorNoRoot, "the document has no root element");
        return false;
    }
    if (m_doc->doc) m_doc->retired.push_back(m_doc->doc);
    m_doc->doc = parsed.release();
    m_doc->url = url;
    return true;
}

bool Document::LoadXml(const std::string& text) { return LoadBytes(text, std::string()); }

bool Document::Load(const std::string& location) {
    Require();
    m_doc->error = {};
    if (treedoc::IsWebUrl(location)) {
        FetchResult fetched = FetchUrl(location);
        if (!fetched.ok) {
            uint32_t code = fetched.badStatus ? kLoadErrorHttpStatus : kLoadErrorNetwork;
            // Size takes precedence over a bad status when both are set.
            if (fetched.tooLarge) code = kLoadErrorTooLarge;
            m_doc->error = MakeError(code, fetched.error);
            return false;
        }
        return LoadBytes(fetched.body, location);
    }
    LocalPath local = LocalPathFromLocation(location);
    if (!local.ok) {
        m_doc->error = MakeError(kLoadErrorScheme, local.error);
        return false;
    }
    std::string bytes;
    ParseError readError;
    if (!ReadDocumentFile(local.path, DefaultFetchLimits().maxFileBytes, bytes, readError)) {
        m_doc->error = readError;
        return false;
    }
    return LoadBytes(bytes, treedoc::FileUrlOfPath(local.path));
}

namespace {

std::string DumpDocument(xmlDocPtr doc, const char* encoding) {
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, encoding, 1);
    const XmlText owned(mem);
    if (!owned) {
        throw DomError(std::string("cannot write the document in its encoding ") + encoding);
    }
    return std::string(reinterpret_cast<const char*>(owned.get()), static_cast<size_t>(size));
}

// The parser finds a document's encoding from its first bytes: an ASCII
// "<?xm", a byte-order mark, UTF-16 or UTF-32 or EBCDIC forms of "<".
bool StartReadable(const std::string& text) {
    if (text.size() < 4) return false;
    return xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(text.data()), 4) !=
           XML_CHAR_ENCODING_NONE;
}

}  // namespace

std::string Document::Serialize() const {
    Require();
    const char* encoding =
        m_doc->doc->encoding ? reinterpret_cast<const char*>(m_doc->doc->encoding) : "utf-8";
    std::string out = DumpDocument(m_doc->doc, encoding);
    // Some encodings (UTF-7) write even the declaration so that no parser
    // could read it again; such a document is written in UTF-8 instead.
    if (!StartReadable(out)) out = DumpDocument(m_doc->doc, "utf-8");
    return out;
}

void Document::Save(const std::string& location) const {
    Require();
    if (treedoc::IsWebUrl(location)) throw DomError("cannot save to a web location: " + location);
    LocalPath local = LocalPathFromLocation(location);
    if (!local.ok) throw DomError(local.error);
    // Serialising comes first, so an encoding failure throws before the file is touched.
    WriteFileAtomically(local.path, Serialize());
}

Node Document::DocumentElement() const {
    Require();
    xmlNodePtr root = xmlDocGetRootElement(m_doc->doc);
    return root ? Node(m_doc, root) : Node();
}

std::string Document::Url() const {
    Require();
    return m_doc->url;
}

std::vector<Node> Document::GetElementsByTagName(const std::string& name) const {
    Require();
    std::vector<Node> found;
    xmlNodePtr n = xmlDocGetRootElement(m_doc->doc);
    // Iterative pre-order walk: document order without recursion.
    while (n) {
        if (n->type == XML_ELEMENT_NODE) {
            Node node(m_doc, n);
            // Compares qualified names: "item" does not match an element written as p:item.
            if (node.Name() == name) found.push_back(node);
        }
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        // Climbs until some ancestor has a next sibling. For root(a(b), c) the walk goes root, a,
        // b, climbs to a, moves to c, then climbs to the document and ends.
        while (n && !n->next) {
            n = n->parent;
            if (n && n->type == XML_DOCUMENT_NODE) n = nullptr;
        }
        if (n) n = n->next;
    }
    return found;
}

Node Document::CreateElement(const std::string& name) const {
    Require();
    if (xmlValidateName(Xml(name), 0) != 0) throw DomError("not a valid element name: " + name);
    xmlNodePtr e = xmlNewDocNode(m_doc->doc, nullptr, Xml(name), nullptr);
    if (!e) throw DomError("cannot create element " + name);
    // A new element has no parent yet, so the set owns it and frees it even if it is never
    // inserted.
    m_doc->detached.insert(e);
    return Node(m_doc, e);
}

}  // namespace dom
