// The terminal back end: the cell screen shown through our own screen writer
// on the terminal's terminfo description, one write() per update; keys read
// from the terminal's bytes and decoded by our own table. Nothing of a curses
// screen layer: the cell screen already is the model of the terminal.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "console/console.h"
#include "console/platform.h"
#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/terminal_layout.h"
#include "console/terminal/terminal_modes.h"
#include "console/terminal/terminal_signals.h"

namespace pellix {

namespace {

constexpr int default_escape_delay_ms = 50;
constexpr int delay_step_ms = 50;  // a delay still notices resizes and signals
// How long after the start's questions a quitting viewer still waits for
// their answers, so that none reaches the shell.
constexpr int reply_wait_ms = 500;

struct Terminal {
    bool failed = false;  // no terminal to use: nothing was changed
    TerminalDescription description;
    ScreenSetup setup;
    TerminalModes modes;
    long long replies_due = 0;  // the end of the wait for answers at exit
    int escape_delay_ms = default_escape_delay_ms;
    int wake_fd = -1;  // signals wake the waits through it
    // Taken at the first update, so that a message written before it (a bad
    // colour argument) stays readable as plain lines.
    bool started = false;
    int in_fd = -1;
    bool own_in = false;  // /dev/tty, opened because standard input is not it
    termios saved{};
    bool have_saved = false;
    termios raw{};
    bool fits = true;
    bool notice_shown = false;
    WriterState writer;
    const Console* console = nullptr;  // what a repaint during a wait shows
    TerminalInput input;
    long long sequence_deadline = 0;  // when a started key sequence is given up
    bool bell_pending = false;
    int gone_code = -1;  // the input is gone or a stop came: the exit code
};

Terminal term;
WriterOutput output;  // what the next write() sends

long long now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void mark_gone(int code) {
    if (term.gone_code < 0) term.gone_code = code;
}

// Sends what the output holds, in one write() where the terminal takes it.
// A terminal that no longer takes output is gone.
void flush_output() {
    std::size_t done = 0;
    while (done < output.length) {
        const ssize_t n = ::write(STDOUT_FILENO, output.bytes + done, output.length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            mark_gone(1);
            break;
        }
    }
    output.length = 0;
}

void append_text(const char* s) {
    const std::size_t n = std::strlen(s);
    if (output.length + n <= output.limit) {
        std::memcpy(output.bytes + output.length, s, n);
        output.length += n;
    }
}

void append_bytes(const ModeBytes& b) {
    if (output.length + b.length <= output.limit) {
        std::memcpy(output.bytes + output.length, b.bytes, b.length);
        output.length += b.length;
    }
}

void append_cap(Cap cap) {
    if (has(term.description, cap)) append_text(capability(term.description, cap));
}

// What a crash writes: everything back as on leaving, whatever the layout.
void prepare_crash_restore() {
    static WriterState scratch;
    static WriterOutput bytes;
    scratch = WriterState{};
    scratch.setup = term.setup;
    scratch.region_changed = true;
    scratch.region_lines = term.setup.lines;
    bytes.length = 0;
    append_leave(term.description, term.modes, scratch, bytes);
    set_crash_restore(bytes.bytes, bytes.length, STDOUT_FILENO, term.in_fd,
                      term.have_saved ? &term.saved : nullptr);
}

// The window's size decides the layout; a change is a new crash restore too.
void read_layout() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{};
    ScreenSetup setup = term.setup;
    term.fits = place_screen(ws.ws_row, ws.ws_col, setup);
    if (!(setup == term.setup)) {
        term.setup = setup;
        term.notice_shown = false;
        prepare_crash_restore();
    }
}

void show_notice() {
    append_region_reset(term.description, term.writer, output);
    append_cap(Cap::sgr0);
    append_cap(Cap::civis);
    append_cap(Cap::clear);
    char notice[128];
    small_window_notice(term.setup, notice, sizeof notice);
    append_text(notice);
    flush_output();
    invalidate(term.writer);
    term.notice_shown = true;
}

// send: false leaves the bytes in the output for more to join them.
void compose(const Console& c, bool send = true) {
    Frame frame;
    frame.cells = c.cells;
    frame.cursor_visible = cursor_visible(c);
    frame.cursor_col = c.cursor_col;
    frame.cursor_row = c.cursor_row;
    frame.bright_backgrounds = c.bright_backgrounds;
    frame.scroll = c.scroll_unknown ? ScrollHint{} : c.scrolled;
    if (term.bell_pending) append_text("\a");
    term.bell_pending = false;
    // An update too large for the buffer goes out in parts.
    while (!compose_update(term.description, term.setup, frame, term.writer, output)) {
        flush_output();
        frame.scroll = ScrollHint{};
    }
    if (send) flush_output();
}

void enter_raw_mode() {
    if (term.have_saved) ::tcsetattr(term.in_fd, TCSANOW, &term.raw);
}

void leave_raw_mode() {
    if (term.have_saved) ::tcsetattr(term.in_fd, TCSANOW, &term.saved);
}

bool start() {
    if (term.started) return true;
    if (term.failed) return false;
    if (::isatty(STDIN_FILENO)) {
        term.in_fd = STDIN_FILENO;
    } else {
        term.in_fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
        term.own_in = term.in_fd >= 0;
    }
    if (term.in_fd < 0 || !::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "%s: needs a terminal\n", program_invocation_short_name);
        term.failed = true;
        mark_gone(1);
        return false;
    }
    term.have_saved = ::tcgetattr(term.in_fd, &term.saved) == 0;
    term.raw = term.saved;
    // Keys as they come, Ctrl-C and Ctrl-Z as bytes; output untranslated, as
    // the writer composes it.
    ::cfmakeraw(&term.raw);
    term.started = true;
    enter_raw_mode();
    read_layout();
    prepare_crash_restore();
    append_enter(term.description, term.modes, term.writer, output);
    // Asked with the first frame; the answers come with the first reads.
    append_bytes(mode_queries(term.modes));
    term.replies_due = now_ms() + reply_wait_ms;
    return true;
}

void show(const Console& c) {
    if (!start() || term.gone_code >= 0) return;
    term.console = &c;
    if (take_resize()) read_layout();
    if (!term.fits) {
        if (!term.notice_shown) show_notice();
        flush_output();
        return;
    }
    term.notice_shown = false;
    compose(c);
}

void repaint_all() {
    invalidate(term.writer);
    if (term.console != nullptr) show(*term.console);
}

// Ctrl-Z, or a stop request from outside: give the terminal back, stop, and
// take it again when continued.
void suspend() {
    if (!term.started) {
        stop_like_ctrl_z();
        return;
    }
    append_leave(term.description, term.modes, term.writer, output);
    flush_output();
    leave_raw_mode();
    stop_like_ctrl_z();
    enter_raw_mode();
    read_layout();
    append_enter(term.description, term.modes, term.writer, output);
    repaint_all();
}

// What the signal handlers noted: acted on here, between reads.
void act_on_signals() {
    drain_wake_pipe();
    if (const int sig = take_stop_signal()) mark_gone(128 + sig);
    if (take_interrupt()) feed_byte(term.input, 3);  // the break request
    if (take_suspend()) suspend();
    if (take_resize()) {
        read_layout();
        repaint_all();
    }
}

// The terminal's answers: a mode found off is switched on at once, and a
// crash would switch it off again.
void take_replies() {
    TerminalReply reply;
    bool switched = false;
    while (take_reply(term.input, reply)) {
        const ModeBytes now = note_reply(term.modes, reply);
        append_bytes(now);
        switched = switched || now.length > 0;
    }
    if (!switched) return;
    prepare_crash_restore();
    flush_output();
}

void feed(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        switch (feed_byte(term.input, bytes[i])) {
            case TerminalAction::suspend: suspend(); break;
            case TerminalAction::repaint: repaint_all(); break;
            case TerminalAction::none: break;
        }
    }
    take_replies();
    if (input_in_sequence(term.input)) term.sequence_deadline = now_ms() + term.escape_delay_ms;
}

// Answers still on their way would reach the shell after exit: they are read
// first, until the closing one or the end of the wait. A mode answered only
// now was never switched, and stays as it is; keys typed now go with the
// program.
void await_replies() {
    while (term.modes.awaiting) {
        const long long left = term.replies_due - now_ms();
        if (left <= 0) return;
        pollfd watched{term.in_fd, POLLIN, 0};
        if (::poll(&watched, 1, static_cast<int>(left)) <= 0) return;
        std::uint8_t bytes[256];
        const ssize_t n = ::read(term.in_fd, bytes, sizeof bytes);
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i)
            feed_byte(term.input, bytes[i]);
        TerminalReply reply;
        while (take_reply(term.input, reply)) {
            if (reply.kind == TerminalReply::Kind::attributes) term.modes.awaiting = false;
        }
    }
}

// Reads what the terminal sent, waiting up to wait_ms (-1: until something
// comes). A key sequence left open longer than the escape delay is given up.
void pump(int wait_ms) {
    act_on_signals();
    if (term.gone_code >= 0 || !term.started) return;
    if (input_in_sequence(term.input)) {
        const long long left = term.sequence_deadline - now_ms();
        if (left <= 0) {
            input_timeout(term.input);
            return;
        }
        if (wait_ms < 0 || wait_ms > left) wait_ms = static_cast<int>(left);
    }
    pollfd watched[2] = {{term.in_fd, POLLIN, 0}, {term.wake_fd, POLLIN, 0}};
    const int ready = ::poll(watched, 2, wait_ms);
    if (ready < 0) return;  // a signal: its note is read next time
    if (ready == 0) {
        if (input_in_sequence(term.input) && now_ms() >= term.sequence_deadline)
            input_timeout(term.input);
        return;
    }
    if (watched[1].revents != 0) act_on_signals();
    if (watched[0].revents == 0) return;
    std::uint8_t bytes[256];
    const ssize_t n = ::read(term.in_fd, bytes, sizeof bytes);
    if (n > 0) {
        feed(bytes, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal hung up or the input ended.
        act_on_signals();
        mark_gone(stop_signal_seen() != 0 ? 128 + stop_signal_seen() : 1);
    }
}

// The program ended before it showed the screen: what the console wrote goes
// out as plain lines, so that a message stays readable.
void print_console_lines(const Console& c) {
    for (int row = 1; row < c.cursor_row; ++row) {
        int last = screen_columns;
        while (last > 0 && c.cells[(row - 1) * screen_columns + last - 1].ch == ' ')
            --last;
        for (int col = 1; col <= last; ++col) {
            char buf[4];
            const std::size_t n =
                encode_utf8(cp437_glyphs[c.cells[(row - 1) * screen_columns + col - 1].ch], buf);
            std::fwrite(buf, 1, n, stdout);
        }
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

// Whatever way the program ends, the terminal is not left raw.
void restore_at_exit() {
    if (term.started) leave_raw_mode();
}

}  // namespace

namespace {

// TERM comes from outside: its control bytes and bytes past ASCII are shown
// as \xNN, so a message never carries an escape sequence to the terminal.
const char* escaped(const char* text, char* out, std::size_t size) {
    std::size_t n = 0;
    for (const char* p = text; *p != '\0' && n + 5 <= size; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b >= 0x20 && b < 0x7F) {
            out[n++] = static_cast<char>(b);
        } else {
            n += static_cast<std::size_t>(std::snprintf(out + n, size - n, "\\x%02X", b));
        }
    }
    out[n] = '\0';
    return out;
}

}  // namespace

PlatformDisplay platform_open() {
    std::setlocale(LC_CTYPE, "");  // only the character set matters here
    term.setup.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    term.input.utf8 = term.setup.utf8;
    term.wake_fd = install_signal_handlers();
    PlatformDisplay d;
    const char* name = std::getenv("TERM");
    const DescriptionStatus status = load_description(nullptr, term.description);
    if (status != DescriptionStatus::ok) {
        if (status == DescriptionStatus::no_term) {
            std::fprintf(stderr, "%s: TERM is not set: cannot use this terminal\n",
                         program_invocation_short_name);
        } else {
            char shown[256];
            std::fprintf(stderr, "%s: %s '%s' (TERM)\n", program_invocation_short_name,
                         status_text(status), escaped(name, shown, sizeof shown));
        }
        term.failed = true;
        d.failed = Exit{1};
        return d;
    }
    term.setup.blink_is_bright = blink_is_bright(term.description);
    const char* no_colour = std::getenv("NO_COLOR");
    const int colours = term.description.colours;
    term.setup.kind = (no_colour != nullptr && no_colour[0] != '\0') ? 1
                      : colours >= 16                                ? 3
                      : colours >= 8                                 ? 2
                                                                     : 1;
    term.modes = plan_modes(term.description, std::getenv("TMUX") != nullptr);
    const char* delay = std::getenv("ESCDELAY");
    term.escape_delay_ms = delay != nullptr ? std::atoi(delay) : default_escape_delay_ms;
    if (term.escape_delay_ms <= 0) term.escape_delay_ms = default_escape_delay_ms;
    std::atexit(restore_at_exit);
    // A terminal cannot tell the attribute under its cursor: assume the PC default.
    d.start_attr = 0x07;
    return d;
}

DisplayClass platform_classify() {
    return DisplayClass{term.setup.kind != 1, term.setup.kind == 3};
}

void platform_show(const Console& c) {
    show(c);
}

bool platform_key_waiting() {
    if (term.input.count == 0 && term.gone_code < 0) pump(0);
    return term.input.count > 0 || term.gone_code >= 0;
}

Exit platform_wait_key() {
    while (term.input.count == 0 && term.gone_code < 0) {
        if (!term.started) mark_gone(1);
        pump(-1);
    }
    // Keys read before the input went away are still the program's.
    return term.input.count > 0 ? Exit{} : Exit{term.gone_code};
}

Key platform_take_key() {
    if (const Exit e = platform_wait_key()) return Key{0, false, e};
    std::uint8_t code = 0;
    if (!take_code(term.input, code)) return Key{0, false, Exit{term.gone_code}};
    return Key{code, false, Exit{}};
}

void platform_flush_keys() {
    drop_codes(term.input);
    if (term.started) ::tcflush(term.in_fd, TCIFLUSH);
}

bool platform_break_noted() {
    return term.input.break_seen;
}

void platform_bell() {
    term.bell_pending = true;  // goes out with the next update
}

Exit platform_delay(std::uint16_t ms) {
    // Typed keys stay queued; a resize or a stop request is still seen.
    const long long end = now_ms() + ms;
    for (long long left = ms; left > 0; left = end - now_ms()) {
        pollfd wake{term.wake_fd, POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(left < delay_step_ms ? left : delay_step_ms));
        act_on_signals();
        if (term.gone_code >= 0) return Exit{term.gone_code};
    }
    return Exit{};
}

void platform_wait_key_or_output(WaitHandle output, std::uint16_t ms) {
    if (term.input.count > 0 || term.gone_code >= 0) return;
    // On POSIX the handle is a descriptor.
    const int out_fd = static_cast<int>(output.value);
    pollfd watched[3] = {{term.started ? term.in_fd : -1, POLLIN, 0},
                         {out_fd, POLLOUT, 0},
                         {term.wake_fd, POLLIN, 0}};
    ::poll(watched, 3, ms);
}

void platform_close(const Console& c, int) {
    if (term.failed) return;
    if (!term.started) {
        print_console_lines(c);
        return;
    }
    if (term.gone_code < 0) await_replies();
    clear_crash_restore();
    // The way out goes to a terminal that hung up too: a hang-up sent from
    // elsewhere leaves it there, and a write to one that is gone just fails.
    // The last frame and the way out go in one write.
    if (term.gone_code < 0 && term.fits) compose(c, false);
    if (!append_leave(term.description, term.modes, term.writer, output)) {
        flush_output();  // no room left beside the frame: the way out alone
        append_leave(term.description, term.modes, term.writer, output);
    }
    flush_output();
    leave_raw_mode();
    term.started = false;
    if (term.own_in) ::close(term.in_fd);
}

}  // namespace pellix
