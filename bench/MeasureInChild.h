#pragma once
// Runs one step of a benchmark in a forked child, so that the peak memory
// reported is that step's alone, and measures its wall time from here; and
// times whole programs, fork + exec to exit.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace benchsupport {

struct Measured {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;  // the step returned true and its child ended normally
};

inline Measured InChild(const std::function<bool()>& work) {
    std::fflush(stdout);  // or the child would print the parent's buffered lines again
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Measured m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKb = usage.ru_maxrss;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// Runs argv (looked up on PATH) with `env` added, its output thrown away:
// the seconds from fork to exit, negative when it did not exit with 0.
inline double RunQuietly(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {}) {
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (std::string& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& e : env) ::putenv(::strdup(e.c_str()));
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
            ::_exit(127);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -seconds;
}

}  // namespace benchsupport
