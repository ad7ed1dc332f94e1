// Composes the bytes that take a terminal from what it shows to the next frame
// of the cell screen: only cells that differ, a terminal scroll for a moved
// block of rows, an attribute sequence only where the look changes, the
// cheapest cursor moves. No I/O and no allocation; the caller sends the bytes
// with one write().
//
// Output is assumed raw (no newline translation): a line feed only moves down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/terminal/terminal_colours.h"
#include "console/terminal/terminal_description.h"
#include "console/terminal/terminal_modes.h"

namespace pellix {

// The scroll hint (console.h) is only a hint: the writer checks that
// scrolling saves bytes, and a wrong hint costs bytes, never a wrong screen.

// What stays while the terminal keeps its size; any change repaints all.
struct ScreenSetup {
    AdapterKind kind = 3;          // 3 sixteen colours, 2 eight (bold for bright), 1 monochrome
    bool blink_is_bright = false;  // blink shows as a bright background (the Linux console)
    bool utf8 = true;              // the locale's character set
    std::uint8_t first_row = 1;    // the cell row on the terminal's top line: 2 on 24 lines
    std::uint16_t lines = 25;      // the terminal's size
    std::uint16_t columns = 80;
    friend bool operator==(const ScreenSetup&, const ScreenSetup&) = default;
};

// The next picture.
struct Frame {
    const Cell* cells = nullptr;  // screen_cells of them, row by row
    bool cursor_visible = false;
    std::uint8_t cursor_col = 1, cursor_row = 1;  // absolute, 1-based
    bool bright_backgrounds = false;              // bit 7: bright background, else blink
    ScrollHint scroll;
};

// Room an update keeps free for the largest single step; a limit of twice
// this always lets an update move forward.
inline constexpr std::size_t update_reserve = 4096;

// One update's bytes. Invariant: length <= limit <= capacity.
struct WriterOutput {
    static constexpr std::size_t capacity = 65536;
    char bytes[capacity];
    std::size_t length = 0;
    std::size_t limit = capacity;  // lower it (not below 2 * update_reserve) to cut updates
};

// What the terminal shows now, as far as the writer knows.
struct WriterState {
    Cell shown[screen_cells];  // by cell row; meaningful where row_known
    bool row_known[screen_rows] = {};
    bool valid = false;               // false: the next update repaints everything
    ScreenSetup setup;                // what shown was drawn for
    bool bright_backgrounds = false;  // ... and in which mode
    TerminalLook pen;                 // the current attributes, when pen_known
    bool pen_known = false;
    std::int8_t line_set = -1;                 // line-drawing set: 1 on, 0 off, -1 unknown
    int cursor_line = -1, cursor_column = -1;  // on the terminal, from 0; -1 unknown
    std::int8_t cursor_shown = -1;             // 1 shown, 0 hidden, -1 unknown
    int region_top = -1, region_bottom = -1;   // scroll region lines; -1 unknown
    bool region_changed = false;               // a region of ours may still be set
    std::uint16_t region_lines = 0;            // the terminal's height when it was set
};

// Appends the update to out and records it in state. True when the update is
// whole. False when out filled up first: what is in out is consistent, so
// send it, empty out, and call again with the same frame and no hint.
bool compose_update(const TerminalDescription& d, const ScreenSetup& setup, const Frame& frame,
                    WriterState& state, WriterOutput& out);

// Forget what the terminal shows (Ctrl-L, a resize, a resume): the next update
// starts from a reset of the attributes and a cleared screen.
void invalidate(WriterState& state);

// Puts the scroll region back to the whole screen if the writer changed it:
// before leaving, suspending or printing a plain message. False: no room.
bool append_region_reset(const TerminalDescription& d, WriterState& state, WriterOutput& out);

// Taking the terminal over: alternate screen, keypad, line-drawing set, the
// modes found off switched on, the underline cursor where planned. State is
// forgotten. False: no room (nothing appended).
bool append_enter(const TerminalDescription& d, const TerminalModes& modes, WriterState& state,
                  WriterOutput& out);
// Giving it back, in the reverse order: scroll region, attributes, cursor,
// modes switched on back off, keypad, alternate screen. State is forgotten.
bool append_leave(const TerminalDescription& d, const TerminalModes& modes, WriterState& state,
                  WriterOutput& out);

}  // namespace pellix
