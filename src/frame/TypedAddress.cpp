/*
 * Turns typed text into a URL by trying readings in a fixed order: absolute path, scheme, file in
 * the working directory, host, and last a search. InterpretTypedAddress trims the text and asks
 * AsHostAddress, whose empty URL means "not a host", before it falls back to SearchUrlFor.
 * RememberedAddress takes the resulting URL afterwards to decide what may be kept.
 */
#include "frame/TypedAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

namespace frame {

namespace {

// Schemes that are written without "//" after the colon.
bool IsOpaqueScheme(const QString& scheme) {
    static const QStringList schemes = {QStringLiteral("about"),  QStringLiteral("data"),
                                        QStringLiteral("file"),   QStringLiteral("javascript"),
                                        QStringLiteral("mailto"), QStringLiteral("view-source")};
    return schemes.contains(scheme.toLower());
}

bool HasSpaceInside(const QString& text) {
    for (QChar c : text) {
        if (c.isSpace()) return true;
    }
    return false;
}

bool IsBlankAroundAddress(QChar c) {
    return c.isSpace() || c == u'\u200B' || c == u'\u2060' || c == u'\uFEFF';
}

// "host", "host:port", "host/path": the host, or empty when the text does not
// read as one (a plain word is not a host).
QUrl AsHostAddress(const QString& text) {
    static const QRegularExpression hostPart(QStringLiteral("^([^/?#]+)(.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = hostPart.match(text);
    if (!m.hasMatch()) return {};
    QString hostAndPort = m.captured(1);
    if (hostAndPort.contains(u'@')) return {};  // "user@host" is for a mail program
    bool hasPort = false;
    QString host = hostAndPort;
    static const QRegularExpression port(QStringLiteral("^(.*):(\\d{1,5})$"));
    if (const QRegularExpressionMatch pm = port.match(hostAndPort); pm.hasMatch()) {
        host = pm.captured(1);
        hasPort = true;
    }
    if (host.isEmpty()) return {};
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    const QString bare = bracketed ? host.mid(1, host.size() - 2) : host;
    QHostAddress ip;
    // IPv6 counts only in brackets, as its own colons could be taken for a port's.
    const bool isIp =
        ip.setAddress(bare) && (bracketed || ip.protocol() == QHostAddress::IPv4Protocol);
    const bool isLocalhost = bare.compare(u"localhost", Qt::CaseInsensitive) == 0;
    const bool dotted = bare.contains(u'.') && !bare.startsWith(u'.') && !bare.endsWith(u'.');
    if (!isIp && !isLocalhost && !dotted && !hasPort) return {};

    const QString scheme = (isIp || isLocalhost) ? QStringLiteral("http") : QStringLiteral("https");
    QUrl url(scheme + QStringLiteral("://") + text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
    return url;
}

}  // namespace

QString TrimTypedAddress(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankAroundAddress(text[begin])) ++begin;
    while (end > begin && IsBlankAroundAddress(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

QString RememberedAddress(const QString& typed, const QUrl& interpreted) {
    const QString text = TrimTypedAddress(typed);
    if (interpreted.userInfo().isEmpty()) return text;
    return interpreted.adjusted(QUrl::RemoveUserInfo).toString();
}

QUrl SearchUrlFor(const QString& words, const QString& searchUrl) {
    // Encoded before it is inserted, so that "&" or "#" in the words cannot end the query: "C# &
    // C" gives "C%23%20%26%20C".
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(words));
    QString target = searchUrl.isEmpty() ? QString::fromLatin1(kDefaultSearchUrl) : searchUrl;
    if (target.contains(QStringLiteral("%s"))) {
        target.replace(QStringLiteral("%s"), encoded);
    } else {
        target += encoded;
    }
    return QUrl(target, QUrl::TolerantMode);
}

QUrl InterpretTypedAddress(const QString& typed, const QString& searchUrl,
                           const QString& workingDirectory) {
    const QString text = TrimTypedAddress(typed);
    if (text.isEmpty()) return {};
    // Tested before the check for spaces, so a path such as "/home/my file.html" still opens.
    if (text.startsWith(u'/')) return QUrl::fromLocalFile(text);

    static const QRegularExpression withScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    if (!HasSpaceInside(text)) {
        if (const QRegularExpressionMatch m = withScheme.match(text); m.hasMatch()) {
            const QString rest = m.captured(2);
            // The pattern also matches a host with a port: "example.com:8080/a" yields the scheme
            // "example.com" and the rest "8080/a". Without "//" or a listed scheme it falls
            // through to the host reading.
            if (rest.startsWith(QStringLiteral("//")) || IsOpaqueScheme(m.captured(1))) {
                return QUrl(text, QUrl::TolerantMode);
            }
        }
        if (!workingDirectory.isEmpty()) {
            const QFileInfo file(QDir(workingDirectory), text);
            if (file.isFile()) return QUrl::fromLocalFile(file.absoluteFilePath());
        }
        if (QUrl host = AsHostAddress(text); !host.isEmpty()) return host;
    }
    return SearchUrlFor(text, searchUrl);
}

}  // namespace frame
