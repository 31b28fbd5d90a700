/*
 * Puts checks in front of libxml2's SAX handlers, so that a document is refused during the parse
 * once its entities or texts pass the configured limits. The callbacks find their guard through
 * the context's `_private`, and those that let an event through hand it to the handler saved
 * before the guard was installed. Entity declarations are collected while the DTD is read,
 * measured at its end, and charged to a running total at references in the document. A refusal
 * stops the parser and is kept apart from the first error libxml2 reports. The context holds a
 * plain pointer to the guard, which must therefore outlive the parse.
 */
#include "treedoc/DomParseGuard.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>

#include <algorithm>
#include <cstring>

#include "treedoc/XmlString.h"

namespace dom {

namespace {

// A null message gives an empty string. libxml2 ends its messages with a line break, so "bad
// name\n" is stored as "bad name".
std::string TrimReason(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// XML defines these five without a declaration, and each stands for a single ASCII character, so
// ExpandedSize leaves them at one byte.
bool IsPredefinedEntity(const std::string& name) {
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

// Adds without wrapping round; the bounds are far below the maximum.
size_t AddCapped(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

}  // namespace

// `m_original` copies the handler table before the body overwrites it; in the other order the
// callbacks would forward to themselves. Handlers not replaced here stay as they were. `ctxt->sax`
// must not be null, and the guard has to be in place before parsing begins.
ParseGuard::ParseGuard(xmlParserCtxtPtr ctxt, EntityReferences references,
                       const ParseLimits& limits)
    : m_references(references), m_limits(limits), m_original(*ctxt->sax) {
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->entityDecl = OnEntityDecl;
    sax->unparsedEntityDecl = OnUnparsedEntityDecl;
    sax->externalSubset = OnExternalSubset;
    sax->getEntity = OnGetEntity;
    sax->characters = OnCharacters;
    sax->cdataBlock = OnCData;
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    sax->comment = OnComment;
    sax->processingInstruction = OnProcessingInstruction;
    sax->serror = OnError;
    // The parser hands this on to the contexts it makes for entity content.
    ctxt->_private = this;
}

// Nothing is forwarded here: such a declaration is refused whatever its size. A context without a
// guard is stopped as well, rather than let the declaration pass.
void ParseGuard::OnUnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar*,
                                      const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ParseGuard* g = Of(ctx)) {
        g->Refuse(ctxt, kLoadErrorEntities,
                  "external entities are never read: " + (name ? ToStd(name) : std::string()));
    } else {
        xmlStopParser(ctxt);
    }
}

// Null for a null context or one that carries no guard. Declaration callbacks then stop the
// parser, content callbacks drop the event, and OnGetEntity finds no entity.
ParseGuard* ParseGuard::Of(void* ctx) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt ? static_cast<ParseGuard*>(ctxt->_private) : nullptr;
}

// Only the first refusal is recorded, with the position the parser had reached, or line and column
// 0 when it has no input. Later calls just stop the parser again, so the reported reason is the
// original one.
void ParseGuard::Refuse(xmlParserCtxtPtr ctxt, uint32_t code, std::string reason) {
    if (!m_refused) {
        m_refused = true;
        m_refusal = ParseError{code, ctxt->input ? ctxt->input->line : 0,
                               ctxt->input ? ctxt->input->col : 0, std::move(reason)};
    }
    xmlStopParser(ctxt);
}

// ---------------------------------------------------------------- entities

void ParseGuard::OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                              const xmlChar* systemId, xmlChar* content) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseGuard* g = Of(ctx);
    if (!g || g->m_refused) {
        xmlStopParser(ctxt);
        return;
    }
    const std::string entity = name ? ToStd(name) : std::string();
    switch (type) {
        case XML_INTERNAL_GENERAL_ENTITY:
            break;
        case XML_INTERNAL_PARAMETER_ENTITY:
        case XML_EXTERNAL_PARAMETER_ENTITY:
            g->Refuse(ctxt, kLoadErrorEntities, "parameter entities are not accepted: %" + entity);
            return;
        default:
            g->Refuse(ctxt, kLoadErrorEntities, "external entities are never read: " + entity);
            return;
    }
    // This bounds the text as declared, before it is copied; ExpandedSize later holds the expanded
    // text to the same limit. Null content counts as empty.
    const size_t length = content ? std::strlen(reinterpret_cast<const char*>(content)) : 0;
    if (length > g->m_limits.maxEntityBytes) {
        g->Refuse(ctxt, kLoadErrorEntities,
                  "entity " + entity + " is longer than " +
                      std::to_string(g->m_limits.maxEntityBytes) + " bytes");
        return;
    }
    // The first declaration of a name is the one that counts.
    if (!g->m_entities.count(entity)) {
        // Tested before the insertion, so a limit of 3 admits three distinct names and refuses the
        // fourth. Repeated declarations of a name do not count.
        if (g->m_entities.size() >= g->m_limits.maxEntityDeclarations) {
            g->Refuse(ctxt, kLoadErrorEntities,
                      "the document declares more than " +
                          std::to_string(g->m_limits.maxEntityDeclarations) + " entities");
            return;
        }
        g->m_entities[entity].content.assign(reinterpret_cast<const char*>(content), length);
        // A new name has not been measured yet, so the next CheckEntities must go through the
        // table again; entries already Known are not recomputed.
        g->m_entitiesChecked = false;
    }
    if (g->m_original.entityDecl) {
        g->m_original.entityDecl(ctx, name, type, publicId, systemId, content);
    }
}

// Measures an entity by a depth-first walk over its references and stores the result, so that
// shared entities are measured once. With a = "xy" and b = "&a;&a;z", a gives 2 and b gives 2 + 2
// + 1 = 5. `name` must be in the table, since at() throws otherwise. `size` is meaningful only on
// true; false means that Refuse has been called, and entities on the path stay Visiting.
bool ParseGuard::ExpandedSize(xmlParserCtxtPtr ctxt, const std::string& name, int depth,
                              size_t& size) {
    Entity& entity = m_entities.at(name);
    if (entity.state == Entity::State::Known) {
        size = entity.expanded;
        return true;
    }
    // Visiting marks an entity on the current path: when a refers to b and b to a, the walk meets
    // a again before its size is known.
    if (entity.state == Entity::State::Visiting) {
        Refuse(ctxt, kLoadErrorEntities, "entity " + name + " refers to itself");
        return false;
    }
    // CheckEntities starts at depth 1 and each nested reference adds one. The limit also bounds
    // the recursion of this function.
    if (depth > m_limits.maxEntityDepth) {
        Refuse(ctxt, kLoadErrorEntities,
               "entities nest deeper than " + std::to_string(m_limits.maxEntityDepth) +
                   " levels at " + name);
        return false;
    }
    entity.state = Entity::State::Visiting;
    // The declared content holds character references expanded already;
    // what is left to expand is every "&name;".
    const std::string& text = entity.content;
    size_t total = 0;
    // A "<" means the entity brings in markup and not just text. The flag passes up from
    // referenced entities, and CheckEntities uses it to choose replacement.
    bool markup = text.find('<') != std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        // An ordinary byte counts as one, and so does an "&" with no ";" after it.
        size_t part = 1;
        const size_t semicolon = text[i] == '&' ? text.find(';', i + 1) : std::string::npos;
        if (semicolon != std::string::npos) {
            const std::string ref = text.substr(i + 1, semicolon - i - 1);
            if (!ref.empty() && ref[0] == '#') {
                part = 4;  // one character, at most four bytes in UTF-8
            } else if (m_entities.count(ref)) {
                if (!ExpandedSize(ctxt, ref, depth + 1, part)) return false;
                markup = markup || m_entities.at(ref).markup;
            } else if (!IsPredefinedEntity(ref)) {
                part = 0;  // undeclared: the parser reports it where it is used
            }
            // Jumps to the end of the reference, and the loop's own step moves past it: in "&a;z",
            // i goes from 0 to 2 and then to 3.
            i = semicolon;
        }
        total = AddCapped(total, part);
        // Tested after every part, so the walk ends as soon as the limit is passed. With a limit
        // of 12, three references to a 5-byte entity give 5, 10 and 15, and the third is refused.
        if (total > m_limits.maxEntityBytes) {
            Refuse(ctxt, kLoadErrorEntities,
                   "entity " + name + " expands to more than " +
                       std::to_string(m_limits.maxEntityBytes) + " bytes");
            return false;
        }
    }
    // Re-fetched: the recursion may have rehashed the table.
    Entity& done = m_entities.at(name);
    done.expanded = total;
    done.markup = markup;
    done.state = Entity::State::Known;
    size = total;
    return true;
}

// Runs at the end of the DTD and again at references, where `m_entitiesChecked` makes it cheap.
// ExpandedSize only looks entries up and inserts none, so the loop over the table stays valid.
bool ParseGuard::CheckEntities(xmlParserCtxtPtr ctxt) {
    if (m_refused) return false;
    if (m_entitiesChecked) return true;
    for (auto& [name, entity] : m_entities) {
        size_t size = 0;
        if (entity.state != Entity::State::Known && !ExpandedSize(ctxt, name, 1, size)) {
            return false;
        }
    }
    m_entitiesChecked = true;
    const bool markup = std::any_of(m_entities.begin(), m_entities.end(),
                                    [](const auto& entry) { return entry.second.markup; });
    // One entity with markup switches replacement on for the whole document, even when the caller
    // did not ask for it. This comes after the loop, so nothing is replaced before all sizes are
    // known to fit.
    if (!m_entities.empty() && (m_references == EntityReferences::Replaced || markup)) {
        // Every entity fits, so references may be replaced by their text.
        ctxt->replaceEntities = 1;
        ctxt->options |= XML_PARSE_NOENT;
    }
    return true;
}

void ParseGuard::OnExternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    // The end of the document type declaration. No external subset is ever
    // read, so libxml2's own handler is not called.
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // The result can be ignored: on failure Refuse has already stopped the parser.
    if (ParseGuard* g = Of(ctx)) g->CheckEntities(ctxt);
}

xmlEntityPtr ParseGuard::OnGetEntity(void* ctx, const xmlChar* name) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseGuard* g = Of(ctx);
    if (!g) return nullptr;
    // The parser also looks entities up while it reads their declarations;
    // they are checked once all are known, at the end of the DTD.
    if (ctxt->inSubset) {
        return g->m_original.getEntity ? g->m_original.getEntity(ctx, name) : nullptr;
    }
    // CheckEntities returns false for an earlier refusal without touching the parser, hence the
    // explicit stop.
    if (!g->CheckEntities(ctxt)) {
        xmlStopParser(ctxt);
        return nullptr;
    }
    // A reference in the document itself (not one inside an entity being
    // expanded) adds its whole expansion.
    const auto it = name ? g->m_entities.find(ToStd(name)) : g->m_entities.end();
    // `expanded` already includes nested entities, so charging those again at greater depth would
    // count them twice. Three references to a 5-byte entity add 15 to the total. Names that are
    // not in the table, such as "amp", cost nothing.
    if (it != g->m_entities.end() && ctxt->depth == 0) {
        g->m_expansion = AddCapped(g->m_expansion, it->second.expanded);
        if (g->m_expansion > g->m_limits.maxEntityExpansion) {
            g->Refuse(ctxt, kLoadErrorEntities,
                      "the entities expand to more than " +
                          std::to_string(g->m_limits.maxEntityExpansion) +
                          " bytes in this document");
            return nullptr;
        }
    }
    return g->m_original.getEntity ? g->m_original.getEntity(ctx, name) : nullptr;
}

// ---------------------------------------------------------------- texts

bool ParseGuard::CountText(xmlParserCtxtPtr ctxt, size_t length) {
    if (m_refused) {
        xmlStopParser(ctxt);
        return false;
    }
    // The parser may deliver one text in several calls, so lengths add up until another event
    // resets the run. With a limit of 100, pieces of 60 and 50 bytes are refused at the second,
    // though each would fit alone.
    m_textRun = AddCapped(m_textRun, length);
    if (m_textRun > m_limits.maxTextBytes) {
        Refuse(ctxt, kLoadErrorTooLarge,
               "a text is longer than " + std::to_string(m_limits.maxTextBytes) + " bytes");
        return false;
    }
    return true;
}

void ParseGuard::OnCharacters(void* ctx, const xmlChar* text, int length) {
    ParseGuard* g = Of(ctx);
    // Counting comes before forwarding, so the piece that passes the limit does not reach the
    // original handler.
    if (!g || !g->CountText(static_cast<xmlParserCtxtPtr>(ctx), static_cast<size_t>(length))) {
        return;
    }
    if (g->m_original.characters) g->m_original.characters(ctx, text, length);
}

void ParseGuard::OnCData(void* ctx, const xmlChar* text, int length) {
    ParseGuard* g = Of(ctx);
    // Shares its run with OnCharacters: neither resets it, so adjoining text and CDATA sections
    // are counted together.
    if (!g || !g->CountText(static_cast<xmlParserCtxtPtr>(ctx), static_cast<size_t>(length))) {
        return;
    }
    if (g->m_original.cdataBlock) g->m_original.cdataBlock(ctx, text, length);
}

// Anything but text ends the text node being built.
void ParseGuard::OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                                const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                                int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
    ParseGuard* g = Of(ctx);
    if (!g) return;
    // The limit holds for each run and not for their sum: with a limit of 100, two elements of 60
    // bytes each both pass.
    g->m_textRun = 0;
    if (g->m_original.startElementNs) {
        g->m_original.startElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces,
                                     nbAttributes, nbDefaulted, attributes);
    }
}

void ParseGuard::OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                              const xmlChar* uri) {
    ParseGuard* g = Of(ctx);
    if (!g) return;
    g->m_textRun = 0;
    if (g->m_original.endElementNs) g->m_original.endElementNs(ctx, localname, prefix, uri);
}

void ParseGuard::OnComment(void* ctx, const xmlChar* value) {
    ParseGuard* g = Of(ctx);
    if (!g) return;
    g->m_textRun = 0;
    if (g->m_original.comment) g->m_original.comment(ctx, value);
}

void ParseGuard::OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    ParseGuard* g = Of(ctx);
    if (!g) return;
    g->m_textRun = 0;
    if (g->m_original.processingInstruction) g->m_original.processingInstruction(ctx, target, data);
}

// ---------------------------------------------------------------- errors

void ParseGuard::OnError(void* ctx, xmlErrorPtr e) {
    ParseGuard* g = Of(ctx);
    // Warnings lie below XML_ERR_ERROR and are skipped. Only the first error is kept, since later
    // ones are often consequences of it. Recording an error does not stop the parser.
    if (!g || g->m_hasError || !e || e->level < XML_ERR_ERROR) return;
    g->m_hasError = true;
    if (e->code == XML_ERR_ENTITY_LOOP) {
        // libxml2's own guard against amplification says "loop" also when an
        // entity merely expands to far more than the document holds.
        g->m_firstError = ParseError{kLoadErrorEntities, e->line, e->int2,
                                     "an entity expands to far more text than the document "
                                     "around it, or refers to itself"};
        return;
    }
    // libxml2's error number is added to the base: 76, a mismatched end tag, gives 0xC00CE04C. For
    // parser errors `int2` holds the column.
    g->m_firstError = ParseError{kLoadErrorParse + static_cast<uint32_t>(e->code), e->line, e->int2,
                                 TrimReason(e->message)};
}

}  // namespace dom
