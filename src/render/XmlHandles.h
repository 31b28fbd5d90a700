#pragma once
// Owning handles for the libxml2 and libxslt objects the renderer makes, and
// the one conversion between their strings and std::string.

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <memory>
#include <string>

namespace render {

struct XmlDocFree {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
struct XsltStylesheetFree {
    void operator()(xsltStylesheetPtr s) const { xsltFreeStylesheet(s); }
};
struct XsltContextFree {
    void operator()(xsltTransformContextPtr c) const { xsltFreeTransformContext(c); }
};
struct XsltSecurityFree {
    void operator()(xsltSecurityPrefsPtr p) const { xsltFreeSecurityPrefs(p); }
};
struct XmlCharFree {
    void operator()(xmlChar* s) const { xmlFree(s); }
};
struct XmlBufferFree {
    void operator()(xmlBufferPtr b) const { xmlBufferFree(b); }
};

using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;
using XsltStylesheet = std::unique_ptr<xsltStylesheet, XsltStylesheetFree>;
using XsltContext = std::unique_ptr<xsltTransformContext, XsltContextFree>;
using XsltSecurity = std::unique_ptr<xsltSecurityPrefs, XsltSecurityFree>;
using XmlText = std::unique_ptr<xmlChar, XmlCharFree>;
using XmlBuffer = std::unique_ptr<xmlBuffer, XmlBufferFree>;

inline const xmlChar* Xml(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
inline const xmlChar* Xml(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

inline std::string Text(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

}  // namespace render
