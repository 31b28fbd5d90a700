#include "support/TlsServer.h"

namespace testsupport {

TlsServer::TlsServer(const QString& kind) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"), {QStringLiteral(VANTIRO_TLS_SERVER_SCRIPT), kind,
                                                QString::fromStdString(m_dir.Path())});
    // Waits for the server's first line, the port it listens on.
    while (m_process.waitForReadyRead(30000)) {
        if (!m_process.canReadLine()) continue;
        m_port = QString::fromLatin1(m_process.readLine()).trimmed().toInt();
        break;
    }
}

TlsServer::~TlsServer() {
    // Closing its input ends the server.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QUrl TlsServer::Url(const QString& path, const QString& host) const {
    return QUrl(QStringLiteral("https://%1:%2%3").arg(host).arg(m_port).arg(path));
}

}  // namespace testsupport
