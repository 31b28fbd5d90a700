#pragma once
// Which locations the browser pane opens on behalf of tree content. A tree
// item or a page shown from a tree document may come from a feed or a remote
// document, so it may ask only for http, https and file locations: a
// javascript: address would run inside whatever page is shown, and other
// schemes (data:, ftp:, ...) are not the tree's business. What the user types
// into the address box is the user's own and is not checked here.

#include <QString>
#include <QUrl>

namespace browser {

// The scheme of `location` as the engine would read it (leading and trailing
// control characters and spaces ignored, tabs and line breaks removed
// anywhere), lower case; empty when the text has no scheme (a plain path or
// a bare host name).
QString SchemeOf(const QString& location);

// http or https.
bool IsWebUrl(const QUrl& url);
// http, https or file.
bool IsTreeSafeUrl(const QUrl& url);

// What the pane opens for a location: an absolute path is a local file, a
// text with a scheme is taken as a URL, anything else is completed the way an
// address box does (a file relative to the working directory, or a web host).
QUrl LocationToUrl(const QString& location);

// A location from a tree item or a tree page may be opened: both its text
// and the URL it turns into have no scheme but http, https or file.
bool IsTreeSafeLocation(const QString& location);

}  // namespace browser
