// The window tests' own X server: a private Xvfb started once per process on a display number it
// picks itself (-displayfd), so the tests and benchmarks run the same on a machine with no display
// and never draw on the developer's screen. DISPLAY points at it from then on. Header-only, for the
// tests and the benchmarks alike.
#pragma once

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ktest {

namespace xvfb_detail {

inline pid_t serverPid = 0;
inline std::string failure;

inline void stopServer() {
    if (serverPid <= 0) return;
    kill(serverPid, SIGTERM);
    int status = 0;
    waitpid(serverPid, &status, 0);
    serverPid = 0;
}

inline bool startServer() {
    int fds[2];
    if (pipe(fds) != 0) return failure = "pipe failed", false;
    const pid_t pid = fork();
    if (pid < 0) return failure = "fork failed", false;
    if (pid == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that crashes takes its server with it
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    serverPid = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        stopServer();
        return failure = "Xvfb did not report a display (is the xvfb package installed?)", false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    std::atexit(stopServer);
    return true;
}

} // namespace xvfb_detail

// Starts the server on first use; false (with the reason in *why) when Xvfb cannot start.
inline bool ensureXvfb(std::string* why = nullptr) {
    static const bool started = xvfb_detail::startServer();
    if (!started && why) *why = xvfb_detail::failure;
    return started;
}

} // namespace ktest
