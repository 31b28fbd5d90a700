#include "feeds/RemoteTree.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <vector>

#include "feeds/FeedConversion.h"
#include "treedoc/TreeFormat.h"

namespace feeds {

namespace {

// The copy starts as a local document of its kind would, naming the
// stylesheet that lies in the data folder beside it.
constexpr const char* kRemoteCopyTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" "
    "href=\"fav.xsl\" ?><Tree/>";

constexpr const char* kAttrOmitted = "Omitted";

constexpr const char* kItemAttributes[] = {treedoc::kAttrTitle, treedoc::kAttrHref,
                                           treedoc::kAttrNodeSrc, treedoc::kAttrRss,
                                           treedoc::kAttrDate, treedoc::kAttrImg};
constexpr const char* kDescAttributes[] = {treedoc::kAttrTitle, treedoc::kAttrHref,
                                           treedoc::kAttrNodeSrc, treedoc::kAttrDate};

// What an open element of the downloaded document becomes.
enum class Open {
    Item,      // a TreeNode that is kept
    Desc,      // a kept Desc: its text is collected
    InDesc,    // any element inside a Desc: only its text counts
    Omitted,   // a TreeNode over the limit, with everything inside
    Skipped,   // an unknown element, with everything inside
};

struct Builder {
    const RemoteTreeLimits* limits = nullptr;
    dom::Document out;
    std::vector<Open> open;
    std::vector<dom::Node> parents;  // the output element each kept Item or Desc made
    std::string descText;
    long items = 0;
    long omitted = 0;
    bool sawRoot = false;
    bool notTree = false;
    bool entityDeclared = false;
    bool hasError = false;
    dom::ParseError firstError;
    std::string domError;  // a DOM failure while building
};

Builder& Of(void* ctx) {
    return *static_cast<Builder*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Without entity substitution libxml2 hands an attribute's "&amp;" over as
// "&#38;"; every other reference is decoded, refused or an error by then.
std::string AttributeValue(const xmlChar* begin, const xmlChar* end) {
    std::string value(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
    for (size_t at = value.find("&#38;"); at != std::string::npos; at = value.find("&#38;", at + 1)) {
        value.replace(at, 5, "&");
    }
    return value;
}

template <size_t N>
void CopyKnownAttributes(dom::Node& element, const char* const (&known)[N], int count,
                         const xmlChar** attributes) {
    for (int i = 0; i < count; ++i) {
        const xmlChar** a = attributes + 5 * i;  // local name, prefix, URI, value, value end
        if (a[1] != nullptr) continue;           // ours are never prefixed
        const std::string name = Text(a[0]);
        for (const char* k : known) {
            if (name == k) {
                element.SetAttribute(name, AttributeValue(a[3], a[4]));
                break;
            }
        }
    }
}

bool IsOurs(const xmlChar* localName, const xmlChar* prefix, const char* name) {
    return prefix == nullptr && std::strcmp(reinterpret_cast<const char*>(localName), name) == 0;
}

void StartElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar*,
                  int, const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    Builder& b = Of(ctx);
    try {
        if (!b.sawRoot) {
            b.sawRoot = true;
            if (!IsOurs(localName, prefix, treedoc::kTreeElement)) {
                b.notTree = true;
                xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
                return;
            }
            b.open.push_back(Open::Item);
            b.parents.push_back(b.out.DocumentElement());
            return;
        }
        const Open parent = b.open.back();
        if (parent == Open::Desc || parent == Open::InDesc) {
            b.open.push_back(Open::InDesc);
            return;
        }
        const bool isItem = IsOurs(localName, prefix, treedoc::kTreeNodeElement);
        if (parent == Open::Omitted || parent == Open::Skipped) {
            // Items inside an item that was left out are left out too; inside
            // an unknown element they were never part of the tree.
            if (isItem && parent == Open::Omitted) ++b.omitted;
            b.open.push_back(parent);
            return;
        }
        // parent is a kept Item (or the root).
        if (isItem) {
            if (b.items >= b.limits->maxItems) {
                ++b.omitted;
                b.open.push_back(Open::Omitted);
                return;
            }
            ++b.items;
            dom::Node item = b.out.CreateElement(treedoc::kTreeNodeElement);
            CopyKnownAttributes(item, kItemAttributes, attributeCount, attributes);
            b.parents.push_back(b.parents.back().AppendChild(item));
            b.open.push_back(Open::Item);
            return;
        }
        if (IsOurs(localName, prefix, treedoc::kDescElement) && b.parents.size() > 1) {
            dom::Node desc = b.out.CreateElement(treedoc::kDescElement);
            CopyKnownAttributes(desc, kDescAttributes, attributeCount, attributes);
            b.parents.push_back(b.parents.back().AppendChild(desc));
            b.descText.clear();
            b.open.push_back(Open::Desc);
            return;
        }
        b.open.push_back(Open::Skipped);
    } catch (const dom::DomError& e) {
        b.domError = e.what();
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
}

void EndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Builder& b = Of(ctx);
    if (b.open.empty()) return;
    const Open closing = b.open.back();
    b.open.pop_back();
    try {
        if (closing == Open::Desc) {
            if (!b.descText.empty()) b.parents.back().SetText(b.descText);
            b.descText.clear();
        }
        if (closing == Open::Item || closing == Open::Desc) b.parents.pop_back();
    } catch (const dom::DomError& e) {
        b.domError = e.what();
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
}

void Characters(void* ctx, const xmlChar* text, int length) {
    Builder& b = Of(ctx);
    if (!b.open.empty() && (b.open.back() == Open::Desc || b.open.back() == Open::InDesc)) {
        b.descText.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    }
}

// Entities are refused outright, as for every document the program reads:
// libxml2 expands internal ones without limit when their text is read.
void RefuseEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    Of(ctx).entityDeclared = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void RecordFirstError(void* ctx, xmlErrorPtr e) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    Builder* b = ctxt ? static_cast<Builder*>(ctxt->_private) : nullptr;
    if (!b || b->hasError || !e || e->level < XML_ERR_ERROR) return;
    b->hasError = true;
    std::string reason = e->message ? e->message : "";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    b->firstError = {dom::kLoadErrorParse + static_cast<uint32_t>(e->code), e->line, e->int2,
                     reason};
}

void FillFirstEntry(const dom::Document& out, RemoteTreeCopy& copy) {
    for (dom::Node n = out.DocumentElement().FirstChild(); n; n = n.NextSibling()) {
        if (!n.IsElement() || n.Name() != treedoc::kTreeNodeElement) continue;
        copy.hasFirst = true;
        copy.first.title = treedoc::GetNodeAttribute(n, treedoc::kAttrTitle);
        copy.first.href = treedoc::GetNodeAttribute(n, treedoc::kAttrHref);
        copy.first.date = treedoc::GetNodeAttribute(n, treedoc::kAttrDate);
        copy.first.description = treedoc::GetNodeDescription(n);
        return;
    }
}

// Parses in one pass with the callbacks above; fills b or its error fields.
void Parse(const std::string& bytes, Builder& b) {
    xmlParserCtxtPtr ctxt =
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (!ctxt) {
        b.domError = "out of memory";
        return;
    }
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->startElementNs = StartElement;
    sax->endElementNs = EndElement;
    sax->characters = Characters;
    sax->cdataBlock = Characters;
    sax->ignorableWhitespace = nullptr;
    sax->comment = nullptr;
    sax->processingInstruction = nullptr;
    sax->reference = nullptr;
    sax->entityDecl = RefuseEntityDecl;
    sax->serror = RecordFirstError;
    ctxt->_private = &b;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    xmlParseDocument(ctxt);
    const bool wellFormed = ctxt->wellFormed != 0;
    if (!wellFormed && !b.hasError && !b.entityDeclared && !b.notTree && b.domError.empty()) {
        b.hasError = true;
        b.firstError = {dom::kLoadErrorParse, 0, 0, "the document is not well-formed"};
    }
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
}

}  // namespace

RemoteTreeLimits& DefaultRemoteTreeLimits() {
    static RemoteTreeLimits limits;
    return limits;
}

RemoteTreeCopy CutDownRemoteTree(const RemoteTreeSource& source, const RemoteTreeLimits& limits) {
    RemoteTreeCopy copy;
    Builder b;
    b.limits = &limits;
    b.out = dom::Document::Create();
    if (!b.out || !b.out.LoadXml(kRemoteCopyTemplate)) {
        copy.error = {dom::kLoadErrorParse, 0, 0, "cannot start the copy"};
        return copy;
    }
    Parse(source.bytes, b);

    if (b.notTree) {
        copy.error = {kLoadErrorNotTree, 0, 0, kNotTreeDocument};
        return copy;
    }
    if (b.entityDeclared) {
        copy.error = {dom::kLoadErrorEntities, 0, 0,
                      "the document declares entities, which are not accepted"};
        return copy;
    }
    if (!b.domError.empty()) {
        copy.error = {dom::kLoadErrorParse, 0, 0, b.domError};
        return copy;
    }
    if (b.hasError) {
        copy.error = b.firstError;
        return copy;
    }
    if (!b.sawRoot) {
        copy.error = {dom::kLoadErrorNoRoot, 0, 0, "the document has no root element"};
        return copy;
    }

    dom::Node root = b.out.DocumentElement();
    root.SetAttribute(treedoc::kAttrType, treedoc::kTypeUrl);
    root.SetAttribute(treedoc::kAttrBaseUrl, source.url);
    if (!source.etag.empty()) root.SetAttribute(treedoc::kAttrETag, source.etag);
    if (!source.lastModified.empty()) {
        root.SetAttribute(treedoc::kAttrLastModified, source.lastModified);
    }
    // Said on the root, so the page can tell how many items were left out.
    if (b.omitted > 0) root.SetAttribute(kAttrOmitted, std::to_string(b.omitted));
    RestrictToWebLocations(b.out);
    FillFirstEntry(b.out, copy);
    copy.document = b.out.Serialize();
    copy.itemCount = b.items;
    copy.omittedCount = b.omitted;
    copy.ok = true;
    return copy;
}

}  // namespace feeds
