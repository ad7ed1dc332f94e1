#include "console/terminal/terminal_colours.h"

namespace pellix {

TerminalLook terminal_look(std::uint8_t attr, std::uint8_t kind, bool bright_backgrounds,
                           bool blink_is_bright) {
    TerminalLook look;
    const int fg = attr & 0x0F;
    const bool bit7 = (attr & 0x80) != 0;
    if (kind == 1) {
        // A monochrome display reads the byte by its own rules.
        const int mono_fg = attr & 7, mono_bg = (attr >> 4) & 7;
        look.invisible = mono_fg == 0 && mono_bg == 0;
        look.reverse = mono_fg == 0 && mono_bg == 7;
        look.underline = mono_fg == 1;
        look.bold = (attr & 8) != 0;
        look.blink = bit7;
        return look;
    }
    const int bg = bright_backgrounds ? attr >> 4 : (attr >> 4) & 7;
    look.blink = bit7 && !bright_backgrounds;
    if (kind == 3) {
        look.fg = static_cast<std::int8_t>(curses_colour[fg]);
        look.bg = static_cast<std::int8_t>(curses_colour[bg]);
        return look;
    }
    look.fg = static_cast<std::int8_t>(curses_colour[fg & 7]);
    look.bg = static_cast<std::int8_t>(curses_colour[bg & 7]);
    look.bold = fg >= 8;
    if (bg >= 8 && blink_is_bright) look.blink = true;
    return look;
}

CursesLook look_of(std::uint8_t attr, std::uint8_t kind, bool bright_backgrounds,
                   bool blink_is_bright) {
    const TerminalLook t = terminal_look(attr, kind, bright_backgrounds, blink_is_bright);
    CursesLook look;
    look.bold = t.bold;
    look.blink = t.blink;
    look.reverse = t.reverse;
    look.underline = t.underline;
    look.invisible = t.invisible;
    // The table is its own inverse: the PC numbers come back out of it.
    if (kind == 3) look.pair = pair_for_16(curses_colour[t.fg], curses_colour[t.bg]);
    if (kind == 2) look.pair = pair_for_8(curses_colour[t.fg], curses_colour[t.bg]);
    return look;
}

}  // namespace pellix
