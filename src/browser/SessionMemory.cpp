/*
 * Keeps sign-ins in a hash on an object parented to the web profile, so that pages sharing the
 * profile find the same one. Storing, looking up and forgetting all build their key with
 * ServerKey, so they agree on what counts as the same server.
 */
#include "browser/SessionMemory.h"

#include <QWebEngineProfile>

namespace browser {

SessionMemory& SessionMemory::Of(QWebEngineProfile* profile) {
    auto* memory = profile->findChild<SessionMemory*>(QString(), Qt::FindDirectChildrenOnly);
    if (!memory) memory = new SessionMemory(profile);
    return *memory;
}

// A missing port becomes 443 for https and 80 for any other scheme, so https on Example.com and on
// example.com:443 share one key per realm.
QString SessionMemory::ServerKey(const QUrl& url, const QString& realm) {
    // The realm is the server's text; a newline cannot be in a header value.
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + u':' +
           QString::number(url.port(url.scheme() == u"https" ? 443 : 80)) + u'\n' + realm;
}

void SessionMemory::RememberSignIn(const QUrl& url, const QString& realm,
                                   const ui::Credentials& credentials) {
    m_signIns.insert(ServerKey(url, realm), credentials);
}

std::optional<ui::Credentials> SessionMemory::SignInFor(const QUrl& url,
                                                        const QString& realm) const {
    if (auto it = m_signIns.constFind(ServerKey(url, realm)); it != m_signIns.cend()) return *it;
    if (auto it = m_signIns.constFind(ServerKey(url, QString())); it != m_signIns.cend()) {
        return *it;
    }
    return std::nullopt;
}

void SessionMemory::ForgetSignIn(const QUrl& url, const QString& realm) {
    m_signIns.remove(ServerKey(url, realm));
    // Left in place, the entry for the whole server would be found by the next SignInFor and the
    // refused answer given again.
    m_signIns.remove(ServerKey(url, QString()));
}

QUrl WithoutCredentials(const QUrl& url, ui::Credentials* credentials) {
    if (credentials) {
        // Decoded to plain text: p%40ss in the URL becomes p@ss.
        credentials->user = url.userName(QUrl::FullyDecoded);
        credentials->password = url.password(QUrl::FullyDecoded);
    }
    QUrl bare = url;
    bare.setUserInfo(QString());
    return bare;
}

}  // namespace browser
