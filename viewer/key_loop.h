// The one key loop: read a key, upper-case a plain letter, dispatch it by table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "viewer/viewer.h"

namespace pellix {

enum class Command : std::uint8_t {
    quit,
    line_down,
    line_up,
    page_down,
    page_up,
    go_to_start,
    go_to_end,
    follow_menu_digit,
    menu_pick,
    show_help,
    find,
    print,
};

struct KeyBinding {
    std::uint8_t code;  // a scan code, or a plain code with letters upper-cased
    Command command;
    std::uint8_t argument = 0;  // the pick number of menu_pick; 'F' or 'R' for find
};

// Extended keys by scan code, and plain keys.
std::span<const KeyBinding> extended_key_table();
std::span<const KeyBinding> plain_key_table();

// Carries out the command bound to the key of this turn (last_key of the
// view), if any; last_key_extended: it came as an extended key.
Exit dispatch_key(Console& c, Viewer& v, bool last_key_extended);

// Turns keys into commands until one ends the program; gives the exit code.
int run_key_loop(Console& c, Viewer& v);

}  // namespace pellix
