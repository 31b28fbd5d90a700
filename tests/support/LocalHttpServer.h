#pragma once
// A real HTTP/1.1 server on 127.0.0.1 for tests: fixed, redirecting,
// chunked, gzip-encoded, slow, stalling and computed replies, one thread per
// connection, every request recorded. The destructor stops it and joins its
// threads, waking any reply that is stalled or paced.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One request as the server received it.
struct Request {
    std::string method;
    std::string target;  // as sent: path plus query
    std::string path;    // target up to '?'
    std::string query;   // after '?', without it
    HttpHeaders headers;
    std::string body;
    size_t connection = 0;  // which connection brought it: 1, 2, ... in the order accepted

    // First header of that name (case-insensitive); empty when absent.
    std::string Header(const std::string& name) const;
};

// What the server sends back. An aggregate, so `{200, "text/xml", body}`
// works; the factories set the less common fields.
struct Reply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;          // the bytes on the wire (already compressed for Gzip)
    HttpHeaders headers = {};  // extra headers, sent as given

    // Non-zero: Transfer-Encoding: chunked with chunks of at most this size.
    size_t chunkSize = 0;
    // Non-zero: the body (as encoded on the wire) is paced to about this rate.
    size_t bytesPerSecond = 0;
    // After the body, send nothing more and keep the connection open until
    // the client goes away or the server stops. Without a declaredLength no
    // Content-Length is sent (the body would end at the close).
    bool stall = false;
    // Sent as Content-Length instead of body.size(): a larger value and a
    // closed connection make a truncated reply.
    std::optional<size_t> declaredLength = std::nullopt;
    // When set, these exact bytes are the whole response (status line and
    // all), for malformed-server cases; every other field but stall is
    // ignored (with stall the connection is then held open).
    std::optional<std::string> raw = std::nullopt;

    static Reply Chunked(std::string body, size_t chunkSize,
                         std::string contentType = "application/octet-stream");
    // `body` compressed as gzip with Content-Encoding: gzip.
    static Reply Gzip(const std::string& body, std::string contentType = "text/xml; charset=utf-8");
    // Headers and `headBytes` bytes of filler, then silence; the declared
    // length is larger, so ending it early is a truncated transfer.
    static Reply Stall(size_t headBytes, std::string contentType = "text/xml; charset=utf-8");
    static Reply Slow(std::string body, size_t bytesPerSecond,
                      std::string contentType = "text/xml; charset=utf-8");
    // Takes the request and says nothing at all, keeping the connection open
    // until the client goes away or the server stops.
    static Reply Silent();
    // An empty body and a Location header.
    static Reply Redirect(const std::string& location, int status = 302);
};

// The gzip form of `data` (a full gzip stream, as a server sends it).
std::string GzipCompress(const std::string& data);

class LocalHttpServer {
public:
    using HandlerFunction = std::function<Reply(const Request&)>;

    // Listens at once on a port the kernel chooses.
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string BaseUrl() const;                    // "http://127.0.0.1:PORT"
    std::string Url(const std::string& path) const;  // BaseUrl() + path

    // Routes match the request target exactly first (so a query can be
    // routed on its own), then its path. Any of these may be called while
    // requests are being served; a later call replaces the earlier route.
    void Route(const std::string& path, Reply reply);
    void Redirect(const std::string& path, const std::string& location, int status = 302);
    void Handler(const std::string& path, HandlerFunction handler);
    void RemoveRoute(const std::string& path);
    // Off by default: every reply closes its connection. On: connections stay
    // open for further requests (not for stalled or truncated replies), so a
    // test can see a client reuse them through Request::connection.
    void KeepConnectionsAlive(bool on) { m_keepAlive = on; }

    // Requests whose target or path equals `path`.
    size_t RequestCount(const std::string& path) const;
    std::vector<Request> Requests() const;
    // Waits until RequestCount(path) >= count; false on timeout.
    bool WaitForRequests(const std::string& path, size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Stops accepting, wakes every connection and joins all threads. The
    // destructor calls it; calling it twice is harmless.
    void Stop();

private:
    struct Route_;
    struct Connection;

    void AcceptLoop();
    void Serve(int fd);
    bool ServeOne(int fd, size_t connection);  // false when the connection is done
    std::shared_ptr<const Route_> FindRoute(const std::string& target, const std::string& path) const;
    void Record(const Request& request);
    void ReapFinished(bool all);

    int m_listenFd = -1;
    int m_wakeRead = -1;   // becomes readable, for good, when the server stops
    int m_wakeWrite = -1;
    int m_port = 0;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    std::map<std::string, std::shared_ptr<const Route_>> m_routes;
    std::vector<Request> m_requests;
    bool m_stopped = false;
    std::atomic<bool> m_keepAlive{false};
    std::atomic<size_t> m_connectionSerial{0};

    std::mutex m_connectionsMutex;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

}  // namespace testsupport
