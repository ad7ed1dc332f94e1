// The viewer in a pseudo-terminal, read as the raw bytes a terminal gets (no
// tmux in between to add or hide anything), with this program in the part of
// the terminal that answers questions: the terminal's modes are changed only
// where it said they are off and left as they were found, Ctrl-L repaints, a
// stop from outside leaves it running, every signal that ends the viewer
// gives the terminal back first, and a crash puts back the terminal's modes on
// the descriptor it changed.
// Usage: pty-session-test VIEWER
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    termios given{};   // the terminal's modes before the viewer ran
};

enum class Input : std::uint8_t { terminal, null };

// A new terminal's own modes, to start the viewer's with.
termios fresh_modes() {
    termios t{};
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &t);
        close(master);
        close(slave);
    }
    return t;
}

// typed_ahead is in the terminal before the viewer starts, as keys typed
// while a slow program loads.
Session start(const char* viewer, const char* term, Input input,
              const std::string& typed_ahead = "") {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    Session s;
    s.given = fresh_modes();
    int slave = -1;
    if (openpty(&s.fd, &slave, nullptr, &s.given, &ws) != 0) return s;
    [[maybe_unused]] const ssize_t n = write(s.fd, typed_ahead.data(), typed_ahead.size());
    s.pid = fork();
    if (s.pid == 0) {
        close(s.fd);
        login_tty(slave);
        // A crash test must not leave a core file behind.
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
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
    close(slave);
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

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

constexpr const char* first_paint = "Esc: quit";
constexpr const char* alternate_on = "\033[?1049h";
constexpr const char* alternate_off = "\033[?1049l";
// xterm's modes for Meta, Alt and the wheel, as xterm-256color is asked about them.
constexpr int xterm_modes[] = {1036, 1039, 1007};
constexpr const char* questions = "\033[?1036$p\033[?1039$p\033[?1007$p\033[c";

std::string mode_switch(int mode, char h_or_l) {
    return "\033[?" + std::to_string(mode) + h_or_l;
}

// The terminal's side: each mode reported in the given state (0: no report),
// then the device attributes, which close the answers (unless not wanted).
void answer(Session& s, int state, bool attributes) {
    std::string reply;
    for (int mode : xterm_modes) {
        if (state != 0)
            reply += "\033[?" + std::to_string(mode) + ";" + std::to_string(state) + "$y";
    }
    if (attributes) reply += "\033[?64;1;2;6;22c";
    send(s, reply.c_str());
}

void modes_left_as_found(const char* viewer) {
    struct Case {
        const char* name;
        int state;  // 1 set, 2 reset, 0 none
        bool attributes;
    } const cases[] = {
        {"modes found set", 1, true},
        {"modes found reset", 2, true},
        {"no answer at all", 0, false},
        {"no mode answered, as tmux does", 0, true},
    };
    for (const Case& c : cases) {
        std::string name = std::string(c.name) + ": ";
        Session s = start(viewer, "xterm-256color", Input::terminal);
        // The terminal answers only once the first frame is there: the first
        // frame must not wait for answers.
        check(read_until(s, first_paint), (name + "the first page is painted").c_str());
        const std::string first = s.seen;
        check(has(first, alternate_on) && has(first, "\033[?1h") && has(first, "\033[3 q"),
              (name + "alternate screen, keypad and cursor shape before any key").c_str());
        check(has(first, questions),
              (name + "the modes are asked about with the first frame").c_str());
        answer(s, c.state, c.attributes);
        if (c.state == 2) {
            bool all_on = true;
            for (int mode : xterm_modes)
                all_on = read_until(s, mode_switch(mode, 'h'), first.size()) && all_on;
            check(all_on, (name + "each mode found off is switched on").c_str());
        }
        // Keys come after the answers: once a page down shows, the answers were read.
        std::size_t mark = s.seen.size();
        send(s, "\033[6~");
        check(read_until(s, "45", mark), (name + "keys work after the answers").c_str());
        mark = s.seen.size();
        send(s, "\033");
        check(exited_with(finish(s), 0), (name + "Esc ends with 0").c_str());
        const std::string tail = s.seen.substr(mark);
        const std::size_t leave = tail.find(alternate_off);
        check(leave != std::string::npos, (name + "at exit the alternate screen is left").c_str());
        check(has(tail, "\033[0 q"), (name + "the cursor shape is reset at exit").c_str());
        if (c.state == 2) {
            const std::size_t off =
                tail.find(mode_switch(1007, 'l') + mode_switch(1039, 'l') + mode_switch(1036, 'l'));
            check(off != std::string::npos && off < leave,
                  (name + "at exit the modes go off again, then the alternate screen").c_str());
        } else {
            bool untouched = true;
            for (int mode : xterm_modes)
                untouched = untouched && !has(s.seen, mode_switch(mode, 'h')) &&
                            !has(s.seen, mode_switch(mode, 'l'));
            check(untouched, (name + "no mode is switched, on or off").c_str());
        }
    }
}

// Terminals not of xterm's kind are neither asked nor sent its modes.
void other_terminals_are_sent_no_modes(const char* viewer) {
    for (const char* term : {"linux", "vt100", "ansi"}) {
        const std::string name = std::string("TERM=") + term + ": ";
        Session s = start(viewer, term, Input::terminal);
        check(read_until(s, first_paint), (name + "the first page is painted").c_str());
        send(s, "\033");
        check(exited_with(finish(s), 0), (name + "Esc ends with 0").c_str());
        bool none = !has(s.seen, "$p") && !has(s.seen, "\033[c");
        for (int mode : xterm_modes)
            none = none && !has(s.seen, "\033[?" + std::to_string(mode));
        check(none, (name + "no question and no xterm mode").c_str());
    }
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

// The signals whose default action ends a process, as this system has
// them: each is sent to a child that waits with every signal at its
// default, and those that end it are listed. Numbers the C library keeps
// for itself are passed over.
std::vector<int> signals_that_end_a_process() {
    std::vector<int> found;
    sigset_t all, before;
    sigfillset(&all);
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        struct sigaction current {};
        if (sig == SIGKILL || sigaction(sig, nullptr, &current) != 0) continue;
        sigprocmask(SIG_SETMASK, &all, &before);
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            for (int other = 1; other <= SIGRTMAX; ++other)
                signal(other, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (;;)
                pause();
        }
        kill(pid, sig);  // pending until the child lets it in
        sigprocmask(SIG_SETMASK, &before, nullptr);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 50 && !ended; ++i) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) usleep(2000);
        }
        if (ended && WIFSIGNALED(status) && WTERMSIG(status) == sig) found.push_back(sig);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    return found;
}

std::string signal_name(int sig) {
    if (sig >= SIGRTMIN) return "SIGRTMIN+" + std::to_string(sig - SIGRTMIN);
    const char* abbrev = sigabbrev_np(sig);
    return std::string("SIG") + (abbrev != nullptr ? abbrev : std::to_string(sig).c_str());
}

// Every signal that ends a process ends the viewer only after the terminal
// has the way out and its modes back: as 128 + the signal, as the signal
// itself for a fault, and SIGINT as the break request (255) at once, with
// no key after it. A hang-up sent while the terminal is still there is one
// of them.
void ending_signals(const char* viewer) {
    const std::vector<int> all = signals_that_end_a_process();
    check(all.size() > 30, "the system lists its ending signals");
    for (int sig : all) {
        const std::string name = signal_name(sig) + ": ";
        Session s = start(viewer, "xterm-256color", Input::terminal);
        check(read_until(s, first_paint), (name + "the first page is painted").c_str());
        answer(s, 2, true);
        check(read_until(s, mode_switch(1007, 'h')), (name + "the wheel mode is on").c_str());
        termios running{};
        tcgetattr(s.fd, &running);
        const std::size_t mark = s.seen.size();
        kill(s.pid, sig);
        const int status = wait_for_end(s);
        const bool as_signal = status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == sig;
        if (sig == SIGINT) {
            check(exited_with(status, 255), (name + "the break request, at once").c_str());
        } else {
            check(exited_with(status, 128 + sig) || as_signal,
                  (name + "ends with 128 + the signal, or by it").c_str());
        }
        termios after{};
        tcgetattr(s.fd, &after);
        close(s.fd);
        const std::string tail = s.seen.substr(mark);
        check(has(tail, alternate_off) && has(tail, "\033[?1l") && has(tail, "\033[?25h") &&
                  has(tail, mode_switch(1007, 'l')),
              (name + "the way out: alternate screen, keypad, cursor, modes").c_str());
        check(!same_modes(s.given, running) && same_modes(s.given, after),
              (name + "the terminal's modes are back").c_str());
    }
}

// An answer is taken only for a question that is out: one typed ahead
// before the viewer asked is no answer, and the real one still counts.
void answers_typed_ahead_are_not_answers(const char* viewer) {
    Session s = start(viewer, "xterm-256color", Input::terminal, "\033[?1036;2$y");
    check(read_until(s, first_paint), "typed-ahead answer: the first page is painted");
    answer(s, 1, true);
    std::size_t mark = s.seen.size();
    send(s, "\033[6~");
    check(read_until(s, "45", mark), "typed-ahead answer: keys work after the answers");
    send(s, "\033");
    check(exited_with(finish(s), 0), "typed-ahead answer: Esc ends with 0");
    check(!has(s.seen, mode_switch(1036, 'h')) && !has(s.seen, mode_switch(1036, 'l')),
          "typed-ahead answer: the mode the terminal has set is left alone");
}

// What the terminal sends of its own (a title report, a setting, the
// mouse) never acts as keys: the spaces inside would scroll.
void terminal_strings_are_no_keys(const char* viewer) {
    Session s = start(viewer, "xterm-256color", Input::terminal);
    check(read_until(s, first_paint), "terminal strings: the first page is painted");
    answer(s, 1, true);
    send(s, "\033]l my title \033\\\033P1$r2 q\033\\\033[M !!\033]11;rgb:0/0/0 \007");
    const std::size_t mark = s.seen.size();
    send(s, "\033[6~");
    check(read_until(s, "45", mark), "terminal strings: PgDn from the first line after them");
    send(s, "\033");
    check(exited_with(finish(s), 0), "terminal strings: Esc ends with 0");
}

void crash_with_input_redirected(const char* viewer) {
    Session s = start(viewer, "xterm-256color", Input::null);
    check(read_until(s, first_paint), "with standard input not a terminal, the viewer runs");
    termios running{};
    tcgetattr(s.fd, &running);
    check(!same_modes(s.given, running), "the viewer put the terminal in raw mode");
    kill(s.pid, SIGSEGV);
    const int status = wait_for_end(s);
    check(status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV,
          "the crash takes its course");
    termios after{};
    tcgetattr(s.fd, &after);
    close(s.fd);
    check(same_modes(s.given, after), "after the crash the terminal has its modes back");
    check(s.seen.find(alternate_off) != std::string::npos, "the crash leaves the alternate screen");
}

void dumb_terminal(const char* viewer) {
    Session s = start(viewer, "dumb", Input::terminal);
    const int status = finish(s);
    check(exited_with(status, 1), "TERM=dumb ends with 1");
    check(s.seen.find("'dumb' (TERM)") != std::string::npos, "TERM=dumb is named in one line");
    check(s.seen.find("\033[") == std::string::npos, "TERM=dumb gets no control sequences");
}

// A TERM naming no description is shown in the message, its control bytes
// as escapes: a hostile value must not reach the terminal as a sequence.
void hostile_terminal_name(const char* viewer) {
    Session s = start(viewer,
                      "x\033]0;PWNED\007\033[2J\x9b"
                      "1m",
                      Input::terminal);
    const int status = finish(s);
    check(exited_with(status, 1), "an unknown TERM ends with 1");
    check(s.seen.find("'x\\x1B]0;PWNED\\x07\\x1B[2J\\x9B1m' (TERM)") != std::string::npos,
          "an unknown TERM is named with its control bytes escaped");
    check(s.seen.find('\033') == std::string::npos && s.seen.find('\007') == std::string::npos,
          "an unknown TERM's control bytes never reach the terminal");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pty-session-test VIEWER\n");
        return 2;
    }
    modes_left_as_found(argv[1]);
    other_terminals_are_sent_no_modes(argv[1]);
    ctrl_l_repaints(argv[1]);
    stop_from_outside(argv[1]);
    ending_signals(argv[1]);
    answers_typed_ahead_are_not_answers(argv[1]);
    terminal_strings_are_no_keys(argv[1]);
    crash_with_input_redirected(argv[1]);
    dumb_terminal(argv[1]);
    hostile_terminal_name(argv[1]);
    return failures == 0 ? 0 : 1;
}
