// The page layer: the document painted into rows 2..24, the title row, and
// row 25 with its command bar and status indicator.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "page/colour_scheme.h"
#include "page/view_state.h"

namespace pellix {

// What the page is painted from: the view of the document, its colours, and
// whether row 25 offers printing.
struct Page {
    ViewState view;
    ColourScheme colours;
    PrintPermission print_permission = PrintPermission::none;
};

inline constexpr std::uint8_t first_text_row = 2;
inline constexpr std::uint8_t last_text_row = 24;
inline constexpr std::uint8_t text_rows = last_text_row - first_text_row + 1;
inline constexpr std::uint8_t status_row = 25;

enum class ScrollDirection : std::uint8_t { up, down };

// Paints line `line` on `row` from the text at `from`, in console_attr, which
// style codes switch and which carries over into the next row (row 2 starts
// in text_attr). A line past the last is a blank row. Gives the position
// after the line's end: where the next row's line begins.
std::uint16_t paint_row(Console& c, const Page& page, std::uint8_t row, std::uint16_t line,
                        std::uint16_t from);
// Line top_line on row 2 and the 22 after it below; bottom_line becomes
// top_line + 22 and display_cursor where the painting stopped.
void show_page(Console& c, Page& page, std::uint16_t top_line);
// Moves rows 2..24 by one row; the row uncovered is left blank for the caller.
void scroll_text_window(Console& c, ScrollDirection direction);

Exit paint_status(Console& c, const Page& page);
void paint_command_bar(Console& c, const Page& page);
void paint_title_row(Console& c, const Page& page);

}  // namespace pellix
