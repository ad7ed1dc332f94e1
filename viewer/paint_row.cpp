/*
 * Paints the text rows from a cursor shared through ViewState. show_page sets bottom_line to one
 * before the top line and display_cursor to that line's start, then paint_page calls paint_row for
 * rows 2..24. Each paint_row consumes bytes up to the next CR and advances bottom_line by one.
 * Tabs become eight blanks, link markers and their digits take no columns, and style codes switch
 * console_attr between the text and highlight colours. scroll_text_window moves rows 2..24 by one
 * line inside a temporary window, then restores the full-screen window.
 */
#include "console/keys.h"
#include "viewer/paint.h"

namespace pellix {

namespace {

void write_char(Viewer& v, std::uint8_t row, std::uint8_t ch) {
    PString s;
    s.push_back(ch);
    write_at(*v.console, static_cast<std::uint8_t>(v.view.paint_column), row,
             v.console->console_attr, s);
}

// Blanks from paint_column up to column 80 of the row, never beyond.
void write_spaces(Viewer& v, std::uint8_t row, int count) {
    // Columns paint_column..80 inclusive; at column 75 the room is 6, so a tab's 8 blanks are cut
    // to 6.
    const int room = 81 - v.view.paint_column;
    if (count > room) count = room;
    if (count <= 0) return;
    write_at(*v.console, static_cast<std::uint8_t>(v.view.paint_column), row,
             v.console->console_attr, repeat_char(' ', static_cast<std::uint8_t>(count)));
}

}  // namespace

void paint_row(Viewer& v, std::uint8_t row) {
    ViewState& s = v.view;
    Console& c = *v.console;
    s.paint_column = 1;
    // Each page starts in the text colour; within a page the attribute carries from row to row, so
    // a highlight continues across a line end.
    if (row == first_text_row) c.console_attr = v.colours.text_attr;
    // Past the last line the row is blanked, but bottom_line still advances, which is how it comes
    // to exceed last_line.
    const bool from_text = s.bottom_line + 1 <= s.index.last_line || s.last_key == scan::up;
    if (!from_text) {
        write_at(c, 1, row, c.console_attr, repeat_char(' ', screen_columns));
        ++s.bottom_line;
        return;
    }
    write_spaces(v, row, left_margin);
    s.paint_column += left_margin;
    // The last text byte is shown even when it is not a line end.
    while (s.display_cursor <= s.end_position && text_at(s, s.display_cursor) != byte_cr &&
           s.paint_column <= screen_columns) {
        const std::uint8_t b = text_at(s, s.display_cursor);
        s.last_key = b;
        if (b == byte_tab) {
            // paint_column still moves by 8 even when the blanks were clipped, which ends the loop
            // at the edge.
            write_spaces(v, row, 8);
            ++s.display_cursor;
            s.paint_column += 8;
        } else if (b == link_marker) {
            // The marker and its digits are skipped without moving paint_column.
            ++s.display_cursor;
            while (is_digit(text_at(s, s.display_cursor)))
                ++s.display_cursor;
        } else if (is_style_code(b)) {
            ++s.display_cursor;
            c.console_attr = is_style_on(b) ? v.colours.highlight_attr : v.colours.text_attr;
        } else {
            write_char(v, row, b);
            ++s.display_cursor;
            ++s.paint_column;
        }
    }
    // Fills to column 80; at paint_column 41 this writes 40 blanks, and past column 80 the count
    // is not positive, so nothing is written.
    write_spaces(v, row, 81 - s.paint_column);
    // When the loop stopped at a CR, this steps past it to the next line's first byte.
    ++s.display_cursor;
    ++s.bottom_line;
}

void paint_page(Viewer& v) {
    for (std::uint8_t row = first_text_row; row <= last_text_row; ++row)
        paint_row(v, row);
}

void show_page(Viewer& v, std::uint16_t top_line) {
    // One less than the top line, because each painted row adds one; after 23 rows it equals
    // top_line + 22.
    v.view.bottom_line = static_cast<std::uint16_t>(top_line - 1);
    v.view.display_cursor = line_start(v.view, top_line);
    paint_page(v);
}

void scroll_text_window(Viewer& v, ScrollDirection direction) {
    Console& c = *v.console;
    set_window(c, 1, first_text_row, screen_columns, last_text_row);
    go_to(c, 1, 1);
    if (direction == ScrollDirection::up) {
        delete_line(c);
    } else {
        insert_line(c);
    }
    set_window(c, 1, 1, screen_columns, screen_rows);
}

}  // namespace pellix
