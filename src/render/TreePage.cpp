#include "render/TreePage.h"

#include <libxml/uri.h>
#include <libxml/xmlsave.h>
#include <libxslt/xsltutils.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "render/PageFunctions.h"
#include "render/SafeFiles.h"
#include "render/TransformPolicy.h"
#include "render/XmlHandles.h"

namespace render {

namespace {

std::string EscapeHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Every page begins with this, ahead of whatever the stylesheet wrote, so
// the policy holds before any of its content is read. The page is hidden
// until its last byte: the engine receives a big page in small pieces and
// would otherwise lay out everything it has after each one (a 100 000-entry
// feed took minutes instead of seconds).
// A page of the user's own keeps the encoding it declares, so its prologue
// declares none.
std::string PagePrologue(const PageOptions& options, bool declareUtf8 = true) {
    return std::string("<!DOCTYPE html>\n") + (declareUtf8 ? "<meta charset=\"utf-8\">\n" : "") +
           "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
           PageContentSecurityPolicy(options) + "\">\n<style>html{display:none}</style>\n";
}

// Shows the page once all of it is there.
const char kPageEpilogue[] = "\n<style>html{display:block}</style>\n";

RenderedPage ErrorPage(const std::string& documentPath, const std::string& reason,
                       const PageOptions& options) {
    RenderedPage page;
    page.error = reason;
    page.html = PagePrologue(options) +
                "<html lang=\"zh-CN\"><head><title>无法显示此文档</title>"
                "<style>body{font-family:\"Noto Sans CJK SC\",\"Noto Color "
                "Emoji\",sans-serif;margin:48px auto;"
                "max-width:640px;color:#1f2933;line-height:1.7}h1{font-size:20px}"
                "code{color:#52606d;word-break:break-all}</style></head><body>"
                "<h1>无法显示此文档</h1><p>" +
                EscapeHtml(reason) + "</p><p><code>" + EscapeHtml(documentPath) +
                "</code></p></body></html>" + kPageEpilogue;
    return page;
}

// The value of pseudo-attribute `name` in an xml-stylesheet instruction's
// text (name="value" or name='value').
std::string PseudoAttribute(const std::string& text, const std::string& name) {
    std::size_t pos = 0;
    while ((pos = text.find(name, pos)) != std::string::npos) {
        const bool startsWord = pos == 0 || std::strchr(" \t\r\n", text[pos - 1]);
        std::size_t i = pos + name.size();
        while (i < text.size() && std::strchr(" \t\r\n", text[i])) ++i;
        if (startsWord && i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && std::strchr(" \t\r\n", text[i])) ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                const std::size_t end = text.find(text[i], i + 1);
                if (end != std::string::npos) return text.substr(i + 1, end - i - 1);
            }
        }
        pos += name.size();
    }
    return {};
}

bool IsXsltType(const std::string& type) {
    return type.empty() || type == "text/xsl" || type == "application/xslt+xml" ||
           type == "text/xml" || type == "application/xml";
}

// The href of the document's first stylesheet instruction of an XSLT type.
std::string StylesheetHref(xmlDocPtr doc) {
    for (xmlNodePtr n = doc->children; n; n = n->next) {
        if (n->type != XML_PI_NODE || !xmlStrEqual(n->name, Xml("xml-stylesheet"))) continue;
        const std::string text = Text(n->content);
        if (!IsXsltType(PseudoAttribute(text, "type"))) continue;
        return PseudoAttribute(text, "href");
    }
    return {};
}

// Pages navigate only when the reader clicks: a refresh instruction or a
// base written by a stylesheet goes.
void RemoveSelfNavigation(xmlNodePtr node) {
    for (xmlNodePtr n = node ? node->children : nullptr; n;) {
        xmlNodePtr next = n->next;
        if (n->type == XML_ELEMENT_NODE) {
            const bool isMeta = xmlStrcasecmp(n->name, Xml("meta")) == 0;
            XmlText equiv(isMeta ? xmlGetProp(n, Xml("http-equiv")) : nullptr);
            if ((isMeta && equiv && xmlStrcasecmp(equiv.get(), Xml("refresh")) == 0) ||
                xmlStrcasecmp(n->name, Xml("base")) == 0) {
                xmlUnlinkNode(n);
                xmlFreeNode(n);
            } else {
                RemoveSelfNavigation(n);
            }
        }
        n = next;
    }
}

// The document as UTF-8 markup, without an XML declaration; `asHtml` writes
// empty elements the way an HTML parser reads them.
std::string Serialized(xmlDocPtr doc, bool asHtml) {
    XmlBuffer buffer(xmlBufferCreate());
    if (!buffer) return {};
    xmlSaveCtxtPtr save =
        xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL | (asHtml ? XML_SAVE_AS_HTML : 0));
    if (!save) return {};
    xmlSaveDoc(save, doc);
    xmlSaveClose(save);
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A document without a stylesheet is not left to the engine, which would
// fetch whatever CSS, imports and pictures it names: an XHTML page is shown
// as the page it is, any other XML as its text, each under the policy every
// page carries.
RenderedPage WithoutStylesheet(xmlDocPtr doc, const std::string& path, const PageOptions& options) {
    RenderedPage page;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    const bool xhtml = root && xmlStrEqual(root->name, Xml("html")) && root->ns &&
                       xmlStrEqual(root->ns->href, Xml("http://www.w3.org/1999/xhtml"));
    page.html = PagePrologue(options);
    if (xhtml) {
        RemoveSelfNavigation(root);
        page.html += Serialized(doc, true);
    } else {
        page.html += "<html lang=\"zh-CN\"><head><title>" + EscapeHtml(FileNameOf(path)) +
                     "</title><style>pre{white-space:pre-wrap;word-break:break-all;"
                     "font-family:monospace}</style></head><body><pre>" +
                     EscapeHtml(Serialized(doc, false)) + "</pre></body></html>";
    }
    page.html += kPageEpilogue;
    return page;
}

// Whether the start of an HTML page names its encoding ("charset" in a meta
// element), where the engine looks for it.
bool DeclaresEncoding(const std::string& bytes) {
    std::string head = bytes.substr(0, 4096);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t at = head.find("<meta"); at != std::string::npos;
         at = head.find("<meta", at + 5)) {
        const std::size_t end = head.find('>', at);
        if (head.substr(at, end == std::string::npos ? std::string::npos : end - at)
                .find("charset") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A page's byte order mark: how long it is, and for UTF-16 which byte of a
// unit comes first.
struct ByteOrderMark {
    std::size_t length = 0;
    bool utf16 = false;
    bool littleEndian = false;
};

ByteOrderMark MarkOf(const std::string& bytes) {
    auto startsWith = [&bytes](const char* mark, std::size_t n) {
        return bytes.compare(0, n, mark, n) == 0;
    };
    if (startsWith("\xEF\xBB\xBF", 3)) return {3, false, false};
    if (startsWith("\xFF\xFE", 2)) return {2, true, true};
    if (startsWith("\xFE\xFF", 2)) return {2, true, false};
    return {};
}

// Markup of ours in the encoding the page's mark announces, so that it is
// read as markup and the page's own bytes after it keep their meaning.
std::string InEncodingOf(const ByteOrderMark& mark, const std::string& ascii) {
    if (!mark.utf16) return ascii;
    std::string wide;
    wide.reserve(ascii.size() * 2);
    for (char c : ascii) {
        wide += mark.littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return wide;
}

std::time_t ModificationTime(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// libxslt's messages of the render running on this thread: the first few
// lines tell the reader why a stylesheet failed; nothing goes to stderr.
thread_local std::string* t_messages = nullptr;

void CollectMessage(void*, const char* format, ...) {
    if (!t_messages || t_messages->size() > 400) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *t_messages += line;
}

class MessageScope {
public:
    MessageScope() : m_previous(t_messages) { t_messages = &m_text; }
    ~MessageScope() { t_messages = m_previous; }
    // The first line that says something, without libxslt's own prefixes.
    std::string Reason() const {
        std::size_t start = 0;
        while (start < m_text.size()) {
            std::size_t end = m_text.find('\n', start);
            if (end == std::string::npos) end = m_text.size();
            const std::string line = m_text.substr(start, end - start);
            if (!line.empty() && line.rfind("runtime error", 0) != 0 &&
                line.rfind("compilation error", 0) != 0 && line != "error") {
                return line;
            }
            start = end + 1;
        }
        return {};
    }

private:
    std::string m_text;
    std::string* m_previous;
};

std::string WithReason(const std::string& what, const MessageScope& messages) {
    const std::string reason = messages.Reason();
    return reason.empty() ? what : what + "（" + reason + "）";
}

}  // namespace

void InitializeRenderer() {
    static std::once_flag once;
    std::call_once(once, [] {
        TransformPolicy::InstallHooks();
        RegisterPageFunctions();
        xsltSetGenericErrorFunc(nullptr, CollectMessage);
    });
}

std::string PageContentSecurityPolicy(const PageOptions& options) {
    return std::string("default-src 'none'; style-src 'unsafe-inline'; img-src ") +
           (options.remoteImages ? "http: https: data:; media-src http: https:" : "data:") +
           "; form-action 'none'; base-uri 'none'";
}

RenderedPage RenderTreeDocument(const std::string& documentPath, const std::string& dataFolder,
                                const PageOptions& options) {
    InitializeRenderer();
    const std::string path = CanonicalPath(documentPath);
    const std::string folder = CanonicalPath(dataFolder);
    if (path.empty()) return ErrorPage(documentPath, "找不到文档", options);

    std::string bytes, error;
    if (!ReadRegularFile(path, kMaxDocumentBytes, bytes, error)) {
        return ErrorPage(documentPath, error, options);
    }
    const std::string documentUri = FileUriOf(path);
    XmlDoc doc = ParseXml(bytes, documentUri, nullptr, error);
    if (!doc) return ErrorPage(documentPath, error, options);
    const std::string href = StylesheetHref(doc.get());
    if (href.empty()) return WithoutStylesheet(doc.get(), path, options);
    bytes.clear();
    bytes.shrink_to_fit();
    const std::string sheetPath = ResolveLocalReference(href, documentUri);
    if (sheetPath.empty()) return ErrorPage(documentPath, "样式表不在数据文件夹中：" + href, options);

    TransformPolicy policy(folder);
    MessageScope messages;
    XmlDoc sheetDoc = policy.LoadStylesheet(sheetPath, nullptr, error);
    if (!sheetDoc) return ErrorPage(documentPath, error + "：" + href, options);
    XsltStylesheet style(xsltParseStylesheetDoc(sheetDoc.get()));
    if (!style) return ErrorPage(documentPath, WithReason("样式表有错误：" + href, messages), options);
    static_cast<void>(sheetDoc.release());  // the stylesheet owns it now

    XsltContext ctxt(xsltNewTransformContext(style.get(), doc.get()));
    XsltSecurity prefs = TransformPolicy::NewSecurityPrefs();
    if (!ctxt || !prefs || xsltSetCtxtSecurityPrefs(prefs.get(), ctxt.get()) != 0) {
        return ErrorPage(documentPath, "内存不足", options);
    }
    PageContext page{SanitizeOptions{options.remoteImages}, ModificationTime(path)};
    ctxt->_private = &page;
    XmlDoc result(xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr,
                                          ctxt.get()));
    if (!result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED) {
        return ErrorPage(documentPath, WithReason("样式表运行出错：" + href, messages), options);
    }
    RemoveSelfNavigation(reinterpret_cast<xmlNodePtr>(result.get()));

    // The page is served as UTF-8 whatever the stylesheet asked for.
    if (style->encoding) xmlFree(style->encoding);
    style->encoding = xmlStrdup(Xml("UTF-8"));
    xmlChar* out = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&out, &length, result.get(), style.get()) != 0) {
        return ErrorPage(documentPath, "内存不足", options);
    }
    XmlText owned(out);
    RenderedPage rendered;
    rendered.styled = true;
    rendered.html = PagePrologue(options);
    if (out) rendered.html.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
    rendered.html += kPageEpilogue;
    return rendered;
}

RenderedPage RenderLocalHtml(const std::string& pagePath, const PageOptions& options) {
    const std::string path = CanonicalPath(pagePath);
    if (path.empty()) return ErrorPage(pagePath, "找不到文件", options);
    std::string bytes, error;
    if (!ReadRegularFile(path, kMaxDocumentBytes, bytes, error)) {
        return ErrorPage(pagePath, error, options);
    }
    const ByteOrderMark mark = MarkOf(bytes);
    const std::string prologue = InEncodingOf(mark, PagePrologue(options, false));
    const std::string epilogue = InEncodingOf(mark, kPageEpilogue);
    RenderedPage page;
    // A page that declares nothing is read as the engine reads a file: one
    // that is valid UTF-8 is UTF-8 (a declaration in the page still wins
    // over a guess, but not over the reply's type, so only then).
    if (mark.length == 0 && std::strlen(bytes.c_str()) == bytes.size() &&
        xmlCheckUTF8(Xml(bytes.c_str())) && !DeclaresEncoding(bytes)) {
        page.contentType = "text/html; charset=utf-8";
    }
    page.html.reserve(bytes.size() + prologue.size() + epilogue.size());
    page.html.append(bytes, 0, mark.length).append(prologue).append(bytes, mark.length);
    page.html += epilogue;
    return page;
}

}  // namespace render
