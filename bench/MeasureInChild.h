#pragma once
// Runs one step of a benchmark in a forked child, so that the peak memory
// reported is that step's alone, and measures its wall time from here.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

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

}  // namespace benchsupport
