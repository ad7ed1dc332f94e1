/*
 * The POSIX side of holding the terminal. tty_open picks stdin when it is a terminal, or opens
 * /dev/tty and owns it until tty_close. It saves that descriptor's modes and builds a raw copy,
 * and tty_raw switches between the two. Waits poll the input together with the signal handlers'
 * wake-up pipe, so a signal ends a wait.
 */
#include "console/terminal/tty_posix.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "console/terminal/terminal_signals.h"

namespace pellix {

bool tty_locale_utf8() {
    // nl_langinfo reports the character set only after LC_CTYPE is taken from the environment.
    std::setlocale(LC_CTYPE, "");  // only the character set matters here
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void tty_complain(const char* text) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text);
}

bool tty_output_is_terminal() {
    return ::isatty(STDOUT_FILENO) != 0;
}

bool tty_open(Tty& t) {
    if (::isatty(STDIN_FILENO)) {
        t.in_fd = STDIN_FILENO;
    } else {
        t.in_fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
        t.own_in = t.in_fd >= 0;
    }
    // An opened /dev/tty stays open here even on failure, so tty_close is still needed.
    if (t.in_fd < 0 || !::isatty(STDOUT_FILENO)) return false;
    // Without saved modes, tty_raw does nothing and a crash restores no modes.
    t.have_saved = ::tcgetattr(t.in_fd, &t.saved) == 0;
    t.raw = t.saved;
    // Keys as they come, Ctrl-C and Ctrl-Z as bytes; output untranslated, as
    // the writer composes it.
    ::cfmakeraw(&t.raw);
    return true;
}

void tty_close(Tty& t) {
    if (t.own_in) ::close(t.in_fd);
    t.own_in = false;
}

void tty_raw(const Tty& t, bool on) {
    if (t.have_saved) ::tcsetattr(t.in_fd, TCSANOW, on ? &t.raw : &t.saved);
}

void tty_size(int& lines, int& columns) {
    winsize ws{};
    // A failed query gives 0 lines and 0 columns.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{};
    lines = ws.ws_row;
    columns = ws.ws_col;
}

bool tty_write(const char* bytes, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        // A short write goes on from done; EINTR retries; 0 or any other error gives false.
        const ssize_t k = ::write(STDOUT_FILENO, bytes + done, n - done);
        if (k > 0) {
            done += static_cast<std::size_t>(k);
        } else if (k < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

void tty_flush_input(const Tty& t) {
    ::tcflush(t.in_fd, TCIFLUSH);
}

TtyReady tty_wait(const Tty& t, int ms, bool watch_input) {
    // A descriptor of -1 is skipped by poll, so input goes unwatched when watch_input is false.
    pollfd watched[2] = {{watch_input ? t.in_fd : -1, POLLIN, 0}, {t.wake_fd, POLLIN, 0}};
    TtyReady r;
    const int ready = ::poll(watched, 2, ms);
    // A failed poll, such as one cut by a signal, sets interrupted; a timeout leaves every field
    // false.
    r.interrupted = ready < 0;
    if (ready <= 0) return r;
    r.input = watched[0].revents != 0;
    r.woken = watched[1].revents != 0;
    return r;
}

void tty_wait_key_or_output(const Tty& t, bool watch_input, WaitHandle output, int ms) {
    // On POSIX the handle is a descriptor.
    const int out_fd = static_cast<int>(output.value);
    pollfd watched[3] = {
        {watch_input ? t.in_fd : -1, POLLIN, 0}, {out_fd, POLLOUT, 0}, {t.wake_fd, POLLIN, 0}};
    ::poll(watched, 3, ms);
}

long tty_read(const Tty& t, std::uint8_t* bytes, std::size_t size) {
    const ssize_t n = ::read(t.in_fd, bytes, size);
    if (n > 0) return static_cast<long>(n);
    // -1 asks the caller to read again later; 0 is end of input or an error.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return -1;
    return 0;
}

long long tty_now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 500000000 ns give 2500 ms.
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void tty_arm_crash_restore(const Tty& t, const char* bytes, std::size_t n) {
    set_crash_restore(bytes, n, STDOUT_FILENO, t.in_fd, t.have_saved ? &t.saved : nullptr);
}

}  // namespace pellix
