/*
 * Registers the custom scheme, tells from a URL whether a local file is shown through it, and
 * converts between the file's URL and the page's. The checks look at the URL alone and never open
 * the file. Both conversions carry the query and fragment over along with the path.
 */
#include "browser/TreePageScheme.h"

#include <QWebEngineUrlScheme>

#include "render/TreePage.h"

namespace browser {

void RegisterTreePageScheme() {
    QWebEngineUrlScheme scheme(kTreePageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local: web pages can neither link to nor embed our pages. Not secure:
    // a secure page would have its http pictures upgraded or blocked.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::ViewSourceAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    render::InitializeRenderer();
}

bool IsTreeDocumentFile(const QUrl& url) {
    return url.isLocalFile() && url.path().endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive);
}

bool IsLocalHtmlFile(const QUrl& url) {
    if (!url.isLocalFile()) return false;
    const QString path = url.path();
    for (const char* suffix : {".html", ".htm", ".xhtml"}) {
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
    }
    return false;
}

bool IsOwnPageFile(const QUrl& url) { return IsTreeDocumentFile(url) || IsLocalHtmlFile(url); }

bool IsTreePageUrl(const QUrl& url) {
    return url.scheme().compare(QLatin1String(kTreePageScheme), Qt::CaseInsensitive) == 0;
}

QUrl TreePageUrlOf(const QUrl& fileUrl) {
    QUrl page;
    page.setScheme(QLatin1String(kTreePageScheme));
    // Read decoded and set as decoded, so special characters in a file name survive: a%23b.xml is
    // read as a#b.xml, and the # stays in the path instead of starting a fragment.
    page.setPath(fileUrl.path(QUrl::FullyDecoded), QUrl::DecodedMode);
    page.setQuery(fileUrl.query());
    page.setFragment(fileUrl.fragment());
    return page;
}

QUrl DocumentUrlOf(const QUrl& url) {
    if (!IsTreePageUrl(url)) return url;
    // fromLocalFile expects a plain path, not a percent-encoded one, and would take a ? or # as
    // part of the name, so query and fragment are set separately.
    QUrl file = QUrl::fromLocalFile(url.path(QUrl::FullyDecoded));
    file.setQuery(url.query());
    file.setFragment(url.fragment());
    return file;
}

}  // namespace browser
