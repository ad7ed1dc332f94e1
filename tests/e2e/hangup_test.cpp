// The terminal goes away under a running viewer (its window is closed): the
// viewer must end promptly, without spinning on a dead input.
// Usage: hangup-test VIEWER
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void drain(int fd, int quiet_ms) {
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, quiet_ms) <= 0 || read(fd, buf, sizeof buf) <= 0) return;
    }
}

// Closes the terminal in one of two ways and checks how the viewer ends.
bool check(const char* viewer, bool send_hangup, const char* what) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int fd = -1;
    const pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl(viewer, viewer, static_cast<char*>(nullptr));
        _exit(127);
    }
    drain(fd, 300);
    if (send_hangup) kill(pid, SIGHUP);
    close(fd);  // the window closes: the input ends
    int status = 0;
    rusage usage{};
    pid_t done = 0;
    for (int i = 0; i < 300 && done == 0; ++i) {
        done = wait4(pid, &status, WNOHANG, &usage);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        std::printf("FAIL - %s: the viewer did not end within 3 s\n", what);
        return false;
    }
    const double cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (cpu_s > 0.5) {
        std::printf("FAIL - %s: the viewer used %.2f s of CPU: it spun\n", what, cpu_s);
        return false;
    }
    std::printf("ok - %s: ended (%s %d)\n", what, WIFSIGNALED(status) ? "signal" : "exit code",
                WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hangup-test VIEWER\n");
        return 2;
    }
    const bool a = check(argv[1], false, "input ends");
    const bool b = check(argv[1], true, "hang-up");
    return a && b ? 0 : 1;
}
