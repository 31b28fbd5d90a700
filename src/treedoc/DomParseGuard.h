#pragma once
// The bounds one parse of a document is held to, kept from libxml2's SAX
// callbacks as the parser goes, so that a hostile document is refused before
// it costs much time or memory:
//   - one text may not pass libxml2's own 10 MB limit, however the bytes
//     reached the parser (libxml2 2.9 lets a text delivered in one piece,
//     as from memory, grow without limit);
//   - internal general entities are accepted when each expands within a
//     bound, nests only so deep and never refers to itself, and all
//     references together stay within a bound for the document; the check
//     runs on the declarations before any reference is read. Every later
//     reading of a kept reference expands it again, so these bounds are what
//     keeps those readings small too;
//   - external and parameter entities are refused, and no DTD is read.

#include <libxml/parser.h>

#include <cstddef>
#include <string>
#include <unordered_map>

#include "treedoc/Dom.h"

namespace dom {

struct ParseLimits {
    size_t maxTextBytes = 10000000;        // one text node, as libxml2's XML_MAX_TEXT_LENGTH
    size_t maxEntityBytes = 64 * 1024;     // one entity, declared and expanded
    size_t maxEntityExpansion = 4u << 20;  // all references of the document together
    int maxEntityDepth = 8;                // entities within entities
    size_t maxEntityDeclarations = 1000;
};

// What becomes of a reference to an accepted internal entity.
enum class EntityReferences {
    // Kept as a reference node (in attributes too, as the attribute's
    // children), so that a document saved again still says "&name;". Not
    // when an entity holds markup: its items must be real elements of the
    // tree, so then every reference of the document is replaced.
    KeptWhenText,
    // Replaced by its text, for a document only read (a page to show).
    Replaced,
};

class ParseGuard {
public:
    // Installs the callbacks on the context's own SAX handler; the guard must
    // outlive the parse.
    ParseGuard(xmlParserCtxtPtr ctxt, EntityReferences references, const ParseLimits& limits = {});
    ParseGuard(const ParseGuard&) = delete;
    ParseGuard& operator=(const ParseGuard&) = delete;

    // A bound was broken; the parser was stopped there.
    bool Refused() const { return m_refused; }
    const ParseError& Refusal() const { return m_refusal; }
    // The first error libxml2 reported, if any.
    bool HasError() const { return m_hasError; }
    const ParseError& FirstError() const { return m_firstError; }

private:
    struct Entity {
        std::string content;
        size_t expanded = 0;
        bool markup = false;  // it, or one it refers to, holds elements or the like
        enum class State { Unknown, Visiting, Known } state = State::Unknown;
    };

    static ParseGuard* Of(void* ctx);
    void Refuse(xmlParserCtxtPtr ctxt, uint32_t code, std::string reason);
    // Checks every declaration once the DTD is over; true when all fit.
    bool CheckEntities(xmlParserCtxtPtr ctxt);
    bool ExpandedSize(xmlParserCtxtPtr ctxt, const std::string& name, int depth, size_t& size);
    bool CountText(xmlParserCtxtPtr ctxt, size_t length);

    static void OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                             const xmlChar* systemId, xmlChar* content);
    static void OnUnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar* publicId,
                                     const xmlChar* systemId, const xmlChar* notationName);
    static void OnExternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                                 const xmlChar* systemId);
    static xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* name);
    static void OnCharacters(void* ctx, const xmlChar* text, int length);
    static void OnCData(void* ctx, const xmlChar* text, int length);
    static void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                               const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                               int nbAttributes, int nbDefaulted, const xmlChar** attributes);
    static void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri);
    static void OnComment(void* ctx, const xmlChar* value);
    static void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data);
    static void OnError(void* ctx, xmlErrorPtr error);

    EntityReferences m_references;
    ParseLimits m_limits;
    // libxml2's own tree-building handlers, which every callback here ends in.
    xmlSAXHandler m_original;
    bool m_refused = false;
    ParseError m_refusal;
    bool m_hasError = false;
    ParseError m_firstError;  // the first error says what is wrong; later ones follow from it

    std::unordered_map<std::string, Entity> m_entities;
    bool m_entitiesChecked = false;
    size_t m_expansion = 0;
    size_t m_textRun = 0;  // bytes of the text node being built
};

}  // namespace dom
