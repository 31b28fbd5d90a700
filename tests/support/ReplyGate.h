#pragma once
// A gate that a loopback server's handler waits at until the test opens it,
// to hold a download in flight. Opening is for good; waiting never lasts
// more than a minute, and the destructor opens it, so a failing test cannot
// leave a server thread hanging.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

class ReplyGate {
public:
    ~ReplyGate() { Open(); }
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

}  // namespace testsupport
