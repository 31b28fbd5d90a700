#pragma once
// Tree documents are shown through a URL scheme of our own: the page for
// file:///dir/doc.xml is served at kTreePageScheme:///dir/doc.xml, made by
// our renderer instead of the engine's XSLT, so the engine never needs to
// read local files for it. Everything the user sees (the address box, the
// caption's source, NavigateTo's comparison) keeps the document's file URL;
// these functions map between the two.

#include <QString>
#include <QUrl>

namespace browser {

inline constexpr char kTreePageScheme[] = "vantiro-tree";

// Registers the scheme with the engine and prepares the renderer; before
// the QApplication is made.
void RegisterTreePageScheme();

// A local file shown as a tree page rather than by the engine: an XML file.
bool IsTreeDocumentFile(const QUrl& url);

bool IsTreePageUrl(const QUrl& url);

// The page URL for a tree document's file URL, and back. DocumentUrlOf gives
// any other URL unchanged.
QUrl TreePageUrlOf(const QUrl& fileUrl);
QUrl DocumentUrlOf(const QUrl& url);

}  // namespace browser
