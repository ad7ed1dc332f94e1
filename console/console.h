// The 80x25 text screen and keyboard layer: the in-memory cell screen is the
// single source of truth; the platform back end only shows it and feeds keys.
#pragma once

#include <cstdint>

#include "console/pstring.h"

namespace pellix {

// Text-mode cell attribute: foreground in bits 0-3, background in bits 4-6, bit 7
// blink or (after intensity_on) the high bit of a bright background.
using Attribute = std::uint8_t;

// 1 monochrome, 2 colour without EGA-class functions, 3 EGA-class colour.
using AdapterKind = std::uint8_t;

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;
inline constexpr int screen_cells = screen_columns * screen_rows;

struct Cell {
    std::uint8_t ch = ' ';
    Attribute attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of the screen, absolute 1-based, edges included.
struct Window {
    std::uint8_t left = 1, top = 1, right = screen_columns, bottom = screen_rows;
};

struct CursorShape {
    std::uint8_t start = 6, end = 7;
};

// The one console of the program. Invariants: cursor lies inside window;
// window lies inside the screen; cells has exactly screen_cells entries.
struct Console {
    Cell cells[screen_cells];
    Window window;
    std::uint8_t cursor_col = 1, cursor_row = 1;  // absolute
    CursorShape cursor_shape;
    Attribute console_attr = 0x07;
    Attribute start_attr = 0x07;      // captured at start, bit 7 cleared
    bool bright_backgrounds = false;  // bit 7 means bright background, not blink
    bool colour = true;               // fixed by screen_init
    bool ega_class = true;            // fixed by screen_init
    bool snow_safe = false;           // kind 2: cell stores timed to retrace on a PC
    std::uint8_t normal_cursor_start = 6;
    bool last_key_extended = false;
    bool insert_mode = true;  // the field editor's insert/overwrite, kept across fields
};

// --- cells ---------------------------------------------------------------
Attribute make_attr(std::uint8_t fg, std::uint8_t bg);
// Stores text into consecutive cells; runs on into the next row, never past cell 2000.
void write_at(Console& c, std::uint8_t column, std::uint8_t row, Attribute attr,
              const PString& text);
void write_at(Console& c, std::uint8_t column, std::uint8_t row, Attribute attr, const char* text);
PString repeat_char(char ch, std::uint8_t count);
const Cell& cell_at(const Console& c, int column, int row);

// --- display state -------------------------------------------------------
void console_start(Console& c);  // opens the platform, captures the start attribute
void screen_init(Console& c);
void cursor_init(Console& c);
bool is_colour(const Console& c);
bool is_ega_class(const Console& c);
void text_mode_80x25(Console& c);
void intensity_on(Console& c, AdapterKind kind);
void blink_on(Console& c, AdapterKind kind);
void set_cursor_shape(Console& c, std::uint8_t start, std::uint8_t end);
void cursor_normal(Console& c);
void cursor_hidden(Console& c);
bool cursor_visible(const Console& c);

// --- window and teletype output --------------------------------------------
void set_window(Console& c, std::uint8_t left, std::uint8_t top, std::uint8_t right,
                std::uint8_t bottom);
void go_to(Console& c, std::uint8_t column, std::uint8_t row);  // window-relative
std::uint8_t cursor_column(const Console& c);
std::uint8_t cursor_row(const Console& c);
void insert_line(Console& c);
void delete_line(Console& c);
void console_write(Console& c, const PString& text);
void console_write(Console& c, const char* text);
void bell(Console& c);
void delay_ms(Console& c, std::uint16_t ms);

// --- keyboard --------------------------------------------------------------
bool key_available(Console& c);
// Blocks until a key code is waiting, without taking it.
void wait_for_key(Console& c);
std::uint8_t read_key_code(Console& c);
// Folds an extended key's two codes into its scan code and sets last_key_extended.
std::uint8_t read_key(Console& c);

// Ends the program (the platform restores the terminal first).
[[noreturn]] void end_program(Console& c, int exit_code);

}  // namespace pellix
