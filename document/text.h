// The meaning of the document's bytes, written once: what each byte is on the
// screen, how a link names its line, what a menu entry is, the title line and
// upper-casing. The painter, Find, printing, the plain-text output and the
// author's tools all read the text through these.
#pragma once

#include <cstdint>
#include <string_view>

namespace pellix {

inline constexpr std::uint8_t byte_cr = 13;
inline constexpr std::uint8_t byte_tab = 9;
inline constexpr std::uint8_t link_marker = 15;
inline constexpr int tab_columns = 8;           // a TAB is 8 blanks wherever it stands
inline constexpr int line_width_limit = 80;     // columns a line may take on the screen
inline constexpr std::uint8_t left_margin = 0;  // blank columns before every line

// The text read by 1-based position; outside 1..size it reads as the fill
// space, so no reader can leave it.
struct TextView {
    const std::uint8_t* bytes = nullptr;
    int size = 0;
    std::uint8_t at(int p) const { return p >= 1 && p <= size ? bytes[p - 1] : ' '; }
};

// Everyone else asks these instead of comparing a byte with the constants
// above, which stay visible for the builders that write the bytes.
inline bool is_line_end(std::uint8_t b) {
    return b == byte_cr;
}
inline bool is_tab(std::uint8_t b) {
    return b == byte_tab;
}
inline bool is_link_marker(std::uint8_t b) {
    return b == link_marker;
}

inline bool is_digit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

// a..z to A..Z; every other byte stays.
inline std::uint8_t upper_case(std::uint8_t b) {
    return b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 32) : b;
}

// --- style codes -----------------------------------------------------------

// The six style switches: on screen each turns the highlight on or off; on
// the printer each is an Epson sequence; in a source, a markup word.
struct StyleCode {
    std::uint8_t byte;
    bool on;
    std::string_view markup;  // {u}, {/u}, ... without the braces
    std::string_view epson;   // the printer sequence after ESC
};

// Each switch that turns a style on is followed by the one that turns it off.
inline constexpr StyleCode style_codes[] = {
    {3, true, "u", std::string_view("-\x01", 2)},
    {4, false, "/u", std::string_view("-\x00", 2)},
    {6, true, "b", "E"},
    {5, false, "/b", "F"},
    {16, true, "i", "4"},
    {17, false, "/i", "5"},
};

namespace detail {
// For each byte: 0 no style code, 1 one that switches off, 2 one that switches on.
struct StyleBytes {
    std::uint8_t kind[256] = {};
};
constexpr StyleBytes style_bytes() {
    StyleBytes t;
    for (const StyleCode& s : style_codes)
        t.kind[s.byte] = s.on ? 2 : 1;
    return t;
}
inline constexpr StyleBytes style_byte_table = style_bytes();
}  // namespace detail

inline bool is_style_code(std::uint8_t b) {
    return detail::style_byte_table.kind[b] != 0;
}
inline bool is_style_on(std::uint8_t b) {
    return detail::style_byte_table.kind[b] == 2;
}
// The entry of b in style_codes, or nullptr when b is no style code.
const StyleCode* style_code(std::uint8_t b);
// The entry of the code that switches off what b switches on, or nullptr
// when b switches nothing on.
const StyleCode* style_closer(std::uint8_t b);

// The bytes the screen does not show as their glyph: the line end, the TAB,
// the link marker and the style codes.
inline bool has_meaning(std::uint8_t b) {
    return b == byte_cr || b == byte_tab || b == link_marker || is_style_code(b);
}

// --- one step along a line ---------------------------------------------------

enum class Piece : std::uint8_t {
    glyph,     // one column: the byte's glyph
    tab,       // tab_columns blank columns
    line_end,  // the CR that ends the line
    style,     // a style code: no column
    link,      // a link marker and the digits directly behind it: no column
};

struct TextStep {
    Piece piece;
    std::uint8_t byte;  // the byte at the step's position
    int next;           // the position after the step
};

// The piece that starts at p, as the screen shows it.
TextStep text_step(TextView t, int p);

inline int columns_of(const TextStep& s) {
    return s.piece == Piece::glyph ? 1 : s.piece == Piece::tab ? tab_columns : 0;
}

// --- links -----------------------------------------------------------------

// The first link marker from p up to end, or 0 when there is none.
int next_link_marker(TextView t, int p, int end);
// The position after the digits directly behind the marker at `marker`.
int link_digits_end(TextView t, int marker);
// Those digits as written (empty when there are none).
std::string_view link_digits(TextView t, int marker);

// What a search and a print job pass over at a marker: the marker, the style
// codes right behind it, then the digits right behind those. The screen
// hides only digits directly behind the marker, so digits behind a style
// code stay visible there.
struct LinkSpan {
    int styles_begin;  // the first style code (marker + 1)
    int digits_begin;  // after the style codes
    int end;           // after the digits
};
LinkSpan link_span(TextView t, int marker);

// The line the link at `marker` leads to: its digits read as a whole
// number; 0 when there are none, or the number is 0 or above last_line
// (however many digits it has).
std::uint16_t link_target(TextView t, int marker, std::uint16_t last_line);

// A numbered menu entry is a digit 1..9, then any style codes, then a link
// marker. The marker of the entry whose digit stands at p, or 0 when the
// byte at p starts none.
int menu_entry_marker(TextView t, int p);
// The marker of the entry a digit key takes on a page whose text starts at
// `from`: the first entry of that digit up to the (rows + 1)th line end (the
// page's rows and the line below them), never past `end`; 0 when none.
int menu_entry_on_page(TextView t, int from, int end, std::uint8_t digit, int rows);
// The digit ('1'..'9') of the entry the marker at `marker` belongs to, or 0.
// Nothing before first (the body's start) is looked at.
std::uint8_t menu_digit_of(TextView t, int marker, int first);
// The number written before the marker, over any style codes: the whole run
// of digits, of which the viewer reads only the last ("11" and "10" give
// entry 1 and no entry). Empty when no digit stands there.
std::string_view written_entry_number(TextView t, int marker, int first);

// --- the title line --------------------------------------------------------

enum class PrintPermission : std::uint8_t { none, printer_only, printer_or_file };

// A first byte '#', 'p' or 'f' makes the first line the title line.
inline bool is_title_letter(std::uint8_t b) {
    return b == '#' || b == 'p' || b == 'f';
}
inline PrintPermission title_permission(std::uint8_t letter) {
    return letter == 'f'   ? PrintPermission::printer_or_file
           : letter == 'p' ? PrintPermission::printer_only
                           : PrintPermission::none;
}

}  // namespace pellix
