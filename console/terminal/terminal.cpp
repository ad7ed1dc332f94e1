// The terminal back end: ncursesw shows the cell screen and reads the keys.
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"
#include "console/platform.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/terminal_colours.h"
#include "console/terminal/terminfo_query.h"

// After our own headers: curses defines macros with common names.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>

namespace pellix {

namespace {

constexpr int escape_delay_ms = 50;

struct Terminal {
    bool started = false;
    SCREEN* screen = nullptr;
    PlatformDisplay display;
    std::uint8_t kind = 3;
    bool utf8 = true;
    bool blink_is_bright = false;
    Cell shown[screen_cells];
    bool shown_valid = false;
    bool shown_bright = false;
    int cursor_state = -1;
    // Decoded key codes not yet taken (the scan code of an extended key).
    std::uint8_t pending[8];
    int pending_count = 0;
    bool break_noted = false;
    KeyDecoder decoder;
    int escape_delay = escape_delay_ms;
    // Key codes of ncurses that stand for PC keys, learnt from their definitions.
    static constexpr int key_map_size = 1024;
    PcKey key_map[key_map_size];
    bool key_known[key_map_size] = {};
};

Terminal term;

volatile std::sig_atomic_t interrupt_signal = 0;
volatile std::sig_atomic_t stop_signal = 0;

void on_interrupt(int) {
    interrupt_signal = 1;
}
void on_stop(int sig) {
    stop_signal = sig;
}

void install_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = on_stop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);
}

void restore_at_exit() {
    if (term.started && !isendwin()) endwin();
}

std::uint8_t classify(bool& blink_is_bright) {
    const char* term_name = std::getenv("TERM");
    blink_is_bright = term_name != nullptr && std::strcmp(term_name, "linux") == 0;
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour != nullptr && no_colour[0] != '\0') return 1;
    const TerminfoColours t = query_terminfo_colours();
    if (t.colours >= 16 && t.pairs >= 256) return 3;
    if (t.colours >= 8 && t.pairs >= 64) return 2;
    return 1;
}

void learn_key_codes() {
    // Whatever ncurses decodes for us is named by its terminfo string; read that
    // string with our own decoder so that no terminal's numbering is assumed.
    for (int code = KEY_MIN; code < KEY_MIN + Terminal::key_map_size; ++code) {
        const char* bytes = keybound(code, 0);
        if (bytes == nullptr) continue;
        PcKey key;
        if (decode_whole(bytes, key)) {
            term.key_map[code - KEY_MIN] = key;
            term.key_known[code - KEY_MIN] = true;
        }
        std::free(const_cast<char*>(bytes));
    }
}

void init_colours() {
    if (term.kind == 1) return;
    start_color();
    if (term.kind == 3) {
        for (int fg = 0; fg < 16; ++fg) {
            for (int bg = 0; bg < 16; ++bg) {
                const short pair = pair_for_16(fg, bg);
                if (pair != 0) init_pair(pair, curses_colour[fg], curses_colour[bg]);
            }
        }
        return;
    }
    for (int fg = 0; fg < 8; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
            const short pair = pair_for_8(fg, bg);
            if (pair != 0) init_pair(pair, curses_colour[fg], curses_colour[bg]);
        }
    }
}

void start_terminal() {
    if (term.started) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "pellix: needs a terminal on standard input and output\n");
        std::exit(1);
    }
    const char* delay = std::getenv("ESCDELAY");
    term.escape_delay = delay != nullptr ? std::atoi(delay) : escape_delay_ms;
    if (term.escape_delay <= 0) term.escape_delay = escape_delay_ms;
    term.screen = newterm(nullptr, stdout, stdin);
    if (term.screen == nullptr) {
        const char* name = std::getenv("TERM");
        std::fprintf(stderr, "pellix: cannot use the terminal '%s'\n", name ? name : "");
        std::exit(1);
    }
    term.started = true;
    std::atexit(restore_at_exit);
    if (delay == nullptr) set_escdelay(escape_delay_ms);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    leaveok(stdscr, FALSE);
    init_colours();
    learn_key_codes();
    term.shown_valid = false;
}

cchar_t cell_char(const Cell& cell, bool bright_backgrounds) {
    const CursesLook look = look_of(cell.attr, term.kind, bright_backgrounds, term.blink_is_bright);
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.reverse) attrs |= A_REVERSE;
    if (look.underline) attrs |= A_UNDERLINE;
    wchar_t text[2] = {L' ', L'\0'};
    if (!look.invisible && cell.ch != 0) {
        const char32_t u = cp437_glyphs[cell.ch];
        if (term.utf8) {
            text[0] = static_cast<wchar_t>(u);
        } else {
            text[0] = u < 0x7F && u >= 0x20 ? static_cast<wchar_t>(u) : L'?';
        }
    }
    cchar_t out;
    setcchar(&out, text, attrs, look.pair, nullptr);
    return out;
}

void show(const Console& c) {
    start_terminal();
    const bool all = !term.shown_valid || term.shown_bright != c.bright_backgrounds;
    const int rows = LINES < screen_rows ? LINES : screen_rows;
    const int cols = COLS < screen_columns ? COLS : screen_columns;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const Cell& cell = c.cells[row * screen_columns + col];
            Cell& old = term.shown[row * screen_columns + col];
            if (!all && old == cell) continue;
            // The bottom-right cell of a terminal cannot always be written
            // without scrolling; ncurses handles it through mvadd_wch's insert.
            const cchar_t ch = cell_char(cell, c.bright_backgrounds);
            mvadd_wch(row, col, &ch);
            old = cell;
        }
    }
    term.shown_valid = true;
    term.shown_bright = c.bright_backgrounds;
    const int visible = cursor_visible(c) ? 1 : 0;
    if (visible != term.cursor_state) {
        curs_set(visible);
        term.cursor_state = visible;
    }
    if (visible) move(c.cursor_row - 1, c.cursor_col - 1);
    refresh();
}

void push_key(const PcKey& key) {
    if (term.pending_count + 2 > static_cast<int>(sizeof term.pending)) return;
    if (key.extended) term.pending[term.pending_count++] = 0;
    term.pending[term.pending_count++] = key.code;
    if (!key.extended && key.code == 3) term.break_noted = true;
}

void handle_result(const DecodeResult& r) {
    if (r.status == DecodeStatus::key) push_key(r.key);
}

// Reads and decodes input until a key is queued, or, with wait_ms >= 0, until
// nothing more arrives within that time. Returns false when the input is gone.
bool pump(int wait_ms) {
    while (term.pending_count == 0) {
        if (interrupt_signal) {
            interrupt_signal = 0;
            push_key(PcKey{false, 3});
            return true;
        }
        if (stop_signal) return false;
        const bool in_sequence = !decoder_idle(term.decoder);
        // Bytes of a sequence that ncurses did not know are already buffered.
        const bool after_escape = term.decoder.state == KeyDecoder::State::escape;
        timeout(in_sequence ? (after_escape ? 0 : term.escape_delay) : wait_ms);
        wint_t ch = 0;
        errno = 0;
        const int got = get_wch(&ch);
        if (got == ERR) {
            if (in_sequence) {
                handle_result(decode_timeout(term.decoder));
                continue;
            }
            if (wait_ms >= 0 || errno == EINTR) return true;
            return false;  // a blocking read failed: the terminal is gone
        }
        if (got == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                clear();
                term.shown_valid = false;
                continue;
            }
            const int index = static_cast<int>(ch) - KEY_MIN;
            if (index >= 0 && index < Terminal::key_map_size && term.key_known[index]) {
                push_key(term.key_map[index]);
            } else if (ch == KEY_BACKSPACE) {
                push_key(PcKey{false, 8});
            } else if (ch == KEY_ENTER) {
                push_key(PcKey{false, 13});
            }
            continue;
        }
        DecodeResult r = decode_char(term.decoder, static_cast<char32_t>(ch));
        handle_result(r);
        if (r.refeed) handle_result(decode_char(term.decoder, static_cast<char32_t>(ch)));
    }
    return true;
}

// The input is gone (hang-up, end of input) or a stop signal came: restore
// the terminal, unless it has hung up, and end.
[[noreturn]] void end_without_terminal() {
    const int sig = stop_signal;
    if (sig == SIGHUP) std::_Exit(128 + sig);  // nothing may be written to it
    if (term.started) endwin();
    term.started = false;
    std::exit(sig != 0 ? 128 + sig : 1);
}

// The screen was never shown (the program ended during start-up): write what
// the console wrote as plain lines, so that a message stays readable.
void print_console_lines(const Console& c) {
    for (int row = 1; row < c.cursor_row; ++row) {
        int last = screen_columns;
        while (last > 0 && c.cells[(row - 1) * screen_columns + last - 1].ch == ' ')
            --last;
        for (int col = 1; col <= last; ++col) {
            const char32_t u = cp437_glyphs[c.cells[(row - 1) * screen_columns + col - 1].ch];
            char buf[8];
            int n = 0;
            if (u < 0x80) {
                buf[n++] = static_cast<char>(u == 0 ? ' ' : u);
            } else if (u < 0x800) {
                buf[n++] = static_cast<char>(0xC0 | (u >> 6));
                buf[n++] = static_cast<char>(0x80 | (u & 0x3F));
            } else {
                buf[n++] = static_cast<char>(0xE0 | (u >> 12));
                buf[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                buf[n++] = static_cast<char>(0x80 | (u & 0x3F));
            }
            std::fwrite(buf, 1, static_cast<std::size_t>(n), stdout);
        }
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

}  // namespace

PlatformDisplay platform_open() {
    std::setlocale(LC_ALL, "");
    term.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    install_handlers();
    term.kind = classify(term.blink_is_bright);
    term.display.colour = term.kind != 1;
    term.display.ega_class = term.kind == 3;
    // A terminal cannot tell the attribute under its cursor: assume the PC default.
    term.display.start_attr = 0x07;
    return term.display;
}

void platform_show(const Console& c) {
    show(c);
}

bool platform_key_waiting() {
    if (term.pending_count == 0 && term.started) pump(0);
    return term.pending_count > 0;
}

void platform_wait_key() {
    while (term.pending_count == 0) {
        if (!pump(-1) && term.pending_count == 0) end_without_terminal();
    }
}

std::uint8_t platform_take_key() {
    // platform_show has run: the terminal is started.
    platform_wait_key();
    const std::uint8_t code = term.pending[0];
    --term.pending_count;
    std::memmove(term.pending, term.pending + 1, static_cast<std::size_t>(term.pending_count));
    return code;
}

void platform_flush_keys() {
    term.pending_count = 0;
    if (term.started) flushinp();
}

bool platform_break_noted() {
    return term.break_noted;
}

void platform_bell() {
    if (term.started) beep();
}

void platform_delay(std::uint16_t ms) {
    napms(ms);
}

void platform_exit(const Console& c, int exit_code) {
    if (term.started) {
        show(c);
        endwin();
        delscreen(term.screen);
        term.started = false;
    } else {
        print_console_lines(c);
    }
    std::exit(exit_code);
}

}  // namespace pellix
