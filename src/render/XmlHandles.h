#pragma once
// Owning handles for the libxslt objects the renderer makes (libxml2's come
// from the DOM layer), and the conversions between their strings and
// std::string.

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <memory>
#include <string>

#include "treedoc/XmlString.h"

namespace render {

struct XsltStylesheetFree {
    void operator()(xsltStylesheetPtr s) const { xsltFreeStylesheet(s); }
};
struct XsltContextFree {
    void operator()(xsltTransformContextPtr c) const { xsltFreeTransformContext(c); }
};
struct XsltSecurityFree {
    void operator()(xsltSecurityPrefsPtr p) const { xsltFreeSecurityPrefs(p); }
};
struct XmlBufferFree {
    void operator()(xmlBufferPtr b) const { xmlBufferFree(b); }
};
using dom::XmlDoc;
using dom::XmlText;
using XsltStylesheet = std::unique_ptr<xsltStylesheet, XsltStylesheetFree>;
using XsltContext = std::unique_ptr<xsltTransformContext, XsltContextFree>;
using XsltSecurity = std::unique_ptr<xsltSecurityPrefs, XsltSecurityFree>;
using XmlBuffer = std::unique_ptr<xmlBuffer, XmlBufferFree>;

using dom::Xml;
inline const xmlChar* Xml(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Null becomes an empty string, so callers cannot tell the two apart.
inline std::string Text(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

}  // namespace render
