/*
 * Hands one request to the window over a blocking Unix socket and relays its answers to this
 * process's stdout and stderr. HandOverToWindow retries Connect until the window listens, sends
 * the request, answers the first "accepted" with "go", and then prints text until a status
 * arrives, which it returns. One deadline covers everything up to the acceptance; after that the
 * wait has no limit. Each failure goes through Refuse, which gives the exit status 1.
 */
#include "app/HandOverClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

int Refuse(const char* reason) {
    std::fprintf(stderr, "vantiro: %s\n", reason);
    return 1;
}

// Closes the socket however the exchange ends.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// A socket of ours: in /tmp anybody could have put one there first.
bool IsOurSocket(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path fails the socket test whatever
    // it points to.
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

// On failure fd is left at -1, so the same Socket can be passed in again for the next attempt.
bool Connect(Socket& socket, const std::string& path) {
    // A path as long as sun_path itself is refused, since the copy below also needs room for the
    // terminating zero.
    if (path.size() >= sizeof(sockaddr_un::sun_path) || !IsOurSocket(path)) return false;
    socket.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket.fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    ::close(socket.fd);
    socket.fd = -1;
    return false;
}

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a peer that has closed into an error return; SIGPIPE would otherwise
        // end the process without a message. A send may also take only part of the data, hence the
        // loop.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative timeout as no limit at all.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

int HandOverToWindow(const std::string& socketPath, const HandOverRequest& request,
                     const std::function<bool()>& ownerAlive) {
    // Shared by connecting and waiting for the acceptance: 15 s spent on connecting leave 5 s for
    // the answer.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kHandOverAcceptSeconds);
    Socket socket;
    // The window takes the folder before it listens: a start that meets it
    // in between waits for its socket.
    while (!Connect(socket, socketPath)) {
        // Asked after each failed attempt, so a window that has ended is reported at once and not
        // after the full wait.
        if (!ownerAlive()) {
            return Refuse("打开数据文件夹的窗口已经关闭，什么也没有改变；请再试一次");
        }
        if (Clock::now() >= deadline) {
            return Refuse("数据文件夹已由一个窗口打开，但无法与它联系，什么也没有改变");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!SendAll(socket.fd, EncodeRequest(request))) {
        return Refuse("无法把工作交给打开数据文件夹的窗口，什么也没有改变");
    }

    bool accepted = false;
    std::string buffer;
    char chunk[8192];
    for (;;) {
        // Bounded until the window has taken the work on; after that the work
        // runs as long as its downloads do.
        pollfd wait{socket.fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, accepted ? -1 : MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            return Refuse("打开数据文件夹的窗口没有及时应答，什么也没有改变");
        }
        // A poll error other than EINTR is treated like a failed read and ends the exchange below.
        const ssize_t n = ready > 0 ? ::read(socket.fd, chunk, sizeof chunk) : -1;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            return Refuse(accepted ? "窗口在完成工作之前断开了连接"
                                   : "打开数据文件夹的窗口拒绝了连接，什么也没有改变");
        }
        buffer.append(chunk, static_cast<size_t>(n));
        // One read may bring several lines or part of one. For "abc" newline "de", start ends at
        // 4, the erase drops the first line, and "de" waits for the next read.
        size_t start = 0;
        for (size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::optional<HandOverAnswer> answer =
                DecodeAnswer(buffer.substr(start, end - start));
            // Before the acceptance, a line must accept or carry a status: "activate" is never
            // accepted, so its status may come first. Text alone at that point is refused.
            if (!answer || (!accepted && !answer->accepted && !answer->status)) {
                return Refuse("窗口的应答无法识别");
            }
            // A repeated "accepted" sends no second "go".
            if (answer->accepted && !accepted) {
                // Past this point the work is done, however long it takes.
                if (!SendAll(socket.fd, EncodeGo())) {
                    return Refuse("无法把工作交给打开数据文件夹的窗口，什么也没有改变");
                }
                accepted = true;
            }
            if (answer->out) std::fputs(answer->out->c_str(), stdout);
            if (answer->err) std::fputs(answer->err->c_str(), stderr);
            std::fflush(stdout);
            // Checked last, so text in the same line as the status is still printed.
            if (answer->status) return *answer->status;
        }
        buffer.erase(0, start);
        // Only the unfinished line is left in the buffer here; complete ones are measured in
        // Parse.
        if (buffer.size() > kMaxHandOverMessage) return Refuse("窗口的应答太长");
    }
}

}  // namespace app
