#include "console/console.h"
#include "console/platform.h"

namespace pellix {

namespace {

void fill_row(Console& c, int row, int left, int right) {
    for (int col = left; col <= right; ++col) {
        c.cells[(row - 1) * screen_columns + (col - 1)] = Cell{' ', c.console_attr};
    }
}

void copy_row(Console& c, int from_row, int to_row, int left, int right) {
    for (int col = left; col <= right; ++col) {
        c.cells[(to_row - 1) * screen_columns + (col - 1)] =
            c.cells[(from_row - 1) * screen_columns + (col - 1)];
    }
}

// Moves rows first..bottom of the window up by one; the bottom row becomes blank.
void scroll_up_from(Console& c, int first) {
    const Window& w = c.window;
    for (int row = first; row < w.bottom; ++row)
        copy_row(c, row + 1, row, w.left, w.right);
    fill_row(c, w.bottom, w.left, w.right);
}

}  // namespace

void set_window(Console& c, std::uint8_t left, std::uint8_t top, std::uint8_t right,
                std::uint8_t bottom) {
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
    const Window& w = c.window;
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
        case 10: break;
        default:
            c.cells[(c.cursor_row - 1) * screen_columns + (c.cursor_col - 1)] =
                Cell{ch, c.console_attr};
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
        scroll_up_from(c, w.top);
    }
}

void write_all(Console& c, const PString& text) {
    for (int i = 0; i < text.length; ++i)
        put_char(c, text.bytes[i]);
}

void break_check(Console& c) {
    if (!platform_break_noted()) return;
    platform_flush_keys();
    write_all(c, PString("^C\r\n"));
    end_program(c, 255);
}

}  // namespace

void console_write(Console& c, const PString& text) {
    write_all(c, text);
    break_check(c);
}

void console_write(Console& c, const char* text) {
    console_write(c, PString(text));
}

void bell(Console& c) {
    console_write(c, "\a");
}

void delay_ms(Console& c, std::uint16_t ms) {
    platform_show(c);
    platform_delay(ms);
}

bool key_available(Console& c) {
    platform_show(c);
    return platform_key_waiting();
}

void wait_for_key(Console& c) {
    platform_show(c);
    platform_wait_key();
}

std::uint8_t read_key_code(Console& c) {
    platform_show(c);
    const std::uint8_t code = platform_take_key();
    break_check(c);
    return code;
}

std::uint8_t read_key(Console& c) {
    std::uint8_t code = read_key_code(c);
    if (code != 0) {
        c.last_key_extended = false;
        return code;
    }
    code = read_key_code(c);
    c.last_key_extended = true;
    return code;
}

void end_program(Console& c, int exit_code) {
    platform_exit(c, exit_code);
}

}  // namespace pellix
