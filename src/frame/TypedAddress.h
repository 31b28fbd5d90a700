#pragma once
// How the address box reads what the user typed: an address is opened, any
// other text is searched for. Kept free of widgets so the rules can be
// checked on their own.

#include <QString>
#include <QUrl>

namespace frame {

// The search used when the setting is absent; "%s" stands for the words.
inline constexpr const char* kDefaultSearchUrl = "https://www.baidu.com/s?wd=%s";

// `text` without the white space around it: every Unicode space (the
// ideographic space U+3000 a Chinese input method types, no-break and the
// typographic spaces), and the invisible zero-width space, word joiner and
// byte order mark an input method or a copied text can leave. Spaces inside
// stay.
QString TrimTypedAddress(const QString& text);

// What the browser opens for `typed`, trimmed first:
// - nothing (an empty URL) for the empty text;
// - an absolute path, or a relative path naming a file in `workingDirectory`,
//   is that local file;
// - a text with a scheme ("https://...", "about:blank", "file:...") is taken
//   as written;
// - a host with a dot or a port, or "localhost", gets a scheme: https, or
//   http for "localhost" and IP addresses, which rarely have certificates;
// - anything else (words, any white space inside, no dot) is searched for
//   with `searchUrl`, whose "%s" takes the words, percent-encoded (appended
//   when it has no "%s").
QUrl InterpretTypedAddress(const QString& typed, const QString& searchUrl,
                           const QString& workingDirectory);

// What the address box shows and the typed-address history keeps for
// `typed`, which opened `interpreted`: the text as typed, but an address
// with a user name or password loses them (the browser signs in with them;
// nothing keeps them).
QString RememberedAddress(const QString& typed, const QUrl& interpreted);

// The search URL for `words`.
QUrl SearchUrlFor(const QString& words, const QString& searchUrl);

}  // namespace frame
