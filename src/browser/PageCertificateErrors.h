#pragma once
// A page's certificate errors: instead of the engine's bare error code, a
// page of ours that names the problem and the host, with 返回 and, where the
// engine lets the error be passed, 继续前往（不安全） for that host for this
// run. The page's two links lead to a host that cannot exist (.invalid) and
// carry a token made for this one error; the browser page hands every
// navigation to TakeOwnLink first, which acts on ours and drops them, so no
// script bridge is open and a web page cannot press them for the user.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QWebEngineCertificateError;
class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace browser {

// What went wrong with a certificate, as the page names it.
enum class CertificateProblem { Expired, NotYetValid, UnknownIssuer, WrongHost, Revoked, Other };

// Every problem of the certificate, the gravest first. The engine reports
// one error, and for a certificate of an unknown issuer that is all it
// reports, so its dates and names are read from the certificate itself.
QList<CertificateProblem> ProblemsOf(const QWebEngineCertificateError& error);
QString ProblemText(CertificateProblem problem);

class PageCertificateErrors : public QObject {
    Q_OBJECT

public:
    explicit PageCertificateErrors(QWebEnginePage* page);

    // True (and the link acted on) when `url` is one of our page's links.
    bool TakeOwnLink(const QUrl& url);

    // The address whose certificate failed while our page stands for it;
    // empty otherwise.
    QUrl ErrorPageUrl() const { return m_shown ? m_failedUrl : QUrl(); }
    // The shown page is not secure: our error page, or a page of a host
    // whose certificate error the user passed.
    bool Insecure() const { return m_insecure; }
    // The gravest problem of the error shown.
    CertificateProblem ShownProblem() const {
        return m_problems.isEmpty() ? CertificateProblem::Other : m_problems.first();
    }

signals:
    void insecureChanged(bool insecure);
    // Our page for a certificate error has been shown.
    void errorPageShown(const QUrl& url);

private:
    void OnCertificateError(const QWebEngineCertificateError& error);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void ShowErrorPage();
    void GoBackFromError();
    void UpdateInsecure();

    QWebEnginePage* m_page;
    QUrl m_failedUrl;
    QList<CertificateProblem> m_problems;
    bool m_overridable = false;
    // The one-time token of the page now shown.
    QString m_token;
    bool m_shown = false;
    bool m_insecure = false;
};

}  // namespace browser
