// The terminal back end: ncursesw shows the cell screen and reads the keys.
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "console/console.h"
#include "console/platform.h"
#include "console/terminal/glyph_fallback.h"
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
constexpr int smallest_rows = 24;  // at 24 rows the title row is left out
constexpr int delay_step_ms = 50;  // a wait still notices resizes and signals

// While the viewer runs: Meta and Alt send an Esc prefix (xterm), and the
// mouse wheel arrives as Up and Down in the alternate screen. Off again after.
constexpr const char* modes_on = "\033[?1036h\033[?1039h\033[?1007h";
constexpr const char* modes_off = "\033[?1007l\033[?1039l\033[?1036l";
constexpr const char* cursor_underline = "\033[3 q";
constexpr const char* cursor_shape_reset = "\033[0 q";
constexpr char ctrl_z = 26;

struct Terminal {
    bool started = false;
    bool failed = false;  // could not take the terminal: nothing was changed
    int gone_code = -1;   // the input is gone or a stop request came: the exit code
    SCREEN* screen = nullptr;
    std::FILE* input = nullptr;
    PlatformDisplay display;
    std::uint8_t kind = 3;
    bool utf8 = true;
    bool blink_is_bright = false;
    bool shape_cursor = false;
    // Cells use pairs 1..256, leaving pair 0 as the terminal's own colours:
    // ncurses ends every update in pair 0, and that is then cheap to send.
    int pair_offset = 0;
    // What the terminal shows now, to send only what changed.
    Cell shown[screen_cells];
    bool shown_valid = false;
    bool shown_bright = false;
    int cursor_state = -1;
    int cursor_at = -1;
    int first_row = 1;  // the screen row on the terminal's top line
    bool fits = true;
    int layout_lines = 0, layout_cols = 0;
    const Console* console = nullptr;  // repainted after a resize or a resume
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
    // For the crash handler, which may only write and reset.
    termios saved_modes{};
    bool have_saved_modes = false;
    char crash_restore[512] = {};
    std::size_t crash_restore_length = 0;
};

Terminal term;

volatile std::sig_atomic_t interrupt_signal = 0;
volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t suspend_signal = 0;

void on_interrupt(int) {
    interrupt_signal = 1;
}
void on_stop(int sig) {
    stop_signal = sig;
}
void on_suspend(int) {
    suspend_signal = 1;
}

void on_crash(int sig) {
    if (term.started) {
        [[maybe_unused]] const ssize_t n =
            ::write(STDOUT_FILENO, term.crash_restore, term.crash_restore_length);
        if (term.have_saved_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &term.saved_modes);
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

// Before the screen starts, so that ncurses leaves these signals to us.
void install_handlers() {
    handle(SIGINT, on_interrupt);
    handle(SIGTERM, on_stop);
    handle(SIGHUP, on_stop);
    handle(SIGQUIT, on_stop);
    handle(SIGTSTP, on_suspend);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        handle(sig, on_crash, SA_RESETHAND);
}

void enter_modes() {
    terminal_put(modes_on);
    if (term.shape_cursor) terminal_put(cursor_underline);
}

void leave_modes() {
    terminal_put(modes_off);
    if (term.shape_cursor) terminal_put(cursor_shape_reset);
}

void leave_screen() {
    if (!term.started) return;
    leave_modes();
    endwin();
}

void restore_at_exit() {
    if (term.started && !isendwin()) leave_screen();
}

void prepare_crash_restore() {
    char* out = term.crash_restore;
    const std::size_t size = sizeof term.crash_restore;
    std::size_t used = 0;
    auto append = [&](const char* s) {
        const std::size_t n = std::strlen(s);
        if (used + n < size) {
            std::memcpy(out + used, s, n);
            used += n;
        }
    };
    char cap[128];
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        terminfo_string(name, cap, sizeof cap);
        append(cap);
    }
    append(modes_off);
    if (term.shape_cursor) append(cursor_shape_reset);
    term.crash_restore_length = used;
}

// The adapter kind the terminal can show, or 0 when it cannot be used.
std::uint8_t classify(bool& blink_is_bright) {
    const char* term_name = std::getenv("TERM");
    blink_is_bright = term_name != nullptr && std::strcmp(term_name, "linux") == 0;
    const TerminfoColours t = query_terminfo_colours();
    if (!t.found) {
        if (term_name == nullptr || term_name[0] == '\0') {
            std::fprintf(stderr, "%s: TERM is not set: cannot use this terminal\n",
                         program_invocation_short_name);
        } else {
            std::fprintf(stderr, "%s: unknown terminal type '%s' (TERM)\n",
                         program_invocation_short_name, term_name);
        }
        return 0;
    }
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour != nullptr && no_colour[0] != '\0') return 1;
    if (t.colours >= 16 && t.pairs >= 256) return 3;
    if (t.colours >= 8 && t.pairs >= 64) return 2;
    return 1;
}

void learn_key_codes() {
    // Whatever ncurses decodes for us is named by its terminfo string; read that
    // string with our own decoder so that no terminal's numbering is assumed.
    // Codes past KEY_MAX are the terminal's extended keys, numbered on from there.
    int misses = 0;
    for (int code = KEY_MIN; code < KEY_MIN + Terminal::key_map_size; ++code) {
        const char* bytes = keybound(code, 0);
        if (bytes == nullptr) {
            if (code > KEY_MAX && ++misses > 16) break;
            continue;
        }
        misses = 0;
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
        if (COLOR_PAIRS > 256 && use_default_colors() == OK) term.pair_offset = 1;
        for (int fg = 0; fg < 16; ++fg) {
            for (int bg = 0; bg < 16; ++bg) {
                const int pair = pair_for_16(fg, bg) + term.pair_offset;
                if (pair != 0) init_extended_pair(pair, curses_colour[fg], curses_colour[bg]);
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

// A terminal that cannot be used ends the program at its first wait.
void fail_to_start(const char* message, const char* detail) {
    std::fprintf(stderr, message, program_invocation_short_name, detail);
    term.failed = true;
    term.gone_code = 1;
}

void start_terminal() {
    if (term.started || term.failed) return;
    term.input = isatty(STDIN_FILENO) ? stdin : std::fopen("/dev/tty", "r");
    if (term.input == nullptr || !isatty(STDOUT_FILENO)) {
        fail_to_start("%s: needs a terminal%s\n", "");
        return;
    }
    term.have_saved_modes = ::tcgetattr(fileno(term.input), &term.saved_modes) == 0;
    const char* delay = std::getenv("ESCDELAY");
    term.escape_delay = delay != nullptr ? std::atoi(delay) : escape_delay_ms;
    if (term.escape_delay <= 0) term.escape_delay = escape_delay_ms;
    term.screen = newterm(nullptr, stdout, term.input);
    if (term.screen == nullptr) {
        const char* name = std::getenv("TERM");
        fail_to_start("%s: cannot use the terminal '%s'\n", name ? name : "");
        return;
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
    typeahead(-1);  // every update is sent whole; keys wait their turn
    init_colours();
    learn_key_codes();
    // Terminals that can shape the cursor get the PC's underline; tmux passes
    // the request on to the terminal it runs in.
    char ss[64];
    terminfo_string("Ss", ss, sizeof ss);
    term.shape_cursor = ss[0] != '\0' || std::getenv("TMUX") != nullptr;
    prepare_crash_restore();
    enter_modes();
    term.shown_valid = false;
}

// The glyph of a cell, or a stand-in the terminal can show in its locale.
void glyph_of(std::uint8_t code, cchar_t& out, attr_t attrs, int pair) {
    wchar_t text[2] = {L' ', L'\0'};
    const char32_t u = cp437_glyphs[code];
    if (code == 0) {
        setcchar(&out, text, attrs, 0, &pair);
        return;
    }
    if (term.utf8) {
        text[0] = static_cast<wchar_t>(u);
        setcchar(&out, text, attrs, 0, &pair);
        return;
    }
    const cchar_t* line = nullptr;
    switch (line_glyph_for(code)) {
        case LineGlyph::hline: line = WACS_HLINE; break;
        case LineGlyph::vline: line = WACS_VLINE; break;
        case LineGlyph::ulcorner: line = WACS_ULCORNER; break;
        case LineGlyph::urcorner: line = WACS_URCORNER; break;
        case LineGlyph::llcorner: line = WACS_LLCORNER; break;
        case LineGlyph::lrcorner: line = WACS_LRCORNER; break;
        case LineGlyph::ltee: line = WACS_LTEE; break;
        case LineGlyph::rtee: line = WACS_RTEE; break;
        case LineGlyph::ttee: line = WACS_TTEE; break;
        case LineGlyph::btee: line = WACS_BTEE; break;
        case LineGlyph::plus: line = WACS_PLUS; break;
        case LineGlyph::board: line = WACS_BOARD; break;
        case LineGlyph::ckboard: line = WACS_CKBOARD; break;
        case LineGlyph::block: line = WACS_BLOCK; break;
        case LineGlyph::uarrow: line = WACS_UARROW; break;
        case LineGlyph::darrow: line = WACS_DARROW; break;
        case LineGlyph::larrow: line = WACS_LARROW; break;
        case LineGlyph::rarrow: line = WACS_RARROW; break;
        case LineGlyph::degree: line = WACS_DEGREE; break;
        case LineGlyph::plminus: line = WACS_PLMINUS; break;
        case LineGlyph::lequal: line = WACS_LEQUAL; break;
        case LineGlyph::gequal: line = WACS_GEQUAL; break;
        case LineGlyph::pi: line = WACS_PI; break;
        case LineGlyph::sterling: line = WACS_STERLING; break;
        case LineGlyph::bullet: line = WACS_BULLET; break;
        case LineGlyph::diamond: line = WACS_DIAMOND; break;
        case LineGlyph::none: break;
    }
    if (line != nullptr) {
        out = *line;
        wchar_t wch[CCHARW_MAX];
        attr_t line_attrs = 0;
        short unused_pair = 0;
        getcchar(line, wch, &line_attrs, &unused_pair, nullptr);
        setcchar(&out, wch, attrs | (line_attrs & A_ALTCHARSET), 0, &pair);
        return;
    }
    // A character the locale can encode is shown as it is, otherwise ASCII.
    char mb[MB_LEN_MAX];
    text[0] = u < 0x80 || std::wctomb(mb, static_cast<wchar_t>(u)) <= 0
                  ? static_cast<wchar_t>(ascii_glyph_for(code))
                  : static_cast<wchar_t>(u);
    setcchar(&out, text, attrs, 0, &pair);
}

cchar_t cell_char(const Cell& cell, bool bright_backgrounds) {
    const CursesLook look = look_of(cell.attr, term.kind, bright_backgrounds, term.blink_is_bright);
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.reverse) attrs |= A_REVERSE;
    if (look.underline) attrs |= A_UNDERLINE;
    cchar_t out;
    const int pair = term.kind == 3 ? look.pair + term.pair_offset : look.pair;
    glyph_of(look.invisible ? 0 : cell.ch, out, attrs, pair);
    return out;
}

void show_notice() {
    erase();
    char line[96];
    std::snprintf(line, sizeof line, "This window is %d x %d.", COLS, LINES);
    mvaddnstr(0, 0, "Please make the window at least 80 columns by 24 rows.", COLS);
    if (LINES > 1) mvaddnstr(1, 0, line, COLS);
    if (term.cursor_state != 0) {
        curs_set(0);
        term.cursor_state = 0;
    }
    refresh();
}

void show(const Console& c) {
    start_terminal();
    if (!term.started) return;
    term.console = &c;
    if (LINES != term.layout_lines || COLS != term.layout_cols) {
        term.layout_lines = LINES;
        term.layout_cols = COLS;
        term.fits = COLS >= screen_columns && LINES >= smallest_rows;
        term.first_row = LINES >= screen_rows ? 1 : 2;
        term.shown_valid = false;
        clear();
    }
    if (!term.fits) {
        term.shown_valid = false;
        show_notice();
        return;
    }
    const bool all = !term.shown_valid || term.shown_bright != c.bright_backgrounds;
    bool changed = all;
    for (int row = term.first_row; row <= screen_rows; ++row) {
        for (int col = 1; col <= screen_columns; ++col) {
            const int index = (row - 1) * screen_columns + (col - 1);
            const Cell& cell = c.cells[index];
            Cell& old = term.shown[index];
            if (!all && old == cell) continue;
            const cchar_t ch = cell_char(cell, c.bright_backgrounds);
            mvadd_wch(row - term.first_row, col - 1, &ch);
            old = cell;
            changed = true;
        }
    }
    term.shown_valid = true;
    term.shown_bright = c.bright_backgrounds;
    const int visible = cursor_visible(c) && c.cursor_row >= term.first_row ? 1 : 0;
    const int at =
        visible ? (c.cursor_row - term.first_row) * screen_columns + c.cursor_col - 1 : -1;
    if (!changed && visible == term.cursor_state && at == term.cursor_at) return;
    if (visible != term.cursor_state) {
        curs_set(visible);
        term.cursor_state = visible;
    }
    term.cursor_at = at;
    if (visible) move(c.cursor_row - term.first_row, c.cursor_col - 1);
    refresh();
}

void repaint_all() {
    clearok(curscr, TRUE);
    term.shown_valid = false;
    term.layout_lines = -1;
    if (term.console != nullptr) show(*term.console);
}

// Ctrl-Z, or a stop request from outside: give the terminal back, stop, and
// take it again when continued.
void suspend() {
    suspend_signal = 0;
    leave_screen();
    handle(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);
    handle(SIGTSTP, on_suspend);
    refresh();  // the first update after endwin restores the program's modes
    enter_modes();
    repaint_all();
}

// The window changed size while no key was read (during a timed message).
void check_resize() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0) return;
    if (ws.ws_row == LINES && ws.ws_col == COLS) return;
    resize_term(ws.ws_row, ws.ws_col);
    repaint_all();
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
        if (suspend_signal) suspend();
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
            if (errno == EINTR) continue;  // a signal: look at the flags again
            if (wait_ms >= 0) return true;
            return false;  // a blocking read failed: the terminal is gone
        }
        if (got == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                repaint_all();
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
        if (ch == ctrl_z && decoder_idle(term.decoder)) {
            suspend();
            continue;
        }
        DecodeResult r = decode_char(term.decoder, static_cast<char32_t>(ch));
        handle_result(r);
        if (r.refeed) handle_result(decode_char(term.decoder, static_cast<char32_t>(ch)));
    }
    return true;
}

// The input is gone (hang-up, end of input) or a stop signal came: every
// wait from now on says the program is to end, and with which code.
void note_gone() {
    if (term.gone_code < 0) term.gone_code = stop_signal != 0 ? 128 + stop_signal : 1;
}

// The screen was never shown (the program ended during start-up): write what
// the console wrote as plain lines, so that a message stays readable.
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

}  // namespace

PlatformDisplay platform_open() {
    std::setlocale(LC_CTYPE, "");  // only the character set matters here
    term.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    install_handlers();
    term.kind = classify(term.blink_is_bright);
    PlatformDisplay d;
    if (term.kind == 0) {
        term.failed = true;
        d.failed = Exit{1};
        term.kind = 1;
    }
    // A terminal cannot tell the attribute under its cursor: assume the PC default.
    d.start_attr = 0x07;
    return d;
}

DisplayClass platform_classify() {
    return DisplayClass{term.kind != 1, term.kind == 3};
}

void platform_show(const Console& c) {
    show(c);
}

bool platform_key_waiting() {
    if (term.gone_code >= 0) return true;
    if (term.pending_count == 0 && term.started && !pump(0)) note_gone();
    return term.pending_count > 0 || term.gone_code >= 0;
}

Exit platform_wait_key() {
    while (term.pending_count == 0 && term.gone_code < 0) {
        if (!term.started || (!pump(-1) && term.pending_count == 0)) note_gone();
    }
    return Exit{};
}

Key platform_take_key() {
    // platform_show has run: the terminal is started, or it failed to.
    if (const Exit e = platform_wait_key()) return Key{0, false, e};
    if (term.pending_count == 0) return Key{0, false, Exit{term.gone_code}};
    const std::uint8_t code = term.pending[0];
    --term.pending_count;
    std::memmove(term.pending, term.pending + 1, static_cast<std::size_t>(term.pending_count));
    return Key{code, false, Exit{}};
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

Exit platform_delay(std::uint16_t ms) {
    // Typed keys stay queued; a resize or a stop request is still seen.
    for (int left = ms; left > 0; left -= delay_step_ms) {
        napms(left < delay_step_ms ? left : delay_step_ms);
        if (stop_signal) {
            note_gone();
            return Exit{term.gone_code};
        }
        if (term.started) check_resize();
    }
    return Exit{};
}

void platform_wait_key_or_output(int fd, std::uint16_t ms) {
    if (term.pending_count > 0 || term.gone_code >= 0) return;
    pollfd watched[2] = {{term.started ? fileno(term.input) : -1, POLLIN, 0}, {fd, POLLOUT, 0}};
    // A signal ends the wait early (EINTR): the next look at the keys sees it.
    ::poll(watched, 2, ms);
}

void platform_close(const Console& c, int) {
    if (term.failed) return;
    if (stop_signal == SIGHUP) {
        // Nothing may be written to a terminal that hung up; its modes are
        // still put back, for whoever holds it next.
        if (term.have_saved_modes) ::tcsetattr(fileno(term.input), TCSANOW, &term.saved_modes);
        term.started = false;
        return;
    }
    if (term.started) {
        if (term.gone_code < 0) show(c);
        leave_screen();
        delscreen(term.screen);
        term.started = false;
    } else {
        print_console_lines(c);
    }
}

}  // namespace pellix
