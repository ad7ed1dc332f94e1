// PC key codes: plain keys are their character codes; extended keys arrive as 0
// followed by one of these scan codes.
#pragma once

#include <cstdint>

#include "charset/cp437.h"

namespace pellix::scan {

// What a key gives plain, shifted, with Alt and with Ctrl, as a PC keyboard
// does (0: no such key). Shifted editing keys give the plain code.
struct KeyRow {
    std::uint8_t plain, shift, alt, ctrl;
};

inline constexpr KeyRow function_keys[12] = {
    {59, 84, 104, 94},  {60, 85, 105, 95},  {61, 86, 106, 96},    {62, 87, 107, 97},
    {63, 88, 108, 98},  {64, 89, 109, 99},  {65, 90, 110, 100},   {66, 91, 111, 101},
    {67, 92, 112, 102}, {68, 93, 113, 103}, {133, 135, 139, 137}, {134, 136, 140, 138},
};

inline constexpr KeyRow home_key{71, 71, 151, 119}, up_key{72, 72, 152, 141},
    pg_up_key{73, 73, 153, 132}, left_key{75, 75, 155, 115}, right_key{77, 77, 157, 116},
    end_key{79, 79, 159, 117}, down_key{80, 80, 160, 145}, pg_dn_key{81, 81, 161, 118},
    ins_key{82, 82, 162, 146}, del_key{83, 83, 163, 147};

// The scan codes the viewer names, taken from the rows above.
inline constexpr std::uint8_t f1 = function_keys[0].plain, home = home_key.plain, up = up_key.plain,
                              pg_up = pg_up_key.plain, left = left_key.plain,
                              right = right_key.plain, end = end_key.plain, down = down_key.plain,
                              pg_dn = pg_dn_key.plain, ins = ins_key.plain, del = del_key.plain,
                              ctrl_pg_up = pg_up_key.ctrl, ctrl_pg_dn = pg_dn_key.ctrl,
                              alt_f1 = function_keys[0].alt, alt_f2 = function_keys[1].alt,
                              shift_f3 = function_keys[2].shift, shift_f5 = function_keys[4].shift,
                              shift_f6 = function_keys[5].shift, shift_f7 = function_keys[6].shift,
                              alt_f7 = function_keys[6].alt, alt_f8 = function_keys[7].alt,
                              alt_f9 = function_keys[8].alt, alt_f10 = function_keys[9].alt,
                              ctrl_f10 = function_keys[9].ctrl;

// Alt with the digits of the top row, and with D.
inline constexpr std::uint8_t alt_1 = 120, alt_2 = 121, alt_3 = 122, alt_4 = 123, alt_5 = 124,
                              alt_6 = 125, alt_7 = 126, alt_8 = 127, alt_9 = 128, alt_0 = 129,
                              alt_d = 32;

// Alt with a letter or a digit: that key's scan code, or 0 for any other
// character. Alt-h gives F1, since desktop terminals and browsers keep F1
// for their own help and Alt-h has no command of its own.
constexpr std::uint8_t alt_with(char32_t ch) {
    constexpr std::uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
    if (ch == 'h') return f1;
    if (ch >= 'a' && ch <= 'z') return letters[ch - 'a'];
    if (ch == '0') return alt_0;
    if (ch >= '1' && ch <= '9') return static_cast<std::uint8_t>(alt_1 + (ch - '1'));
    return 0;
}

}  // namespace pellix::scan

namespace pellix {

inline constexpr std::uint8_t key_esc = 27, key_enter = 13, key_backspace = 8, key_tab = 9,
                              key_break = 3;

// The plain code a typed or pasted character gives: its code page 437 byte,
// or 0 (no key) when it has none or is a control character. The glyphs of
// the control bytes (the heart of 3, the note of 13, the arrow of 27) are
// pictures, not keys: typed, they must not break, enter or quit.
constexpr std::uint8_t key_for_glyph(char32_t ch) {
    const int b = cp437_byte_for(ch);
    return b < 32 ? 0 : static_cast<std::uint8_t>(b);
}

}  // namespace pellix
