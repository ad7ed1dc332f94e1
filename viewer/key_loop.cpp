/*
 * Maps each key read to a viewer command through two tables, one for extended keys by scan code
 * and one for plain keys with letters upper-cased. run_key_loop repaints the status line, reads a
 * key while the console is marked as waiting for a command, stores it in the view's last_key and
 * hands it to dispatch_key, which runs the first matching binding through run_command. Any
 * non-empty Exit from painting, reading or a command ends the loop with its code; a key matching
 * no binding does nothing.
 */
#include "viewer/key_loop.h"

#include "console/keys.h"
#include "find/find.h"
#include "print/print_dialog.h"
#include "viewer/help_panel.h"
#include "viewer/navigation.h"

namespace pellix {

namespace {

// Beside a key stand those whose scan code is its own plus or minus 32, as
// a letter's case is (Alt-F9, 112, with Down, 80; Shift-F3, 86, with
// Ctrl-PgDn, 118): the viewer has always answered them, and the tests hold
// it to that.
constexpr KeyBinding extended_keys[] = {
    {scan::f1, Command::show_help},
    {scan::home, Command::go_to_start},
    {scan::ctrl_f10, Command::go_to_start},
    {scan::ctrl_pg_up, Command::go_to_start},
    {scan::up, Command::line_up},
    {scan::alt_f1, Command::line_up},
    {scan::pg_up, Command::page_up},
    {scan::alt_f2, Command::page_up},
    {scan::end, Command::go_to_end},
    {scan::alt_f8, Command::go_to_end},
    {scan::ctrl_pg_dn, Command::go_to_end},
    {scan::shift_f3, Command::go_to_end},
    {scan::down, Command::line_down},
    {scan::alt_f9, Command::line_down},
    {scan::alt_d, Command::line_down},
    {scan::pg_dn, Command::page_down},
    {scan::alt_f10, Command::page_down},
    {scan::alt_1, Command::menu_pick, 1},
    {scan::shift_f5, Command::menu_pick, 1},
    {scan::alt_2, Command::menu_pick, 2},
    {scan::shift_f6, Command::menu_pick, 2},
    {scan::alt_3, Command::menu_pick, 3},
    {scan::shift_f7, Command::menu_pick, 3},
    {scan::alt_4, Command::menu_pick, 4},
    {scan::alt_5, Command::menu_pick, 5},
    {scan::alt_6, Command::menu_pick, 6},
    {scan::alt_7, Command::menu_pick, 7},
    {scan::alt_8, Command::menu_pick, 8},
    {scan::alt_9, Command::menu_pick, 9},
    {scan::alt_0, Command::menu_pick, 0},
};

// Letters upper-cased: f and F both find.
constexpr KeyBinding plain_keys[] = {
    {key_esc, Command::quit},
    {' ', Command::line_down},
    {'F', Command::find, 'F'},
    {'R', Command::find, 'R'},
    {'P', Command::print},
    {'1', Command::follow_menu_digit},
    {'2', Command::follow_menu_digit},
    {'3', Command::follow_menu_digit},
    {'4', Command::follow_menu_digit},
    {'5', Command::follow_menu_digit},
    {'6', Command::follow_menu_digit},
    {'7', Command::follow_menu_digit},
    {'8', Command::follow_menu_digit},
    {'9', Command::follow_menu_digit},
};

// Scrolling and paging commands give an empty Exit; quit, menu, help, find and print pass on
// whatever Exit their routine returns.
Exit run_command(Console& c, Viewer& v, const KeyBinding& binding) {
    Page& page = v.page;
    switch (binding.command) {
        case Command::quit: return shut_down(c, v);
        case Command::line_down: line_down(c, page); return Exit{};
        case Command::line_up: line_up(c, page); return Exit{};
        case Command::page_down: page_down(c, page); return Exit{};
        case Command::page_up: page_up(c, page); return Exit{};
        case Command::go_to_start: go_to_start(c, page); return Exit{};
        case Command::go_to_end: go_to_end(c, page); return Exit{};
        case Command::follow_menu_digit:
            // The digit comes from last_key rather than the binding, since all nine digit bindings
            // share one command with no argument.
            return follow_menu_digit(c, page, v.search, page.view.last_key);
        // Alt-0 arrives with argument 0, which menu_pick takes as the main menu; the other picks
        // carry their number.
        case Command::menu_pick: return menu_pick(c, page, v.search, binding.argument);
        case Command::show_help: return show_help(c, page);
        case Command::find: return find_command(c, page, v.search, v.editor, binding.argument);
        case Command::print: {
            // Without permission nothing happens, not even a repaint.
            if (page.print_permission == PrintPermission::none) return Exit{};
            // The command bar is repainted only when the dialog ends without an exit.
            if (const Exit e = print_dialog(c, page, v.editor, v.search.entry_accepted, v.printing))
                return e;
            paint_command_bar(c, page);
            return Exit{};
        }
    }
    return Exit{};
}

}  // namespace

std::span<const KeyBinding> extended_key_table() {
    return extended_keys;
}

std::span<const KeyBinding> plain_key_table() {
    return plain_keys;
}

Exit dispatch_key(Console& c, Viewer& v, bool last_key_extended) {
    const std::uint8_t key = v.page.view.last_key;
    // The extended flag chooses the table, since a scan code and a plain code can share one
    // number.
    const auto table = last_key_extended ? extended_key_table() : plain_key_table();
    for (const KeyBinding& binding : table) {
        if (binding.code == key) return run_command(c, v, binding);
    }
    return Exit{};
}

int run_key_loop(Console& c, Viewer& v) {
    for (;;) {
        if (const Exit e = paint_status(c, v.page)) return e.code;
        // key_wait is command only while this key is read and is set back to any afterwards, so
        // reads made inside a command see any.
        c.key_wait = KeyWait::command;
        const Key key = read_key(c);
        c.key_wait = KeyWait::any;
        if (key.exit) return key.exit.code;
        // Plain codes are upper-cased so 'f' matches the 'F' binding; extended codes are kept as
        // read.
        v.page.view.last_key = key.extended ? key.code : upper_case(key.code);
        if (const Exit e = dispatch_key(c, v, key.extended)) return e.code;
    }
}

}  // namespace pellix
