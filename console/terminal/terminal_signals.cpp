#include "console/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace pellix {

namespace {

volatile std::sig_atomic_t interrupt_noted = 0;
volatile std::sig_atomic_t stop_noted = 0;
volatile std::sig_atomic_t suspend_noted = 0;
volatile std::sig_atomic_t resize_noted = 0;
int stop_taken = 0;
int wake_pipe[2] = {-1, -1};

struct CrashRestore {
    char bytes[1024];
    std::size_t length = 0;
    int out_fd = -1;
    int tty_fd = -1;
    termios modes{};
    bool have_modes = false;
    volatile std::sig_atomic_t armed = 0;
};
CrashRestore crash;

void wake() {
    const int saved = errno;
    const char b = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &b, 1);
    errno = saved;
}

void on_interrupt(int) {
    interrupt_noted = 1;
    wake();
}
void on_stop(int sig) {
    stop_noted = sig;
    wake();
}
void on_suspend(int) {
    suspend_noted = 1;
    wake();
}
void on_resize(int) {
    resize_noted = 1;
    wake();
}

void on_crash(int sig) {
    if (crash.armed) {
        [[maybe_unused]] const ssize_t n = ::write(crash.out_fd, crash.bytes, crash.length);
        if (crash.have_modes) ::tcsetattr(crash.tty_fd, TCSANOW, &crash.modes);
    }
    std::raise(sig);  // the handler was reset: the default action follows
}

void handle(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

}  // namespace

int install_signal_handlers() {
    if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    // No SA_RESTART: a wait that a signal interrupts looks at the notes.
    handle(SIGINT, on_interrupt);
    // Every other signal that would end the program: it gives the terminal
    // back first, and ends with 128 + the signal.
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ,
                    SIGVTALRM, SIGPROF})
        handle(sig, on_stop);
    handle(SIGTSTP, on_suspend);
    handle(SIGWINCH, on_resize);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        handle(sig, on_crash, SA_RESETHAND);
    return wake_pipe[0];
}

bool take_interrupt() {
    const bool noted = interrupt_noted != 0;
    interrupt_noted = 0;
    return noted;
}

int take_stop_signal() {
    if (stop_noted != 0) stop_taken = stop_noted;
    return stop_noted;
}

int stop_signal_seen() {
    return stop_taken;
}

bool take_suspend() {
    const bool noted = suspend_noted != 0;
    suspend_noted = 0;
    return noted;
}

bool take_resize() {
    const bool noted = resize_noted != 0;
    resize_noted = 0;
    return noted;
}

void drain_wake_pipe() {
    char buffer[64];
    while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

void set_crash_restore(const char* bytes, std::size_t n, int out_fd, int tty_fd,
                       const termios* modes) {
    crash.armed = 0;
    crash.length = n < sizeof crash.bytes ? n : sizeof crash.bytes;
    std::memcpy(crash.bytes, bytes, crash.length);
    crash.out_fd = out_fd;
    crash.tty_fd = tty_fd;
    crash.have_modes = modes != nullptr;
    if (modes != nullptr) crash.modes = *modes;
    crash.armed = 1;
}

void clear_crash_restore() {
    crash.armed = 0;
}

void stop_like_ctrl_z() {
    handle(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);
    handle(SIGTSTP, on_suspend);
}

}  // namespace pellix
