#pragma once
// An HTTPS server on 127.0.0.1 with a certificate made as it starts, wrong
// in the way asked for (tests/support/tls_server.py, run by Python): for the
// browser's certificate questions. It stops with the object.

#include <QProcess>
#include <QString>
#include <QUrl>

#include "support/TempDir.h"

namespace testsupport {

class TlsServer {
public:
    // `kind`: "selfsigned", "expired", "notyet" or "wronghost".
    explicit TlsServer(const QString& kind);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    // 0 when the server did not start.
    int Port() const { return m_port; }
    // https://HOST:PORT/path; HOST is 127.0.0.1 unless given ("localhost"
    // reaches the same server under a second name).
    QUrl Url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const;

private:
    TempDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

}  // namespace testsupport
