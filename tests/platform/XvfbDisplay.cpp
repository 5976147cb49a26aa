/*
 * Starts one private X server per process and points DISPLAY at it. The first ensureXvfb call runs
 * startServer, which forks Xvfb, reads the display number it writes to a pipe and registers
 * stopServer for process exit. The result is kept in a static, so later calls repeat the first
 * outcome, and a failed start is not retried.
 */
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ktest {

namespace {

pid_t serverPid = 0;
std::string failure;

void stopServer() {
    if (serverPid <= 0) return;
    kill(serverPid, SIGTERM);
    int status = 0;
    waitpid(serverPid, &status, 0);
    serverPid = 0;
}

bool startServer() {
    int fds[2];
    if (pipe(fds) != 0) return failure = "pipe failed", false;
    const pid_t pid = fork();
    if (pid < 0) return failure = "fork failed", false;
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once this write end is closed, a child that fails to exec leaves the pipe at end of file, so
    // the loop below ends without waiting out its poll.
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

} // namespace

bool ensureXvfb(std::string* why) {
    static const bool started = startServer();
    if (!started && why) *why = failure;
    return started;
}

} // namespace ktest
