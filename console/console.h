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

// Something outside the display that a wait watches beside the keyboard, in
// the back end's own terms: a descriptor that is to take output (POSIX), an
// object to be signalled (Windows). -1: nothing, only the keyboard and time.
struct WaitHandle {
    std::intptr_t value = -1;
};

struct CursorShape {
    std::uint8_t start = 6, end = 7;
};

// Rows top..bottom of the screen moved by `lines` since the display was last
// brought up to date (+1: up one row, as delete_line does; -1: down, as
// insert_line does; 0: none known). A display that shows a line move as a
// scroll of its own sends one row instead of 23.
struct ScrollHint {
    std::uint8_t top = 0, bottom = 0;
    std::int8_t lines = 0;
};

// What the program waits for a key for, so that a display without a keyboard
// can offer what is taken: a command of the key loop, a field's text, one of
// the answers of a row-25 question, or any key (help, a print job).
enum class KeyWait : std::uint8_t { any, command, field, answer };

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
    std::uint8_t normal_cursor_start = 6;
    ScrollHint scrolled;          // since the last update of the display; reset by it
    bool scroll_unknown = false;  // rows moved in a way no one hint tells
    // Set by whoever reads keys, for as long as it reads them; answers holds
    // the codes a question takes (Esc as 27), in the order to offer them,
    // while key_wait is answer.
    KeyWait key_wait = KeyWait::any;
    const char* answers = "";
};

// The program must end, with this exit code: a break request (255), the
// terminal gone (1) or a stop signal (128 + n). Every wait and every write
// that can meet one passes it up to the key loop, which returns it to main.
struct [[nodiscard]] Exit {
    int code = -1;  // below 0: go on
    constexpr explicit operator bool() const { return code >= 0; }
};

// One key as read_key gives it: the code, and whether it came as an extended
// key (0, then this scan code); or the end of the program instead.
struct Key {
    std::uint8_t code = 0;
    bool extended = false;
    Exit exit;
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
// Opens the platform and captures the start attribute; fails when there is
// no display to use.
Exit console_start(Console& c);
// Shows the last state and gives the display back; the program then ends with exit_code.
void console_end(Console& c, int exit_code);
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
// A break request noted before is acted on at the end: "^C" and a line end
// are written, the waiting keys dropped, and the result is exit code 255.
Exit console_write(Console& c, const PString& text);
Exit console_write(Console& c, const char* text);
Exit bell(Console& c);
// Only the platform giving up ends a delay early.
Exit delay_ms(Console& c, std::uint16_t ms);
// Returns when a key is waiting, when the target behind `output` can take
// more, or after ms, whichever comes first: how a print job waits for a busy
// printer without missing an Esc.
void wait_key_or_output(Console& c, WaitHandle output, std::uint16_t ms);

// --- keyboard --------------------------------------------------------------
// Also true once the input is gone: the next read says so.
bool key_available(Console& c);
// Blocks until a key code is waiting, without taking it.
Exit wait_for_key(Console& c);
// One code; an extended key gives two (0, then its scan code). A break
// request ends the program here, after the code is taken.
Key read_key_code(Console& c);
// Folds an extended key's two codes into its scan code.
Key read_key(Console& c);

}  // namespace pellix
