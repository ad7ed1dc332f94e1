#include "console/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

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

// What the program does with a signal while it holds the terminal.
enum class Role : std::uint8_t {
    leave,      // its default does not end the program, or it cannot be caught
    interrupt,  // the break request
    suspend,
    resize,
    crash,  // a fault: the terminal is put back at once, then the default ends it
    stop,   // any other ending signal: noted, and the program ends with 128 + it
};

Role role_of(int sig) {
    switch (sig) {
        case SIGINT: return Role::interrupt;
        case SIGTSTP: return Role::suspend;
        case SIGWINCH: return Role::resize;
        // Raised by the program's own fault (or abort): no way back to a wait.
        case SIGSEGV:
        case SIGBUS:
        case SIGFPE:
        case SIGILL:
        case SIGABRT:
        case SIGSYS:
        case SIGTRAP: return Role::crash;
        // The few whose default is to go on, stop or continue, and the two
        // that cannot be caught.
        case SIGCHLD:
        case SIGCONT:
        case SIGURG:
        case SIGSTOP:
        case SIGTTIN:
        case SIGTTOU:
        case SIGKILL: return Role::leave;
        default: return Role::stop;
    }
}

}  // namespace

int install_signal_handlers() {
    if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    // Every signal the system has, the real-time ones included; numbers the C
    // library keeps for itself refuse a handler and are passed over.
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        struct sigaction before {};
        if (sigaction(sig, nullptr, &before) != 0) continue;
        // One that was ignored when the program started stays ignored, as
        // nohup and a shell's background jobs expect.
        if (before.sa_handler == SIG_IGN) continue;
        // No SA_RESTART: a wait that a signal interrupts looks at the notes.
        switch (role_of(sig)) {
            case Role::leave: break;
            case Role::interrupt: handle(sig, on_interrupt); break;
            case Role::suspend: handle(sig, on_suspend); break;
            case Role::resize: handle(sig, on_resize); break;
            case Role::crash: handle(sig, on_crash, SA_RESETHAND); break;
            case Role::stop: handle(sig, on_stop); break;
        }
    }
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
