#pragma once
// The window's side of the hand-over (HandOver.h): listens on the data
// folder's socket, reads one request per connection, answers "accepted" and
// passes it on once the caller says "go". A
// peer that sends garbage, another version or too much is dropped; nothing
// it sends reaches the handler unchecked. UI thread only.

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/HandOver.h"

class QLocalSocket;

namespace app {

// The answers to one request; the work may finish long after the request
// came (a refresh's downloads). When the caller has gone, answers go nowhere.
class HandOverReply {
public:
    explicit HandOverReply(QLocalSocket* socket);
    void Accepted();
    void Out(const std::string& text);
    void Err(const std::string& text);
    // The last answer: the exit status; the connection closes after it.
    void Finish(int status);

private:
    void Send(const std::string& line);
    QPointer<QLocalSocket> m_socket;
};

class HandOverServer : public QObject {
    Q_OBJECT

public:
    using Handler =
        std::function<void(const HandOverRequest&, const std::shared_ptr<HandOverReply>&)>;

    explicit HandOverServer(Handler handler, QObject* parent = nullptr);
    // Listens at `socketPath`, accessible to this user only; a socket left
    // there by an ended window goes first (we hold the folder's lock). False,
    // with the reason in `error`, when it cannot.
    bool Listen(const std::string& socketPath, QString& error);
    // Stops listening and removes the socket, before the process ends.
    void Close() { m_server.close(); }

private:
    // What one caller has said so far; lives as long as its socket.
    struct Connection : QObject {
        explicit Connection(QLocalSocket* socket);
        enum State { AwaitingRequest, AwaitingGo, Working };
        QLocalSocket* socket;
        State state = AwaitingRequest;
        HandOverRequest request;
        QTimer timeout;
    };

    void OnNewConnection();
    void OnReadyRead(Connection& connection);

    Handler m_handler;
    QLocalServer m_server;
};

}  // namespace app
