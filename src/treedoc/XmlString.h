#pragma once
// Conversions between libxml2's strings and std::string (both UTF-8), and
// owning handles for what libxml2 allocates, so that no path out of a
// function frees by hand.

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <memory>
#include <string>

namespace dom {

struct XmlDocFree {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
struct XmlParserContextFree {
    void operator()(xmlParserCtxtPtr c) const { xmlFreeParserCtxt(c); }
};
struct XmlCharFree {
    void operator()(xmlChar* s) const { xmlFree(s); }
};

using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;
using XmlParserContext = std::unique_ptr<xmlParserCtxt, XmlParserContextFree>;
using XmlText = std::unique_ptr<xmlChar, XmlCharFree>;

inline const xmlChar* Xml(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

inline std::string ToStd(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// Takes ownership of a string libxml2 allocated, and frees it.
inline std::string TakeXml(xmlChar* s) { return ToStd(XmlText(s).get()); }

}  // namespace dom
