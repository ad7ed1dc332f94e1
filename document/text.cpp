/*
 * Gives the byte meanings in text.h their code: lookups in the style table, reading the digits
 * behind a link marker, splitting a line into screen pieces, and finding numbered menu entries
 * forwards from a digit and backwards from a marker. Every function reads through TextView::at, so
 * a scan that runs past either end of the text meets fill spaces and stops there instead of
 * leaving the bytes.
 */
#include "document/text.h"

namespace pellix {

const StyleCode* style_code(std::uint8_t b) {
    for (const StyleCode& s : style_codes) {
        if (s.byte == b) return &s;
    }
    return nullptr;
}

namespace {
constexpr bool styles_come_in_pairs() {
    constexpr std::size_t n = sizeof style_codes / sizeof style_codes[0];
    if (n % 2 != 0) return false;
    for (std::size_t i = 0; i < n; i += 2) {
        if (!style_codes[i].on || style_codes[i + 1].on) return false;
    }
    return true;
}
// Checked at compile time because style_closer returns the next array entry; a switch-on placed
// last, or two in a row, would fail the build.
static_assert(styles_come_in_pairs(), "style_closer takes the entry after a switch-on");
}  // namespace

const StyleCode* style_closer(std::uint8_t b) {
    const StyleCode* s = style_code(b);
    // For byte 3, the underline switch-on, s + 1 is the entry for byte 4.
    return s && s->on ? s + 1 : nullptr;
}

int next_link_marker(TextView t, int p, int end) {
    for (; p <= end; ++p) {
        if (is_link_marker(t.at(p))) return p;
    }
    return 0;
}

int link_digits_end(TextView t, int marker) {
    int p = marker + 1;
    while (is_digit(t.at(p)))
        ++p;
    return p;
}

std::string_view link_digits(TextView t, int marker) {
    const int end = link_digits_end(t, marker);
    // Digits are only ever read inside the text, so they lie in its bytes.
    if (end == marker + 1) return {};
    // t.bytes + marker is the 0-based address of position marker + 1, the first digit.
    return {reinterpret_cast<const char*>(t.bytes) + marker,
            static_cast<std::size_t>(end - marker - 1)};
}

TextStep text_step(TextView t, int p) {
    const std::uint8_t b = t.at(p);
    if (is_line_end(b)) return {Piece::line_end, b, p + 1};
    if (is_tab(b)) return {Piece::tab, b, p + 1};
    if (is_link_marker(b)) return {Piece::link, b, link_digits_end(t, p)};
    if (is_style_code(b)) return {Piece::style, b, p + 1};
    return {Piece::glyph, b, p + 1};
}

LinkSpan link_span(TextView t, int marker) {
    LinkSpan s{marker + 1, marker + 1, 0};
    while (is_style_code(t.at(s.digits_begin)))
        ++s.digits_begin;
    s.end = s.digits_begin;
    while (is_digit(t.at(s.end)))
        ++s.end;
    return s;
}

std::uint16_t link_target(TextView t, int marker, std::uint16_t last_line) {
    const int end = link_digits_end(t, marker);
    std::uint32_t n = 0;
    // Once above last_line it can only grow: stop adding before it overflows.
    for (int p = marker + 1; p < end && n <= last_line; ++p)
        n = n * 10 + (t.at(p) - '0');
    return end > marker + 1 && n >= 1 && n <= last_line ? static_cast<std::uint16_t>(n) : 0;
}

int menu_entry_marker(TextView t, int p) {
    const std::uint8_t b = t.at(p);
    // '0' starts no entry, so a digit key can only pick entries 1 to 9.
    if (b < '1' || b > '9') return 0;
    int q = p + 1;
    while (is_style_code(t.at(q)))
        ++q;
    return is_link_marker(t.at(q)) ? q : 0;
}

int menu_entry_on_page(TextView t, int from, int end, std::uint8_t digit, int rows) {
    int line_ends = 0;
    for (int p = from; p <= end; ++p) {
        const std::uint8_t b = t.at(p);
        // The line end that brings the count to rows + 1 ends the search, so a digit is looked for
        // on rows + 1 lines at most.
        if (is_line_end(b) && ++line_ends > rows) return 0;
        if (b == digit) {
            if (const int marker = menu_entry_marker(t, p)) return marker;
        }
    }
    return 0;
}

std::uint8_t menu_digit_of(TextView t, int marker, int first) {
    int q = marker - 1;
    while (q >= first && is_style_code(t.at(q)))
        --q;
    // Checks forwards from the digit that its entry leads to this same marker; a byte other than 1
    // to 9 there gives 0.
    return q >= first && menu_entry_marker(t, q) == marker ? t.at(q) : 0;
}

std::string_view written_entry_number(TextView t, int marker, int first) {
    int q = marker - 1;
    while (q >= first && is_style_code(t.at(q)))
        --q;
    int begin = q + 1;
    while (begin - 1 >= first && is_digit(t.at(begin - 1)))
        --begin;
    if (begin > q) return {};
    // begin is 1-based, so begin - 1 is its offset in bytes; for "11" before the marker, the view
    // is both digits.
    return {reinterpret_cast<const char*>(t.bytes) + begin - 1,
            static_cast<std::size_t>(q - begin + 1)};
}

}  // namespace pellix
