#include "render/PageFunctions.h"

#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/variables.h>

#include "render/DateText.h"
#include "render/XmlHandles.h"

namespace render {

namespace {

const PageContext* ContextOf(xmlXPathParserContextPtr ctxt) {
    xsltTransformContextPtr tctxt = xsltXPathGetTransformContext(ctxt);
    return tctxt ? static_cast<const PageContext*>(tctxt->_private) : nullptr;
}

// The one string argument every function takes (a node set is read as its
// string value, as XPath does).
bool PopString(xmlXPathParserContextPtr ctxt, int nargs, std::string& out) {
    if (nargs != 1) {
        xmlXPathSetArityError(ctxt);
        return false;
    }
    XmlText s(xmlXPathPopString(ctxt));
    if (ctxt->error) return false;
    out = Text(s.get());
    return true;
}

void HtmlFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::string html;
    if (!PopString(ctxt, nargs, html)) return;
    xsltTransformContextPtr tctxt = xsltXPathGetTransformContext(ctxt);
    const PageContext* page = ContextOf(ctxt);
    if (!tctxt) {
        xmlXPathSetError(ctxt, XPATH_INVALID_CTXT);
        return;
    }
    // The nodes live in a result tree fragment the transformation frees.
    xmlDocPtr container = xsltCreateRVT(tctxt);
    if (!container) {
        xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
        return;
    }
    xsltRegisterLocalRVT(tctxt, container);
    AppendSanitizedHtml(html, reinterpret_cast<xmlNodePtr>(container),
                        page ? page->sanitize : SanitizeOptions{});
    xmlXPathObjectPtr result = xmlXPathNewNodeSet(nullptr);
    for (xmlNodePtr n = container->children; n; n = n->next) {
        xmlXPathNodeSetAddUnique(result->nodesetval, n);
    }
    valuePush(ctxt, result);
}

void DateFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::string text;
    if (!PopString(ctxt, nargs, text)) return;
    valuePush(ctxt, xmlXPathNewString(Xml(LocalDateText(text))));
}

// The date's class on the page: a date that could not be read, shown as the
// feed wrote it, is marked so readers can tell it from one in local time.
void DateClassFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::string text;
    if (!PopString(ctxt, nargs, text)) return;
    valuePush(ctxt,
              xmlXPathNewString(Xml(ShowFeedDate(text).asWritten ? "date as-written" : "date")));
}

void ModifiedFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs != 0) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    const PageContext* page = ContextOf(ctxt);
    const std::string text =
        page && page->documentModified ? FormatLocalDate(page->documentModified) : std::string();
    valuePush(ctxt, xmlXPathNewString(Xml(text)));
}

}  // namespace

void RegisterPageFunctions() {
    xsltRegisterExtModuleFunction(Xml("html"), Xml(kPageFunctionsUri), HtmlFunction);
    xsltRegisterExtModuleFunction(Xml("date"), Xml(kPageFunctionsUri), DateFunction);
    xsltRegisterExtModuleFunction(Xml("date-class"), Xml(kPageFunctionsUri), DateClassFunction);
    xsltRegisterExtModuleFunction(Xml("modified"), Xml(kPageFunctionsUri), ModifiedFunction);
}

}  // namespace render
