// The key notation of tests and fuzz seeds: "a b <PgDn> <F1> <Alt-1> <Esc>".
// <#127> is the raw code 127 and <Break> a break request (Ctrl-C). Pauses:
// <Polls:N> holds the following keys back for N looks for a key or until the
// program waits; <Ms:N> for N ms of the clock or until the program waits;
// <Pause> until the program waits again (the keys after it are typed only
// once the program waits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/keys.h"

namespace pellix {

// A named key of the notation and what it delivers.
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
    {"Alt-1", true, scan::alt_1},
    {"Alt-2", true, scan::alt_2},
    {"Alt-3", true, scan::alt_3},
    {"Alt-4", true, scan::alt_4},
    {"Alt-5", true, scan::alt_5},
    {"Alt-6", true, scan::alt_6},
    {"Alt-7", true, scan::alt_7},
    {"Alt-8", true, scan::alt_8},
    {"Alt-9", true, scan::alt_9},
    {"Alt-0", true, scan::alt_0},
    {"Alt-D", true, scan::alt_d},
    {"Esc", false, key_esc},
    {"Enter", false, key_enter},
    {"BS", false, key_backspace},
    {"Tab", false, key_tab},
    {"Space", false, ' '},
};

// One step of a key script: a code, a break request or a pause.
struct ScriptedKey {
    std::uint8_t code = 0;
    bool is_break = false;
    bool is_pause = false;
    std::uint32_t polls = 0;  // of a pause: 0 and ms 0 is <Pause>
    std::uint32_t ms = 0;
};

// One extended key is two steps (0, then its scan code).
inline constexpr std::size_t key_script_capacity = 512;

struct KeyScript {
    ScriptedKey steps[key_script_capacity];
    std::size_t count = 0;
};

// False on an unknown name, a broken number or more steps than fit.
bool parse_key_notation(std::string_view keys, KeyScript& out);

}  // namespace pellix
