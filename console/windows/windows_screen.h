// What the Windows back end sends a console, decided without one: which
// rows a scroll moves, which rectangles of cells changed, the glyph and
// attribute of a cell, where the screen sits in the window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"

namespace pellix {

// A rectangle of screen cells, 0-based, edges included.
struct CellRect {
    std::uint8_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

// One rectangle for each run of changed rows, as wide as the changes in it.
struct ChangedCells {
    CellRect rects[screen_rows];
    int count = 0;
};

// The cells a CHAR_INFO carries: the UTF-16 glyph of the byte (code page
// 437, byte 0 blank) and the PC attribute byte, whose bits are the
// console's own. Bit 7 is a bright background only once intensity is on;
// as blink, which a console cannot show, it is left out. On a monochrome
// display (NO_COLOR) the byte is read as the terminal reads it there:
// invisible, reverse, underlined, bright or plain, in the console's greys.
char16_t console_glyph(std::uint8_t ch);
std::uint16_t console_attribute(Attribute attr, bool bright_backgrounds, bool monochrome = false);

// Whether the hint is a move a console scroll shows, and what the shown
// cells become once it has: the moved rows, and the rows it left behind
// filled with `fill`, as ScrollConsoleScreenBuffer fills them.
bool usable_scroll(const ScrollHint& hint);
inline constexpr Cell scroll_fill{' ', 0x07};
void scroll_cells(Cell* shown, const ScrollHint& hint, Cell fill);

ChangedCells changed_cells(const Cell* shown, const Cell* now);

// Where the screen goes in a console window of this size: 80x25 and up in
// the top left corner, 80x24 without the title row. False: too small, the
// notice shows instead.
struct ConsolePlace {
    bool fits = true;
    int first_row = 1;  // the screen row shown on the window's top line
};
ConsolePlace place_in_window(int columns, int rows);

// The rows of a rectangle of cells that a window shows when its top line is
// screen row first_row: how many of the rectangle's rows are above it
// (skip), the window row the first one in view lands on (top, 0-based),
// and how many are in view (rows; 0 for none).
struct WindowRows {
    int skip = 0, top = 0, rows = 0;
};
WindowRows rows_in_window(const CellRect& r, int first_row);

// A line move as a console scroll in that window, in window rows (0-based):
// the rows that move, the row the first of them goes to, and the band that
// holds the move. Every row is inside the window: a console refuses a
// destination above its top line. Not usable when the band is not all in
// view.
struct WindowScroll {
    bool usable = false;
    int source_top = 0, source_bottom = 0, destination_top = 0;
    int band_top = 0, band_bottom = 0;
};
WindowScroll scroll_in_window(const ScrollHint& hint, int first_row);

// The two lines a window too small for the screen shows, "\n" between them,
// in the words of the terminal's notice. Returns the length (NUL-terminated).
std::size_t small_console_notice(int columns, int rows, char* out, std::size_t size);

// The name a message starts with, as on Linux: the command (argv[0])
// without its folders and ".exe", "viewer" when there is none, bytes a
// console would act on as '?'. Returns the length (NUL-terminated, cut to
// fit size).
std::size_t program_base_name(const char* command, char* out, std::size_t size);

// The cursor's height in percent of the cell, as SetConsoleCursorInfo
// takes it, from the PC's scan lines 0..7.
std::uint32_t cursor_percent(const CursorShape& shape);

}  // namespace pellix
