#include "viewer/navigation.h"

#include "console/prompts.h"
#include "viewer/paint.h"

namespace pellix {

namespace {

std::uint16_t top_line(const ViewState& s) {
    return s.bottom_line > page_step ? static_cast<std::uint16_t>(s.bottom_line - page_step) : 1;
}

}  // namespace

void line_down(Viewer& v) {
    ViewState& s = v.view;
    if (s.bottom_line >= s.index.last_line) return;
    scroll_text_window(v, ScrollDirection::up);
    s.display_cursor = line_start(s, s.bottom_line + 1);
    paint_row(v, last_text_row);
}

void line_up(Viewer& v) {
    ViewState& s = v.view;
    if (s.bottom_line <= text_rows) return;
    scroll_text_window(v, ScrollDirection::down);
    s.display_cursor = line_start(s, s.bottom_line - text_rows);
    s.bottom_line = static_cast<std::uint16_t>(s.bottom_line - 2);
    // last_key still holds the Up code, so the row comes from the text even
    // when the page showed blank rows past the end.
    paint_row(v, first_text_row);
}

void page_down(Viewer& v) {
    const ViewState& s = v.view;
    const std::uint16_t b = s.bottom_line, e = s.index.last_line;
    if (b >= e) return;
    show_page(v, b + page_step <= e ? b : static_cast<std::uint16_t>(e - page_step));
}

void page_up(Viewer& v) {
    const std::uint16_t b = v.view.bottom_line;
    show_page(v, b > 2 * page_step + 1 ? static_cast<std::uint16_t>(b - 2 * page_step) : 1);
}

void go_to_start(Viewer& v) {
    show_page(v, 1);
}

void go_to_end(Viewer& v) {
    const std::uint16_t e = v.view.index.last_line;
    if (e <= text_rows) return;
    show_page(v, static_cast<std::uint16_t>(e - page_step));
}

void go_to_line(Viewer& v, std::uint16_t marker_pos) {
    ViewState& s = v.view;
    PString& digits = v.search.find_text;
    digits.clear();
    for (int p = marker_pos + 1; is_digit(text_at(s, p)); ++p) {
        if (digits.length < find_text_capacity) digits.push_back(text_at(s, p));
    }
    // Read as a whole: anything above the last line is invalid, however long.
    std::uint32_t n = 0;
    for (int i = 0; i < digits.length && n <= s.index.last_line; ++i)
        n = n * 10 + (digits.bytes[i] - '0');
    s.work_line = static_cast<std::uint16_t>(n > 0xFFFF ? 0xFFFF : n);
    if (digits.length > 0 && n >= 1 && n <= s.index.last_line) {
        show_page(v, static_cast<std::uint16_t>(n));
        return;
    }
    bell(*v.console);
    flash_message(*v.console, "Invalid line number", command_bar_repaint(v));
}

void follow_menu_digit(Viewer& v) {
    const ViewState& s = v.view;
    const std::uint8_t digit = s.last_key;
    int line_ends = 0;
    // The page's 23 lines and the one below it: up to the 24th line end.
    for (int p = line_start(s, top_line(s));; ++p) {
        const std::uint8_t b = text_at(s, p);
        if (b == byte_cr && ++line_ends > text_rows) return;
        if (b == digit) {
            int q = p + 1;
            while (is_style_code(text_at(s, q)))
                ++q;
            if (text_at(s, q) == link_marker) {
                go_to_line(v, static_cast<std::uint16_t>(q));
                return;
            }
        }
        // ">=" rather than "=": a page past the end must not run off the text.
        if (p >= s.end_position) return;
    }
}

void menu_pick(Viewer& v, std::uint8_t n) {
    const ViewState& s = v.view;
    if (!has_menu_picks(s.index)) return;
    if (n >= 1 && n <= menu_pick_capacity) {
        if (n <= s.index.pick_count) go_to_line(v, s.index.menu_picks.entries[n]);
        return;
    }
    if (n != 0) return;
    // The main menu: the first line that does not start before the first pick.
    const std::uint16_t first_pick = s.index.menu_picks.entries[1];
    const std::uint16_t e = s.index.last_line;
    int i = 1;
    while (i <= e && line_start(s, i) < first_pick)
        ++i;
    if (i >= e) return;
    show_page(v, static_cast<std::uint16_t>(i - 8 < 1 ? 1 : i - 8));
}

}  // namespace pellix
