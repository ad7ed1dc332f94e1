/*
 * Paints the document's text rows. paint_row walks the text from a given position with text_step,
 * drawing glyphs, expanding tabs and switching the console attribute on style codes, and returns
 * where the next row's line begins. show_page chains paint_row over rows 2..24, feeding each
 * returned position into the next row, and leaves display_cursor and bottom_line behind.
 * scroll_text_window narrows the console window to the text rows, so that one inserted or deleted
 * line shifts only them.
 */
#include "page/page.h"

namespace pellix {

namespace {

// Blanks from column on, count of them, never beyond column 80.
void write_spaces(Console& c, std::uint8_t row, int column, int count) {
    // room counts the columns from column through 80 inclusive: at column 75 room is 6, so a
    // request for 8 blanks writes 6, and at column 81 or more nothing is written.
    const int room = screen_columns + 1 - column;
    if (count > room) count = room;
    if (count <= 0) return;
    write_at(c, static_cast<std::uint8_t>(column), row, c.console_attr,
             repeat_char(' ', static_cast<std::uint8_t>(count)));
}

}  // namespace

std::uint16_t paint_row(Console& c, const Page& page, std::uint8_t row, std::uint16_t line,
                        std::uint16_t from) {
    const ViewState& s = page.view;
    // Only row 2 resets the attribute; every later row starts in whatever a style code on the row
    // above left switched on.
    if (row == first_text_row) c.console_attr = page.colours.text_attr;
    if (line > s.index.last_line) {
        write_at(c, 1, row, c.console_attr, repeat_char(' ', screen_columns));
        // A blank row uses up no text, so the next row starts from the same position.
        return from;
    }
    int paint_column = 1;
    write_spaces(c, row, paint_column, left_margin);
    paint_column += left_margin;
    int p = from;
    // The last text byte is shown even when it is not a line end.
    while (p <= s.end_position && paint_column <= screen_columns) {
        const TextStep step = text_step(s.text, p);
        if (step.piece == Piece::line_end) break;
        switch (step.piece) {
            case Piece::tab: write_spaces(c, row, paint_column, tab_columns); break;
            case Piece::style:
                c.console_attr =
                    is_style_on(step.byte) ? page.colours.highlight_attr : page.colours.text_attr;
                break;
            case Piece::glyph: {
                PString cell;
                cell.push_back(step.byte);
                write_at(c, static_cast<std::uint8_t>(paint_column), row, c.console_attr, cell);
                break;
            }
            default: break;
        }
        paint_column += columns_of(step);
        p = step.next;
    }
    // Blanks the rest of the row; when a tab carried paint_column past 81, the count is negative
    // and nothing is written.
    write_spaces(c, row, paint_column, screen_columns + 1 - paint_column);
    // Over the line end, or, after a line too wide, over the byte where it was cut.
    return static_cast<std::uint16_t>(p + 1);
}

void show_page(Console& c, Page& page, std::uint16_t top_line) {
    ViewState& s = page.view;
    std::uint16_t from = line_start(s, top_line);
    for (std::uint8_t row = first_text_row; row <= last_text_row; ++row) {
        from = paint_row(c, page, row, static_cast<std::uint16_t>(top_line + row - first_text_row),
                         from);
    }
    s.display_cursor = from;
    s.bottom_line = static_cast<std::uint16_t>(top_line + text_rows - 1);
}

void scroll_text_window(Console& c, ScrollDirection direction) {
    // With the window limited to rows 2..24, deleting or inserting its top line moves only the
    // text rows, leaving row 1 and row 25 in place; the full-screen window is set again
    // afterwards.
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
