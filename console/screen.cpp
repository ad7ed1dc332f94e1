#include <cstring>

#include "console/console.h"
#include "console/platform.h"

namespace pellix {

Attribute make_attr(std::uint8_t fg, std::uint8_t bg) {
    return static_cast<Attribute>((fg | (bg << 4)) & 0xFF);
}

void write_at(Console& c, std::uint8_t column, std::uint8_t row, Attribute attr,
              const PString& text) {
    // Cells before the first or past the last would lie outside video memory's
    // visible page on the PC; here they are simply not stored.
    int cell = (row - 1) * screen_columns + (column - 1);
    for (int i = 0; i < text.length && cell < screen_cells; ++i, ++cell) {
        if (cell >= 0) c.cells[cell] = Cell{text.bytes[i], attr};
    }
}

void write_at(Console& c, std::uint8_t column, std::uint8_t row, Attribute attr, const char* text) {
    write_at(c, column, row, attr, PString(text));
}

PString repeat_char(char ch, std::uint8_t count) {
    PString s;
    for (int i = 0; i < count; ++i)
        s.push_back(static_cast<std::uint8_t>(ch));
    return s;
}

const Cell& cell_at(const Console& c, int column, int row) {
    return c.cells[(row - 1) * screen_columns + (column - 1)];
}

Exit console_start(Console& c) {
    const PlatformDisplay d = platform_open();
    c = Console{};
    c.start_attr = d.start_attr & 0x7F;
    c.console_attr = c.start_attr;
    for (Cell& cell : c.cells)
        cell = Cell{' ', c.start_attr};
    return d.failed;
}

void console_end(Console& c, int exit_code) {
    platform_close(c, exit_code);
}

// The display is classified once, as the program found it. (A PC's colour
// adapter without EGA functions also needed its stores timed to the retrace;
// an emulated screen has no such need.)
void screen_init(Console& c) {
    const DisplayClass d = platform_classify();
    c.colour = d.colour;
    c.ega_class = d.ega_class;
}

void cursor_init(Console& c) {
    c.normal_cursor_start = c.colour ? 6 : 12;
}

bool is_colour(const Console& c) {
    return c.colour;
}

bool is_ega_class(const Console& c) {
    return c.ega_class;
}

void text_mode_80x25(Console& c) {
    c.console_attr = c.start_attr;
    for (Cell& cell : c.cells)
        cell = Cell{' ', c.console_attr};
    c.window = Window{};
    c.cursor_col = 1;
    c.cursor_row = 1;
    c.cursor_shape = c.colour ? CursorShape{6, 7} : CursorShape{12, 13};
    c.bright_backgrounds = false;
}

void intensity_on(Console& c, AdapterKind kind) {
    if (kind == 2 || kind == 3) c.bright_backgrounds = true;
}

void blink_on(Console& c, AdapterKind kind) {
    if (kind == 2 || kind == 3) c.bright_backgrounds = false;
}

void set_cursor_shape(Console& c, std::uint8_t start, std::uint8_t end) {
    c.cursor_shape = CursorShape{start, end};
}

void cursor_normal(Console& c) {
    set_cursor_shape(c, c.normal_cursor_start, c.colour ? 7 : 13);
}

void cursor_hidden(Console& c) {
    set_cursor_shape(c, 14, 0);
}

// A start line below the end line shows no cursor, as on the PC.
bool cursor_visible(const Console& c) {
    return c.cursor_shape.start <= c.cursor_shape.end;
}

}  // namespace pellix
