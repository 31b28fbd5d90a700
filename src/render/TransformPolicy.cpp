/*
 * Decides which files libxslt may read, through one process-wide loader and one set of security
 * checks. Both ask the policy current on the calling thread and refuse when there is none.
 * Constructing a TransformPolicy makes it current until it is destroyed. The main stylesheet and
 * its imports both pass through LoadStylesheet, which records each file it accepts; document() may
 * then read just those recorded files.
 */
#include "render/TransformPolicy.h"

#include <libxml/uri.h>
#include <libxslt/documents.h>

#include <utility>

#include "render/SafeFiles.h"

namespace render {

namespace {

thread_local TransformPolicy* t_current = nullptr;

// libxslt takes ownership of the returned tree, hence release(); null tells it that the load
// failed. The error text is dropped here.
xmlDocPtr LoadUnderPolicy(const xmlChar* uri, xmlDictPtr dict, int /*options*/, void* /*ctxt*/,
                          xsltLoadType type) {
    TransformPolicy* policy = TransformPolicy::Current();
    if (!policy || !uri) return nullptr;
    const std::string path = CanonicalPath(PathFromUri(Text(uri)));
    if (type == XSLT_LOAD_STYLESHEET) {
        std::string error;
        return policy->LoadStylesheet(Text(uri), dict, error).release();
    }
    // document(): only a stylesheet of this page (document('') and lookup
    // tables kept in the stylesheet itself).
    if (!policy->MayReadDocument(path)) return nullptr;
    std::string bytes, error;
    if (!ReadRegularFile(path, kMaxStylesheetBytes, bytes, error)) return nullptr;
    return ParseXml(bytes, FileUriOf(path), nullptr, error).release();
}

// Returns 1 to allow and 0 to refuse. An import is asked about before LoadStylesheet has recorded
// it, so this tests the folder and not the recorded set; LoadUnderPolicy applies the narrower rule
// for document().
int CheckRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    TransformPolicy* policy = TransformPolicy::Current();
    if (!policy || !value) return 0;
    const std::string path = CanonicalPath(PathFromUri(value));
    return policy->MayReadStylesheet(path) ? 1 : 0;
}

// libxslt allows an operation that has no check set, so all five kinds are given one.
void SetRules(xsltSecurityPrefsPtr prefs) {
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, CheckRead);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
}

// An xsl:import or xsl:include href written as a plain file name ("部件
// 一.xsl") is no valid URI reference to libxslt; it gets escaped the way the
// document's own stylesheet reference is.
void EscapeImportReferences(xmlNodePtr node) {
    static const xmlChar* kXslt = Xml("http://www.w3.org/1999/XSL/Transform");
    // Direct children of the root are enough, since XSLT allows import and include only at the top
    // level.
    for (xmlNodePtr n = node ? node->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (n->ns && xmlStrEqual(n->ns->href, kXslt) &&
            (xmlStrEqual(n->name, Xml("import")) || xmlStrEqual(n->name, Xml("include")))) {
            XmlText href(xmlGetNoNsProp(n, Xml("href")));
            if (href) {
                // "%" is among the kept characters, so "a%20b.xsl" stays as it is while "a b.xsl"
                // becomes "a%20b.xsl".
                XmlText escaped(xmlURIEscapeStr(href.get(), Xml(":/?#[]@!$&'()*+,;=%")));
                if (escaped) xmlSetProp(n, Xml("href"), escaped.get());
            }
        }
    }
}

}  // namespace

// The previous policy is saved before this one replaces it, so scopes can nest. They must end in
// reverse order, on the thread that made them.
TransformPolicy::TransformPolicy(std::string dataFolder)
    : m_dataFolder(std::move(dataFolder)), m_previous(t_current) {
    t_current = this;
}

TransformPolicy::~TransformPolicy() { t_current = m_previous; }

TransformPolicy* TransformPolicy::Current() { return t_current; }

void TransformPolicy::InstallHooks() {
    xsltInit();
    xsltSetLoaderFunc(LoadUnderPolicy);
    // Imports are checked against the default preferences, not the
    // transformation's; the default never gets freed.
    xsltSecurityPrefsPtr defaults = xsltNewSecurityPrefs();
    SetRules(defaults);
    xsltSetDefaultSecurityPrefs(defaults);
}

// The context only borrows these preferences; the caller has to keep the handle until the
// transformation is over.
XsltSecurity TransformPolicy::NewSecurityPrefs() {
    XsltSecurity prefs(xsltNewSecurityPrefs());
    if (prefs) SetRules(prefs.get());
    return prefs;
}

// Needs a canonical path: the prefix test would accept "/data/../x" for the folder "/data". An
// empty path is refused.
bool TransformPolicy::MayReadStylesheet(const std::string& canonicalPath) const {
    return IsInsideFolder(canonicalPath, m_dataFolder);
}

bool TransformPolicy::MayReadDocument(const std::string& canonicalPath) const {
    return m_loadedStylesheets.count(canonicalPath) > 0;
}

// The path is resolved before it is judged, so a link in the folder that leads outside is refused
// by its target.
XmlDoc TransformPolicy::LoadStylesheet(const std::string& uri, xmlDictPtr dict,
                                       std::string& error) {
    const std::string path = CanonicalPath(PathFromUri(uri));
    if (path.empty()) {
        error = "找不到样式表";
        return nullptr;
    }
    if (!MayReadStylesheet(path)) {
        error = "样式表不在数据文件夹中";
        return nullptr;
    }
    std::string bytes;
    if (!ReadRegularFile(path, kMaxStylesheetBytes, bytes, error)) return nullptr;
    XmlDoc doc = ParseXml(bytes, FileUriOf(path), dict, error);
    if (!doc) return nullptr;
    // Must happen before libxslt compiles the tree, because that is when it follows the
    // references.
    EscapeImportReferences(xmlDocGetRootElement(doc.get()));
    // Reached only after a successful parse, so a file that failed to load stays closed to
    // document().
    m_loadedStylesheets.insert(path);
    return doc;
}

}  // namespace render
