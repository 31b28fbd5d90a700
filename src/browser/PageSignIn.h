#pragma once
// Answers a page's sign-in questions (a server's or a proxy's
// authentication): from what the user gave earlier in this run, else through
// a dialog. A server that asks again for the same realm during one load has
// refused the answer, so the user is asked then instead of the engine
// retrying it; a cancelled dialog lets the server's own page (its 401 body)
// show.

#include <QObject>
#include <QSet>
#include <QUrl>

class QAuthenticator;
class QWebEnginePage;

namespace ui {
class IModalUi;
}

namespace browser {

class PageSignIn : public QObject {
    Q_OBJECT

public:
    PageSignIn(QWebEnginePage* page, ui::IModalUi& modalUi);

private:
    void OnAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator);
    void OnProxyAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator,
                                       const QString& proxyHost);
    void Answer(const QUrl& server, const QString& prompt, QAuthenticator* authenticator);

    QWebEnginePage* m_page;
    ui::IModalUi& m_modalUi;
    // Servers and realms answered during the current load.
    QSet<QString> m_answeredThisLoad;
};

}  // namespace browser
