/*
 * Takes requests from other starts and passes each to the handler with a reply object that writes
 * back to the same socket. A connection moves from AwaitingRequest through AwaitingGo to Working,
 * or straight to Working when the mode needs no "go", and the handler runs at most once for it.
 * OnReadyRead drives these steps; a bad line or the timeout aborts the socket, whose disconnection
 * then frees the connection. The handler may keep the reply and finish it later.
 */
#include "app/HandOverServer.h"

#include <QLocalSocket>
#include <QTimer>

namespace app {

namespace {

// A caller has this long to send its request; one that says nothing is dropped.
constexpr int kRequestTimeoutMs = 10000;
// Text goes out in pieces well inside the message limit, however long it is.
constexpr size_t kOutputPiece = kMaxHandOverMessage / 4;

}  // namespace

// The socket is the parent, so this object is deleted with it and its plain socket pointer does
// not outlive its target.
HandOverServer::Connection::Connection(QLocalSocket* s) : QObject(s), socket(s) {}

HandOverReply::HandOverReply(QLocalSocket* socket) : m_socket(socket) {}

void HandOverReply::Send(const std::string& line) {
    // m_socket becomes null once the socket is deleted, so a late answer to a caller that has gone
    // is dropped.
    if (m_socket) m_socket->write(line.data(), static_cast<qint64>(line.size()));
}

void HandOverReply::Accepted() { Send(EncodeAccepted()); }

void HandOverReply::Out(const std::string& text) {
    // Empty text sends no line at all.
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
    // Has to be set before listen, which creates the socket with these access rights.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &HandOverServer::OnNewConnection);
}

bool HandOverServer::Listen(const std::string& socketPath, QString& error) {
    const QString path = QString::fromStdString(socketPath);
    // A socket file left on disk would make listen fail because the address is in use.
    QLocalServer::removeServer(path);
    if (m_server.listen(path)) return true;
    error = m_server.errorString();
    return false;
}

void HandOverServer::OnNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Deleted later, not at once, because the signal comes from the socket itself.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto* connection = new Connection(socket);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, connection] { OnReadyRead(*connection); });
        // A caller that says nothing, or never says "go", is dropped.
        connection->timeout.setSingleShot(true);
        connect(&connection->timeout, &QTimer::timeout, socket, &QLocalSocket::abort);
        // Started once per connection and not again after the request, so the 10 s cover both the
        // request and the "go".
        connection->timeout.start(kRequestTimeoutMs);
    }
}

void HandOverServer::OnReadyRead(Connection& connection) {
    QLocalSocket* socket = connection.socket;
    // The caller says nothing more once the work runs.
    if (connection.state == Connection::Working) {
        // Read and thrown away so that it does not pile up in the socket's buffer.
        socket->readAll();
        return;
    }
    while (connection.state != Connection::Working && socket->canReadLine()) {
        const QByteArray read = socket->readLine(static_cast<qint64>(kMaxHandOverMessage) + 2);
        // A line cut off by the size bound above has no newline at its end.
        if (!read.endsWith('\n')) {
            socket->abort();
            return;
        }
        const std::string line(read.constData(), static_cast<size_t>(read.size() - 1));
        if (connection.state == Connection::AwaitingRequest) {
            const std::optional<HandOverRequest> request = DecodeRequest(line);
            if (!request) {
                socket->abort();
                return;
            }
            connection.request = *request;
            if (NeedsGo(*request)) {
                connection.state = Connection::AwaitingGo;
                HandOverReply(socket).Accepted();
                // The "go" may already be in the buffer, and no further readyRead need come for
                // it, so the loop looks again.
                continue;
            }
        } else if (!IsGo(line)) {
            socket->abort();
            return;
        }
        // Set before the handler is called: should it run an event loop, further input is
        // discarded and cannot start the work twice.
        connection.state = Connection::Working;
        connection.timeout.stop();
        m_handler(connection.request, std::make_shared<HandOverReply>(socket));
        // The handler may already have finished the reply and closed the socket, so the connection
        // is not touched again.
        return;
    }
    // What is left here has no newline yet; beyond the limit it could not become a valid line.
    if (socket->bytesAvailable() > static_cast<qint64>(kMaxHandOverMessage)) socket->abort();
}

}  // namespace app
