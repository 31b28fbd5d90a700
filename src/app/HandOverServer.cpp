#include "app/HandOverServer.h"

#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

namespace app {

namespace {

// A caller has this long to send its request; one that says nothing is dropped.
constexpr int kRequestTimeoutMs = 10000;
// Text goes out in pieces well inside the message limit, however long it is.
constexpr size_t kOutputPiece = kMaxHandOverMessage / 4;

}  // namespace

HandOverReply::HandOverReply(QLocalSocket* socket) : m_socket(socket) {}

void HandOverReply::Send(const std::string& line) {
    if (m_socket) m_socket->write(line.data(), static_cast<qint64>(line.size()));
}

void HandOverReply::Accepted() { Send(EncodeAccepted()); }

void HandOverReply::Out(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += kOutputPiece) {
        Send(EncodeOutput(false, text.substr(at, kOutputPiece)));
    }
}

void HandOverReply::Err(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += kOutputPiece) {
        Send(EncodeOutput(true, text.substr(at, kOutputPiece)));
    }
}

void HandOverReply::Finish(int status) {
    Send(EncodeStatus(status));
    // Sends what is written before it closes.
    if (m_socket) m_socket->disconnectFromServer();
}

HandOverServer::HandOverServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &HandOverServer::OnNewConnection);
}

bool HandOverServer::Listen(const std::string& socketPath, QString& error) {
    const QString path = QString::fromStdString(socketPath);
    QLocalServer::removeServer(path);
    if (m_server.listen(path)) return true;
    error = m_server.errorString();
    return false;
}

void HandOverServer::OnNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            if (!socket->property("vantiroRequest").toBool()) socket->abort();
        });
        timeout->start(kRequestTimeoutMs);
    }
}

void HandOverServer::OnReadyRead(QLocalSocket* socket) {
    // One request per connection; what comes after it is not read.
    if (socket->property("vantiroRequest").toBool()) {
        socket->readAll();
        return;
    }
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > static_cast<qint64>(kMaxHandOverMessage)) socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(static_cast<qint64>(kMaxHandOverMessage) + 2);
    if (!line.endsWith('\n')) {
        socket->abort();
        return;
    }
    const std::optional<HandOverRequest> request =
        DecodeRequest(std::string(line.constData(), static_cast<size_t>(line.size() - 1)));
    if (!request) {
        socket->abort();
        return;
    }
    socket->setProperty("vantiroRequest", true);
    m_handler(*request, std::make_shared<HandOverReply>(socket));
}

}  // namespace app
