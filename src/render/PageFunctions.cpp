/*
 * Bridges XPath calls made by a stylesheet to plain C++ helpers that work on strings. A handler
 * with arguments takes them off the XPath value stack through PopStrings or PopString, computes,
 * and pushes one result in their place; when popping fails, the error is already set on the XPath
 * context and the handler returns without pushing. Settings for the page come from the PageContext
 * in the transformation's private data, so the caller must set that before the transformation runs
 * and keep it alive until it ends.
 */
#include "render/PageFunctions.h"

#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/variables.h>

#include <string>
#include <utility>
#include <vector>

#include "render/DateText.h"
#include "render/EntryMedia.h"
#include "render/XmlHandles.h"
#include "treedoc/EntryCaption.h"

namespace render {

namespace {

// Null outside a running transformation or when no private data was set; callers test for this and
// fall back to defaults. The cast is unchecked, so `_private` must hold nothing but a PageContext.
const PageContext* ContextOf(xmlXPathParserContextPtr ctxt) {
    xsltTransformContextPtr tctxt = xsltXPathGetTransformContext(ctxt);
    return tctxt ? static_cast<const PageContext*>(tctxt->_private) : nullptr;
}

// The string arguments a function takes, `count` of them, in the order
// written (a node set is read as its string value, as XPath does).
bool PopStrings(xmlXPathParserContextPtr ctxt, int nargs, int count,
                std::vector<std::string>& out) {
    // Checked before anything is popped, because a stylesheet can write a call with any number of
    // arguments.
    if (nargs != count) {
        xmlXPathSetArityError(ctxt);
        return false;
    }
    out.assign(static_cast<std::size_t>(count), std::string());
    // XPath pushes arguments left to right, so the last one is on top: for caption(title, desc)
    // the first pop is desc and goes to out[1], the second is title and goes to out[0].
    for (int i = count - 1; i >= 0; --i) {
        XmlText s(xmlXPathPopString(ctxt));
        if (ctxt->error) return false;
        out[static_cast<std::size_t>(i)] = Text(s.get());
    }
    return true;
}

bool PopString(xmlXPathParserContextPtr ctxt, int nargs, std::string& out) {
    std::vector<std::string> args;
    if (!PopStrings(ctxt, nargs, 1, args)) return false;
    out = std::move(args[0]);
    return true;
}

// The new XPath object holds its own copy of the text and the value stack takes the object over,
// so callers may pass temporaries.
void PushString(xmlXPathParserContextPtr ctxt, const std::string& text) {
    valuePush(ctxt, xmlXPathNewString(Xml(text)));
}

// Returns nodes rather than a string, since markup in a string would be escaped when the
// stylesheet writes it out.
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
    // From here the transformation owns the container, so the paths below must not free it.
    xsltRegisterLocalRVT(tctxt, container);
    AppendSanitizedHtml(html, reinterpret_cast<xmlNodePtr>(container),
                        page ? page->sanitize : SanitizeOptions{});
    xmlXPathObjectPtr result = xmlXPathNewNodeSet(nullptr);
    // Only top-level nodes go into the set; their descendants come along when the set is copied.
    // Siblings are distinct, so the variant that skips the search for duplicates is enough. A
    // container without children still pushes an empty set.
    for (xmlNodePtr n = container->children; n; n = n->next) {
        xmlXPathNodeSetAddUnique(result->nodesetval, n);
    }
    valuePush(ctxt, result);
}

void DateFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::string text;
    if (!PopString(ctxt, nargs, text)) return;
    PushString(ctxt, LocalDateText(text));
}

// The date's class on the page: a date that could not be read, shown as the
// feed wrote it, is marked so readers can tell it from one in local time.
void DateClassFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::string text;
    if (!PopString(ctxt, nargs, text)) return;
    // "date as-written" is two class names, so a style rule for `date` applies in both cases.
    valuePush(ctxt,
              xmlXPathNewString(Xml(ShowFeedDate(text).asWritten ? "date as-written" : "date")));
}

void ModifiedFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs != 0) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    const PageContext* page = ContextOf(ctxt);
    // A modification time of 0 stands for unknown and gives an empty string, not a date in 1970.
    const std::string text =
        page && page->documentModified ? FormatLocalDate(page->documentModified) : std::string();
    PushString(ctxt, text);
}

void CaptionFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::vector<std::string> args;
    if (PopStrings(ctxt, nargs, 2, args)) PushString(ctxt, treedoc::EntryCaption(args[0], args[1]));
}

// The test takes the address as the feed wrote it, but the page gets the normalised form: one with
// a line break in the middle comes out joined.
void WebLinkFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::string url;
    if (PopString(ctxt, nargs, url)) PushString(ctxt, IsWebLink(url) ? NormalisedUrl(url) : "");
}

// Without a page context the default of SanitizeOptions decides, which is on, the same fallback
// HtmlFunction uses.
bool RemoteImages(xmlXPathParserContextPtr ctxt) {
    const PageContext* page = ContextOf(ctxt);
    return page ? page->sanitize.remoteImages : SanitizeOptions{}.remoteImages;
}

void PictureFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::string url;
    if (!PopString(ctxt, nargs, url)) return;
    PushString(ctxt, RemoteImages(ctxt) && IsWebLink(url) ? NormalisedUrl(url) : "");
}

void PlayerFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::vector<std::string> args;
    // Both arguments are popped before the picture setting is looked at, so a wrong call fails the
    // same way whether pictures are on or off.
    if (!PopStrings(ctxt, nargs, 2, args)) return;
    // Without pictures from the web the page's policy lets no media in either.
    switch (RemoteImages(ctxt) ? PlayerFor(args[0], args[1]) : MediaPlayer::None) {
        case MediaPlayer::Audio:
            PushString(ctxt, "audio");
            break;
        case MediaPlayer::Video:
            PushString(ctxt, "video");
            break;
        case MediaPlayer::None:
            PushString(ctxt, "");
            break;
    }
}

// Does not consult the picture setting, so a type may come back where player() gives an empty
// string; player() is what decides whether there is a player.
void MediaTypeFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::vector<std::string> args;
    if (PopStrings(ctxt, nargs, 2, args)) PushString(ctxt, PlayedType(args[0], args[1]));
}

void SizeFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    std::string length;
    if (PopString(ctxt, nargs, length)) PushString(ctxt, ReadableSize(length));
}

}  // namespace

// The names and the namespace are the interface to stylesheets: renaming one breaks each sheet
// that calls it. libxslt is told no argument count here, which is why the handlers check `nargs`
// themselves.
void RegisterPageFunctions() {
    xsltRegisterExtModuleFunction(Xml("html"), Xml(kPageFunctionsUri), HtmlFunction);
    xsltRegisterExtModuleFunction(Xml("date"), Xml(kPageFunctionsUri), DateFunction);
    xsltRegisterExtModuleFunction(Xml("date-class"), Xml(kPageFunctionsUri), DateClassFunction);
    xsltRegisterExtModuleFunction(Xml("modified"), Xml(kPageFunctionsUri), ModifiedFunction);
    xsltRegisterExtModuleFunction(Xml("caption"), Xml(kPageFunctionsUri), CaptionFunction);
    xsltRegisterExtModuleFunction(Xml("weblink"), Xml(kPageFunctionsUri), WebLinkFunction);
    xsltRegisterExtModuleFunction(Xml("picture"), Xml(kPageFunctionsUri), PictureFunction);
    xsltRegisterExtModuleFunction(Xml("player"), Xml(kPageFunctionsUri), PlayerFunction);
    xsltRegisterExtModuleFunction(Xml("media-type"), Xml(kPageFunctionsUri), MediaTypeFunction);
    xsltRegisterExtModuleFunction(Xml("size"), Xml(kPageFunctionsUri), SizeFunction);
}

}  // namespace render
