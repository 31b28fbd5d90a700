#pragma once
// What the browser learns for one run and forgets at its end: the sign-ins
// the user gave (per server and realm, or per server for a user:password@
// address) and the hosts whose certificate errors the user chose to pass.
// One per profile, so every page of it shares them; kept in memory only,
// never written to a setting or a file.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

#include "ui/ModalUi.h"

class QWebEngineProfile;

namespace browser {

class SessionMemory : public QObject {
    Q_OBJECT

public:
    // The profile's memory, made on first use and gone with the profile.
    static SessionMemory& Of(QWebEngineProfile* profile);

    // A sign-in for the server of `url` and `realm` (an empty realm: any
    // realm of that server, as a user:password@ address gives it).
    void RememberSignIn(const QUrl& url, const QString& realm, const ui::Credentials& credentials);
    std::optional<ui::Credentials> SignInFor(const QUrl& url, const QString& realm) const;
    void ForgetSignIn(const QUrl& url, const QString& realm);

    // Hosts whose certificate errors the user passed for this run.
    void AllowCertificateErrors(const QString& host) { m_insecureHosts.insert(host.toLower()); }
    bool CertificateErrorsAllowed(const QString& host) const {
        return m_insecureHosts.contains(host.toLower());
    }

private:
    explicit SessionMemory(QObject* parent) : QObject(parent) {}
    static QString ServerKey(const QUrl& url, const QString& realm);

    QHash<QString, ui::Credentials> m_signIns;
    QSet<QString> m_insecureHosts;
};

// `url` without its user name and password, and those as credentials (an
// empty user when it had none).
QUrl WithoutCredentials(const QUrl& url, ui::Credentials* credentials = nullptr);

}  // namespace browser
