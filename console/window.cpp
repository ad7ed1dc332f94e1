/*
 * Keeps the console's cell grid and cursor inside a text window: it writes characters with bell,
 * backspace, return, line feed and wrapping, scrolls, inserts and deletes lines, and moves the
 * cursor relative to the window. Moves of whole lines are noted in a scroll hint, and present
 * hands the grid to the platform and clears it. Every wait or key read presents first, so the
 * screen is current before the program blocks. A noted break ends a write or key read with exit
 * code 255 after echoing ^C.
 */
#include "console/console.h"
#include "console/platform.h"

namespace pellix {

namespace {

// Rows and columns are 1-based, and the blanks take the current console attribute.
void fill_row(Console& c, int row, int left, int right) {
    for (int col = left; col <= right; ++col) {
        c.cells[(row - 1) * screen_columns + (col - 1)] = Cell{' ', c.console_attr};
    }
}

// Notes a move of rows first..bottom of the window by one (+1 up, -1 down).
// Moves of whole lines add up; anything else leaves the display to compare.
void note_scroll(Console& c, int first, std::int8_t lines) {
    if (c.scroll_unknown) return;
    const Window& w = c.window;
    ScrollHint& h = c.scrolled;
    const bool whole_lines = w.left == 1 && w.right == screen_columns;
    const bool same_block =
        h.lines == 0 || (h.top == first && h.bottom == w.bottom && (h.lines > 0) == (lines > 0) &&
                         h.lines != 127 && h.lines != -127);
    if (!whole_lines || !same_block) {
        c.scroll_unknown = true;
        h = ScrollHint{};
        return;
    }
    h.top = static_cast<std::uint8_t>(first);
    h.bottom = w.bottom;
    h.lines = static_cast<std::int8_t>(h.lines + lines);
}

void copy_row(Console& c, int from_row, int to_row, int left, int right) {
    for (int col = left; col <= right; ++col) {
        c.cells[(to_row - 1) * screen_columns + (col - 1)] =
            c.cells[(from_row - 1) * screen_columns + (col - 1)];
    }
}

// Moves rows first..bottom of the window up by one; the bottom row becomes blank.
void scroll_up_from(Console& c, int first) {
    note_scroll(c, first, 1);
    const Window& w = c.window;
    for (int row = first; row < w.bottom; ++row)
        copy_row(c, row + 1, row, w.left, w.right);
    fill_row(c, w.bottom, w.left, w.right);
}

}  // namespace

void set_window(Console& c, std::uint8_t left, std::uint8_t top, std::uint8_t right,
                std::uint8_t bottom) {
    // Bad bounds leave the window and cursor unchanged; a valid window puts the cursor in its top
    // left corner.
    if (left == 0 || top == 0 || left > right || top > bottom || right > screen_columns ||
        bottom > screen_rows) {
        return;
    }
    c.window = Window{left, top, right, bottom};
    c.cursor_col = left;
    c.cursor_row = top;
}

void go_to(Console& c, std::uint8_t column, std::uint8_t row) {
    const Window& w = c.window;
    // column and row count from 1 inside the window, so with left 10, column 5 is screen column
    // 14. A place outside the window is ignored.
    const int col = w.left + column - 1;
    const int r = w.top + row - 1;
    if (column < 1 || row < 1 || col > w.right || r > w.bottom) return;
    c.cursor_col = static_cast<std::uint8_t>(col);
    c.cursor_row = static_cast<std::uint8_t>(r);
}

std::uint8_t cursor_column(const Console& c) {
    return static_cast<std::uint8_t>(c.cursor_col - c.window.left + 1);
}

std::uint8_t cursor_row(const Console& c) {
    return static_cast<std::uint8_t>(c.cursor_row - c.window.top + 1);
}

void insert_line(Console& c) {
    note_scroll(c, c.cursor_row, -1);
    const Window& w = c.window;
    // The window's bottom row is lost, the rows from the cursor down move down one, and the
    // cursor's row is blanked.
    for (int row = w.bottom; row > c.cursor_row; --row)
        copy_row(c, row - 1, row, w.left, w.right);
    fill_row(c, c.cursor_row, w.left, w.right);
}

void delete_line(Console& c) {
    scroll_up_from(c, c.cursor_row);
}

namespace {

void put_char(Console& c, std::uint8_t ch) {
    const Window& w = c.window;
    switch (ch) {
        case 7: platform_bell(); return;
        case 8:
            if (c.cursor_col > w.left) --c.cursor_col;
            return;
        case 13: c.cursor_col = w.left; return;
        // Line feed keeps the column.
        case 10: break;
        default:
            c.cells[(c.cursor_row - 1) * screen_columns + (c.cursor_col - 1)] =
                Cell{ch, c.console_attr};
            // Writing in the rightmost column wraps the cursor to the left edge and moves it down
            // a row.
            if (c.cursor_col < w.right) {
                ++c.cursor_col;
                return;
            }
            c.cursor_col = w.left;
            break;
    }
    // Line feed, or a wrap past the right edge: one row down, scrolling at the bottom.
    if (c.cursor_row < w.bottom) {
        ++c.cursor_row;
    } else {
        // At the window's bottom the whole window scrolls up one row.
        scroll_up_from(c, w.top);
    }
}

void write_all(Console& c, const PString& text) {
    for (int i = 0; i < text.length; ++i)
        put_char(c, text.bytes[i]);
}

Exit break_check(Console& c) {
    if (!platform_break_noted()) return Exit{};
    // Keys typed before the break are dropped.
    platform_flush_keys();
    write_all(c, PString("^C\r\n"));
    return Exit{255};
}

}  // namespace

Exit console_write(Console& c, const PString& text) {
    write_all(c, text);
    return break_check(c);
}

Exit console_write(Console& c, const char* text) {
    return console_write(c, PString(text));
}

Exit bell(Console& c) {
    return console_write(c, "\a");
}

namespace {

// Brings the display up to date; what moved is told once.
void present(Console& c) {
    platform_show(c);
    // The hint is cleared so that the next frame's hint counts only moves made after this one.
    c.scrolled = ScrollHint{};
    c.scroll_unknown = false;
}

}  // namespace

Exit delay_ms(Console& c, std::uint16_t ms) {
    present(c);
    return platform_delay(ms);
}

void wait_key_or_output(Console& c, WaitHandle output, std::uint16_t ms) {
    present(c);
    platform_wait_key_or_output(output, ms);
}

bool key_available(Console& c) {
    present(c);
    return platform_key_waiting();
}

Exit wait_for_key(Console& c) {
    present(c);
    return platform_wait_key();
}

Key read_key_code(Console& c) {
    present(c);
    Key key = platform_take_key();
    if (!key.exit) key.exit = break_check(c);
    return key;
}

Key read_key(Console& c) {
    Key key = read_key_code(c);
    // A code of 0 introduces an extended key, and the next code is its scan code.
    if (key.exit || key.code != 0) return key;
    key = read_key_code(c);
    key.extended = true;
    return key;
}

}  // namespace pellix
