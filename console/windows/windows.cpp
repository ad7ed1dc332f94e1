// The Windows console back end: the cell screen shown through the console's
// cell API in a screen buffer of our own (the user's comes back at exit), one
// WriteConsoleOutputW per changed rectangle and a line move as one scroll;
// keys from ReadConsoleInputW through our own table. Ctrl-C arrives as a key
// (processed input is off) or, sent from elsewhere, through the control
// handler, which also hears the window being closed.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset/cp437.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/platform.h"
#include "console/windows/windows_keys.h"
#include "console/windows/windows_screen.h"

namespace pellix {

namespace {

constexpr int gone_exit_code = 1;  // the console went away
// How long the close handler lets the program give the console back.
constexpr DWORD close_grace_ms = 4000;

struct WinConsole {
    bool failed = false;  // no console to use: nothing was changed
    bool started = false;
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE user_out = INVALID_HANDLE_VALUE;  // the buffer the user had, given back at exit
    HANDLE out = INVALID_HANDLE_VALUE;       // ours while the viewer runs
    bool own_in = false;                     // CONIN$, since standard input is not the console
    DWORD saved_in_mode = 0;
    bool have_in_mode = false;
    bool monochrome = false;
    ConsolePlace place;
    int columns = screen_columns, rows = screen_rows;
    bool notice_shown = false;
    bool painted = false;
    Cell shown[screen_cells];
    CHAR_INFO scratch[screen_cells];
    const Console* console = nullptr;  // what a repaint during a wait shows
    bool bell_pending = false;
    bool output_refused = false;  // even a whole repaint failed
    unsigned wheel_lines = 3;     // lines a notch of the wheel moves
    static constexpr int capacity = 64;
    std::uint8_t codes[capacity];
    int count = 0;
    // Records read but not yet turned into keys, and the repeats of the key
    // being turned: taken as the queue frees, so a held key or a paste loses
    // nothing.
    INPUT_RECORD records[32];
    DWORD record_count = 0, record_at = 0;
    WinKey repeating{};
    DWORD repeats_left = 0;
    bool break_seen = false;
    int gone_code = -1;
    // Set by the control handler, which runs on a thread of its own.
    std::atomic<bool> interrupt{false};
    std::atomic<bool> closing{false};
    HANDLE wake = nullptr;      // the handler wakes the waits through it
    HANDLE finished = nullptr;  // set once the console is given back
};

WinConsole con;

// A message to the user, starting with the program's name as it was
// started.
void say(const char* text) {
    char name[64];
    program_base_name(__argv != nullptr ? __argv[0] : nullptr, name, sizeof name);
    std::fprintf(stderr, "%s: %s\n", name, text);
}

void mark_gone(int code) {
    if (con.gone_code < 0) con.gone_code = code;
}

BOOL WINAPI on_control(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            con.interrupt = true;
            SetEvent(con.wake);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The process ends when this returns: the key loop gets the time
            // to end the program its own way first.
            con.closing = true;
            SetEvent(con.wake);
            WaitForSingleObject(con.finished, close_grace_ms);
            return TRUE;
        default: return FALSE;
    }
}

void push_code(std::uint8_t code) {
    if (con.count < WinConsole::capacity) con.codes[con.count++] = code;
}

void push_key(const WinKey& k) {
    if (k.is_break) con.break_seen = true;
    // A whole key or none: an extended key is two codes.
    if (con.count + (k.extended ? 2 : 1) > WinConsole::capacity) return;
    if (k.extended) push_code(0);
    push_code(k.code);
}

// What the handler noted: acted on here, between reads.
void act_on_notes() {
    if (con.interrupt.exchange(false)) push_key(WinKey{true, false, key_break, true});
    if (con.closing) mark_gone(gone_exit_code);
}

// scratch holds the cells of all of r; the rows above the window stay out.
bool write_cells(const CellRect& r, int first_row) {
    const WindowRows w = rows_in_window(r, first_row);
    if (w.rows == 0) return true;
    const COORD size{static_cast<SHORT>(r.right - r.left + 1),
                     static_cast<SHORT>(r.bottom - r.top + 1)};
    SMALL_RECT target{static_cast<SHORT>(r.left), static_cast<SHORT>(w.top),
                      static_cast<SHORT>(r.right), static_cast<SHORT>(w.top + w.rows - 1)};
    return WriteConsoleOutputW(con.out, con.scratch, size, COORD{0, static_cast<SHORT>(w.skip)},
                               &target) != 0;
}

void fill_scratch(const Console& c, const CellRect& r) {
    int i = 0;
    for (int row = r.top; row <= r.bottom; ++row) {
        for (int col = r.left; col <= r.right; ++col) {
            const Cell& cell = c.cells[row * screen_columns + col];
            con.scratch[i].Char.UnicodeChar = static_cast<WCHAR>(console_glyph(cell.ch));
            con.scratch[i].Attributes =
                console_attribute(cell.attr, c.bright_backgrounds, con.monochrome);
            ++i;
        }
    }
}

void show_cursor(const Console& c) {
    const bool visible = cursor_visible(c) && c.cursor_row >= con.place.first_row;
    CONSOLE_CURSOR_INFO info{cursor_percent(c.cursor_shape), visible ? TRUE : FALSE};
    if (info.dwSize == 0) info.dwSize = 1;
    SetConsoleCursorInfo(con.out, &info);
    if (visible) {
        SetConsoleCursorPosition(con.out,
                                 COORD{static_cast<SHORT>(c.cursor_col - 1),
                                       static_cast<SHORT>(c.cursor_row - con.place.first_row)});
    }
}

void show_notice() {
    const DWORD cells = static_cast<DWORD>(con.columns) * static_cast<DWORD>(con.rows);
    DWORD done = 0;
    FillConsoleOutputCharacterW(con.out, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(con.out, 0x07, cells, COORD{0, 0}, &done);
    char notice[128];
    const std::size_t n = small_console_notice(con.columns, con.rows, notice, sizeof notice);
    SHORT line = 0, column = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (notice[i] == '\n') {
            ++line;
            column = 0;
            continue;
        }
        const WCHAR ch = static_cast<unsigned char>(notice[i]);
        WriteConsoleOutputCharacterW(con.out, &ch, 1, COORD{column++, line}, &done);
    }
    CONSOLE_CURSOR_INFO hidden{1, FALSE};
    SetConsoleCursorInfo(con.out, &hidden);
    con.notice_shown = true;
    con.painted = false;
}

// Our buffer takes the window's size: no scroll bars, and the screen in its
// top left corner.
void read_layout() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(con.out, &info)) return;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns != info.dwSize.X || rows != info.dwSize.Y)
        SetConsoleScreenBufferSize(con.out,
                                   COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
    con.columns = columns;
    con.rows = rows;
    con.place = place_in_window(columns, rows);
    con.painted = false;
    con.notice_shown = false;
}

bool start() {
    if (con.started) return true;
    if (con.failed) return false;
    con.in = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(con.in, &con.saved_in_mode)) {
        con.in =
            CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        con.own_in = con.in != INVALID_HANDLE_VALUE;
    }
    con.have_in_mode = GetConsoleMode(con.in, &con.saved_in_mode) != 0;
    con.out =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (!con.have_in_mode || con.out == INVALID_HANDLE_VALUE) {
        say("needs a console");
        con.failed = true;
        mark_gone(gone_exit_code);
        return false;
    }
    // Sized like the window the user has, before it is shown.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(con.user_out, &info)) {
        const SHORT columns = info.srWindow.Right - info.srWindow.Left + 1;
        const SHORT rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        SetConsoleScreenBufferSize(con.out, COORD{columns, rows});
    }
    SetConsoleActiveScreenBuffer(con.out);
    // Whole keys, Ctrl-C among them, window size changes and the mouse's
    // wheel; no line editing or echo. Selecting with the mouse stays as the
    // user had it: where it is on, the console keeps the mouse to itself.
    SetConsoleMode(con.in, ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS |
                               (con.saved_in_mode & ENABLE_QUICK_EDIT_MODE));
    UINT lines = 0;
    if (SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        con.wheel_lines = lines > screen_rows ? screen_rows - 3 : lines;
    con.started = true;
    read_layout();
    return true;
}

// Shows the cells: all of them, or a scroll and what changed since the
// last time. False when the console refused a call.
bool paint(const Console& c) {
    const int first = con.place.first_row;
    if (!con.painted) {
        const CellRect all{0, 0, screen_columns - 1, screen_rows - 1};
        fill_scratch(c, all);
        return write_cells(all, first);
    }
    bool ok = true;

    const ScrollHint hint = c.scroll_unknown ? ScrollHint{} : c.scrolled;
    const WindowScroll move = scroll_in_window(hint, first);
    if (move.usable) {
        // The rows move inside the band; what comes into view is written next.
        const SMALL_RECT source{0, static_cast<SHORT>(move.source_top), screen_columns - 1,
                                static_cast<SHORT>(move.source_bottom)};
        const SMALL_RECT band{0, static_cast<SHORT>(move.band_top), screen_columns - 1,
                              static_cast<SHORT>(move.band_bottom)};
        CHAR_INFO blank{};
        blank.Char.UnicodeChar = console_glyph(scroll_fill.ch);
        blank.Attributes = scroll_fill.attr;
        const COORD to{0, static_cast<SHORT>(move.destination_top)};
        ok = ScrollConsoleScreenBufferW(con.out, &source, &band, to, &blank) != 0;
        scroll_cells(con.shown, hint, scroll_fill);
    }
    const ChangedCells changed = changed_cells(con.shown, c.cells);
    for (int i = 0; ok && i < changed.count; ++i) {
        fill_scratch(c, changed.rects[i]);
        ok = write_cells(changed.rects[i], first);
    }
    return ok;
}

void show(const Console& c) {
    if (!start() || con.gone_code >= 0) return;
    con.console = &c;
    if (!con.place.fits) {
        if (!con.notice_shown) show_notice();
        return;
    }
    bool ok = paint(c);
    if (!ok) {
        // What the console shows is not known now: all of it again, once.
        con.painted = false;
        ok = paint(c);
    }
    if (!ok) {
        con.output_refused = true;  // told once the user's buffer is back
        mark_gone(gone_exit_code);
        return;
    }
    std::copy(std::begin(c.cells), std::end(c.cells), con.shown);
    con.painted = true;
    show_cursor(c);
    if (con.bell_pending) {
        DWORD done = 0;
        WriteConsoleW(con.out, L"\a", 1, &done, nullptr);
        con.bell_pending = false;
    }
}
void repaint() {
    con.painted = false;
    if (con.console != nullptr) show(*con.console);
}

// Turns the records read into keys while the queue has room for them.
void take_records() {
    for (;;) {
        for (; con.repeats_left > 0 && con.count + 2 <= WinConsole::capacity; --con.repeats_left)
            push_key(con.repeating);
        if (con.repeats_left > 0 || con.record_at == con.record_count) return;
        const INPUT_RECORD& r = con.records[con.record_at++];
        if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            read_layout();
            repaint();
        }
        if (r.EventType == MOUSE_EVENT && (r.Event.MouseEvent.dwEventFlags & MOUSE_WHEELED) != 0) {
            const WheelKeys turn = wheel_keys(r.Event.MouseEvent.dwButtonState, con.wheel_lines);
            con.repeating = turn.key;
            con.repeats_left = static_cast<DWORD>(turn.count);
            continue;
        }
        if (r.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
        const WinKey key = windows_key(WinKeyEvent{
            k.bKeyDown != 0, k.wVirtualKeyCode, static_cast<char16_t>(k.uChar.UnicodeChar),
            static_cast<std::uint32_t>(k.dwControlKeyState)});
        if (!key.known) continue;
        con.repeating = key;
        con.repeats_left = std::max<DWORD>(k.wRepeatCount, 1);
    }
}

// Reads what the console has, waiting up to wait_ms (INFINITE: until something comes).
void pump(DWORD wait_ms) {
    act_on_notes();
    if (con.gone_code >= 0 || !con.started) return;
    // What was read before comes first; the console is read again once it is all keys.
    take_records();
    if (con.count > 0 || con.repeats_left > 0 || con.record_at < con.record_count) return;
    const HANDLE watched[2] = {con.in, con.wake};
    const DWORD ready = WaitForMultipleObjects(2, watched, FALSE, wait_ms);
    if (ready == WAIT_OBJECT_0 + 1) {
        act_on_notes();
        return;
    }
    if (ready != WAIT_OBJECT_0) {
        if (ready == WAIT_FAILED) mark_gone(gone_exit_code);
        return;
    }
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(con.in, &waiting)) {
        mark_gone(gone_exit_code);
        return;
    }
    if (waiting == 0) return;
    if (!ReadConsoleInputW(con.in, con.records, 32, &con.record_count)) {
        con.record_count = 0;
        mark_gone(gone_exit_code);
        return;
    }
    con.record_at = 0;
    take_records();
    act_on_notes();
}

// Writes text to the user's console as it is, UTF-16.
void write_user(const wchar_t* text, DWORD n) {
    DWORD done = 0;
    WriteConsoleW(con.user_out, text, n, &done, nullptr);
}

// The program ended before it showed the screen: what the console wrote
// goes out as plain lines, so that a message stays readable.
void print_console_lines(const Console& c) {
    for (int row = 1; row < c.cursor_row; ++row) {
        int last = screen_columns;
        while (last > 0 && c.cells[(row - 1) * screen_columns + last - 1].ch == ' ')
            --last;
        wchar_t line[screen_columns + 2];
        for (int col = 1; col <= last; ++col)
            line[col - 1] = console_glyph(c.cells[(row - 1) * screen_columns + col - 1].ch);
        line[last] = L'\r';
        line[last + 1] = L'\n';
        write_user(line, static_cast<DWORD>(last + 2));
    }
}

// Gives the user's screen buffer and input mode back; safe to call twice.
void give_back() {
    if (!con.started) return;
    con.started = false;
    SetConsoleActiveScreenBuffer(con.user_out);
    if (con.have_in_mode) SetConsoleMode(con.in, con.saved_in_mode);
    CloseHandle(con.out);
    con.out = INVALID_HANDLE_VALUE;
    if (con.own_in) CloseHandle(con.in);
}

void give_back_at_exit() {
    give_back();
}

}  // namespace

// A console's screen buffer answers GetConsoleMode; a file, a pipe and NUL
// (a character device, which isatty() takes for a console) do not.
bool platform_output_is_display() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

PlatformDisplay platform_open() {
    PlatformDisplay d;
    con.user_out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(con.user_out, &info)) {
        say("needs a console");
        con.failed = true;
        d.failed = Exit{gone_exit_code};
        return d;
    }
    const char* no_colour = std::getenv("NO_COLOR");
    con.monochrome = no_colour != nullptr && no_colour[0] != '\0';
    con.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    con.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_control, TRUE);
    std::atexit(give_back_at_exit);
    d.start_attr = static_cast<std::uint8_t>(info.wAttributes & 0xFF);
    return d;
}

DisplayClass platform_classify() {
    return DisplayClass{!con.monochrome, !con.monochrome};
}

void platform_show(const Console& c) {
    show(c);
}

bool platform_key_waiting() {
    if (con.count == 0 && con.gone_code < 0) pump(0);
    return con.count > 0 || con.gone_code >= 0;
}

Exit platform_wait_key() {
    while (con.count == 0 && con.gone_code < 0) {
        if (!con.started) mark_gone(gone_exit_code);
        pump(INFINITE);
    }
    return con.count > 0 ? Exit{} : Exit{con.gone_code};
}

Key platform_take_key() {
    if (const Exit e = platform_wait_key()) return Key{0, false, e};
    if (con.count == 0) return Key{0, false, Exit{con.gone_code}};
    const std::uint8_t code = con.codes[0];
    --con.count;
    std::memmove(con.codes, con.codes + 1, static_cast<std::size_t>(con.count));
    return Key{code, false, Exit{}};
}

void platform_flush_keys() {
    con.count = 0;
    con.record_at = con.record_count;
    con.repeats_left = 0;
    if (con.started) FlushConsoleInputBuffer(con.in);
}

bool platform_break_noted() {
    return con.break_seen;
}

void platform_bell() {
    con.bell_pending = true;  // goes out with the next update
}

Exit platform_delay(std::uint16_t ms) {
    // Typed keys stay queued; a close or a break from outside is still seen.
    const ULONGLONG end = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        WaitForSingleObject(con.wake, static_cast<DWORD>(end - now));
        act_on_notes();
        if (con.gone_code >= 0) return Exit{con.gone_code};
    }
    return Exit{};
}

void platform_wait_key_or_output(WaitHandle output, std::uint16_t ms) {
    if (con.count > 0 || con.gone_code >= 0) return;
    if (output.value == -1) {
        pump(ms);
        return;
    }
    // The target's object, the keyboard and the handler's wake-up.
    const HANDLE watched[3] = {reinterpret_cast<HANDLE>(output.value), con.in, con.wake};
    if (WaitForMultipleObjects(con.started ? 3 : 1, watched, FALSE, ms) != WAIT_OBJECT_0) pump(0);
}

void platform_close(const Console& c, int) {
    if (con.failed) return;
    if (!con.started) {
        print_console_lines(c);
    } else {
        if (con.gone_code < 0 && con.place.fits) show(c);
        give_back();
        if (con.output_refused) say("the console took no more output");
    }
    SetEvent(con.finished);
}

}  // namespace pellix
