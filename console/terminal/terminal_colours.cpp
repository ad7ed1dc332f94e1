/*
 * Turns a PC attribute byte into a TerminalLook for one adapter kind. Monochrome reads the byte by
 * its own bit rules. Sixteen colours map both nibbles through ansi_colour. Eight colours keep
 * three bits of each, show a bright foreground as bold and, where blink_is_bright, a bright
 * background as blink.
 */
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
    // Without bright_backgrounds, bit 7 leaves the background and becomes blink: 0x9E on kind 3
    // gives bg ansi_colour[1] = 4, fg ansi_colour[14] = 11, blink on.
    const int bg = bright_backgrounds ? attr >> 4 : (attr >> 4) & 7;
    look.blink = bit7 && !bright_backgrounds;
    if (kind == 3) {
        look.fg = ansi_colour[fg];
        look.bg = ansi_colour[bg];
        return look;
    }
    look.fg = ansi_colour[fg & 7];
    look.bg = ansi_colour[bg & 7];
    look.bold = fg >= 8;
    if (bg >= 8 && blink_is_bright) look.blink = true;
    return look;
}

}  // namespace pellix
