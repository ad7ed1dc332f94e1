// Runs a viewer in a pseudo-terminal of 80x25 and measures what the terminal
// receives: time to the first full paint, and bytes and time per key.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Burst {
    std::size_t bytes = 0;
    double ms = 0;  // from the start to the last byte of the burst
    std::string text;
};

// Reads until the output has been quiet for quiet_ms (or until timeout_ms).
Burst read_burst(int fd, Clock::time_point start, int quiet_ms = 60, int timeout_ms = 5000) {
    Burst b;
    Clock::time_point last = start;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int wait = b.bytes == 0 ? timeout_ms : quiet_ms;
        if (poll(&p, 1, wait) <= 0) break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        last = Clock::now();
        b.bytes += static_cast<std::size_t>(n);
        b.text.append(buf, static_cast<std::size_t>(n));
    }
    b.ms = std::chrono::duration<double, std::milli>(last - start).count();
    return b;
}

struct Key {
    const char* name;
    const char* prepare;  // sent first, not measured
    const char* bytes;    // the measured key
    const char* after;    // sent after, not measured
};

bool send(int fd, const char* bytes) {
    if (bytes[0] == '\0') return true;
    if (write(fd, bytes, std::strlen(bytes)) < 0) return false;
    read_burst(fd, Clock::now());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pty-bench PROGRAM [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int fd = -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }
    const Burst first = read_burst(fd, start, 150);
    std::printf("%-24s %10s %10s\n", "measure", "bytes", "ms");
    std::printf("%-24s %10zu %10.2f\n", "start to first paint", first.bytes, first.ms);

    const char* down = "\x1bOB";
    const char* home = "\x1bOH";
    const Key keys[] = {
        {"Down (line scroll)", home, down, ""},
        {"Up (line scroll)", down, "\x1bOA", ""},
        {"PgDn", home, "\x1b[6~", ""},
        {"PgUp", "\x1b[6~\x1b[6~", "\x1b[5~", ""},
        {"End", home, "\x1bOF", ""},
        {"Home", "\x1bOF", home, ""},
        {"F1 (help)", "", "\x1bOP", "x"},
        {"Find: F text Enter", home, "fkeeper\r", ""},
        {"Repeat: R", home, "r", ""},
        {"key closing help", "\x1bOP", "x", ""},
    };
    for (const Key& k : keys) {
        std::size_t bytes = 0;
        double ms = 0;
        for (int i = 0; i < repeats; ++i) {
            if (!send(fd, k.prepare)) return 1;
            const Clock::time_point t = Clock::now();
            if (write(fd, k.bytes, std::strlen(k.bytes)) < 0) return 1;
            const Burst b = read_burst(fd, t);
            bytes += b.bytes;
            ms += b.ms;
            if (!send(fd, k.after)) return 1;
        }
        std::printf("%-24s %10.1f %10.2f\n", k.name, static_cast<double>(bytes) / repeats,
                    ms / repeats);
    }
    if (write(fd, "\x1b", 1) < 0) return 1;
    read_burst(fd, Clock::now(), 200);
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("exit code %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
