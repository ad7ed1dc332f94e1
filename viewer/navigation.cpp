/*
 * Moves the text window through the document and follows menu links, all keyed on the view's
 * bottom_line, the number of the last line shown. Line moves scroll one row and paint only the new
 * line; page moves and jumps call show_page with a new top line. Menu digits and Alt picks lead to
 * go_to_line, which reads the link's target and shows it or flashes an error, and tap_key maps a
 * touched cell back to the key that would act the same.
 */
#include "viewer/navigation.h"

#include "console/keys.h"
#include "page/prompts.h"

namespace pellix {

namespace {

// The top line is bottom_line minus page_step, or 1 when bottom_line is page_step or less.
std::uint16_t top_line(const ViewState& s) {
    return s.bottom_line > page_step ? static_cast<std::uint16_t>(s.bottom_line - page_step) : 1;
}

// The marker of the entry the digit key takes on the page shown, or 0.
int entry_of_digit(const ViewState& s, std::uint8_t digit) {
    // Only the lines on screen are searched, from the top line's start, bounded by end_position
    // and text_rows.
    return menu_entry_on_page(s.text, line_start(s, top_line(s)), s.end_position, digit, text_rows);
}

// The number of the menu pick whose link marker stands at marker, or 0.
int pick_at(const ViewState& s, int marker) {
    // Picks are numbered from 1 and entries[0] is not read; both pick_count and the capacity bound
    // the search.
    for (int n = 1; n <= s.index.pick_count && n <= menu_pick_capacity; ++n) {
        if (s.index.menu_picks.entries[n] == marker) return n;
    }
    return 0;
}

}  // namespace

void line_down(Console& c, Page& page) {
    ViewState& s = page.view;
    // At the last line nothing moves; otherwise the window scrolls up one row and the next line is
    // painted into the bottom row.
    if (s.bottom_line >= s.index.last_line) return;
    scroll_text_window(c, ScrollDirection::up);
    const auto line = static_cast<std::uint16_t>(s.bottom_line + 1);
    s.display_cursor = paint_row(c, page, last_text_row, line, line_start(s, line));
    s.bottom_line = line;
}

void line_up(Console& c, Page& page) {
    ViewState& s = page.view;
    if (s.bottom_line <= text_rows) return;
    scroll_text_window(c, ScrollDirection::down);
    // The line above the old top line: it exists even when the page showed
    // blank rows past the end.
    const auto line = static_cast<std::uint16_t>(s.bottom_line - text_rows);
    s.display_cursor = paint_row(c, page, first_text_row, line, line_start(s, line));
    --s.bottom_line;
}

void page_down(Console& c, Page& page) {
    const ViewState& s = page.view;
    const std::uint16_t b = s.bottom_line, e = s.index.last_line;
    if (b >= e) return;
    // The old bottom line becomes the new top, unless that would pass last_line; then the page is
    // placed so last_line sits at the bottom.
    show_page(c, page, b + page_step <= e ? b : static_cast<std::uint16_t>(e - page_step));
}

void page_up(Console& c, Page& page) {
    const std::uint16_t b = page.view.bottom_line;
    // The top moves back page_step lines, clamped to 1: with page_step 19 and bottom_line 60 the
    // new top is 22.
    show_page(c, page, b > 2 * page_step + 1 ? static_cast<std::uint16_t>(b - 2 * page_step) : 1);
}

void go_to_start(Console& c, Page& page) {
    show_page(c, page, 1);
}

void go_to_end(Console& c, Page& page) {
    const std::uint16_t e = page.view.index.last_line;
    // A document that fits in one window stays as shown; otherwise the top is set so the last line
    // ends the window.
    if (e <= text_rows) return;
    show_page(c, page, static_cast<std::uint16_t>(e - page_step));
}

Exit go_to_line(Console& c, Page& page, SearchState& search, std::uint16_t marker_pos) {
    ViewState& s = page.view;
    PString& digits = search.find_text;
    digits.clear();
    // The link's digits overwrite the find text, up to its capacity, before the target is read.
    const int end = link_digits_end(s.text, marker_pos);
    for (int p = marker_pos + 1; p < end && digits.length < find_text_capacity; ++p)
        digits.push_back(text_at(s, p));
    s.work_line = link_target(s.text, marker_pos, s.index.last_line);
    // A work_line of 0 means no target: the bell rings and a message flashes, and an exit from
    // either is passed on.
    if (s.work_line != 0) {
        show_page(c, page, s.work_line);
        return Exit{};
    }
    if (const Exit e = bell(c)) return e;
    return flash_message(c, page, "Invalid line number");
}

Exit follow_menu_digit(Console& c, Page& page, SearchState& search, std::uint8_t digit) {
    const ViewState& s = page.view;
    const int marker = entry_of_digit(s, digit);
    // A digit with no entry on the shown page does nothing.
    if (marker == 0) return Exit{};
    return go_to_line(c, page, search, static_cast<std::uint16_t>(marker));
}

Exit menu_pick(Console& c, Page& page, SearchState& search, std::uint8_t n) {
    const ViewState& s = page.view;
    if (!has_menu_picks(s.index)) return Exit{};
    // A pick beyond pick_count does nothing; any number above capacity other than 0 is ignored
    // below.
    if (n >= 1 && n <= menu_pick_capacity) {
        if (n > s.index.pick_count) return Exit{};
        return go_to_line(c, page, search, s.index.menu_picks.entries[n]);
    }
    if (n != 0) return Exit{};
    // The main menu: the first line that does not start before the first pick.
    const std::uint16_t first_pick = s.index.menu_picks.entries[1];
    const std::uint16_t e = s.index.last_line;
    int i = 1;
    while (i <= e && line_start(s, i) < first_pick)
        ++i;
    if (i >= e) return Exit{};
    show_page(c, page, static_cast<std::uint16_t>(i - 8 < 1 ? 1 : i - 8));
    return Exit{};
}

TapKey tap_key(const Page& page, int row, int column) {
    const ViewState& s = page.view;
    // Rows outside the text window and lines past the document give an unknown TapKey.
    if (row < first_text_row || row > last_text_row) return TapKey{};
    const int line = top_line(s) + (row - first_text_row);
    if (line > s.index.last_line) return TapKey{};
    TapKey chosen;
    int col = 1 + left_margin;
    // The row's cells as paint_row lays them out.
    for (int p = line_start(s, line); p <= s.end_position && col <= screen_columns;) {
        const TextStep step = text_step(s.text, p);
        if (step.piece == Piece::line_end) break;
        TapKey here;
        if (step.piece == Piece::glyph) {
            const int marker = menu_entry_marker(s.text, p);
            // A glyph counts only when it is a menu entry marker that its own digit key would
            // reach on this page; the TapKey then carries that digit.
            if (marker != 0 && entry_of_digit(s, step.byte) == marker)
                here = TapKey{true, false, step.byte};
        } else if (step.piece == Piece::link) {
            // An entry its digit reaches has been offered at its digit.
            const std::uint8_t digit = menu_digit_of(s.text, p, s.body_start);
            const int n = pick_at(s, p);
            // A link becomes its Alt pick key only when it is a menu pick and its digit key would
            // not already reach it.
            if (n != 0 && (digit == 0 || entry_of_digit(s, digit) != p))
                here = TapKey{true, true, scan::alt_with(static_cast<char32_t>('0' + n))};
        }
        // The last known cell at or left of the tapped column wins; if there is none, the first
        // known cell in the row is kept.
        if (here.known && (!chosen.known || col <= column)) chosen = here;
        // Columns advance by each step's width and stop at screen_columns, as paint_row lays them
        // out.
        col += columns_of(step);
        p = step.next;
    }
    return chosen;
}

}  // namespace pellix
