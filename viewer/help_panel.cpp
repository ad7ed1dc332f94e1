/*
 * Draws a help box with a shadow over the text window, waits for one key, drops any keys already
 * queued and redraws the page. help_lines drives the text: each entry has a row and column, a
 * title or panel style, and is shown always or only when the document does or does not have menu
 * picks. A null text stands for the print line, whose wording follows the page's print permission.
 */
#include "viewer/help_panel.h"

namespace pellix {

namespace {

enum class Look : std::uint8_t { panel, title };
enum class Shown : std::uint8_t { always, with_picks, without_picks };

struct HelpLine {
    std::uint8_t row, column;
    const char* text;  // nullptr: the print line, built from the permission
    Look look;
    Shown shown;
};

// In the order they are written.
constexpr HelpLine help_lines[] = {
    {4, 36, "- Help -", Look::title, Shown::always},
    {5, 19, "This program was created with Pellix v4.4", Look::title, Shown::always},
    {6, 22, "18 Larkspur Row, Fenwick Cross 40213", Look::title, Shown::always},
    {8, 20, nullptr, Look::panel, Shown::always},
    {10, 20, "<F>ind  : find text within the document", Look::panel, Shown::always},
    {12, 20, "<R>epeat: repeat last find operation", Look::panel, Shown::always},
    {14, 20, "Alt-0   : move to main menu", Look::panel, Shown::with_picks},
    {16, 20, "Alt-1 .. Alt-9 : move directly to main", Look::panel, Shown::with_picks},
    {17, 37, "menu picks", Look::panel, Shown::with_picks},
    {14, 20, "Home    : go to start of document", Look::panel, Shown::without_picks},
    {16, 20, "End     : go to end of document", Look::panel, Shown::without_picks},
    {19, 19, "Colors: run program with parameter of 0..18", Look::panel, Shown::always},
    {20, 31, "for different colors", Look::panel, Shown::always},
    {22, 26, "- Press any key to exit help -", Look::title, Shown::always},
};

// The panel fills columns 15 to 64 of rows 3 to 22; its shadow lies one column to the left and one
// row below.
constexpr std::uint8_t panel_left = 15, panel_top = 3, panel_bottom = 22, panel_width = 50;
constexpr std::uint8_t shade = 178;

PString print_line(PrintPermission permission) {
    PString text("<P>rint : ");
    // With " OR file" appended the wording is 31 characters, within the stated 40.
    PString what("to send text to printer");  // at most 40 characters
    if (permission == PrintPermission::printer_or_file) what.append(" OR file");
    text.append(what);
    return text;
}

}  // namespace

Exit show_help(Console& c, Page& page) {
    // Colour consoles get background 1 and others 0; the shadow's attribute stays the same on
    // both.
    const std::uint8_t background = is_colour(c) ? 1 : 0;
    const Attribute panel = make_attr(15, background), title = make_attr(14, background),
                    shadow = make_attr(0, 7);
    for (std::uint8_t row = panel_top; row <= panel_bottom; ++row) {
        write_at(c, panel_left, row, panel, repeat_char(' ', panel_width));
    }
    // The shadow column starts one row below the panel top, and the bottom shadow row runs the
    // panel's width from the same left column.
    for (std::uint8_t row = panel_top + 1; row <= panel_bottom; ++row) {
        write_at(c, panel_left - 1, row, shadow, repeat_char(static_cast<char>(shade), 1));
    }
    write_at(c, panel_left - 1, panel_bottom + 1, shadow,
             repeat_char(static_cast<char>(shade), panel_width));

    // The with_picks and without_picks entries share rows 14 and 16, so only one line of each pair
    // is drawn.
    const bool picks = has_menu_picks(page.view.index);
    for (const HelpLine& line : help_lines) {
        if ((line.shown == Shown::with_picks && !picks) ||
            (line.shown == Shown::without_picks && picks)) {
            continue;
        }
        const PString text =
            line.text != nullptr ? PString(line.text) : print_line(page.print_permission);
        write_at(c, line.column, line.row, line.look == Look::title ? title : panel, text);
    }

    // An exit while waiting is returned at once, before any repaint.
    if (const Exit e = wait_for_key(c)) return e;
    // Keys still queued are read and dropped, so none of them reaches the key loop as a command.
    while (key_available(c)) {
        if (const Key swallowed = read_key_code(c); swallowed.exit) return swallowed.exit;
    }
    // The same top line as before; the rows under the panel are painted anew.
    show_page(c, page, static_cast<std::uint16_t>(page.view.bottom_line - (text_rows - 1)));
    return Exit{};
}

}  // namespace pellix
