/*
 * Runs a small HTTP/1.1 server on the loopback address, with canned or computed replies for tests.
 * One thread accepts connections and starts a thread for each, which reads a request, records it,
 * looks up its route and sends the reply. The routes and the recorded requests are shared with the
 * test's thread under one mutex, the list of connections under another. Sockets do not block;
 * waiting is done in poll together with a wake-up pipe, so a single byte written by Stop()
 * releases the waiting threads before they are joined and the descriptors closed.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// Requests beyond these limits are answered with 413. The header limit is tested while the blank
// line ending the head has not arrived; the body limit is tested against the announced
// Content-Length, before the body is waited for.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    // The sizes must be compared first: std::equal is given no end for b and would read past it if
    // b were shorter.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               // std::tolower is defined only for values of unsigned char and EOF, so the lambda
               // takes unsigned char; a plain char above 127 could arrive negative.
               return std::tolower(x) == std::tolower(y);
           });
}

std::string Trim(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t");
    // A string of nothing but blanks has no first character to keep; without this return, begin
    // would be npos and substr would throw.
    if (begin == std::string::npos) {
        return {};
    }
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

const char* StatusText(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 410: return "Gone";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        // Tests may use a status not listed here. The line still needs some reason text, and
        // clients go by the number.
        default: return "Status";
    }
}

// Woken means the server is stopping, and callers give up on it as they do on Failed. TimedOut can
// come only from a wait with a limit; a timeout of -1 waits for ever.
enum class WaitResult { Ready, Woken, TimedOut, Failed };

// Waits for `events` on `fd` (ignored when negative) or for the server's
// wake-up pipe. Every blocking step of a connection goes through here, so a
// stopping server reaches each one.
WaitResult WaitFor(int fd, short events, int wakeFd, int timeoutMs) {
    // poll skips an entry with a negative descriptor, so passing -1 for fd turns this into a sleep
    // that the wake-up pipe can cut short.
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, 2, timeoutMs);
        // A signal restarts the wait with the full timeout, so a wait can last longer than
        // timeoutMs but is not reported as failed.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return WaitResult::Failed;
        }
        if (n == 0) {
            return WaitResult::TimedOut;
        }
        // The pipe is tested before fd, so a stopping server wins even when the socket is ready
        // too.
        if (fds[1].revents != 0) {
            return WaitResult::Woken;
        }
        // Ready also covers an error or hang-up on fd, which poll reports unasked; the caller's
        // next send or recv then finds out which it is.
        return WaitResult::Ready;
    }
}

// Sends all of `data` on the non-blocking socket; false when the peer is gone
// or the server stops.
bool SendAll(int fd, int wakeFd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error. Without it
        // SIGPIPE would by default end the whole test process.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The socket's send buffer is full. There is no time limit here: a client that reads
            // slowly holds this thread until it reads on, goes away or the server stops.
            if (WaitFor(fd, POLLOUT, wakeFd, -1) != WaitResult::Ready) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

// Sends `data` at about `bytesPerSecond`, in slices of a twentieth of a second.
bool SendPaced(int fd, int wakeFd, const std::string& data, size_t bytesPerSecond) {
    using Clock = std::chrono::steady_clock;
    // At least one byte, or rates below 20 would give an empty slice and the loop would not
    // advance. At 200 bytes a second a slice is 10 bytes; at 5 it is one byte.
    const size_t slice = std::max<size_t>(1, bytesPerSecond / 20);
    const auto start = Clock::now();
    size_t sent = 0;
    while (sent < data.size()) {
        size_t n = std::min(slice, data.size() - sent);
        if (!SendAll(fd, wakeFd, data.data() + sent, n)) {
            return false;
        }
        sent += n;
        // No pause follows the last slice, so the end of the reply is not delayed.
        if (sent == data.size()) {
            break;
        }
        // The due time is counted from the start and not from the previous slice, so late wake-ups
        // do not add up. At 200 bytes a second, 30 bytes sent gives 30 * 1000000 / 200 = 150000
        // microseconds, and the next slice waits until 150 ms after the start.
        auto due = start + std::chrono::microseconds(sent * 1000000ull / bytesPerSecond);
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        // Here running out of time is the good outcome; another result means that the server is
        // stopping or poll failed.
        if (wait > 0 && WaitFor(-1, 0, wakeFd, static_cast<int>(wait)) != WaitResult::TimedOut) {
            return false;
        }
    }
    return true;
}

// Holds the connection open until the client closes it or the server stops.
void HoldOpen(int fd, int wakeFd) {
    char buffer[4096];
    for (;;) {
        // What the client sends meanwhile is read and dropped. Left unread, it would keep the
        // socket readable and make this loop spin.
        if (WaitFor(fd, POLLIN | POLLRDHUP, wakeFd, -1) != WaitResult::Ready) {
            return;
        }
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return;
        }
    }
}

// After our last byte: read and drop what the client still sends until it
// closes, for a short while. Closing with unread input would reset the
// connection, and a reset can destroy the reply before the client reads it.
void FinishAndClose(int fd, int wakeFd) {
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    // Bounds the draining, so a client that keeps its side open cannot hold the thread for more
    // than about two seconds. The descriptor itself is closed by the connection's thread after
    // Serve() returns.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        // Only a stop ends the loop here. After a timeout recv finds nothing, reports EAGAIN, and
        // the time limit is tested again.
        if (WaitFor(fd, POLLIN | POLLRDHUP, wakeFd, 200) == WaitResult::Woken) {
            return;
        }
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return;
        }
    }
}

// Closed covers a client that went away and a server that stops: no reply is sent. TooLarge and
// Malformed are answered with an error status.
enum class ReadResult { Ok, Closed, TooLarge, Malformed };

// Takes the head without its closing blank line and fills in all of the request but its body and
// connection number. For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, which gives the target
// "/a?x=1", the path "/a" and the query "x=1".
ReadResult ParseHead(const std::string& head, Request& request, size_t& contentLength) {
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t sp1 = requestLine.find(' ');
    // When there is no first space the search starts at npos and finds nothing, so the one test
    // below covers both failures.
    size_t sp2 = requestLine.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) {
        return ReadResult::Malformed;
    }
    request.method = requestLine.substr(0, sp1);
    request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t q = request.target.find('?');
    request.path = request.target.substr(0, q);
    request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);

    contentLength = 0;
    // A head of just the request line has no line break; starting at its end skips the loop and
    // leaves the headers empty.
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) {
            end = head.size();
        }
        std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            return ReadResult::Malformed;
        }
        std::string name = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        if (EqualsIgnoreCase(name, "Content-Length")) {
            try {
                // std::stoull throws for text that is no number and for one out of range; both
                // make the request malformed. If the header is repeated, the last value counts.
                contentLength = std::stoull(value);
            } catch (const std::exception&) {
                return ReadResult::Malformed;
            }
        }
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    // Judged on the announced length, so an oversized body is refused before it is collected.
    return contentLength > kMaxBodyBytes ? ReadResult::TooLarge : ReadResult::Ok;
}

ReadResult ReadRequest(int fd, int wakeFd, Request& request) {
    std::string data;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    size_t contentLength = 0;
    for (;;) {
        // The head is parsed once, when its blank line has arrived; afterwards headEnd is set and
        // later rounds only wait for the body.
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                ReadResult parsed = ParseHead(data.substr(0, headEnd), request, contentLength);
                if (parsed != ReadResult::Ok) {
                    return parsed;
                }
            } else if (data.size() > kMaxHeaderBytes) {
                return ReadResult::TooLarge;
            }
        }
        // headEnd is where the four bytes of the blank line begin. With headEnd 100 and a
        // Content-Length of 20, the request is complete at 124 bytes and its body starts at 104.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + contentLength) {
            request.body = data.substr(headEnd + 4, contentLength);
            return ReadResult::Ok;
        }
        if (WaitFor(fd, POLLIN, wakeFd, -1) != WaitResult::Ready) {
            return ReadResult::Closed;
        }
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            data.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return ReadResult::Closed;
        }
    }
}

// Each chunk is its size in hexadecimal, a line break, the bytes and another line break: "hello"
// in chunks of 2 becomes chunks of 2, 2 and 1. chunkSize must be above zero, or the loop would not
// advance. Without terminate the closing zero chunk is left out and the client goes on waiting for
// more.
std::string ChunkEncode(const std::string& body, size_t chunkSize, bool terminate) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t pos = 0; pos < body.size(); pos += chunkSize) {
        size_t n = std::min(chunkSize, body.size() - pos);
        std::string size;
        // Builds the digits from the lowest up, each put in front: 26 gives "a", then "1a". n is
        // at least 1 here, so the size is not left empty.
        for (size_t v = n; v > 0; v >>= 4) {
            size.insert(size.begin(), hex[v & 15]);
        }
        out += size + "\r\n";
        out.append(body, pos, n);
        out += "\r\n";
    }
    if (terminate) {
        out += "0\r\n\r\n";
    }
    return out;
}

std::string SimpleHead(int status, size_t length) {
    return "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

}  // namespace

// The first header of that name wins, whatever its case. A missing header and an empty one both
// give an empty string.
std::string Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreCase(key, name)) {
            return value;
        }
    }
    return {};
}

std::string GzipCompress(const std::string& data) {
    z_stream stream{};
    // 15 window bits plus 16 asks zlib for the gzip wrapper, not zlib's own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    char buffer[65536];
    int rc;
    // All input is handed over at once, so each round only supplies fresh output space until zlib
    // reports the end of the stream. avail_out is what remained unused of the buffer.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = deflate(&stream, Z_FINISH);
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            throw std::runtime_error("deflate failed");
        }
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (rc != Z_STREAM_END);
    deflateEnd(&stream);
    return out;
}

Reply Reply::Chunked(std::string body, size_t chunkSize, std::string contentType) {
    Reply reply{200, std::move(contentType), std::move(body)};
    // Zero would mean a reply that is not chunked, so the smallest chunk is one byte.
    reply.chunkSize = std::max<size_t>(1, chunkSize);
    return reply;
}

Reply Reply::Gzip(const std::string& body, std::string contentType) {
    Reply reply{200, std::move(contentType), GzipCompress(body)};
    reply.headers.emplace_back("Content-Encoding", "gzip");
    return reply;
}

Reply Reply::Silent() {
    Reply reply;
    // An empty raw reply is not the same as none: it is set, so ServeOne() sends its zero bytes,
    // without even a status line, and then holds the connection open.
    reply.raw = std::string();
    reply.stall = true;
    return reply;
}

Reply Reply::Stall(size_t headBytes, std::string contentType) {
    Reply reply{200, std::move(contentType), std::string(headBytes, ' ')};
    reply.stall = true;
    // Promise more than is sent, so a client cut off by the server's stop
    // sees a truncated transfer rather than a short, complete one.
    reply.declaredLength = headBytes + 1024 * 1024;
    return reply;
}

Reply Reply::Slow(std::string body, size_t bytesPerSecond, std::string contentType) {
    Reply reply{200, std::move(contentType), std::move(body)};
    // Zero stands for full speed in ServeOne(), so a slow reply gets at least one byte a second.
    reply.bytesPerSecond = std::max<size_t>(1, bytesPerSecond);
    return reply;
}

Reply Reply::Redirect(const std::string& location, int status) {
    Reply reply{status, "", ""};
    reply.headers.emplace_back("Location", location);
    return reply;
}

// Holds either a fixed reply or a handler. A route is not changed once it is in the map; setting
// the path again puts a new one there, and a request being served keeps the old one alive through
// its shared pointer.
struct LocalHttpServer::Route_ {
    std::shared_ptr<const Reply> reply;
    HandlerFunction handler;
};

struct LocalHttpServer::Connection {
    // done is set as the thread's last step, so that joining a finished connection takes next to
    // no time.
    std::thread thread;
    std::atomic<bool> done{false};
};

LocalHttpServer::LocalHttpServer() {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];

    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0) {
        // Saved first, because close may change errno before the message is built.
        int err = errno;
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        throw std::runtime_error(std::string("socket: ") + std::strerror(err));
    }
    int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;  // the kernel picks a free port
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 128) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        int err = errno;
        ::close(m_listenFd);
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        throw std::runtime_error(std::string("listen on 127.0.0.1: ") + std::strerror(err));
    }
    // getsockname has overwritten the address with the port the kernel chose. The thread starts
    // last, as it uses the descriptors set up above; clients can already connect, since the socket
    // is listening.
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
    Stop();
}

void LocalHttpServer::Stop() {
    {
        // The lock is released before the joins below: connection threads need it in Record() and
        // FindRoute() and could not finish otherwise. A later call, such as the destructor's after
        // an explicit stop, returns at once.
        std::lock_guard lock(m_mutex);
        if (m_stopped) {
            return;
        }
        m_stopped = true;
    }
    // Never read: the pipe stays readable and every wait sees it.
    char byte = 1;
    while (::write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    // The order matters: once the accepting thread has ended no connection can be added, then the
    // connections are joined, and only then are the descriptors they poll closed. A handler still
    // running delays this until it returns.
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    ReapFinished(true);
    ::close(m_listenFd);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    m_requestArrived.notify_all();
}

std::string LocalHttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return BaseUrl() + path;
}

void LocalHttpServer::Route(const std::string& path, Reply reply) {
    auto route = std::make_shared<Route_>();
    route->reply = std::make_shared<const Reply>(std::move(reply));
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

void LocalHttpServer::Redirect(const std::string& path, const std::string& location, int status) {
    Route(path, Reply::Redirect(location, status));
}

void LocalHttpServer::Handler(const std::string& path, HandlerFunction handler) {
    auto route = std::make_shared<Route_>();
    route->handler = std::move(handler);
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

void LocalHttpServer::RemoveRoute(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_routes.erase(path);
}

size_t LocalHttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    // A path without a query counts its requests with whatever query, while "/a?x=1" counts only
    // that exact target.
    return static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request& r) {
        return r.target == path || r.path == path;
    }));
}

std::vector<Request> LocalHttpServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool LocalHttpServer::WaitForRequests(const std::string& path, size_t count,
                                      std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_requestArrived.wait_for(lock, timeout, [&] {
        size_t n = static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request& r) {
            return r.target == path || r.path == path;
        }));
        return n >= count;
    });
}

std::shared_ptr<const LocalHttpServer::Route_> LocalHttpServer::FindRoute(const std::string& target,
                                                                          const std::string& path) const {
    std::lock_guard lock(m_mutex);
    // The whole target comes first, so a route for "/feed?page=2" wins over one for "/feed", which
    // answers the other queries.
    auto it = m_routes.find(target);
    if (it == m_routes.end()) {
        it = m_routes.find(path);
    }
    return it == m_routes.end() ? nullptr : it->second;
}

void LocalHttpServer::Record(const Request& request) {
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    m_requestArrived.notify_all();
}

void LocalHttpServer::ReapFinished(bool all) {
    std::lock_guard lock(m_connectionsMutex);
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (all || (*it)->done) {
            (*it)->thread.join();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

void LocalHttpServer::AcceptLoop() {
    for (;;) {
        // The limit of a second lets finished threads be joined even when no new client arrives.
        WaitResult wait = WaitFor(m_listenFd, POLLIN, m_wakeRead, 1000);
        if (wait == WaitResult::Woken || wait == WaitResult::Failed) {
            return;
        }
        ReapFinished(false);
        if (wait == WaitResult::TimedOut) {
            continue;
        }
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The client may have gone between poll and accept; the listening socket does not block,
        // so this fails at once and the loop goes on.
        if (fd < 0) {
            continue;
        }
        auto connection = std::make_unique<Connection>();
        // The thread keeps a plain pointer to its record. Moving the unique_ptr into the list
        // leaves the record where it is, and it is erased only after the join.
        Connection* raw = connection.get();
        std::lock_guard lock(m_connectionsMutex);
        raw->thread = std::thread([this, fd, raw] {
            Serve(fd);
            ::close(fd);
            raw->done = true;
        });
        m_connections.push_back(std::move(connection));
    }
}

void LocalHttpServer::Serve(int fd) {
    const size_t connection = m_connectionSerial.fetch_add(1) + 1;
    // With keep-alive on, one connection serves requests until the client
    // closes it; otherwise each reply ends its connection.
    while (ServeOne(fd, connection)) {
    }
}

// Returns true only when the reply was sent whole and the connection may carry another request.
bool LocalHttpServer::ServeOne(int fd, size_t connection) {
    Request request;
    request.connection = connection;
    ReadResult read = ReadRequest(fd, m_wakeRead, request);
    if (read == ReadResult::Closed) {
        return false;
    }
    if (read != ReadResult::Ok) {
        int status = read == ReadResult::TooLarge ? 413 : 400;
        std::string head = SimpleHead(status, 0);
        if (SendAll(fd, m_wakeRead, head.data(), head.size())) {
            FinishAndClose(fd, m_wakeRead);
        }
        return false;
    }
    // Recorded before the reply is sent, so a test that has received a reply finds its request
    // counted. Requests refused above are not recorded.
    Record(request);

    Reply reply;
    // Keeps a fixed reply alive while it is sent, even if its route is replaced meanwhile, and
    // saves copying its body.
    std::shared_ptr<const Reply> fixed;
    auto route = FindRoute(request.target, request.path);
    if (!route) {
        reply = Reply{404, "text/plain; charset=utf-8", "not found: " + request.path};
    } else if (route->handler) {
        // An exception leaving a thread's function would end the process, so it is turned into a
        // reply with status 500 that carries its message.
        try {
            reply = route->handler(request);
        } catch (const std::exception& e) {
            reply = Reply{500, "text/plain; charset=utf-8", std::string("handler failed: ") + e.what()};
        }
    } else {
        fixed = route->reply;
    }
    const Reply& r = fixed ? *fixed : reply;

    if (r.raw) {
        if (SendAll(fd, m_wakeRead, r.raw->data(), r.raw->size())) {
            if (r.stall) {
                HoldOpen(fd, m_wakeRead);
            } else {
                FinishAndClose(fd, m_wakeRead);
            }
        }
        return false;
    }

    // These statuses have no body in HTTP, so they get neither a length nor body bytes; a client
    // would take such bytes for the start of the next reply.
    const bool noBody = r.status == 204 || r.status == 304 || (r.status >= 100 && r.status < 200);
    const bool head = request.method == "HEAD";
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + StatusText(r.status) + "\r\n";
    if (!r.contentType.empty()) {
        out += "Content-Type: " + r.contentType + "\r\n";
    }
    if (!noBody) {
        // Chunked framing comes before a declared length, and that before the real one. A stalling
        // reply with neither gets no length at all. HEAD gets the same headers as GET.
        if (r.chunkSize > 0) {
            out += "Transfer-Encoding: chunked\r\n";
        } else if (r.declaredLength) {
            out += "Content-Length: " + std::to_string(*r.declaredLength) + "\r\n";
        } else if (!r.stall) {
            out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        }
    }
    for (const auto& [name, value] : r.headers) {
        out += name + ": " + value + "\r\n";
    }
    // Reuse needs a client that can tell where the reply ends, which a stalled reply or a declared
    // length of its own does not ensure. A client asking for close is also obeyed.
    const bool keepAlive = m_keepAlive.load() && !r.stall && !r.declaredLength &&
                           !EqualsIgnoreCase(request.Header("Connection"), "close");
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!SendAll(fd, m_wakeRead, out.data(), out.size())) {
        return false;
    }

    if (!noBody && !head) {
        // A stalling chunked reply goes without its final zero chunk, so the client does not see
        // it as complete.
        std::string wire = r.chunkSize > 0 ? ChunkEncode(r.body, r.chunkSize, !r.stall) : std::string();
        const std::string& bytes = r.chunkSize > 0 ? wire : r.body;
        bool sent = r.bytesPerSecond > 0 ? SendPaced(fd, m_wakeRead, bytes, r.bytesPerSecond)
                                         : SendAll(fd, m_wakeRead, bytes.data(), bytes.size());
        if (!sent) {
            return false;
        }
    }
    if (r.stall) {
        HoldOpen(fd, m_wakeRead);
        return false;
    }
    if (keepAlive) {
        return true;
    }
    FinishAndClose(fd, m_wakeRead);
    return false;
}

}  // namespace testsupport
