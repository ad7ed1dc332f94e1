// PC key codes: plain keys are their character codes; extended keys arrive as 0
// followed by one of these scan codes.
#pragma once

#include <cstdint>
#include <string_view>

namespace pellix::scan {

inline constexpr std::uint8_t f1 = 59, home = 71, up = 72, pg_up = 73, left = 75, right = 77,
                              end = 79, down = 80, pg_dn = 81, ins = 82, del = 83, shift_f3 = 86,
                              shift_f5 = 88, shift_f6 = 89, shift_f7 = 90, ctrl_f10 = 103,
                              alt_f1 = 104, alt_f2 = 105, alt_f7 = 110, alt_f8 = 111, alt_f9 = 112,
                              alt_f10 = 113, ctrl_pg_dn = 118, alt_1 = 120, alt_9 = 128,
                              alt_0 = 129, ctrl_pg_up = 132, alt_d = 32;

}  // namespace pellix::scan

namespace pellix {

inline constexpr std::uint8_t key_esc = 27, key_enter = 13, key_backspace = 8, key_tab = 9,
                              key_break = 3;

// A named key of the test notation and what it delivers.
struct NamedKey {
    std::string_view name;
    bool extended;
    std::uint8_t code;
};

inline constexpr NamedKey named_keys[] = {
    {"F1", true, scan::f1},
    {"Home", true, scan::home},
    {"Up", true, scan::up},
    {"PgUp", true, scan::pg_up},
    {"Left", true, scan::left},
    {"Right", true, scan::right},
    {"End", true, scan::end},
    {"Down", true, scan::down},
    {"PgDn", true, scan::pg_dn},
    {"Ins", true, scan::ins},
    {"Del", true, scan::del},
    {"Shift-F3", true, scan::shift_f3},
    {"Shift-F5", true, scan::shift_f5},
    {"Shift-F6", true, scan::shift_f6},
    {"Shift-F7", true, scan::shift_f7},
    {"Ctrl-F10", true, scan::ctrl_f10},
    {"Alt-F1", true, scan::alt_f1},
    {"Alt-F2", true, scan::alt_f2},
    {"Alt-F7", true, scan::alt_f7},
    {"Alt-F8", true, scan::alt_f8},
    {"Alt-F9", true, scan::alt_f9},
    {"Alt-F10", true, scan::alt_f10},
    {"Ctrl-PgDn", true, scan::ctrl_pg_dn},
    {"Ctrl-PgUp", true, scan::ctrl_pg_up},
    {"Alt-1", true, 120},
    {"Alt-2", true, 121},
    {"Alt-3", true, 122},
    {"Alt-4", true, 123},
    {"Alt-5", true, 124},
    {"Alt-6", true, 125},
    {"Alt-7", true, 126},
    {"Alt-8", true, 127},
    {"Alt-9", true, 128},
    {"Alt-0", true, scan::alt_0},
    {"Alt-D", true, scan::alt_d},
    {"Esc", false, key_esc},
    {"Enter", false, key_enter},
    {"BS", false, key_backspace},
    {"Tab", false, key_tab},
    {"Space", false, ' '},
};

}  // namespace pellix
