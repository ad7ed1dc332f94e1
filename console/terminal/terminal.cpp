// The terminal back end: the VT session (what the bytes mean, both ways), the
// POSIX terminal under it, and the environment's policy, tied together here.
// One session and one terminal per program: the platform functions have no
// state argument.
#include <cstdio>
#include <cstdlib>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "console/console.h"
#include "console/platform.h"
#include "console/terminal/terminal_description.h"
#include "console/terminal/terminal_policy.h"
#include "console/terminal/terminal_signals.h"
#include "console/terminal/tty_posix.h"
#include "console/terminal/vt_session.h"

namespace pellix {

namespace {

constexpr int delay_step_ms = 50;  // a delay still notices resizes and signals

struct Terminal {
    bool failed = false;  // no terminal to use: nothing was changed
    // Taken at the first update, so that a message written before it (a bad
    // colour argument) stays readable as plain lines.
    bool started = false;
    VtSession vt;
    Tty tty;
    const Console* console = nullptr;  // what a repaint during a wait shows
    int gone_code = -1;                // the input is gone or a stop came: the exit code
};

Terminal term;
WriterOutput output;  // what the next write() sends

void mark_gone(int code) {
    if (term.gone_code < 0) term.gone_code = code;
}

// Sends what the output holds, in one write() where the terminal takes it.
// A terminal that no longer takes output is gone.
void flush_output() {
    if (output.length > 0 && !tty_write(output.bytes, output.length)) mark_gone(1);
    output.length = 0;
}

void prepare_crash_restore() {
    static WriterOutput bytes;
    vt_crash_bytes(term.vt, bytes);
    tty_arm_crash_restore(term.tty, bytes.bytes, bytes.length);
}

// The window's size decides the layout; a change is a new crash restore too.
void read_layout() {
    int lines = 0, columns = 0;
    tty_size(lines, columns);
    if (vt_place(term.vt, lines, columns)) prepare_crash_restore();
}

// send: false leaves the bytes in the output for more to join them. An
// update too large for the buffer goes out in parts.
void compose(const Console& c, bool send = true) {
    Frame frame;
    frame.cells = c.cells;
    frame.cursor_visible = cursor_visible(c);
    frame.cursor_col = c.cursor_col;
    frame.cursor_row = c.cursor_row;
    frame.bright_backgrounds = c.bright_backgrounds;
    frame.scroll = c.scroll_unknown ? ScrollHint{} : c.scrolled;
    while (!vt_frame(term.vt, frame, output))
        flush_output();
    if (send) flush_output();
}

void read_input();

// What was typed before the questions go out is keys, never their answers.
void read_typed_ahead() {
    for (int reads = 0; reads < 8 && term.gone_code < 0 && input_room(term.vt.input) > 0; ++reads) {
        if (!tty_wait(term.tty, 0, true).input) return;
        read_input();
    }
}

bool start() {
    if (term.started) return true;
    if (term.failed) return false;
    if (!tty_open(term.tty)) {
        tty_complain("needs a terminal");
        term.failed = true;
        mark_gone(1);
        return false;
    }
    term.started = true;
    tty_raw(term.tty, true);
    read_layout();
    prepare_crash_restore();
    read_typed_ahead();
    vt_enter(term.vt, tty_now_ms(), output);
    return true;
}

void show(const Console& c) {
    if (!start() || term.gone_code >= 0) return;
    term.console = &c;
    if (take_resize()) read_layout();
    compose(c);
}

void repaint_all() {
    vt_forget(term.vt);
    if (term.console != nullptr) show(*term.console);
}

// Ctrl-Z, or a stop request from outside: give the terminal back, stop, and
// take it again when continued.
void suspend() {
    if (!term.started) {
        stop_like_ctrl_z();
        return;
    }
    vt_leave(term.vt, output);
    flush_output();
    tty_raw(term.tty, false);
    stop_like_ctrl_z();
    tty_raw(term.tty, true);
    read_layout();
    vt_resume(term.vt, output);
    repaint_all();
}

// What the signal handlers noted: acted on here, between reads.
void act_on_signals() {
    drain_wake_pipe();
    if (const int sig = take_stop_signal()) mark_gone(128 + sig);
    if (take_interrupt()) note_break(term.vt.input);
    if (take_suspend()) suspend();
    if (take_resize()) {
        read_layout();
        repaint_all();
    }
}

void feed(const std::uint8_t* bytes, std::size_t n) {
    const VtEvents e = vt_feed(term.vt, bytes, n, tty_now_ms(), output);
    if (e.modes_switched) {
        // A crash would switch the new mode off again.
        prepare_crash_restore();
        flush_output();
    }
    if (e.repaint) repaint_all();
    if (e.suspend) suspend();
}

// Answers still on their way would reach the shell after exit: they are read
// first, until the closing one or the end of the wait. A mode answered only
// now was never switched, and stays as it is; keys typed now go with the
// program.
void await_replies() {
    for (long long now = tty_now_ms(); vt_awaiting_replies(term.vt, now); now = tty_now_ms()) {
        const TtyReady ready =
            tty_wait(term.tty, static_cast<int>(term.vt.replies_due - now), true);
        if (!ready.input) {
            if (!ready.woken) return;
            drain_wake_pipe();  // the notes stay for nobody: the program is ending
            continue;
        }
        std::uint8_t bytes[256];
        const long n = tty_read(term.tty, bytes, sizeof bytes);
        if (n <= 0) return;
        vt_feed_at_exit(term.vt, bytes, static_cast<std::size_t>(n));
    }
}

// Reads what is waiting, no more than the key queue has room for: the rest
// stays with the terminal until the viewer takes keys.
void read_input() {
    std::uint8_t bytes[256];
    const std::size_t room = input_room(term.vt.input);
    if (room == 0) return;  // a read of nothing would look like the end of input
    const long n = tty_read(term.tty, bytes, room < sizeof bytes ? room : sizeof bytes);
    if (n > 0) {
        feed(bytes, static_cast<std::size_t>(n));
    } else if (n == 0) {
        // The terminal hung up or the input ended.
        act_on_signals();
        mark_gone(stop_signal_seen() != 0 ? 128 + stop_signal_seen() : 1);
    }
}

// Reads what the terminal sent, waiting up to wait_ms (-1: until something
// comes). A key sequence left open longer than the escape delay is given up.
void pump(int wait_ms) {
    act_on_signals();
    // A break request from outside is a key already: the wait is over.
    if (term.gone_code >= 0 || !term.started || term.vt.input.count > 0) return;
    const long long deadline = vt_deadline(term.vt);
    if (deadline >= 0) {
        const long long now = tty_now_ms();
        if (deadline <= now) {
            vt_time(term.vt, now);
            return;
        }
        if (wait_ms < 0 || wait_ms > deadline - now) wait_ms = static_cast<int>(deadline - now);
    }
    const TtyReady ready = tty_wait(term.tty, wait_ms, true);
    if (ready.interrupted) return;  // a signal: its note is read next time
    if (!ready.input && !ready.woken) {
        vt_time(term.vt, tty_now_ms());
        return;
    }
    if (ready.woken) act_on_signals();
    if (ready.input) read_input();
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
    if (term.started) tty_raw(term.tty, false);
}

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

bool platform_output_is_display() {
    return tty_output_is_terminal();
}

PlatformDisplay platform_open() {
    EnvironmentValues env;
    env.utf8_locale = tty_locale_utf8();
    term.tty.wake_fd = install_signal_handlers();
    PlatformDisplay d;
    const char* name = std::getenv("TERM");
    static TerminalDescription loaded;
    const DescriptionStatus status = load_description(name, loaded);
    if (status != DescriptionStatus::ok) {
        char message[400];
        if (status == DescriptionStatus::no_term) {
            std::snprintf(message, sizeof message, "TERM is not set: cannot use this terminal");
        } else {
            char shown[256];
            std::snprintf(message, sizeof message, "%s '%s' (TERM)", status_text(status),
                          escaped(name, shown, sizeof shown));
        }
        tty_complain(message);
        term.failed = true;
        d.failed = Exit{1};
        return d;
    }
    env.no_color = std::getenv("NO_COLOR");
    env.tmux = std::getenv("TMUX");
    env.escdelay = std::getenv("ESCDELAY");
    vt_init(term.vt, loaded, decide_policy(loaded, env));
    std::atexit(restore_at_exit);
    // A terminal cannot tell the attribute under its cursor: assume the PC default.
    d.start_attr = 0x07;
    return d;
}

DisplayClass platform_classify() {
    return DisplayClass{term.vt.setup.kind != 1, term.vt.setup.kind == 3};
}

void platform_show(const Console& c) {
    show(c);
}

bool platform_key_waiting() {
    if (term.vt.input.count == 0 && term.gone_code < 0) pump(0);
    return term.vt.input.count > 0 || term.gone_code >= 0;
}

Exit platform_wait_key() {
    while (term.vt.input.count == 0 && term.gone_code < 0) {
        if (!term.started) mark_gone(1);
        pump(-1);
    }
    // Keys read before the input went away are still the program's.
    return term.vt.input.count > 0 ? Exit{} : Exit{term.gone_code};
}

Key platform_take_key() {
    if (const Exit e = platform_wait_key()) return Key{0, false, e};
    std::uint8_t code = 0;
    if (!take_code(term.vt.input, code)) return Key{0, false, Exit{term.gone_code}};
    return Key{code, false, Exit{}};
}

void platform_flush_keys() {
    drop_codes(term.vt.input);
    if (term.started) tty_flush_input(term.tty);
}

bool platform_break_noted() {
    return term.vt.input.break_seen;
}

void platform_bell() {
    vt_bell(term.vt);
}

Exit platform_delay(std::uint16_t ms) {
    // Typed keys stay queued; a resize or a stop request is still seen.
    const long long end = tty_now_ms() + ms;
    for (long long left = ms; left > 0; left = end - tty_now_ms()) {
        tty_wait(term.tty, static_cast<int>(left < delay_step_ms ? left : delay_step_ms), false);
        act_on_signals();
        if (term.gone_code >= 0) return Exit{term.gone_code};
    }
    return Exit{};
}

void platform_wait_key_or_output(WaitHandle output, std::uint16_t ms) {
    if (term.vt.input.count > 0 || term.gone_code >= 0) return;
    tty_wait_key_or_output(term.tty, term.started, output, ms);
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
    if (term.gone_code < 0 && term.vt.fits) compose(c, false);
    if (!vt_leave(term.vt, output)) {
        flush_output();  // no room left beside the frame: the way out alone
        vt_leave(term.vt, output);
    }
    flush_output();
    tty_raw(term.tty, false);
    term.started = false;
    tty_close(term.tty);
}

}  // namespace pellix
