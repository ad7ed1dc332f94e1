// The viewer in a pseudo-terminal with TERM=xterm-256color, read as the raw
// bytes a terminal gets (no tmux in between to add or hide anything): the
// modes are on before the first key and off at exit, Ctrl-L repaints, a stop
// from outside leaves it running, and a crash puts back the terminal's modes
// on the descriptor it changed.
// Usage: pty-session-test VIEWER
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s - %s\n", ok ? "ok" : "FAIL", what);
    if (!ok) ++failures;
}

struct Session {
    pid_t pid = -1;
    int fd = -1;
    std::string seen;  // every byte the viewer wrote so far
};

enum class Input : std::uint8_t { terminal, null };

Session start(const char* viewer, const char* term, Input input) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    Session s;
    s.pid = forkpty(&s.fd, nullptr, nullptr, &ws);
    if (s.pid == 0) {
        setenv("TERM", term, 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("TMUX");
        unsetenv("NO_COLOR");
        if (input == Input::null) {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
        }
        execl(viewer, viewer, static_cast<char*>(nullptr));
        _exit(127);
    }
    return s;
}

// Reads until needle has come (after position from), or timeout_ms pass.
bool read_until(Session& s, const std::string& needle, std::size_t from = 0,
                int timeout_ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (s.seen.find(needle, from) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd p{s.fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[65536];
        const ssize_t n = read(s.fd, buf, sizeof buf);
        if (n <= 0) return s.seen.find(needle, from) != std::string::npos;
        s.seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

void send(Session& s, const char* bytes) {
    [[maybe_unused]] const ssize_t n = write(s.fd, bytes, std::strlen(bytes));
}

// The exit status once the viewer has ended (-1 when it did not within 5 s),
// reading what it still writes. The terminal stays open for a look at it.
int wait_for_end(Session& s) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        // A hung-up terminal answers at once, so the pace is kept here.
        read_until(s, "\x01never", 0, 10);
        usleep(10000);
        if (waitpid(s.pid, &status, WNOHANG) == s.pid) {
            read_until(s, "\x01never", 0, 50);
            return status;
        }
    }
    kill(s.pid, SIGKILL);
    waitpid(s.pid, &status, 0);
    return -1;
}

int finish(Session& s) {
    const int status = wait_for_end(s);
    close(s.fd);
    return status;
}

bool exited_with(int status, int code) {
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

constexpr const char* first_paint = "Esc: quit";
constexpr const char* modes_on = "\033[?1036h\033[?1039h\033[?1007h";
constexpr const char* modes_off = "\033[?1007l\033[?1039l\033[?1036l";
constexpr const char* alternate_on = "\033[?1049h";
constexpr const char* alternate_off = "\033[?1049l";

void modes_before_the_first_key(const char* viewer) {
    Session s = start(viewer, "xterm-256color", Input::terminal);
    check(read_until(s, first_paint), "the first page is painted");
    const std::string before_key = s.seen;
    check(before_key.find(alternate_on) != std::string::npos, "alternate screen before any key");
    check(before_key.find(modes_on) != std::string::npos,
          "Alt sends Esc, wheel scrolls: on at start");
    check(before_key.find("\033[?1h") != std::string::npos, "keypad transmit on at start");
    check(before_key.find("\033[3 q") != std::string::npos, "underline cursor at start");
    const std::size_t at_exit = s.seen.size();
    send(s, "\033");
    const int status = finish(s);
    check(exited_with(status, 0), "Esc ends with 0");
    const std::string tail = s.seen.substr(at_exit);
    const std::size_t off = tail.find(modes_off), alternate = tail.find(alternate_off);
    check(off != std::string::npos && alternate != std::string::npos && off < alternate,
          "at exit the modes go off, then the alternate screen");
    check(tail.find("\033[0 q") != std::string::npos, "the cursor shape is reset at exit");
}

void ctrl_l_repaints(const char* viewer) {
    Session s = start(viewer, "xterm-256color", Input::terminal);
    read_until(s, first_paint);
    const std::size_t mark = s.seen.size();
    send(s, "\x0c");
    check(read_until(s, first_paint, mark), "Ctrl-L paints row 25 again");
    const std::string repaint = s.seen.substr(mark);
    check(repaint.find("C I N D E R W I C K") != std::string::npos, "Ctrl-L paints the page again");
    send(s, "\033");
    check(exited_with(finish(s), 0), "after Ctrl-L the viewer goes on");
}

void stop_from_outside(const char* viewer) {
    Session s = start(viewer, "xterm-256color", Input::terminal);
    read_until(s, first_paint);
    std::size_t mark = s.seen.size();
    kill(s.pid, SIGTSTP);
    check(read_until(s, alternate_off, mark), "SIGTSTP gives the terminal back");
    kill(s.pid, SIGCONT);
    check(read_until(s, first_paint, mark), "after SIGCONT the screen is painted again");
    mark = s.seen.size();
    send(s, "\033[6~");  // PgDn: row 25 then reads 45
    check(read_until(s, "45", mark), "after SIGCONT keys still work");
    send(s, "\033");
    check(exited_with(finish(s), 0), "after a stop from outside, Esc still ends with 0");
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void crash_with_input_redirected(const char* viewer) {
    Session s = start(viewer, "xterm-256color", Input::null);
    termios before{};
    tcgetattr(s.fd, &before);
    check(read_until(s, first_paint), "with standard input not a terminal, the viewer runs");
    termios running{};
    tcgetattr(s.fd, &running);
    check(!same_modes(before, running), "the viewer put the terminal in raw mode");
    kill(s.pid, SIGSEGV);
    const int status = wait_for_end(s);
    check(status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV,
          "the crash takes its course");
    termios after{};
    tcgetattr(s.fd, &after);
    close(s.fd);
    check(same_modes(before, after), "after the crash the terminal has its modes back");
    check(s.seen.find(alternate_off) != std::string::npos, "the crash leaves the alternate screen");
}

void dumb_terminal(const char* viewer) {
    Session s = start(viewer, "dumb", Input::terminal);
    const int status = finish(s);
    check(exited_with(status, 1), "TERM=dumb ends with 1");
    check(s.seen.find("'dumb' (TERM)") != std::string::npos, "TERM=dumb is named in one line");
    check(s.seen.find("\033[") == std::string::npos, "TERM=dumb gets no control sequences");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pty-session-test VIEWER\n");
        return 2;
    }
    modes_before_the_first_key(argv[1]);
    ctrl_l_repaints(argv[1]);
    stop_from_outside(argv[1]);
    crash_with_input_redirected(argv[1]);
    dumb_terminal(argv[1]);
    return failures == 0 ? 0 : 1;
}
