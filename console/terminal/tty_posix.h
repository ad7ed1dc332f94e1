// The terminal as the POSIX system gives it: open, raw mode, read with a
// deadline, write, size, the clock. The signals are beside it, in
// terminal_signals. Nothing here knows what the bytes mean.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "console/console.h"

namespace pellix {

struct Tty {
    int in_fd = -1;
    bool own_in = false;  // /dev/tty, opened because standard input is not it
    termios saved{};
    bool have_saved = false;
    termios raw{};
    int wake_fd = -1;  // signals wake the waits through it
};

// The locale's character set, taken from the environment: whether it is UTF-8.
bool tty_locale_utf8();
// Standard output is a terminal.
bool tty_output_is_terminal();
// Says "<program>: <text>" on standard error, with a line end.
void tty_complain(const char* text);

// Finds the terminal: standard input, or /dev/tty when that is not one;
// standard output must be one too. False when there is none.
bool tty_open(Tty& t);
void tty_close(Tty& t);
// Raw mode on (keys as they come, output untranslated) or the saved modes back.
void tty_raw(const Tty& t, bool on);
// The window's size; 0 for what the terminal does not tell.
void tty_size(int& lines, int& columns);
// Writes all of it; false when the terminal takes no more.
bool tty_write(const char* bytes, std::size_t n);
// Drops what was typed and not yet read.
void tty_flush_input(const Tty& t);

// What ended a wait; neither when the time ran out or a signal broke it off.
struct TtyReady {
    bool input = false;
    bool woken = false;  // a signal handler left a note
    bool interrupted = false;
};
// Waits up to ms (-1: no limit) for input, when watched, or a signal's note.
TtyReady tty_wait(const Tty& t, int ms, bool watch_input);
// Until a key comes (input watched), the target behind `output` can take
// more, or ms pass.
void tty_wait_key_or_output(const Tty& t, bool watch_input, WaitHandle output, int ms);
// Reads what is there: the count, 0 when the input ended or the terminal
// hung up, -1 when nothing came this time.
long tty_read(const Tty& t, std::uint8_t* bytes, std::size_t size);

// The monotonic clock in milliseconds.
long long tty_now_ms();

// What a crash writes, and the modes it puts back.
void tty_arm_crash_restore(const Tty& t, const char* bytes, std::size_t n);

}  // namespace pellix
