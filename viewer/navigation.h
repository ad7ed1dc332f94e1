// Moving through the document: lines, pages, ends, links and menu picks.
#pragma once

#include <cstdint>

#include "viewer/viewer.h"

namespace pellix {

inline constexpr int page_step = 22;  // a page move keeps one line on screen

void line_down(Viewer& v);
void line_up(Viewer& v);
void page_down(Viewer& v);
void page_up(Viewer& v);
void go_to_start(Viewer& v);
void go_to_end(Viewer& v);
// Follows the link whose marker stands at marker_pos.
void go_to_line(Viewer& v, std::uint16_t marker_pos);
// The digit key of this turn (last_key) follows the numbered entry on the page.
void follow_menu_digit(Viewer& v);
// n = 1..9 follows pick n; n = 0 shows the main menu.
void menu_pick(Viewer& v, std::uint8_t n);

}  // namespace pellix
