#pragma once
// Tree documents are shown through a URL scheme of our own: the page for
// file:///dir/doc.xml is served at kTreePageScheme:///dir/doc.xml, made by
// our renderer instead of the engine's XSLT, so the engine never needs to
// read local files for it. Local HTML pages are served the same way, so that
// every local page carries the same content policy. Everything the user sees
// (the address box, the caption's source, NavigateTo's comparison) keeps the
// document's file URL; these functions map between the two.

#include <QString>
#include <QUrl>

namespace browser {

inline constexpr char kTreePageScheme[] = "vantiro-tree";

// Registers the scheme with the engine and prepares the renderer; before
// the QApplication is made.
void RegisterTreePageScheme();

// A local file shown as a tree page rather than by the engine: an XML file.
bool IsTreeDocumentFile(const QUrl& url);
// A local HTML page, shown through the same scheme under the same policy:
// the engine would otherwise show it with nothing to hold back what it
// fetches.
bool IsLocalHtmlFile(const QUrl& url);
// Either of them: a local file the pane shows as a page of our scheme.
bool IsOwnPageFile(const QUrl& url);

bool IsTreePageUrl(const QUrl& url);

// The page URL for a tree document's file URL, and back. DocumentUrlOf gives
// any other URL unchanged.
QUrl TreePageUrlOf(const QUrl& fileUrl);
QUrl DocumentUrlOf(const QUrl& url);

}  // namespace browser
