// A session with a VT-like terminal, without the terminal: bytes and times
// in, key codes out; a console frame in, bytes out; the bytes that take the
// terminal over, give it back, suspend and resume; the next time something
// is due. No system calls: the back end reads, writes, and keeps the clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/terminal_modes.h"
#include "console/terminal/terminal_policy.h"

namespace pellix {

// How long after the start's questions their answers count (later ones may
// be a paste), and a quitting viewer still waits for them, so that none
// reaches the shell. Long enough for a terminal at the end of a slow link.
inline constexpr int reply_wait_ms = 1000;

struct VtSession {
    TerminalDescription description;
    ScreenSetup setup;
    TerminalModes modes;
    int escape_delay_ms = default_escape_delay_ms;
    bool fits = true;                 // the window holds the screen
    bool notice_shown = false;        // ... and if not, it says so already
    WriterState writer;               // what the terminal shows
    TerminalInput input;              // keys decoded, answers not yet taken
    long long sequence_deadline = 0;  // when a started key sequence is given up
    long long replies_due = 0;        // the end of the wait for answers at exit
    bool bell_pending = false;        // goes out with the next frame
    bool cut = false;  // the last frame went in parts: the rest without the scroll hint
};

// What came in besides keys, for the back end to act on.
struct VtEvents {
    bool suspend = false;         // Ctrl-Z: leave, stop, resume
    bool repaint = false;         // Ctrl-L: the next frame repaints all (already forgotten)
    bool modes_switched = false;  // an answer switched a mode: the crash bytes changed
};

// The description and what the environment decided.
void vt_init(VtSession& s, const TerminalDescription& d, const TerminalPolicy& p);

// The window's size (0 where unknown). True when the layout changed: the
// crash bytes change with it.
bool vt_place(VtSession& s, int lines, int columns);

// Taking the terminal over, with the questions about its modes; their
// answers are awaited until now + reply_wait_ms at the most.
bool vt_enter(VtSession& s, long long now, WriterOutput& out);
// Giving it back (to leave, or before a stop).
bool vt_leave(VtSession& s, WriterOutput& out);
// Taking it again after a stop; the next frame repaints all.
bool vt_resume(VtSession& s, WriterOutput& out);
// What a crash writes: everything back as on leaving, whatever was shown.
void vt_crash_bytes(const VtSession& s, WriterOutput& out);

// The console's next picture, or the notice of a window too small (once).
// False when out filled first: send it, empty it, and call again with the
// same frame (the rest then goes without the scroll hint).
bool vt_frame(VtSession& s, const Frame& frame, WriterOutput& out);
// The next frame rings the bell.
void vt_bell(VtSession& s);
// Forget what the terminal shows: the next frame repaints all.
void vt_forget(VtSession& s);

// Bytes from the terminal at time now. Keys queue in s.input; a mode found
// off is switched on by bytes appended to out. Answers count only between
// vt_enter's questions and the closing answer or the end of the wait.
VtEvents vt_feed(VtSession& s, const std::uint8_t* bytes, std::size_t n, long long now,
                 WriterOutput& out);
// When a started sequence is given up (a lone Esc becomes Esc), or -1.
long long vt_deadline(const VtSession& s);
// The clock reached now: a sequence past its deadline is given up.
void vt_time(VtSession& s, long long now);

// Leaving: whether answers to the start's questions may still come, and
// until when.
bool vt_awaiting_replies(const VtSession& s, long long now);
// Leaving: bytes that may hold those answers; keys in them are dropped with
// the program.
void vt_feed_at_exit(VtSession& s, const std::uint8_t* bytes, std::size_t n);

}  // namespace pellix
