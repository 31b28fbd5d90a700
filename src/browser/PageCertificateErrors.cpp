/*
 * Refuses a page whose certificate fails, puts an explanatory HTML page in its place and acts on
 * the two links of that page. A refusal stores the address, the problems and whether they may be
 * passed; the failed load for that same address then brings up the page under a fresh token.
 * Clicks come back through TakeOwnLink, which either steps back in the history or notes the host
 * in the profile's SessionMemory and loads the address again. That second load meets the same
 * certificate error, finds the host allowed and accepts it. The insecure state is worked out again
 * from these two sources whenever the address changes or the error page appears.
 */
#include "browser/PageCertificateErrors.h"

#include <QDateTime>
#include <QSslCertificate>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include "browser/SessionMemory.h"

namespace browser {

namespace {

// Reserved never to resolve: should a link of our page ever reach the
// network, it goes nowhere.
const char* const kActionHost = "certificate-error.vantiro.invalid";

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// The certificate is made out to `host`: one of its DNS names (a "*." name
// stands for one label) or IP addresses.
bool CertificateNamesHost(const QSslCertificate& certificate, const QString& host) {
    const QString wanted = host.toLower();
    const auto names = certificate.subjectAlternativeNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString name = it.value().toLower();
        if (it.key() == QSsl::IpAddressEntry && name == wanted) return true;
        if (it.key() != QSsl::DnsEntry) continue;
        if (name == wanted) return true;
        if (name.startsWith(QStringLiteral("*.")) && wanted.endsWith(name.mid(1)) &&
            !wanted.left(wanted.size() - name.size() + 1).contains(u'.')) {
            return true;
        }
    }
    // Without alternative names, the engine's own verdict stands.
    return names.isEmpty();
}

QString ErrorPageHtml(const QUrl& url, const QList<CertificateProblem>& problems, bool overridable,
                      const QString& token) {
    auto link = [&token](const char* action) {
        QUrl target;
        target.setScheme(QStringLiteral("https"));
        target.setHost(QString::fromLatin1(kActionHost));
        target.setPath(QStringLiteral("/") + QString::fromLatin1(action));
        target.setQuery(QStringLiteral("token=") + token);
        // Escaped because the result is placed inside a double-quoted href attribute.
        return Escaped(target.toString(QUrl::FullyEncoded));
    };
    QString html =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>不安全的连接</title>"
            "<style>body{font-family:sans-serif;margin:3em;color:#222}"
            "h1{color:#b00;font-size:1.4em}a.button{display:inline-block;padding:.4em 1.2em;"
            "margin-right:1em;border:1px solid #888;border-radius:3px;text-decoration:none;"
            "color:#222;background:#eee}a#proceed{color:#b00}</style></head><body>"
            "<h1>此网站的安全证书有问题</h1>"
            "<p id=\"host\">网站：%1</p><ul id=\"problems\">")
            .arg(Escaped(url.host()));
    for (CertificateProblem problem : problems) {
        html += QStringLiteral("<li>%1</li>").arg(Escaped(ProblemText(problem)));
    }
    html += QStringLiteral("</ul><p>有人可能在冒充此网站，以窃取您的信息。</p><p>");
    html +=
        QStringLiteral("<a class=\"button\" id=\"back\" href=\"%1\">返回</a>").arg(link("back"));
    // TakeOwnLink tests the same flag again, so leaving out the link is not the sole guard.
    if (overridable) {
        html +=
            QStringLiteral("<a class=\"button\" id=\"proceed\" href=\"%1\">继续前往（不安全）</a>")
                .arg(link("proceed"));
    }
    html += QStringLiteral("</p></body></html>");
    return html;
}

}  // namespace

// The order of the add() calls is the ranking: ShownProblem() takes the first entry, so moving a
// block changes which problem is named. The certificate's own fields and the engine's error type
// can both point to one problem; add() drops the repeat.
QList<CertificateProblem> ProblemsOf(const QWebEngineCertificateError& error) {
    using Error = QWebEngineCertificateError;
    QList<CertificateProblem> problems;
    auto add = [&problems](CertificateProblem p) {
        if (!problems.contains(p)) problems.append(p);
    };
    const Error::Type type = error.type();
    if (type == Error::CertificateRevoked) add(CertificateProblem::Revoked);

    const QList<QSslCertificate> chain = error.certificateChain();
    const QString host = error.url().host();
    if (!chain.isEmpty()) {
        const QSslCertificate& leaf = chain.first();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (leaf.effectiveDate().isValid() && leaf.effectiveDate() > now) {
            add(CertificateProblem::NotYetValid);
        } else if (leaf.expiryDate().isValid() && leaf.expiryDate() < now) {
            add(CertificateProblem::Expired);
        }
        if (!CertificateNamesHost(leaf, host)) add(CertificateProblem::WrongHost);
    }
    // The engine's date error doesn't say which end of the validity period was missed. Without a
    // start date in the future, for example when the chain is empty, it counts as expired.
    if (type == Error::CertificateDateInvalid &&
        !problems.contains(CertificateProblem::NotYetValid)) {
        add(CertificateProblem::Expired);
    }
    if (type == Error::CertificateCommonNameInvalid || type == Error::CertificateNonUniqueName) {
        add(CertificateProblem::WrongHost);
    }
    if (type == Error::CertificateAuthorityInvalid ||
        (!chain.isEmpty() && chain.last().isSelfSigned())) {
        add(CertificateProblem::UnknownIssuer);
    }
    // Keeps the list from being empty, so the page has at least one line to show.
    if (problems.isEmpty()) add(CertificateProblem::Other);
    return problems;
}

QString ProblemText(CertificateProblem problem) {
    switch (problem) {
        case CertificateProblem::Expired:
            return QStringLiteral("证书已过期");
        case CertificateProblem::NotYetValid:
            return QStringLiteral("证书尚未生效");
        case CertificateProblem::UnknownIssuer:
            return QStringLiteral("证书是自签名的，或颁发者未知");
        case CertificateProblem::WrongHost:
            return QStringLiteral("证书与网站的主机名不符");
        case CertificateProblem::Revoked:
            return QStringLiteral("证书已被吊销");
        // Leaves the switch for the general text below; with no default label, compilers can warn
        // when a new enumerator is not handled.
        case CertificateProblem::Other:
            break;
    }
    return QStringLiteral("证书无效");
}

PageCertificateErrors::PageCertificateErrors(QWebEnginePage* page) : QObject(page), m_page(page) {
    connect(page, &QWebEnginePage::certificateError, this,
            &PageCertificateErrors::OnCertificateError);
    connect(page, &QWebEnginePage::loadingChanged, this, &PageCertificateErrors::OnLoadingChanged);
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        // Our page is a data: document; anything else is another page.
        if (url.scheme() != u"data") {
            m_shown = false;
            m_token.clear();
        }
        UpdateInsecure();
    });
}

void PageCertificateErrors::OnCertificateError(const QWebEngineCertificateError& error) {
    // Accepting and rejecting are non-const, so they are called on a copy, which shares the
    // pending decision with the original.
    QWebEngineCertificateError answer = error;
    const QUrl url = error.url();
    if (error.isOverridable() &&
        SessionMemory::Of(m_page->profile()).CertificateErrorsAllowed(url.host())) {
        answer.acceptCertificate();
        return;
    }
    answer.rejectCertificate();
    // Our page stands in only for the page itself: the error is kept until
    // the load fails for it (a picture or a frame that fails does not).
    m_failedUrl = url;
    m_problems = ProblemsOf(error);
    m_overridable = error.isOverridable();
}

void PageCertificateErrors::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
        info.errorDomain() != QWebEngineLoadingInfo::CertificateErrorDomain ||
        info.url() != m_failedUrl) {
        return;
    }
    // After the engine has finished with the refused navigation.
    QTimer::singleShot(0, this, &PageCertificateErrors::ShowErrorPage);
}

void PageCertificateErrors::ShowErrorPage() {
    // A new token for each showing makes the links of an earlier error page go stale.
    m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_page->setHtml(ErrorPageHtml(m_failedUrl, m_problems, m_overridable, m_token));
    // Set before the signals go out, so that a listener asking ErrorPageUrl() gets the failed
    // address.
    m_shown = true;
    UpdateInsecure();
    emit errorPageShown(m_failedUrl);
}

bool PageCertificateErrors::TakeOwnLink(const QUrl& url) {
    if (url.host() != QLatin1String(kActionHost)) return false;
    // Ours in form; acted on only with the token of the page now shown.
    const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("token"));
    // A stale or foreign token still returns true: the link is swallowed without effect and the
    // caller does not treat it as an ordinary address.
    if (!m_shown || m_token.isEmpty() || token != m_token) return true;
    // Spent before acting, so a second click on either link does nothing.
    m_token.clear();
    const QString action = url.path();
    if (action == u"/proceed" && m_overridable) {
        // Must come before the load, since OnCertificateError looks up this permission when the
        // error returns.
        SessionMemory::Of(m_page->profile()).AllowCertificateErrors(m_failedUrl.host());
        // Copied because m_failedUrl may be overwritten by another error before the timer fires.
        const QUrl target = m_failedUrl;
        QTimer::singleShot(0, this, [this, target] { m_page->load(target); });
    } else if (action == u"/back") {
        QTimer::singleShot(0, this, &PageCertificateErrors::GoBackFromError);
    }
    return true;
}

void PageCertificateErrors::GoBackFromError() {
    // The history holds the refused address and our page after it: back to
    // the last page that is neither.
    QWebEngineHistory* history = m_page->history();
    const QList<QWebEngineHistoryItem> back = history->backItems(history->count());
    // Walks from the most recent entry backwards. With A, B and the refused address behind the
    // current page, the refused one is skipped and B is opened.
    for (auto it = back.crbegin(); it != back.crend(); ++it) {
        if (it->url() != m_failedUrl && it->url().scheme() != u"data") {
            history->goToItem(*it);
            return;
        }
    }
    // Nothing to return to, as when the refused address was the first one opened here; the blank
    // page replaces the error page, and its address change resets m_shown.
    m_page->load(QUrl(QStringLiteral("about:blank")));
}

void PageCertificateErrors::UpdateInsecure() {
    const QUrl url = m_page->url();
    const bool insecure =
        m_shown || (url.scheme() == u"https" &&
                    SessionMemory::Of(m_page->profile()).CertificateErrorsAllowed(url.host()));
    if (insecure == m_insecure) return;
    // Stored before the signal, so a listener that calls Insecure() reads the new value; the test
    // above keeps unchanged states silent.
    m_insecure = insecure;
    emit insecureChanged(insecure);
}

}  // namespace browser
