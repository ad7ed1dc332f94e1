// Moving through the document: lines, pages, ends, links and menu picks.
#pragma once

#include <cstdint>

#include "find/search_state.h"
#include "page/page.h"

namespace pellix {

inline constexpr int page_step = 22;  // a page move keeps one line on screen

void line_down(Console& c, Page& page);
void line_up(Console& c, Page& page);
void page_down(Console& c, Page& page);
void page_up(Console& c, Page& page);
void go_to_start(Console& c, Page& page);
void go_to_end(Console& c, Page& page);
// Follows the link whose marker stands at marker_pos. Its digits become the
// find text, which the Find prompt then offers.
Exit go_to_line(Console& c, Page& page, SearchState& search, std::uint16_t marker_pos);
// Follows the numbered entry of digit ('1'..'9') on the page or just below it.
Exit follow_menu_digit(Console& c, Page& page, SearchState& search, std::uint8_t digit);
// n = 1..9 follows pick n; n = 0 shows the main menu.
Exit menu_pick(Console& c, Page& page, SearchState& search, std::uint8_t n);

// A key for the key loop; known is false when there is none.
struct TapKey {
    bool known = false;
    bool extended = false;
    std::uint8_t code = 0;
};
// What a tap on a cell of the page stands for: the digit of a numbered entry
// on that row when the digit key reaches that very entry on this page, or
// else the Alt key of a menu pick linked from the row. Of several on a row,
// the last that starts at or before the column, or the first. Nothing on the
// title and status rows, on blank rows, or on rows of plain text.
TapKey tap_key(const Page& page, int row, int column);

}  // namespace pellix
