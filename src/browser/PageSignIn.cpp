/*
 * Words each server or proxy login request as a question and passes it to Answer, which fills in
 * the authenticator. Answer tries the profile's SessionMemory first, then the dialog, and stores
 * what the user typed for later requests. The set of keys answered in the current load decides
 * whether a stored sign-in may be used: a key met twice means that it did not work.
 */
#include "browser/PageSignIn.h"

#include <QAuthenticator>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser/SessionMemory.h"
#include "ui/ModalUi.h"

namespace browser {

PageSignIn::PageSignIn(QWebEnginePage* page, ui::IModalUi& modalUi)
    : QObject(page), m_page(page), m_modalUi(modalUi) {
    connect(page, &QWebEnginePage::authenticationRequired, this,
            &PageSignIn::OnAuthenticationRequired);
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            &PageSignIn::OnProxyAuthenticationRequired);
    // Any status but started ends a load, so the set is emptied then and the next load may use
    // stored sign-ins again.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) m_answeredThisLoad.clear();
    });
}

void PageSignIn::OnAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator) {
    const QString realm = authenticator->realm();
    const QString prompt = realm.isEmpty()
                               ? QStringLiteral("%1 要求登录。").arg(url.host())
                               : QStringLiteral("%1 要求登录，它说：“%2”。").arg(url.host(), realm);
    Answer(url, prompt, authenticator);
}

void PageSignIn::OnProxyAuthenticationRequired(const QUrl&, QAuthenticator* authenticator,
                                               const QString& proxyHost) {
    // The made-up scheme keeps a proxy's sign-in apart from that of a web server on the same host,
    // both in the set and in SessionMemory.
    QUrl proxy;
    proxy.setScheme(QStringLiteral("proxy"));
    proxy.setHost(proxyHost);
    Answer(proxy, QStringLiteral("代理服务器 %1 要求登录。").arg(proxyHost), authenticator);
}

void PageSignIn::Answer(const QUrl& server, const QString& prompt, QAuthenticator* authenticator) {
    SessionMemory& memory = SessionMemory::Of(m_page->profile());
    const QString realm = authenticator->realm();
    // port() gives -1 where the URL names none, so host Example.com over https with realm Staff
    // yields example.com:-1, https and Staff, parted by newlines.
    const QString key = server.host().toLower() + u':' + QString::number(server.port()) + u'\n' +
                        server.scheme() + u'\n' + realm;
    const bool askedAgain = m_answeredThisLoad.contains(key);
    m_answeredThisLoad.insert(key);

    std::optional<ui::Credentials> known = memory.SignInFor(server, realm);
    if (known && !askedAgain) {
        authenticator->setUser(known->user);
        authenticator->setPassword(known->password);
        return;
    }
    // Asked again: the answer given was refused.
    if (known) memory.ForgetSignIn(server, realm);

    ui::Credentials credentials;
    if (known) credentials.user = known->user;
    QWidget* owner = nullptr;
    if (QWebEngineView* view = QWebEngineView::forPage(m_page)) owner = view->window();
    if (!m_modalUi.GetCredentials(owner, QStringLiteral("登录"), prompt, credentials)) {
        // Left untouched, the authenticator cancels: the engine then shows
        // what the server sent with its refusal.
        *authenticator = QAuthenticator();
        return;
    }
    authenticator->setUser(credentials.user);
    authenticator->setPassword(credentials.password);
    // Stored before the server has judged it: if it is refused, the next request in this load
    // finds its key in the set and forgets it.
    memory.RememberSignIn(server, realm, credentials);
}

}  // namespace browser
