#pragma once
// The XML DOM service: documents and node handles over libxml2.
//
// Handles share ownership: a Node keeps its Document alive, and a node taken
// out of its parent stays valid while any handle holds it. A document belongs
// to one thread; handles may be copied only on that thread.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dom {

// The one exception type of the DOM layer: every failing operation other than
// a load throws it, carrying the reason.
class DomError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why the last load failed. `code` is one of the kLoadError* values below, or
// kLoadErrorParse plus libxml2's own error number for a malformed document.
struct ParseError {
    uint32_t code = 0;
    int line = 0;
    int column = 0;
    std::string reason;
};

inline constexpr uint32_t kLoadErrorParse = 0xC00CE000;       // + libxml2 error number
inline constexpr uint32_t kLoadErrorEntities = 0xC00CEFF1;    // document declares entities
inline constexpr uint32_t kLoadErrorTooLarge = 0xC00CEFF2;    // over the size cap
inline constexpr uint32_t kLoadErrorNoRoot = 0xC00CEFF3;      // no root element
inline constexpr uint32_t kLoadErrorNetwork = 0x800C0005;     // the fetch failed (curl's reason)
inline constexpr uint32_t kLoadErrorNotFound = 0x800C0006;    // no such file
inline constexpr uint32_t kLoadErrorHttpStatus = 0x800C0007;  // the server answered non-2xx
inline constexpr uint32_t kLoadErrorUnreadable = 0x800C0008;  // not a regular file, no access
inline constexpr uint32_t kLoadErrorScheme = 0x800C000D;      // a location we do not fetch

struct DocState;  // defined in Dom.cpp
class Document;

enum class NodeKind { None, Element, Text, CData, Comment, ProcessingInstruction, Other };

class Node {
public:
    Node() = default;  // "none"

    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const Node& other) const { return m_node == other.m_node; }

    NodeKind Kind() const;
    bool IsElement() const { return Kind() == NodeKind::Element; }
    // The qualified name of an element (prefix included); "#text", "#cdata-section",
    // "#comment" or the target of a processing instruction otherwise.
    std::string Name() const;

    bool HasChildNodes() const;
    Node FirstChild() const;
    Node NextSibling() const;
    Node ParentNode() const;  // none for a detached node; the root's parent is none too
    Document OwnerDocument() const;

    // Attributes exist only on elements. Lookup is by name without namespace.
    bool HasAttributeCollection() const { return IsElement(); }
    bool HasAttribute(const std::string& name) const;
    std::string GetAttribute(const std::string& name) const;  // empty when absent
    void SetAttribute(const std::string& name, const std::string& value);  // add or replace
    void RemoveAttribute(const std::string& name);  // nothing when absent
    // Names of the attributes in document order (for tests and the check mode).
    std::vector<std::string> AttributeNames() const;

    // Concatenated text content of the node and its descendants.
    std::string Text() const;
    // Replaces the content by one text node holding `text` literally.
    void SetText(const std::string& text);

    // Structural edits; each returns the node that was inserted or removed.
    Node AppendChild(const Node& child);
    Node InsertBefore(const Node& child, const Node& reference);
    Node RemoveChild(const Node& child);

private:
    friend class Document;
    friend struct DocState;
    Node(std::shared_ptr<DocState> doc, void* node) : m_doc(std::move(doc)), m_node(node) {}
    void* Raw() const { return m_node; }
    void Require() const;

    std::shared_ptr<DocState> m_doc;
    void* m_node = nullptr;  // xmlNodePtr, owned by the document
};

class Document {
public:
    Document() = default;  // "none"
    // A new, empty document. Never fails short of memory exhaustion.
    static Document Create();

    explicit operator bool() const { return m_doc != nullptr; }
    bool operator==(const Document& other) const { return m_doc == other.m_doc; }

    // Loads a local path (relative to the working directory or absolute), a
    // file:// URL, or an http(s) URL. Replaces the current content on success.
    // Returns false and fills GetParseError() on failure; never throws.
    bool Load(const std::string& location);
    // Parses a whole XML text; on failure returns false and fills the parse error.
    bool LoadXml(const std::string& text);
    // Parses bytes that came from `url` (used by Load and by tests and benchmarks).
    bool LoadBytes(const std::string& bytes, const std::string& url);

    const ParseError& GetParseError() const;

    // Writes the whole document to a local path or a file:// URL, in the
    // encoding its declaration names, atomically (a temporary file beside it,
    // then rename), keeping the file's permissions. Throws DomError.
    void Save(const std::string& location) const;
    // The serialised document as Save would write it.
    std::string Serialize() const;

    Node DocumentElement() const;
    // "file://" + absolute path for a local file, the URL for a fetched
    // document, empty for a document built from text.
    std::string Url() const;

    std::vector<Node> GetElementsByTagName(const std::string& name) const;
    Node CreateElement(const std::string& name) const;

private:
    friend class Node;
    friend struct DocState;
    explicit Document(std::shared_ptr<DocState> doc) : m_doc(std::move(doc)) {}
    void Require() const;

    std::shared_ptr<DocState> m_doc;
};

// How many documents exist right now (all threads); for leak checks.
long LiveDocumentCount();

// Must run once on the main thread before any document is used on any thread.
void InitializeDomService();

}  // namespace dom
