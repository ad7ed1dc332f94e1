#include "viewer/key_loop.h"

#include "console/keys.h"
#include "find/find.h"
#include "print/print_dialog.h"
#include "viewer/help_panel.h"
#include "viewer/navigation.h"
#include "viewer/paint.h"

namespace pellix {

namespace {

// Looked up by the upper-cased code, so further extended keys land here too:
// Ctrl-F10 (103) as Home, Alt-F1 (104) as Up, Alt-F2 (105) as PgUp, Alt-F8
// (111) as End, Alt-F9 (112) as Down, Alt-F10 (113) as PgDn, Shift-F3 (86) as
// Ctrl-PgDn, Shift-F5..F7 (88..90) as Alt-1..3 and Alt-D (32) as Space.
constexpr KeyBinding extended_keys[] = {
    {' ', Command::line_down},
    {scan::f1, Command::show_help},
    {scan::home, Command::go_to_start},
    {scan::up, Command::line_up},
    {scan::pg_up, Command::page_up},
    {scan::end, Command::go_to_end},
    {scan::down, Command::line_down},
    {scan::pg_dn, Command::page_down},
    {86, Command::go_to_end},     // Ctrl-PgDn (118) upper-cased
    {88, Command::menu_pick, 1},  // Alt-1 (120) upper-cased
    {89, Command::menu_pick, 2},
    {90, Command::menu_pick, 3},
    {123, Command::menu_pick, 4},
    {124, Command::menu_pick, 5},
    {125, Command::menu_pick, 6},
    {126, Command::menu_pick, 7},
    {127, Command::menu_pick, 8},
    {128, Command::menu_pick, 9},
    {scan::alt_0, Command::menu_pick, 0},
    {scan::ctrl_pg_up, Command::go_to_start},
};

constexpr KeyBinding plain_keys[] = {
    {key_esc, Command::quit},          {'F', Command::find, 'F'},
    {'R', Command::find, 'R'},         {'P', Command::print},
    {'1', Command::follow_menu_digit}, {'2', Command::follow_menu_digit},
    {'3', Command::follow_menu_digit}, {'4', Command::follow_menu_digit},
    {'5', Command::follow_menu_digit}, {'6', Command::follow_menu_digit},
    {'7', Command::follow_menu_digit}, {'8', Command::follow_menu_digit},
    {'9', Command::follow_menu_digit},
};

void run_command(Viewer& v, const KeyBinding& binding) {
    switch (binding.command) {
        case Command::quit: shut_down(v);
        case Command::line_down: return line_down(v);
        case Command::line_up: return line_up(v);
        case Command::page_down: return page_down(v);
        case Command::page_up: return page_up(v);
        case Command::go_to_start: return go_to_start(v);
        case Command::go_to_end: return go_to_end(v);
        case Command::follow_menu_digit: return follow_menu_digit(v);
        case Command::menu_pick: return menu_pick(v, binding.argument);
        case Command::show_help: return show_help(v);
        case Command::find: return find_command(v, binding.argument);
        case Command::print:
            // Without permission nothing happens, not even a repaint.
            if (v.print_permission == PrintPermission::none) return;
            print_dialog(v);
            return paint_command_bar(v);
    }
}

}  // namespace

std::span<const KeyBinding> extended_key_table() {
    return extended_keys;
}

std::span<const KeyBinding> plain_key_table() {
    return plain_keys;
}

void dispatch_key(Viewer& v, bool extended) {
    const std::uint8_t key = v.view.last_key;
    const auto table = (extended || key == ' ') ? extended_key_table() : plain_key_table();
    for (const KeyBinding& binding : table) {
        if (binding.code == key) {
            run_command(v, binding);
            return;
        }
    }
}

void run_key_loop(Viewer& v) {
    Console& c = *v.console;
    for (;;) {
        paint_status(v);
        v.view.last_key = upper_case(read_key(c));
        dispatch_key(v, c.last_key_extended);
    }
}

}  // namespace pellix
