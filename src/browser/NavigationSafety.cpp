/*
 * Decides what a location means and whether tree content may open it. SchemeOf reads the scheme
 * from text cleaned the way the engine cleans it, LocationToUrl turns the text into a URL, and
 * IsTreeSafeLocation tests the results of both.
 */
#include "browser/NavigationSafety.h"

#include <QDir>

namespace browser {

namespace {

// Chromium strips C0 controls and spaces around a URL and drops tabs and line
// breaks inside it before it parses the scheme; "java\tscript:" is javascript:.
QString NormaliseLikeTheEngine(const QString& location) {
    QString s;
    s.reserve(location.size());
    for (QChar c : location) {
        if (c == u'\t' || c == u'\n' || c == u'\r') continue;
        s.append(c);
    }
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 0x20) ++begin;
    while (end > begin && s[end - 1].unicode() <= 0x20) --end;
    return s.mid(begin, end - begin);
}

bool IsSchemeStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsSchemeChar(QChar c) {
    return IsSchemeStart(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

}  // namespace

QString SchemeOf(const QString& location) {
    const QString s = NormaliseLikeTheEngine(location);
    if (s.isEmpty() || !IsSchemeStart(s[0])) return {};
    // The first colon ends the scheme, and a character not allowed in one means there is none:
    // "a/b:c" has no scheme, while "host:80" has the scheme "host" and is refused for tree
    // content.
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] == u':') return s.left(i).toLower();
        if (!IsSchemeChar(s[i])) return {};
    }
    return {};
}

bool IsWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

bool IsTreeSafeUrl(const QUrl& url) {
    return IsWebUrl(url) || url.scheme().compare(u"file", Qt::CaseInsensitive) == 0;
}

QUrl LocationToUrl(const QString& location) {
    const QString trimmed = location.trimmed();
    if (trimmed.isEmpty()) return {};
    // Taken as a plain path, so "#", "?" and "%" in a file name stay part of the name.
    if (trimmed.startsWith(u'/')) return QUrl::fromLocalFile(trimmed);
    const QString scheme = SchemeOf(trimmed);
    if (scheme == u"http" || scheme == u"https" || scheme == u"file") {
        return QUrl(trimmed, QUrl::TolerantMode);
    }
    return QUrl::fromUserInput(trimmed, QDir::currentPath(), QUrl::DefaultResolution);
}

bool IsTreeSafeLocation(const QString& location) {
    const QString scheme = SchemeOf(location);
    if (!scheme.isEmpty() && scheme != u"http" && scheme != u"https" && scheme != u"file") {
        return false;
    }
    // Text without a scheme passes the first test, so the URL it is completed to is tested as
    // well.
    const QUrl url = LocationToUrl(location);
    return url.isValid() && IsTreeSafeUrl(url);
}

}  // namespace browser
