// Plays the screen writer's updates into a terminal emulator (libvterm) and
// compares the emulator's screen with the cell screen after every frame: the
// character as Unicode, the colours and attributes each adapter kind asks for,
// the cursor. A check reads the rows that changed since the last one, in the
// cells or on the emulator's screen (libvterm reports every cell it changes),
// which answers as reading them all would. The frames come from a stream of
// bytes: random in the tests, the fuzzer's input in the fuzzer.
//
// The stream: an edit code byte (modulo 16), then its bytes. 0-1 a run of
// text; 2 a panel; 3-8 a line moved in rows 2..24 with its hint; 9 the
// status digits; 10 the cursor; 11 bit 7's meaning switched (1 in 8) or
// Ctrl-L (1 in 8); 12 a hint that need not match; 13 nothing; 14-15 the
// update. A new look of every cell is rare, as in the viewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/terminal/terminal_description.h"

namespace pellix::test {

struct EmulatorRun {
    const char* term = "xterm-256color";  // loaded by name, never from TERM
    AdapterKind kind = 3;
    bool utf8 = true;
    bool blink_is_bright = false;
    std::uint16_t lines = 25;                     // 24: row 1 is left out
    std::size_t limit = 0;                        // output limit; 0 for the whole capacity
    const TerminalDescription* loaded = nullptr;  // or this, term's description loaded before
    bool blank_start = false;  // the first frame blank rather than a page of text
};

struct EmulatorResult {
    std::string failure;  // empty when every frame matched
    int frames = 0;
    int scrolled_frames = 0;  // frames whose update scrolled the terminal
    int rows_checked = 0;     // rows read from the emulator: those changed since the last check
    std::size_t bytes = 0;
};

// Reads bytes from next_byte (-1: no more) as edits of the cell screen and
// updates, at most max_frames of them.
EmulatorResult run_against_emulator(const EmulatorRun& run, const std::function<int()>& next_byte,
                                    int max_frames);

// A viewer's everyday updates under one description: the first frame
// (title, text with a box of line characters, highlights, status row), one
// line scrolled up, a new page, the Find prompt with its cursor, then the way
// out. With emulate, played into the emulator and compared after each update.
struct EverydayResult {
    std::string bytes;     // all that was sent, the way in and out included
    std::string mismatch;  // the first update whose screen differs from the cells, or ""
};
EverydayResult play_everyday_updates(const TerminalDescription& d, bool utf8, bool emulate);

// Why libvterm cannot stand in for a terminal of this description, or ""
// when it can: the strings the writer sends must mean to libvterm what they
// mean to terminfo. Probed one by one in a fresh emulator: 7-bit controls
// only, each string known to libvterm; cup lands where asked; csr sets that
// region; attributes and colours set just themselves and sgr0 clears them;
// civis and cnorm only hide and show the cursor; outside UTF-8, smacs
// selects the DEC line set.
// A terminal that wraps at once at the last column (am without xenl) is not
// one libvterm can be.
std::string emulation_gap(const TerminalDescription& d, bool utf8);

}  // namespace pellix::test
